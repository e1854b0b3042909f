// net/mediaserver/p2p/tests/RtmfpFlowMessagesTest.cpp: media messages on
// flows: classes, framing, StreamSync, the two transport events, each
// message's reliability and the multicast settings' clamps.
#include "net/mediaserver/p2p/RtmfpFlowMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds the flow message helpers to literal bytes and values, without a network or a session.
// Several tests walk a local table of cases and name the failing row through a trace or a streamed
// message. Bytes built by the framing and StreamSync helpers are also fed to the matching parsers,
// so the two directions are checked against each other. The tests share no state, but the class
// switch test depends on the order of its calls.
TEST(RtmfpFlowMessages, ClassesAndTheirFlowSettings)
{
    struct Case {
        uint8_t type;
        int messageClass;
        int32_t priority;
        uint32_t limit;
    } cases[] = {
        { 8, kRtmfpAudio, 6, 131072 },
        { 40, kRtmfpAudio, 6, 131072 },
        { 9, kRtmfpVideo, 4, 131072 },
        { 41, kRtmfpVideo, 4, 131072 },
        { 23, kRtmfpClass3, 3, 131072 },
        { 20, kRtmfpData, 5, 0 },
        { 4, kRtmfpData, 5, 0 },
        { 18, kRtmfpData, 5, 0 },
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a uint8_t would print as a character.
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(rtmfpMessageClass(c.type), c.messageClass);
        const RtmfpClassFlowSettings settings = rtmfpClassFlowSettings(c.messageClass, false);
        EXPECT_EQ(settings.priority, c.priority);
        EXPECT_EQ(settings.sendBufferLimit, c.limit);
    }
    // The second argument lifts the data class from priority 5 to 7; the table above passes false
    // throughout.
    EXPECT_EQ(rtmfpClassFlowSettings(kRtmfpData, true).priority, 7);
}

TEST(RtmfpFlowMessages, FramingRebasesTheTimestampAndShortMessagesAreIgnored)
{
    const uint8_t body[] = { 0xaa, 0xbb };
    // Type 9, timestamp 100 and base 250 give one type byte, four big-endian timestamp bytes and
    // the body; -150 is 0xffffff6a.
    const std::vector<uint8_t> framed = rtmfpFrameFlowMessage(9, 100, 250, body, 2);
    // 100 - 250 wraps modulo 2^32.
    EXPECT_EQ(framed, (std::vector<uint8_t> { 9, 0xff, 0xff, 0xff, 0x6a, 0xaa, 0xbb }));
    RtmfpFlowMessage message;
    ASSERT_TRUE(rtmfpParseFlowMessage(framed.data(), uint32_t(framed.size()), &message));
    EXPECT_EQ(message.type, 9);
    // Parsing returns the rebased value and does not add the base back. The unsigned literals wrap
    // just as the framing does.
    EXPECT_EQ(message.timestamp, 100u - 250u);
    EXPECT_EQ(message.bodyLength, 2u);
    EXPECT_EQ(message.body[1], 0xbb);
    // Type and timestamp take five bytes: four are refused, while exactly five are a message with
    // an empty body.
    EXPECT_FALSE(rtmfpParseFlowMessage(framed.data(), 4, &message));
    EXPECT_TRUE(rtmfpParseFlowMessage(framed.data(), 5, &message));
    EXPECT_EQ(message.bodyLength, 0u);
}

TEST(RtmfpFlowMessages, StreamSyncAndSetKeepalive)
{
    // Type 4, a zero four-byte timestamp, the 16-bit event 0x22, then id 7 and count 2 as 32-bit
    // big-endian values. The parser takes the body alone, hence the offset of 5 below.
    const auto sync = rtmfpStreamSync(7, 2);
    EXPECT_EQ(std::vector<uint8_t>(sync.begin(), sync.end()),
        (std::vector<uint8_t> { 4, 0, 0, 0, 0, 0, 0x22, 0, 0, 0, 7, 0, 0, 0, 2 }));
    // Read back as the far end's flows read it.
    RtmfpControlEvent read = rtmfpParseControlEvent(sync.data() + 5, uint32_t(sync.size() - 5));
    EXPECT_EQ(read.kind, RtmfpControlEvent::kStreamSync);
    EXPECT_EQ(read.syncId, 7u);
    EXPECT_EQ(read.count, 2u);

    // Periods of 1000 and 900000 ms are clamped to 5000 and 300000.
    const uint8_t keepalive[] = { 0, 0x29, 0, 0, 0x03, 0xe8, 0, 0x0d, 0xbb, 0xa0 };
    // After event 0x29 come the server period, 0x3e8 = 1000, and the peer period, 0xdbba0 =
    // 900000.
    read = rtmfpParseControlEvent(keepalive, sizeof keepalive);
    EXPECT_EQ(read.kind, RtmfpControlEvent::kSetKeepalive);
    EXPECT_EQ(read.serverKeepalive, 5000u);
    EXPECT_EQ(read.peerKeepalive, 300000u);
    // A short body is the transport's event all the same (dropped) but
    // changes nothing; other events go on to the session.
    EXPECT_TRUE(rtmfpIsTransportControl(keepalive, 9, nullptr));
    // Nine bytes cut off the last byte of the second period, so neither period is taken.
    EXPECT_EQ(rtmfpParseControlEvent(keepalive, 9).kind, RtmfpControlEvent::kNone);
    const uint8_t ping[] = { 0, 6, 0, 0, 0, 1 };
    EXPECT_FALSE(rtmfpIsTransportControl(ping, sizeof ping, nullptr));
    // A period already between the two bounds passes unchanged.
    EXPECT_EQ(rtmfpClampKeepalive(20000), 20000u);
}

