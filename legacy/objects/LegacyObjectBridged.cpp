// legacy/objects/LegacyObjectBridged.cpp
//
// Representatives of newer-VM values: a legacy object of kind 39 whose
// native data is an atom of the newer VM. The atom is stored with that VM's
// counting barrier, so the value lives while its representative does.
#include "legacy/objects/AuxiliaryData.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/TvmCore.h"

static_assert(sizeof(void*) == sizeof(tvmplus::Atom), "a bridged atom is kept in the native-data pointer");

void LegacyScriptObject::setBridgedValue(uint64_t tvmAtom)
{
    // Native data of another kind is no atom: it must not be released as one.
    const bool holdsAtom = m_kind == kKindBridged;
    m_kind = kKindBridged;
    if (holdsAtom && bridgedValue() == tvmAtom)
        return;
    AuxiliaryData* aux = ensureAuxiliaryData();
    auto* slot = reinterpret_cast<tvmplus::Atom*>(&aux->nativeData);
    VHgc::GC* gc = VHgc::GC::getGC(this);
    if (holdsAtom)
        tvmplus::TvmCore::atomWriteBarrier(gc, aux, slot, tvmAtom);
    else
        tvmplus::TvmCore::atomWriteBarrierNoRelease(gc, aux, slot, tvmAtom);
}
