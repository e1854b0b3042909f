// net/access/bridge/LegacyValueConversion.h
//
// The conversions between values of the script VM (atoms) and values of the
// legacy object model (ScriptAtom), made whenever a net script object talks
// to its legacy peer.
//
// Script to legacy: with a visited table objects are deep copies of their
// dynamic properties (declared slots are not copied); without one they are
// wrapped in a legacy object of kind 39 that holds the script value, except
// that a Sprite gives its timeline's clip and a NetConnection, a
// NetStream or a SharedObject its own legacy peer. convertTvmObjectWithSlots also copies
// the public slots. Legacy to script: a deep copy; arrays stay arrays,
// dates become Dates, a kind-39 wrapper gives back the object it wraps.
//
// Each top-level conversion has its own visited table, so an object shared
// or held in a cycle is converted once and the copy has the same shape.
// Every nesting level checks the native stack: an object nested too deep
// ends in StackOverflowError 1023 rather than overrunning the stack. A
// script error raised while a script object is enumerated or read unwinds
// through the conversion; the partial copy is dropped.
#pragma once

#include <cstdint>

#include "legacy/objects/ScriptAtom.h"
#include "runtime/gc/PointerHashTable.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class PlayerToplevel;
class ScriptObject;

// The objects one top-level conversion has converted: the source's address
// to the word of its converted value (a legacy object or a script atom).
class ConversionVisitedTable {
public:
    uint64_t find(const void* source) const
    {
        return uint64_t(
            reinterpret_cast<uintptr_t>(m_table.get(uint64_t(reinterpret_cast<uintptr_t>(source)))));
    }
    void record(const void* source, uint64_t converted)
    {
        m_table.set(
            uint64_t(reinterpret_cast<uintptr_t>(source)), reinterpret_cast<void*>(uintptr_t(converted)));
    }
    int32_t size() const { return m_table.live(); }

private:
    VHgc::PointerHashTable m_table;
};

// The legacy object a script object of a class above the bridge stands
// for (a Camera's or a Microphone's), or null; at most one, registered at
// start-up by those classes.
using LegacyObjectOf = LegacyScriptObject* (*)(ScriptObject* object);
void registerLegacyObjectOf(LegacyObjectOf finder);

// Script value to legacy value: a deep copy with a table, else a wrap.
ScriptAtom convertTvmAtomToScriptAtom(PlayerToplevel* toplevel, Atom value, ConversionVisitedTable* visited);
// A deep copy of public slots, then dynamic properties (stream options).
ScriptAtom convertTvmObjectWithSlots(PlayerToplevel* toplevel, Atom value);
// Legacy value to script value, recording objects in visited.
Atom convertScriptAtomToTvmAtom(PlayerToplevel* toplevel, ScriptAtom value, ConversionVisitedTable& visited);
// convertScriptAtomToTvmAtom with a fresh table.
Atom convertValueWithVisitedSet(PlayerToplevel* toplevel, ScriptAtom value);
// Numbers, strings, null and booleans; every other value is undefined.
Atom convertScriptAtomToTvmPrimitive(PlayerToplevel* toplevel, ScriptAtom value);

} // namespace tvmplus
