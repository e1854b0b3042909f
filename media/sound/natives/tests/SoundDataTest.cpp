// media/sound/natives/tests/SoundDataTest.cpp: sound data as script moves
// it: PCM and MP3 from byte arrays, extract, script-fed sounds, the ID3
// tags of both versions, a download's start and length, and the loads a
// sound refuses.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/ByteArray.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Sound.h"
#include "gen/platform/URLRequest.h"
#include "media/sound/CSoundChannel.h"
#include "media/sound/DynamicSoundSource.h"
#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMix.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "media/sound/natives/SoundObject.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/events/tests/EventTestObjects.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

// Builds PCM, MP3 frames and ID3 tags in memory, gives them to a Sound through its natives, and
// checks the resulting definition, the bytes extract writes, the properties of id3 or the events
// raised. Downloads are played out by calling beginDownload and appendData by hand, without a
// network. Some results depend on the content version of the calling code, so those tests make a
// toplevel of that version and push its code context before the call.
class SoundDataTest : public PlayerCoreFixture {
protected:
    // A toplevel whose code is content of version.
    PlayerToplevel* toplevelOfVersion(int version)
    {
        // The fixture's address serves as the domain, so the toplevels made here share one domain
        // and differ only in version.
        auto* security = SecurityContext::create(core()->gc(), this, version);
        keep(security);
        PlayerToplevel* toplevel = core()->newToplevel(security, 100);
        keep(toplevel);
        return toplevel;
    }
    SoundObject* newSound(PlayerToplevel* toplevel)
    {
        ClassClosure* type = toplevel->platformClass(platformlib::classes::Sound);
        Atom argv[1] = { type->toAtom() };
        return atomPointer<SoundObject>(type->construct(0, argv));
    }
    ByteArrayObject* newBytes(PlayerToplevel* toplevel, const std::vector<uint8_t>& content = {})
    {
        Atom noArgs[1] = { kNullObjectAtom };
        auto* bytes = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel, 0, noArgs));
        // Set before anything is written, since writeFloat in floats and in the tests follows the
        // array's byte order.
        bytes->setEndian(str("littleEndian"));
        for (uint8_t b : content)
            bytes->writeByte(b);
        // Writing leaves the position at the end, while a load reads from the current position on.
        bytes->setPosition(0);
        return bytes;
    }
    ByteArrayObject* floats(PlayerToplevel* toplevel, const std::vector<float>& values)
    {
        ByteArrayObject* bytes = newBytes(toplevel);
        for (float v : values)
            bytes->writeFloat(v);
        bytes->setPosition(0);
        return bytes;
    }
    // The error id what raises, 0 when it raises nothing.
    static int32_t raised(const std::function<void()>& what)
    {
        try {
            what();
        } catch (const ScriptException& e) {
            return errorIdOf(e);
        }
        return 0;
    }
    static int16_t frameAt(const SoundObject* sound, int32_t frame, int side)
    {
        int16_t value;
        // A converted frame is 4 bytes, left then right: frame 200 on the right starts at byte 4 *
        // 200 + 2 = 802. The copy avoids reading an int16_t through a byte pointer. The sound must
        // have data.
        std::memcpy(&value, sound->definition().data + 4 * size_t(frame) + 2 * size_t(side), 2);
        return value;
    }
    static CSoundChannel* listedChannelOf(SoundChannelObject* object)
    {
        // The mixer's list is the only way from a script channel to its mixer channel; a stopped
        // one is no longer found.
        for (CSoundChannel* c = processSoundMix().firstChannel(); c; c = c->next)
            if (c->channelObject == object)
                return c;
        return nullptr;
    }
};

