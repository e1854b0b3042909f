// net/mediaserver/protocol/NetConnectionNatives.h
//
// The legacy NetConnection's native methods (class 2100), which create and
// drive a session: connect parses and completes the URL, picks the
// protocol, makes the session and starts its transport with the two
// prepared connect commands; call sends commands with a responder; close
// ends the session; the getters report the proxy kind, TLS and protocol.
// A script NetConnection reaches the same code through its peer with
// method 300.
//
// The player's sessions live in its media-session list (newest first),
// which its network step, teardown, reset and unloads drive.
#pragma once

#include <cstdint>
#include <string>

class CorePlayer;
class LegacyScriptObject;
class NetConnection;
struct LegacyNativeCall;

namespace netconnectionnatives {

enum Method : uint32_t {
    kConnect = 0,
    kClose = 1,
    kCall = 2,
    kAddHeader = 3,
    kConnectedProxyType = 4,
    kUsingTLS = 5,
    kProtocol = 6,
    kNearID = 7,
    kFarID = 8,
    kNearNonce = 9,
    kFarNonce = 10,
    kConstructor = 200,
    kScriptConnect = 300,
};

// Protocol kinds by URL prefix.
enum ProtocolKind : int32_t { kRtmp = 1, kOther = 2, kRtmpt = 3, kRtmps = 4, kRtmfp = 7 };
int32_t protocolKindOf(const char* url);

// Completes url in place against base (the movie's identity URL); true
// when it is usable: "rtmp:/live" takes the base's host, "rtmp::1936/live"
// that host and the port 1936; a relative media-server URL fails.
bool completeMediaServerUrl(std::string& url, const char* base);

// The session factory: a script connection's session for owner (the
// script object behind the call, opaque here), a plain one without. The
// script side registers its form at start-up.
using SessionFactory = NetConnection* (*)(CorePlayer* player, void* owner);
void setSessionFactory(SessionFactory factory);
NetConnection* makeSession(CorePlayer* player, void* owner);

// The class's dispatcher, and its registration as the row of class 2100.
void dispatch(LegacyNativeCall& call);
void install();

// The session of a legacy NetConnection object, or null.
NetConnection* sessionOf(LegacyScriptObject* object);

// The player's sessions' list, made on first use.
void linkSession(CorePlayer& player, NetConnection* session);
size_t sessionCount(CorePlayer& player);
// The first of them in the list's order (each names the next), or null.
NetConnection* firstSession(CorePlayer& player);

} // namespace netconnectionnatives
