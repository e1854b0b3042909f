// runtime/vm/core/ByteArrayBuffer.h
//
// ByteArrayBuffer: the storage record of byte stores, atomically counted so
// that stores in several workers may hold one record (a shareable byte
// array). It knows the bytes, their capacity, the length in use and whether
// the bytes belong to someone else (copy-on-write).
//
// Each of the four fields is kept with a check value (the field XOR the
// process's length cookie; for the pointer, its two halves XOR each other
// and the cookie). Every read recomputes the check and compares; a mismatch
// can only be memory corruption and stops the process (crashOnCorruptBuffer).
//
// Invariants:
//  1. A field and its check are written together, never one alone.
//  2. The length and its check change only under the length lock while
//     the record has more than one reference, so other threads read a
//     length that matches its check. A record with one reference is its
//     holder's alone (only the holder can add a reference), so its length
//     is read and written without the lock.
//  3. The record frees its bytes when its last reference goes, unless they
//     are copy-on-write (their owner frees them).
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/gc/platform/SpinLock.h"
#include "runtime/vm/core/HardeningCookies.h"

namespace tvmplus {

class ByteArrayBuffer {
public:
    // A record with one reference and no bytes.
    static ByteArrayBuffer* create();

    void retain() { m_refCount.fetch_add(1, std::memory_order_acq_rel); }
    // Drops one reference; the last one deletes the record.
    void release();
    int32_t refCount() const { return m_refCount.load(std::memory_order_acquire); }

    uint8_t* array() const
    {
        if (m_arrayCheck != pointerCheck(m_array)) [[unlikely]]
            crashOnCorruptBuffer();
        return m_array;
    }
    uint32_t capacity() const { return checked(m_capacity, m_capacityCheck); }
    bool copyOnWrite() const { return checked(uint32_t(m_copyOnWrite), m_copyOnWriteCheck) != 0; }
    uint32_t length() const
    {
        if (refCount() == 1) [[likely]]
            return checked(m_length, m_lengthCheck);
        return sharedLength();
    }

    void setLength(uint32_t length)
    {
        if (refCount() == 1) [[likely]] {
            m_length = length;
            m_lengthCheck = length ^ g_listLengthCookie;
            return;
        }
        SpinLockHolder hold(m_lengthLock);
        m_length = length;
        m_lengthCheck = length ^ g_listLengthCookie;
    }
    // The four fields at once; the lock is taken only around the length.
    void set(uint8_t* array, uint32_t capacity, uint32_t length, bool copyOnWrite);

    // Test hook: the capacity's check, as a stray write would leave it.
    void corruptCapacityCheckForTest() { m_capacityCheck ^= 0x10; }

private:
    ByteArrayBuffer() { set(nullptr, 0, 0, false); }
    // length() of a record other workers may hold, under the length lock;
    // out of line, so that the inline readers of the one-holder case stay
    // small.
    [[gnu::noinline]] uint32_t sharedLength() const;
    ~ByteArrayBuffer();

    static uint32_t pointerCheck(const uint8_t* p)
    {
        const auto word = uint64_t(reinterpret_cast<uintptr_t>(p));
        return uint32_t(word >> 32) ^ uint32_t(word) ^ g_listLengthCookie;
    }
    static uint32_t checked(uint32_t value, uint32_t check)
    {
        if ((value ^ g_listLengthCookie) != check) [[unlikely]]
            crashOnCorruptBuffer();
        return value;
    }

    std::atomic<int32_t> m_refCount { 1 };
    uint8_t* m_array = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_length = 0;
    int32_t m_copyOnWrite = 0; // 0, or -1: the bytes are someone else's
    uint32_t m_arrayCheck = 0;
    uint32_t m_capacityCheck = 0;
    uint32_t m_lengthCheck = 0;
    uint32_t m_copyOnWriteCheck = 0;
    mutable SpinLock m_lengthLock;
};

} // namespace tvmplus
