// net/mediaserver/p2p/RtmfpGroupStreams.cpp
//
// The group NetStreams of a connection: each joins its group through a
// handle of its own, publishes or plays one name there, and trades its
// media messages with the group's multicast stream instead of a flow.
#include "net/mediaserver/p2p/RtmfpConnection.h"

#include "net/p2p/base/P2PObject.h"
#include "net/p2p/group/P2PGroupHandle.h"
#include "net/p2p/group/P2PGroupManager.h"

#include <algorithm>

using namespace p2p;

namespace {

// The library takes at most this much of a stream name.
constexpr size_t kGroupStreamNameLimit = 64;
// A multicast message: type, big-endian timestamp, then the payload.
constexpr uint32_t kGroupMessageHeader = 5;

} // namespace

bool RtmfpConnection::joinStreamGroup(const std::string& specifier, const void* stream)
{
    bool joined = false;
    // The lambda captures locals by reference and the result is read right after, so this relies
    // on callOnIoThread returning only once the lambda has run. The other callOnIoThread methods
    // here do the same.
    callOnIoThread([&] {
        // A stream holds one handle at a time: a second join answers false and leaves the first in
        // place.
        if (!m_groups || !stream || m_streamHandles.count(stream))
            return;
        // The stream itself goes in as the context. StreamEvents passes its context on to the
        // owner as the stream, which is how a group's message finds its way back.
        P2PGroupHandle* handle
            = m_groups->join(specifier.c_str(), const_cast<void*>(stream), &m_streamEvents);
        if (!handle)
            return;
        // The handle is kept twice: m_handles records that it is still to be closed and released,
        // m_streamHandles finds it by stream. leaveStreamGroup takes it out of both.
        m_handles.insert(handle);
        m_streamHandles[stream] = handle;
        joined = true;
    });
    return joined;
}

bool RtmfpConnection::playInGroup(const void* stream, const std::string* name)
{
    bool answer = false;
    callOnIoThread([&] {
        auto found = m_streamHandles.find(stream);
        if (found == m_streamHandles.end())
            return;
        // A null name still reaches play, as a null pointer with length 0, whereas in
        // publishInGroup null means stop. A name of 100 bytes is cut to 64.
        const size_t length = name ? std::min(name->size(), kGroupStreamNameLimit) : 0;
        answer = found->second->play(
            name ? reinterpret_cast<const uint8_t*>(name->data()) : nullptr, uint32_t(length));
    });
    return answer;
}

// The value is written only when the answer is true: an unknown stream or an index outside 0 to 5
// leaves it alone. Numbers come as the handle gives them, without the division by 1000 of
// rtmfpMulticastParameterValue.
bool RtmfpConnection::groupStreamParameter(const void* stream, int index, double* value)
{
    bool answer = false;
    callOnIoThread([&] {
        auto found = m_streamHandles.find(stream);
        if (found == m_streamHandles.end())
            return;
        const P2PGroupHandle* handle = found->second;
        switch (index) {
        case 0:
            *value = handle->multicastPushNeighborLimit();
            break;
        case 1:
            *value = handle->multicastWindowDuration();
            break;
        case 2:
            *value = handle->multicastRelayMarginDuration();
            break;
        case 3:
            *value = handle->multicastAvailabilityUpdatePeriod();
            break;
        case 4:
            *value = handle->multicastFetchPeriod();
            break;
        case 5:
            *value = handle->multicastAvailabilitySendToAll() ? 1 : 0;
            break;
        default:
            return;
        }
        answer = true;
    });
    return answer;
}

// Takes amounts in the handle's own units, with no scaling from seconds here. The fraction is
// dropped, so 2.5 is set as 2.
bool RtmfpConnection::setGroupStreamParameter(const void* stream, int index, double value)
{
    // Script numbers: negative, NaN or past the range are held at its ends.
    const uint32_t amount = !(value > 0) ? 0u : value >= 4294967295.0 ? UINT32_MAX : uint32_t(value);
    bool answer = false;
    callOnIoThread([&] {
        auto found = m_streamHandles.find(stream);
        if (found == m_streamHandles.end())
            return;
        P2PGroupHandle* handle = found->second;
        // Set ahead of the switch and taken back in the default case, so an index outside 0 to 5
        // changes nothing and answers false.
        answer = true;
        switch (index) {
        case 0:
            handle->setMulticastPushNeighborLimit(amount);
            break;
        case 1:
            handle->setMulticastWindowDuration(amount);
            break;
        case 2:
            handle->setMulticastRelayMarginDuration(amount);
            break;
        case 3:
            handle->setMulticastAvailabilityUpdatePeriod(amount);
            break;
        case 4:
            handle->setMulticastFetchPeriod(amount);
            break;
        case 5:
            // Tested after the fraction is dropped, so 1 is on and 0.5 is off.
            handle->setMulticastAvailabilitySendToAll(amount != 0);
            break;
        default:
            answer = false;
            break;
        }
    });
    return answer;
}

