// player/display/CorePlayerThreads.cpp: the player's registry of timeline
// threads, its walks, and the removal of a dying thread from every queue
// that may still name it.
//
// Slot 0 is made empty with the registry and never given out, so that a
// thread's stored index 0 always means "not registered": a thread in slot 0
// could never be unregistered and the frame driver would reach it after it
// was freed.
#include "legacy/objects/ActionList.h"
#include "player/core/CorePlayer.h"
#include "player/core/ExternalInterfaceData.h"
#include "player/display/ScriptThreadList.h"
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

// An entry whose thread went or no longer wants it: it keeps its place in
// its queue but never runs.
void clearThreadOf(ActionRecord* record)
{
    record->thread = nullptr;
    record->code = nullptr;
    record->length = -1;
}

} // namespace

void CorePlayer::verifyThreadLength() const
{
    if ((uint32_t(m_threads.size()) ^ kThreadLengthCookie) != m_threadLengthCheck)
        abort();
}

void CorePlayer::registerThread(ScriptThread* thread)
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

void CorePlayer::unregisterThread(ScriptThread* thread)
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

void CorePlayer::stopStreamSounds()
{
    // Each stop takes its thread out of the list.
    while (!m_streamSoundThreads.empty()) {
        ScriptThread* thread = m_streamSoundThreads.back();
        thread->stopStreamSound();
        std::erase(m_streamSoundThreads, thread);
    }
}

void CorePlayer::compactThreads()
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

void CorePlayer::compactThreadsAfterWalk()
{
    // Slot 0 counts as empty: it never holds a thread.
    if (!m_threadWalkers && !m_threads.empty() && worthCompacting(m_threads.size(), m_threadCount))
        compactThreads();
}

uint32_t CorePlayer::threadSlots() const
{
    return uint32_t(m_threads.size());
}

ScriptThread* CorePlayer::threadAt(uint32_t slot) const
{
    return slot < m_threads.size() ? m_threads[slot] : nullptr;
}

void CorePlayer::markThreadIdle(uint32_t slot, bool idle)
{
    if (slot < m_threads.size() && m_threads[slot])
        m_threadIdle[slot] = idle ? 1 : 0;
}

void CorePlayer::clearThreadIdleMarks()
{
    std::fill(m_threadIdle.begin(), m_threadIdle.end(), uint8_t(0));
}

CorePlayer::ThreadWalk::ThreadWalk(CorePlayer* player)
    : m_player(player)
    , m_next(player->m_threadWalkers)
    , m_start(player->m_threads.empty() ? 0 : uint32_t(player->m_threads.size() - 1))
{
    player->m_threadWalkers = this;
    ++player->m_threadWalks;
}

CorePlayer::ThreadWalk::~ThreadWalk()
{
    // Wherever it stands in the chain: walks may end in any order.
    for (ThreadWalk** link = &m_player->m_threadWalkers; *link; link = &(*link)->m_next)
        if (*link == this) {
            *link = m_next;
            break;
        }
    --m_player->m_threadWalks;
    m_player->compactThreadsAfterWalk();
}

void CorePlayer::clearThreadFromQueues(ScriptThread* thread)
{
    if (!thread)
        return;
    for (int queue = kInitQueue; queue <= kLateQueue; ++queue) {
        ActionList* list = actionList(queue);
        for (ActionRecord* record = list ? list->head() : nullptr; record; record = record->next)
            if (record->thread == thread)
                clearThreadOf(record);
    }
}

void CorePlayer::dropRemovedClipActions(ScriptThread* thread)
{
    if (!thread)
        return;
    for (const int queue : { kNormalQueue, kLateQueue }) {
        ActionList* list = actionList(queue);
        for (ActionRecord* record = list ? list->head() : nullptr; record; record = record->next)
            if (record->thread == thread
                && !thread->clipEvents().isLoadOrUnloadAction(this, record->code, record->handler))
                clearThreadOf(record);
    }
}

void CorePlayer::forgetThread(ScriptThread* thread)
{
    // The external interface's callbacks of the thread's code go with it.
    if (m_externalInterface)
        m_externalInterface->removeCallbacksOf(thread);
    clearThreadFromQueues(thread);
    unregisterThread(thread);
    m_frameWorkThreads->remove(thread);
    m_placedThreads->remove(thread);
}
