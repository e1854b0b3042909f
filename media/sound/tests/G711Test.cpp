// media/sound/tests/G711Test.cpp
#include "media/sound/G711.h"
#include "media/sound/G711Concealer.h"
#include "media/sound/G711SoundDecoder.h"
#include "media/sound/SoundFormat.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// An in-memory file for libsndfile's raw A-law and mu-law coders.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;

    // libsndfile calls these through plain C function pointers, so they are static and find their
    // file through the user pointer given to sf_open_virtual.
    static sf_count_t length(void* u) { return sf_count_t(static_cast<MemoryFile*>(u)->bytes.size()); }
    static sf_count_t seek(sf_count_t offset, int whence, void* u)
    {
        auto* m = static_cast<MemoryFile*>(u);
        // The position is stored as computed, without a clamp to the buffer. A later write past
        // the end grows the buffer to fit.
        m->position = whence == SEEK_SET ? offset
            : whence == SEEK_CUR         ? m->position + offset
                                         : sf_count_t(m->bytes.size()) + offset;
        return m->position;
    }
    static sf_count_t read(void* p, sf_count_t n, void* u)
    {
        auto* m = static_cast<MemoryFile*>(u);
        // Near the end only the remaining bytes are copied and the short count is returned, which
        // is how libsndfile learns that the data has run out.
        const sf_count_t k = std::min<sf_count_t>(n, sf_count_t(m->bytes.size()) - m->position);
        std::memcpy(p, m->bytes.data() + m->position, size_t(k));
        m->position += k;
        return k;
    }
    static sf_count_t write(const void* p, sf_count_t n, void* u)
    {
        auto* m = static_cast<MemoryFile*>(u);
        // The buffer grows only when a write passes its end; a write after seeking back overwrites
        // in place and keeps the size.
        if (m->position + n > sf_count_t(m->bytes.size()))
            m->bytes.resize(size_t(m->position + n));
        std::memcpy(m->bytes.data() + m->position, p, size_t(n));
        m->position += n;
        return n;
    }
    static sf_count_t tell(void* u) { return static_cast<MemoryFile*>(u)->position; }
};

// The initialiser is positional, so the order must stay that of SF_VIRTUAL_IO: length, seek, read,
// write, tell.
SF_VIRTUAL_IO memoryIo()
{
    return { MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write, MemoryFile::tell };
}

// The law is a libsndfile subtype. Combined with SF_FORMAT_RAW it gives a file with no header, so
// the result holds exactly one byte per sample and can be compared index by index.
std::vector<uint8_t> referenceEncode(int law, const std::vector<int16_t>& samples)
{
    SF_VIRTUAL_IO io = memoryIo();
    MemoryFile file;
    SF_INFO info {};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_RAW | law;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    EXPECT_NE(f, nullptr);
    sf_write_short(f, samples.data(), sf_count_t(samples.size()));
    // Closing comes before the bytes are taken, since libsndfile may still hold buffered output
    // until then.
    sf_close(f);
    return file.bytes;
}

std::vector<int16_t> referenceDecode(int law, const std::vector<uint8_t>& codes)
{
    SF_VIRTUAL_IO io = memoryIo();
    MemoryFile file;
    file.bytes = codes;
    SF_INFO info {};
    // A raw file describes nothing about itself, so rate, channels and format must be filled in
    // for reading as well as for writing.
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_RAW | law;
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &file);
    EXPECT_NE(f, nullptr);
    std::vector<int16_t> out(codes.size());
    sf_read_short(f, out.data(), sf_count_t(out.size()));
    sf_close(f);
    return out;
}

// One row per law, pairing the coder under test with its reference subtype. The peak is the
// largest magnitude any code decodes to, and is the same on both sides of zero.
struct Law {
    const char* name;
    int sndfileFormat;
    uint8_t (*encode)(int16_t);
    int16_t (*decode)(uint8_t);
    int16_t peak;
};
const Law kLaws[] = {
    { "A-law", SF_FORMAT_ALAW, G711::linearToALaw, G711::aLawToLinear, 32256 },
    { "mu-law", SF_FORMAT_ULAW, G711::linearToMuLaw, G711::muLawToLinear, 32124 },
};

