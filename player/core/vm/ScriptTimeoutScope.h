// player/core/vm/ScriptTimeoutScope.h
//
// ScriptTimeoutScope: placed around top-level script work (event dispatch,
// queued frame actions, host callbacks). The outermost scope arms the script
// timeout (now plus the script time limit) and disarms it at its end, so a
// runaway script is interrupted; inner scopes find it armed and leave it.
#pragma once

#include "player/core/vm/PlayerTvmCore.h"

namespace tvmplus {

class ScriptTimeoutScope {
public:
    explicit ScriptTimeoutScope(PlayerTvmCore* core)
        : m_core(core)
        , m_armed(core && core->armTimeout())
    {
    }
    ~ScriptTimeoutScope()
    {
        if (m_armed)
            m_core->disarmTimeout();
    }
    ScriptTimeoutScope(const ScriptTimeoutScope&) = delete;
    ScriptTimeoutScope& operator=(const ScriptTimeoutScope&) = delete;

private:
    PlayerTvmCore* m_core;
    bool m_armed;
};

} // namespace tvmplus
