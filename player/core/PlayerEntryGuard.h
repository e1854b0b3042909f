// player/core/PlayerEntryGuard.h
//
// PlayerEntryGuard: the part of an entry into a player that an
// out-of-memory abort must undo. Built after the entry's EnterFrame,
// MemProtectScope and GCEnterScope (PlayerEntry.h), it links itself into the
// thread's frame as an AbortUnwindObject and unlinks itself from that same
// frame when it goes. The VM state it restores on an abort (the core's code
// context) belongs to the player's VM binding, which registers it here.
#pragma once

#include "runtime/gc/AbortUnwindObject.h"

class CorePlayer;

class PlayerEntryGuard : public VHgc::AbortUnwindObject {
public:
    // player may be null (an entry without a player).
    explicit PlayerEntryGuard(CorePlayer* player);
    ~PlayerEntryGuard() override;

    void unwind() override;

    // The thread's frame at construction; null when it had none.
    VHgc::EnterFrame* enteredFrame() const { return m_enteredFrame; }

private:
    VHgc::EnterFrame* m_enteredFrame;
};
