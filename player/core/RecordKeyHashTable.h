// player/core/RecordKeyHashTable.h
//
// HashRecordKey: a fixed record of 32-bit words, a length byte and two
// style bits; its key is words 0 to length (a length of at most
// kMaxLength), together with the style.
//
// RecordKeyHashTable: a HashTable keyed by HashRecordKey pointers,
// optionally owning its keys (freed with VHgc::systemFree when their pair
// leaves the table or is replaced under another key). A key whose length
// is out of range hashes and compares as itself only: it is never equal to
// another key and its words past the record are never read.
#pragma once

#include "player/core/HashTable.h"

#include <cstdint>

struct HashRecordKey {
    static constexpr uint8_t kMaxLength = 7;
    uint32_t words[kMaxLength + 1] = {};
    uint8_t length = 0;
    uint8_t style = 0; // two bits

    bool isValid() const { return length <= kMaxLength && style <= 3; }
};

// ((length << 26) + (style << 30)) OR the first word without its top two
// bits, XOR word number length when length is not 0.
uint32_t hashRecordKey(const HashRecordKey& key);
bool recordKeysEqual(const HashRecordKey& a, const HashRecordKey& b);

class RecordKeyHashTable : public HashTable {
public:
    RecordKeyHashTable(int32_t bucketCount, bool ownsKeys);
    // Removes every entry, so owned keys are freed.
    ~RecordKeyHashTable() override;
    // A copy of key, owned by the table, stored with value; false when
    // nothing could be stored or the table does not own its keys.
    bool insertCopy(const HashRecordKey& key, void* value);

protected:
    uint64_t hash(const void* key) const override;
    bool equals(const void* a, const void* b) const override;
    void onRemove(void* key, void* value) override;
    void onReplace(void* oldKey, void* oldValue, void* newKey) override;

private:
    bool m_ownsKeys;
};
