// media/stream/decode/tests/AppendStateTest.cpp
#include "media/stream/decode/AppendState.h"

#include "media/stream/decode/tests/VqvTestFile.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using streamtests::VqvFile;

namespace {

// Feeds clips built in memory to AppendState and checks the messages and seek points it hands to
// its target. Target copies each message into a Pushed, whose defaulted comparison covers type,
// time, payload and flags, so two runs can be compared as plain lists. The state is given a
// pointer to the target, so each test declares the target first and it outlives the state.
struct Pushed {
    uint8_t type;
    uint32_t time;
    std::vector<uint8_t> payload;
    uint8_t flags;
    bool operator==(const Pushed&) const = default;
};

class Target final : public AppendTarget {
public:
    void pushAppended(std::shared_ptr<MediaMessageBuffer> m) override
    {
        pushed.push_back({ m->type(), m->timestamp(),
            std::vector<uint8_t>(m->payload(), m->payload() + m->dataSize()), m->flags });
    }
    void seekPoint(double seconds, double position) override { points.emplace_back(seconds, position); }
    uint32_t appendStreamId() override { return 1; }
    std::vector<Pushed> pushed;
    std::vector<std::pair<double, double>> points;
};

// Starts at 1000 rather than 0 so that retiming shows in the results. The six tags span 120 ms,
// with key frames at 1040 and 1120 and an inter frame at 1080.
VqvFile avClip()
{
    VqvFile file;
    file.audio(1000).audio(1020).video(1040, true).audio(1060).video(1080, false).video(1120, true);
    return file;
}

TEST(AppendStateTest, AFileAppendedAByteAtATimeGivesTheMessagesOfOneAppend)
{
    const VqvFile file = avClip();
    Target whole;
    AppendState wholeState(&whole);
    wholeState.parse(file.bytes.data(), file.bytes.size());
    Target bytewise;
    AppendState bytewiseState(&bytewise);
    for (uint8_t byte : file.bytes)
        bytewiseState.parse(&byte, 1);
    // One message for each tag; an assertion, because the checks below index the first and the
    // sixth.
    ASSERT_EQ(whole.pushed.size(), 6u);
    EXPECT_EQ(bytewise.pushed, whole.pushed);
    EXPECT_EQ(bytewise.points, whole.points);
    // The first tag sets the time base.
    EXPECT_EQ(whole.pushed[0].time, 0u);
    // The last tag less the first: 1120 - 1000.
    EXPECT_EQ(whole.pushed[5].time, 120u);
    EXPECT_EQ(bytewiseState.queuedBytes(), 0u);
}

TEST(AppendStateTest, ResetBeginRetimesTheNextTagFromTheLastOnePushed)
{
    const VqvFile file = avClip();
    Target target;
    AppendState state(&target);
    state.parse(file.bytes.data(), 50);
    state.parse(file.bytes.data() + 50, file.bytes.size() - 50);
    state.reset(true);
    // The reset itself pushes one message, an empty audio one that carries the marker.
    ASSERT_EQ(target.pushed.back().type, 8);
    EXPECT_TRUE(target.pushed.back().payload.empty());
    EXPECT_EQ(target.pushed.back().flags & AppendState::kResetMarker, AppendState::kResetMarker);
    // Counted after the marker, so it is the index of the second clip's first message.
    const size_t before = target.pushed.size();
    state.parse(file.bytes.data(), file.bytes.size());
    ASSERT_EQ(target.pushed.size(), before + 6);
    // The first clip ended at 120, so the second clip's tag at 1000 lands on 120 and its tag at
    // 1120 on 240.
    EXPECT_EQ(target.pushed[before].time, 120u);
    EXPECT_EQ(target.pushed[before + 5].time, 240u);
}

TEST(AppendStateTest, SeekPointsAreEveryTagUntilVideoThenEachKeyFrame)
{
    VqvFile audioOnly(4);
    audioOnly.audio(0).audio(20).audio(40);
    VqvFile interFirst;
    interFirst.audio(0).video(20, false).audio(30).video(40, true);
    struct Case {
        const char* name;
        const VqvFile& file;
        std::vector<double> seconds;
    };
    // Points keep the file's own times, 1.0 for the tag at 1000, although messages start from 0.
    // In the last case the inter frame at 20 gives no point itself but already ends the audio
    // ones, so the audio at 30 gives none and the next is the key frame at 40.
    for (const Case& c : { Case { "audio only", audioOnly, { 0, 0.02, 0.04 } },
             Case { "key frame first", avClip(), { 1.0, 1.02, 1.04, 1.12 } },
             Case { "inter frame first", interFirst, { 0, 0.04 } } }) {
        Target target;
        AppendState state(&target);
        state.parse(c.file.bytes.data(), c.file.bytes.size());
        std::vector<double> seconds;
        for (const auto& [s, position] : target.points)
            seconds.push_back(s);
        EXPECT_EQ(seconds, c.seconds) << c.name;
        // Each point names the byte where its tag starts.
        ASSERT_FALSE(target.points.empty());
        EXPECT_EQ(target.points[0].second, double(c.file.tagStarts[0])) << c.name;
    }
}

TEST(AppendStateTest, EndSequenceAfterAvcEndsItsSequenceBeforeTheEmptyAudio)
{
    VqvFile file;
    file.tag(9, 0, { 0x17, 0x00, 0, 0, 0, 1 }).tag(9, 40, { 0x17, 0x01, 0, 0, 0, 9 });
    Target target;
    AppendState state(&target);
    state.parse(file.bytes.data(), file.bytes.size());
    ASSERT_TRUE(state.endSequence());
    ASSERT_EQ(target.pushed.size(), 4u);
    // endSequence adds two messages to the two tags: a video message at the last tag's time, 40,
    // and then the empty audio.
    EXPECT_EQ(target.pushed[2].type, 9);
    EXPECT_EQ(target.pushed[2].payload[0], 0x17);
    EXPECT_EQ(target.pushed[2].payload[1], 0x02);
    EXPECT_EQ(target.pushed[2].time, 40u);
    EXPECT_EQ(target.pushed[3].type, 8);
    EXPECT_TRUE(target.pushed[3].payload.empty());
}

TEST(AppendStateTest, DataWithoutAFileHeaderPushesNothingForGood)
{
    const std::vector<uint8_t> bytes(64, 0x41);
    Target target;
    AppendState state(&target);
    state.parse(bytes.data(), bytes.size());
    // A well-formed clip after the bad bytes is refused too, which shows that the refusal lasts.
    const VqvFile file = avClip();
    state.parse(file.bytes.data(), file.bytes.size());
    EXPECT_TRUE(state.unrecognised());
    EXPECT_TRUE(target.pushed.empty());
    EXPECT_FALSE(state.endSequence());
}

} // namespace
