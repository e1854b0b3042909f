// net/mediaserver/p2p/NetGroupNative.cpp
#include "net/mediaserver/p2p/NetGroupNative.h"

#include "net/mediaserver/p2p/BytesToHex.h"
#include "net/mediaserver/p2p/NetGroupCalls.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"
#include "net/p2p/group/P2PGroupHandle.h"
#include "net/p2p/overlay/P2POverlay.h"

#include <algorithm>

using p2p::P2PGroupHandle;
using p2p::P2POverlay;

// Binds one group to its session and to an opaque library handle. join obtains the handle through
// the session's transport, and the operations look that transport up again on each call, falling
// back to a preset answer when it or the handle is absent. Work on the library's own objects goes
// through withHandle as a closure. Results of a join travel through the session's event queue and
// return in deliverGroupEvent, while every way of ending the group meets in closeNow, which takes
// effect once.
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
    m_dying = true;
    // Still needed when quiet: it leaves the library's group and drops queued records that hold a
    // pointer to this object. After an earlier close it returns at once.
    closeNow(false);
    // The session pointer is null once sessionClosing has run, and then there is no list to leave.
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
    // A second join would overwrite m_handle and lose the value that leaveGroup needs. A closed
    // group stays closed, as m_closed is not reset.
    if (peerToPeerDisabled || !specifier || m_closed || m_handle)
        return;
    m_specifier = specifier;
    m_notGroupSpecifier = !netGroupIsGroupSpecifier(specifier);
    // The marker's letter counts in either case; the library reads it in
    // upper case only, so the join names the group as "G:".
    if (!m_notGroupSpecifier)
        m_specifier[0] = 'G';
    // The answer is queued, not reported from inside join, so connectionStatus runs only when the
    // session later hands the record to deliverGroupEvent. The group pointer lets closeNow find
    // and drop it.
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
    // The library side gets this object as its hooks, so a non-null handle must be given back
    // through leaveGroup before the object goes away.
    m_handle = glue->joinGroup(m_specifier, this);
    if (m_handle)
        queue("NetGroup.Connect.Success", "status");
    else
        queue("NetGroup.Connect.Failed", "error");
}