// MPEG-2 layer III at 22,050 Hz, 64 kbit/s, mono: 576 samples a frame.
std::vector<uint8_t> mp3Frames22k(int count)
{
    const uint8_t header[4] = { 0xFF, 0xF3, 0x80, 0xC0 };
    Mp3FrameHeader parsed;
    // Checks the header against the parser first, as the frame length used below comes from what
    // it parsed.
    EXPECT_TRUE(parseMp3FrameHeader(header, &parsed));
    EXPECT_EQ(parsed.sampleRate, 22050);
    std::vector<uint8_t> frames;
    for (int i = 0; i < count; ++i) {
        frames.insert(frames.end(), header, header + 4);
        // The parsed length includes the 4 header bytes just added, so the frame is filled up with
        // length - 4 zeros and the next header falls exactly where a frame walk looks for it.
        frames.resize(frames.size() + size_t(parsed.lengthBytes()) - 4);
    }
    return frames;
}

// A version 2.3 tag of the frames given as (id, body).
std::vector<uint8_t> id3v23(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& frames)
{
    std::vector<uint8_t> body;
    for (const auto& [id, content] : frames) {
        body.insert(body.end(), id.begin(), id.end());
        const uint32_t size = uint32_t(content.size());
        // Version 2.3 writes a frame's size as four plain bytes, highest first, counting the
        // content without the 10-byte frame header: 7 bytes of content give 0, 0, 0, 7.
        for (int shift = 24; shift >= 0; shift -= 8)
            body.push_back(uint8_t(size >> shift));
        // Two flag bytes, with no flag set.
        body.push_back(0);
        body.push_back(0);
        body.insert(body.end(), content.begin(), content.end());
    }
    std::vector<uint8_t> tag = { 'I', 'D', '3', 3, 0, 0 };
    const uint32_t size = uint32_t(body.size());
    // The tag's own size uses only 7 bits of each byte, unlike the frame sizes: a body of 200
    // bytes gives 0, 0, 1, 72, as 128 + 72 = 200. It leaves out the tag's 10-byte header.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(uint8_t((size >> shift) & 0x7F));
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

std::string textOfProperty(PlayerToplevel* toplevel, ScriptObject* info, const char* name)
{
    const Atom value
        = toplevel->getPublicProperty(info->toAtom(), toplevel->core()->internStringLatin1(name));
    // A missing property or one that is not a string becomes a marker text, so the comparison
    // fails with a readable message.
    return atomIsString(value) ? textOf(atomPointer<String>(value)) : "<none>";
}

TEST_F(SoundDataTest, LoadPcmConvertsTo44kStereoAndChecksItsArguments)
{
    PlayerToplevel* toplevel = newToplevel();
    // 22,050 Hz mono: twice the frames, through the 4-phase filter.
    std::vector<float> ramp(200);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(std::sin(0.05 * double(i)) * 0.5);
    SoundObject* half = newSound(toplevel);
    half->loadPCMFromByteArray(floats(toplevel, ramp), 200, str("float"), false, 22050);
    // 200 frames at half the output rate become 400, each of 4 bytes, which is the 1,600 below.
    EXPECT_EQ(half->definition().sampleCount, 400);
    EXPECT_EQ(half->definition().dataLength, 1600);
    EXPECT_NEAR(half->getLength(), 400 / 44.1, 1e-9);
    EXPECT_EQ(frameAt(half, 200, 0), frameAt(half, 200, 1)) << "mono on both sides";
    // Equal sides alone would also hold for silence, so the frame must not be zero.
    EXPECT_NE(frameAt(half, 200, 0), 0);

    // 44,100 Hz: a copy 31 frames late.
    std::vector<float> stereo;
    // Every frame has its own value and the right side is the negative of the left, so a shifted
    // frame or swapped sides would be noticed.
    for (int i = 0; i < 64; ++i) {
        stereo.push_back(float(i + 1) / 100);
        stereo.push_back(-float(i + 1) / 100);
    }
    SoundObject* same = newSound(toplevel);
    same->loadPCMFromByteArray(floats(toplevel, stereo), 64, str("float"), true, 44100);
    // The count stays 64 although the audio comes 31 frames late, so the last 31 input frames do
    // not fit and are dropped.
    ASSERT_EQ(same->definition().sampleCount, 64);
    for (int f = 0; f < 31; ++f)
        ASSERT_EQ(frameAt(same, f, 0), 0) << f;
    for (int f = 31; f < 64; ++f) {
        // Output frame 31 holds input frame 0: 0.01 * 32767 = 327.67, rounded to 328.
        ASSERT_EQ(frameAt(same, f, 0), int16_t(std::lround(stereo[2 * size_t(f - 31)] * 32767.0))) << f;
        ASSERT_EQ(frameAt(same, f, 1), int16_t(std::lround(stereo[2 * size_t(f - 31) + 1] * 32767.0))) << f;
    }

    struct Case {
        double rate;
        uint32_t samples;
        const char* format;
        int32_t error;
    };
    // The source is 16 floats, 64 bytes. As stereo that holds 8 float frames of 8 bytes, so 9 are
    // refused, or 16 short frames of 4 bytes, so 16 just fit. A rate of 96,000 is accepted and
    // 96,001 is not.
    for (const Case c :
        { Case { 96001, 8, "float", 2084 }, Case { 1, 8, "float", 2084 }, Case { 96000, 8, "float", 0 },
            Case { 44100, 0, "float", 2084 }, Case { 44100, 9, "float", 2084 },
            Case { 44100, 16, "short", 0 }, Case { 44100, 8, "double", 2005 } }) {
        // A sound can be loaded only once, so each case needs its own.
        SoundObject* sound = newSound(toplevel);
        EXPECT_EQ(raised([&] {
            sound->loadPCMFromByteArray(
                floats(toplevel, std::vector<float>(16, 0.25f)), c.samples, str(c.format), true, c.rate);
        }),
            c.error)
            << c.rate << " " << c.samples << " " << c.format;
    }
    SoundObject* sound = newSound(toplevel);
    EXPECT_EQ(raised([&] { sound->loadPCMFromByteArray(nullptr, 1, str("float"), true, 44100); }), 2007);
    // The array is empty as well, but the null format is what gets reported, so null arguments are
    // checked before the length.
    EXPECT_EQ(
        raised([&] { sound->loadPCMFromByteArray(newBytes(toplevel), 1, nullptr, true, 44100); }), 2007);
}

// Content before version 21 loading more than a buffer holds is ignored;
// from 21, more than 1,800 s is refused.
TEST_F(SoundDataTest, LoadPcmLimitsItsLengthByContentVersion)
{
    PlayerToplevel* older = toplevelOfVersion(20);
    SoundObject* ignored = newSound(older);
    {
        // The limit goes by the version of the calling code, so the load has to run in the older
        // content's context.
        CodeContextFrameGuard frame(core(), older->codeContext());
        EXPECT_EQ(raised([&] {
            ignored->loadPCMFromByteArray(
                newBytes(older, { 0, 0, 0, 0 }), 134217728, str("float"), false, 44100);
        }),
            0);
    }
    // No error alone would look like a successful load; the null data shows that the call did
    // nothing.
    EXPECT_EQ(ignored->definition().data, nullptr);
    // This array, like the one above, holds 4 bytes, far fewer than the samples asked for. The
    // answer is still not 2084, so the limit on length is applied before the array's size is
    // checked.
    PlayerToplevel* newer = toplevelOfVersion(21);
    SoundObject* refused = newSound(newer);
    CodeContextFrameGuard frame(core(), newer->codeContext());
    EXPECT_EQ(raised([&] {
        refused->loadPCMFromByteArray(
            newBytes(newer, { 0, 0, 0, 0 }), 1800 * 44100, str("float"), false, 44100);
    }),
        3767);
}

TEST_F(SoundDataTest, ExtractWritesFloatPairsAt44k)
{
    PlayerToplevel* toplevel = newToplevel();
    SoundObject* sound = newSound(toplevel);
    // One second of 22,050 Hz 16-bit mono, little-endian: a ramp.
    std::vector<int16_t> data(22050);
    // The ramp starts again every 1,000 samples; its highest value, 999 * 16 = 15,984, fits in 16
    // bits.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = int16_t(int(i % 1000) * 16);
    SoundDefinition& definition = sound->definition();
    definition.format = (soundformat::kCodecRawLittleEndian << 4) | (2u << 2) | soundformat::kSixteenBit;
    definition.sampleCount = int32_t(data.size());
    definition.setData(reinterpret_cast<const uint8_t*>(data.data()), int32_t(data.size() * 2));
    ByteArrayObject* target = newBytes(toplevel);
    // Lengths and results count output frames at 44.1 kHz, so 4,410 frames use up 2,205 source
    // samples.
    EXPECT_EQ(sound->extract(target, 4410, 0), 4410);
    // An output frame is two floats, 8 bytes.
    ASSERT_EQ(target->getLength(), 4410u * 8);
    target->setPosition(0);
    // Each source sample is read four times: two output frames for the doubled rate, with two
    // sides each.
    for (int decoded = 0; decoded < 2205; ++decoded)
        for (int copy = 0; copy < 4; ++copy)
            ASSERT_FLOAT_EQ(float(target->readFloat()), float(data[size_t(decoded)] / 32768.0)) << decoded;
    // On from where it stopped, then from an explicit start.
    EXPECT_EQ(sound->extract(target, 2, -1), 2);
    // extract appends to the target, so the two new frames are its last 16 bytes.
    target->setPosition(target->getLength() - 16);
    EXPECT_FLOAT_EQ(float(target->readFloat()), float(data[2205] / 32768.0));
    // The start is counted in the sound's own samples, not in output frames: 21,000 is source
    // sample 21,000. Both output frames come from that one sample, so the last 8 bytes already
    // show it.
    EXPECT_EQ(sound->extract(target, 2, 21000), 2);
    target->setPosition(target->getLength() - 8);
    EXPECT_FLOAT_EQ(float(target->readFloat()), float(data[21000] / 32768.0));
    // A null target, a length of 0 and a sound without data all give 0 instead of an error.
    EXPECT_EQ(sound->extract(nullptr, 10, 0), 0);
    EXPECT_EQ(sound->extract(target, 0, 0), 0);
    EXPECT_EQ(newSound(toplevel)->extract(target, 10, 0), 0) << "no data";
}

// A "sampleData" listener writing 2,048 frames keeps the sound going; one
// of fewer ends it; one of more than 65,536 bytes is refused.
TEST_F(SoundDataTest, AScriptFedSoundAsksItsListenersUntilAShortDelivery)
{
    PlayerToplevel* toplevel = newToplevel();
    SoundObject* sound = newSound(toplevel);
    EXPECT_EQ(raised([&] { sound->play(0, 0, nullptr); }), 2068) << "no listener yet";
    // Captured by reference, so changing it later changes how much the same listener delivers at
    // its next call.
    int32_t framesPerCall = 2048;
    int calls = 0;
    double lastPosition = -1;
    VTable* functionVTable = toplevel->builtinClass(builtinlib::classes::Function)->ivtable();
    TestListener* listener = newTestListener(functionVTable, [&](EventObject* event) {
        ++calls;
        auto* bytes = atomPointer<ByteArrayObject>(toplevel->getPublicProperty(event->toAtom(), str("data")));
        lastPosition = core()->atomToNumber(toplevel->getPublicProperty(event->toAtom(), str("position")));
        for (int32_t i = 0; i < framesPerCall; ++i) {
            bytes->writeFloat(0.5);
            bytes->writeFloat(-0.5);
        }
    });
    keep(listener);
    sound->addEventListener(str("sampleData"), listener, false, 0, false);

    // The loop count of 3 is there to be ignored, which the check on loops below shows.
    SoundChannelObject* channel = sound->play(0, 3, nullptr);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(sound->isDynamic());
    // 271 is (16 << 4) + 15, and the 15 holds rate index 3 with both low bits set.
    EXPECT_EQ(sound->definition().format, 271u);
    CSoundChannel* listed = listedChannelOf(channel);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->loops, 0) << "a script-fed sound plays once";
    auto* source = dynamic_cast<DynamicSoundSource*>(listed->decoder.get());
    ASSERT_NE(source, nullptr);
    // The listener has already run when play returns, so the channel starts with samples.
    EXPECT_GE(calls, 1);
    EXPECT_EQ(lastPosition, 0);
    EXPECT_FALSE(source->ended());
    int16_t first[2];
    // Takes one frame of two 16-bit values out of the buffer.
    ASSERT_EQ(source->decode(reinterpret_cast<uint8_t*>(first), 1), 1);
    EXPECT_EQ(first[0], 16384);
    EXPECT_EQ(first[1], -16384);

    // Drained: asked again, and a short delivery ends it.
    source->decode(nullptr, source->bufferedSamples());
    // One frame fewer than the 2,048 that keep a sound going.
    framesPerCall = 2047;
    const int before = calls;
    channel->fillFromScript();
    // Exactly one more call: after a short delivery the listener is not asked again.
    EXPECT_EQ(calls, before + 1);
    EXPECT_TRUE(source->ended());
    // The short delivery is still kept and can be played, although the source has ended.
    EXPECT_EQ(source->bufferedSamples(), 2047);
    channel->stop();

    // 65,544 bytes at once: RangeError 2004, and the sound ends.
    SoundObject* greedy = newSound(toplevel);
    // Back to a full delivery before play, as play asks the listener at once and a short answer
    // would end this sound early.
    framesPerCall = 2048;
    greedy->addEventListener(str("sampleData"), listener, false, 0, false);
    SoundChannelObject* second = greedy->play(0, 0, nullptr);
    ASSERT_NE(second, nullptr);
    auto* greedySource = dynamic_cast<DynamicSoundSource*>(listedChannelOf(second)->decoder.get());
    greedySource->decode(nullptr, greedySource->bufferedSamples());
    // 65,544 / 8 = 8,193 frames, one more than the 8,192 that fill 65,536 bytes.
    framesPerCall = 65544 / 8;
    EXPECT_EQ(raised([&] { second->fillFromScript(); }), 2004);
    // The error reaches the caller, and the source is marked as ended all the same.
    EXPECT_TRUE(greedySource->ended());
    second->stop();
}

