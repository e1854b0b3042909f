// player/core/RecordKeyCache.cpp
#include "player/core/RecordKeyCache.h"

#include <new>

namespace {

void deleteEntry(void* value, void*)
{
    delete static_cast<RecordKeyCache::Entry*>(value);
}

} // namespace

RecordKeyCache::RecordKeyCache()
    : m_table(16, false)
{
}

RecordKeyCache::~RecordKeyCache()
{
    // Entries are deleted first, keys included; the table was built not to own its keys, so
    // emptying it afterwards does not free them again.
    m_table.forEach(deleteEntry, nullptr);
    m_table.removeAll();
}

RecordKeyCache::Entry* RecordKeyCache::acquire(const HashRecordKey& key)
{
    if (!key.isValid())
        return nullptr;
    void* found = nullptr;
    if (m_table.lookup(&key, &found)) {
        auto* entry = static_cast<Entry*>(found);
        ++entry->references;
        return entry;
    }
    auto* entry = new (std::nothrow) Entry { key, 1 };
    if (!entry)
        return nullptr;
    // The stored key points into the entry itself, not at the caller's key, which may be gone
    // after the call.
    if (!m_table.insert(&entry->key, entry)) {
        delete entry;
        return nullptr;
    }
    return entry;
}

void RecordKeyCache::release(Entry* entry)
{
    if (!entry || --entry->references > 0)
        return;
    // The pair must leave the table before the entry is deleted, because the table's key lies
    // inside it.
    m_table.remove(&entry->key);
    delete entry;
}
