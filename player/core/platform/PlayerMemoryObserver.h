// player/core/platform/PlayerMemoryObserver.h
//
// PlayerMemoryObserver: the player's listener on the heap's memory status;
// it hands each new status to CorePlayer::onMemoryStatus. Registered with
// the heap while it exists, and only while the heap it joined is the live
// one.
#pragma once

#include "runtime/gc/OOMListener.h"

namespace VHgc {
class GCHeap;
}

class CorePlayer;

class PlayerMemoryObserver : public VHgc::OOMListener {
public:
    explicit PlayerMemoryObserver(CorePlayer* player);
    ~PlayerMemoryObserver() override;
    PlayerMemoryObserver(const PlayerMemoryObserver&) = delete;
    PlayerMemoryObserver& operator=(const PlayerMemoryObserver&) = delete;

    void memoryStatusChange(VHgc::MemoryStatus oldStatus, VHgc::MemoryStatus newStatus) override;

private:
    CorePlayer* m_player;
    VHgc::GCHeap* m_heap;
};
