// legacy/objects/RegisteredClassTable.h
//
// RegisteredClassTable: the classes registered for library symbols
// (Object.registerClass), from a symbol name to its class function. Each
// class is held with a counted reference and remembers the name it is
// registered under (its registered name), so that an object of the class
// can be written with the name and read back as the class.
//
// Names are interned; lookups follow the case rule they are given. The
// table lives on the C++ heap and roots its own entry array.
#pragma once

#include "legacy/objects/ScriptAtomHashTable.h"
#include "runtime/gc/GCRoot.h"

class LegacyScriptObject;

class RegisteredClassTable {
public:
    explicit RegisteredClassTable(VHgc::GC* gc);
    // Releases every class.
    ~RegisteredClassTable();
    RegisteredClassTable(const RegisteredClassTable&) = delete;
    RegisteredClassTable& operator=(const RegisteredClassTable&) = delete;

    // Drops an entry of name (the class forgets its name), then registers
    // classObject when it is not null; false when the name cannot be kept.
    bool set(ScriptAtom name, const char* text, LegacyScriptObject* classObject, bool caseSensitive);
    LegacyScriptObject* find(ScriptAtom name, bool caseSensitive) const;
    uint32_t count() const { return m_table.live(); }

private:
    ScriptAtomHashTable m_table;
    VHgc::GCRoot m_root;
};
