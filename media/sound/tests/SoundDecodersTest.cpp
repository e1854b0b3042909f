// media/sound/tests/SoundDecodersTest.cpp
#include "media/sound/AdpcmDecoder.h"
#include "media/sound/DynamicSoundSource.h"
#include "media/sound/Mp3Decoder.h"
#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/SoundDecoder.h"
#include "media/sound/SoundDecoderCache.h"
#include "media/sound/SoundFormat.h"

#include <gtest/gtest.h>
#include <lame/lame.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace soundformat;

// Tests the decoders behind SoundDecoder: which codecs have one, and whether ADPCM and MP3 give
// the same samples when decoded whole, after a skip, in blocks or from a buffer that moves. Input
// is made on the spot, ADPCM by a small bit writer and MP3 by LAME. A test usually fills a
// SoundDefinition, calls start with it and then decode, where a null output skips. Counts given to
// decode are per channel, so stereo buffers hold twice as many values. The sample counts that a
// definition works out for itself are checked too.
uint32_t formatOf(uint32_t codec, int rateIndex, bool stereo, bool sixteen = true)
{
    return (codec << 4) | uint32_t(rateIndex << 2) | (sixteen ? kSixteenBit : 0) | (stereo ? kStereo : 0);
}

TEST(SoundDecoderFactoryTest, CodecsWithoutADecoderGetNone)
{
    for (uint32_t codec : { 9u, 10u, 12u, 13u, 14u, 15u, 17u, 100u })
        EXPECT_EQ(SoundDecoder::create(codec << 4), nullptr) << codec;
    for (uint32_t codec : { 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 11u })
        EXPECT_NE(SoundDecoder::create(codec << 4), nullptr) << codec;
    // A script-fed sound reads the ring its "sampleData" deliveries fill.
    EXPECT_NE(dynamic_cast<DynamicSoundSource*>(SoundDecoder::create(16u << 4).get()), nullptr);
    SoundDecoderCache cache;
    // A codec with no decoder stays null even when the second argument is true. For codec 4 the
    // false call has to come first: it shows that an empty cache answers null, which could not be
    // seen once the true call had filled it.
    EXPECT_EQ(cache.get(10, true), nullptr);
    EXPECT_EQ(cache.get(4, false), nullptr);
    SoundDecoder* nelly = cache.get(4, true);
    ASSERT_NE(nelly, nullptr);
    EXPECT_EQ(cache.get(6, true), nelly); // one decoder a family
    EXPECT_TRUE(isExtractableCodec(formatOf(10, 3, true)));
    EXPECT_FALSE(isExtractableCodec(formatOf(9, 3, true)));
    // 192 is 12 << 4, codec 12 with no rate or flag bits set.
    EXPECT_FALSE(isExtractableCodec(192));
}

// A small ADPCM writer: the code size, then per packet each channel's
// 16-bit sample and 6-bit index, then codes (here a fixed pattern).
struct BitSink {
    std::vector<uint8_t> bytes;
    int used = 0;
    // Writes the highest bit first and fills each byte from its top. After put(2, 2) and put(1000,
    // 16) the first byte is 0x80: the bits 10, then the six leading zeros of 1000. Unused bits of
    // the last byte stay 0.
    void put(uint32_t value, int bits)
    {
        for (int b = bits - 1; b >= 0; --b) {
            if (used % 8 == 0)
                bytes.push_back(0);
            if ((value >> b) & 1)
                bytes.back() |= uint8_t(0x80 >> (used % 8));
            ++used;
        }
    }
};

// Makes packets of 4096 samples a channel, where the packet header itself stands for the first
// sample and 4095 codes follow. The code size is written once, as size - 2 in two bits, so only 2
// to 5 can be expressed.
std::vector<uint8_t> adpcmData(int codeSize, int channels, int samples)
{
    BitSink sink;
    sink.put(uint32_t(codeSize - 2), 2);
    for (int s = 0; s < samples; ++s)
        for (int c = 0; c < channels; ++c) {
            if (s % 4096 == 0) {
                // Packet 0 starts at 1000, packet 1 at 2000 and so on, negated for the second
                // channel, so a reload from the wrong packet or channel shows in the value. The
                // casts keep the low 16 bits of a negative sample.
                sink.put(uint32_t(uint16_t(int16_t(1000 * (s / 4096 + 1) * (c ? -1 : 1)))), 16);
                sink.put(uint32_t(10 + s / 4096), 6);
            } else {
                // The 3 keeps the two channels' codes different at every code size, so swapped
                // channels cannot pass unnoticed.
                sink.put(uint32_t((s * 7 + c * 3) % (1 << codeSize)), codeSize);
            }
        }
    return sink.bytes;
}

