// legacy/objects/tests/LegacySoundTest.cpp: the Sound class of older
// content through the dispatcher table: the transform of a clip and of the
// player, library sounds' duration and start, the ID3 mapping, a refused
// URL load, "onSoundComplete" from a completed channel, and a URL sound
// loaded into its hidden timeline and played from there.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacySound.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "media/sound/SoundXform.h"
#include "net/access/SecurityContext.h"
#include "net/access/URLStream.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/legacy/PlayerMovieFactories.h"
#include "player/core/net/URLRequest.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/StreamSoundState.h"

#include <cstring>
#include <string>
#include <vector>

namespace legacysoundtest {

int g_calls = 0;
std::vector<bool> g_loaded;
void countCall(LegacyNativeCall& call)
{
    ++g_calls;
    if (call.argumentCount >= 1)
        g_loaded.push_back(call.player->valueToBoolean(call.arguments[0].resolved()));
}

class LegacySoundTest : public LegacyPlayerFixture {
protected:
    static constexpr uint32_t kSound = 500;

    ScriptAtom call(uint64_t id, LegacyScriptObject* self, std::vector<ScriptAtom> arguments = {})
    {
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(arguments.size());
        record.arguments = arguments.data();
        record.methodId = id;
        record.thisValue = object(self);
        findNativeDispatcher(kSound)(record);
        return record.result;
    }
    // new Sound(target), with a prototype of its own.
    LegacyScriptObject* sound(std::vector<ScriptAtom> arguments = {})
    {
        LegacyScriptObject* made = newObject();
        made->setProto(object(newObject()), 0);
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(arguments.size());
        record.arguments = arguments.data();
        record.methodId = 17;
        record.constructor = 1;
        record.thisValue = object(made);
        findNativeDispatcher(kSound)(record);
        return made;
    }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }
    // A sound character of the root movie exported under name.
    CharacterDefinition* librarySound(uint16_t id, const char* exportName, int rateCode, int32_t samples)
    {
        ScriptPlayer* movie = player()->rootMovie();
        CharacterDefinition* record = movie->defineCharacter(id, CharacterDefinition::kSound);
        record->soundFormat = uint8_t(0x30 | (rateCode << 2) | 2);
        record->soundDefinition.format = record->soundFormat;
        record->soundDefinition.sampleCount = samples;
        movie->exportCharacter(exportName, record);
        return record;
    }
};

TEST_F(LegacySoundTest, PanVolumeAndTransformOfAClipAndOfThePlayer)
{
    SObject* node = addClip(level0(), "box");
    LegacyScriptObject* s = sound({ string("_level0.box") });
    ASSERT_EQ(s->kind(), 9);
    const SoundXform& clipXform = node->thread()->getSoundStreamState().transform;
    struct Case {
        std::vector<double> argument;
        double pan;
        int32_t ll, rr;
    };
    for (const Case& c : std::vector<Case> { { { 30 }, 30, 70, 100 }, { { -30 }, -30, 100, 70 },
             { {}, 0, 100, 100 }, { { 100 }, 100, 0, 100 } }) {
        std::vector<ScriptAtom> arguments;
        for (double v : c.argument)
            arguments.push_back(number(v));
        call(3, s, arguments);
        EXPECT_EQ(numberOf(call(0, s)), c.pan);
        EXPECT_EQ(clipXform.leftToLeft, c.ll);
        EXPECT_EQ(clipXform.rightToRight, c.rr);
    }

    // Only the members given change; the getter reads all four.
    call(3, s);
    call(4, s, { object([&] {
        LegacyScriptObject* fields = newObject();
        fields->setMemberByName("ll", number(50), 0);
        return fields;
    }()) });
    EXPECT_EQ(clipXform, (SoundXform { 100, 50, 0, 0, 100 }));
    const ScriptAtom got = call(1, s);
    ASSERT_TRUE(got.isObject());
    for (auto [member, value] : { std::pair { "ll", 50 }, { "lr", 0 }, { "rr", 100 }, { "rl", 0 } })
        EXPECT_EQ(numberOf(get(got.objectValue(), member)), value) << member;

    call(5, s, { number(40) });
    EXPECT_EQ(numberOf(call(2, s)), 40);
    call(5, s);
    EXPECT_EQ(clipXform.volume, 0);
    // The player stayed as it was; a Sound of no clip sets the player's.
    EXPECT_EQ(player()->soundMixerTransform(), SoundXform {});
    LegacyScriptObject* global = sound();
    call(5, global, { number(60) });
    EXPECT_EQ(player()->soundMixerTransform().volume, 60);

    // A target that names no clip leaves the call without effect.
    LegacyScriptObject* lost = sound({ string("_level0.gone") });
    call(5, lost, { number(10) });
    EXPECT_TRUE(call(2, lost).isUndefined());
    // Methods other than the constructor need a Sound.
    EXPECT_TRUE(call(2, newObject()).isUndefined());
}