TEST(G711Test, EveryInputAndEveryCodeAgreeWithTheReferenceCoder)
{
    // Covers the whole 16-bit range: index 0 holds -32768 and index 65535 holds 32767.
    std::vector<int16_t> all(65536);
    for (int i = 0; i < 65536; ++i)
        all[size_t(i)] = int16_t(i - 32768);
    std::vector<uint8_t> codes(256);
    for (int i = 0; i < 256; ++i)
        codes[size_t(i)] = uint8_t(i);
    for (const Law& law : kLaws) {
        SCOPED_TRACE(law.name);
        const std::vector<uint8_t> encoded = referenceEncode(law.sndfileFormat, all);
        ASSERT_EQ(encoded.size(), all.size());
        // Mismatches are counted and checked once, so a broken encoder gives one failure instead
        // of up to 65,536.
        int mismatches = 0;
        for (size_t i = 0; i < all.size(); ++i)
            mismatches += law.encode(all[i]) != encoded[i];
        EXPECT_EQ(mismatches, 0);
        const std::vector<int16_t> decoded = referenceDecode(law.sndfileFormat, codes);
        int16_t low = 0, high = 0;
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(law.decode(uint8_t(i)), decoded[size_t(i)]) << "code " << i;
            low = std::min(low, law.decode(uint8_t(i)));
            high = std::max(high, law.decode(uint8_t(i)));
        }
        EXPECT_EQ(high, law.peak);
        EXPECT_EQ(low, -law.peak);
    }
}

// A periodic signal (period 40) the pitch search can lock onto.
std::vector<int16_t> periodicFrame(int frameLen, int start)
{
    // The start is a sample offset into the endless sine, so consecutive frames join without a
    // jump in phase when each starts where the last one ended.
    std::vector<int16_t> frame(static_cast<size_t>(frameLen));
    for (int i = 0; i < frameLen; ++i)
        frame[size_t(i)] = int16_t(8000 * std::sin(2 * 3.14159265358979 * (start + i) / 40.0));
    return frame;
}

TEST(G711ConcealerTest, WithoutLossTheOutputIsTheInputThirtySamplesLate)
{
    G711Concealer concealer;
    constexpr int kFrame = 160;
    concealer.init(kFrame);
    std::vector<int16_t> all;
    std::vector<int16_t> out;
    for (int f = 0; f < 8; ++f) {
        std::vector<int16_t> frame = periodicFrame(kFrame, f * kFrame);
        all.insert(all.end(), frame.begin(), frame.end());
        // The concealer rewrites the frame in place with its delayed output, so the input has to
        // be saved to all before this call and the output collected after it.
        concealer.addGoodFrame(frame.data());
        out.insert(out.end(), frame.begin(), frame.end());
    }
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(out[size_t(i)], 0);
    for (size_t i = 30; i < out.size(); ++i)
        ASSERT_EQ(out[i], all[i - 30]) << i;
}

// A constant history replays as a constant, so each concealed sample over
// that constant is the gain applied to it. Output lags 30 samples: a call's
// samples from 30 on are its own frame's first ones.
std::vector<int16_t> constantHistory(G711Concealer& concealer, int frameLen)
{
    concealer.init(frameLen);
    for (int f = 0; f < 6; ++f) {
        std::vector<int16_t> frame(static_cast<size_t>(frameLen), 10000);
        concealer.addGoodFrame(frame.data());
    }
    // The returned buffer is only room for one frame of output; the constant history itself lives
    // in the concealer.
    return std::vector<int16_t>(size_t(frameLen));
}

TEST(G711ConcealerTest, ConcealedFramesFadeByFrameAndFallSilentFromTheSeventh)
{
    constexpr int kFrame = 200;
    G711Concealer concealer;
    std::vector<int16_t> out = constantHistory(concealer, kFrame);
    // Gain at each concealed frame's first sample; from the second frame
    // on it slopes down by 0.2 / (2 x 200) a sample.
    const double kFirst[] = { 1.0, 1.0, 0.8, 0.6, 0.4, 0.2, 0, 0 };
    const double kSlope = 0.2 / (2 * kFrame);
    for (int f = 0; f < 8; ++f) {
        SCOPED_TRACE(f + 1);
        concealer.concealFrame(out.data());
        // The first concealed frame holds full gain and those from the seventh on are already
        // silent, so neither slopes.
        const double slope = f == 0 || f >= 6 ? 0 : kSlope;
        EXPECT_NEAR(out[30], kFirst[f] * 10000, 2);
        // Sample 199 lies 169 samples after sample 30, hence kFrame - 31. In the third frame that
        // is 0.8 - 169 x 0.0005 = 0.7155, or about 7155.
        EXPECT_NEAR(out[kFrame - 1], (kFirst[f] - slope * (kFrame - 31)) * 10000, 2);
        if (f == 2) { // the frame before ended near 0.9
            // Because of the lag, sample 29 is the last one of the second concealed frame: 1.0 -
            // 199 x 0.0005 = 0.9005, or about 9005.
            EXPECT_NEAR(out[29], (1.0 - kSlope * (kFrame - 1)) * 10000, 2);
        }
    }
    for (int i = 30; i < kFrame; ++i)
        EXPECT_EQ(out[size_t(i)], 0);
}

