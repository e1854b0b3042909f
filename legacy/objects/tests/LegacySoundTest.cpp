// legacy/objects/tests/LegacySoundTest.cpp: the Sound class of older
// content through the dispatcher table: the transform of a clip and of the
// player, library sounds' duration and start, the ID3 mapping, a refused
// URL load, and "onSoundComplete" from a completed channel.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacySound.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "media/sound/SoundXform.h"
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

} // namespace legacysoundtest
