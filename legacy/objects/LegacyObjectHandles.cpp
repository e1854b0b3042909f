// legacy/objects/LegacyObjectHandles.cpp: the handles of a legacy object.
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
