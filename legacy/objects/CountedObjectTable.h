// legacy/objects/CountedObjectTable.h
//
// CountedObjectTable: a HashTable whose values are counted objects the table
// holds a reference on: add takes one, a replaced or removed value gives it
// back, and releaseAll (run by the destructor) gives back every one.
#pragma once

#include "player/core/HashTable.h"

namespace VHgc {
class RCObject;
}

class CountedObjectTable : public HashTable {
public:
    using HashTable::HashTable;
    ~CountedObjectTable() override;

    // False when nothing could be stored; the value is then not retained.
    bool add(void* key, VHgc::RCObject* value);
    VHgc::RCObject* find(const void* key) const;
    // Drops the reference on every value, then empties the table.
    void releaseAll();

protected:
    void onRemove(void* key, void* value) override;
    void onReplace(void* oldKey, void* oldValue, void* newKey) override;
};