TEST_F(SoundDataTest, TheId3TagsOfBothVersionsBecomeProperties)
{
    PlayerToplevel* toplevel = newToplevel();
    // A leading 1 marks UTF-16 with a byte order mark, a leading 0 Latin-1. COMM has a language
    // and a description before its text, TXXX a description before its value, and only the last
    // part should show up in the properties.
    const std::vector<uint8_t> tag = id3v23({
        { "TIT2", { 1, 0xFF, 0xFE, 'A', 0, 0, 0 } },
        { "TPE1", { 1, 0xFE, 0xFF, 0, 'A' } },
        { "COMM", { 0, 'e', 'n', 'g', 'd', 0, 'x' } },
        { "TXXX", { 0, 'k', 0, 'v' } },
    });
    std::vector<uint8_t> data = tag;
    const std::vector<uint8_t> frames = mp3Frames22k(4);
    data.insert(data.end(), frames.begin(), frames.end());
    // A version 1 block: byte 125 zero, so byte 126 is the track.
    std::vector<uint8_t> block(128, 0);
    std::memcpy(block.data(), "TAGOld Title", 12);
    // The two trailing spaces are there to be trimmed when the block is read.
    std::memcpy(block.data() + 33, "Someone  ", 9);
    // Fills all 28 bytes, 97 to 124, right up to the zero at 125, so the text has no terminator of
    // its own within the field.
    std::memcpy(block.data() + 97, "a comment of twenty-eight ch", 28);
    block[126] = 7;
    block[127] = 12;
    data.insert(data.end(), block.begin(), block.end());

    SoundObject* sound = newSound(toplevel);
    int id3Events = 0;
    VTable* functionVTable = toplevel->builtinClass(builtinlib::classes::Function)->ivtable();
    TestListener* counting = newTestListener(functionVTable, [&](EventObject*) { ++id3Events; });
    keep(counting);
    // Added before the load, because both events are raised while loadCompressedDataFromByteArray
    // runs.
    sound->addEventListener(str("id3"), counting, false, 0, false);
    sound->loadCompressedDataFromByteArray(newBytes(toplevel, data), uint32_t(data.size()));
    EXPECT_EQ(id3Events, 2) << "the version 2 tag on the first data, the version 1 block at the end";
    // The version 1 block at the end still counts as part of the data; only the leading tag is
    // left out.
    ASSERT_EQ(sound->definition().dataLength, int32_t(frames.size() + block.size()))
        << "the audio starts past the tag";
    EXPECT_EQ(std::memcmp(sound->definition().data, frames.data(), 4), 0);
    // The loaded count covers everything received, including the tag the audio skips.
    EXPECT_EQ(sound->getBytesLoaded(), data.size());

    ScriptObject* info = sound->getId3();
    // Both tags have a title, and the version 2 one wins over "Old Title".
    EXPECT_EQ(textOfProperty(toplevel, info, "songName"), "A");
    EXPECT_EQ(textOfProperty(toplevel, info, "TIT2"), "A");
    // The little-endian mark of the title was removed, but this one stays as U+FEFF, three bytes
    // in UTF-8. The literal is split so that the A is not read as another hex digit of the escape.
    EXPECT_EQ(textOfProperty(toplevel, info, "artist"),
        "\xEF\xBB\xBF"
        "A")
        << "a big-endian mark stays";
    EXPECT_EQ(textOfProperty(toplevel, info, "comment"), "x");
    EXPECT_EQ(textOfProperty(toplevel, info, "TXXX"), "v");
    // The version 2 tag has no track or genre, so these two come from the version 1 block: the
    // properties merge both tags.
    EXPECT_EQ(textOfProperty(toplevel, info, "track"), "7");
    EXPECT_EQ(textOfProperty(toplevel, info, "genre"), "12");
    // The same comment is offered twice, as plain text under "comment" and inside an Array under
    // "COMM".
    const Atom comm = toplevel->getPublicProperty(info->toAtom(), str("COMM"));
    ASSERT_TRUE(atomIsObject(comm));
    ASSERT_EQ(atomPointer<ArrayObject>(comm)->getLength(), 1u) << "an Array of the one comment";
    EXPECT_EQ(text(atomPointer<ArrayObject>(comm)->getUintProperty(0)), "x");

    // Without the version 2 tag the block's own fields show, trimmed.
    std::vector<uint8_t> plain = frames;
    plain.insert(plain.end(), block.begin(), block.end());
    SoundObject* older = newSound(toplevel);
    // Without a leading tag the audio starts at the first byte, and the names come from the block
    // alone.
    older->loadCompressedDataFromByteArray(newBytes(toplevel, plain), uint32_t(plain.size()));
    ScriptObject* oldInfo = older->getId3();
    EXPECT_EQ(textOfProperty(toplevel, oldInfo, "songName"), "Old Title");
    EXPECT_EQ(textOfProperty(toplevel, oldInfo, "artist"), "Someone");
    EXPECT_EQ(textOfProperty(toplevel, oldInfo, "comment"), "a comment of twenty-eight ch");
    EXPECT_EQ(textOfProperty(toplevel, oldInfo, "track"), "7");
}

