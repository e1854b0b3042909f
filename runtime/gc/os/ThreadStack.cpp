// runtime/gc/os/ThreadStack.cpp
#include "runtime/gc/os/ThreadStack.h"

#include <pthread.h>

namespace VHgc {

namespace {

uintptr_t askStackBase()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    void* low = nullptr;
    size_t size = 0;
    const int result = pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    if (result != 0)
        return 0;
    return reinterpret_cast<uintptr_t>(low) + size;
}

} // namespace

uintptr_t threadStackBase()
{
    // A thread's stack never moves, but asking costs: for the main thread
    // the system reads the whole memory map of the process, a fifth of a
    // millisecond with the heap's many mappings, in every marking pause.
    thread_local const uintptr_t base = askStackBase();
    return base;
}

size_t stackDepthHook(size_t bytes)
{
    return bytes;
}

} // namespace VHgc
