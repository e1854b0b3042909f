// player/display/CorePlayerThreads.cpp: the player's registry of timeline
// threads.
//
// Slot 0 is made empty with the registry and never given out, so that a
// thread's stored index 0 always means "not registered": a thread in slot 0
// could never be unregistered and the frame driver would reach it after it
// was freed.
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptThread.h"

#include <cstdlib>

namespace {

// Mixed into the second copy of the registry's length.
const uint32_t kThreadLengthCookie = 0x5a3c96e1u;

} // namespace

void CorePlayer::verifyThreadLength() const
{
    if ((uint32_t(m_threads.size()) ^ kThreadLengthCookie) != m_threadLengthCheck)
        abort();
}

void CorePlayer::registerThread(ScriptThread* thread)
{
    if (m_threads.empty())
        m_threads.push_back(nullptr);
    else
        verifyThreadLength();
    // Dead threads leave empty slots; once they are most of the registry
    // and no walk runs, the living move down, keeping their order and slot 0.
    if (m_threadWalks == 0 && m_threads.size() > 16 && uint32_t(m_threadCount) * 2 < m_threads.size())
        compactThreads();
    thread->setRegistryIndex(uint32_t(m_threads.size()));
    m_threads.push_back(thread);
    m_threadLengthCheck = uint32_t(m_threads.size()) ^ kThreadLengthCookie;
    ++m_threadCount;
}

void CorePlayer::unregisterThread(ScriptThread* thread)
{
    if (m_threads.empty())
        return;
    verifyThreadLength();
    const uint32_t index = thread->registryIndex();
    if (index == 0 || index >= m_threads.size() || m_threads[index] != thread)
        return;
    m_threads[index] = nullptr;
    thread->setRegistryIndex(0);
    --m_threadCount;
}

void CorePlayer::compactThreads()
{
    size_t to = 1;
    for (size_t from = 1; from < m_threads.size(); ++from) {
        if (ScriptThread* thread = m_threads[from]) {
            thread->setRegistryIndex(uint32_t(to));
            m_threads[to++] = thread;
        }
    }
    m_threads.resize(to);
    m_threadLengthCheck = uint32_t(m_threads.size()) ^ kThreadLengthCookie;
}

uint32_t CorePlayer::threadSlots() const
{
    return uint32_t(m_threads.size());
}

ScriptThread* CorePlayer::threadAt(uint32_t slot) const
{
    return slot < m_threads.size() ? m_threads[slot] : nullptr;
}
