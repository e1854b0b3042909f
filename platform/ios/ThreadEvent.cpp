/*
 * Builds a self-resetting event from a mutex, a condition variable and one flag. The flag, not the
 * wake-up, carries the signal, so one given before anybody waits is kept until a wait takes it or
 * reset() drops it. Signals do not add up: two in a row with no wait between them release one
 * wait.
 */
#include "platform/ios/ThreadEvent.h"

#include "runtime/gc/os/ThreadPrimitives.h"

#include <chrono>

void ThreadEvent::init()
{
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_cond_init(&m_condition, nullptr);
}

ThreadEvent::~ThreadEvent()
{
    pthread_cond_destroy(&m_condition);
    pthread_mutex_destroy(&m_mutex);
}

void ThreadEvent::signal()
{
    pthread_mutex_lock(&m_mutex);
    m_set = true;
    VHgc::condSignal(&m_condition);
    pthread_mutex_unlock(&m_mutex);
}

void ThreadEvent::reset()
{
    pthread_mutex_lock(&m_mutex);
    m_set = false;
    pthread_mutex_unlock(&m_mutex);
}

int ThreadEvent::wait(int milliseconds)
{
    pthread_mutex_lock(&m_mutex);
    if (milliseconds < 0) {
        while (!m_set)
            VHgc::waitCondition(&m_condition, &m_mutex, VHgc::kWaitForever);
    } else {
        // Spurious wake-ups wait again for what is left of the time.
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (!m_set) {
            // Rounding up turns a remainder of 0.4 ms into a 1 ms wait; rounded down it would be 0
            // and end the wait early.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            VHgc::waitCondition(&m_condition, &m_mutex, unsigned(left));
        }
    }
    bool signalled = m_set;
    m_set = false;
    pthread_mutex_unlock(&m_mutex);
    return signalled ? 0 : 1;
}
