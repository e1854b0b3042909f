// media/sound/SoundCounter.cpp
#include "media/sound/SoundCounter.h"

#include "media/sound/CSoundChannel.h"

#include <atomic>

namespace {

// Keeps running sample totals that one thread can add to while another reads or replaces them.
// Totals and the channel pointers that lead to them change under this one lock, so add finds a
// counter that is still linked or null. The lock is not recursive: code that holds it must not
// call these methods.
std::atomic_flag g_counterLock = ATOMIC_FLAG_INIT;

// Held for a handful of instructions only, on the mixer's thread as on
// the player's.
class CounterLock {
public:
    CounterLock()
    {
        // wait can return when another thread has already taken the flag again, so the loop tests
        // anew.
        while (g_counterLock.test_and_set(std::memory_order_acquire))
            g_counterLock.wait(true, std::memory_order_relaxed);
    }
    ~CounterLock()
    {
        g_counterLock.clear(std::memory_order_release);
        g_counterLock.notify_one();
    }
    CounterLock(const CounterLock&) = delete;
    CounterLock& operator=(const CounterLock&) = delete;
};

} // namespace

int64_t SoundCounter::get() const
{
    CounterLock hold;
    return m_samples;
}

void SoundCounter::set(int64_t samples)
{
    CounterLock hold;
    m_samples = samples;
}

void SoundCounter::add(CSoundChannel* channel, int32_t samples)
{
    if (!channel || samples == 0)
        return;
    CounterLock hold;
    if (auto* counter = static_cast<SoundCounter*>(channel->legacyTracker))
        counter->m_samples += samples;
}

void SoundCounter::link(CSoundChannel* channel, SoundCounter* counter)
{
    if (!channel)
        return;
    CounterLock hold;
    channel->legacyTracker = counter;
}