TEST_F(SoundDataTest, CompressedBytesAreCheckedAndASharedArrayIsRefused)
{
    PlayerToplevel* toplevel = newToplevel();
    const std::vector<uint8_t> frames = mp3Frames22k(3);
    SoundObject* sound = newSound(toplevel);
    EXPECT_EQ(raised([&] { sound->loadCompressedDataFromByteArray(nullptr, 4); }), 2007);
    EXPECT_EQ(raised([&] { sound->loadCompressedDataFromByteArray(newBytes(toplevel, frames), 0); }), 2084);
    // One byte more than the array holds is refused as a whole; the load does not settle for what
    // is there.
    EXPECT_EQ(raised([&] {
        sound->loadCompressedDataFromByteArray(newBytes(toplevel, frames), uint32_t(frames.size() + 1));
    }),
        2084);
    ByteArrayObject* shared = newBytes(toplevel, frames);
    shared->setShareable(true);
    // Both kinds of load refuse a shareable array, with the same error.
    EXPECT_EQ(raised([&] { sound->loadCompressedDataFromByteArray(shared, uint32_t(frames.size())); }), 3735);
    EXPECT_EQ(raised([&] { sound->loadPCMFromByteArray(shared, 4, str("float"), true, 44100); }), 3735);
    ByteArrayObject* bytes = newBytes(toplevel, frames);
    // The same sound still loads, so the refused calls above did not count as its one load.
    sound->loadCompressedDataFromByteArray(bytes, uint32_t(frames.size()));
    // The load moves the array's position past the bytes it took.
    EXPECT_EQ(bytes->getPosition(), frames.size());
    EXPECT_FALSE(bytes->store().nativeBusy()) << "the array is free again";
    // 47 is (2 << 4) + 15, which holds rate index 3, 44.1 kHz, although the frames are at 22,050
    // Hz. That is why the count below has 2 * 576 = 1,152 samples a frame.
    EXPECT_EQ(sound->definition().format, 47u);
    EXPECT_EQ(sound->definition().sampleCount, 3 * 1152) << "576 samples a frame at 22,050 Hz";
}

