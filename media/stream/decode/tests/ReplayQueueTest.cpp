// media/stream/decode/tests/ReplayQueueTest.cpp: what the replay queue
// keeps past its limits, what a trim leaves and the order of a replay.
#include "media/stream/decode/ReplayQueue.h"
#include "media/stream/decode/MediaDecoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The fixture holds one reference to each sample it makes, so a refCount of 1 means that the queue
// has let go of it or has not taken it.
class ReplayQueueTest : public ::testing::Test {
protected:
    ~ReplayQueueTest() override
    {
        // The queue drops its references first and the test's go last, so no sample is freed while
        // the queue still points to it.
        queue.clear();
        for (MediaSample* sample : made)
            sample->release();
    }
    // A sample the test keeps one reference of, so it can count the
    // queue's.
    MediaSample* sample(int32_t type, int32_t kind, int32_t time, int32_t size)
    {
        MediaSample* s = MediaSample::make(type, time);
        s->kind = kind;
        s->size = size;
        made.push_back(s);
        return s;
    }
    void add(int32_t type, int32_t kind, int32_t time, int32_t size)
    {
        queue.add(sample(type, kind, time, size), false);
    }
    std::vector<int32_t> videoTimes() const
    {
        std::vector<int32_t> times;
        for (MediaSample* s : queue.video())
            times.push_back(s->time);
        return times;
    }

    ReplayQueue queue;
    std::vector<MediaSample*> made;
};

// The queue's limits are compared with the total it holds before the new sample: 3 MB is the soft
// limit, 4 MB the one for audio.
constexpr int32_t kMB = 0x100000;

TEST_F(ReplayQueueTest, OverTheLimitTheFirstGroupGoesAndItsConfigurationIsReplayedFirst)
{
    add(kSampleVideo, kKindConfiguration, 0, 100);
    add(kSampleVideo, kKindKeyframe, 0, 2 * kMB);
    add(kSampleVideo, kKindInter, 40, kMB - 200);
    add(kSampleVideo, kKindKeyframe, 80, 200);
    // The total was 3 MB - 100 when the keyframe at 80 came and is 3 MB + 100 now, so this add is
    // the one that finds the queue over its limit.
    add(kSampleVideo, kKindInter, 120, 100); // over 3 MB: the first group goes
    EXPECT_EQ(videoTimes(), (std::vector<int32_t> { 80, 120 }));
    EXPECT_EQ(queue.keyframes(), (IndexList { 0 }));
    // The two frames left are 200 + 100 bytes; the configuration is kept aside and its 100 bytes
    // are no longer counted.
    EXPECT_EQ(queue.byteTotal(), 300);
    ASSERT_EQ(queue.keptConfiguration(), made[0]);
    EXPECT_EQ(made[1]->refCount(), 1) << "the dropped keyframe is the test's alone";
    std::vector<MediaSample*> pending;
    // Appends the configuration and then the two frames. Each entry carries a reference of its
    // own, which the receiver has to release.
    queue.replayInto(pending);
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0], made[0]);
    EXPECT_EQ(pending[1], made[3]);
    for (MediaSample* s : pending)
        s->release();
}

TEST_F(ReplayQueueTest, WithFewerThanTwoKeyframesInterFramesWaitForTheNextKeyframe)
{
    // One keyframe puts the queue over the limit by a byte. It is kept, as nothing was held before
    // it, and with no second keyframe there is no complete group to drop.
    add(kSampleVideo, kKindKeyframe, 0, 3 * kMB + 1);
    add(kSampleVideo, kKindInter, 40, 10);
    add(kSampleVideo, kKindDisposable, 50, 10);
    EXPECT_EQ(videoTimes(), (std::vector<int32_t> { 0 })) << "inter frames are refused";
    add(kSampleVideo, kKindKeyframe, 80, 10);
    EXPECT_EQ(videoTimes(), (std::vector<int32_t> { 80 })) << "a keyframe starts a new group";
    EXPECT_EQ(queue.keyframes(), (IndexList { 0 }));
    // The new keyframe replaced everything before it, so the total is its own 10 bytes.
    EXPECT_EQ(queue.byteTotal(), 10);
}

