// player/core/base/KeyedTable.cpp
#include "player/core/base/KeyedTable.h"

#include "runtime/gc/FatalErrors.h"

#include <cstdlib>
#include <cstring>

void WordList::free()
{
    std::free(items);
    items = nullptr;
    capacity = 0;
    count = 0;
}

void WordList::append(uint32_t word)
{
    if (count == capacity) {
        // Sizes are computed in 64 bits so that neither the element count
        // nor the byte size can wrap before the check.
        const uint64_t grown = capacity < 8 ? 8 : uint64_t(capacity) * 2;
        if (grown > 0xFFFFFFFEull || grown * sizeof(uint32_t) > 0xFFFFFFFFull)
            VHgc::abortTooLargeAllocation();
        auto* block = static_cast<uint32_t*>(std::realloc(items, size_t(grown) * sizeof(uint32_t)));
        if (!block)
            std::abort();
        items = block;
        capacity = uint32_t(grown);
    }
    items[count++] = word;
}

void ProgramKey::freeExtra(ProgramKey& key)
{
    if (!key.extra)
        return;
    key.extra->free();
    delete key.extra;
    key.extra = nullptr;
}

ProgramKey ProgramKey::deepCopy(const ProgramKey& key)
{
    ProgramKey copy = key;
    copy.extra = nullptr;
    if (key.extra) {
        copy.extra = new WordList;
        for (uint32_t i = 0; i < key.extra->count; ++i)
            copy.extra->append(key.extra->items[i]);
    }
    return copy;
}

void KeyedTableStorage::init(uint32_t n)
{
    if (n >= (1u << 29))
        VHgc::abortTooLargeAllocation();
    buckets = new Entry*[n]();
    count = 0;
    bucketCount = n;
}

void KeyedTableStorage::freeEntries(void (*deleteValue)(void*))
{
    for (uint32_t b = 0; b < bucketCount; ++b) {
        Entry* entry = buckets[b];
        while (entry) {
            Entry* next = entry->next;
            if (deleteValue && entry->value)
                deleteValue(entry->value);
            ProgramKey::freeExtra(entry->key);
            delete entry;
            entry = next;
        }
    }
    delete[] buckets;
    buckets = nullptr;
    count = 0;
    bucketCount = 0;
}
