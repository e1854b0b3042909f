// legacy/objects/HookRecord.cpp
#include "legacy/objects/HookRecord.h"

#include "runtime/gc/GC.h"

// Creates hook records and stores or drops their four counted values, with each store given the
// record as the container that holds the field.
HookRecord* HookRecord::create(VHgc::GC* gc)
{
    return new (gc, VHgc::AllocHasPointers) HookRecord();
}

void HookRecord::set(RCScriptAtom& field, ScriptAtom value)
{
    RCScriptAtom::storeField(VHgc::GC::getGC(this), this, &field, value);
}

void HookRecord::releaseValues()
{
    watchCallback.release();
    watchUserData.release();
    getter.release();
    setter.release();
}
