// media/sound/tests/SoundMixTest.cpp: admission, stopping, completion and
// position bookkeeping of the mixer's channel list, and what it notes of
// streams' channels.
#include "media/sound/tests/SoundMixTestDevice.h"

#include <gtest/gtest.h>

namespace {

CSoundChannel* channelFor(TestSound& sound, uint8_t sync = 0)
{
    auto* channel = new CSoundChannel(reinterpret_cast<CorePlayer*>(1));
    channel->sound = &sound.definition;
    channel->syncFlags = sync;
    return channel;
}

// Adds a channel and drops the caller's reference: the list keeps it.
bool add(TestMix& mix, CSoundChannel* channel, int version)
{
    const bool added = mix.addChannel(channel, version);
    channel->release();
    return added;
}

TestSound oneSecond()
{
    return TestSound(rawFormat(3, true, true), std::vector<uint8_t>(44100 * 4, 0));
}

TEST(SoundMixAdmission, LimitsCountActiveChannelsAndTheirVersions)
{
    struct Case {
        int playing;
        int playingVersion;
        int version;
        bool accepted;
    } cases[] = {
        { 31, 10, 10, true },
        { 32, 10, 10, false }, // the 33rd channel
        { 8, 7, 7, false }, // 8 version-7 channels play
        { 8, 7, 8, true }, // accepted from version 8
        { 7, 7, 7, true },
    };
    for (const Case& c : cases) {
        TestMix mix;
        TestSound sound = oneSecond();
        for (int i = 0; i < c.playing; ++i)
            ASSERT_TRUE(add(mix, channelFor(sound), c.playingVersion));
        EXPECT_EQ(add(mix, channelFor(sound), c.version), c.accepted)
            << c.playing << " playing of version " << c.playingVersion << ", new of " << c.version;
    }
}

TEST(SoundMixAdmission, RefusedOrDroppedChannelsObeyTheirSyncFlags)
{
    TestMix mix;
    TestSound sound = oneSecond();
    TestSound other = oneSecond();
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(add(mix, channelFor(i == 0 ? sound : other), 10));
    // Refused for the count, a stop-flag channel still stops its sound.
    EXPECT_FALSE(add(mix, channelFor(sound, CSoundChannel::kStop), 10));
    EXPECT_FALSE(mix.isSoundPlaying(&sound.definition));
    EXPECT_EQ(mix.channelCount(), 31);

    // A no-multiple repeat never starts; neither does an in point past the end.
    ASSERT_TRUE(add(mix, channelFor(sound), 10));
    EXPECT_FALSE(add(mix, channelFor(sound, CSoundChannel::kNoMultiple), 10));
    CSoundChannel* late = channelFor(sound);
    late->inPoint = 44100 * 2;
    EXPECT_FALSE(add(mix, late, 10));
    CSoundChannel* crossed = channelFor(sound);
    crossed->inPoint = 1000;
    crossed->outPoint = 1000;
    EXPECT_FALSE(add(mix, crossed, 10));
    EXPECT_EQ(mix.channelCount(), 32);
}

TEST(SoundMixAdmission, ADeviceThatCannotOpenStopsAllAndRefuses)
{
    TestMix mix;
    TestSound sound = oneSecond();
    ASSERT_TRUE(add(mix, channelFor(sound), 10));
    mix.stopAll();
    ASSERT_EQ(mix.channelCount(), 0);
    // The device went away (closed); it cannot open again.
    ASSERT_TRUE(add(mix, channelFor(sound), 10));
    mix.opens = false;
    mix.isOpen = false;
    EXPECT_FALSE(add(mix, channelFor(sound), 10));
    EXPECT_EQ(mix.channelCount(), 0) << "the playing channel was stopped too";
}

// Pausing a player stops a device that plays only its channels; resuming
// starts it again, the player's first channel fading in.
// A sound may play many times unless a channel refuses a second instance;
// a stop request ends its sound's channels and plays nothing itself.
TEST(SoundMix, SyncFlagsDecideWhetherAChannelPlays)
{
    TestMix mix;
    TestSound a = oneSecond(), b = oneSecond();
    EXPECT_TRUE(add(mix, channelFor(a), 10));
    EXPECT_TRUE(add(mix, channelFor(a), 10));
    EXPECT_FALSE(add(mix, channelFor(a, CSoundChannel::kNoMultiple), 10));
    EXPECT_TRUE(add(mix, channelFor(b, CSoundChannel::kNoMultiple), 10));
    EXPECT_EQ(mix.channelCount(), 3);
    EXPECT_FALSE(add(mix, channelFor(a, CSoundChannel::kStop), 10));
    EXPECT_EQ(mix.channelCount(), 1);
    EXPECT_FALSE(mix.isSoundPlaying(&a.definition));
    EXPECT_TRUE(mix.isSoundPlaying(&b.definition));
    EXPECT_FALSE(mix.addChannel(nullptr, 10));
}

// Stopping a movie stops the channels of its sounds and no others; a
// sound of no movie is nobody's to stop that way.
TEST(SoundMix, StoppingAMovieStopsOnlyItsChannels)
{
    TestMix mix;
    const int movieA = 0, movieB = 0;
    TestSound ofA = oneSecond(), ofB = oneSecond(), ofNone = oneSecond();
    ofA.definition.owner = &movieA;
    ofB.definition.owner = &movieB;
    for (TestSound* sound : { &ofA, &ofB, &ofA, &ofNone })
        ASSERT_TRUE(add(mix, channelFor(*sound), 10));
    mix.stopMovie(&movieA);
    EXPECT_EQ(mix.channelCount(), 2);
    EXPECT_FALSE(mix.isSoundPlaying(&ofA.definition));
    EXPECT_TRUE(mix.isSoundPlaying(&ofB.definition));
    mix.stopMovie(nullptr);
    EXPECT_EQ(mix.channelCount(), 2) << "channels of no movie are not every movie's";
    EXPECT_TRUE(mix.isSoundPlaying(&ofNone.definition));
}

// Contexts and timelines as the player gives them: a context is a domain
// number that reaches only its own domain, a timeline a pointer to its movie.
class SoundMixReach : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundMixHooks hooks;
        hooks.threadMovie = [](void* thread) -> const void* { return *static_cast<const int**>(thread); };
        hooks.mayAccess = [](const void* caller, const void* owner) {
            return *static_cast<const int*>(caller) == *static_cast<const int*>(owner);
        };
        setSoundMixHooks(hooks);
    }
    void TearDown() override { setSoundMixHooks({}); }

    CSoundChannel* channel(
        TestSound& sound, const void* owner, CorePlayer* player = reinterpret_cast<CorePlayer*>(1))
    {
        auto* made = new CSoundChannel(player, owner);
        made->sound = &sound.definition;
        return made;
    }
};

