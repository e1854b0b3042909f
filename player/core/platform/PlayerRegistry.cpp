#include "player/core/platform/PlayerRegistry.h"

#include "player/core/CorePlayer.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/PlatformCriticalSection.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>

namespace {

// Made before the program's main routine, gone at exit.
PlatformCriticalSection& registryLock()
{
    static PlatformCriticalSection lock;
    return lock;
}

} // namespace

PlayerRegistry::~PlayerRegistry()
{
    VHgc::systemFree(m_items);
}

uint32_t PlayerRegistry::usedEnd() const
{
    uint32_t end = m_capacity;
    while (end > 0 && !m_items[end - 1])
        --end;
    return end;
}

void PlayerRegistry::compact()
{
    uint32_t to = 0;
    uint32_t newStart = 0;
    for (uint32_t from = 0; from < m_capacity; ++from) {
        if (!m_items[from])
            continue;
        if (from == m_start)
            newStart = to;
        m_items[to++] = m_items[from];
    }
    for (uint32_t i = to; i < m_capacity; ++i)
        m_items[i] = nullptr;
    m_start = newStart;
    m_hasHoles = false;
}

void PlayerRegistry::registerPlayer(CorePlayer* player)
{
    CriticalSectionLocker hold(&registryLock());
    if (m_hasHoles && m_iterating == 0)
        compact();
    if (m_count == m_capacity) {
        uint64_t grown = uint64_t(m_capacity) + 4;
        if (grown >= (uint64_t(1) << 29))
            VHgc::abortTooLargeAllocation();
        auto* items = static_cast<CorePlayer**>(
            VHgc::systemAlloc(size_t(grown) * sizeof(CorePlayer*), VHgc::kSystemAllocZero));
        if (m_items)
            std::memcpy(items, m_items, size_t(m_capacity) * sizeof(CorePlayer*));
        VHgc::systemFree(m_items);
        m_items = items;
        m_capacity = uint32_t(grown);
    }
    uint32_t index = m_count;
    if (m_hasHoles) {
        for (index = 0; m_items[index]; ++index) { }
    }
    m_items[index] = player;
    ++m_count;
}

void PlayerRegistry::unregisterPlayer(CorePlayer* player)
{
    CriticalSectionLocker hold(&registryLock());
    if (m_hasHoles && m_iterating == 0)
        compact();
    uint32_t end = m_hasHoles ? m_capacity : m_count;
    for (uint32_t i = 0; i < end; ++i) {
        if (m_items[i] != player)
            continue;
        if (m_start == i) {
            uint32_t next = 0;
            for (uint32_t j = i + 1; j < m_capacity; ++j) {
                if (m_items[j]) {
                    next = j;
                    break;
                }
            }
            m_start = next;
        }
        m_items[i] = nullptr;
        --m_count;
        // A hole unless the slot was the last one in use.
        if (i + 1 < usedEnd())
            m_hasHoles = true;
        return;
    }
}

bool PlayerRegistry::isPlayerRegistered(CorePlayer* player)
{
    CriticalSectionLocker hold(&registryLock());
    for (uint32_t i = 0; i < m_capacity; ++i)
        if (m_items[i] == player)
            return true;
    return false;
}

void PlayerRegistry::forEach(void (*visit)(CorePlayer* player, void* context), void* context)
{
    CriticalSectionLocker hold(&registryLock());
    ++m_iterating;
    uint32_t first = m_start;
    for (uint32_t i = first; i < usedEnd(); ++i)
        if (CorePlayer* player = m_items[i])
            visit(player, context);
    for (uint32_t i = 0; i < first && i < m_capacity; ++i)
        if (CorePlayer* player = m_items[i])
            visit(player, context);
    if (--m_iterating == 0 && m_hasHoles)
        compact();
}

int PlayerRegistry::reportPlayerActivity()
{
    CriticalSectionLocker hold(&registryLock());
    bool streaming = false;
    bool sounding = false;
    forEach([&](CorePlayer* player) {
        if (player->isClosing())
            return;
        streaming = streaming || player->streamActivityCount() > 0;
        sounding = sounding || player->soundActivityCount() > 0;
    });
    m_lastActivityLevel = streaming ? 1 : sounding ? 2 : 0;
    return m_lastActivityLevel;
}