TEST_F(LegacySoundTest, AttachedLibrarySoundsHaveTheirDurationAndPosition)
{
    librarySound(5, "beep", 3, 44100);
    librarySound(6, "slow", 0, 5513);
    LegacyScriptObject* s = sound();
    EXPECT_TRUE(call(9, s).isUndefined());
    call(7, s, { string("beep") });
    EXPECT_EQ(numberOf(call(9, s)), 1000);
    EXPECT_EQ(numberOf(call(11, s)), 0);
    // 5,513 samples at 5.5 kHz: trunc(5513 * 8000 / 44100 + 0.5).
    call(7, s, { string("slow") });
    EXPECT_EQ(numberOf(call(9, s)), 1000);
    // The prototype now answers "duration" and "position" by their getters.
    LegacyScriptObject* proto = s->getProtoObject();
    ASSERT_TRUE(proto);
    EXPECT_TRUE(proto->findMemberByName("duration"));
    EXPECT_TRUE(proto->findMemberByName("id3"));
    // An unknown name attaches nothing.
    LegacyScriptObject* other = sound();
    call(7, other, { string("none") });
    EXPECT_TRUE(call(9, other).isUndefined());
}

std::vector<uint8_t> id3v1(bool withTrack)
{
    std::vector<uint8_t> tag(128, 0);
    std::memcpy(tag.data(), "TAG", 3);
    std::memcpy(tag.data() + 3, "Song  \t", 7);
    std::memcpy(tag.data() + 33, "Artist", 6);
    std::memcpy(tag.data() + 93, "1999", 4);
    std::memset(tag.data() + 97, 'c', 30);
    if (withTrack) {
        tag[125] = 0;
        tag[126] = 7;
    }
    tag[127] = 17;
    return tag;
}

