// player/core/platform/GrowablePointerVector.h
//
// GrowablePointerVector: pointers in a growable array that owns its data or
// borrows it. Growing to n past the capacity takes n from an empty vector,
// else the next multiple of twice the capacity above n, so a vector grown
// one at a time doubles. The old data is freed only when owned.
#pragma once

#include <cstdint>

class GrowablePointerVector {
public:
    GrowablePointerVector() = default;
    // Borrows count pointers of data (not freed here).
    GrowablePointerVector(void** data, uint32_t count);
    ~GrowablePointerVector();
    GrowablePointerVector(const GrowablePointerVector&) = delete;
    GrowablePointerVector& operator=(const GrowablePointerVector&) = delete;

    // Room for n pointers; the count stays.
    void grow(uint32_t n);
    void append(void* pointer);
    void* at(uint32_t index) const { return m_data[index]; }
    uint32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }

private:
    void** m_data = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    bool m_ownsData = false;
};

// The index of value in the ascending list, else the ones' complement of
// the index where it would go.
int32_t searchSortedInts(const int32_t* list, uint32_t length, int32_t value);