TEST_F(ReplayQueueTest, AudioIsTakenPastTheSoftLimitUpToTheAudioLimit)
{
    add(kSampleVideo, kKindKeyframe, 0, 3 * kMB);
    add(kSampleAudio, kKindOrdinary, 0, kMB / 2); // at the soft limit: kept
    add(kSampleAudio, kKindOrdinary, 20, kMB / 4); // over 3 MB, not 4: kept
    add(kSampleAudio, kKindOrdinary, 40, kMB / 2); // 3.75 MB: still kept
    add(kSampleAudio, kKindOrdinary, 60, 10); // over 4 MB: refused
    EXPECT_EQ(queue.audio().size(), 3u);
    // The sum is 4.25 MB, above the audio limit, because the last accepted sample was measured
    // against the 3.75 MB held before it.
    EXPECT_EQ(queue.byteTotal(), 3 * kMB + kMB / 2 + kMB / 4 + kMB / 2);
    EXPECT_EQ(made.back()->refCount(), 1);
}

TEST_F(ReplayQueueTest, TrimKeepsTheLastAudioAtOrBeforeTheTime)
{
    struct Case {
        int32_t trimTo;
        // Index of the first sample left out of 0, 20, 40 and 60. For 39 that is the one at 20,
        // still sounding at that time; for 1000 the one at 60 stays, so a trim does not empty the
        // audio.
        size_t firstKept;
    } cases[] = { { 45, 2 }, { 40, 2 }, { 39, 1 }, { 5, 0 }, { -1, 0 }, { 1000, 3 } };
    for (const Case& c : cases) {
        queue.clear();
        for (int32_t t : { 0, 20, 40, 60 })
            add(kSampleAudio, kKindOrdinary, t, 10);
        // The pointers stay usable after the trim because the fixture still holds a reference to
        // every sample.
        const std::vector<MediaSample*> all = queue.audio();
        queue.trimTo(c.trimTo);
        ASSERT_FALSE(queue.audio().empty());
        EXPECT_EQ(queue.audio().front(), all[c.firstKept]) << c.trimTo;
        EXPECT_EQ(queue.byteTotal(), int32_t(10 * (4 - c.firstKept))) << c.trimTo;
    }
}

TEST_F(ReplayQueueTest, TrimDropsTheFirstGroupOnceItsSuccessorIsReachedAndStaleDisposableFrames)
{
    add(kSampleVideo, kKindKeyframe, 0, 10);
    add(kSampleVideo, kKindDisposable, 20, 10);
    add(kSampleVideo, kKindKeyframe, 40, 10);
    add(kSampleVideo, kKindDisposable, 60, 10);
    add(kSampleVideo, kKindInter, 70, 10);
    add(kSampleVideo, kKindDisposable, 80, 10);
    add(kSampleVideo, kKindKeyframe, 100, 10);
    // The second keyframe, at 40, is not reached yet, so the first group stays; its disposable
    // frame at 20 is older than 30 and goes. The keyframe indexes close up to 0, 1 and 5.
    queue.trimTo(30);
    EXPECT_EQ(videoTimes(), (std::vector<int32_t> { 0, 40, 60, 70, 80, 100 }));
    EXPECT_EQ(queue.keyframes(), (IndexList { 0, 1, 5 }));
    queue.trimTo(75);
    // The first group goes (only one per trim); the disposable frame at 60
    // is stale, the one at 80 is not.
    EXPECT_EQ(videoTimes(), (std::vector<int32_t> { 40, 70, 80, 100 }));
    // Indexes are positions in the trimmed list, so 40 is now at 0 and 100 at 3.
    EXPECT_EQ(queue.keyframes(), (IndexList { 0, 3 }));
    EXPECT_EQ(queue.byteTotal(), 40);
    std::vector<MediaSample*> pending;
    queue.replayInto(pending);
    for (MediaSample* s : pending) {
        EXPECT_FALSE(s->kind == kKindDisposable && s->timestamp() < 75) << s->time;
        s->release();
    }
}

} // namespace
