// player/core/ExternalInterfaceData.h
//
// ExternalInterfaceData: the player's side of the external-interface
// bridge (its callback registry lives with the bridge, above the player).
// The player makes it on first use through the maker the bridge registers
// at start-up, tells it of each script thread that dies, and deletes it
// while the VM that owns its closures still exists.
#pragma once

class ScriptThread;

class ExternalInterfaceData {
public:
    virtual ~ExternalInterfaceData() = default;
    // thread is going: the callbacks it registered go with it.
    virtual void removeCallbacksOf(ScriptThread* thread) = 0;
};
