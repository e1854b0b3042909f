// legacy/objects/CountedObjectTable.cpp
#include "legacy/objects/CountedObjectTable.h"

#include "runtime/gc/RCObject.h"

// Keeps one reference for each stored non-null value by pairing add with the onRemove and
// onReplace hooks. The destructor must empty the table itself, because the base destructor can no
// longer reach these overrides.
CountedObjectTable::~CountedObjectTable()
{
    releaseAll();
}

bool CountedObjectTable::add(void* key, VHgc::RCObject* value)
{
    // Retained first: replacing a key's value by itself must not free it.
    if (value)
        value->incrementRef();
    if (insert(key, value))
        return true;
    if (value)
        value->decrementRef();
    return false;
}

VHgc::RCObject* CountedObjectTable::find(const void* key) const
{
    void* value = nullptr;
    // Null means either an absent key or a key stored with null.
    return lookup(key, &value) ? static_cast<VHgc::RCObject*>(value) : nullptr;
}

void CountedObjectTable::releaseAll()
{
    removeAll();
}

void CountedObjectTable::onRemove(void*, void* value)
{
    if (value)
        static_cast<VHgc::RCObject*>(value)->decrementRef();
}

void CountedObjectTable::onReplace(void*, void* oldValue, void*)
{
    if (oldValue)
        static_cast<VHgc::RCObject*>(oldValue)->decrementRef();
}
