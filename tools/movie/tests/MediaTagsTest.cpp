// tools/movie/tests/MediaTagsTest.cpp: the font-information, zone,
// settings, sound and video tags read back in the layout the player reads,
// and what the writer refuses.
#include "tools/movie/tests/TestBitReader.h"

#include "tools/movie/MediaTags.h"

#include <gtest/gtest.h>

#include <functional>

namespace qmvwriter {
namespace {

using testing::ReadTag;
using testing::readTags;
using Bytes = std::vector<uint8_t>;

// Parses the whole stream and expects exactly one tag in it. The count check is non-fatal, so an
// empty stream yields a default tag and the caller's own comparisons fail, instead of tags[0]
// indexing an empty vector.
ReadTag only(const TagStream& s)
{
    const auto tags = readTags(s.bytes(), 0);
    EXPECT_EQ(tags.size(), 1u);
    return tags.empty() ? ReadTag {} : tags[0];
}

TEST(MediaTagsTest, TagBodies)
{
    // The body here is what follows the tag header, with multi-byte numbers low byte first. The
    // header's own form is checked in a separate test.
    struct Case {
        const char* what;
        std::function<void(TagStream&)> write;
        uint16_t code;
        Bytes body;
    } const cases[] = {
        { "DefineFontInfo, narrow codes",
            [](TagStream& s) {
                // Flag bit 0 is clear in 0x14, so each code takes one byte. The fifth value, 1,
                // leaves no trace in a code 13 body, while the code 62 body below carries it right
                // after the flags.
                appendDefineFontInfo(s, FontInfo { 3, 1, "ab", 0x14, 1, { 'A', 'B' } });
            },
            13, { 3, 0, 2, 'a', 'b', 0x14, 'A', 'B' } },
        { "DefineFontInfo2, wide codes with language",
            [](TagStream& s) {
                appendDefineFontInfo(s, FontInfo { 3, 2, "a", 0x01, 0, { 0x1234 } });
            },
            62, { 3, 0, 1, 'a', 0x01, 0, 0x34, 0x12 } },
        { "DefineFontAlignZones",
            [](TagStream& s) {
                // The 2 is stored in the top two bits of its byte: 2 << 6 is 0x80. Each zone then
                // gives its count, its 32-bit values and a closing byte, so the empty zone is 0,
                // 0.
                appendDefineFontAlignZones(s, 5, 2, { { { 0x04030201 }, 1 }, { {}, 0 } });
            },
            73, { 5, 0, 0x80, 1, 1, 2, 3, 4, 1, 0, 0 } },
        { "CSMTextSettings",
            [](TagStream& s) {
                const uint8_t settings[] = { 0x48, 7 };
                appendCSMTextSettings(s, 9, settings);
            },
            74, { 9, 0, 0x48, 7 } },
        { "StartSound with loops", [](TagStream& s) { appendStartSound(s, 4, SoundInfo { .loops = 3 }); }, 15,
            { 4, 0, 0x04, 3, 0 } },
        { "StartSound2", [](TagStream& s) { appendStartSound2(s, "S", SoundInfo {}); }, 89, { 'S', 0, 0 } },
        { "SoundStreamHead2, MP3",
            [](TagStream& s) {
                // 576 is 0x0240 and comes out as 0x40, 0x02. The trailing -2 is two more bytes,
                // 0xFE, 0xFF, present for this stream format.
                appendSoundStreamHead(s, StreamHead { 2, 0x2E, 0x2E, 576, int16_t(-2) });
            },
            45, { 0x2E, 0x2E, 0x40, 0x02, 0xFE, 0xFF } },
        { "DefineVideoStream",
            [](TagStream& s) {
                appendDefineVideoStream(s, VideoStream { 7, 5, 32, 24, 1, 2 });
            },
            60, { 7, 0, 5, 0, 32, 0, 24, 0, 1, 2 } },
        { "VideoFrame",
            [](TagStream& s) {
                const uint8_t frame[] = { 0xAA };
                appendVideoFrame(s, 7, 6, frame);
            },
            61, { 7, 0, 6, 0, 0xAA } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TagStream s;
        c.write(s);
        const ReadTag tag = only(s);
        EXPECT_EQ(tag.code, c.code);
        EXPECT_EQ(tag.body, c.body);
    }
}

// A stream block keeps the header form asked for; the other tags take the
// short form while they are short.
TEST(MediaTagsTest, StreamBlocksTakeEitherHeader)
{
    const uint8_t data[] = { 1, 2, 3 };
    // Three bytes would fit the short header, so the long one can appear here only because the
    // rule asked for it.
    for (const HeaderRule rule : { HeaderRule::Short, HeaderRule::Long }) {
        TagStream s;
        appendSoundStreamBlock(s, data, rule);
        const ReadTag tag = only(s);
        EXPECT_EQ(tag.code, 19);
        EXPECT_EQ(tag.longForm, rule == HeaderRule::Long);
        EXPECT_EQ(tag.body, Bytes(data, data + 3));
    }
}

TEST(MediaTagsTest, DefineFontOffsetsCountFromTheTable)
{
    Glyph g;
    ShapeRecord start = ShapeRecord::moveTo(0, 0);
    start.fill1 = 1;
    g.outline = { start, ShapeRecord::lineBy(100, 0), ShapeRecord::lineBy(0, 100) };
    TagStream s;
    // The same glyph twice gives two shapes of equal length, which the size check at the end
    // relies on.
    appendDefineFont(s, 2, { g, g });
    const ReadTag tag = only(s);
    ASSERT_GE(tag.body.size(), 6u);
    EXPECT_EQ(tag.code, 10);
    // Two entries: the first shape starts right after them.
    EXPECT_EQ(tag.body[2] | tag.body[3] << 8, 4);
    // The second entry less 4 is the length of one shape. Two such lengths, the 4-byte table and
    // the 2-byte id must add up to the whole body.
    const int second = tag.body[4] | tag.body[5] << 8;
    EXPECT_EQ(size_t(second - 4) * 2 + 4 + 2, tag.body.size());
}

TEST(MediaTagsTest, WhatTheFormatCannotHoldIsRefused)
{
    // All the refused calls share one stream, so the last check proves that a refusal leaves no
    // partial tag behind.
    TagStream s;
    EXPECT_THROW(appendDefineFontInfo(s, FontInfo { 1, 3, "a", 0, 1, {} }), EncodeError);
    // With flag bit 0 clear a code has one byte, and 0x100 needs nine bits.
    EXPECT_THROW(appendDefineFontInfo(s, FontInfo { 1, 1, "a", 0x00, 1, { 0x100 } }), EncodeError);
    // A head whose high nibble is 2 must come with the extra 16-bit value; the next line shows
    // that a head with another nibble must not.
    EXPECT_THROW(appendSoundStreamHead(s, StreamHead { 1, 0, 0x2E, 576, std::nullopt }), EncodeError);
    EXPECT_THROW(appendSoundStreamHead(s, StreamHead { 1, 0, 0x0E, 576, int16_t(1) }), EncodeError);
    // The value has two bits, so 3 is the largest and 4 is refused.
    EXPECT_THROW(appendDefineFontAlignZones(s, 1, 4, {}), EncodeError);
    EXPECT_TRUE(s.bytes().empty());
}

} // namespace
} // namespace qmvwriter
