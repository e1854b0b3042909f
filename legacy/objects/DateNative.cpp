// legacy/objects/DateNative.cpp: the Date constructor the global object's
// set-up installs. A Date is an object of kind 8; constructed with one
// argument it keeps that number, unchanged, as its time value (the native
// data, an 8-byte double), so that a date read from a stream keeps its
// time. The date arithmetic and the other method ids leave the result
// undefined.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"

namespace {

void releaseTime(LegacyScriptObject*, void* nativeData)
{
    delete static_cast<double*>(nativeData);
}

} // namespace

bool legacyDateTime(const LegacyScriptObject* date, double& time)
{
    if (!date || date->kind() != kKindDate || !date->nativeData())
        return false;
    time = *static_cast<const double*>(date->nativeData());
    return true;
}

void dateNative(LegacyNativeCall& call)
{
    if (call.methodId != kDateConstructor || !call.constructor)
        return;
    LegacyScriptObject* self = call.player->toLegacyObject(call.thisValue);
    if (!self || !self->isUnboundPlainObject())
        return;
    self->setKind(kKindDate);
    if (call.argumentCount == 1) {
        self->setNativeData(new double(call.player->valueToNumber(call.arguments[0], false)));
        self->setNativeReleaseFunction(&releaseTime);
    }
}
