// media/stream/netstream/NetStreamPublishing.cpp: what a publishing stream
// sends of its attached microphone and camera, and its ties to them.
#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"

#include <mutex>

namespace {

constexpr uint8_t kPublishedAudio = 8;
constexpr uint8_t kPublishedVideo = 9;

// Guards g_finders. It is held just for the copy in or out, so a caller uses its own copy of the
// finders with the lock already let go.
std::mutex g_findersLock;
PublishSourceFinders g_finders;

} // namespace

void setPublishSourceFinders(const PublishSourceFinders& finders)
{
    std::lock_guard guard(g_findersLock);
    g_finders = finders;
}

PublishSourceFinders publishSourceFinders()
{
    std::lock_guard guard(g_findersLock);
    return g_finders;
}

// The source itself is going, so its subscriber list is left alone here, unlike in
// detachPublishSources. A source that is not attached changes nothing, and the camera snapshot is
// cleared together with the camera pointer.
void NetStream::publishSourceGone(StreamPublishSource* source)
{
    if (m_attachedMicrophone == source)
        m_attachedMicrophone = nullptr;
    if (m_attachedCamera == source) {
        m_attachedCamera = nullptr;
        setCameraSnapshot(false, 0);
    }
}

void NetStream::detachPublishSources()
{
    // Cleared first: a source that runs an update on removal finds the
    // stream attached to nothing.
    if (StreamPublishSource* camera = m_attachedCamera) {
        m_attachedCamera = nullptr;
        setCameraSnapshot(false, 0);
        camera->removeSubscriber(this);
    }
    if (StreamPublishSource* microphone = m_attachedMicrophone) {
        m_attachedMicrophone = nullptr;
        microphone->removeSubscriber(this);
    }
}

void NetStream::reanchorPublishClock()
{
    // The clock is anchored to its own present reading, so published time goes on from where it
    // stands. The audio offset was worked out against the old anchor, so the next publishAudio has
    // to map it again.
    m_publishClock.reanchor(m_publishClock.timestamp(playerMillis()));
    m_audioMapped = false;
}

bool NetStream::canSendNow(int channel) const
{
    // The video channel has to exist whichever channel is asked about; the flow check comes last.
    return m_connection && !m_connection->isLocal() && m_connection->isConnected()
        && m_channels[kVideoChannel] && flowCanSend(channel);
}

bool NetStream::flowCanSend(int channel) const
{
    PeerToPeerTransport* glue = groupService();
    // Without a group service no peer flow can hold the stream back, so the answer is yes.
    return !glue || glue->streamFlowCanSend(const_cast<NetStream*>(this), channel);
}

// Puts capture times on the publish clock by one fixed offset, which keeps the spacing of the
// captured packets. With the clock at 5000 and newestMs 1200 the offset is 3800, so a packet
// captured at 1180 goes out as 4980.
bool NetStream::publishAudio(const uint8_t* payload, uint32_t length, uint32_t captureMs, uint32_t newestMs)
{
    if (m_direction != kPublishing || !m_connection || onNullConnection())
        return false;
    const uint32_t now = m_publishClock.timestamp(playerMillis());
    if (!m_audioMapped) {
        m_audioOffset = now - newestMs;
        m_audioMapped = true;
    }
    uint32_t timestamp = captureMs + m_audioOffset;
    // A capture that restarted its time (the input reopened) starts over
    // from the clock; the peer never sees time run back.
    if (m_lastAudioTimestamp != 0 && int32_t(timestamp - m_lastAudioTimestamp) < 0) {
        // Say 4980 went out last and the capture restarts at 20: the old offset of 3800 gives
        // 3820, which is behind. With the clock at 5020 and newestMs 40 the new offset is 4980 and
        // the packet gets 5000. If even that is behind, the last timestamp is repeated.
        m_audioOffset = now - newestMs;
        timestamp = captureMs + m_audioOffset;
        if (int32_t(timestamp - m_lastAudioTimestamp) < 0)
            timestamp = m_lastAudioTimestamp;
    }
    m_lastAudioTimestamp = timestamp;
    auto message = std::make_shared<MediaMessageBuffer>(length);
    if (length)
        message->append(payload, length);
    message->setType(kPublishedAudio);
    message->setStreamId(m_streamIndex);
    message->setTimestamp(timestamp);
    sendMessage(std::move(message), kAudioChannel, true);
    countMessageBytes(length, kPublishedAudio);
    setTimeFromClock(false);
    return true;
}

void NetStream::sendAudioEnd()
{
    uint32_t timestamp = playerMillis();
    // The end marker, a message without payload, must not lie before the last sound sent. Zero
    // means that no sound has been stamped yet.
    if (m_lastAudioTimestamp != 0 && int32_t(timestamp - m_lastAudioTimestamp) < 0)
        timestamp = m_lastAudioTimestamp;
    auto empty = std::make_shared<MediaMessageBuffer>(0);
    empty->setType(kPublishedAudio);
    empty->setTimestamp(timestamp);
    empty->setStreamId(m_streamIndex);
    sendMessage(std::move(empty), kAudioChannel, false);
}

bool NetStream::publishVideo(const uint8_t* payload, uint32_t length)
{
    // Unlike publishAudio, this also refuses while the stream index is still 0.
    if (m_direction != kPublishing || !m_connection || onNullConnection() || m_streamIndex == 0)
        return false;
    uint32_t timestamp = m_publishClock.timestamp(playerMillis());
    // The signed difference keeps the order right even when the 32-bit milliseconds wrap. A
    // picture that would run back repeats the last timestamp.
    if (int32_t(timestamp - m_lastVideoTimestamp) < 0)
        timestamp = m_lastVideoTimestamp;
    m_lastVideoTimestamp = timestamp;
    auto message = std::make_shared<MediaMessageBuffer>(length);
    if (length)
        message->append(payload, length);
    message->setType(kPublishedVideo);
    message->setStreamId(m_streamIndex);
    message->setTimestamp(timestamp);
    sendMessage(std::move(message), kVideoChannel, true);
    countMessageBytes(length, kPublishedVideo);
    setTimeFromClock(true);
    return true;
}
