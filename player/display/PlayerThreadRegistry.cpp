// player/display/PlayerThreadRegistry.cpp: the player's registry of
// timeline threads and its walks.
#include "player/display/PlayerThreadRegistry.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptThread.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Mixed into the second copy of the registry's length.
const uint32_t kThreadLengthCookie = 0x5a3c96e1u;

// More than two tenths of the slots are empty.
bool worthCompacting(size_t length, int32_t live)
{
    return length > 0 && (length - size_t(live)) * 10 / length > 2;
}

} // namespace

void PlayerThreadRegistry::verifyThreadLength() const
{
    if ((uint32_t(m_threads.size()) ^ kThreadLengthCookie) != m_threadLengthCheck)
        abort();
}

void PlayerThreadRegistry::registerThread(ScriptThread* thread)
{
    if (m_threads.empty()) {
        m_threads.push_back(nullptr);
        m_threadIdle.push_back(0);
    } else {
        verifyThreadLength();
    }
    // Threads made and ended while no walk runs would otherwise grow the
    // registry without end: the walk rule applies here too.
    if (!m_threadWalkers && worthCompacting(m_threads.size(), m_threadCount))
        compactThreads();
    thread->setRegistryIndex(uint32_t(m_threads.size()));
    m_threads.push_back(thread);
    m_threadIdle.push_back(thread->idleInWalk() ? 1 : 0);
    m_threadLengthCheck = uint32_t(m_threads.size()) ^ kThreadLengthCookie;
    ++m_threadCount;
}

void PlayerThreadRegistry::unregisterThread(ScriptThread* thread)
{
    if (m_threads.empty())
        return;
    verifyThreadLength();
    const uint32_t index = thread->registryIndex();
    if (index == 0 || index >= m_threads.size() || m_threads[index] != thread)
        return;
    m_threads[index] = nullptr;
    m_threadIdle[index] = 0;
    thread->setRegistryIndex(0);
    --m_threadCount;
    std::erase(m_streamSoundThreads, thread);
}

void PlayerThreadRegistry::stopStreamSounds()
{
    // Each stop takes its thread out of the list.
    while (!m_streamSoundThreads.empty()) {
        ScriptThread* thread = m_streamSoundThreads.back();
        thread->stopStreamSound();
        std::erase(m_streamSoundThreads, thread);
    }
}

void PlayerThreadRegistry::compactThreads()
{
    size_t to = 1;
    for (size_t from = 1; from < m_threads.size(); ++from) {
        if (ScriptThread* thread = m_threads[from]) {
            thread->setRegistryIndex(uint32_t(to));
            m_threadIdle[to] = m_threadIdle[from];
            m_threads[to++] = thread;
        }
    }
    m_threads.resize(to);
    m_threadIdle.resize(to);
    m_threadLengthCheck = uint32_t(m_threads.size()) ^ kThreadLengthCookie;
}

void PlayerThreadRegistry::compactThreadsAfterWalk()
{
    // Slot 0 counts as empty: it never holds a thread.
    if (!m_threadWalkers && !m_threads.empty() && worthCompacting(m_threads.size(), m_threadCount))
        compactThreads();
}

uint32_t PlayerThreadRegistry::threadSlots() const
{
    return uint32_t(m_threads.size());
}

ScriptThread* PlayerThreadRegistry::threadAt(uint32_t slot) const
{
    return slot < m_threads.size() ? m_threads[slot] : nullptr;
}

void PlayerThreadRegistry::markThreadIdle(uint32_t slot, bool idle)
{
    if (slot < m_threads.size() && m_threads[slot])
        m_threadIdle[slot] = idle ? 1 : 0;
}

void PlayerThreadRegistry::clearThreadIdleMarks()
{
    std::fill(m_threadIdle.begin(), m_threadIdle.end(), uint8_t(0));
}

PlayerThreadRegistry::ThreadWalk::ThreadWalk(CorePlayer* player)
    : m_registry(&player->threadRegistry())
    , m_next(m_registry->m_threadWalkers)
    , m_start(m_registry->m_threads.empty() ? 0 : uint32_t(m_registry->m_threads.size() - 1))
{
    m_registry->m_threadWalkers = this;
    ++m_registry->m_threadWalks;
}

PlayerThreadRegistry::ThreadWalk::~ThreadWalk()
{
    // Wherever it stands in the chain: walks may end in any order.
    for (ThreadWalk** link = &m_registry->m_threadWalkers; *link; link = &(*link)->m_next)
        if (*link == this) {
            *link = m_next;
            break;
        }
    --m_registry->m_threadWalks;
    m_registry->compactThreadsAfterWalk();
}
