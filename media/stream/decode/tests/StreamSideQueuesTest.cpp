// media/stream/decode/tests/StreamSideQueuesTest.cpp: the publish queue's
// bounds (what it drops as the connection falls behind), its Empty and
// Full notices, and the direct play queue's due messages.
#include "media/stream/decode/StreamSideQueues.h"
#include "media/stream/decode/tests/StreamTestMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using streamtests::message;

constexpr uint8_t kKey = 0x12;
constexpr uint8_t kInter = 0x22;
constexpr uint8_t kDisposable = 0x32;

std::vector<uint32_t> pullAll(PublishQueue& queue, int kind)
{
    std::vector<uint32_t> times;
    while (auto m = queue.pull(kind))
        times.push_back(m->timestamp());
    return times;
}

TEST(PublishQueueTest, BufferTimeAndUnusedQueue)
{
    PublishQueue queue;
    queue.setBufferTime(300);
    EXPECT_EQ(queue.bufferTime(), 500u);
    queue.setBufferTime(1200);
    EXPECT_EQ(queue.bufferTime(), 1200u);
    queue.setStreamId(1);
    queue.setBufferTime(0);
    EXPECT_FALSE(queue.isBuffered());
    queue.enqueue(message(8, 10, { 0x2E, 1 }));
    EXPECT_EQ(queue.length(), 0u) << "an unbuffered queue releases what it is given";
    // Without the server's stream id nothing is kept either.
    PublishQueue unassigned;
    unassigned.setBufferTime(1000);
    unassigned.enqueue(message(8, 10, { 0x2E, 1 }));
    EXPECT_EQ(unassigned.length(), 0u);
}

