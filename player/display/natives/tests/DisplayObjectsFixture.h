// player/display/natives/tests/DisplayObjectsFixture.h
//
// Display objects made through their classes, held as script code would
// hold them, and the id of the script error a call raises.
#pragma once

#include <functional>
#include <string>

#include "player/events/tests/EventsFixture.h"

namespace tvmplus::player_vm_test {

class DisplayObjectsFixture : public EventsFixture {
protected:
    // An instance of class number made with argc arguments (argv[0] is the
    // receiver slot, filled here).
    template <class T = DisplayObjectObject>
    T* make(int32_t classNumber, int32_t argc = 0, Atom* argv = nullptr)
    {
        ClassClosure* type = platformClass(classNumber);
        Atom receiverOnly[1];
        Atom* args = argv ? argv : receiverOnly;
        args[0] = type->toAtom();
        auto* object = dynamic_cast<T*>(atomPointer<ScriptObject>(type->construct(argc, args)));
        EXPECT_NE(object, nullptr);
        return hold(object);
    }

    // The id of the script error work raised (0 for none), with its
    // message when asked for.
    int32_t raised(const std::function<void()>& work, std::string* message = nullptr)
    {
        try {
            work();
        } catch (const ScriptException& e) {
            if (message)
                *message = messageOf(e);
            return errorIdOf(e);
        }
        return 0;
    }
};

} // namespace tvmplus::player_vm_test
