// player/core/CorePlayerEntry.cpp: the player's out-of-memory abort path and
// the host's entry hooks.
#include "player/core/CorePlayer.h"
#include "player/core/GPUListener.h"
#include "player/core/PlayerEntry.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<CorePlayer::ThreadRecordClear> g_safepointRecordClear { nullptr };

} // namespace

void CorePlayer::setSafepointRecordClear(ThreadRecordClear clear)
{
    g_safepointRecordClear.store(clear);
}

void enterPlayerHook(CorePlayer*)
{
}

void exitPlayerHook(CorePlayer*)
{
}

bool abortEntryForOutOfMemory(CorePlayer* player)
{
    if (!player || !CorePlayer::mustAbortForOutOfMemory(player))
        return false;
    CorePlayer::abortAfterOutOfMemory(player);
    return true;
}

VHgc::GC* entryCollector(CorePlayer* player)
{
    return player ? player->gc() : nullptr;
}

bool CorePlayer::mustAbortForOutOfMemory(CorePlayer* player)
{
    if (player->m_outOfMemoryAbortDone)
        return false;
    VHgc::GCHeap* heap = VHgc::GCHeap::instance();
    if (heap && heap->status() == VHgc::MemoryStatus::Abort && !heap->currentEnterFrame())
        return true;
    return player->m_outOfMemoryAbortRequested;
}

void CorePlayer::reportGPUOutOfMemory()
{
    // The entry that next reaches the player destroys it, as after the
    // heap's own abort.
    requestOutOfMemoryAbort();
}

void CorePlayer::addGPUListener(GPUListener* listener)
{
    if (listener && std::find(m_gpuListeners.begin(), m_gpuListeners.end(), listener) == m_gpuListeners.end())
        m_gpuListeners.push_back(listener);
}

void CorePlayer::removeGPUListener(GPUListener* listener)
{
    std::erase(m_gpuListeners, listener);
}

// Over a copy: a listener may remove itself (or another) while it hears.
void CorePlayer::notifyGPUReleased()
{
    const std::vector<GPUListener*> listeners = m_gpuListeners;
    for (GPUListener* listener : listeners)
        if (std::find(m_gpuListeners.begin(), m_gpuListeners.end(), listener) != m_gpuListeners.end())
            listener->gpuReleased();
}

void CorePlayer::notifyGPURebuilt()
{
    const std::vector<GPUListener*> listeners = m_gpuListeners;
    for (GPUListener* listener : listeners)
        if (std::find(m_gpuListeners.begin(), m_gpuListeners.end(), listener) != m_gpuListeners.end())
            listener->gpuRebuilt();
}

void CorePlayer::abortAfterOutOfMemory(CorePlayer* player)
{
    if (player->m_outOfMemoryAbortDone)
        return;
    // 1. An entry of its own, so that the teardown's entries nest inside it.
    VHgc::EnterFrame frame;
    frame.run([&] {
        // 2. Keep the frame's pointers visible to the collector, inside the player's heap.
        VHgc::MemProtectScope protect(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
        std::optional<VHgc::GCEnterScope> enterGC;
        if (player->gc())
            enterGC.emplace(player->gc());
        // 3. Mark the abort done, so that the teardown cannot start it again.
        player->m_outOfMemoryAbortDone = true;
        // 4. Deletes the player with everything it owns.
        player->destroy();
        // 5. The thread's safepoint record went with the frames the abort
        // left; then the scopes close here, and 6. the frame.
        if (ThreadRecordClear clear = g_safepointRecordClear.load())
            clear();
    });
}
