// net/mediaserver/natives/NetConnectionObject.cpp
#include "net/mediaserver/natives/NetConnectionObject.h"

#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {

constexpr int32_t kSessionConnected = 1;
constexpr int32_t kLegacyNetConnectionClass = 2100;
constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError
constexpr int32_t kNoActiveSecurityContext = 2000;

} // namespace

NetConnectionObject::NetConnectionObject(VTable* vtable, ScriptObject* delegate)
    : NetScriptObject(vtable, delegate)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    if (!owningMovie())
        toplevel->raiseBuiltinError(kSecurityErrorClass, kNoActiveSecurityContext);
    createPeer("NetConnection", kLegacyNetConnectionClass, nullptr, 0, nullptr);
    m_objectEncoding
        = static_cast<NetConnectionClass*>(toplevel->platformClass(platformlib::classes::NetConnection))
              ->getDefaultObjectEncoding();
    storeField<ScriptObject*>(
        gc(), this, &m_unconnectedPeerStreams, ObjectCreators::current()->newArray(toplevel, nullptr, 0));
}

NetConnectionObject::~NetConnectionObject()
{
    m_unconnectedPeerStreams = nullptr;
    m_client = nullptr;
    m_session = nullptr;
}

bool NetConnectionObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    NetScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_unconnectedPeerStreams);
    gc->traceObjectPointer(m_client);
    return false;
}

bool NetConnectionObject::peerTransportReady() const
{
    return m_session && m_session->state == kSessionConnected && m_session->peerToPeer;
}

} // namespace tvmplus
