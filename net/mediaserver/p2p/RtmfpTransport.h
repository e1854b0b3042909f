// net/mediaserver/p2p/RtmfpTransport.h
//
// RtmfpTransport: the peer-to-peer glue as a media-server connection's
// transport sees it. It holds the connection's RtmfpConnection, runs it on
// the transport's connect thread, and passes its status to the session
// through the transport. installRtmfpTransport registers its factory with
// the transport at start-up.
#pragma once

#include "net/mediaserver/p2p/RtmfpConnection.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"

class RtmfpTransport : public PeerToPeerTransport, public RtmfpConnectionOwner {
public:
    RtmfpTransport(NetConnectionIO* transport, const RtmfpConnection::Settings& settings);

    bool connectAndRun(const std::string& host, uint16_t port, const std::string& url) override;
    void requestClose() override;
    std::string nearId() override { return m_connection.getNearId(); }
    std::string farId() override { return m_connection.getFarId(); }
    std::string nearNonce() override { return m_connection.getNearNonce(); }
    std::string farNonce() override { return m_connection.getFarNonce(); }

    void onRtmfpStatus(const char* code, const char* level) override;

    RtmfpConnection& connection() { return m_connection; }

private:
    NetConnectionIO* m_transport;
    RtmfpConnection m_connection;
};

// The factory, reading the player's relay setting.
void installRtmfpTransport();