TEST(AdpcmDecoderTest, EveryCodeSizeReloadsAtPacketsAndSkippingEqualsDecoding)
{
    for (int codeSize = 2; codeSize <= 5; ++codeSize)
        for (int channels = 1; channels <= 2; ++channels) {
            SCOPED_TRACE(testing::Message() << codeSize << "-bit, " << channels << " channels");
            // Three full packets and 100 samples of a fourth, so the data also ends in the middle
            // of a packet.
            const int kSamples = 4096 * 3 + 100;
            const std::vector<uint8_t> data = adpcmData(codeSize, channels, kSamples);
            SoundDefinition sound;
            sound.format = formatOf(kCodecAdpcm, 2, channels == 2);
            sound.setData(data.data(), int32_t(data.size()));
            AdpcmDecoder decoder;
            decoder.start(&sound, true, false);
            std::vector<int16_t> all(static_cast<size_t>(kSamples + 10) * channels);
            // The last byte's spare bits may read as a few more codes.
            const int32_t got = decoder.decode(reinterpret_cast<uint8_t*>(all.data()), kSamples + 10);
            EXPECT_GE(got, kSamples);
            // With 4-bit mono the data takes 2 + 4 * 22 + 12384 * 4 = 49626 bits, which fill 6204
            // bytes and leave 6 spare bits: one extra code, within the allowed 2.
            EXPECT_LE(got, kSamples + 8 / codeSize);
            // Each packet's first sample is its header's.
            for (int p = 0; p < 3; ++p)
                for (int c = 0; c < channels; ++c)
                    EXPECT_EQ(all[size_t(p * 4096 * channels + c)], 1000 * (p + 1) * (c ? -1 : 1));
            // Skipping from the start any count, then decoding, gives the
            // same samples.
            for (int skip : { 1, 4095, 4096, 9000, 8192 }) {
                // The second argument true starts over from the beginning of the data. The skips
                // land just after a header (1), on a packet's last sample (4095), exactly on a
                // header (4096 and 8192) and inside a packet (9000).
                decoder.start(&sound, true, false);
                EXPECT_EQ(decoder.decode(nullptr, skip), skip);
                std::vector<int16_t> rest(static_cast<size_t>(64) * channels);
                ASSERT_EQ(decoder.decode(reinterpret_cast<uint8_t*>(rest.data()), 64), 64);
                for (size_t i = 0; i < rest.size(); ++i)
                    ASSERT_EQ(rest[i], all[size_t(skip) * channels + i]) << "skip " << skip;
            }
        }
    // Flagged 8-bit: nothing.
    const std::vector<uint8_t> data = adpcmData(4, 1, 100);
    SoundDefinition sound;
    sound.format = formatOf(kCodecAdpcm, 2, false, false);
    sound.setData(data.data(), int32_t(data.size()));
    AdpcmDecoder decoder;
    decoder.start(&sound, true, false);
    int16_t out[100];
    EXPECT_EQ(decoder.decode(reinterpret_cast<uint8_t*>(out), 100), 0);
}

// Encodes at a constant 128 kbit/s with equal input and output rates, so LAME does not resample
// and the MP3 keeps the rate a test asked for.
std::vector<uint8_t> encodeMp3(int rate, int channels, const std::vector<int16_t>& interleaved)
{
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    // Without this LAME puts an information frame in front, which would add a frame carrying no
    // audio to the counts and offsets the tests rely on.
    lame_set_bWriteVbrTag(lame, 0);
    lame_init_params(lame);
    const int frames = int(interleaved.size()) / channels;
    std::vector<uint8_t> out(size_t(frames) * 2 + 16384);
    int n = channels == 2 ? lame_encode_buffer_interleaved(
                lame, const_cast<short*>(interleaved.data()), frames, out.data(), int(out.size()))
                          : lame_encode_buffer(lame, interleaved.data(), interleaved.data(), frames,
                              out.data(), int(out.size()));
    // The encoder holds back its last samples until it is flushed, so this has to come before
    // lame_close.
    n += lame_encode_flush(lame, out.data() + n, int(out.size()) - n);
    lame_close(lame);
    out.resize(size_t(std::max(n, 0)));
    return out;
}

