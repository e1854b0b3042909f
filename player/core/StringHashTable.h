// player/core/StringHashTable.h
//
// StringHashTable: a HashTable keyed by C strings, optionally ignoring ASCII
// case and optionally owning its keys (freed with VHgc::systemFree when their
// pair leaves the table or is replaced by another key). Its hash is
// hashStringNoCase through a one-to-one finaliser, so the bucket a key takes
// depends on all of its bytes; nothing that walks the table may rely on the
// order of its entries.
#pragma once

#include "player/core/HashTable.h"

// Folds ASCII lower case to upper case, so the hash serves both
// sensitivities: h = folded(c) xor (h rotated left by 4).
uint32_t hashStringNoCase(const char* text);

class StringHashTable : public HashTable {
public:
    enum Flags : uint32_t { kIgnoreCase = 1, kOwnsKeys = 2 };

    StringHashTable(int32_t bucketCount, uint32_t flags);
    // Removes every entry, so owned keys are freed.
    ~StringHashTable() override;

protected:
    uint64_t hash(const void* key) const override;
    bool equals(const void* a, const void* b) const override;
    void onRemove(void* key, void* value) override;
    // An owned key given again as the new key stays: it is the entry's key.
    void onReplace(void* oldKey, void* oldValue, void* newKey) override;

private:
    uint32_t m_flags;
};
