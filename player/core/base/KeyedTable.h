// player/core/base/KeyedTable.h
//
// KeyedTable: the player's chained hash table of owned value objects under
// program keys. This holds the table's storage and its life: making the
// bucket array, deleting every value (clear) or forgetting them (release).
// How keys hash, match and grow the table is its users' (the renderer's
// program cache), which work on the record's fields directly.
//
// Invariants:
//  1. bucketCount is 0 (released) or the length of buckets, and count is
//     the number of entries reachable from buckets.
//  2. Every entry owns its key's extra-word list; the table owns the
//     entries and, until release, the values.
#pragma once

#include <cstdint>

// A growable list of 32-bit words {items, capacity, count}.
struct WordList {
    uint32_t* items = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    // Count and capacity 0, items freed.
    void free();
    // Appends one word; beyond 0xFFFFFFFE words it raises the allocator's
    // size error.
    void append(uint32_t word);
};

// The key of a table entry: two words, the owner, and an optional list of
// extra words (null for most keys).
struct ProgramKey {
    uint32_t kind = 0;
    uint32_t word = 0;
    const void* owner = nullptr;
    WordList* extra = nullptr;

    // Frees the extra-word list and the list record itself.
    static void freeExtra(ProgramKey& key);
    // A copy whose extra list is a new deep copy.
    static ProgramKey deepCopy(const ProgramKey& key);
};

class KeyedTableStorage {
public:
    struct Entry {
        void* value;
        ProgramKey key;
        Entry* next;
    };

    // Allocates n zeroed bucket heads and sets count 0; n of 2^29 or more
    // raises the allocator's size error. Buckets held before are dropped
    // unfreed: callers release or clear first.
    void init(uint32_t n);

    Entry** buckets = nullptr;
    uint32_t count = 0;
    uint32_t bucketCount = 0;

protected:
    // Frees every entry (and its key's extra list) and the bucket array;
    // with deleteValue, each value goes through it first.
    void freeEntries(void (*deleteValue)(void*));
};

template <class Value> class KeyedTable : public KeyedTableStorage {
public:
    static constexpr uint32_t kInitialBuckets = 16;

    KeyedTable() { init(kInitialBuckets); }
    ~KeyedTable()
    {
        clear();
        release();
    }
    KeyedTable(const KeyedTable&) = delete;
    KeyedTable& operator=(const KeyedTable&) = delete;

    // Deletes every value, frees every entry and starts again with 16
    // buckets.
    void clear()
    {
        freeEntries([](void* value) { delete static_cast<Value*>(value); });
        init(kInitialBuckets);
    }
    // Frees entries and buckets without touching the values; all three
    // fields become 0.
    void release() { freeEntries(nullptr); }

    static Value* valueOf(const Entry* entry) { return static_cast<Value*>(entry->value); }
};