TEST(Mp3DecoderTest, A48kHzMp3DeclaredAt44kHzPlaysAt44kHzWithItsCountRescaled)
{
    const int kFrames = 48000;
    std::vector<int16_t> pcm(static_cast<size_t>(kFrames) * 2);
    for (int i = 0; i < kFrames; ++i)
        pcm[size_t(2 * i)] = pcm[size_t(2 * i + 1)]
            = int16_t(8000 * std::sin(2 * 3.14159265358979 * 1000 * i / 48000));
    const std::vector<uint8_t> mp3 = encodeMp3(48000, 2, pcm);
    ASSERT_GT(mp3.size(), 1000u);
    SoundDefinition sound;
    sound.format = formatOf(kCodecMp3, 3, true);
    sound.setData(mp3.data(), int32_t(mp3.size()));
    // A count far above the real one: it can only come down, so the value checked below must have
    // been worked out from the data.
    sound.sampleCount = 1 << 30;
    Mp3Decoder decoder;
    decoder.start(&sound, true, true);
    EXPECT_EQ(decoder.mp3Rate(), 48000);
    // The MP3's frames of 1,152 at 48 kHz, in 44.1 kHz samples.
    const int mp3Frames = int(std::ceil((kFrames + 1152.0 * 2) / 1152));
    EXPECT_NEAR(sound.sampleCount, 44100.0 * (1152.0 * mp3Frames) / 48000, 1152.0 * 3);
    std::vector<int16_t> out(static_cast<size_t>(sound.sampleCount + 4096) * 2);
    const int32_t got = decoder.decode(reinterpret_cast<uint8_t*>(out.data()), sound.sampleCount + 4096);
    EXPECT_NEAR(got, sound.sampleCount, 1152);
    // 1 kHz stays 1 kHz at 44.1: count the upward zero crossings over the
    // middle second's half.
    int crossings = 0;
    // 22050 samples are half a second at 44.1 kHz, so 500 crossings. Played without conversion,
    // the 48 kHz samples would give only about 459, well outside the tolerance. The step of two
    // reads the left channel.
    for (int i = 10000; i < 10000 + 22050; ++i)
        crossings += out[size_t(2 * i)] < 0 && out[size_t(2 * i + 2)] >= 0;
    EXPECT_NEAR(crossings, 500, 3);
}

