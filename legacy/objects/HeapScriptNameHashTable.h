// legacy/objects/HeapScriptNameHashTable.h
//
// HeapScriptNameHashTable: a collected object holding a ScriptAtomHashTable,
// for tables reached through a pointer (an object's hooks, the player's path
// table of named values). Scanned as a whole, it keeps its entry array alive.
#pragma once

#include "legacy/objects/ScriptAtomHashTable.h"
#include "runtime/gc/GCObject.h"

class HeapScriptNameHashTable : public VHgc::GCObject {
public:
    HeapScriptNameHashTable(VHgc::GC* gc, uint32_t capacity)
        : m_table(gc, capacity)
    {
    }
    static HeapScriptNameHashTable* create(VHgc::GC* gc, uint32_t capacity)
    {
        return new (gc, VHgc::AllocHasPointers) HeapScriptNameHashTable(gc, capacity);
    }
    ScriptAtomHashTable& table() { return m_table; }

private:
    ScriptAtomHashTable m_table;
};
