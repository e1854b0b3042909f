// player/core/base/ArrayList.h
//
// ArrayList: the player's growable list of pointers. Invariant: 0 <= count
// <= capacity; slots at and above count mean nothing. The list owns its
// block, never its items. Bad indexes give null, false or -1.
#pragma once

#include <cstdint>

class ArrayList {
public:
    ArrayList();
    ~ArrayList();
    ArrayList(const ArrayList&) = delete;
    ArrayList& operator=(const ArrayList&) = delete;

    int32_t count() const { return m_count; }
    int32_t capacity() const { return m_capacity; }

    // Grows to at least n: the larger of n and capacity x 7/4 + 8 (rounded
    // down to a multiple of 8).
    void reserve(int32_t n);
    void* get(int32_t index) const;
    int32_t indexOf(const void* item) const;
    // The old item; null and no change when index is out of range.
    void* set(int32_t index, void* item);
    bool insertAt(int32_t index, void* item);
    // The new index, or -1.
    int32_t append(void* item);
    void* removeAt(int32_t index);

private:
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    void** m_items = nullptr;
};
