// runtime/gc/SlotList.h
//
// SlotList: the heap's registration list (collectors, OOM listeners), safe
// to change while it is being walked with the owner's lock dropped.
//
// Invariants:
//  1. count is the number of non-null slots; every slot at or above the
//     highest live one is null.
//  2. While an iterator is live, removal only empties slots, so indices seen
//     by the iterator stay valid; the iterator that ends last compacts.
//  3. Iteration starts at the rotation start and visits each slot once,
//     wrapping from the end to slot 0.
// The owner (GCHeap) serialises every call with its heap lock.
#pragma once

#include <cstdint>

namespace VHgc {

class SlotList {
public:
    SlotList() = default;
    ~SlotList();
    SlotList(const SlotList&) = delete;
    SlotList& operator=(const SlotList&) = delete;

    // False when the list could not grow (the caller aborts out of memory).
    // A capacity of 2^29 entries or more is the too-large abort.
    bool add(void* entry);
    // Removing an absent entry changes nothing.
    void remove(void* entry);
    bool contains(const void* entry) const;

    uint32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    uint32_t rotationStart() const { return m_rotationStart; }
    // Moves the rotation start to the first occupied slot after index (0
    // when there is none).
    void rotateAfter(uint32_t index);
    // Frees the storage; the list is empty afterwards.
    void clear();

    class Iterator {
    public:
        explicit Iterator(SlotList& list);
        ~Iterator();
        Iterator(const Iterator&) = delete;
        Iterator& operator=(const Iterator&) = delete;

        // The next live entry, or null at the end.
        void* next();
        // Slot of the entry that next() returned last.
        uint32_t lastIndex() const { return m_lastIndex; }

    private:
        SlotList& m_list;
        uint32_t m_start;
        uint32_t m_span;
        uint32_t m_visited = 0;
        uint32_t m_lastIndex = 0;
    };

private:
    void compact();
    uint32_t nextOccupiedAfter(uint32_t index) const;

    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    void** m_entries = nullptr;
    int32_t m_liveIterators = 0;
    bool m_hasEmptySlots = false;
    uint32_t m_rotationStart = 0;
};

// Typed view for one kind of entry.
template <class T> class TypedSlotList : public SlotList {
public:
    bool add(T* entry) { return SlotList::add(entry); }
    void remove(T* entry) { SlotList::remove(entry); }
};

} // namespace VHgc
