// media/sound/tests/Mp3FrameHeaderTest.cpp: frame lengths, sample counts
// and rates of the three MPEG versions and three layers, and the headers
// that are refused.
#include "media/sound/Mp3FrameHeader.h"

#include <gtest/gtest.h>

namespace {

// Checks parseMp3FrameHeader against four-byte headers written out by hand. Accepted headers run
// through a table that gives the expected length, samples, rate and channels, and the expected
// duration is worked out from two of these. Refused headers are parsed into a record marked
// beforehand, so a parse that writes before it refuses shows up.
struct HeaderCase {
    const char* name;
    uint8_t bytes[4];
    int32_t lengthBytes;
    int32_t samples;
    int32_t rate;
    int32_t channels;
};

const HeaderCase kValid[] = {
    { "MPEG-1 layer III 128k 44.1k", { 0xFF, 0xFB, 0x90, 0x00 }, 417, 1152, 44100, 2 },
    { "padding adds one byte", { 0xFF, 0xFB, 0x92, 0x00 }, 418, 1152, 44100, 2 },
    { "MPEG-1 layer III 320k 32k mono", { 0xFF, 0xFB, 0xE8, 0xC0 }, 1440, 1152, 32000, 1 },
    { "MPEG-2 layer III 64k 22.05k", { 0xFF, 0xF3, 0x80, 0x00 }, 208, 576, 22050, 2 },
    { "MPEG-2.5 layer III 32k 11.025k", { 0xFF, 0xE3, 0x40, 0x00 }, 208, 576, 11025, 2 },
    { "MPEG-1 layer II 192k 48k", { 0xFF, 0xFD, 0xA4, 0x00 }, 576, 1152, 48000, 2 },
    { "MPEG-1 layer I 128k 44.1k: 4-byte slots", { 0xFF, 0xFF, 0x40, 0x00 }, 136, 384, 44100, 2 },
};

TEST(Mp3FrameHeader, ValidHeadersGiveLengthSamplesAndRate)
{
    for (const HeaderCase& c : kValid) {
        SCOPED_TRACE(c.name);
        Mp3FrameHeader header;
        ASSERT_TRUE(parseMp3FrameHeader(c.bytes, &header));
        EXPECT_EQ(header.lengthBytes(), c.lengthBytes);
        EXPECT_EQ(header.samplesPerFrame, c.samples);
        EXPECT_EQ(header.sampleRate, c.rate);
        EXPECT_EQ(header.channels, c.channels);
        EXPECT_DOUBLE_EQ(header.durationMs, c.samples * 1000.0 / c.rate);
    }
}

TEST(Mp3FrameHeader, RefusedHeadersLeaveTheRecordAlone)
{
    const uint8_t refused[][4] = {
        { 0xFE, 0xFB, 0x90, 0x00 }, // no sync byte
        { 0xFF, 0xDB, 0x90, 0x00 }, // second byte not above 223
        { 0xFF, 0xEB, 0x90, 0x00 }, // reserved version
        { 0xFF, 0xF9, 0x90, 0x00 }, // layer 0
        { 0xFF, 0xFB, 0x00, 0x00 }, // free bitrate
        { 0xFF, 0xFB, 0xF0, 0x00 }, // bitrate index 15
        { 0xFF, 0xFB, 0x9C, 0x00 }, // sampling index 3
    };
    for (const auto& bytes : refused) {
        Mp3FrameHeader header;
        // No accepted header gives -7 samples, so finding it again shows the field was not
        // written.
        header.samplesPerFrame = -7;
        EXPECT_FALSE(parseMp3FrameHeader(bytes, &header));
        EXPECT_EQ(header.samplesPerFrame, -7);
    }
}

} // namespace