TEST(Mp3DecoderTest, SkippingFarAheadWalksHeadersAndLandsWhereDecodingDoes)
{
    const int kFrames = 44100 * 2;
    std::vector<int16_t> pcm(static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i)
        pcm[size_t(i)] = int16_t(6000 * std::sin(i / 9.0) + 3000 * std::sin(i / 31.0));
    const std::vector<uint8_t> mp3 = encodeMp3(44100, 1, pcm);
    SoundDefinition sound;
    sound.format = formatOf(kCodecMp3, 3, false);
    sound.setData(mp3.data(), int32_t(mp3.size()));
    Mp3Decoder decoder;
    decoder.start(&sound, true, false);
    std::vector<int16_t> all(static_cast<size_t>(kFrames));
    // The comparisons below reach sample 51000, so 60000 decoded samples are enough to cover them.
    ASSERT_GT(decoder.decode(reinterpret_cast<uint8_t*>(all.data()), kFrames), 60000);
    // 500 stays inside the first frame, while 20000 is 17 frames and 416 samples, and 50000 is 43
    // frames and 464.
    for (int skip : { 500, 20000, 50000 }) {
        SCOPED_TRACE(skip);
        decoder.start(&sound, true, false);
        EXPECT_EQ(decoder.decode(nullptr, skip), skip);
        std::vector<int16_t> rest(1000);
        ASSERT_EQ(decoder.decode(reinterpret_cast<uint8_t*>(rest.data()), 1000), 1000);
        int worst = 0;
        for (int i = 0; i < 1000; ++i)
            worst = std::max(worst, std::abs(rest[size_t(i)] - all[size_t(skip + i)]));
        // MP3 frames depend on earlier ones through the bit reservoir and the overlap between
        // frames. Landing by headers alone would therefore sound wrong at first, and a difference
        // of 2 leaves room for rounding only.
        EXPECT_LE(worst, 2);
    }
    // A pending seek is skipped before the first samples.
    sound.seekSamples = 1000;
    decoder.start(&sound, true, false);
    int16_t first[10];
    ASSERT_EQ(decoder.decode(reinterpret_cast<uint8_t*>(first), 10), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(first[i], all[size_t(1000 + i)], 2);
}

TEST(SoundDefinitionTest, SampleCountsFollowEachCodecsRuleAndOnlyLower)
{
    std::vector<uint8_t> bytes(4000, 0);
    bytes[0] = 0x80; // ADPCM code size 2 + 2 = 4
    struct Row {
        const char* name;
        uint32_t format;
        int32_t declared;
        int32_t expected;
    };
    // All rows share the same 4000 bytes. Raw 16-bit stereo takes 4 bytes a sample, so 1000. ADPCM
    // is counted from its code bits alone, ignoring the headers. Nellymoser gives 256 samples for
    // 64 bytes, so 4 a byte and 16000, with the last half block counted in.
    const Row kRows[] = {
        { "raw 16-bit stereo", formatOf(kCodecRawLittleEndian, 3, true), 5000, 1000 },
        { "raw 8-bit mono", formatOf(kCodecRaw, 1, false, false), 5000, 4000 },
        { "ADPCM 4-bit stereo", formatOf(kCodecAdpcm, 2, true), 1 << 20, 4000 * 8 / 4 / 2 },
        { "Nellymoser", formatOf(kCodecNellymoser, 2, false), 1 << 20, 16000 },
        { "kept when smaller", formatOf(kCodecNellymoser, 2, false), 100, 100 },
        { "G.711 keeps its own", formatOf(kCodecALaw, 2, false), 1234, 1234 },
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        SoundDefinition sound;
        sound.format = row.format;
        sound.sampleCount = row.declared;
        sound.setData(bytes.data(), int32_t(bytes.size()));
        sound.computeSampleCount();
        EXPECT_EQ(sound.sampleCount, row.expected);
    }
    // MP3: frames of a 48 kHz MP3 in 44.1 kHz samples.
    std::vector<int16_t> pcm(48000);
    const std::vector<uint8_t> mp3 = encodeMp3(48000, 1, pcm);
    SoundDefinition sound;
    sound.format = formatOf(kCodecMp3, 3, false);
    sound.sampleCount = 1 << 30;
    sound.setData(mp3.data(), int32_t(mp3.size()));
    sound.computeSampleCount();
    // One frame gives 1152 * 44100 / 48000 = 1058.4 samples, so duration, counted in samples here,
    // must be a whole multiple of that before it is rounded into sampleCount.
    const double frames = sound.duration / (1152.0 * 44100 / 48000);
    EXPECT_NEAR(frames, std::round(frames), 1e-6);
    EXPECT_GT(frames, 40);
    EXPECT_EQ(sound.sampleCount, int32_t(std::llround(sound.duration)));
}

} // namespace

