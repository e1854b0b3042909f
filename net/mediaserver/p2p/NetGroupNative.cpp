// net/mediaserver/p2p/NetGroupNative.cpp
#include "net/mediaserver/p2p/NetGroupNative.h"

#include "net/mediaserver/p2p/NetGroupCalls.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"

NetGroupNative::NetGroupNative(NetConnection* session)
    : m_session(session)
{
    if (m_session)
        m_session->addGroup(this);
}

NetGroupNative::~NetGroupNative()
{
    // A group collected with its peer says nothing: no script runs in a
    // collection.
    closeNow(false);
    if (m_session)
        m_session->removeGroup(this);
}

PeerToPeerTransport* NetGroupNative::transport() const
{
    NetConnectionIO* io = m_session ? m_session->connectionIO() : nullptr;
    return io ? io->peerToPeer() : nullptr;
}

void NetGroupNative::join(const char* specifier, bool peerToPeerDisabled)
{
    if (peerToPeerDisabled || !specifier || m_closed || m_handle)
        return;
    m_specifier = specifier;
    m_notGroupSpecifier = !netGroupIsGroupSpecifier(specifier);
    auto queue = [this](const char* code, const char* level) {
        auto record = std::make_unique<NetEventRecord>();
        record->kind = NetEventRecord::kGroupConnect;
        record->group = this;
        record->code = code;
        record->level = level;
        m_session->eventQueue().push(std::move(record));
    };
    if (m_notGroupSpecifier) {
        queue("NetGroup.Connect.Failed", "error");
        return;
    }
    PeerToPeerTransport* glue = transport();
    if (!glue || !glue->peerToPeerReady())
        return;
    m_handle = glue->joinGroup(m_specifier, this);
    if (m_handle)
        queue("NetGroup.Connect.Success", "status");
    else
        queue("NetGroup.Connect.Failed", "error");
}

std::optional<std::string> NetGroupNative::post(const std::vector<uint8_t>& message)
{
    PeerToPeerTransport* glue = transport();
    if (!m_handle || !glue || !glue->postToGroup(m_handle, message))
        return std::nullopt;
    return netGroupMessageId(message.data(), message.size());
}

std::string NetGroupNative::sendToNeighbor(const std::vector<uint8_t>& message, const char* mode)
{
    PeerToPeerTransport* glue = transport();
    if (!m_handle || !glue)
        return std::string();
    const int32_t sendMode = netGroupSendMode(mode);
    if (sendMode < 0)
        return "error";
    return netGroupSendResult(glue->sendToNeighbor(m_handle, message, sendMode));
}

std::string NetGroupNative::sendToNearest(
    const std::vector<uint8_t>& message, const std::string& groupAddress)
{
    PeerToPeerTransport* glue = transport();
    if (!m_handle || !glue)
        return std::string();
    return netGroupSendResult(glue->sendToNearest(m_handle, message, groupAddress));
}

std::string NetGroupNative::localCoverage(bool to)
{
    PeerToPeerTransport* glue = transport();
    if (!m_handle || !glue)
        return std::string();
    return glue->localCoverage(m_handle, to);
}

void NetGroupNative::close()
{
    if (m_inStatus) {
        m_closeRequested = true;
        return;
    }
    closeNow(true);
}

void NetGroupNative::closeNow(bool report)
{
    m_closeRequested = false;
    if (m_closed)
        return;
    m_closed = true;
    if (m_session && report)
        connectionStatus("NetGroup.Connect.Closed", "status");
    if (m_handle) {
        if (PeerToPeerTransport* glue = transport())
            glue->leaveGroup(m_handle);
        m_handle = nullptr;
    }
    // Events still queued for this group are for a group that is gone.
    if (m_session)
        m_session->eventQueue().dropFor(static_cast<NetGroupHooks*>(this));
}

std::string NetGroupNative::messageIdOf(const NetEventRecord& record)
{
    return netGroupMessageId(record.bytes.data(), record.bytes.size());
}

void NetGroupNative::deliverGroupEvent(const NetEventRecord& record)
{
    if (m_closed)
        return;
    m_inStatus = true;
    if (record.kind == NetEventRecord::kGroupConnect)
        connectionStatus(record.code.c_str(), record.level.c_str());
    else
        deliverStatus(record);
    m_inStatus = false;
}

void NetGroupNative::networkTick()
{
    if (m_closeRequested)
        closeNow(true);
}

void NetGroupNative::sessionClosing()
{
    // The connection's close ends the group quietly (no script runs
    // inside a session's close); the transport is still there to leave.
    closeNow(false);
    m_session = nullptr;
}
