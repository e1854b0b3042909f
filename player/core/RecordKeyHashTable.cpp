// player/core/RecordKeyHashTable.cpp
#include "player/core/RecordKeyHashTable.h"

#include "runtime/gc/SystemAlloc.h"

#include <new>

uint32_t hashRecordKey(const HashRecordKey& key)
{
    // With length 2, style 1, words[0] 5 and words[2] 9 this gives 0x48000005, and the XOR below
    // makes it 0x4800000C. Words in between do not count, so keys differing only there collide and
    // recordKeysEqual tells them apart.
    uint32_t h
        = ((uint32_t(key.length) << 26) + (uint32_t(key.style & 3) << 30)) | (key.words[0] & 0x3FFFFFFFu);
    if (key.length != 0 && key.isValid())
        h ^= key.words[key.length];
    return h;
}

bool recordKeysEqual(const HashRecordKey& a, const HashRecordKey& b)
{
    // Comes before the validity test so that a key out of range still equals itself.
    if (&a == &b)
        return true;
    if (!a.isValid() || !b.isValid() || a.style != b.style || a.length != b.length)
        return false;
    // The bound is inclusive: length 2 compares words 0, 1 and 2, and length 7 all eight.
    for (uint32_t i = 0; i <= a.length; ++i)
        if (a.words[i] != b.words[i])
            return false;
    return true;
}

RecordKeyHashTable::RecordKeyHashTable(int32_t bucketCount, bool ownsKeys)
    : HashTable(bucketCount)
    , m_ownsKeys(ownsKeys)
{
}

RecordKeyHashTable::~RecordKeyHashTable()
{
    removeAll();
}

bool RecordKeyHashTable::insertCopy(const HashRecordKey& key, void* value)
{
    // A table that does not own its keys is refused here, since nothing would ever free the copy.
    void* memory = m_ownsKeys ? VHgc::systemAlloc(sizeof(HashRecordKey), VHgc::kSystemAllocCanFail) : nullptr;
    if (!memory)
        return false;
    auto* copy = new (memory) HashRecordKey(key);
    if (insert(copy, value))
        return true;
    // A failed insert leaves the copy with this method, which has to free it.
    VHgc::systemFree(copy);
    return false;
}

uint64_t RecordKeyHashTable::hash(const void* key) const
{
    return hashRecordKey(*static_cast<const HashRecordKey*>(key));
}

bool RecordKeyHashTable::equals(const void* a, const void* b) const
{
    return recordKeysEqual(*static_cast<const HashRecordKey*>(a), *static_cast<const HashRecordKey*>(b));
}

void RecordKeyHashTable::onRemove(void* key, void*)
{
    if (m_ownsKeys)
        VHgc::systemFree(key);
}

void RecordKeyHashTable::onReplace(void* oldKey, void* oldValue, void* newKey)
{
    // The same pointer stored again is still the live key and must not be freed.
    if (oldKey != newKey)
        onRemove(oldKey, oldValue);
}
