// media/stream/decode/tests/NetStreamBufferTest.cpp: the play buffer's
// intake rules, its length and start, the order of its buffer statuses,
// and the in-buffer seek, back buffer and step over its kept messages.
#include "media/stream/decode/NetStreamBuffer.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace netstreambuffertest {

using Message = NetStreamBuffer::Message;

// Builds a message as if fully received, with the size field equal to the bytes appended. An empty
// payload skips the append and gives a message with a data size of 0, which several tests here
// rely on.
Message message(uint8_t type, uint32_t time, std::initializer_list<uint8_t> payload)
{
    auto buffer = std::make_shared<MediaMessageBuffer>(uint32_t(payload.size()));
    buffer->setType(type);
    buffer->setTimestamp(time);
    std::vector<uint8_t> bytes(payload);
    if (!bytes.empty())
        buffer->append(bytes.data(), uint32_t(bytes.size()));
    buffer->setSizeField(uint32_t(bytes.size()));
    return buffer;
}

// In the video payloads the first byte holds the frame type (1 key, 2 inter) above the codec (7,
// AVC). The second is 0 for the decoder configuration and 1 for picture data, and three zero bytes
// of composition time follow. The AAC pair below uses its second byte the same way.
const std::initializer_list<uint8_t> kAvcHeader { 0x17, 0, 0, 0, 0, 1, 0x64 };
const std::initializer_list<uint8_t> kAvcKey { 0x17, 1, 0, 0, 0, 0xAA };
const std::initializer_list<uint8_t> kAvcInter { 0x27, 1, 0, 0, 0, 0xBB };
const std::initializer_list<uint8_t> kAacHeader { 0xAF, 0, 0x12, 0x10 };
const std::initializer_list<uint8_t> kAacRaw { 0xAF, 1, 0x21 };
// A data message whose first value is the string "onMetaData".
const std::initializer_list<uint8_t> kMetaData { 2, 0, 10, 'o', 'n', 'M', 'e', 't', 'a', 'D', 'a', 't', 'a' };

// Stands in for the stream that owns the buffer. The buffer asks it for the playback state and the
// clock, so a test steers the buffer by writing to these fields before a call and reads the
// outcome from them afterwards.
struct Owner final : PlayBufferOwner {
    PlayBufferState state;
    int32_t clock = 1000;
    int rebuffers = 0;
    std::vector<std::string> posted;
    PlayBufferState playBufferState() override { return state; }
    int32_t playBufferClock() override { return clock; }
    void rebufferRaised() override { ++rebuffers; }
    void bufferingEntered(bool, bool) override { }
    // Turns the flush's notify flag into the state's resumeAfterFlush, which is what switches on
    // the resume filter for the pushes that follow.
    void fullyFlushed(bool notify) override
    {
        state.resumeAfterFlush = notify;
        state.timeFrozen = true;
    }
    void takeDecoderConfig(Message) override { }
    void postBufferStatus(const char* code, const std::string& description) override
    {
        // Code and description are joined by one space, so an expected entry can be a single
        // string; a status without a description is the bare code.
        posted.push_back(description.empty() ? code : std::string(code) + " " + description);
    }
    void recordStartStop(bool, bool) override { }
    // Writes the new position back into the state, so the buffer's next question about the state
    // sees the time it has just sought to.
    void seekTimeSet(double seconds) override { state.timeSeconds = seconds; }
};

class NetStreamBufferTest : public ::testing::Test {
protected:
    NetStreamBufferTest()
    {
        // The buffer gets its owner before anything is pushed, since the state and the clock come
        // from there. The buffer time of 1000 also takes the fixture out of the zero-buffer case,
        // in which unforced messages are dropped.
        buffer.setOwner(&owner);
        buffer.setBufferTime(1000);
    }
    // Every status pending now, with the post throttle passed.
    std::vector<std::string> post()
    {
        owner.clock += 1000;
        // What earlier passes posted is thrown away, so the result holds the statuses of this one
        // pass in their order.
        owner.posted.clear();
        buffer.postNotifications();
        return owner.posted;
    }
    std::vector<uint32_t> times(const std::deque<Message>& list)
    {
        std::vector<uint32_t> out;
        for (const Message& m : list)
            out.push_back(m->timestamp());
        return out;
    }
    // The owner is declared before the buffer, so it is destroyed after it and the pointer the
    // buffer holds stays valid for the buffer's whole life.
    Owner owner;
    NetStreamBuffer buffer;
};