bool RtmfpConnection::groupStreamInfo(const void* stream, double* values)
{
    bool answer = false;
    callOnIoThread([&] {
        auto found = m_streamHandles.find(stream);
        if (found == m_streamHandles.end())
            return;
        // Filled locally first, so the caller's array stays untouched when the handle has no
        // information. That array needs room for kFieldCount values.
        P2PMulticastInfo record;
        if (!found->second->multicastInfo(&record))
            return;
        std::copy(record.values, record.values + P2PMulticastInfo::kFieldCount, values);
        answer = true;
    });
    return answer;
}

bool RtmfpConnection::publishInGroup(const void* stream, const std::string* name)
{
    bool answer = false;
    callOnIoThread([&] {
        auto found = m_streamHandles.find(stream);
        if (found == m_streamHandles.end())
            return;
        // Stopping answers true whenever the stream has a handle. An empty name is not null and
        // goes on to publish with length 0.
        if (!name) {
            found->second->stopPublishing();
            answer = true;
            return;
        }
        const size_t length = std::min(name->size(), kGroupStreamNameLimit);
        answer = found->second->publish(reinterpret_cast<const uint8_t*>(name->data()), uint32_t(length));
    });
    return answer;
}

// Gives two answers: the return value says whether the stream has a group handle at all, and sent,
// written only in that case, whether the handle took the message.
bool RtmfpConnection::sendToGroupStream(
    const void* stream, uint8_t type, uint32_t timestamp, const uint8_t* body, uint32_t length, bool* sent)
{
    // The map is read directly here and in leaveStreamGroup, not through callOnIoThread as in the
    // methods above, so both belong on the I/O thread.
    auto found = m_streamHandles.find(stream);
    if (found == m_streamHandles.end())
        return false;
    std::vector<uint8_t> message(kGroupMessageHeader + size_t(length));
    message[0] = type;
    // Shifts of 24, 16, 8 and 0 put the high byte at index 1, the order streamMessage reads. The
    // timestamp goes out whole, with no base subtracted.
    for (int i = 0; i < 4; ++i)
        message[size_t(1 + i)] = uint8_t(timestamp >> (24 - 8 * i));
    if (length)
        std::copy(body, body + length, message.begin() + kGroupMessageHeader);
    *sent = found->second->sendToStream(message.data(), uint32_t(message.size()));
    return true;
}

void RtmfpConnection::leaveStreamGroup(const void* stream)
{
    auto found = m_streamHandles.find(stream);
    if (found == m_streamHandles.end())
        return;
    // Copied out first, because erasing the entry invalidates the iterator. With the entry gone
    // before close, a lookup during the close no longer finds this handle.
    P2PGroupHandle* handle = found->second;
    m_streamHandles.erase(found);
    // Closes and releases only a handle that was still in the set, so one already taken out is not
    // released twice. Close comes before release, since the release may end the handle's life.
    if (m_handles.erase(handle)) {
        handle->close();
        p2pRelease(handle);
    }
}

void RtmfpConnection::StreamEvents::streamMessage(
    P2PGroupHandle*, void* context, const uint8_t* bytes, uint32_t length, uint64_t, uint32_t)
{
    // Exactly five bytes pass, as a message with an empty body. Without an owner there is nobody
    // to deliver to, so the message is dropped.
    if (length < kGroupMessageHeader || !m_connection->m_owner)
        return;
    const uint8_t type = bytes[0];
    // The session's own control messages never come from a group: any
    // member could otherwise reach into this connection's session.
    if (type <= 6)
        return;
    const uint32_t timestamp
        = uint32_t(bytes[1]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 8 | uint32_t(bytes[4]);
    // The stream id is 0 because the context names the stream; RtmfpTransport casts it back to
    // NetStreamHooks.
    m_connection->m_owner->onRtmfpMessage(
        type, timestamp, 0, bytes + kGroupMessageHeader, length - kGroupMessageHeader, context);
}

void RtmfpConnection::StreamEvents::streamStarted(P2PGroupHandle*, void* context)
{
    if (m_connection->m_owner)
        m_connection->m_owner->onRtmfpStreamStatus(context, "NetStream.MulticastStream.Reset");
}