namespace {

// A timeline stream hands the decoder one block of whole frames at a time,
// restarting it only for the first: the blocks play as the whole would.
TEST(Mp3DecoderTest, AStreamsBlocksDecodeAsTheWholeData)
{
    const int kFrames = 44100;
    std::vector<int16_t> pcm(static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i)
        pcm[size_t(i)] = int16_t(8000 * std::sin(i / 11.7));
    const std::vector<uint8_t> mp3 = encodeMp3(44100, 1, pcm);
    SoundDefinition whole;
    whole.format = formatOf(kCodecMp3, 3, false);
    whole.setData(mp3.data(), int32_t(mp3.size()));
    Mp3Decoder reference;
    reference.start(&whole, true, false);
    std::vector<int16_t> expected(static_cast<size_t>(kFrames + 4096));
    const int32_t total = reference.decode(reinterpret_cast<uint8_t*>(expected.data()), kFrames + 4096);
    ASSERT_GT(total, kFrames - 2000);

    std::vector<size_t> starts;
    Mp3FrameHeader header;
    // Steps from header to header by frame length, and byte by byte where no header parses. The
    // bound keeps the four bytes of a header inside the data.
    for (size_t i = 0; i + 4 <= mp3.size();)
        if (parseMp3FrameHeader(mp3.data() + i, &header)) {
            starts.push_back(i);
            i += size_t(header.lengthBytes());
        } else {
            ++i;
        }
    // The end of the data closes the list, so the last frame has an end like the others.
    starts.push_back(mp3.size());
    SoundDefinition block;
    block.format = whole.format;
    block.samplesPerFrame = 3675;
    Mp3Decoder decoder;
    std::vector<int16_t> got;
    for (size_t f = 0; f + 1 < starts.size(); f += 3) {
        // The last block may hold fewer than three frames, and the clamp then ends it at the end
        // of the data.
        const size_t end = starts[std::min(f + 3, starts.size() - 1)];
        block.setData(mp3.data() + starts[f], int32_t(end - starts[f]));
        // Only the first block restarts. Later ones must keep the decoder's state, since their
        // frames lean on those of the block before.
        decoder.start(&block, f == 0, false);
        int16_t out[1152 * 3];
        const int32_t n = decoder.decode(reinterpret_cast<uint8_t*>(out), 1152 * 3);
        got.insert(got.end(), out, out + n);
    }
    ASSERT_GE(int32_t(got.size()), total - 1152 * 2);
    // A seek longer than the first block goes on into the second.
    block.setData(mp3.data() + starts[0], int32_t(starts[3] - starts[0]));
    // Three frames hold at most 3456 samples, so the whole first block is used up without output
    // and at least 544 samples are still to be skipped.
    block.seekSamples = 4000;
    decoder.start(&block, true, false);
    int16_t skipped[1152 * 3];
    EXPECT_EQ(decoder.decode(reinterpret_cast<uint8_t*>(skipped), 1152 * 3), 0);
    block.setData(mp3.data() + starts[3], int32_t(starts[6] - starts[3]));
    // Cleared so that the rest of the skip can come only from what the decoder carried over, not
    // from a second seek.
    block.seekSamples = 0;
    decoder.start(&block, false, false);
    const int32_t after = decoder.decode(reinterpret_cast<uint8_t*>(skipped), 1000);
    ASSERT_EQ(after, 1000);
    for (int i = 0; i < after; ++i)
        ASSERT_EQ(skipped[i], expected[size_t(4000 + i)]) << i;
    block.seekSamples = 0;
    int worst = 0;
    size_t firstBad = got.size();
    for (size_t i = 0; i < got.size() && i < size_t(total); ++i) {
        worst = std::max(worst, std::abs(got[i] - expected[i]));
        if (worst > 0 && firstBad == got.size())
            firstBad = i;
    }
    // Unlike after a skip, no difference is allowed: the same frames pass through in the same
    // order. The position of the first mismatch tells which block boundary failed.
    EXPECT_EQ(worst, 0) << "from sample " << firstBad << " of " << got.size() << " (whole " << total << ")";
}

} // namespace

namespace {

// A loading sound's buffer may move as it grows: decoding goes on from the
// same place in the new buffer, and nothing reads the old one.
TEST(SoundDecodersTest, DataThatMovesIsReadOnFromTheSameOffset)
{
    std::vector<int16_t> pcm(static_cast<size_t>(30000));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(7000 * std::sin(double(i) / 5.3));
    struct Row {
        const char* name;
        uint32_t format;
        std::vector<uint8_t> data;
    };
    const Row kRows[] = {
        { "MP3", formatOf(kCodecMp3, 3, false), encodeMp3(44100, 1, pcm) },
        { "ADPCM", formatOf(kCodecAdpcm, 3, false), adpcmData(3, 1, 30000) },
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        SoundDefinition sound;
        sound.format = row.format;
        sound.setData(row.data.data(), int32_t(row.data.size()));
        // The mask drops the rate, size and channel bits and leaves the codec, the form in which
        // create is called throughout these tests.
        std::unique_ptr<SoundDecoder> whole = SoundDecoder::create(row.format & 0xFFF0);
        whole->start(&sound, true, false);
        std::vector<int16_t> expected(20000);
        ASSERT_EQ(whole->decode(reinterpret_cast<uint8_t*>(expected.data()), 20000), 20000);

        auto first = std::make_unique<std::vector<uint8_t>>(row.data);
        sound.setData(first->data(), int32_t(first->size()));
        std::unique_ptr<SoundDecoder> moved = SoundDecoder::create(row.format & 0xFFF0);
        moved->start(&sound, true, false);
        std::vector<int16_t> got(20000);
        // Stops in the middle of things for both codecs: 7000 is 6 MP3 frames and 88 samples, and
        // lies inside the second ADPCM packet.
        ASSERT_EQ(moved->decode(reinterpret_cast<uint8_t*>(got.data()), 7000), 7000);
        // Copied while the first buffer still exists, so the two addresses are sure to differ.
        const std::vector<uint8_t> second(*first);
        first.reset();
        // There is no start call after this, so the decoder has to pick up the new address from
        // the definition and keep its own offset.
        sound.setData(second.data(), int32_t(second.size()));
        ASSERT_EQ(moved->decode(reinterpret_cast<uint8_t*>(got.data() + 7000), 13000), 13000);
        EXPECT_EQ(got, expected);
    }
}

} // namespace
