// player/core/PlayerEntry.h
//
// The entry sequence: every call from a platform thread into a player or
// its VM (the frame timer, input, view and media callbacks, the player's own
// construction) runs its work through enterPlayer, which
//  1. destroys the player instead, once the heap or the graphics device has
//     run out of memory (CorePlayer::mustAbortForOutOfMemory);
//  2. skips the work when the heap refuses the thread (no heap, or the heap
//     aborted and the thread is not inside an entry);
//  3. opens an EnterFrame (inert when the thread already has one, so an
//     abort returns to the outermost entry), a MemProtectScope, the player's
//     GCEnterScope and a PlayerEntryGuard, calls the host's enter hook, does
//     the work and the exit hook, and closes them in reverse order, also when
//     an exception leaves the work.
// Work that cannot enter is skipped, never queued. Returns true when the
// work ran to its end.
#pragma once

#include "player/core/PlayerEntryGuard.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/MemProtectScope.h"

#include <optional>

class CorePlayer;

namespace VHgc {
class GC;
} // namespace VHgc

// The host's hooks around an entry's work; empty on this platform.
void enterPlayerHook(CorePlayer* player);
void exitPlayerHook(CorePlayer* player);

// Out of line, so that an entry needs only the player's name
// (CorePlayerEntry.cpp): step 1, which destroys a player that must abort
// for out of memory and answers true then; and the collector the entry
// enters, null without a player.
bool abortEntryForOutOfMemory(CorePlayer* player);
VHgc::GC* entryCollector(CorePlayer* player);

template <class Work> bool enterPlayer(CorePlayer* player, Work&& work)
{
    // 1. A player that ran out of memory aborts instead of entering.
    if (abortEntryForOutOfMemory(player))
        return false;
    // 2. Refuse the entry while the heap turns entries away.
    if (VHgc::GCHeap::isEntryRefused())
        return false;
    // 3. Run the call in a frame of its own, inside the player's heap and hooks.
    VHgc::EnterFrame frame;
    return frame.run([&] {
        VHgc::MemProtectScope protect(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
        std::optional<VHgc::GCEnterScope> enterGC;
        if (VHgc::GC* gc = entryCollector(player))
            enterGC.emplace(gc);
        PlayerEntryGuard guard(player);
        struct Hooks {
            explicit Hooks(CorePlayer* p)
                : player(p)
            {
                enterPlayerHook(player);
            }
            ~Hooks() { exitPlayerHook(player); }
            CorePlayer* player;
        } hooks(player);
        work();
    });
}