// A version 2.3 tag of the frames (id, body).
std::vector<uint8_t> id3v2(const std::vector<std::pair<std::string, std::string>>& frames)
{
    std::vector<uint8_t> body;
    for (const auto& [id, text] : frames) {
        body.insert(body.end(), id.begin(), id.end());
        const uint32_t size = uint32_t(text.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            body.push_back(uint8_t(size >> shift));
        body.push_back(0);
        body.push_back(0);
        body.insert(body.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> tag { 'I', 'D', '3', 3, 0, 0 };
    const uint32_t size = uint32_t(body.size());
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(uint8_t((size >> shift) & 0x7F));
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

TEST_F(LegacySoundTest, Id3TagsMapToTheirScriptNames)
{
    const std::vector<uint8_t> tracked = id3v1(true);
    LegacyScriptObject* tags = legacyId3Object(player(), tracked.data(), nullptr, 0);
    ASSERT_TRUE(tags);
    EXPECT_EQ(text(get(tags, "songname")), "Song");
    EXPECT_EQ(text(get(tags, "artist")), "Artist");
    EXPECT_EQ(text(get(tags, "year")), "1999");
    EXPECT_EQ(text(get(tags, "track")), "7");
    EXPECT_EQ(text(get(tags, "comment")), std::string(28, 'c'));
    EXPECT_EQ(text(get(tags, "genre")), "17");
    const std::vector<uint8_t> untracked = id3v1(false);
    tags = legacyId3Object(player(), untracked.data(), nullptr, 0);
    EXPECT_EQ(text(get(tags, "comment")), std::string(30, 'c'));
    EXPECT_TRUE(get(tags, "track").isUndefined());

    // Comments: encoding, language, an empty description, then the text.
    const std::string first = std::string("\0eng\0", 5) + "first";
    const std::string second = std::string("\0eng\0", 5) + "second";
    const std::vector<uint8_t> v2 = id3v2({ { "TIT2", std::string("\0Title", 6) }, { "COMM", first },
        { "COMM", second }, { "TXXX", std::string("\0k\0v", 4) } });
    tags = legacyId3Object(player(), tracked.data(), v2.data(), uint32_t(v2.size()));
    ASSERT_TRUE(tags);
    EXPECT_EQ(text(get(tags, "songname")), "Title");
    EXPECT_EQ(text(get(tags, "TIT2")), "Title");
    EXPECT_EQ(text(get(tags, "comment")), "second");
    const ScriptAtom comments = get(tags, "COMM");
    ASSERT_TRUE(comments.isObject());
    ASSERT_EQ(comments.objectValue()->getLength(), 2);
    ScriptAtom element = ScriptAtom::undefined();
    comments.objectValue()->getElementAt(0, &element);
    EXPECT_EQ(text(element), "first");
    comments.objectValue()->getElementAt(1, &element);
    EXPECT_EQ(text(element), "second");
    // The version 1 values the tag did not replace stay.
    EXPECT_EQ(text(get(tags, "artist")), "Artist");

    // No tag at all, or bytes that are none: no object.
    EXPECT_EQ(legacyId3Object(player(), nullptr, nullptr, 0), nullptr);
    const uint8_t junk[] = { 'I', 'D', '3', 9, 9, 9 };
    EXPECT_EQ(legacyId3Object(player(), nullptr, junk, sizeof junk), nullptr);
}

TEST_F(LegacySoundTest, ARefusedSchemeCallsOnLoadFalseAndQueuesNothing)
{
    LegacyScriptObject* s = sound();
    s->setMemberByName("onLoad", object(nativeFunction(countCall)), 0);
    g_calls = 0;
    g_loaded.clear();
    call(13, s, { string("asfunction:trap") });
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_loaded, std::vector<bool> { false });
    EXPECT_EQ(player()->firstQueuedURLRequest(), nullptr);
    // The sound id is set all the same; no timeline counts bytes.
    EXPECT_TRUE(call(14, s).isUndefined());
}

TEST_F(LegacySoundTest, AStartedSoundCallsOnSoundCompleteOnce)
{
    SObject* node = addClip(level0(), "box");
    librarySound(5, "beep", 3, 44100);
    LegacyScriptObject* s = sound({ string("_level0.box") });
    s->setMemberByName("onSoundComplete", object(nativeFunction(countCall)), 0);
    call(7, s, { string("beep") });
    call(8, s, { number(0.5) });
    auto* record = static_cast<LegacySound*>(s->nativeData());
    ASSERT_EQ(record->channels.size(), 1u);
    CSoundChannel* channel = record->channels[0].get();
    EXPECT_EQ(channel->transformThread, node->thread());
    EXPECT_EQ(channel->inPoint, 22050);
    // The start offset is where the position counts from.
    EXPECT_EQ(numberOf(call(11, s)), 500);
    g_calls = 0;
    channel->completed = true;
    channel->stop();
    player()->dispatchSoundCompletions();
    EXPECT_EQ(g_calls, 1);
    player()->dispatchSoundCompletions();
    EXPECT_EQ(g_calls, 1);
}

// MPEG-1 layer III frames of 417 bytes (128 kbit/s, 44.1 kHz, mono,
// 1152 samples each), between an optional leading and trailing tag.
std::vector<uint8_t> mp3File(int frames, const std::vector<uint8_t>& lead, const std::vector<uint8_t>& trail)
{
    std::vector<uint8_t> out = lead;
    for (int i = 0; i < frames; ++i) {
        const uint8_t header[] = { 0xFF, 0xFB, 0x90, 0xC4 };
        out.insert(out.end(), header, header + 4);
        out.resize(out.size() + 413, 0);
    }
    out.insert(out.end(), trail.begin(), trail.end());
    return out;
}

int g_id3Calls = 0;
void countId3(LegacyNativeCall&)
{
    ++g_id3Calls;
}

class LegacySoundLoadTest : public LegacySoundTest {
protected:
    void SetUp() override
    {
        LegacySoundTest::SetUp();
        // The root's sandbox asks (held by the root movie); the call comes
        // from a user's tap, as a network load of a sound must.
        m_context = SecurityContext::create(gc(), "http://127.0.0.1/root.qmv", 8);
        player()->rootMovie()->setSecurityContext(m_context);
        player()->setUserEventActive(true);
        g_calls = 0;
        g_id3Calls = 0;
        g_loaded.clear();
    }
    LegacyScriptObject* listeningSound()
    {
        LegacyScriptObject* s = sound();
        s->setMemberByName("onLoad", object(nativeFunction(countCall)), 0);
        s->setMemberByName("onID3", object(nativeFunction(countId3)), 0);
        return s;
    }
    // loadSound(url[, true]) under the root's sandbox; the stream of the
    // request it queued (not yet fed).
    URLStream* load(LegacyScriptObject* s, bool streaming)
    {
        SecurityContextScope scope(player(), m_context);
        std::vector<ScriptAtom> arguments { string("http://127.0.0.1/tone.mp3") };
        if (streaming)
            arguments.push_back(ScriptAtom::boolean(true));
        call(13, s, arguments);
        URLRequest* request = player()->firstQueuedURLRequest();
        while (request && request->targetObject() != s)
            request = request->next;
        EXPECT_NE(request, nullptr);
        return request ? player()->processURLRequest(request, request->flags, true) : nullptr;
    }
    ScriptPlayer* timelineOf(LegacyScriptObject* s)
    {
        return player()->movieFactories().soundLoadTimeline(legacySoundLoadId(s));
    }
    SecurityContext* m_context = nullptr;
};

TEST_F(LegacySoundLoadTest, AServedMp3LoadsIntoItsTimelineAndPlaysThroughIt)
{
    const std::vector<uint8_t> v2 = id3v2({ { "TIT2", std::string("\0Title", 6) } });
    const std::vector<uint8_t> file = mp3File(200, v2, id3v1(true));
    struct Case {
        bool streaming;
        size_t chunk;
        double duration;
    };
    // An event sound counts every frame; a stream loses its last, which
    // no valid header follows (the trailing tag does).
    for (const Case& c : { Case { false, 0, 5224 }, Case { true, 1000, 5198 } }) {
        SCOPED_TRACE(c.streaming ? "streamed" : "event sound");
        g_calls = 0;
        g_id3Calls = 0;
        g_loaded.clear();
        LegacyScriptObject* s = listeningSound();
        URLStream* stream = load(s, c.streaming);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->flags & (URLRequest::kSound | URLRequest::kStreamedSound),
            uint32_t(c.streaming ? 0x1800 : 0x1000));
        EXPECT_TRUE(player()->runMemoryTransport(stream, file.data(), file.size(), c.chunk));
        ScriptPlayer* timeline = timelineOf(s);
        ASSERT_NE(timeline, nullptr);
        EXPECT_EQ(timeline->rootObject()->parent(), nullptr) << "no display node shows it";
        EXPECT_EQ(g_loaded, std::vector<bool> { true });
        // Both tags are gathered as they arrive; the second version's title
        // wins over the first's.
        EXPECT_GE(g_id3Calls, 1);
        const ScriptAtom tags = call(32, s);
        ASSERT_TRUE(tags.isObject());
        EXPECT_EQ(text(get(tags.objectValue(), "songname")), "Title");
        EXPECT_EQ(text(get(tags.objectValue(), "artist")), "Artist");
        EXPECT_EQ(numberOf(call(9, s)), c.duration);
        EXPECT_EQ(numberOf(call(15, s)), double(file.size()));
        EXPECT_EQ(numberOf(call(14, s)), double(file.size()));

        // Its volume is its timeline's alone.
        call(5, s, { number(40) });
        EXPECT_EQ(timeline->getSoundStreamState().transform.volume, 40);
        EXPECT_EQ(player()->soundMixerTransform().volume, 100);

        auto* record = static_cast<LegacySound*>(s->nativeData());
        if (!c.streaming) {
            call(8, s, { number(0.5) });
            ASSERT_EQ(record->channels.size(), 1u);
            EXPECT_EQ(record->channels[0].get()->transformThread, timeline);
            EXPECT_EQ(record->channels[0].get()->inPoint, 22050);
            EXPECT_EQ(numberOf(call(11, s)), 500);
        } else {
            // 2.5 s in frames of 1152 / 44.1 ms: frame 94, the position at
            // the start of frame 95.
            call(8, s, { number(2.5) });
            EXPECT_EQ(timeline->currentFrame(), 94);
            EXPECT_TRUE(timeline->isPlaying());
            EXPECT_NEAR(double(record->counter.get()), 95.0 * 1152, 1);
            EXPECT_EQ(numberOf(call(11, s)), 2482);
            // In frames of 100 ms the same start is frame 24, at 2.5 s.
            timeline->setFrameRate(10);
            call(8, s, { number(2.5) });
            EXPECT_EQ(timeline->currentFrame(), 24);
            EXPECT_EQ(record->counter.get(), 110250);
        }
        call(6, s);
        EXPECT_FALSE(timeline->isPlaying());
    }
}

TEST_F(LegacySoundLoadTest, WhatIsNoLoadedSoundGivesOnLoadFalse)
{
    const std::string page = "<html>not found</html>";
    const std::vector<uint8_t> noSound(page.begin(), page.end());
    // A body that holds no MP3 frame, a stream that failed, and the data of
    // a load the Sound has since replaced (which reaches no timeline).
    for (int kind : { 0, 1, 2 }) {
        SCOPED_TRACE(kind);
        g_calls = 0;
        g_loaded.clear();
        LegacyScriptObject* s = listeningSound();
        URLStream* stream = load(s, false);
        ASSERT_NE(stream, nullptr);
        if (kind == 0) {
            player()->runMemoryTransport(stream, noSound.data(), noSound.size(), 0);
            EXPECT_EQ(g_loaded, std::vector<bool> { false });
        } else if (kind == 1) {
            EXPECT_TRUE(player()->streamHeadersReceived(stream));
            player()->streamFailed(stream, 404);
            EXPECT_EQ(g_loaded, std::vector<bool> { false });
        } else {
            const int32_t first = legacySoundLoadId(s);
            URLStream* second = load(s, false);
            ASSERT_NE(second, nullptr);
            EXPECT_NE(legacySoundLoadId(s), first);
            const std::vector<uint8_t> file = mp3File(10, {}, {});
            EXPECT_FALSE(player()->runMemoryTransport(stream, file.data(), file.size(), 0));
            EXPECT_TRUE(g_loaded.empty());
            EXPECT_EQ(player()->movieFactories().soundLoadTimeline(first), nullptr);
            EXPECT_TRUE(player()->runMemoryTransport(second, file.data(), file.size(), 0));
            EXPECT_EQ(g_loaded, std::vector<bool> { true });
        }
    }
}

} // namespace legacysoundtest
