// media/video/SortedIntMap.h
//
// SortedIntMap: a small ordered map from 32-bit signed keys to pointer-sized
// values, kept in two parallel arrays sorted by key. Owners embed it by
// value; it lives on the general heap (VHgc::systemAlloc).
//
// Invariants:
//  1. keys[0 .. count) is strictly ascending; values[i] belongs to keys[i].
//  2. 0 <= count <= capacity < 2^29; both arrays are absent exactly when
//     capacity is 0. Elements at and past count are undefined.
//  3. The map owns both arrays, never what the values point to.
// A capacity of 2^29 or more, asked for or reached by growth, ends in the
// implementation-limit abort (VHgc::abortTooLargeAllocation).
#pragma once

#include <cstdint>

class SortedIntMap {
public:
    static constexpr int32_t kDefaultCapacity = 1024;
    static constexpr int32_t kCapacityLimit = 1 << 29;

    SortedIntMap()
        : SortedIntMap(kDefaultCapacity)
    {
    }
    explicit SortedIntMap(int32_t capacity) { init(capacity); }
    ~SortedIntMap();
    SortedIntMap(const SortedIntMap&) = delete;
    SortedIntMap& operator=(const SortedIntMap&) = delete;

    // Empties the map; the arrays and the capacity stay.
    void clear() { m_count = 0; }
    // Inserts key, or replaces the value of an equal key; answers the
    // replaced value, or null after an insertion.
    void* put(int32_t key, void* value);
    bool contains(int32_t key) const;
    // The index of key, else of the greatest smaller key; -1 when none.
    int32_t floorIndex(int32_t key) const;
    // The index of key, else of the smallest greater key; count() when every
    // key is smaller.
    int32_t ceilIndex(int32_t key) const;
    // Out-of-range indexes answer null and -1 (so a stored key of -1 needs
    // its index checked first).
    void* valueAt(int32_t index) const;
    int32_t keyAt(int32_t index) const;
    int32_t count() const { return m_count; }
    int32_t capacity() const { return m_capacity; }

private:
    void init(int32_t capacity);
    void grow();
    // The index of key when found (found set), else the insertion point.
    int32_t search(int32_t key, bool* found) const;

    int32_t* m_keys = nullptr;
    void** m_values = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
};
