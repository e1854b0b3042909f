// player/movie/tests/SoundVideoTagsTest.cpp: sound definitions, event
// sounds, the stream sound that a timeline feeds and that paces it, and
// the frame index of video streams, on writer movies and the test mixer;
// no frame runs while a stream audio player's output stops.
#include "media/sound/SilentSoundMix.h"
#include "media/sound/StreamAudioPlayer.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/movie/StreamSoundState.h"
#include "player/movie/tests/TimelineSupport.h"
#include "tools/movie/MediaTags.h"

namespace {

using namespace timelinetest;
using qmvwriter::HeaderRule;
using qmvwriter::TagStream;

constexpr uint8_t kUncompressed22kStereo = 0x00 | 2 << 2 | 1 << 1 | 1;

// Without a platform the process's mixer is the silent one, played by hand.
SilentSoundMix& testMix()
{
    return dynamic_cast<SilentSoundMix&>(processSoundMix());
}

// The nth listed channel that is not a stream.
const CSoundChannel* eventChannel(int n)
{
    for (const CSoundChannel* channel = testMix().firstChannel(); channel; channel = channel->next)
        if (!channel->isStreamed() && n-- == 0)
            return channel;
    return nullptr;
}

class SoundVideoTagsTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        testMix().stopAll();
    }
    void TearDown() override
    {
        testMix().stopAll();
        LegacyPlayerFixture::TearDown();
    }
    std::unique_ptr<ScriptPlayer> play(const TagStream& tags, int frames = 1, uint32_t version = 10)
    {
        return playMovie(player(), tags, frames, version);
    }
    static void defineSound(TagStream& tags, uint16_t id, uint8_t format = 0x3E)
    {
        const uint8_t data[] = { 1, 2, 3, 4 };
        qmvwriter::appendDefineSound(tags, id, format, 2, data);
    }
    // A stream head of samplesPerFrame at 22 kHz, uncompressed.
    static void streamHead(TagStream& tags, uint16_t samplesPerFrame = 735)
    {
        qmvwriter::StreamHead head;
        head.streamFormat = kUncompressed22kStereo;
        head.playbackFormat = kUncompressed22kStereo;
        head.samplesPerFrame = samplesPerFrame;
        qmvwriter::appendSoundStreamHead(tags, head);
    }
    static void block(TagStream& tags, HeaderRule rule = HeaderRule::Long)
    {
        const uint8_t data[] = { 9, 9, 9, 9 };
        qmvwriter::appendSoundStreamBlock(tags, data, rule);
    }
};

TEST_F(SoundVideoTagsTest, UnplayableCompressionsRemoveTheDefinition)
{
    struct Case {
        uint8_t compression;
        bool kept;
    } const cases[] = { { 0, true }, { 2, true }, { 6, true }, { 8, true }, { 9, false }, { 10, false },
        { 11, true }, { 12, false }, { 15, false } };
    for (const Case& c : cases) {
        TagStream tags;
        defineSound(tags, 1, uint8_t(c.compression << 4 | 0x0E));
        tags.showFrame();
        auto movie = play(tags);
        SCOPED_TRACE(int(c.compression));
        EXPECT_EQ(movie->character(1) != nullptr, c.kept);
        EXPECT_FALSE(player()->abortFlag());
    }
}

TEST_F(SoundVideoTagsTest, SoundFieldsAndMp3SeekSamples)
{
    TagStream tags;
    const uint8_t mp3[] = { 0x34, 0x12, 0xAA, 0xBB };
    qmvwriter::appendDefineSound(tags, 1, 0x2E, 1152, mp3);
    defineSound(tags, 2);
    tags.showFrame();
    auto movie = play(tags);
    const CharacterDefinition* first = movie->character(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, CharacterDefinition::kSound);
    EXPECT_EQ(first->sampleCount, 1152u);
    EXPECT_EQ(first->seekSamples, 0x1234);
    EXPECT_EQ(first->length, 2);
    EXPECT_EQ(first->data[0], 0xAA);
    EXPECT_EQ(movie->character(2)->length, 4);
    EXPECT_FALSE(movie->character(2)->rawAudio);
}

TEST_F(SoundVideoTagsTest, SoundDataBeforeItsFieldsAborts)
{
    TagStream tags;
    const uint8_t shortSound[] = { 1, 0, 0x2E, 0, 0 };
    tags.appendRaw(14, shortSound);
    tags.showFrame();
    auto movie = play(tags);
    EXPECT_TRUE(player()->abortFlag());
}