// A loaded movie's unloading stops what its sounds, its timelines and its
// code's Sounds play, and nothing of another movie.
TEST_F(SoundMixReach, StoppingWhatAMovieOwnsFindsEachTie)
{
    TestMix mix;
    const int loaded = 0, other = 0;
    const int loadedContext = 7, otherContext = 8;
    const int* timelineOfLoaded = &loaded;
    const int* timelineOfOther = &other;
    TestSound itsSound = oneSecond(), shared = oneSecond();
    itsSound.definition.owner = &loaded;
    CSoundChannel* byTimeline = channel(shared, &otherContext);
    byTimeline->transformThread = &timelineOfLoaded;
    CSoundChannel* untied = channel(shared, &otherContext);
    untied->transformThread = &timelineOfOther;
    for (CSoundChannel* made :
        { channel(itsSound, &otherContext), byTimeline, channel(shared, &loadedContext), untied })
        ASSERT_TRUE(add(mix, made, 10));
    mix.stopOwnedBy(&loaded, &loadedContext);
    EXPECT_EQ(mix.channelCount(), 1);
    EXPECT_EQ(mix.firstChannel(), untied);
    mix.stopOwnedBy(nullptr, nullptr);
    EXPECT_EQ(mix.channelCount(), 1);
}

// SoundMixer.stopAll stops the calling player's channels the caller may
// reach; the reach query sees every player's.
TEST_F(SoundMixReach, StopAllStopsOnlyWhatTheCallerMayReach)
{
    TestMix mix;
    const int mine = 1, theirs = 2;
    auto* otherPlayer = reinterpret_cast<CorePlayer*>(2);
    TestSound sound = oneSecond();
    CSoundChannel* kept = channel(sound, &theirs);
    CSoundChannel* elsewhere = channel(sound, &mine, otherPlayer);
    for (CSoundChannel* made : { channel(sound, &mine), kept, channel(sound, nullptr), elsewhere })
        ASSERT_TRUE(add(mix, made, 10));
    EXPECT_TRUE(mix.areSoundsInaccessible(&mine));
    EXPECT_FALSE(mix.areSoundsInaccessible(nullptr)) << "no context: nothing is guarded";
    mix.stopAccessible(&mine, reinterpret_cast<CorePlayer*>(1));
    EXPECT_EQ(mix.channelCount(), 2);
    EXPECT_TRUE(mix.firstChannel() == kept || mix.firstChannel() == elsewhere);
    EXPECT_TRUE(mix.areSoundsInaccessible(&mine));
    EXPECT_TRUE(mix.areSoundsInaccessible(&theirs));
    mix.stopAccessible(&theirs, reinterpret_cast<CorePlayer*>(1));
    EXPECT_EQ(mix.channelCount(), 1);
    EXPECT_FALSE(mix.areSoundsInaccessible(&mine));
}

