// runtime/vm/core/ClassIndexTable.h
//
// ClassIndexTable: a library's class manifest. Native code reaches a
// builtin class object by its class number (the declaration order the
// generator fixes), not by name: resolveClassClosureByIndex fills the
// number's slot on first use and answers from it afterwards.
//
// Resolving a number means finding the class object a script of the
// library defines: the class's name, looked up from the library's script
// environment, read from the defining script's global object. That takes
// the execution environment and the toplevel; until they exist, the
// table is given the finder that does it (ClassClosureFinder).
//
// Invariants:
//  1. A slot goes from empty to filled once and then never changes.
//  2. A filled slot holds a counted reference to its class object.
//  3. Slot numbers are the library pool's class numbers.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class MethodEnv;
class ScriptObject;
class Traits;

// The class object of the library class with the class-side Traits
// classTraits, as seen from the library's script environment; null when
// none is found.
using ClassClosureFinder = ScriptObject* (*)(MethodEnv* scriptEnv, Traits* classTraits);

class ClassIndexTable : public VHgc::GCFinalizedObject {
public:
    // slotCount empty slots (a negative count gives none).
    static ClassIndexTable* create(
        VHgc::GC* gc, MethodEnv* scriptEnv, int32_t slotCount, ClassClosureFinder finder);
    ~ClassIndexTable() override;

    int32_t slotCount() const { return m_slotCount; }
    MethodEnv* scriptEnv() const { return m_scriptEnv; }
    ClassClosureFinder finder() const { return m_finder; }
    // Null while empty; index below slotCount().
    ScriptObject* classClosureAt(int32_t index) const { return m_slots[index]; }
    // Fills an empty slot; a filled one keeps its class object.
    void setClassClosure(int32_t index, ScriptObject* classObject);

private:
    ClassIndexTable(MethodEnv* scriptEnv, int32_t slotCount, ClassClosureFinder finder)
        : m_slotCount(slotCount)
        , m_scriptEnv(scriptEnv)
        , m_finder(finder)
    {
    }

    int32_t m_slotCount;
    MethodEnv* m_scriptEnv;
    ClassClosureFinder m_finder;
    ScriptObject* m_slots[1]; // m_slotCount of them (at least one word)
};

// The class object of class number index of the manifest's library. An
// index beyond the library's classes, or a class that cannot be found,
// can only come from a damaged library: the process stops at once.
ScriptObject* resolveClassClosureByIndex(ClassIndexTable* manifest, int32_t index);

} // namespace tvmplus
