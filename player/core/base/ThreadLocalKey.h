// player/core/base/ThreadLocalKey.h
//
// ThreadLocalKey: a thread-specific key that deletes itself with its holder.
// The host layer's threads embed one per value they keep per thread.
#pragma once

#include "runtime/gc/os/ThreadPrimitives.h"

class ThreadLocalKey {
public:
    ThreadLocalKey();
    ~ThreadLocalKey();
    ThreadLocalKey(const ThreadLocalKey&) = delete;
    ThreadLocalKey& operator=(const ThreadLocalKey&) = delete;

    bool isCreated() const { return m_created; }
    // The calling thread's value; null when unset or the key does not exist.
    void* get() const;
    // False when the key does not exist or the system refuses.
    bool set(void* value);

private:
    VHgc::TlsKey m_key {};
    bool m_created = false;
};
