// media/sound/tests/SoundMixTest.cpp: the sync flags a started channel
// carries decide whether it plays.
#include "media/sound/SoundMix.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<SoundChannel> channelOf(const void* sound, uint8_t sync = 0)
{
    auto channel = std::make_unique<SoundChannel>();
    channel->sound = sound;
    channel->syncFlags = sync;
    return channel;
}

// A sound may play many times unless a channel refuses a second instance;
// a stop request ends its sound's channels and plays nothing itself.
TEST(SoundMix, SyncFlagsDecideWhetherAChannelPlays)
{
    SoundMix mix;
    const int a = 0, b = 0;
    EXPECT_TRUE(mix.start(channelOf(&a), 10));
    EXPECT_TRUE(mix.start(channelOf(&a), 10));
    EXPECT_FALSE(mix.start(channelOf(&a, SoundChannel::kNoMultiple), 10));
    EXPECT_TRUE(mix.start(channelOf(&b, SoundChannel::kNoMultiple), 10));
    EXPECT_EQ(mix.playingCount(), 3u);
    EXPECT_FALSE(mix.start(channelOf(&a, SoundChannel::kStop), 10));
    ASSERT_EQ(mix.playingCount(), 1u);
    EXPECT_EQ(mix.playing(0)->sound, &b);
    EXPECT_FALSE(mix.start(nullptr, 10));
}

// Stopping a movie ends its event sounds and its streams, no other's.
TEST(SoundMix, StoppingAMovieStopsOnlyItsChannels)
{
    SoundMix mix;
    const int sound = 0, movieA = 0, movieB = 0;
    for (const int* movie : { &movieA, &movieB, &movieA }) {
        auto channel = channelOf(&sound);
        channel->movie = movie;
        ASSERT_TRUE(mix.start(std::move(channel), 10));
    }
    auto feed = [](void*) { return false; };
    SoundChannel streamA, streamB;
    streamA.movie = &movieA;
    streamB.movie = &movieB;
    streamA.feed = streamB.feed = feed;
    ASSERT_TRUE(mix.startStream(&streamA));
    ASSERT_TRUE(mix.startStream(&streamB));
    mix.stopSoundsOfMovie(&movieA);
    ASSERT_EQ(mix.playingCount(), 1u);
    EXPECT_EQ(mix.playing(0)->movie, &movieB);
    EXPECT_FALSE(mix.isStreaming(&streamA));
    EXPECT_TRUE(mix.isStreaming(&streamB));
    mix.stopSoundsOfMovie(nullptr);
    EXPECT_EQ(mix.playingCount(), 1u) << "channels of no movie are not every movie's";
}

} // namespace
