// player/core/PendingCall.h
//
// A call the player records while the debugger holds it and runs once
// it is let go (CorePlayer::recordCall).
#pragma once

#include <cstdint>

class CorePlayer;

// Calls recorded while the debugger holds the player, at most 2048.
class PendingCall {
public:
    explicit PendingCall(int kind)
        : m_kind(kind)
    {
    }
    virtual ~PendingCall() = default;
    int kind() const { return m_kind; }
    bool done = false;
    // The target a callback entry refers to (cancelCallsOfTarget): a
    // clip's thread, or the interval timer whose call it completes.
    const void* target = nullptr;
    // Executes the entry, told its index in the list.
    virtual void run(CorePlayer* player, int32_t index) = 0;

private:
    int m_kind;
};
