// legacy/objects/HookRecord.h
//
// HookRecord: the getter/setter pair and the watch of one member name of a
// legacy object, kept in the object's hook table. Its four values count
// their references: a function object reached only through a hook must not
// be reclaimed by a reap of the zero-count table while the hook holds it.
#pragma once

#include "legacy/objects/RCScriptAtom.h"
#include "runtime/gc/GCObject.h"

#include <cstdint>

class HookRecord : public VHgc::GCObject {
public:
    static HookRecord* create(VHgc::GC* gc);

    void set(RCScriptAtom& field, ScriptAtom value);
    // Drops the counted references (the hook leaves its table).
    void releaseValues();

    bool hasGetter() const { return !getter.isUndefined(); }
    bool hasSetter() const { return !setter.isUndefined(); }

    RCScriptAtom watchCallback;
    RCScriptAtom watchUserData;
    RCScriptAtom getter;
    RCScriptAtom setter;
    uint8_t nesting = 0;
    uint8_t busy = 0;
};
