// player/display/natives/tests/RaisedError.h: a fixture for tests of the
// display natives that reads the script error a piece of work raises.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "player/events/tests/EventsFixture.h"

namespace tvmplus::player_vm_test {

class RaisingFixture : public EventsFixture {
protected:
    using EventsFixture::EventsFixture;
    // new (platform class classNumber)(args...), kept alive for the test.
    ScriptObject* make(int32_t classNumber, std::initializer_list<Atom> args = {})
    {
        ClassClosure* type = platformClass(classNumber);
        Atom argv[8] = { type->toAtom() };
        int32_t argc = 0;
        for (Atom a : args)
            argv[++argc] = a;
        return hold(atomPointer<ScriptObject>(type->construct(argc, argv)));
    }
    // object's public property name.
    Atom read(ScriptObject* object, const char* name)
    {
        return toplevel->getPublicProperty(object->toAtom(), str(name));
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
