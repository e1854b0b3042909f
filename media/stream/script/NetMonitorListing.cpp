// media/stream/script/NetMonitorListing.cpp: NetMonitor's stream listing.
#include "gen/platform/NetStream.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "media/stream/NetMonitorObject.h"
#include "media/stream/netstream/NetStream.h"
#include "net/access/SecurityContext.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionNatives.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"

#include <mutex>

namespace tvmplus {

namespace {

constexpr int32_t kNoActiveSecurityContext = 2000;

// The streams of session whose owner the caller may see, in its order;
// fn takes each stream's script object (null when it has none).
template <class Fn> void forEachVisibleStream(CorePlayer& player, const SecurityContext* caller, Fn&& fn)
{
    for (::NetConnection* session = netconnectionnatives::firstSession(player); session;
         session = session->nextSession()) {
        LegacyScriptObject* object = session->scriptObject();
        if (!object || !caller->canAccess(object->getSecurityContextPtr()))
            continue;
        std::lock_guard<std::recursive_mutex> hold(session->streamListLock());
        for (NetStreamHooks* hooks : session->streams()) {
            auto* stream = dynamic_cast<::NetStream*>(hooks);
            if (!stream)
                continue;
            NetStreamOwner* owner = stream->ownerObject();
            fn(owner ? owner->scriptContext() : nullptr);
        }
    }
}

} // namespace

ScriptObject* NetMonitorObject::listStreams()
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    SecurityContext* caller = toplevel->currentSecurityContext();
    if (!caller)
        toplevel->throwError(kNoActiveSecurityContext);
    auto* vectors = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
    auto* streams = static_cast<ObjectVectorObject*>(
        vectors->newTypedVector(platformlib::NetStream_class(toplevel), 0));
    if (!streams)
        return nullptr;
    PlayerTvmCore* vm = playerCore();
    CorePlayer* player = vm ? vm->player() : nullptr;
    if (!player)
        return streams;
    // Sized first, so that no allocation runs while the walk holds plain
    // pointers to the streams' script objects.
    uint32_t count = 0;
    forEachVisibleStream(*player, caller, [&](ScriptObject*) { ++count; });
    streams->setLength(count);
    uint32_t at = 0;
    forEachVisibleStream(*player, caller, [&](ScriptObject* owner) {
        if (at < count)
            streams->setUintProperty(at++, owner ? owner->toAtom() : kNullObjectAtom);
    });
    return streams;
}

} // namespace tvmplus
