// platform/ios/services/GrowableArray.h
//
// GrowableArray: the runtime's growable array of 32-bit items on the system
// heap. freeAll both starts an array and ends it: it frees the storage (if
// any) and leaves the array empty, and an array so cleared grows again from
// nothing. The destructor runs it too, so an array left by an unwinding
// abort or script exception does not lose its storage.
#pragma once

#include <cstdint>

namespace tvmplus {

class GrowableArray {
public:
    GrowableArray() = default;
    ~GrowableArray() { freeAll(); }
    GrowableArray(const GrowableArray&) = delete;
    GrowableArray& operator=(const GrowableArray&) = delete;

    void freeAll();
    // Grows by doubling through systemAlloc, which retries once and then
    // aborts rather than answer null.
    void append(uint32_t item);
    // The last item, removed; the array must not be empty.
    uint32_t removeLast() { return m_items[--m_count]; }
    uint32_t& operator[](uint32_t index) { return m_items[index]; }

    bool empty() const { return m_count == 0; }
    uint32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    const uint32_t* items() const { return m_items; }

private:
    uint32_t* m_items = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
};

} // namespace tvmplus
