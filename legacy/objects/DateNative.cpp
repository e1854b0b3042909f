// legacy/objects/DateNative.cpp: the Date constructor the global object's
// set-up installs. A Date is an object of kind 8; the date arithmetic and
// the other method ids leave the result undefined.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"

void dateNative(LegacyNativeCall& call)
{
    if (call.methodId != kDateConstructor || !call.constructor)
        return;
    LegacyScriptObject* self = call.player->toLegacyObject(call.thisValue);
    if (self && self->isUnboundPlainObject())
        self->setKind(kKindDate);
}
