// runtime/builtins/classes/DictionaryObject.h
//
// DictionaryObject: the instance of Dictionary. Its dynamic properties live
// in a HeapHashtable of its own (a WeakKeyHashtable when its object keys are
// held weakly), referenced from the object's table slot. An object used as
// a name is a key by identity; every other name follows the base rules
// (Strings, int keys for canonical indexes), so named properties and object
// keys share the one table. Values are always held strongly.
//
// Invariants:
//  1. The instance Traits carry the separate-table and atom-keys flags
//     (DictionaryClass sets them; subclasses inherit them).
//  2. An absent object key reads undefined: the prototype chain is not
//     searched for it.
#pragma once

#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class HeapHashtable;

class DictionaryObject : public ScriptObject {
public:
    DictionaryObject(VTable* vtable, ScriptObject* delegate);

    // A new empty table (weak-keyed when asked), replacing any table and
    // its entries.
    void init(bool weakKeys);
    // The table, made strong and empty when there is none.
    HeapHashtable* getHeapHashtable() { return separateTable(true); }

    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom name, Atom value) override;
    bool deleteAtomProperty(Atom name) override;
    bool hasAtomProperty(Atom name) override;
    Atom nextName(int32_t index) override;
};

} // namespace tvmplus
