// runtime/gc/platform/SpinLock.cpp
#include "runtime/gc/platform/SpinLock.h"

#include <sched.h>

namespace tvmplus {

static inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

const void* SpinLock::currentThreadToken()
{
    static thread_local char token;
    return &token;
}

void SpinLock::lockSlow()
{
    for (uint32_t spins = 0;; ++spins) {
        // Spin on a plain load so that waiting threads do not keep stealing
        // the cache line from the holder.
        while (m_word.load(std::memory_order_relaxed) != 0) {
            if (++spins >= 64) {
                sched_yield();
                spins = 0;
            } else {
                cpuRelax();
            }
        }
        if (tryLock())
            return;
    }
}

} // namespace tvmplus
