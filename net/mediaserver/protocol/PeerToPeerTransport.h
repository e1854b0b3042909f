// net/mediaserver/protocol/PeerToPeerTransport.h
//
// PeerToPeerTransport: what a connection's transport needs of the
// peer-to-peer glue, which lives above this library and registers its
// factory at start-up. The glue runs on the transport's connect thread
// (connectAndRun returns when its loop ended) and reports status to the
// session through the transport.
#pragma once

#include <cstdint>
#include <string>

class CorePlayer;
class NetConnectionIO;

class PeerToPeerTransport {
public:
    virtual ~PeerToPeerTransport() = default;
    // Connect thread: false when the connect failed (nothing ran).
    virtual bool connectAndRun(const std::string& host, uint16_t port, const std::string& url) = 0;
    // Any thread: the loop ends soon; does not wait for it.
    virtual void requestClose() = 0;
    // Player thread; empty text unless the connection is open.
    virtual std::string nearId() = 0;
    virtual std::string farId() = 0;
    virtual std::string nearNonce() = 0;
    virtual std::string farNonce() = 0;
};

// A new glue for transport of player (whose settings it reads), or none
// when this program has none.
using PeerToPeerTransportFactory = PeerToPeerTransport* (*)(NetConnectionIO* transport, CorePlayer* player);
void setPeerToPeerTransportFactory(PeerToPeerTransportFactory factory);
PeerToPeerTransportFactory peerToPeerTransportFactory();
