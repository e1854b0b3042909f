// legacy/objects/NetConnectionNative.cpp: the methods of legacy
// NetConnection objects (kind 15). Each acts on the connection record the
// media-server client attaches as the object's native data; an object
// without one (every object the global NetConnection class makes on its
// own) answers every method with undefined.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"

void netConnectionNative(LegacyNativeCall& call)
{
    LegacyScriptObject* self = call.player->toLegacyObject(call.thisValue);
    if (!self || self->kind() != kKindNetConnection || !self->nativeData())
        return;
    // The connection's methods belong to the media-server client, which
    // has not attached a record to any legacy object.
}
