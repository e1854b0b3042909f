// media/stream/decode/tests/StreamDecoderClientTest.cpp: which notices
// wake the feeder and what the client leaves for the stream.
#include "media/stream/decode/StreamDecoderClient.h"
#include "platform/ios/ThreadEvent.h"

#include <gtest/gtest.h>

namespace {

// Calls a StreamDecoderClient as a decoder would and checks what it keeps. A state change is
// stored and may signal the wake event, other notices wait in fields until reset, and the start of
// exclusive playback goes straight to the hook given with the stream.
TEST(StreamDecoderClientTest, OnlyStatesOneAndTwoWakeTheFeeder)
{
    struct Case {
        int32_t state;
        bool wakes;
    } cases[] = { { 0, false }, { 1, true }, { 2, true }, { 3, false } };
    for (const Case& c : cases) {
        ThreadEvent event;
        StreamDecoderClient client;
        client.setWakeEvent(&event);
        client.stateChanged(1, c.state);
        EXPECT_EQ(client.decoderState.load(), c.state);
        // A zero timeout only polls, and 0 means the event was set. Each case has its own event,
        // so no earlier signal carries over.
        EXPECT_EQ(event.wait(0) == 0, c.wakes) << c.state;
    }
}

TEST(StreamDecoderClientTest, NoticesOnlyStoreAndResetLowersTheFlags)
{
    StreamDecoderClient client;
    client.error(1, -5);
    client.replayNeeded();
    client.renderModeChanged(1, 3);
    client.videoSizeChanged(0, 240);
    client.setPresentationAllowed(0);
    EXPECT_TRUE(client.errorFlag);
    EXPECT_EQ(client.errorCode.load(), -5);
    EXPECT_TRUE(client.replayNeededFlag);
    EXPECT_EQ(client.reportedRenderMode.load(), 3);
    EXPECT_EQ(client.reportedWidth.load(), 0);
    client.reset();
    EXPECT_FALSE(client.errorFlag);
    EXPECT_FALSE(client.replayNeededFlag);
    EXPECT_EQ(client.reportedRenderMode.load(), 0);
    // The state does not go to 0 like the render mode: it reads 2, which is one of the waking
    // states.
    EXPECT_EQ(client.decoderState.load(), 2);
    EXPECT_EQ(client.presentationAllowed.load(), 0) << "not one of the flags a start lowers";
}

TEST(StreamDecoderClientTest, ExclusivePlaybackAsksForTheOtherStreams)
{
    // Static because the hook's lambda captures nothing and could not reach plain locals.
    static void* asked = nullptr;
    static int calls = 0;
    int stream = 0;
    StreamDecoderClient client;
    client.setStream(&stream, [](void* s) {
        asked = s;
        ++calls;
    });
    client.exclusivePlaybackStarted();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(asked, &stream) << "the hook is told which stream to leave alone";
}

} // namespace