TEST_F(NetStreamBufferTest, TheResumeFilterAfterAFlushAndTheZeroBufferDropEveryUnforcedPush)
{
    buffer.flush(true, false);
    EXPECT_TRUE(owner.state.resumeAfterFlush);
    EXPECT_EQ(buffer.resumeTime(), -1);
    // Nothing equals a resume time of -1: only forced messages come in.
    buffer.push(message(8, 100, kAacRaw), false);
    EXPECT_FALSE(buffer.hasQueued(NetStreamBuffer::kAudio));
    buffer.push(message(8, 100, kAacRaw), true);
    EXPECT_TRUE(buffer.hasQueued(NetStreamBuffer::kAudio));
    // With a resume time of 200 the unforced message at 150 is still dropped and the one at
    // exactly 200 comes in. The queue then holds 100, which was forced, and 200.
    buffer.setResumeTime(200);
    buffer.push(message(8, 150, kAacRaw), false);
    buffer.push(message(8, 200, kAacRaw), false);
    EXPECT_EQ(times(buffer.queued(NetStreamBuffer::kAudio)), (std::vector<uint32_t> { 100, 200 }));

    NetStreamBuffer direct;
    direct.setOwner(&owner);
    // The resume filter is switched off first, so the missing buffer time is the one reason left
    // for dropping these two messages.
    owner.state.resumeAfterFlush = false;
    direct.push(message(8, 0, kAacRaw), false);
    direct.push(message(9, 0, kAvcKey), false);
    EXPECT_FALSE(direct.hasMedia());
}

TEST_F(NetStreamBufferTest, KindRulesDropUnsupportedSoundAndVideoBeforeTheKeyframe)
{
    // The cases build on each other and must run in this order: the same inter frame is dropped in
    // the first row, while the wait is on, and kept in the fourth, after the keyframe has ended
    // it.
    buffer.setWaitVideoKeyframe(true);
    struct Case {
        uint8_t type;
        std::initializer_list<uint8_t> payload;
        bool kept;
    } cases[] = {
        { 9, kAvcInter, false },
        { 9, { 0x57, 0 }, true }, // an information frame passes
        { 9, kAvcKey, true }, // the keyframe ends the wait
        { 9, kAvcInter, true },
        { 8, { 0x9F, 1 }, false }, // sound format 9
        { 8, { 0xFF, 1 }, false },
        { 8, {}, true },
        { 8, kAacRaw, true },
    };
    uint32_t t = 10;
    for (const Case& c : cases) {
        const int kind = c.type == 8 ? NetStreamBuffer::kAudio : NetStreamBuffer::kVideo;
        const size_t before = buffer.queuedCount(kind);
        // Pushed with force, which shows that forcing a message does not get it past the rules for
        // its kind.
        buffer.push(message(c.type, t += 10, c.payload), true);
        EXPECT_EQ(buffer.queuedCount(kind) > before, c.kept) << "at " << t;
    }
}

TEST_F(NetStreamBufferTest, LengthsOverTheQueues)
{
    EXPECT_EQ(buffer.bufferLength(false), 0u);
    buffer.push(message(8, 500, kAacRaw));
    buffer.push(message(9, 500, kAvcKey));
    // Equal newest and oldest is one millisecond, not nothing.
    EXPECT_EQ(buffer.bufferLength(false), 1u);
    buffer.push(message(9, 900, kAvcInter));
    // The length spans both queues, newest 900 minus oldest 500. Audio alone holds a single
    // message and so has the 1 ms minimum.
    EXPECT_EQ(buffer.bufferLength(false), 400u);
    EXPECT_EQ(buffer.queueDuration(NetStreamBuffer::kAudio), 1u);
    EXPECT_EQ(buffer.queueDuration(NetStreamBuffer::kVideo), 400u);
    // Measured from a position before the oldest queued message.
    owner.state.timeSeconds = 0.3;
    // The position of 0.3 s is 300 ms, and 900 - 300 = 600 counts the gap in front of the first
    // queued message too.
    EXPECT_EQ(buffer.bufferLength(true), 600u);
}

TEST_F(NetStreamBufferTest, AnEmptyAudioMessageStartsALiveStreamAfter40Ms)
{
    for (bool recorded : { false, true }) {
        SCOPED_TRACE(recorded ? "recorded" : "live");
        NetStreamBuffer b;
        b.setOwner(&owner);
        // A buffer time of 5000 is far more than the 40 ms pushed, so filling up cannot be what
        // ends the buffering here.
        b.setBufferTime(5000);
        b.setRecorded(recorded);
        b.push(message(8, 0, kAacRaw), true);
        b.push(message(8, 20, {}), true);
        EXPECT_TRUE(b.isBuffering()); // 20 ms is not enough
        b.push(message(8, 40, {}), true);
        // The live buffer has started by now; the recorded one ignores the empty message and goes
        // on buffering.
        EXPECT_EQ(b.isBuffering(), recorded);
    }
}

