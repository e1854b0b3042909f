// player/core/legacy/StringBuilder16.h
//
// StringBuilder16: a growable buffer of UTF-16 units for assembling legacy
// texts; it holds no terminator. Memory comes from systemAlloc; a capacity
// that cannot exist ends in the heap's too-large abort, so no operation
// reports a failure.
#pragma once

#include <cstdint>

class StringRep16;

class StringBuilder16 {
public:
    explicit StringBuilder16(int32_t initialCapacity);
    ~StringBuilder16();
    StringBuilder16(const StringBuilder16&) = delete;
    StringBuilder16& operator=(const StringBuilder16&) = delete;

    // Exactly n units (count of them kept); a negative n aborts.
    void reserve(int64_t n);
    void appendChar(char16_t unit);
    void appendChars(const char16_t* units, int32_t n);
    void appendString(const StringRep16* string);

    const char16_t* items() const { return m_items; }
    int32_t count() const { return m_count; }
    int32_t capacity() const { return m_capacity; }

private:
    char16_t* m_items = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
};
