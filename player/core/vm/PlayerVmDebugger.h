// player/core/vm/PlayerVmDebugger.h
//
// PlayerVmDebugger: the VM-side debugger of a player's core. Its presence is
// what gives error messages their texts; this least form never breaks, never
// steps and takes no note of exceptions.
#pragma once

#include "runtime/vm/core/Debugger.h"

namespace tvmplus {

class PlayerVmDebugger final : public Debugger {
public:
    PlayerVmDebugger(TvmCore* core, int32_t consoleTraceLevel)
        : Debugger(core, consoleTraceLevel)
    {
    }
    void enterDebugger() override { }
    bool notifyException(Exception*, bool) override { return false; }
    bool breakRequested() override { return false; }
};

} // namespace tvmplus
