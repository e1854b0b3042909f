// runtime/gc/os/ThreadStack.cpp
#include "runtime/gc/os/ThreadStack.h"

#include <pthread.h>

namespace VHgc {

uintptr_t threadStackBase()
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

size_t stackDepthHook(size_t bytes)
{
    return bytes;
}

} // namespace VHgc
