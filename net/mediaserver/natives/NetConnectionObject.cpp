// net/mediaserver/natives/NetConnectionObject.cpp
#include "net/mediaserver/natives/NetConnectionObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/PlatformBlock.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/NetConnectionNatives.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <cctype>
#include <vector>

namespace tvmplus {

namespace {

constexpr int32_t kSessionConnected = 1;
constexpr int32_t kLegacyNetConnectionClass = 2100;
constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError
constexpr int32_t kNoActiveSecurityContext = 2000;
constexpr int32_t kInvalidConnection = 2158;
constexpr int32_t kAsfunctionRefused = 2157;
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kReentered = 2132;
constexpr int32_t kConnectFailed = 2129;
constexpr int32_t kMustBeConnected = 2126;
constexpr int32_t kNotAcceptedValue = 2008;
constexpr int32_t kReadOnlyWrite = 1074;
constexpr int32_t kNullParameter = 2007;
constexpr uint32_t kDefaultMaxPeerConnections = 8;

bool hasPrefixNoCase(const std::string& text, const char* prefix)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    for (; *prefix; ++prefix, ++at)
        if (at >= text.size()
            || std::tolower(static_cast<unsigned char>(text[at]))
                != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

ScriptAtom peerMember(LegacyScriptObject* peer, const char* name)
{
    LegacyMemberRecord* member = peer ? peer->findMemberByName(name) : nullptr;
    return member ? member->value.resolved() : ScriptAtom::undefined();
}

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
    // Counted, like the client: both are released with the connection.
    storeCountedField(gc(), this, &m_unconnectedPeerStreams,
        static_cast<ScriptObject*>(ObjectCreators::current()->newArray(toplevel, nullptr, 0)));
}

NetConnectionObject::~NetConnectionObject()
{
    // The engine drops the connection: the peer's release function runs
    // on the session it holds.
    if (m_mediaSession)
        if (LegacyScriptObject* object = m_mediaSession->scriptObject())
            if (object->nativeData() && object->auxiliary() && object->auxiliary()->releaseFunction)
                object->auxiliary()->releaseFunction(object, object->nativeData());
    m_mediaSession = nullptr;
    releaseFieldOfDying(this, &m_client);
    releaseFieldOfDying(this, &m_unconnectedPeerStreams);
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
    if (m_session)
        return m_session->state == kSessionConnected && m_session->peerToPeer;
    // The session's own peer-to-peer glue: open and server connected (a
    // serverless connection is at once).
    NetConnectionIO* io = m_mediaSession ? m_mediaSession->connectionIO() : nullptr;
    PeerToPeerTransport* glue = io ? io->peerToPeer() : nullptr;
    return glue && glue->peerToPeerReady();
}

} // namespace tvmplus

namespace tvmplus {

LegacyScriptObject* NetConnectionObject::requirePeer()
{
    if (!peer())
        playerToplevel()->raiseBuiltinError(builtinlib::classes::Error, kInvalidConnection);
    return peer();
}

void NetConnectionObject::requireConnected()
{
    if (!getConnected())
        playerToplevel()->raiseBuiltinError(builtinlib::classes::ArgumentError, kMustBeConnected);
}

void NetConnectionObject::connect(String* command, const Atom* argv, uint32_t argc)
{
    PlayerToplevel* toplevel = playerToplevel();
    std::string text;
    if (command) {
        StringUtf8Copy copy(command);
        text.assign(copy.c_str(), size_t(copy.length()));
    }
    if (command) {
        SecurityContext* context = toplevel->currentSecurityContext();
        if (!context)
            toplevel->throwError(kNoActiveSecurityContext);
        // The three tests, in their order of precedence.
        const bool asfunction = hasPrefixNoCase(text, "asfunction:");
        std::string completed = text;
        const bool formOk
            = netconnectionnatives::completeMediaServerUrl(completed, context->getIdentityUrl());
        if (asfunction)
            toplevel->raiseBuiltinError(builtinlib::classes::SecurityError, kAsfunctionRefused, command);
        if (!formOk && !VexaString::stringsEqualNoCase(text.c_str(), "rtmfp:"))
            toplevel->raiseBuiltinError(builtinlib::classes::ArgumentError, kInvalidParameter);
        if (CorePlayer* player = corePlayer()) {
            const int32_t verdict
                = player->checkURLScheme((formOk ? completed : text).c_str(), context, 1, false);
            if (verdict != 1)
                toplevel->throwSandboxViolation(
                    verdict, "NetConnection.connect", context->getUrl(), text.c_str());
        }
    }
    std::vector<ScriptAtom> values(size_t(argc) + 1);
    values[0] = command ? toLegacyValue(command->toAtom()) : ScriptAtom::null();
    for (uint32_t i = 0; i < argc; ++i)
        values[i + 1] = toLegacyValue(argv[i]);
    LegacyScriptObject* legacy = requirePeer();
    const ScriptAtom result = runWithOwnerSecurityContext(corePlayer(), &netconnectionnatives::dispatch,
        legacy, this, netconnectionnatives::kScriptConnect, values.data(), int32_t(values.size()));
    if (result.isUndefined())
        toplevel->raiseBuiltinError(builtinlib::classes::IOError, kReentered);
    if (!corePlayer()->valueToBoolean(result))
        toplevel->raiseBuiltinError(builtinlib::classes::IOError, kConnectFailed,
            command ? command : core()->newStringLatin1("null"));
}

bool NetConnectionObject::getConnected()
{
    const ScriptAtom connected = peerMember(requirePeer(), "isConnected");
    return !connected.isUndefined() && corePlayer()->valueToBoolean(connected);
}

String* NetConnectionObject::getUri()
{
    const ScriptAtom uri = peerMember(requirePeer(), "uri");
    if (!uri.isText())
        return nullptr;
    return core()->atomToString(fromLegacyValue(uri));
}

Atom NetConnectionObject::getClient()
{
    return m_client ? m_client->toAtom() : toAtom();
}

void NetConnectionObject::setClient(Atom value)
{
    if (!atomIsObject(value) || atomIsNull(value))
        playerToplevel()->raiseBuiltinError(builtinlib::classes::TypeError, kInvalidParameter);
    ScriptObject* client = atomPointer<ScriptObject>(value);
    storeCountedField(gc(), this, &m_client, client == this ? nullptr : client);
}

void NetConnectionObject::setObjectEncoding(uint32_t value)
{
    PlayerToplevel* toplevel = playerToplevel();
    if (value != 0 && value != 3)
        toplevel->raiseBuiltinError(
            builtinlib::classes::ArgumentError, kNotAcceptedValue, core()->newStringLatin1("objectEncoding"));
    requirePeer();
    if (getConnected())
        toplevel->raiseBuiltinError(builtinlib::classes::ReferenceError, kReadOnlyWrite,
            core()->newStringLatin1("objectEncoding"), core()->newStringLatin1("vexa.net.NetConnection"));
    m_objectEncoding = value;
}

String* NetConnectionObject::getProxyType()
{
    const ScriptAtom type = peerMember(requirePeer(), "proxyType");
    if (!type.isText())
        return core()->newStringLatin1("none");
    return core()->atomToString(fromLegacyValue(type));
}

void NetConnectionObject::setProxyType(String* value)
{
    if (!value)
        playerToplevel()->raiseBuiltinError(
            builtinlib::classes::TypeError, kNullParameter, core()->newStringLatin1("proxyType"));
    setPeerMember("proxyType", value->toAtom());
}

String* NetConnectionObject::peerText(uint32_t index)
{
    const Atom result = invoke(index, nullptr, 0);
    if (atomIsNull(result) || result == kUndefinedAtom)
        return nullptr;
    return core()->atomToString(result);
}

String* NetConnectionObject::getConnectedProxyType()
{
    requireConnected();
    requirePeer();
    return peerText(netconnectionnatives::kConnectedProxyType);
}

bool NetConnectionObject::getUsingTLS()
{
    requireConnected();
    requirePeer();
    return core()->atomToBoolean(invoke(netconnectionnatives::kUsingTLS, nullptr, 0));
}

String* NetConnectionObject::getProtocol()
{
    requireConnected();
    return peerText(netconnectionnatives::kProtocol);
}

String* NetConnectionObject::getNearID()
{
    requireConnected();
    return peerText(netconnectionnatives::kNearID);
}

String* NetConnectionObject::getFarID()
{
    requireConnected();
    return peerText(netconnectionnatives::kFarID);
}

String* NetConnectionObject::getNearNonce()
{
    requireConnected();
    return peerText(netconnectionnatives::kNearNonce);
}

String* NetConnectionObject::getFarNonce()
{
    requireConnected();
    return peerText(netconnectionnatives::kFarNonce);
}

uint32_t NetConnectionObject::getMaxPeerConnections()
{
    const ScriptAtom value = peerMember(requirePeer(), "maxPeerConnections");
    if (value.tag() != kAtomTagInteger)
        return kDefaultMaxPeerConnections;
    return uint32_t(value.intValue());
}

void NetConnectionObject::setMaxPeerConnections(uint32_t value)
{
    LegacyScriptObject* legacy = requirePeer();
    // Handed over as a signed 32-bit integer: an integer word when it fits
    // in 29 bits, else a number.
    const int32_t signedValue = int32_t(value);
    ScriptAtom atom = ScriptAtom::integer(0);
    if (ScriptAtom::fitsInteger(signedValue))
        atom = ScriptAtom::integer(signedValue);
    else
        atom = corePlayer()->numberAtom(double(signedValue));
    legacy->setMemberByName("maxPeerConnections", atom, 0);
}

ArrayObject* NetConnectionObject::getUnconnectedPeerStreams()
{
    requireConnected();
    auto* list = static_cast<ArrayObject*>(m_unconnectedPeerStreams);
    auto* out = static_cast<ArrayObject*>(ObjectCreators::current()->newArray(toplevel(), nullptr, 0));
    const uint32_t length = list ? list->getLength() : 0;
    for (uint32_t i = 0; i < length; ++i) {
        const Atom entry = list->getUintProperty(i);
        if (entry != kUndefinedAtom && !atomIsNull(entry))
            out->push(entry);
    }
    return out;
}

bool NetConnectionObject::invokeBridgeCallback(
    const char* name, const ScriptAtom* args, int32_t count, ScriptObject* target, ScriptAtom* result)
{
    const bool toSelf = target == this;
    if (toSelf)
        target = m_client ? m_client : this;
    if (NetScriptObject::invokeBridgeCallback(name, args, count, target, result))
        return true;
    if ((toSelf && !m_client) || !target || target == this)
        return false;
    if (VexaString::stringsEqualNoCase(name, "close"))
        return NetScriptObject::invokeBridgeCallback(name, args, count, this, result);
    return false;
}

} // namespace tvmplus