TEST(SoundMixDevice, PauseAndResumeFollowTheChannelsPlayers)
{
    TestMix mix;
    TestSound sound = oneSecond();
    auto* mine = reinterpret_cast<CorePlayer*>(1);
    auto* other = reinterpret_cast<CorePlayer*>(2);
    CSoundChannel* first = channelFor(sound);
    ASSERT_TRUE(add(mix, first, 10));
    first->fadeIn = false;
    mix.pausePlayer(other);
    EXPECT_TRUE(mix.isOpen) << "no channel of the other player: nothing to pause";
    mix.pausePlayer(mine);
    EXPECT_FALSE(mix.isOpen);
    mix.resumePlayer(other);
    EXPECT_FALSE(mix.isOpen);
    mix.resumePlayer(mine);
    EXPECT_TRUE(mix.isOpen);
    EXPECT_TRUE(first->fadeIn);
    auto* theirs = new CSoundChannel(other);
    theirs->sound = &sound.definition;
    ASSERT_TRUE(add(mix, theirs, 10));
    mix.pausePlayer(mine);
    EXPECT_TRUE(mix.isOpen) << "another player's channel still plays";
    // After a destroy the mixer opens again for the next channel.
    mix.destroy();
    EXPECT_FALSE(mix.isOpen);
    EXPECT_TRUE(add(mix, channelFor(sound), 10));
    EXPECT_EQ(mix.bufferCount(), 2);
}

// Completions reach the hook once; stopped channels never do.
struct CompletionLog {
    static inline std::vector<CSoundChannel*> queued;
    static void queue(CorePlayer*, CSoundChannel* channel) { queued.push_back(channel); }
};

class SoundMixCompletion : public ::testing::Test {
protected:
    void SetUp() override
    {
        CompletionLog::queued.clear();
        SoundMixHooks hooks;
        hooks.queueCompletion = &CompletionLog::queue;
        setSoundMixHooks(hooks);
    }
    void TearDown() override
    {
        for (CSoundChannel* channel : CompletionLog::queued)
            channel->release();
        setSoundMixHooks({});
    }
};

TEST_F(SoundMixCompletion, ANaturalEndIsQueuedOnceAndAStopNever)
{
    TestMix mix;
    // 1,500 frames: ends inside the second buffer.
    TestSound sound(rawFormat(3, true, true), std::vector<uint8_t>(1500 * 4, 0));
    static int object;
    CSoundChannel* ending = channelFor(sound);
    ending->channelObject = &object;
    CSoundChannel* stopped = channelFor(sound);
    stopped->channelObject = &object;
    ASSERT_TRUE(add(mix, ending, 10));
    ASSERT_TRUE(add(mix, stopped, 10));
    stopped->stop();
    for (int i = 0; i < 4; ++i) {
        mix.mixNext();
        mix.purge();
    }
    ASSERT_EQ(CompletionLog::queued.size(), 1u);
    EXPECT_EQ(CompletionLog::queued[0], ending);
    EXPECT_TRUE(ending->completed);
    EXPECT_EQ(mix.channelCount(), 0);
}

