// media/sound/tests/NellyCodecTest.cpp
#include "media/sound/NellyCodec.h"
#include "media/sound/NellyTables.h"
#include "media/sound/NellymoserSoundDecoder.h"
#include "media/sound/SoundFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Runs the Nellymoser encoder and decoder against each other, then the sound decoder built on the
// same format. Each test takes a fresh encoder and decoder from this pair, which frees them as the
// test ends, so no codec state passes between tests. Frames travel through a NellyStream, whose
// read and write positions move on by themselves from call to call. Encoded tones serve as input,
// since no recorded data is kept here.
struct Handles {
    NellyHandle* encoder = nullptr;
    NellyHandle* decoder = nullptr;
    Handles()
    {
        EXPECT_EQ(NellyEncoder::create(&encoder), 0);
        EXPECT_EQ(NellyDecoder::create(&decoder), 0);
    }
    ~Handles()
    {
        NellyEncoder::destroy(&encoder);
        NellyDecoder::destroy(&decoder);
    }
};

// Samples are cut toward zero to 16 bits, so level must stay within 32767. The period is in
// samples, not in Hz.
std::vector<int16_t> tone(int samples, double period, double level)
{
    std::vector<int16_t> out(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        out[size_t(i)] = int16_t(level * std::sin(2 * 3.14159265358979 * i / period));
    return out;
}

TEST(NellyCodecTest, ArgumentChecksAnswerInTheirOrder)
{
    Handles h;
    int16_t pcm[256] {};
    uint8_t bits[64] {};
    // Each row breaks one more thing than the row below it is allowed to
    // see: the first failing check answers.
    struct Row {
        const char* name;
        int encodeCode, decodeCode;
        void (*breakIt)(NellyStream&);
    };
    // The order of the rows is the order of the checks. At "readPos", for example, readPos,
    // writePos, readBit and writeBit are all bad while bits and pcm are good, and 6145 must win.
    // Moving a row changes what is tested.
    const Row kRows[] = {
        { "bits", 6130, 6130, [](NellyStream& s) { s.bits = nullptr; } },
        { "pcm", 6125, 6125, [](NellyStream& s) { s.pcm = nullptr; } },
        { "readPos", 6145, 6145, [](NellyStream& s) { s.readPos = s.length; } },
        { "writePos", 6150, 6150, [](NellyStream& s) { s.writePos = s.length; } },
        { "readBit", 6135, 6135, [](NellyStream& s) { s.readBit = 8; } },
        { "writeBit", 6140, 6140, [](NellyStream& s) { s.writeBit = 8; } },
    };
    for (size_t broken = 0; broken < std::size(kRows); ++broken) {
        SCOPED_TRACE(kRows[broken].name);
        NellyStream s;
        s.pcm = pcm;
        s.bits = bits;
        s.length = 64;
        // Break this row's field and every later one's.
        for (size_t r = broken; r < std::size(kRows); ++r)
            kRows[r].breakIt(s);
        EXPECT_EQ(NellyEncoder::encodeFrame(h.encoder, &s), kRows[broken].encodeCode);
        EXPECT_EQ(NellyDecoder::decodeFrame(h.decoder, &s), kRows[broken].decodeCode);
    }
    NellyStream s;
    s.pcm = pcm;
    s.bits = bits;
    s.length = 64;
    EXPECT_EQ(NellyEncoder::encodeFrame(nullptr, &s), 6100);
    // The handle is judged before the stream: the wrong kind of handle answers 6110 or 6115 even
    // with a null stream, and only the right kind gets as far as 6170.
    EXPECT_EQ(NellyEncoder::encodeFrame(h.decoder, nullptr), 6110);
    EXPECT_EQ(NellyDecoder::decodeFrame(h.encoder, nullptr), 6115);
    EXPECT_EQ(NellyEncoder::encodeFrame(h.encoder, nullptr), 6170);
    EXPECT_EQ(NellyDecoder::decodeFrame(h.decoder, nullptr), 6170);
    NellyHandle* none = nullptr;
    EXPECT_EQ(NellyEncoder::destroy(&none), 6170);
    // Destroying through the wrong class must leave the handle as it was, because the destructor
    // of Handles still has to free it.
    EXPECT_EQ(NellyDecoder::destroy(&h.encoder), 6110);
    EXPECT_EQ(NellyEncoder::destroy(&h.decoder), 6110);
    EXPECT_NE(h.encoder, nullptr);
}

TEST(NellyCodecTest, A256SampleFrameIs64BytesAndATwoFrameBufferWrapsToItsStart)
{
    Handles h;
    const std::vector<int16_t> in = tone(256 * 8, 37.0, 9000);
    uint8_t bits[64] {};
    NellyStream enc;
    enc.bits = bits;
    enc.length = 64;
    NellyStream dec;
    dec.bits = bits;
    dec.length = 64;
    std::vector<int16_t> out;
    int16_t pcm[256];
    for (int f = 0; f < 8; ++f) {
        enc.pcm = const_cast<int16_t*>(in.data()) + 256 * f;
        ASSERT_EQ(NellyEncoder::encodeFrame(h.encoder, &enc), 0);
        // 512 bits later the write position is back at byte 0.
        EXPECT_EQ(enc.writePos, 0);
        EXPECT_EQ(enc.writeBit, 0);
        // Both streams share the same 64 bytes, and each encoded frame overwrites the last, so a
        // frame has to be decoded before the next one is encoded.
        dec.pcm = pcm;
        ASSERT_EQ(NellyDecoder::decodeFrame(h.decoder, &dec), 0);
        EXPECT_EQ(dec.samplesOut, 256);
        EXPECT_EQ(dec.readPos, 0);
        out.insert(out.end(), pcm, pcm + 256);
    }
    // The codec delays by one block of 128; what comes back is the tone,
    // close enough that its error stays well under its energy.
    double signal = 0, error = 0;
    // The first two frames are left out while the codec settles. The other 1536 samples are
    // compared with the input 128 earlier, and the error may reach a tenth of the signal's energy.
    for (size_t i = 512; i < out.size(); ++i) {
        const double ref = in[i - 128];
        signal += ref * ref;
        error += (out[i] - ref) * (out[i] - ref);
    }
    EXPECT_LT(error, signal * 0.1);
}

TEST(NellyCodecTest, SilenceCodesTheFirstBandAsItsSmallestEntry)
{
    Handles h;
    int16_t pcm[256] {};
    uint8_t bits[64] {};
    NellyStream s;
    s.pcm = pcm;
    s.bits = bits;
    s.length = 64;
    ASSERT_EQ(NellyEncoder::encodeFrame(h.encoder, &s), 0);
    EXPECT_EQ(bits[0] & 0x3F, 0); // index 0: 3134
    EXPECT_EQ(nelly::kFirstBandExponents[0], 3134);
    // Decoded, the unallocated coefficients are band-amplitude noise: small.
    ASSERT_EQ(NellyDecoder::decodeFrame(h.decoder, &s), 0);
    for (int16_t v : pcm)
        EXPECT_LT(std::abs(v), 200);
}

TEST(NellymoserSoundDecoderTest, DecodingPastTheLastWholeBlockGivesNothing)
{
    Handles h;
    const std::vector<int16_t> in = tone(256 * 3, 50.0, 6000);
    // The 10 bytes past the third block are too few for a fourth, so the decoder must end at 3 *
    // 256 = 768 samples.
    std::vector<uint8_t> data(64 * 3 + 10);
    NellyStream s;
    s.bits = data.data();
    s.length = 64 * 3;
    for (int f = 0; f < 3; ++f) {
        s.pcm = const_cast<int16_t*>(in.data()) + 256 * f;
        ASSERT_EQ(NellyEncoder::encodeFrame(h.encoder, &s), 0);
    }
    SoundDefinition sound;
    sound.format = (soundformat::kCodecNellymoser << 4) | soundformat::kSixteenBit | (2 << 2);
    sound.setData(data.data(), int32_t(data.size()));
    NellymoserSoundDecoder decoder;
    decoder.start(&sound, true, false);
    std::vector<int16_t> out(768);
    // 700 stops inside the third block (samples 512 to 767), so the next call has to hand out the
    // 68 already decoded but not yet taken.
    EXPECT_EQ(decoder.decode(reinterpret_cast<uint8_t*>(out.data()), 700), 700);
    EXPECT_EQ(decoder.decode(reinterpret_cast<uint8_t*>(out.data()), 68), 68);
    EXPECT_EQ(decoder.decode(reinterpret_cast<uint8_t*>(out.data()), 1), 0);
    // Skipping whole blocks lands where decoding would.
    decoder.start(&sound, true, false);
    // A null output skips. 600 passes two whole blocks and 88 samples of the third, which leaves
    // 168.
    EXPECT_EQ(decoder.decode(nullptr, 600), 600);
    EXPECT_EQ(decoder.decode(reinterpret_cast<uint8_t*>(out.data()), 168), 168);
    EXPECT_EQ(decoder.decode(nullptr, 1), 0);
}

} // namespace
