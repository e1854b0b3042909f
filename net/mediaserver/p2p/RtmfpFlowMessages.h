// net/mediaserver/p2p/RtmfpFlowMessages.h
//
// How media-server messages travel on peer-to-peer flows: the message
// classes (one flow per stream and class) with their priorities and send
// buffer limits, the flow message framing (type, rebased timestamp, body),
// the StreamSync message that keeps the flows of one stream in step, the
// two user-control events this transport interprets (SetKeepalive and
// StreamSync), the reliability of each message, and the clamps of the
// multicast stream settings. All integers on the wire are big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum RtmfpMessageClass : int { kRtmfpAudio = 0, kRtmfpVideo = 1, kRtmfpData = 2, kRtmfpClass3 = 3 };

// Types 8 and 40 are both audio, 9 and 41 both video: the class is found
// with the type's bit of value 32 set.
int rtmfpMessageClass(uint8_t type);

struct RtmfpClassFlowSettings {
    int32_t priority;
    // 0: unlimited.
    uint32_t sendBufferLimit;
};
RtmfpClassFlowSettings rtmfpClassFlowSettings(int messageClass, bool serverFlow);

constexpr uint32_t kRtmfpFlowHeaderBytes = 5;

// type, timestamp - timeBase (mod 2^32), body.
std::vector<uint8_t> rtmfpFrameFlowMessage(
    uint8_t type, uint32_t timestamp, uint32_t timeBase, const uint8_t* body, uint32_t bodyLength);

struct RtmfpFlowMessage {
    uint8_t type = 0;
    uint32_t timestamp = 0;
    const uint8_t* body = nullptr;
    uint32_t bodyLength = 0;
};
// False for fewer than five bytes: such a message is ignored.
bool rtmfpParseFlowMessage(const uint8_t* bytes, uint32_t length, RtmfpFlowMessage* out);

constexpr uint16_t kRtmfpStreamSyncEvent = 0x0022;
constexpr uint16_t kRtmfpSetKeepaliveEvent = 0x0029;
constexpr uint32_t kRtmfpStreamSyncBytes = 15;

std::array<uint8_t, kRtmfpStreamSyncBytes> rtmfpStreamSync(uint32_t syncId, uint32_t flowCount);

// A user-control body (type 4) as this transport reads it.
struct RtmfpControlEvent {
    enum Kind { kNone, kSetKeepalive, kStreamSync };
    Kind kind = kNone;
    // SetKeepalive, clamped to 5000..300000 ms.
    uint32_t serverKeepalive = 0;
    uint32_t peerKeepalive = 0;
    // StreamSync.
    uint32_t syncId = 0;
    uint32_t count = 0;
};
// kNone for a body this transport does not take (other events, short
// bodies): those go on to the session unless they are one of the two.
RtmfpControlEvent rtmfpParseControlEvent(const uint8_t* body, uint32_t length);
// Whether a user-control body is one of the two events this transport
// owns (it drops those, whether or not it could read them).
bool rtmfpIsTransportControl(const uint8_t* body, uint32_t length, uint16_t* event);

constexpr uint32_t kRtmfpMinKeepalive = 5000;
constexpr uint32_t kRtmfpMaxKeepalive = 300000;
uint32_t rtmfpClampKeepalive(uint32_t milliseconds);

// A stream's reliability settings; audio has a third state, never set.
struct RtmfpReliability {
    enum AudioState : int { kUnset = -1, kFalse = 0, kTrue = 1 };
    int audioReliable = kUnset;
    bool videoReliable = true;
    bool dataReliable = true;
    double bufferTime = 0;
};

// The delivery record a message is written with: {-2, -2} reliable, else
// {lifetime, -1}.
struct RtmfpDelivery {
    int32_t lifetime = -2;
    int32_t second = -2;
    bool reliable() const { return lifetime == -2; }
};
constexpr int32_t kRtmfpMinLifetime = 1000;
// stream is null for a message without a stream; sessionTime is the time
// value the library keeps for the flow's session.
RtmfpDelivery rtmfpDeliveryFor(uint8_t type, const uint8_t* body, uint32_t bodyLength,
    const RtmfpReliability* stream, int32_t sessionTime);

// Data after non-data or non-data after data: the flows of the stream are
// brought in step with a StreamSync before the message.
class RtmfpClassSwitch {
public:
    // Answers whether a StreamSync goes first, and notes the message.
    bool beforeMessage(uint8_t type);
    int lastClass() const { return m_last; }

private:
    // 0 nothing sent yet, 1 data, 2 audio or video.
    int m_last = 0;
};

// Group stream names travel in at most 64 bytes.
constexpr size_t kRtmfpMaxGroupStreamName = 64;
std::string rtmfpGroupStreamName(const std::string& name);

// A multicast setting of a stream as the library takes it: index 0 a
// count, 1 to 4 seconds passed as milliseconds, 5 a flag; each clamped to
// 0..4294967295.
uint32_t rtmfpMulticastParameter(int index, double value);
// And back: the count, seconds, or 1 / 0.
double rtmfpMulticastParameterValue(int index, uint32_t libraryValue);
