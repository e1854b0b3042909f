// net/mediaserver/protocol/PeerToPeerTransport.h
//
// PeerToPeerTransport: what a connection's transport needs of the
// peer-to-peer glue, which lives above this library and registers its
// factory at start-up. The glue runs on the transport's connect thread
// (connectAndRun returns when its loop ended) and reports status to the
// session through the transport.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CorePlayer;
class MediaMessageBuffer;
class NetConnectionIO;
class NetGroupHooks;
class NetStreamHooks;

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

    // Groups (player thread). join gives an opaque handle, null when the
    // library refused or the connection is not open; the group's events
    // then come through the session's event queue naming group. The rest
    // answer their preset values for a handle that is gone.
    virtual void* joinGroup(const std::string& specifier, NetGroupHooks* group)
    {
        (void)specifier, (void)group;
        return nullptr;
    }
    virtual void leaveGroup(void* handle) { (void)handle; }
    virtual bool postToGroup(void* handle, const std::vector<uint8_t>& bytes)
    {
        (void)handle, (void)bytes;
        return false;
    }
    // 1 delivered here, 0 forwarded, -1 no route, -2 refused.
    virtual int32_t sendToNearest(void* handle, const std::vector<uint8_t>& bytes, const std::string& address)
    {
        (void)handle, (void)bytes, (void)address;
        return -2;
    }
    virtual int32_t sendToNeighbor(void* handle, const std::vector<uint8_t>& bytes, int32_t mode)
    {
        (void)handle, (void)bytes, (void)mode;
        return -2;
    }
    virtual std::string localCoverage(void* handle, bool to)
    {
        (void)handle, (void)to;
        return std::string();
    }
    // Runs call with the handle on the connection's own thread while the
    // handle is a joined group there (the glue's library objects stay on
    // that thread); false, nothing run, otherwise.
    virtual bool withGroup(void* handle, const std::function<void(void* handle)>& call)
    {
        (void)handle, (void)call;
        return false;
    }
    // Group NetStreams (player thread): the connection's group service.
    // attach joins the stream to the group of specifier (its multicast
    // messages then come as the stream's media messages and what it sends
    // goes to the group); false when refused. play and publish take a name
    // (none: stop) for a stream attached so; false otherwise or when
    // refused. A stream leaves its group with closeStreamFlows.
    virtual bool attachGroupStream(const std::string& specifier, NetStreamHooks* stream)
    {
        (void)specifier, (void)stream;
        return false;
    }
    virtual bool playInGroup(NetStreamHooks* stream, const std::string* name)
    {
        (void)stream, (void)name;
        return false;
    }
    virtual bool publishInGroup(NetStreamHooks* stream, const std::string* name)
    {
        (void)stream, (void)name;
        return false;
    }
    // A group stream's multicast parameter by index (0 push neighbour
    // limit, 1 window, 2 relay margin, 3 availability update period, 4
    // fetch period, 5 availability sent to all); false when the stream has
    // no group.
    virtual bool groupStreamParameter(NetStreamHooks* stream, int index, double* value)
    {
        (void)stream, (void)index, (void)value;
        return false;
    }
    virtual bool setGroupStreamParameter(NetStreamHooks* stream, int index, double value)
    {
        (void)stream, (void)index, (void)value;
        return false;
    }
    // The multicastInfo record's 19 values; false while the stream has no
    // multicast stream in its group.
    virtual bool groupStreamInfo(NetStreamHooks* stream, double* values)
    {
        (void)stream, (void)values;
        return false;
    }
    // Open and server connected (a serverless connection is at once).
    virtual bool peerToPeerReady() { return false; }

    // Connect thread, from the transport's message-mode send pass: frames
    // message onto its flow (the server's for the session's own, stream
    // none); false when no flow takes it. The message stays the caller's.
    virtual bool sendMediaMessage(const MediaMessageBuffer& message, NetStreamHooks* stream)
    {
        (void)message, (void)stream;
        return false;
    }
    // Any thread: the transport queued messages; the glue's loop takes them
    // once a flow can send.
    virtual void notifyWritable() { }
    // Connect thread, from a stream's queue: false while the stream's own
    // flow can take no more (its messages then wait in the queue).
    virtual bool streamCanSend(NetStreamHooks* stream)
    {
        (void)stream;
        return true;
    }
    // Any thread: whether the stream's own flow of a message class (0
    // audio, 1 video, 2 data) can take data, as the glue last saw it; true
    // while the stream has no such flow. The publishing that runs on the
    // player thread asks it before each message.
    virtual bool streamFlowCanSend(NetStreamHooks* stream, int messageClass)
    {
        (void)stream, (void)messageClass;
        return true;
    }
    // Any thread: the stream left its session; its flows close, and no
    // message received on them names it any more.
    virtual void closeStreamFlows(NetStreamHooks* stream) { (void)stream; }
    // Player thread: the server accepted the connect command.
    virtual void onNetConnectionConnected() { }
    // A stream flow a peer opened, held until the session answers it: the
    // glue's record, the stream id the flow names, the peer's id.
    struct PeerFlowOffer {
        uint64_t record = 0;
        uint32_t streamId = 0;
        std::string farId;
    };
    // Player thread: the flows peers opened not yet offered (each once).
    virtual std::vector<PeerFlowOffer> takePeerFlowOffers() { return {}; }
    // Player thread: stream takes the offered flow (its messages come to
    // it, its own flows go on that peer's session), or with no stream the
    // flow is refused. True when stream took it, with the session's
    // nonces as hexadecimal text.
    virtual bool acceptPeerFlow(uint64_t record, NetStreamHooks* stream, uint32_t streamId,
        std::string* nearNonce, std::string* farNonce)
    {
        (void)record, (void)stream, (void)streamId, (void)nearNonce, (void)farNonce;
        return false;
    }
    // The streams peers feed now.
    virtual int32_t attachedPeerStreams() { return 0; }
    // Player thread: the "setPeerInfo" command's body for the session's
    // object encoding, and its message type; empty when there is none.
    virtual std::vector<uint8_t> peerInfoCommand(uint32_t objectEncoding, uint8_t* messageType)
    {
        (void)objectEncoding, (void)messageType;
        return {};
    }
};

// A new glue for transport of player (whose settings it reads), or none
// when this program has none.
using PeerToPeerTransportFactory = PeerToPeerTransport* (*)(NetConnectionIO* transport, CorePlayer* player);
void setPeerToPeerTransportFactory(PeerToPeerTransportFactory factory);
PeerToPeerTransportFactory peerToPeerTransportFactory();
