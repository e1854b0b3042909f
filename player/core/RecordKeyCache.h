// player/core/RecordKeyCache.h
//
// RecordKeyCache: counted entries by record key. The first request of a
// key makes its entry (holding a copy of the key) with one reference;
// later requests count it up; releasing the last reference removes the
// entry. Not locked: owners serialise access.
#pragma once

#include "player/core/RecordKeyHashTable.h"

#include <cstdint>

class RecordKeyCache {
public:
    struct Entry {
        HashRecordKey key;
        int32_t references = 0;
    };

    RecordKeyCache();
    ~RecordKeyCache();
    RecordKeyCache(const RecordKeyCache&) = delete;
    RecordKeyCache& operator=(const RecordKeyCache&) = delete;

    // The entry of key, counted up; null for a key out of range or when
    // memory is short.
    Entry* acquire(const HashRecordKey& key);
    // Drops one reference of an entry acquire gave.
    void release(Entry* entry);
    int32_t count() const { return m_table.count(); }

private:
    // Keys are the entries' own copies.
    RecordKeyHashTable m_table;
};