// The feed of a test stream: blocks of silence, forever.
bool feedSilence(CSoundChannel* channel)
{
    channel->available = channel->sound->sampleCount;
    channel->decoder->start(channel->sound, true, false);
    return true;
}

TEST(SoundMixPosition, StreamPositionAddsAtMost63MsToThePlayedSamples)
{
    TestMix mix;
    // 22,050 Hz 16-bit mono blocks of 1,837 samples (a 12 fps stream).
    TestSound sound(rawFormat(2, true, false), std::vector<uint8_t>(1837 * 2, 0));
    sound.definition.samplesPerFrame = 1837;
    CSoundChannel* stream = channelFor(sound);
    stream->feed = &feedSilence;
    ASSERT_TRUE(mix.addChannel(stream, 10));
    EXPECT_EQ(stream->streamPosition(), 0);
    for (int i = 0; i < 8; ++i)
        mix.mixNext();
    // Credited: 7 buffers of 1,024 frames (the eighth is pending).
    mix.fillBuffer(0, false);
    ASSERT_EQ(stream->playedSamples, 8 * 1024);
    const int32_t played = (8 * 1024) >> 1;
    const auto framesAt = [&](int32_t ms) {
        mix.clock = stream->lastPlayedTime + ms;
        return stream->streamPosition();
    };
    EXPECT_EQ(framesAt(0), (played + 1837 / 2) / 1837);
    EXPECT_EQ(framesAt(63), (played + (63 * 44 >> 1) + 1837 / 2) / 1837);
    EXPECT_EQ(framesAt(5000), framesAt(63)) << "at most 63 ms beyond what played";
    mix.stopAll();
    EXPECT_EQ(stream->streamPosition(), 0) << "outside a mixer";
    stream->release();
}

int g_streamResets = 0;

TEST(SoundMixPosition, AStreamsChannelIsResetAsItStartsAndAStreamObjectsIsNoted)
{
    TestMix mix;
    TestSound sound(rawFormat(2, true, false), std::vector<uint8_t>(1837 * 2, 0));
    g_streamResets = 0;
    CSoundChannel* timeline = channelFor(sound);
    timeline->feed = &feedSilence;
    timeline->onReset = [](CSoundChannel&) { ++g_streamResets; };
    EXPECT_FALSE(mix.streamedAudio());
    ASSERT_TRUE(mix.addChannel(timeline, 10));
    EXPECT_EQ(g_streamResets, 1);
    EXPECT_FALSE(mix.streamedAudio()) << "a timeline's stream is no stream object's";
    int streamObject = 0;
    CSoundChannel* stream = channelFor(sound);
    stream->feed = &feedSilence;
    stream->netStream = &streamObject;
    ASSERT_TRUE(mix.addChannel(stream, 10));
    EXPECT_TRUE(mix.streamedAudio());
    mix.stopAll();
    EXPECT_TRUE(mix.streamedAudio()) << "kept for the mixer's life";
    timeline->release();
    stream->release();
}

} // namespace

// The platform's AAC decoder serves streams only: a timeline or event
// sound of AAC never starts, whatever the player's hook would supply.
TEST(SoundMixAdmission, AnAacSoundNeverStartsEvenWithThePlayersDecoder)
{
    SoundMixHooks hooks;
    hooks.createDecoder = [](CorePlayer*, uint32_t) -> std::unique_ptr<SoundDecoder> {
        return std::make_unique<RawPcmDecoder>();
    };
    setSoundMixHooks(hooks);
    struct Case {
        uint32_t codec;
        bool starts;
    };
    for (const Case& c : { Case { soundformat::kCodecAac, false }, Case { soundformat::kCodecRaw, true } }) {
        TestMix mix;
        TestSound sound((c.codec << 4) | rawFormat(3, true, true), std::vector<uint8_t>(4096, 0));
        EXPECT_EQ(add(mix, channelFor(sound), 10), c.starts) << c.codec;
    }
    setSoundMixHooks({});
}