// With 1000 ms buffered: over 1000 drops disposable frames, over 1500 all
// video until a keyframe, over 2000 audio too.
TEST(PublishQueueTest, OverflowDropsDisposableThenVideoThenEverything)
{
    const struct {
        uint32_t queuedMs;
        std::vector<uint32_t> audio;
        std::vector<uint32_t> video;
    } cases[] = {
        { 1200, { 0, 1200, 1300 }, { 0, 1300, 1400 } },
        { 1600, { 0, 1600, 1700 }, { 1400 } },
        { 2100, { 2200 }, { 1400 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queuedMs);
        uint32_t clock = 0;
        int wakes = 0;
        PublishQueue queue([&] { return clock; }, [&] { ++wakes; });
        queue.setBufferTime(1000);
        queue.setStreamId(3);
        // A first inter frame waits for a keyframe.
        queue.enqueue(message(9, 0, { kInter }));
        queue.enqueue(message(9, 0, { kKey }));
        queue.enqueue(message(8, 0, { 0x2E }));
        queue.enqueue(message(8, c.queuedMs, { 0x2E }));
        EXPECT_EQ(queue.length(), c.queuedMs);
        clock = 40;
        queue.enqueue(message(9, c.queuedMs + 100, { kDisposable }));
        queue.enqueue(message(9, c.queuedMs + 100, { kInter }));
        queue.enqueue(message(8, c.queuedMs + 100, { 0x2E }));
        queue.enqueue(message(9, 1400, { kKey }));
        uint32_t id = 0, stamp = 0;
        auto first = queue.pull(1, &id, &stamp);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(id, 3u);
        std::vector<uint32_t> video { stamp };
        for (uint32_t t : pullAll(queue, 1))
            video.push_back(t);
        EXPECT_EQ(video, c.video);
        EXPECT_EQ(pullAll(queue, 0), c.audio);
        EXPECT_GT(wakes, 0);
    }
}

TEST(PublishQueueTest, EmptyAndFullPostInOrderOncePerSecond)
{
    uint32_t clock = 4000;
    PublishQueue queue([&] { return clock; });
    queue.setBufferTime(500);
    queue.setStreamId(1);
    std::vector<std::string> posted;
    auto post = [&](const char* code) { posted.push_back(code); };
    queue.enqueue(message(9, 0, { kKey }));
    clock = 5000;
    ASSERT_NE(queue.pull(1), nullptr); // empty at 5000
    queue.enqueue(message(9, 0, { kKey }));
    queue.enqueue(message(9, 600, { kInter }));
    clock = 5200;
    queue.enqueue(message(9, 700, { kInter })); // full at 5200
    queue.postNotifications(post);
    EXPECT_EQ(posted, (std::vector<std::string> { "NetStream.Buffer.Empty", "NetStream.Buffer.Full" }));
    // Within the second nothing more goes, even with a notice pending.
    queue.enqueue(message(9, 800, { kInter }));
    clock = 6100;
    queue.postNotifications(post);
    EXPECT_EQ(posted.size(), 2u);
    clock = 6300;
    queue.postNotifications(post);
    EXPECT_EQ(posted.back(), "NetStream.Buffer.Full");
    EXPECT_EQ(posted.size(), 3u);
    clock = 7400;
    queue.postNotifications(post);
    EXPECT_EQ(posted.size(), 3u) << "each notice goes once";
}

TEST(DirectPlayQueueTest, DueVideoSkipsLateDisposableFrames)
{
    const struct {
        int32_t now;
        uint32_t returned;
        size_t left;
    } cases[] = { { 200, 180, 0 }, { 150, 140, 1 }, { 90, 0, 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        DirectPlayQueue queue;
        queue.insert(message(9, 100, { kDisposable }), 1);
        queue.insert(message(9, 140, { kDisposable }), 1);
        queue.insert(message(9, 180, { kKey }), 1);
        auto due = queue.popDue(1, c.now);
        EXPECT_EQ(due ? due->timestamp() : 0u, c.returned);
        EXPECT_EQ(queue.count(1), c.left);
    }
}

TEST(DirectPlayQueueTest, AnEarlierMessageRestartsItsKindAndLengths)
{
    DirectPlayQueue queue;
    EXPECT_EQ(queue.length(), 0u);
    EXPECT_EQ(queue.sinceLastInsert(500), 0);
    queue.insert(message(8, 100, { 0x2E, 1, 2 }), 400);
    EXPECT_EQ(queue.length(), 1u) << "head and tail meet";
    queue.insert(message(8, 300, { 0x2E }), 420);
    queue.insert(message(9, 50, { kKey }), 430);
    EXPECT_EQ(queue.length(), 250u);
    EXPECT_EQ(queue.queueDuration(0), 200);
    EXPECT_EQ(queue.queueBytes(0), 4);
    EXPECT_EQ(queue.sinceLastInsert(500), 70);
    // The source restarted its timeline: the audio queued so far goes.
    queue.insert(message(8, 20, { 0x2E }), 440);
    EXPECT_EQ(queue.count(0), 1u);
    EXPECT_EQ(queue.peek(0)->timestamp(), 20u);
    EXPECT_EQ(queue.popDue(0, 19), nullptr);
    EXPECT_NE(queue.popDue(0, 20), nullptr);
    queue.clear();
    EXPECT_EQ(queue.count(1), 0u);
    EXPECT_EQ(queue.sinceLastInsert(500), 0);
}

// The stream's marks at each arrival: after a flush that waits for the
// source to restart, what arrives before play started again is released,
// neither queued, nor restarting its kind, nor counted as an insert; a
// message moved over from the play buffer is kept in every state.
TEST(DirectPlayQueueTest, ArrivalsWhileARestartIsAwaitedAreReleased)
{
    struct Owner final : DirectPlayOwner {
        DirectPlayState state;
        DirectPlayState directPlayState() override { return state; }
    };
    const struct {
        bool resumeAfterFlush;
        bool started;
        bool kept;
    } cases[]
        = { { false, false, true }, { false, true, true }, { true, false, false }, { true, true, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.resumeAfterFlush) + " " + std::to_string(c.started));
        Owner owner;
        DirectPlayQueue queue;
        queue.setOwner(&owner);
        ASSERT_TRUE(queue.insert(message(9, 100, { kKey }), 400));
        owner.state = { c.resumeAfterFlush, c.started };
        // Earlier than the queued video: kept, it restarts the kind.
        auto arrival = message(9, 40, { kKey });
        const std::weak_ptr<MediaMessageBuffer> watched = arrival;
        EXPECT_EQ(queue.insert(std::move(arrival), 420), c.kept);
        EXPECT_EQ(watched.expired(), !c.kept) << "a released arrival is freed at once";
        EXPECT_EQ(queue.count(1), 1u);
        EXPECT_EQ(queue.peek(1)->timestamp(), c.kept ? 40u : 100u);
        EXPECT_EQ(queue.insert(message(8, 60, { 0x2E }), 430), c.kept);
        EXPECT_EQ(queue.count(0), c.kept ? 1u : 0u);
        EXPECT_EQ(queue.sinceLastInsert(500), c.kept ? 70 : 100);
        // Taken in by the stream before: it goes over whole.
        queue.insertAccepted(message(18, 50, { 2 }), 450);
        queue.insertAccepted(message(18, 80, { 2 }), 460);
        EXPECT_EQ(queue.count(2), 2u);
        EXPECT_EQ(queue.sinceLastInsert(500), 40);
    }
}

} // namespace