TEST_F(NetStreamBufferTest, EmptyAndFullPostInTheOrderTheyHappened)
{
    // Empty is no news before the buffer was once reported full.
    buffer.push(message(8, 0, kAacRaw), true);
    // The queue now spans 1000 ms, equal to the buffer time, and that is enough to end the
    // buffering.
    buffer.push(message(8, 1000, kAacRaw), true);
    EXPECT_FALSE(buffer.isBuffering());
    owner.clock += 10;
    // The buffer runs empty after it became full, yet Full has not been posted at this point, so
    // the next pass leaves Empty out.
    buffer.enterBuffering();
    EXPECT_EQ(post(), (std::vector<std::string> { "NetStream.Buffer.Full" }));

    struct Case {
        const char* name;
        int32_t emptyAt, fullAt;
        std::vector<std::string> expected;
    } cases[] = {
        { "empty first", 10, 20, { "NetStream.Buffer.Empty", "NetStream.Buffer.Full" } },
        { "full first", 20, 10, { "NetStream.Buffer.Full", "NetStream.Buffer.Empty" } },
        { "equal", 10, 10, { "NetStream.Buffer.Full", "NetStream.Buffer.Empty" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each post() moves the clock on by 1000, so every case starts at a new base and just the
        // offsets from it matter.
        const int32_t base = owner.clock;
        // Both stamps are taken from the clock when they happen.
        owner.clock = base;
        // The call made before the clock moves puts the buffer in the opposite state, so that the
        // first timed call is a real change. For "full first" the buffer is made to wait at base,
        // starts at base + 10 and waits again at base + 20. Equal stamps take this branch as well,
        // and Full is then posted before Empty.
        if (c.fullAt <= c.emptyAt) {
            buffer.enterBuffering();
            owner.clock = base + c.fullAt;
            buffer.startIfReady();
            owner.clock = base + c.emptyAt;
            buffer.enterBuffering();
        } else {
            // Ends the buffering left over from the preceding step, so that the enterBuffering at
            // base + 10 is a change and gets its own stamp.
            buffer.startIfReady();
            owner.clock = base + c.emptyAt;
            buffer.enterBuffering();
            owner.clock = base + c.fullAt;
            buffer.startIfReady();
        }
        EXPECT_EQ(post(), c.expected);
    }
}

TEST_F(NetStreamBufferTest, TheSeekNoticeNamesItsTimeAndComesBeforeTheStart)
{
    // The sought time in milliseconds goes into the description unchanged, and one pass posts both
    // the notice and the start.
    buffer.noteSeek(1500);
    EXPECT_EQ(post(),
        (std::vector<std::string> {
            "NetStream.Seek.Notify Seeking 1500;client-inBufferSeek", "NetStream.Play.Start" }));
    // Throttled to one pass per 100 ms.
    buffer.noteStep();
    // Only 50 ms have gone by since the pass made in post(), which is under the limit.
    // postNotifications is called directly because post() would move the clock past it.
    owner.clock += 50;
    owner.posted.clear();
    buffer.postNotifications();
    EXPECT_TRUE(owner.posted.empty());
}

TEST_F(NetStreamBufferTest, ARepeatedDeliveryIsDroppedWhileInBufferSeekIsActive)
{
    // The check for repeats depends on this state flag, and force does not override it: four
    // forced pushes leave two messages.
    owner.state.inBufferSeekActive = true;
    buffer.push(message(9, 100, kAvcKey), true);
    buffer.push(message(9, 100, kAvcKey), true);
    buffer.push(message(9, 80, kAvcInter), true);
    buffer.push(message(9, 100, kAvcInter), true); // same time, other bytes
    EXPECT_EQ(buffer.queuedCount(NetStreamBuffer::kVideo), 2u);
}

TEST_F(NetStreamBufferTest, TruncateEndsAnAvcTrackAtTheSwitchPoint)
{
    buffer.push(message(9, 0, kAvcKey));
    buffer.push(message(9, 40, kAvcInter));
    buffer.push(message(9, 80, kAvcInter));
    buffer.push(message(8, 60, kAacRaw));
    // The switch point lies between the frames at 40 and 80. Everything after it goes, the audio
    // at 60 included, and the video queue gets an end-of-sequence message stamped 50. Audio gets
    // no such message and is left empty.
    buffer.truncateAt(50, true);
    ASSERT_EQ(times(buffer.queued(NetStreamBuffer::kVideo)), (std::vector<uint32_t> { 0, 40, 50 }));
    const MediaMessageBuffer& end = *buffer.tail(NetStreamBuffer::kVideo);
    EXPECT_TRUE(NetStreamBuffer::isAvcEndOfSequence(end));
    EXPECT_EQ(end.flags & 0x02, 0x02);
    EXPECT_FALSE(buffer.hasQueued(NetStreamBuffer::kAudio));
}

// A stream that played video 0..400 (keyframes at 0 and 200, its AVC
// header at 0) and AAC audio 0..400, onMetaData at 0, and queued 400..600.
class InBufferSeekTest : public NetStreamBufferTest {
protected:
    InBufferSeekTest()
    {
        owner.state.inBufferSeekActive = true;
        // The two codecs are the ones in the payload bytes: 0xAF & 0xF0 is 160, with the nibble
        // left in its place, and 0x17 & 0x0F is 7.
        owner.state.audioCodec = 160;
        owner.state.videoCodec = 7;
        owner.state.backBufferTime = 10000;
        // Moves the position to the message's time before handing it over as played, so that the
        // position and the kept lists advance together. After the loop below the position stands
        // at 0.36 s.
        auto play = [&](Message m) {
            owner.state.timeSeconds = m->timestamp() / 1000.0;
            buffer.keepPlayed(*m);
        };
        play(message(18, 0, kMetaData));
        play(message(9, 0, kAvcHeader));
        play(message(8, 0, kAacHeader));
        // Gives ten frames, 0 to 360, with keyframes at 0 and 200. With the configuration message
        // in front, the video and audio lists each keep 11 messages.
        for (uint32_t t = 0; t < 400; t += 40) {
            play(message(9, t, t % 200 == 0 ? kAvcKey : kAvcInter));
            play(message(8, t, kAacRaw));
        }
        // These are pushed, not played, so they wait in the queues in front of the position. There
        // is no keyframe among them, so the one at 200 stays the last.
        for (uint32_t t = 400; t <= 600; t += 40) {
            buffer.push(message(9, t, kAvcInter));
            buffer.push(message(8, t, kAacRaw));
        }
    }
};

TEST_F(InBufferSeekTest, TheRangeIsWhatIsKeptOrQueued)
{
    struct Case {
        int32_t t;
        bool served;
    } cases[] = { { 360, true }, { 0, true }, { 600, true }, { 601, false } };
    // The seeks run one after another on the same buffer, so each later row is also answered from
    // what the earlier seeks left in the kept lists and queues. The newest queued message is at
    // 600, hence 600 is served and 601 is not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(buffer.seekInBuffer(c.t), c.served);
    }
}

TEST_F(InBufferSeekTest, ASeekBetweenKeyframesStartsAtTheEarlierBehindItsConfiguration)
{
    ASSERT_TRUE(buffer.seekInBuffer(300));
    // The position is the time asked for, 300, although the video in the queue begins at the
    // keyframe at 200; the frames between are needed to decode the one at 300.
    EXPECT_DOUBLE_EQ(owner.state.timeSeconds, 0.3);
    const auto& video = buffer.queued(NetStreamBuffer::kVideo);
    ASSERT_GE(video.size(), 2u);
    // A copy of the header, at the keyframe's time with no composition
    // time, then the keyframe at 200.
    EXPECT_TRUE(NetStreamBuffer::isAvcSequenceHeader(*video[0]));
    EXPECT_EQ(video[0]->timestamp(), 200u);
    EXPECT_EQ(NetStreamBuffer::compositionTime(*video[0]), 0);
    EXPECT_EQ(video[0]->restoreTime, 0u);
    EXPECT_TRUE(NetStreamBuffer::isKeyframe(*video[1]));
    EXPECT_EQ(video[1]->timestamp(), 200u);
    // Frames from the keyframe on have left the kept list for the queue, so the last one kept is
    // the frame before it, 160.
    EXPECT_EQ(times(buffer.kept(NetStreamBuffer::kVideo)).back(), 160u);

    // Audio: the empty restart message, then the AAC header, at 300.
    const auto& audio = buffer.queued(NetStreamBuffer::kAudio);
    // Audio needs no earlier keyframe and restarts at the seek time itself. Its raw messages lie
    // 40 ms apart, so the first one after 300 is at 320.
    ASSERT_GE(audio.size(), 3u);
    EXPECT_EQ(audio[0]->dataSize(), 0u);
    EXPECT_EQ(audio[0]->timestamp(), 300u);
    EXPECT_TRUE(NetStreamBuffer::isAacSequenceHeader(*audio[1]));
    EXPECT_EQ(audio[1]->timestamp(), 300u);
    EXPECT_EQ(audio[2]->timestamp(), 320u);

    // The metadata in force there comes again at the seek time.
    const auto& data = buffer.queued(NetStreamBuffer::kOther);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_TRUE(NetStreamBuffer::isOnMetaData(*data[0]));
    EXPECT_EQ(data[0]->timestamp(), 300u);

    // Played again, the copies the seek made are not kept a second time.
    const size_t keptVideo = buffer.keptCount(NetStreamBuffer::kVideo);
    const size_t keptData = buffer.keptCount(NetStreamBuffer::kOther);
    buffer.keepPlayed(*video[0]);
    buffer.keepPlayed(*audio[0]);
    buffer.keepPlayed(*data[0]);
    EXPECT_EQ(buffer.keptCount(NetStreamBuffer::kVideo), keptVideo);
    EXPECT_EQ(buffer.keptCount(NetStreamBuffer::kOther), keptData);
    // The last kept audio is still a raw message of three bytes; the empty restart message was not
    // appended behind it.
    EXPECT_EQ(buffer.kept(NetStreamBuffer::kAudio).back()->dataSize(), 3u);
}

TEST_F(InBufferSeekTest, TrimmedHistoryKeepsItsConfigurationAndMetadataAside)
{
    // A short back buffer: the next keyframe cuts what is older than it.
    owner.state.backBufferTime = 100;
    // At position 400 a back buffer of 100 reaches back to 300. The cut falls on the last keyframe
    // before that, 200, so what is kept can still be decoded from its first frame. Audio is cut at
    // the same time.
    owner.state.timeSeconds = 0.4;
    auto key = message(9, 400, kAvcKey);
    buffer.keepPlayed(*key);
    // The configuration was at 0 and left the list with the trimmed frames. Without this separate
    // copy the frames from 200 on could not be decoded after a seek.
    ASSERT_NE(buffer.keptVideoConfig(), nullptr);
    EXPECT_TRUE(NetStreamBuffer::isAvcSequenceHeader(*buffer.keptVideoConfig()));
    EXPECT_EQ(times(buffer.kept(NetStreamBuffer::kVideo)).front(), 200u);
    EXPECT_EQ(times(buffer.kept(NetStreamBuffer::kAudio)).front(), 200u);
    ASSERT_NE(buffer.keptMetaData(), nullptr);
    // The metadata message was also at 0, so its list is now empty and the separate copy is the
    // one that remains.
    EXPECT_EQ(buffer.keptCount(NetStreamBuffer::kOther), 0u);

    // A seek into what is left takes the header and the metadata from the
    // kept copies.
    ASSERT_TRUE(buffer.seekInBuffer(250));
    const auto& video = buffer.queued(NetStreamBuffer::kVideo);
    EXPECT_TRUE(NetStreamBuffer::isAvcSequenceHeader(*video[0]));
    EXPECT_EQ(video[0]->timestamp(), 200u);
    ASSERT_EQ(buffer.queuedCount(NetStreamBuffer::kOther), 1u);
    EXPECT_EQ(buffer.queued(NetStreamBuffer::kOther)[0]->timestamp(), 250u);
}

TEST_F(InBufferSeekTest, StepTargetsAndTheBackBufferLength)
{
    // Frames lie 40 ms apart, so from 200 three steps forward reach 320 and five back reach 0. Six
    // back would pass the first frame, and the configuration message at 0 is not counted as one.
    // Twenty forward would be 1000, past the newest at 600. Both give -1, as 0 is a valid target.
    owner.state.timeSeconds = 0.2;
    struct Case {
        int frames;
        int32_t expected;
    } cases[] = { { 1, 240 }, { 3, 320 }, { -1, 160 }, { -5, 0 }, { -6, -1 }, { 20, -1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(buffer.findStepTarget(c.frames), c.expected);
    }
    // Position 200 minus the oldest kept time 0, in milliseconds, though the position itself is
    // set in seconds.
    EXPECT_DOUBLE_EQ(buffer.backBufferLength(), 200);
    // One configuration message plus the ten frames from 0 to 360.
    EXPECT_EQ(buffer.maxKeptCount(), 11);

    // Two kept messages cannot serve a step three back.
    NetStreamBuffer small;
    small.setOwner(&owner);
    small.keepPlayed(*message(9, 0, kAvcKey));
    small.keepPlayed(*message(9, 40, kAvcInter));
    EXPECT_LT(small.maxKeptCount(), 3);
    EXPECT_EQ(small.findStepTarget(-3), -1);
}

} // namespace netstreambuffertest
