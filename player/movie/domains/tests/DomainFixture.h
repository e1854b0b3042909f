// player/movie/domains/tests/DomainFixture.h
//
// The player's core with the error a piece of work raises: its id and its
// message without the "Error #id: " head.
#pragma once

#include <functional>
#include <string>

#include "player/core/vm/tests/PlayerCoreFixture.h"

namespace tvmplus::player_vm_test {

class DomainFixture : public PlayerCoreFixture {
protected:
    explicit DomainFixture(bool debugger = true, CorePlayer* (*makePlayer)(VHgc::GC*) = nullptr)
        : PlayerCoreFixture(debugger, makePlayer)
    {
    }
    // 0 when work raises nothing.
    int32_t raised(const std::function<void()>& work)
    {
        lastMessage.clear();
        try {
            work();
        } catch (const ScriptException& e) {
            lastMessage = messageOf(e);
            const size_t head = lastMessage.find(": ");
            if (lastMessage.rfind("Error #", 0) == 0 && head != std::string::npos)
                lastMessage.erase(0, head + 2);
            return errorIdOf(e);
        }
        return 0;
    }

    std::string lastMessage;
};

} // namespace tvmplus::player_vm_test
