// player/core/PlayerEntryGuard.h
//
// PlayerEntryGuard: the part of an entry into a player that an
// out-of-memory abort must undo. Built after the entry's EnterFrame,
// MemProtectScope and GCEnterScope (PlayerEntry.h), it links itself into the
// thread's frame as an AbortUnwindObject and unlinks itself from that same
// frame when it goes. It records the player's VM core and the code the core
// was running at entry (its method-frame chain, which names the current code
// context); an abort's unwind puts that chain back, so the core does not
// keep pointing into frames the abort left.
#pragma once

#include "runtime/gc/AbortUnwindObject.h"

class CorePlayer;

namespace tvmplus {
class TvmCore;
struct MethodFrame;
} // namespace tvmplus

class PlayerEntryGuard : public VHgc::AbortUnwindObject {
public:
    // player may be null (an entry without a player, or with no VM core).
    explicit PlayerEntryGuard(CorePlayer* player);
    ~PlayerEntryGuard() override;

    void unwind() override;

    // The thread's frame at construction; null when it had none.
    VHgc::EnterFrame* enteredFrame() const { return m_enteredFrame; }
    tvmplus::TvmCore* core() const { return m_core; }
    tvmplus::MethodFrame* enteredMethodFrame() const { return m_methodFrame; }

private:
    VHgc::EnterFrame* m_enteredFrame;
    tvmplus::TvmCore* m_core;
    tvmplus::MethodFrame* m_methodFrame;
};