// StartSound plays sounds only: not other characters, not missing ids, not
// in a muted movie.
TEST_F(SoundVideoTagsTest, StartSoundPlaysOnlySoundsOfAnUnmutedMovie)
{
    struct Case {
        const char* what;
        uint16_t id;
        bool muted;
        size_t playing;
    } const cases[] = {
        { "a sound", 1, false, 1 },
        { "a shape", 2, false, 0 },
        { "a missing id", 7, false, 0 },
        { "a muted movie", 1, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testMix().stopAll();
        TagStream tags;
        defineSound(tags, 1);
        defineShape(tags, 2);
        tags.showFrame();
        qmvwriter::appendStartSound(tags, c.id, {});
        tags.showFrame();
        auto movie = play(tags);
        movie->setSoundsMuted(c.muted);
        movie->advanceFrame();
        EXPECT_EQ(size_t(testMix().eventChannelCount()), c.playing);
        if (c.playing) {
            EXPECT_EQ(eventChannel(0)->sound->owner, movie.get()) << "the channel knows its movie";
        }
        EXPECT_FALSE(player()->abortFlag());
    }
}

// StartSound2 plays the sound bound to its class name in the movie's domain,
// as the VM binding answers; an unbound name or a legacy movie plays nothing.
class SoundClassBinding final : public QuietBinding {
public:
    CharacterDefinition* findCharacterForClass(ScriptPlayer* movie, const char* className) override
    {
        return std::string(className) == "Chime" ? movie->findCharacter(1) : nullptr;
    }
};

TEST_F(SoundVideoTagsTest, StartSound2PlaysTheSoundBoundToItsClass)
{
    player()->setVMBinding(std::make_unique<SoundClassBinding>());
    const struct {
        const char* className;
        bool tx3;
        size_t playing;
    } cases[] = { { "Chime", true, 1 }, { "Unbound", true, 0 }, { "Chime", false, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + (c.tx3 ? " tx3" : " legacy"));
        testMix().stopAll();
        TagStream tags;
        defineSound(tags, 1);
        tags.showFrame();
        qmvwriter::appendStartSound2(tags, c.className, {});
        tags.showFrame();
        auto movie = loadMovie(player(), movieBytes(tags, 10, c.tx3));
        movie->advanceFrame();
        movie->advanceFrame();
        EXPECT_EQ(size_t(testMix().eventChannelCount()), c.playing);
        EXPECT_FALSE(player()->abortFlag());
    }
}

// Every envelope point is read, so the next tag's record is read right;
// only eight are kept.
TEST_F(SoundVideoTagsTest, TwelveEnvelopePointsAreReadAndEightKept)
{
    TagStream tags;
    defineSound(tags, 1);
    defineSound(tags, 2);
    qmvwriter::SoundInfo many;
    many.envelope.emplace();
    for (uint32_t i = 0; i < 12; ++i)
        many.envelope->push_back({ i * 100, i, 12 - i });
    qmvwriter::appendStartSound(tags, 1, many);
    qmvwriter::SoundInfo looped;
    looped.loops = 3;
    qmvwriter::appendStartSound(tags, 2, looped);
    tags.showFrame();
    auto movie = play(tags);
    ASSERT_EQ(size_t(testMix().eventChannelCount()), 2u);
    const CSoundChannel* first = eventChannel(0);
    EXPECT_EQ(first->envelope.pointCount, 8);
    EXPECT_EQ(first->envelope.points[7].position44, 700u);
    EXPECT_EQ(eventChannel(1)->loops, 3);
    EXPECT_EQ(eventChannel(1)->sound, &movie->character(2)->soundDefinition);
}

TEST_F(SoundVideoTagsTest, AStreamStartingAtFrameTenStartsAtItsSample)
{
    TagStream tags;
    streamHead(tags, 735);
    for (int i = 0; i < 11; ++i)
        tags.showFrame();
    block(tags);
    tags.showFrame();
    auto movie = play(tags, 12);
    const StreamSoundState* state = movie->soundStreamState();
    ASSERT_TRUE(state && state->channel);
    EXPECT_EQ(state->startFrame, 10);
    EXPECT_EQ(state->definition.samplesPerFrame, 735);
    EXPECT_EQ(state->definition.format, kUncompressed22kStereo);
    EXPECT_EQ(state->framesFed, 10);
    EXPECT_EQ(state->channel->mixer, &processSoundMix());
    ASSERT_EQ(player()->threadRegistry().streamSoundThreads().size(), 1u);
    EXPECT_EQ(player()->threadRegistry().streamSoundThreads()[0], movie.get());
}

// The feeder hands one frame's blocks at a time, reading from the block's
// own header whichever form it has.
TEST_F(SoundVideoTagsTest, TheFeederReadsBlocksFrameByFrame)
{
    for (const HeaderRule rule : { HeaderRule::Long, HeaderRule::Short }) {
        SCOPED_TRACE(rule == HeaderRule::Long ? "long headers" : "short headers");
        testMix().stopAll();
        TagStream tags;
        streamHead(tags, 100);
        block(tags, rule);
        tags.showFrame();
        block(tags, rule);
        tags.showFrame();
        auto movie = play(tags, 1);
        StreamSoundState* state = movie->soundStreamState();
        ASSERT_TRUE(state && state->channel);
        EXPECT_TRUE(movie->feedStreamSound());
        const uint8_t* firstBlock = state->definition.data;
        ASSERT_NE(firstBlock, nullptr);
        EXPECT_EQ(state->definition.dataLength, 4);
        EXPECT_EQ(firstBlock[0], 9);
        EXPECT_EQ(state->channel->available, 100);
        EXPECT_EQ(state->framesFed, 0);
        EXPECT_TRUE(movie->feedStreamSound());
        EXPECT_NE(state->definition.data, firstBlock) << "the next frame's block";
        EXPECT_EQ(state->framesFed, 1);
        // The End tag ends the stream.
        EXPECT_TRUE(movie->feedStreamSound());
        EXPECT_TRUE(state->ended);
        EXPECT_FALSE(movie->feedStreamSound());
        EXPECT_FALSE(player()->abortFlag());
    }
}

// The frame driver holds a timeline whose stream sound lags behind it.
TEST_F(SoundVideoTagsTest, ALateStreamHoldsItsTimelineBack)
{
    TagStream tags;
    streamHead(tags, 100);
    for (int i = 0; i < 6; ++i) {
        block(tags);
        tags.showFrame();
    }
    auto movie = loadMovie(player(), movieBytes(tags));
    movie->setFlag(ScriptThread::kLoop, false);
    movie->advanceFrame();
    ASSERT_TRUE(movie->soundStreamState() && movie->soundStreamState()->channel);
    // The sound stands at frame 0: the timeline may show frame 0 only.
    EXPECT_EQ(movie->currentFrame(), 0);
    EXPECT_TRUE(movie->streamSoundAllowsAdvance());
    movie->advanceFrame();
    EXPECT_EQ(movie->currentFrame(), 1);
    EXPECT_FALSE(movie->streamSoundAllowsAdvance());
    // A played buffer (1,024 samples at 44.1 kHz, five frames of sound)
    // lets it go on; it is credited when the device hands it back.
    testMix().pump(3);
    EXPECT_TRUE(movie->streamSoundAllowsAdvance());
    EXPECT_EQ(movie->soundStreamState()->channel->playedSamples, 1024);
    // Stopping the timeline stops and releases its stream.
    movie->stop();
    EXPECT_FALSE(movie->soundStreamState()->channel);
    EXPECT_EQ(size_t(testMix().streamChannelCount()), 0u);
    EXPECT_TRUE(player()->threadRegistry().streamSoundThreads().empty());
    EXPECT_TRUE(movie->streamSoundAllowsAdvance());
}

// The frame driver's timeline step skips a timeline held by its stream
// sound for as long as the sound stands, and moves it once the sound does.
TEST_F(SoundVideoTagsTest, TheFrameDriverSkipsAHeldTimeline)
{
    TagStream tags;
    streamHead(tags, 100);
    for (int i = 0; i < 20; ++i) {
        block(tags);
        tags.showFrame();
    }
    auto movie = loadMovie(player(), movieBytes(tags));
    movie->setFlag(ScriptThread::kLoop, false);
    player()->setMovieReady(true);
    for (int i = 0; i < 8; ++i) {
        player()->doPlay(false);
        EXPECT_EQ(movie->currentFrame(), 0) << "tick " << i;
    }
    testMix().pump(3);
    player()->doPlay(false);
    EXPECT_GT(movie->currentFrame(), 0);
}

// Through the frame driver: the pump runs the timeline of a synchronised
// stream as many frames as it is behind its sound, and none while the
// sound has not reached its frame.
TEST_F(SoundVideoTagsTest, TheFrameDriverKeepsATimelineToItsSound)
{
    TagStream tags;
    streamHead(tags, 100);
    for (int i = 0; i < 20; ++i) {
        block(tags);
        tags.showFrame();
    }
    auto movie = loadMovie(player(), movieBytes(tags));
    movie->setFlag(ScriptThread::kLoop, false);
    player()->setMovieReady(true);
    for (int i = 0; i < 4; ++i)
        player()->doPlay(false);
    EXPECT_EQ(movie->currentFrame(), 0) << "the sound stands at frame 0";
    // One buffer played: 512 samples at 22 kHz, five frames of 100.
    testMix().pump(3);
    ASSERT_EQ(movie->soundStreamState()->channel->streamPosition(), 5);
    player()->doPlay(false);
    EXPECT_EQ(movie->currentFrame(), 5) << "caught up in one tick";
    player()->doPlay(false);
    EXPECT_EQ(movie->currentFrame(), 5);
}

// Muted movies, silent timelines and compressions above 6 play no stream.
TEST_F(SoundVideoTagsTest, StreamsThatDoNotStart)
{
    struct Case {
        const char* what;
        uint8_t format;
        bool muted;
    } const cases[] = { { "compression 7", 0x7E, false }, { "a muted movie", kUncompressed22kStereo, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TagStream tags;
        qmvwriter::StreamHead head;
        head.streamFormat = c.format;
        head.samplesPerFrame = 100;
        qmvwriter::appendSoundStreamHead(tags, head);
        tags.showFrame();
        block(tags);
        tags.showFrame();
        auto movie = play(tags, 1);
        movie->setSoundsMuted(c.muted);
        movie->advanceFrame();
        ASSERT_NE(movie->soundStreamState(), nullptr);
        EXPECT_FALSE(movie->soundStreamState()->channel);
        EXPECT_EQ(size_t(testMix().streamChannelCount()), 0u);
    }
}

TEST_F(SoundVideoTagsTest, StoppingTheMovieClockStopsStreams)
{
    TagStream tags;
    streamHead(tags, 100);
    block(tags);
    tags.showFrame();
    tags.showFrame();
    auto movie = play(tags, 1);
    ASSERT_EQ(size_t(testMix().streamChannelCount()), 1u);
    player()->setMovieReady(true);
    player()->startMovieClock();
    ASSERT_TRUE(player()->movieClockStarted());
    player()->stopMovieClock();
    EXPECT_EQ(size_t(testMix().streamChannelCount()), 0u);
    EXPECT_TRUE(player()->threadRegistry().streamSoundThreads().empty());
}

TEST_F(SoundVideoTagsTest, VideoFramesFillTheirEntryModuloTheFrameCount)
{
    TagStream tags;
    qmvwriter::VideoStream stream;
    stream.id = 1;
    stream.frameCount = 5;
    stream.width = 32;
    stream.height = 24;
    stream.flags = 0x07;
    qmvwriter::appendDefineVideoStream(tags, stream);
    stream.id = 2;
    stream.frameCount = 0;
    qmvwriter::appendDefineVideoStream(tags, stream);
    const uint8_t frame[] = { 0xAB, 0xCD, 0xEF };
    qmvwriter::appendVideoFrame(tags, 1, 7, frame);
    qmvwriter::appendVideoFrame(tags, 2, 0, frame);
    defineShape(tags, 3);
    qmvwriter::appendVideoFrame(tags, 3, 0, frame);
    tags.showFrame();
    auto movie = play(tags);
    EXPECT_FALSE(player()->abortFlag());
    const CharacterDefinition* video = movie->character(1);
    ASSERT_EQ(video->videoFrameData.size(), 5u);
    EXPECT_EQ(video->bounds.xmax, 640);
    EXPECT_EQ(video->bounds.ymax, 480);
    EXPECT_EQ(video->videoFlags, 0x06);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(video->videoFrameData[i] != nullptr, i == 2) << i;
    EXPECT_EQ(video->videoFrameLength[2], 3);
    EXPECT_EQ(video->videoFrameData[2][0], 0xAB);
    EXPECT_TRUE(movie->character(2)->videoFrameData.empty());
}

// An output that notes whether the frame gate was closed while it stopped.
class StopWatchOutput final : public StreamAudioOutput {
public:
    bool open() override { return true; }
    void stop() override { blockedAtStop.push_back(player->frameBlocked()); }
    void close() override { }
    void pause() override { }
    void resume() override { }
    bool isPaused() const override { return false; }
    void enqueue(AudioBufferNode*) override { }

    static inline CorePlayer* player = nullptr;
    static inline std::vector<bool> blockedAtStop;
};

TEST_F(SoundVideoTagsTest, NoFrameRunsWhileAStreamPlayersOutputStops)
{
    StopWatchOutput::player = player();
    StopWatchOutput::blockedAtStop.clear();
    setStreamOutputFactory([](StreamAudioPlayer&) -> std::unique_ptr<StreamAudioOutput> {
        return std::make_unique<StopWatchOutput>();
    });
    {
        StreamAudioPlayer stream(player(), nullptr);
        ASSERT_FALSE(player()->frameBlocked());
        stream.reset(true);
        EXPECT_FALSE(player()->frameBlocked()) << "frames run again after";
        // A block already up stays up.
        player()->setFrameBlocked(true);
        stream.reset(true);
        EXPECT_TRUE(player()->frameBlocked());
        player()->setFrameBlocked(false);
    }
    setStreamOutputFactory(nullptr);
    // Both resets and the destructor's.
    EXPECT_EQ(StopWatchOutput::blockedAtStop, std::vector<bool>(3, true));
}

} // namespace
