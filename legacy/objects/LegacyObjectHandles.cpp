// legacy/objects/LegacyObjectHandles.cpp: the handles of a legacy object
// and the owner it designates.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "runtime/gc/GC.h"

ScriptObjectHandle* LegacyScriptObject::getHandle()
{
    if (AuxiliaryData* aux = auxiliary())
        if (aux->handle)
            return aux->handle;
    ScriptObjectHandle* handle = ScriptObjectHandle::create(this);
    AuxiliaryData* aux = ensureAuxiliaryData();
    VHgc::GC::getGC(this)->writeBarrier(aux, &aux->handle, handle);
    return handle;
}

WeakObjectHandle* LegacyScriptObject::getWeakHandle()
{
    if (AuxiliaryData* aux = auxiliary())
        if (aux->weakHandle)
            return aux->weakHandle;
    WeakObjectHandle* handle = WeakObjectHandle::create(this);
    AuxiliaryData* aux = ensureAuxiliaryData();
    VHgc::GC::getGC(this)->writeBarrier(aux, &aux->weakHandle, handle);
    return handle;
}

void LegacyScriptObject::setHandle(ScriptObjectHandle* handle)
{
    AuxiliaryData* aux = auxiliary();
    if (aux ? aux->handle == handle : !handle)
        return;
    aux = ensureAuxiliaryData();
    VHgc::GC::getGC(this)->writeBarrier(aux, &aux->handle, handle);
}

void LegacyScriptObject::setWeakHandle(WeakObjectHandle* handle)
{
    AuxiliaryData* aux = auxiliary();
    if (aux ? aux->weakHandle == handle : !handle)
        return;
    aux = ensureAuxiliaryData();
    VHgc::GC::getGC(this)->writeBarrier(aux, &aux->weakHandle, handle);
}

LegacyScriptObject* LegacyScriptObject::resolveHandle()
{
    AuxiliaryData* aux = auxiliary();
    return aux && aux->handle ? aux->handle->getObject(false) : nullptr;
}

LegacyScriptObject* LegacyScriptObject::getOwnerObject() const
{
    const ScriptAtom owner = m_owner.resolved();
    if (owner.word < 8)
        return nullptr;
    // The owner is resolved, not accessed: the call that asks checks what
    // the running code may reach.
    if (owner.tag() == kAtomTagClip)
        return owner.handleValue()->getObject(true);
    if (owner.tag() == kAtomTagObject)
        return owner.objectValue();
    return nullptr;
}

void LegacyScriptObject::setOwnerValue(ScriptAtom value)
{
    RCScriptAtom::storeField(VHgc::GC::getGC(this), this, &m_owner, value);
}