TEST(RtmfpFlowMessages, ReliabilityOfEachMessage)
{
    using R = RtmfpReliability;
    R unsetNoBuffer;
    R unsetBuffered;
    // Only the buffer time differs from the record above, and it alone turns Speex from unreliable
    // to reliable.
    unsetBuffered.bufferTime = 0.5;
    R audioFalse;
    // Audio takes an enumerator because it has an unset state besides false and true; video and
    // data take a plain bool.
    audioFalse.audioReliable = R::kFalse;
    R audioTrue;
    audioTrue.audioReliable = R::kTrue;
    R videoFalse;
    videoFalse.videoReliable = false;
    R dataFalse;
    dataFalse.dataReliable = false;
    struct Case {
        const char* what;
        uint8_t type;
        // The first body byte names the codec: in the high nibble for audio (0xa0 AAC, 0xb0
        // Speex), in the low nibble for video (0x22 H.263, 0x27 H.264, 0x24 VP6).
        uint8_t first;
        // Null means no stream, where Speex is expected unreliable but video reliable.
        const R* stream;
        bool reliable;
    } cases[] = {
        { "AAC never limited", 8, 0xa0, &audioFalse, true },
        { "Speex, audioReliable false", 8, 0xb0, &audioFalse, false },
        { "Speex, unset and no buffer", 8, 0xb0, &unsetNoBuffer, false },
        { "Speex, unset with a buffer", 8, 0xb0, &unsetBuffered, true },
        { "Speex, audioReliable true", 8, 0xb0, &audioTrue, true },
        { "Speex without a stream", 8, 0xb0, nullptr, false },
        { "H.263 videoReliable false", 9, 0x22, &videoFalse, false },
        { "H.264 videoReliable false", 9, 0x27, &videoFalse, false },
        { "VP6 videoReliable false", 9, 0x24, &videoFalse, true },
        { "video without a stream", 9, 0x22, nullptr, true },
        { "data, dataReliable false", 18, 0x02, &dataFalse, false },
        { "data, default", 18, 0x02, &unsetNoBuffer, true },
        { "class 3, dataReliable false", 23, 0, &dataFalse, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RtmfpDelivery delivery = rtmfpDeliveryFor(c.type, &c.first, 1, c.stream, 3000);
        EXPECT_EQ(delivery.reliable(), c.reliable);
        if (c.reliable) {
            // Reliable delivery carries -2 in both fields; otherwise the first holds the lifetime
            // passed in, here 3000, and the second -1.
            EXPECT_EQ(delivery.lifetime, -2);
            EXPECT_EQ(delivery.second, -2);
        } else {
            EXPECT_EQ(delivery.lifetime, 3000);
            EXPECT_EQ(delivery.second, -1);
        }
    }
    // The lifetime is at least 1000 ms.
    const uint8_t speex = 0xb0;
    EXPECT_EQ(rtmfpDeliveryFor(8, &speex, 1, &audioFalse, 200).lifetime, 1000);
}

TEST(RtmfpFlowMessages, AlternatingDataAndMediaSyncsAtEverySwitch)
{
    // One object sees the whole sequence, since each answer depends on the messages before it.
    RtmfpClassSwitch classes;
    struct Step {
        uint8_t type;
        // The first message needs no sync. Going from 8 to 9 stays within media and from 18 to 20
        // within data, so only crossing between the two groups expects one.
        bool sync;
    } steps[] = { { 18, false }, { 8, true }, { 9, false }, { 18, true }, { 20, false }, { 8, true },
        { 18, true } };
    for (const Step& step : steps)
        EXPECT_EQ(classes.beforeMessage(step.type), step.sync) << int(step.type);
}

TEST(RtmfpFlowMessages, GroupStreamNamesAndMulticastSettings)
{
    // Long names are cut to 64 characters, shorter ones kept whole.
    EXPECT_EQ(rtmfpGroupStreamName(std::string(100, 'n')).size(), 64u);
    EXPECT_EQ(rtmfpGroupStreamName("short"), "short");
    struct Case {
        int index;
        double value;
        // Index 1 scales by 1000, so 2.5 becomes 2500. At index 3 even 1e9, which would fit
        // unscaled, ends at the 32-bit maximum. Index 5 acts as a flag: 0.5 becomes 1, not 0.
        // Negative values become 0.
        uint32_t library;
    } cases[] = {
        { 0, -3, 0 },
        { 0, 5, 5 },
        { 0, 1e12, 4294967295u },
        { 1, 2.5, 2500 },
        { 4, -1, 0 },
        { 3, 1e9, 4294967295u },
        { 5, 0, 0 },
        { 5, 0.5, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(rtmfpMulticastParameter(c.index, c.value), c.library) << c.index << " " << c.value;
    // The way back divides index 1 by 1000 again and leaves indexes 0 and 5 unscaled.
    EXPECT_EQ(rtmfpMulticastParameterValue(1, 2500), 2.5);
    EXPECT_EQ(rtmfpMulticastParameterValue(0, 7), 7);
    EXPECT_EQ(rtmfpMulticastParameterValue(5, 1), 1);
}

} // namespace
