// net/mediaserver/p2p/RtmfpTransport.cpp
#include "net/mediaserver/p2p/RtmfpTransport.h"

#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/NetStreamHooks.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"

RtmfpTransport::RtmfpTransport(NetConnectionIO* transport, const RtmfpConnection::Settings& settings)
    : m_transport(transport)
{
    // Makes this object the receiver of the onRtmfp calls below, so it has to happen before
    // connectAndRun.
    m_connection.attach(this, settings);
}

// False means the connect failed and the loop never ran. True comes only after run has returned,
// so it says that the connect worked, not how the connection ended.
bool RtmfpTransport::connectAndRun(const std::string& host, uint16_t port, const std::string& url)
{
    if (!m_connection.connect(host, port, url))
        return false;
    m_connection.run();
    return true;
}

void RtmfpTransport::requestClose()
{
    m_connection.requestClose();
}

void RtmfpTransport::onRtmfpStatus(const char* code, const char*)
{
    m_transport->queueSessionStatus(code);
}

bool RtmfpTransport::sendMediaMessage(const MediaMessageBuffer& message, NetStreamHooks* stream)
{
    // The writer has already rebased the timestamp.
    if (!stream)
        return m_connection.sendMediaMessage(
            message.type(), message.timestamp(), 0, message.payload(), message.dataSize(), nullptr);
    const NetStreamHooks::Reliability settings = stream->reliability();
    RtmfpReliability reliability;
    // The target is an int with -1 for unset, 0 for false and 1 for true, so settings.audio has to
    // use the same numbers. rtmfpDeliveryFor falls back on the buffer time only for -1.
    reliability.audioReliable = settings.audio;
    reliability.videoReliable = settings.video;
    reliability.dataReliable = settings.data;
    reliability.bufferTime = settings.bufferTime;
    // The reliability record is a local passed by address, so the connection may use it only
    // during this call.
    return m_connection.sendMediaMessage(message.type(), message.timestamp(), 0, message.payload(),
        message.dataSize(), &reliability, stream, message.streamId(), stream->directPeerId());
}

void RtmfpTransport::onRtmfpPeerInfoWanted()
{
    // The record carries nothing but its kind: it is a request, queued for the session like the
    // other events here.
    auto record = std::make_unique<NetEventRecord>();
    record->kind = NetEventRecord::kPeerInfo;
    m_transport->queueSessionEvent(std::move(record));
}

void RtmfpTransport::onRtmfpServerFlowLost()
{
    // Without its server the connection is over: the loop ends, and the
    // session reports it closed (or failed, when it never connected).
    m_connection.requestClose();
}

void RtmfpTransport::onRtmfpMessage(
    uint8_t type, uint32_t timestamp, uint32_t streamId, const uint8_t* body, uint32_t length, void* context)
{
    // Sized for the whole body up front. If the append fails, the buffer is freed and the message
    // dropped without a report. After dispatch this method neither touches nor frees it.
    auto* message = new MediaMessageBuffer(length);
    if (!message->append(body, length)) {
        delete message;
        return;
    }
    message->setType(type);
    message->setTimestamp(timestamp);
    message->setStreamId(streamId);
    // A stream's flow names its stream: the transport checks it is still
    // one of the session's before handing it anything.
    m_transport->dispatch(message, static_cast<NetStreamHooks*>(context));
}

void RtmfpTransport::onRtmfpWritable()
{
    // What is queued now goes; a pass that stops at the bound asks for
    // another, so one busy session never holds the loop.
    constexpr int kMessagesPerPass = 64;
    int handed = 0;
    // The bound is tested first, so a 65th message is not taken in this pass. With 10 queued the
    // loop stops at 10 and asks for nothing; with exactly 64 it asks for one more pass, which
    // finds the queue empty.
    while (handed < kMessagesPerPass && m_transport->sendLoop(NetConnectionIO::kMessageMode))
        ++handed;
    if (handed == kMessagesPerPass)
        m_connection.notifyWritable();
}

void RtmfpTransport::onRtmfpGroupEvent(const RtmfpGroupEvent& event)
{
    auto record = std::make_unique<NetEventRecord>();
    record->kind = event.kind;
    // The cast checks nothing, so a group's context must have been a NetGroupHooks pointer when it
    // was handed to the connection.
    record->group = static_cast<NetGroupHooks*>(event.context);
    record->code = event.code;
    record->level = "status";
    record->text = event.text;
    record->peerId = event.peerId;
    record->fromLocal = event.fromLocal;
    record->index = event.index;
    record->request = event.request;
    record->bytes = event.bytes;
    m_transport->queueSessionEvent(std::move(record));
}

void RtmfpTransport::onRtmfpStreamStatus(void* stream, const char* code)
{
    auto record = std::make_unique<NetEventRecord>();
    record->kind = NetEventRecord::kStreamStatus;
    // Also an unchecked cast. It holds because streams enter the connection as NetStreamHooks
    // pointers, as in sendMediaMessage above.
    record->stream = static_cast<NetStreamHooks*>(stream);
    record->code = code;
    record->level = "status";
    m_transport->queueSessionEvent(std::move(record));
}

std::vector<PeerToPeerTransport::PeerFlowOffer> RtmfpTransport::takePeerFlowOffers()
{
    std::vector<PeerFlowOffer> offers;
    // The other half of onRtmfpIncomingPeerFlow, whose event carries no id: which flows are
    // waiting is learned only here, one offer for each pending record, in the same order.
    for (const RtmfpPeerFlowRecord& record : m_connection.takePendingPeerFlows())
        offers.push_back({ record.id, record.streamId, record.farId });
    return offers;
}

void RtmfpTransport::onRtmfpIncomingPeerFlow()
{
    auto record = std::make_unique<NetEventRecord>();
    record->kind = NetEventRecord::kPeerFlow;
    m_transport->queueSessionEvent(std::move(record));
}

void RtmfpTransport::onRtmfpPeerStreamClosed(const void* stream)
{
    // Only a name here: the session delivers it while the stream is still
    // one of its own.
    auto record = std::make_unique<NetEventRecord>();
    record->kind = NetEventRecord::kPeerStreamClosed;
    // The const is cast off only to fit the record's field; the stream itself is not touched here.
    record->stream = static_cast<NetStreamHooks*>(const_cast<void*>(stream));
    m_transport->queueSessionEvent(std::move(record));
}

namespace {

PeerToPeerTransport* makeRtmfpTransport(NetConnectionIO* transport, CorePlayer* player)
{
    RtmfpConnection::Settings settings;
    // Each link is tested before the next is followed. Without a player, its globals or a proxy
    // string, the settings keep their defaults and the transport is made all the same.
    if (player && player->globals() && player->globals()->config().rtmfpTurnProxy.c_str())
        settings.turnProxy = player->globals()->config().rtmfpTurnProxy.c_str();
    // Nothing here keeps the pointer, so ownership goes to whoever called the factory.
    return new RtmfpTransport(transport, settings);
}

} // namespace

void installRtmfpTransport()
{
    // Only registers the function; no transport exists until the factory is called. As
    // makeRtmfpTransport is local to this file, this pointer is how other code reaches it.
    setPeerToPeerTransportFactory(&makeRtmfpTransport);
}
