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

// Joins two interfaces that call in opposite directions. Calls from the session side arrive
// through PeerToPeerTransport and mostly go straight down to m_connection, while m_connection
// reports back up through the RtmfpConnectionOwner callbacks. Groups cross this boundary as opaque
// void pointers, which groupHandle turns back into library handles, and streams are identified by
// their NetStreamHooks pointer.
class RtmfpTransport : public PeerToPeerTransport, public RtmfpConnectionOwner {
public:
    RtmfpTransport(NetConnectionIO* transport, const RtmfpConnection::Settings& settings);

    bool connectAndRun(const std::string& host, uint16_t port, const std::string& url) override;
    void requestClose() override;
    std::string nearId() override { return m_connection.getNearId(); }
    std::string farId() override { return m_connection.getFarId(); }
    std::string nearNonce() override { return m_connection.getNearNonce(); }
    std::string farNonce() override { return m_connection.getFarNonce(); }

    // The result is the library's group handle with its type hidden. The caller keeps it and
    // passes it back to the other group calls, which cast it without a check.
    void* joinGroup(const std::string& specifier, NetGroupHooks* group) override
    {
        return m_connection.joinGroup(specifier, group);
    }
    void leaveGroup(void* handle) override { m_connection.leaveGroup(groupHandle(handle)); }
    bool postToGroup(void* handle, const std::vector<uint8_t>& bytes) override
    {
        return m_connection.postToGroup(groupHandle(handle), bytes);
    }
    int32_t sendToNearest(
        void* handle, const std::vector<uint8_t>& bytes, const std::string& address) override
    {
        return m_connection.sendToNearest(groupHandle(handle), bytes, address);
    }
    int32_t sendToNeighbor(void* handle, const std::vector<uint8_t>& bytes, int32_t mode) override
    {
        return m_connection.sendToNeighbor(groupHandle(handle), bytes, mode);
    }
    std::string localCoverage(void* handle, bool to) override
    {
        return m_connection.localCoverage(groupHandle(handle), to);
    }
    bool withGroup(void* handle, const std::function<void(void* handle)>& call) override
    {
        // The lambda only hides the handle's type from the caller. It captures call by reference,
        // so it must run before withGroup returns and must not be stored.
        return m_connection.withGroup(groupHandle(handle), [&](p2p::P2PGroupHandle* group) { call(group); });
    }
    // Returns no handle, unlike joinGroup: the later play, publish, parameter and info calls find
    // the group through the same stream pointer.
    bool attachGroupStream(const std::string& specifier, NetStreamHooks* stream) override
    {
        return m_connection.joinStreamGroup(specifier, stream);
    }
    // The name is a pointer, so a null name reaches the connection as null and stays distinct from
    // an empty one.
    bool playInGroup(NetStreamHooks* stream, const std::string* name) override
    {
        return m_connection.playInGroup(stream, name);
    }
    bool publishInGroup(NetStreamHooks* stream, const std::string* name) override
    {
        return m_connection.publishInGroup(stream, name);
    }
    bool groupStreamParameter(NetStreamHooks* stream, int index, double* value) override
    {
        return m_connection.groupStreamParameter(stream, index, value);
    }
    bool setGroupStreamParameter(NetStreamHooks* stream, int index, double value) override
    {
        return m_connection.setGroupStreamParameter(stream, index, value);
    }
    // No size is passed with values, so the caller's array must have room for whatever the
    // connection writes.
    bool groupStreamInfo(NetStreamHooks* stream, double* values) override
    {
        return m_connection.groupStreamInfo(stream, values);
    }
    bool peerToPeerReady() override
    {
        // Both tests are needed: a connection in state kOpen still reports not ready while
        // serverConnected() is false.
        return m_connection.state() == RtmfpConnection::kOpen && m_connection.serverConnected();
    }

    bool sendMediaMessage(const MediaMessageBuffer& message, NetStreamHooks* stream) override;
    void notifyWritable() override { m_connection.notifyWritable(); }
    bool streamCanSend(NetStreamHooks* stream) override { return m_connection.streamCanSend(stream); }
    bool streamFlowCanSend(NetStreamHooks* stream, int messageClass) override
    {
        return m_connection.streamFlowCanSend(stream, messageClass);
    }
    void closeStreamFlows(NetStreamHooks* stream) override { m_connection.closeStreamFlows(stream); }
    void onNetConnectionConnected() override { m_connection.serverAccepted(); }
    std::vector<PeerFlowOffer> takePeerFlowOffers() override;
    bool acceptPeerFlow(uint64_t record, NetStreamHooks* stream, uint32_t streamId, std::string* nearNonce,
        std::string* farNonce) override
    {
        return m_connection.acceptPeerFlow(record, stream, streamId, nearNonce, farNonce);
    }
    int32_t attachedPeerStreams() override { return m_connection.attachedStreamCount(); }
    std::vector<uint8_t> peerInfoCommand(uint32_t objectEncoding, uint8_t* messageType) override
    {
        return m_connection.peerInfoCommand(objectEncoding, messageType);
    }

    void onRtmfpStatus(const char* code, const char* level) override;
    // Also raised by TurnEvents::allocated, after it has stored the relayed address and only if
    // the server is connected. It can therefore come again in the middle of a session, not just at
    // connect time.
    void onRtmfpPeerInfoWanted() override;
    void onRtmfpServerFlowLost() override;
    void onRtmfpMessage(uint8_t type, uint32_t timestamp, uint32_t streamId, const uint8_t* body,
        uint32_t length, void* context) override;
    void onRtmfpWritable() override;
    // Queued on the session, naming the group it was joined for.
    void onRtmfpGroupEvent(const RtmfpGroupEvent& event) override;
    void onRtmfpStreamStatus(void* stream, const char* code) override;
    void onRtmfpIncomingPeerFlow() override;
    void onRtmfpPeerStreamClosed(const void* stream) override;

    // A reference into this object, valid only as long as the transport lives.
    RtmfpConnection& connection() { return m_connection; }

private:
    // An unchecked cast: the pointer must have started as a P2PGroupHandle, from joinGroup or from
    // the call made by withGroup. Any other pointer would compile and then be undefined behaviour.
    // Null stays null.
    static p2p::P2PGroupHandle* groupHandle(void* handle)
    {
        return static_cast<p2p::P2PGroupHandle*>(handle);
    }

    // Declared before m_connection, so it is set first and outlasts the connection when members
    // are destroyed in reverse order.
    NetConnectionIO* m_transport;
    // Held by value, so it is destroyed before the RtmfpConnectionOwner base that receives its
    // callbacks.
    RtmfpConnection m_connection;
};

// The factory, reading the player's relay setting.
void installRtmfpTransport();
