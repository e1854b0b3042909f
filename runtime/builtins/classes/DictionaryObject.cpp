// runtime/builtins/classes/DictionaryObject.cpp
#include "runtime/builtins/classes/DictionaryObject.h"

#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/WeakKeyHashtable.h"

namespace tvmplus {

namespace {
// A table key that is an object (not null): compared by identity.
bool isObjectKey(Atom name)
{
    return atomIsObject(name);
}
} // namespace

DictionaryObject::DictionaryObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
}

void DictionaryObject::init(bool weakKeys)
{
    HeapHashtable* table = weakKeys ? WeakKeyHashtable::create(gc(), kDefaultTableCapacity)
                                    : HeapHashtable::create(gc(), kDefaultTableCapacity);
    auto** field
        = reinterpret_cast<HeapHashtable**>(reinterpret_cast<uint8_t*>(this) + traits()->hashTableOffset());
    storeField(gc(), this, field, table);
}

Atom DictionaryObject::getAtomProperty(Atom name)
{
    if (isObjectKey(name))
        return getHeapHashtable()->get(name);
    return ScriptObject::getAtomProperty(name);
}

void DictionaryObject::setAtomProperty(Atom name, Atom value)
{
    if (isObjectKey(name)) {
        getHeapHashtable()->add(name, value, toplevel());
        return;
    }
    ScriptObject::setAtomProperty(name, value);
}

bool DictionaryObject::deleteAtomProperty(Atom name)
{
    if (isObjectKey(name)) {
        getHeapHashtable()->remove(name);
        return true;
    }
    return ScriptObject::deleteAtomProperty(name);
}

bool DictionaryObject::hasAtomProperty(Atom name)
{
    if (isObjectKey(name))
        return getHeapHashtable()->contains(name);
    return ScriptObject::hasAtomProperty(name);
}

Atom DictionaryObject::nextName(int32_t index)
{
    HeapHashtable* table = getHeapHashtable();
    if (index <= 0)
        return kNullStringAtom;
    // A weak key whose object died since the index was handed out reads
    // undefined; empty and null keys read as the null String.
    const Atom key = table->keyAt(uint32_t(index));
    return atomIsNull(key) ? kNullStringAtom : key;
}

} // namespace tvmplus
