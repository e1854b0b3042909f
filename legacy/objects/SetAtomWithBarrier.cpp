// legacy/objects/SetAtomWithBarrier.cpp
#include "legacy/objects/SetAtomWithBarrier.h"

#include "legacy/objects/RCScriptAtom.h"
#include "runtime/gc/GC.h"

void setAtomWithBarrier(ScriptAtom* slot, ScriptAtom value)
{
    if (slot->resolved() == value.resolved())
        return;
    // The slot lies in a page of its collector, whose header names it.
    VHgc::GC* gc = VHgc::GC::getGC(slot);
    const void* container = gc->findObjectBeginning(slot);
    RCScriptAtom::storeField(gc, container, static_cast<RCScriptAtom*>(slot), value);
}
