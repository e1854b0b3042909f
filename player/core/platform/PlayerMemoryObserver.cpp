// player/core/platform/PlayerMemoryObserver.cpp
#include "player/core/platform/PlayerMemoryObserver.h"

#include "player/core/CorePlayer.h"
#include "runtime/gc/GCHeap.h"

PlayerMemoryObserver::PlayerMemoryObserver(CorePlayer* player)
    : m_player(player)
    , m_heap(VHgc::GCHeap::instance())
{
    if (m_heap)
        m_heap->addOOMListener(this);
}

PlayerMemoryObserver::~PlayerMemoryObserver()
{
    // Comparing with the live instance avoids calling through m_heap after that heap has been torn
    // down.
    if (m_heap && VHgc::GCHeap::instance() == m_heap)
        m_heap->removeOOMListener(this);
}

void PlayerMemoryObserver::memoryStatusChange(VHgc::MemoryStatus, VHgc::MemoryStatus newStatus)
{
    // m_player is used unchecked, so the player must outlive this observer's registration.
    m_player->onMemoryStatus(int(newStatus));
}
