// net/mediaserver/p2p/RtmfpFlowMessages.cpp
#include "net/mediaserver/p2p/RtmfpFlowMessages.h"

#include <cmath>

namespace {

// Puts the most significant byte first whatever the host's byte order, since shifts act on the
// value and not on memory. For 0x01020304 the bytes are 1, 2, 3, 4. The caller provides four
// writable bytes at out.
void put32(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

uint32_t get32(const uint8_t* in)
{
    // The first three bytes are widened before their shift: as a plain int, a first byte of 128 or
    // more would be shifted into the sign bit.
    return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3];
}

} // namespace

int rtmfpMessageClass(uint8_t type)
{
    // The same folding makes 23 and 55 both kRtmfpClass3. Other types, control messages such as 4
    // included, fall to data.
    switch (type | 32) {
    case 8 | 32:
        return kRtmfpAudio;
    case 9 | 32:
        return kRtmfpVideo;
    case 23 | 32:
        return kRtmfpClass3;
    default:
        return kRtmfpData;
    }
}

RtmfpClassFlowSettings rtmfpClassFlowSettings(int messageClass, bool serverFlow)
{
    switch (messageClass) {
    case kRtmfpAudio:
        return { 6, 131072 };
    case kRtmfpVideo:
        return { 4, 131072 };
    case kRtmfpClass3:
        return { 3, 131072 };
    default:
        // Unknown classes get the data settings too. Only here does the flow's side matter: 7 with
        // serverFlow, above audio's 6, else 5, between audio and video.
        return { serverFlow ? 7 : 5, 0 };
    }
}

std::vector<uint8_t> rtmfpFrameFlowMessage(
    uint8_t type, uint32_t timestamp, uint32_t timeBase, const uint8_t* body, uint32_t bodyLength)
{
    // A null body counts as empty whatever bodyLength says, which leaves just the five header
    // bytes.
    std::vector<uint8_t> out(kRtmfpFlowHeaderBytes + (body ? bodyLength : 0));
    out[0] = type;
    // The unsigned subtraction wraps: timestamp 5 with base 10 goes out as 4294967291, and adding
    // the base back mod 2^32 gives 5 again.
    put32(&out[1], timestamp - timeBase);
    if (body && bodyLength)
        std::copy(body, body + bodyLength, out.begin() + kRtmfpFlowHeaderBytes);
    return out;
}

bool rtmfpParseFlowMessage(const uint8_t* bytes, uint32_t length, RtmfpFlowMessage* out)
{
    if (!bytes || length < kRtmfpFlowHeaderBytes)
        return false;
    out->type = bytes[0];
    out->timestamp = get32(bytes + 1);
    // Points into bytes, so the result is usable only while that buffer lives. With exactly five
    // bytes the body length is 0.
    out->body = bytes + kRtmfpFlowHeaderBytes;
    out->bodyLength = length - kRtmfpFlowHeaderBytes;
    return true;
}

std::array<uint8_t, kRtmfpStreamSyncBytes> rtmfpStreamSync(uint32_t syncId, uint32_t flowCount)
{
    std::array<uint8_t, kRtmfpStreamSyncBytes> out {};
    // After the five header bytes comes a ten-byte control body: event at 5, syncId at 7,
    // flowCount at 11. rtmfpParseControlEvent reads that body with the header taken off, hence its
    // offsets 2 and 6.
    out[0] = 4;
    // Timestamp 0 at 1..4.
    out[5] = uint8_t(kRtmfpStreamSyncEvent >> 8);
    out[6] = uint8_t(kRtmfpStreamSyncEvent);
    put32(&out[7], syncId);
    put32(&out[11], flowCount);
    return out;
}

uint32_t rtmfpClampKeepalive(uint32_t milliseconds)
{
    if (milliseconds < kRtmfpMinKeepalive)
        return kRtmfpMinKeepalive;
    return milliseconds > kRtmfpMaxKeepalive ? kRtmfpMaxKeepalive : milliseconds;
}

bool rtmfpIsTransportControl(const uint8_t* body, uint32_t length, uint16_t* event)
{
    // Longer than one byte and starting with byte 0: the event's high byte.
    if (!body || length < 2 || body[0] != 0)
        return false;
    // Both event numbers fit in one byte, so with the high byte known to be 0 the low byte
    // decides.
    if (body[1] != kRtmfpSetKeepaliveEvent && body[1] != kRtmfpStreamSyncEvent)
        return false;
    if (event)
        *event = body[1];
    return true;
}