// A download plays once its first MP3 frame is in; while it loads, its
// length is the frames so far, doubled for content before version 10 at
// 22,050 Hz.
TEST_F(SoundDataTest, ADownloadWaitsForItsFirstFrameAndReportsItsLengthByVersion)
{
    PlayerToplevel* toplevel = newToplevel();
    SoundObject* sound = newSound(toplevel);
    // Puts the sound in its loading state with no request behind it.
    sound->beginDownload(1000);
    EXPECT_TRUE(sound->getIsBuffering());
    // A sound that is loading has no data yet, but it gets a channel that waits instead of error
    // 2068.
    SoundChannelObject* channel = sound->play(0, 0, nullptr);
    ASSERT_NE(channel, nullptr);
    CSoundChannel* listed = listedChannelOf(channel);
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->waiting);

    const std::vector<uint8_t> tag = id3v23({ { "TALB", { 0, 'B' } } });
    // A complete tag and nothing else: the bytes are accepted, but there is no audio to start
    // with.
    sound->appendData(tag.data(), uint32_t(tag.size()));
    // Waiting channels start only when the mixer is asked to look at them, so the test asks after
    // each delivery.
    processSoundMix().startWaitingChannels(player());
    EXPECT_TRUE(listed->waiting) << "no frame yet";
    const std::vector<uint8_t> frames = mp3Frames22k(10);
    sound->appendData(frames.data(), uint32_t(frames.size()));
    processSoundMix().startWaitingChannels(player());
    EXPECT_FALSE(listed->waiting) << "started at its first frame";
    channel->stop();

    // 10 frames of 576 samples at 22.05 samples a millisecond are about 261.2 ms, and twice that
    // for the older content.
    const double duration = 10 * 576 / 22.05;
    struct Case {
        int version;
        double length;
    };
    // finishData is not called, so the sound still counts as loading and its length comes from
    // walking the frames received.
    for (const Case c : { Case { 9, 2 * duration }, Case { 10, duration } }) {
        PlayerToplevel* content = toplevelOfVersion(c.version);
        // One sound gives two lengths: the version that matters is that of the code asking, not of
        // the code that made the sound.
        CodeContextFrameGuard frame(core(), content->codeContext());
        EXPECT_NEAR(sound->getLength(), c.length, 1e-6) << c.version;
    }
}

TEST_F(SoundDataTest, ASecondLoadIsRefused)
{
    PlayerToplevel* toplevel = newToplevel();
    SoundObject* sound = newSound(toplevel);
    const std::vector<uint8_t> frames = mp3Frames22k(2);
    // The first load is of bytes and the second of a request, so the limit of one load holds
    // across both kinds.
    sound->loadCompressedDataFromByteArray(newBytes(toplevel, frames), uint32_t(frames.size()));
    Atom request[1] = { kNullObjectAtom };
    EXPECT_EQ(raised([&] {
        sound->_load(
            atomPointer<ScriptObject>(platformlib::URLRequest_new(toplevel, 0, request)), false, 1000);
    }),
        2037);
}

} // namespace
} // namespace tvmplus::player_vm_test