TEST(G711ConcealerTest, AGoodFrameAfterThreeLossesIsCrossFadedFromSixTenthsOfTheSynthesis)
{
    constexpr int kFrame = 200;
    G711Concealer concealer;
    std::vector<int16_t> out = constantHistory(concealer, kFrame);
    for (int f = 0; f < 3; ++f)
        concealer.concealFrame(out.data());
    std::vector<int16_t> good(kFrame, 0);
    concealer.addGoodFrame(good.data());
    // The silent good frame shows only the fading synthetic part, from
    // 0.6 x (1 - 1/n) down to 0 at sample n - 1, n = overlapLen + 32
    // (overlapLen a quarter of a pitch of 20..60).
    int nonZero = 0;
    // The fade's length depends on the pitch the concealer found, so it is measured from the
    // output. Sample n - 1 of the fade is itself zero, which is why n is one more than the count.
    while (30 + nonZero < kFrame && good[size_t(30 + nonZero)] != 0)
        ++nonZero;
    const int n = nonZero + 1;
    // A quarter of the pitch range 20 to 60 is 5 to 15, so n lies between 37 and 47. With n = 37
    // the first faded sample is 6000 x 36/37, about 5838.
    EXPECT_GE(n, 5 + 32);
    EXPECT_LE(n, 15 + 32);
    EXPECT_NEAR(good[30], 0.6 * (1 - 1.0 / n) * 10000, 2);
    EXPECT_NEAR(good[31], 0.6 * (1 - 2.0 / n) * 10000, 2);
    for (int i = 30 + nonZero; i < kFrame; ++i)
        EXPECT_EQ(good[size_t(i)], 0);
}

TEST(G711SoundDecoderTest, ACallOverNineHundredNinetySamplesGivesNoneAndLossesAreConcealed)
{
    std::vector<uint8_t> data(4000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = G711::linearToMuLaw(int16_t(8000 * std::sin(double(i) / 6)));
    SoundDefinition sound;
    sound.format = (soundformat::kCodecMuLaw << 4) | soundformat::kSixteenBit | (2 << 2);
    sound.setData(data.data(), int32_t(data.size()));
    G711SoundDecoder decoder;
    decoder.start(&sound, true, false);
    std::vector<int16_t> out(1000);
    // The refused call must also consume nothing: the loop below still expects all 4000 samples
    // from the start.
    EXPECT_EQ(decoder.decode(reinterpret_cast<uint8_t*>(out.data()), 991), 0);
    // 1,280 bytes at a time, the whole sound, 30 samples late.
    int32_t total = 0;
    std::vector<int16_t> all;
    for (;;) {
        // Both the argument and the result count samples, not bytes, despite the byte pointer.
        // Eight calls return 500 each and the ninth returns 0, which ends the loop.
        const int32_t n = decoder.decode(reinterpret_cast<uint8_t*>(out.data()), 500);
        if (n == 0)
            break;
        EXPECT_EQ(n, 500);
        all.insert(all.end(), out.begin(), out.begin() + n);
        total += n;
    }
    EXPECT_EQ(total, 4000);
    // The total equals the input length although the output is late, so the last 30 input samples
    // are not compared: all[3999] matches data[3969].
    for (size_t i = 30; i < all.size(); ++i)
        ASSERT_EQ(all[i], G711::muLawToLinear(data[i - 30])) << i;
    // Out of data: a concealed frame of the same length stands in.
    EXPECT_EQ(decoder.decodeConcealing(reinterpret_cast<uint8_t*>(out.data()), 500), 500);
}

} // namespace