std::optional<std::string> NetGroupNative::post(const std::vector<uint8_t>& message)
{
    PeerToPeerTransport* glue = transport();
    // The handle and transport are tested before the send, and the id is computed only for a
    // message that was accepted.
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
    // Mode and answer are separate number ranges: "nextDecreasing" is sent as mode 1, whereas an
    // answer of 1 means "sent". A mode of -1 must stop here, before it reaches the library.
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

bool NetGroupNative::withHandle(const std::function<void(void* handle)>& call)
{
    PeerToPeerTransport* glue = transport();
    // Callers capture their locals by reference and read them right after, so this relies on
    // withGroup finishing the call before it returns. When it is not run, those locals keep their
    // presets.
    return m_handle && glue && glue->withGroup(m_handle, call);
}

namespace {

// The overlay of a joined group's handle, or null while it has none.
P2POverlay* overlayOf(void* handle)
{
    // The void pointer carries no type, so the cast is right only for handles that joinGroup
    // returned.
    return static_cast<P2PGroupHandle*>(handle)->overlay();
}

} // namespace

bool NetGroupNative::receiveModeNearest()
{
    bool nearest = false;
    withHandle([&](void* handle) {
        if (P2POverlay* overlay = overlayOf(handle))
            nearest = overlay->nearestMode();
    });
    return nearest;
}

void NetGroupNative::setReceiveModeNearest(bool nearest)
{
    withHandle([&](void* handle) {
        if (P2POverlay* overlay = overlayOf(handle))
            overlay->setNearestMode(nearest);
    });
}

double NetGroupNative::estimatedMemberCount()
{
    double count = 0;
    withHandle([&](void* handle) {
        if (P2POverlay* overlay = overlayOf(handle))
            count = overlay->estimatedMemberCount();
    });
    return count;
}

uint32_t NetGroupNative::neighborCount()
{
    uint32_t count = 0;
    withHandle([&](void* handle) {
        if (P2POverlay* overlay = overlayOf(handle))
            count = overlay->neighbourCount();
    });
    return count;
}

int32_t NetGroupNative::replicationStrategy()
{
    if (!m_handle)
        return -1;
    // Zero remains the answer when a handle exists but the closure does not run or the group has
    // no overlay yet.
    int32_t strategy = 0;
    withHandle([&](void* handle) {
        if (P2POverlay* overlay = overlayOf(handle))
            strategy = int32_t(overlay->strategy());
    });
    return strategy;
}

void NetGroupNative::setReplicationStrategy(int32_t strategy)
{
    // An unknown strategy text arrives as -1, which the unsigned cast below would turn into
    // 4294967295.
    if (strategy < 0)
        return;
    withHandle([&](void* handle) {
        if (P2POverlay* overlay = overlayOf(handle))
            overlay->setStrategy(uint32_t(strategy));
    });
}

void NetGroupNative::updateObjects(bool want, bool add, uint64_t first, uint64_t last)
{
    withHandle([&](void* handle) {
        auto* group = static_cast<P2PGroupHandle*>(handle);
        // One entry point serves both sets: want picks the set, and add is passed on to say
        // whether the range first to last enters or leaves it.
        if (want)
            group->updateWantRanges(first, last, add);
        else
            group->updateHaveRanges(first, last, add);
    });
}

void NetGroupNative::writeRequestedObject(int32_t request, const std::vector<uint8_t>& bytes)
{
    withHandle([&](void* handle) {
        static_cast<P2PGroupHandle*>(handle)->writeRequestedObject(
            request, bytes.data(), uint32_t(bytes.size()));
    });
}

void NetGroupNative::denyRequestedObject(int32_t request)
{
    withHandle([&](void* handle) { static_cast<P2PGroupHandle*>(handle)->denyRequestedObject(request); });
}

bool NetGroupNative::addPeer(const std::string& peerId, bool mark)
{
    bool added = false;
    withHandle(
        [&](void* handle) { added = static_cast<P2PGroupHandle*>(handle)->addPeer(peerId.c_str(), mark); });
    return added;
}

std::string NetGroupNative::groupAddressOfPeer(const std::string& peerId)
{
    std::string text;
    withHandle([&](void* handle) {
        uint8_t address[32] = {};
        // The text is filled only on success, so a refused peer id gives an empty string and not
        // 64 zeros.
        if (static_cast<P2PGroupHandle*>(handle)->groupAddressOfPeer(peerId.c_str(), address))
            text = bytesToHex(address, sizeof address);
    });
    return text;
}

void NetGroupNative::rates(double out[8])
{
    // Cleared first because the closure may not run, and the caller's array may be uninitialised.
    std::fill(out, out + 8, 0.0);
    withHandle([&](void* handle) {
        if (P2POverlay* overlay = overlayOf(handle))
            overlay->statistics(out);
    });
}

void NetGroupNative::close()
{
    // Closing here would pull the handle and queued records away beneath the handler now running.
    // The request is kept for networkTick.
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
    // Set before the report, so a handler that calls close from within it finds the group closed
    // and does not start a second round.
    m_closed = true;
    if (m_session && report)
        connectionStatus("NetGroup.Connect.Closed", "status");
    // The handle outlives the report and is cleared after leaving, so joined() is still true while
    // the closing status runs.
    if (m_handle) {
        if (PeerToPeerTransport* glue = transport())
            glue->leaveGroup(m_handle);
        m_handle = nullptr;
    }
    // Events still queued for this group are for a group that is gone.
    if (m_session)
        m_session->eventQueue().dropFor(static_cast<NetGroupHooks*>(this));
    // During destruction the derived part is already gone, so the override could not be reached.
    if (!m_dying)
        closed();
}

std::string NetGroupNative::messageIdOf(const NetEventRecord& record)
{
    return netGroupMessageId(record.bytes.data(), record.bytes.size());
}

void NetGroupNative::deliverGroupEvent(const NetEventRecord& record)
{
    if (m_closed)
        return;
    // While this is set, close only records a request. It spans both sinks, since either may run a
    // handler that closes the group.
    m_inStatus = true;
    if (record.kind == NetEventRecord::kGroupConnect)
        connectionStatus(record.code.c_str(), record.level.c_str());
    else
        deliverStatus(record);
    m_inStatus = false;
}

void NetGroupNative::networkTick()
{
    // Runs outside the delivery that asked for the close, and closeNow clears the request, so
    // later ticks do nothing.
    if (m_closeRequested)
        closeNow(true);
}

void NetGroupNative::sessionClosing()
{
    // The connection's close ends the group quietly (no script runs
    // inside a session's close); the transport is still there to leave.
    closeNow(false);
    // Cleared only after closeNow, which needs the session to reach the transport and the queue.
    // From here transport() gives null and the destructor leaves the session alone.
    m_session = nullptr;
}
