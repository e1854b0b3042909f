// net/access/sockets/natives/LegacyXMLSocketNatives.h
//
// The legacy XMLSocket object's natives (class 400): connect, send and
// close on the object, the connect's policy check and its time-out
// record, and the callbacks "onConnect" (success flag) and "onClose". The
// object's kind byte says what its native data is: 40 a pending check,
// 1 its XMLSocketConnection (whose receive half, the zero-byte framing and
// "onData", is LegacyXMLSocket's).
//
// Invariants:
//  1. An object has at most one time-out record, from its first connect
//     until the connect's result is reported: a success at once, a failure
//     only at the deadline ("onConnect"(false) then).
//  2. A record holds its object weakly; a record whose object is gone is
//     dropped by the next sweep, and reports nothing.
//  3. A pending check whose object was given another connect, a close or
//     its deadline is cancelled: its verdict changes nothing.
#pragma once

#include "player/xml/socket/LegacyXMLSocket.h"

#include <cstdint>
#include <string>

class CorePlayer;
class LegacyScriptObject;
struct LegacyNativeCall;

namespace legacyxmlsocket {

// The method ids of class 400.
enum : uint64_t { kMethodConnect = 0, kMethodSend = 1, kMethodClose = 2 };
// The kinds an XML socket object takes.
enum : uint8_t { kKindConnection = 1, kKindPendingCheck = 40 };

// The time-out of a connect: the object's "timeout" when defined, clamped
// to [250, 600000] ms; else 20000 ms.
constexpr int32_t kDefaultTimeout = 20000;
constexpr int32_t kMinTimeout = 250;
constexpr int32_t kMaxTimeout = 600000;

// The dispatcher of class 400 (callMethod): receivers that are not objects
// are ignored; arguments are converted in place first (coerceArguments).
void callMethod(LegacyNativeCall& call);
// Makes the dispatcher the class's and has the network step sweep the
// records; at start-up.
void install();
// Expires the player's due records (the network step's sweepTimeouts).
void sweepTimeouts(CorePlayer& player);

} // namespace legacyxmlsocket

// The connection of a legacy XML socket object: its connect result and
// the peer's close reach the object's callbacks.
class XMLSocketConnection final : public LegacyXMLSocket {
public:
    XMLSocketConnection(
        CorePlayer* player, LegacyScriptObject* object, int32_t mode, std::string host, int32_t port)
        : LegacyXMLSocket(player, object, mode, nullptr, 0)
        , m_player(player)
        , m_host(std::move(host))
        , m_port(port)
    {
    }

    void onConnectResult(int failed) override;
    void onPeerClosed() override;

private:
    CorePlayer* m_player;
    std::string m_host;
    int32_t m_port;
};