RtmfpControlEvent rtmfpParseControlEvent(const uint8_t* body, uint32_t length)
{
    RtmfpControlEvent event;
    uint16_t kind = 0;
    // A two-byte event and two 32-bit values need ten bytes. A SetKeepalive cut to six gives kNone
    // here while rtmfpIsTransportControl still answers true for it.
    if (!rtmfpIsTransportControl(body, length, &kind) || length < 10)
        return event;
    const uint32_t first = get32(body + 2);
    const uint32_t second = get32(body + 6);
    if (kind == kRtmfpSetKeepaliveEvent) {
        event.kind = RtmfpControlEvent::kSetKeepalive;
        event.serverKeepalive = rtmfpClampKeepalive(first);
        event.peerKeepalive = rtmfpClampKeepalive(second);
    } else {
        event.kind = RtmfpControlEvent::kStreamSync;
        event.syncId = first;
        event.count = second;
    }
    return event;
}

RtmfpDelivery rtmfpDeliveryFor(uint8_t type, const uint8_t* body, uint32_t bodyLength,
    const RtmfpReliability* stream, int32_t sessionTime)
{
    const uint8_t first = body && bodyLength ? body[0] : 0;
    bool limited = false;
    switch (rtmfpMessageClass(type)) {
    case kRtmfpAudio: {
        // Formats whose decoders conceal a lost packet; AAC (10) is not
        // among them and always goes reliably.
        const uint8_t format = first >> 4;
        const bool concealable = bodyLength
            && (format == 4 || format == 5 || format == 6 || format == 7 || format == 8 || format == 11);
        // Without a stream, concealable audio is limited. With kUnset the buffer time decides: 0
        // is limited, other values are reliable. A first byte of 0xB2 is format 11 and can be
        // limited; 0x2F is format 2 and cannot.
        limited = concealable
            && (!stream || stream->audioReliable == RtmfpReliability::kFalse
                || (stream->audioReliable == RtmfpReliability::kUnset && stream->bufferTime == 0));
        break;
    }
    case kRtmfpVideo: {
        const uint8_t codec = first & 0x0f;
        // Unlike audio, video without a stream stays reliable. A first byte of 0x27 has codec 7,
        // so it is limited once videoReliable is false.
        limited = stream && bodyLength && (codec == 2 || codec == 7) && !stream->videoReliable;
        break;
    }
    default:
        limited = stream && !stream->dataReliable;
        break;
    }
    RtmfpDelivery delivery;
    if (limited) {
        // A session time of 250 gives 1000, and 4000 stays 4000. The floor also keeps a limited
        // message from ending up with -2, which reliable() takes as its mark.
        delivery.lifetime = sessionTime > kRtmfpMinLifetime ? sessionTime : kRtmfpMinLifetime;
        delivery.second = -1;
    }
    return delivery;
}

bool RtmfpClassSwitch::beforeMessage(uint8_t type)
{
    const bool data = rtmfpMessageClass(type) == kRtmfpData;
    // The initial 0 matches neither test, so a first message never asks for a sync. Data, audio,
    // video, data answers false, true, false, true. As m_last changes with each call, call it once
    // per message, in sending order.
    const bool sync = (data && m_last == 2) || (!data && m_last == 1);
    m_last = data ? 1 : 2;
    return sync;
}

std::string rtmfpGroupStreamName(const std::string& name)
{
    return name.size() > kRtmfpMaxGroupStreamName ? name.substr(0, kRtmfpMaxGroupStreamName) : name;
}

uint32_t rtmfpMulticastParameter(int index, double value)
{
    if (index == 5)
        return value != 0 ? 1 : 0;
    const double scaled = index == 0 ? value : value * 1000;
    // Negated so that NaN, which fails every ordered comparison, gives 0 as negative values do.
    // With the upper test, the cast below sees only values a uint32_t can hold.
    if (!(scaled > 0))
        return 0;
    if (scaled > 4294967295.0)
        return 4294967295u;
    // The fraction is dropped: 1.2345 seconds become 1234, which rtmfpMulticastParameterValue
    // turns back into 1.234.
    return uint32_t(scaled);
}

double rtmfpMulticastParameterValue(int index, uint32_t libraryValue)
{
    if (index == 5)
        return libraryValue ? 1 : 0;
    return index == 0 ? double(libraryValue) : double(libraryValue) / 1000;
}
