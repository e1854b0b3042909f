// net/mediaserver/p2p/RtmfpTransport.cpp
#include "net/mediaserver/p2p/RtmfpTransport.h"

#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"

RtmfpTransport::RtmfpTransport(NetConnectionIO* transport, const RtmfpConnection::Settings& settings)
    : m_transport(transport)
{
    m_connection.attach(this, settings);
}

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

void RtmfpTransport::onRtmfpGroupEvent(const RtmfpGroupEvent& event)
{
    auto record = std::make_unique<NetEventRecord>();
    record->kind = event.kind;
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

namespace {

PeerToPeerTransport* makeRtmfpTransport(NetConnectionIO* transport, CorePlayer* player)
{
    RtmfpConnection::Settings settings;
    if (player && player->globals() && player->globals()->config().rtmfpTurnProxy.c_str())
        settings.turnProxy = player->globals()->config().rtmfpTurnProxy.c_str();
    return new RtmfpTransport(transport, settings);
}

} // namespace

void installRtmfpTransport()
{
    setPeerToPeerTransportFactory(&makeRtmfpTransport);
}
