// player/display/natives/tests/RaisedError.h: a fixture for tests of the
// display natives that reads the script error a piece of work raises.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "player/events/tests/EventsFixture.h"

namespace tvmplus::player_vm_test {

class RaisingFixture : public EventsFixture {
protected:
    using EventsFixture::EventsFixture;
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
