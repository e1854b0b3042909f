// runtime/vm/core/ByteArray.h
//
// ByteArray: the growable byte store behind script byte arrays, in the VM
// because domain memory (DomainEnv) reads it: storage that grows and moves,
// its length, and the domain-memory subscribers, told the new address and
// length whenever the bytes move or resize. The script class's stream
// operations build on it in the builtin classes.
//
// The subscriber list lives in collected storage, so a store must sit in
// memory the collector scans (the script object that embeds it, or a root).
//
// Invariants:
//  1. length <= capacity < 0xFFFFE000; the bytes in [length, capacity) of
//     newly allocated storage are zero.
//  2. While the store has subscribers its length is at least 1,024: a
//     subscribed store is domain memory, whose range is never shorter.
//  3. Every subscriber has been told the current bytes and length.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/gc/FixedMalloc.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/WeakRefList.h"

namespace tvmplus {

class ByteArray {
public:
    static constexpr uint32_t kMinSubscribedLength = 1024;
    static constexpr uint32_t kLengthLimit = 0xFFFFE000;
    static constexpr uint32_t kMinCapacity = 4096;

    explicit ByteArray(VHgc::GC* gc)
        : m_subscribers(gc)
    {
    }
    ~ByteArray()
    {
        VHgc::fixedMallocFree(m_array);
        m_wasDomainMemory = false;
        m_subscribers.destroy();
    }
    ByteArray(const ByteArray&) = delete;
    ByteArray& operator=(const ByteArray&) = delete;

    uint32_t getLength() const { return m_length; }
    uint32_t getCapacity() const { return m_capacity; }
    uint8_t* getBuffer() const { return m_array; }
    bool hasSubscribers() const { return !m_subscribers.isEmpty(); }
    bool wasDomainMemory() const { return m_wasDomainMemory; }

    // The native callers' length change. False, with the store unchanged,
    // for a length of 0xFFFFE000 or more, or below 1,024 while the store is
    // domain memory (the script-facing callers raise MemoryError 1000 and
    // RangeError 1506 for these).
    bool setLength(uint32_t newLength)
    {
        if (newLength >= kLengthLimit || (newLength < kMinSubscribedLength && hasSubscribers()))
            return false;
        uint8_t* const oldArray = m_array;
        const uint32_t oldLength = m_length;
        if (newLength > m_capacity)
            reallocate(grownCapacity(newLength));
        m_length = newLength;
        if (m_array != oldArray || m_length != oldLength)
            notifySubscribers();
        if (oldArray != m_array)
            VHgc::fixedMallocFree(oldArray); // only now: subscribers no longer use it
        return true;
    }

    // --- Domain memory ---------------------------------------------------------

    void markSubscribed() { m_wasDomainMemory = true; }

    // False, doing nothing, when the store is shorter than 1,024 bytes.
    // Otherwise env is (re)appended and told the bytes at once.
    bool addSubscriber(DomainEnv* env)
    {
        if (m_length < kMinSubscribedLength)
            return false;
        removeEntry(env);
        m_subscribers.add(env);
        env->setDomainMemoryRange(m_array, m_length);
        return true;
    }

    // Whether env was subscribed; the store stops being domain memory with
    // its last subscriber.
    bool removeSubscriber(DomainEnv* env)
    {
        const bool found = removeEntry(env);
        if (m_subscribers.isEmpty())
            m_wasDomainMemory = false;
        return found;
    }

    // Tells every live subscriber the current bytes; drops the dead ones.
    void notifySubscribers()
    {
        for (uint32_t i = 0; i < m_subscribers.length();) {
            if (DomainEnv* env = m_subscribers.get(i)) {
                env->setDomainMemoryRange(m_array, m_length);
                ++i;
            } else {
                m_subscribers.removeAt(i);
            }
        }
        if (m_subscribers.isEmpty())
            m_wasDomainMemory = false;
    }

private:
    bool removeEntry(DomainEnv* env)
    {
        const int32_t i = m_subscribers.indexOf(env);
        if (i < 0)
            return false;
        m_subscribers.removeAt(uint32_t(i));
        return true;
    }

    // Doubling with a floor of 4 KB, so appends are amortised; below the
    // limit by the caller's check, and in 64 bits so doubling cannot wrap.
    uint32_t grownCapacity(uint32_t requested) const
    {
        uint64_t capacity = std::max<uint64_t>(uint64_t(m_capacity) * 2, requested);
        capacity = std::max<uint64_t>(capacity, kMinCapacity);
        return uint32_t(std::min<uint64_t>(capacity, kLengthLimit - 1));
    }

    // New zeroed storage with the old bytes copied; the old storage is
    // freed by the caller once subscribers have moved off it.
    void reallocate(uint32_t capacity)
    {
        auto* array = static_cast<uint8_t*>(VHgc::fixedMallocCalloc(1, capacity));
        if (m_array)
            std::memcpy(array, m_array, std::min(m_length, capacity));
        m_array = array;
        m_capacity = capacity;
    }

    WeakRefList<DomainEnv*> m_subscribers;
    uint8_t* m_array = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_length = 0;
    bool m_wasDomainMemory = false;
};

} // namespace tvmplus
