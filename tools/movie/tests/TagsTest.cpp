// tools/movie/tests/TagsTest.cpp: the definition and control tags, each read
// back field by field in the layout the player's handlers read.
#include "tools/movie/tests/TestBitReader.h"

#include "tools/movie/Tags.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace qmvwriter {
namespace {

using testing::ReadTag;
using testing::readTags;
using testing::TestBitReader;
using Bytes = std::vector<uint8_t>;

// Reads the stream from its start and expects a single tag. If there is none, the check fails but
// a default tag is returned, so the caller can go on without indexing an empty vector.
ReadTag only(const TagStream& s)
{
    const auto tags = readTags(s.bytes(), 0);
    EXPECT_EQ(tags.size(), 1u);
    return tags.empty() ? ReadTag {} : tags[0];
}

// A closed square with sides of 200: one move and four edges. With no fills the move selects index
// 0, because index 1 would point past the empty array.
Shape square(uint32_t fills)
{
    Shape shape;
    shape.styles.fills.resize(fills);
    ShapeRecord start = ShapeRecord::moveTo(0, 0);
    start.fill0 = fills ? 1 : 0;
    shape.records = { start, ShapeRecord::lineBy(200, 0), ShapeRecord::lineBy(0, 200),
        ShapeRecord::lineBy(-200, 0), ShapeRecord::lineBy(0, -200) };
    return shape;
}

// Goes through the four shape versions and reads each body up to its first fill, where the layouts
// differ.
TEST(TagsTest, DefineShapeVersions)
{
    // Indexed by version less one, as the tag codes are not consecutive.
    const uint16_t codes[] = { 2, 22, 32, 83 };
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        // Winding is set for version 4 alone, because the earlier bodies have no flag byte to hold
        // it. The edge bounds are given for all four, but are read back just for version 4.
        ShapeDefinition def { .id = 5,
            .version = version,
            .bounds = { 0, 200, 0, 200 },
            .edgeBounds = { -10, 210, -10, 210 },
            .nonZeroWinding = version == 4,
            .shape = square(1) };
        if (version == 4)
            def.shape.styles.lines
                = { LineStyle { .width = 20, .noVerticalScale = true }, LineStyle { .width = 20 } };
        TagStream s;
        appendDefineShape(s, def);
        const ReadTag tag = only(s);
        EXPECT_EQ(tag.code, codes[version - 1]);
        TestBitReader r(tag.body);
        EXPECT_EQ(r.u16(), 5u);
        EXPECT_EQ(r.rect(), def.bounds);
        if (version == 4) {
            EXPECT_EQ(r.rect(), def.edgeBounds);
            EXPECT_EQ(r.u8(), 0x04u | 0x02u | 0x01u); // non-zero winding; strokes that scale and that do not
        }
        EXPECT_EQ(r.u8(), 1u); // one fill
        EXPECT_EQ(r.u8(), 0u); // solid
        // Versions 1 and 2 store RGB and take three bytes for the colour; from version 3 on there
        // is an alpha byte too.
        r.bytes(version >= 3 ? 4 : 3);
    }
    TagStream s;
    EXPECT_THROW(appendDefineShape(s, ShapeDefinition { .version = 5 }), EncodeError);
    // The winding rule would be lost in a version 3 body, so it is refused and not ignored.
    EXPECT_THROW(appendDefineShape(s, ShapeDefinition { .version = 3, .nonZeroWinding = true }), EncodeError);
}

// A morph body has styles and start records first and the end shape after them, reached through an
// offset. The test follows that offset and checks that it lands on the end shape's first bits.
TEST(TagsTest, MorphShapeOffsetReachesTheEndShape)
{
    for (int version : { 1, 2 }) {
        SCOPED_TRACE(version);
        MorphDefinition def {
            .id = 9, .version = version, .startBounds = { 0, 200, 0, 200 }, .endBounds = { 0, 400, 0, 400 }
        };
        // A morph style pairs a start with an end. Their alphas differ, 255 and 128, to show that
        // both ends keep theirs in either version.
        def.shape.fills = { MorphFillStyle { FillStyle { .color = Rgba { 255, 0, 0, 255 } },
            FillStyle { .color = Rgba { 0, 0, 255, 128 } } } };
        def.shape.lines = { MorphLineStyle { LineStyle { .width = 20 }, LineStyle { .width = 0 } } };
        def.shape.startRecords = square(1).records;
        // The end shape must match the start record for record. Here both have a move and four
        // edges, the end square being twice as large.
        def.shape.endRecords = { ShapeRecord::moveTo(0, 0), ShapeRecord::lineBy(400, 0),
            ShapeRecord::lineBy(0, 400), ShapeRecord::lineBy(-400, 0), ShapeRecord::lineBy(0, -400) };
        TagStream s;
        appendDefineMorphShape(s, def);
        const ReadTag tag = only(s);
        EXPECT_EQ(tag.code, version == 2 ? 84 : 46);
        TestBitReader r(tag.body);
        EXPECT_EQ(r.u16(), 9u);
        EXPECT_EQ(r.rect(), def.startBounds);
        EXPECT_EQ(r.rect(), def.endBounds);
        if (version == 2) {
            EXPECT_EQ(r.rect(), Rect {}); // the edge bounds as given
            EXPECT_EQ(r.rect(), Rect {});
            // The lines here scale normally, so the bit for scaling strokes stands alone.
            EXPECT_EQ(r.u8(), 0x01u);
        }
        const uint32_t offset = r.u32();
        // The offset counts from the byte after its own field. The position is taken once the four
        // bytes are read, so adding the two gives the index in the body.
        const size_t endShape = r.position() + offset;
        EXPECT_EQ(r.u8(), 1u); // one fill: solid, start then end colour
        EXPECT_EQ(r.u8(), 0u);
        EXPECT_EQ(r.bytes(8), (Bytes { 255, 0, 0, 255, 0, 0, 255, 128 }));
        EXPECT_EQ(r.u8(), 1u); // one line: widths, then colours
        EXPECT_EQ(r.u16(), 20u);
        EXPECT_EQ(r.u16(), 0u);
        r.bytes(8);
        // A second reader jumps to the end shape, so the start records in between need no parsing.
        TestBitReader end(tag.body, endShape);
        EXPECT_EQ(end.bits(4), 0u); // no style indexes in the end shape
        EXPECT_EQ(end.bits(4), 0u);
        // A 0 type bit and five flags, of which only the lowest, the move, is set. The start shape
        // alone selects styles.
        EXPECT_EQ(end.bits(6), 0b000001u); // a move-to
    }
    MorphDefinition uneven;
    // Five start records face an empty end list, so the two outlines cannot be paired.
    uneven.shape.startRecords = square(0).records;
    TagStream s;
    EXPECT_THROW(appendDefineMorphShape(s, uneven), EncodeError);
}

TEST(TagsTest, LosslessBitmapsFromRgbaPixels)
{
    // Six pixels for a 3 x 2 image. With alpha, the green 255 at alpha 128 is stored as green 128,
    // and the pixel with alpha 0 as four zero bytes.
    const std::vector<Rgba> pixels = { { 255, 0, 0, 255 }, { 0, 255, 0, 128 }, { 10, 20, 30, 0 },
        { 1, 2, 3, 255 }, { 200, 100, 50, 255 }, { 255, 255, 255, 255 } };
    for (bool alpha : { false, true }) {
        SCOPED_TRACE(alpha);
        LosslessBitmap bitmap { .id = 3, .withAlpha = alpha, .width = 3, .height = 2, .pixels = pixels };
        // The variant without alpha accepts opaque pixels alone, so the test makes them opaque
        // first. The colours then come back unchanged.
        if (!alpha)
            for (Rgba& p : bitmap.pixels)
                p.a = 255;
        TagStream s;
        appendDefineBitsLossless(s, bitmap);
        const ReadTag tag = only(s);
        EXPECT_EQ(tag.code, alpha ? 36 : 20);
        // Image tags take the long header even when, as here, the body is small.
        EXPECT_TRUE(tag.longForm);
        TestBitReader r(tag.body);
        EXPECT_EQ(r.u16(), 3u);
        EXPECT_EQ(r.u8(), 5u); // 32-bit pixels
        EXPECT_EQ(r.u16(), 3u);
        EXPECT_EQ(r.u16(), 2u);
        const Bytes compressed = r.bytes(r.remaining());
        // Two rows of three 4-byte pixels make 24 bytes. At this depth a row is a multiple of four
        // bytes, so there is no row padding.
        Bytes rows(24);
        uLongf size = 24;
        // The size goes in as the room available and comes out as the bytes produced. Its check
        // after this line catches image data that is too short.
        ASSERT_EQ(uncompress(rows.data(), &size, compressed.data(), uLong(compressed.size())), Z_OK);
        ASSERT_EQ(size, 24u);
        // Alpha first, colours premultiplied (opaque pixels unchanged).
        const Bytes expected = alpha ? Bytes { 255, 255, 0, 0, 128, 0, 128, 0, 0, 0, 0, 0, 255, 1, 2, 3, 255,
            200, 100, 50, 255, 255, 255, 255 }
                                     : Bytes { 255, 255, 0, 0, 255, 0, 255, 0, 255, 10, 20, 30, 255, 1, 2, 3,
                                           255, 200, 100, 50, 255, 255, 255, 255 };
        EXPECT_EQ(rows, expected);
    }
    // First, pixels with alpha 128 and 0 in a bitmap that has not asked for alpha; then six pixels
    // for a 2 x 2 image that needs four.
    TagStream s;
    EXPECT_THROW(
        appendDefineBitsLossless(s, LosslessBitmap { .id = 1, .width = 3, .height = 2, .pixels = pixels }),
        EncodeError);
    EXPECT_THROW(appendDefineBitsLossless(s, LosslessBitmap { .width = 2, .height = 2, .pixels = pixels }),
        EncodeError);
}

// The four image tags share a start and an image but differ in the fields between. A table states
// which of length, deblocking value and alpha each one carries.
TEST(TagsTest, ImageBitmapsLayOutLengthDeblockingImageAndAlpha)
{
    const Bytes image = { 0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9 };
    const Bytes alpha = { 9, 8, 7, 6 };
    struct Case {
        void (*append)(TagStream&, const ImageBitmap&);
        uint16_t code;
        bool length, deblock, withAlpha;
    };
    const Case kCases[] = { { appendDefineBits, 6, false, false, false },
        { appendDefineBitsJpeg2, 21, false, false, false }, { appendDefineBitsJpeg3, 35, true, false, true },
        { appendDefineBitsJpeg4, 90, true, true, true } };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        TagStream s;
        // Each function gets the same full bitmap. The tags without room for alpha or deblocking
        // leave them out without an error, as the check for zero remaining bytes shows.
        c.append(s, ImageBitmap { .id = 4, .image = image, .alpha = alpha, .deblocking = 0x180 });
        const ReadTag tag = only(s);
        EXPECT_EQ(tag.code, c.code);
        EXPECT_TRUE(tag.longForm);
        TestBitReader r(tag.body);
        EXPECT_EQ(r.u16(), 4u);
        if (c.length) {
            // The length is 32 bits, read here as two halves with the low one first. It counts the
            // image alone, 7 bytes, and not the deblocking field that may follow it.
            const uint32_t low = r.u16();
            const uint32_t high = r.u16();
            EXPECT_EQ(low | high << 16, image.size());
        }
        if (c.deblock) {
            EXPECT_EQ(r.u16(), 0x180u);
        }
        EXPECT_EQ(r.bytes(image.size()), image);
        if (c.withAlpha) {
            // No length is stored for the alpha data: it is a zlib stream that runs to the end of
            // the body.
            const Bytes compressed = r.bytes(r.remaining());
            Bytes inflated(4);
            uLongf size = 4;
            ASSERT_EQ(uncompress(inflated.data(), &size, compressed.data(), uLong(compressed.size())), Z_OK);
            EXPECT_EQ(inflated, alpha);
        }
        EXPECT_EQ(r.remaining(), 0u);
    }
    // JPEG4 may leave the alpha out; JPEG3 may not.
    TagStream s;
    appendDefineBitsJpeg4(s, ImageBitmap { .id = 1, .image = image });
    // Id, length, deblocking value and image: 2 + 4 + 2 + 7 = 15 bytes, with nothing for the
    // missing alpha.
    EXPECT_EQ(only(s).body.size(), 2u + 4u + 2u + image.size());
    EXPECT_THROW(appendDefineBitsJpeg3(s, ImageBitmap { .id = 1, .image = image }), EncodeError);

    // The segment goes in right after the two-byte start marker. Its length, 11, counts itself and
    // the nine bytes after it, and the value 0x0102 ends it with the high byte first, unlike the
    // numbers in the tags.
    const Bytes marked = withDeblockingSegment(image, 0x0102);
    EXPECT_EQ(marked,
        (Bytes { 0xFF, 0xD8, 0xFF, 0xEE, 0, 11, 'V', 'e', 'x', 'a', 'B', 0, 0, 1, 2, 1, 2, 3, 0xFF, 0xD9 }));
    // This data lacks the start marker, so there is no place to insert the segment.
    EXPECT_THROW(withDeblockingSegment(Bytes { 1, 2 }, 1), EncodeError);
}

// A sprite body is an id, a frame count and a tag list of its own, which has to close with its own
// End tag.
TEST(TagsTest, SpriteCarriesItsOwnFrames)
{
    TagStream timeline;
    appendPlaceObject(timeline, Placement { .depth = 1, .characterId = 5 });
    timeline.showFrame();
    appendRemoveObject2(timeline, 1);
    timeline.showFrame();
    TagStream s;
    appendDefineSprite(s, 12, timeline);
    const ReadTag tag = only(s);
    EXPECT_EQ(tag.code, 39);
    TestBitReader r(tag.body);
    EXPECT_EQ(r.u16(), 12u);
    // The count matches the two showFrame calls on the timeline; the caller does not pass it in.
    EXPECT_EQ(r.u16(), 2u);
    // The inner tags begin after the id and the frame count, two bytes each.
    const auto inner = readTags(tag.body, 4);
    std::vector<uint16_t> codes;
    for (const ReadTag& t : inner)
        codes.push_back(t.code);
    // Place, show, remove, show, then the closing 0. The timeline above was given no End, so
    // appendDefineSprite supplies it.
    EXPECT_EQ(codes, (std::vector<uint16_t> { 26, 1, 28, 1, 0 }));
    EXPECT_EQ(inner.back().bodyStart, tag.body.size()); // End closes the body
}

// Covers the placement versions in separate blocks. The version chooses the tag code and how many
// flag bytes there are, and the flags then tell the reader which fields follow.
TEST(TagsTest, Placements)
{
    Matrix m;
    m.tx = 40;
    ColorTransform cx;
    cx.redMult = 128;
    {
        TagStream s;
        // Version 1 has no flags. The matrix was not given, but is still written, as the identity,
        // because a reader could not tell that it was absent.
        appendPlaceObject(s, Placement { .version = 1, .depth = 2, .characterId = 7, .colorTransform = cx });
        const ReadTag tag = only(s);
        EXPECT_EQ(tag.code, 4);
        TestBitReader r(tag.body);
        EXPECT_EQ(r.u16(), 7u);
        EXPECT_EQ(r.u16(), 2u);
        EXPECT_EQ(r.matrix(), Matrix {});
        EXPECT_EQ(r.colorTransform(false), cx);
        EXPECT_TRUE(r.atEnd());
    }
    {
        TagStream s;
        // No version is named, so this takes the default, tag 26, with every optional field that
        // the test can give for a new character.
        appendPlaceObject(s,
            Placement { .depth = 3,
                .characterId = 7,
                .matrix = m,
                .colorTransform = cx,
                .ratio = 300,
                .name = "clip",
                .clipDepth = 9 });
        const ReadTag tag = only(s);
        EXPECT_EQ(tag.code, 26);
        TestBitReader r(tag.body);
        // One bit for each field present: character, matrix, colours, ratio, name and clip depth.
        // Bit 0 is clear because this is no move.
        EXPECT_EQ(r.u8(), 0x7Eu);
        EXPECT_EQ(r.u16(), 3u);
        EXPECT_EQ(r.u16(), 7u);
        EXPECT_EQ(r.matrix(), m);
        // From this version on the colour transform is read with alpha, unlike in the version 1
        // block.
        EXPECT_EQ(r.colorTransform(true), cx);
        EXPECT_EQ(r.u16(), 300u);
        EXPECT_EQ(r.string(), "clip");
        EXPECT_EQ(r.u16(), 9u);
        EXPECT_TRUE(r.atEnd());
    }
    {
        TagStream s;
        appendPlaceObject(
            s, Placement { .version = 3, .depth = 4, .move = true, .matrix = m, .blendMode = 3 });
        const ReadTag tag = only(s);
        EXPECT_EQ(tag.code, 70);
        TestBitReader r(tag.body);
        // Version 3 puts a second flag byte after the first. No character id follows the depth,
        // since a move without one changes what is already there.
        EXPECT_EQ(r.u8(), 0x05u); // matrix, move
        EXPECT_EQ(r.u8(), 0x02u); // blend mode
        EXPECT_EQ(r.u16(), 4u);
        EXPECT_EQ(r.matrix(), m);
        EXPECT_EQ(r.u8(), 3u);
        EXPECT_TRUE(r.atEnd());
    }
    {
        // A filter list before the blend mode; PlaceObject4's metadata last.
        TagStream s;
        // The raw filter has a type and no bytes, so it must add exactly one byte to the list. The
        // blur leaves its vertical size unset to show the default of 4.0.
        const std::vector<FilterRecord> filters = { BlurFilterRecord { .blurX = 0x20000, .quality = 3 },
            RawFilterRecord { .type = 9, .bytes = {} } };
        const std::vector<uint8_t> metadata = { 0x04, 0x05 };
        appendPlaceObject(s,
            Placement { .version = 4,
                .depth = 4,
                .move = true,
                .filters = filters,
                .blendMode = 3,
                .metadata = metadata });
        const ReadTag tag = only(s);
        EXPECT_EQ(tag.code, 94);
        TestBitReader r(tag.body);
        EXPECT_EQ(r.u8(), 0x01u); // move
        // The filter list and the blend mode have a bit each. The metadata has none and no length
        // either: it is what remains at the end of the body.
        EXPECT_EQ(r.u8(), 0x03u); // blend mode, filter list
        EXPECT_EQ(r.u16(), 4u);
        EXPECT_EQ(r.u8(), 2u); // count
        EXPECT_EQ(r.u8(), 1u); // blur
        EXPECT_EQ(r.u32(), 0x20000u);
        EXPECT_EQ(r.u32(), 4u << 16);
        // Quality sits in the top five bits of its byte, so 3 is stored as 24.
        EXPECT_EQ(r.u8(), 3u << 3); // quality, then 3 bits 0
        EXPECT_EQ(r.u8(), 9u); // a type alone
        EXPECT_EQ(r.u8(), 3u);
        EXPECT_EQ(r.u8(), 0x04u);
        EXPECT_EQ(r.u8(), 0x05u);
        EXPECT_TRUE(r.atEnd());
    }
    {
        // A bitmap by class with the image flag; tag 85 with its rectangle.
        TagStream s;
        // A class name replaces the character id, so the first flag byte is 0 and the name follows
        // the depth directly.
        appendPlaceObject(s, Placement { .version = 3, .depth = 5, .className = "Pic", .image = true });
        appendPlaceImage(s, 9, 6, Rect { 0, 400, 0, 200 });
        const std::vector<ReadTag> tags = readTags(s.bytes(), 0);
        ASSERT_EQ(tags.size(), 2u);
        EXPECT_EQ(tags[0].code, 70);
        TestBitReader r(tags[0].body);
        EXPECT_EQ(r.u8(), 0x00u);
        EXPECT_EQ(r.u8(), 0x18u); // image, class name
        EXPECT_EQ(r.u16(), 5u);
        EXPECT_EQ(r.string(), "Pic");
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(tags[1].code, 85);
        TestBitReader b(tags[1].body);
        EXPECT_EQ(b.u16(), 9u);
        EXPECT_EQ(b.u16(), 6u);
        EXPECT_EQ(b.rect(), (Rect { 0, 400, 0, 200 }));
    }
    TagStream s;
    // The default version has one flag byte, which has no bit for the image flag, so it is
    // refused.
    EXPECT_THROW(
        appendPlaceObject(s, Placement { .depth = 1, .characterId = 1, .image = true }), EncodeError);
    // Version 3 knows the image flag, but this move names neither a character nor a class for it
    // to apply to.
    EXPECT_THROW(appendPlaceObject(s, Placement { .version = 3, .depth = 1, .move = true, .image = true }),
        EncodeError);
    // The next three calls each use a field one version or more too early: filters and a blend
    // mode with the default version, metadata with version 3.
    EXPECT_THROW(
        appendPlaceObject(s, Placement { .depth = 1, .characterId = 1, .filters = { {} } }), EncodeError);
    EXPECT_THROW(
        appendPlaceObject(s, Placement { .version = 3, .depth = 1, .move = true, .metadata = { { 1 } } }),
        EncodeError);
    EXPECT_THROW(
        appendPlaceObject(s, Placement { .depth = 1, .characterId = 1, .blendMode = 2 }), EncodeError);
    // Version 1 can place but not move. The last call neither moves nor names a character, so it
    // has nothing to place.
    EXPECT_THROW(appendPlaceObject(s, Placement { .version = 1, .depth = 1, .move = true }), EncodeError);
    EXPECT_THROW(appendPlaceObject(s, Placement { .depth = 1 }), EncodeError);
}

// Writes ten tags into one stream and compares them in order with a table of codes and bodies, so
// a wrong length in one also upsets the tags after it.
TEST(TagsTest, SmallControlAndDataTags)
{
    TagStream s;
    appendRemoveObject2(s, 0x1234);
    appendSetBackgroundColor(s, Rgba { 1, 2, 3, 255 });
    appendFrameLabel(s, "intro");
    // Offsets and counts use seven bits per byte: 200 becomes 0xC8, 0x01, and 16384, which is
    // 2^14, is the first value to need three bytes.
    appendSceneAndFrameLabelData(s, SceneData { { { 0, "Scene 1" }, { 200, "B" } }, { { 16384, "x" } } });
    // 180 needs nine signed bits, so the rectangle takes 5 + 36 = 41 bits, padded to six bytes
    // after the id.
    appendDefineScalingGrid(s, 4, Rect { 20, 180, 20, 180 });
    // Four zero bytes stand between the id and the data.
    appendDefineBinaryData(s, 6, Bytes { 1, 2, 3 });
    appendFileAttributes(s, kAttributeTx3 | kAttributeNetwork);
    appendBytecodeBlock(s, Bytes(24, 0xCC));
    // The true becomes a 32-bit 1 in front of the name.
    appendNamedBytecodeBlock(s, true, "frame1", Bytes(24, 0xDD));
    appendSymbolClass(s, { { 0, "Main" }, { 5, "game.Ball" } });
    const auto tags = readTags(s.bytes(), 0);
    struct Expected {
        uint16_t code;
        Bytes body;
    };
    const Expected expected[] = {
        { 28, { 0x34, 0x12 } },
        { 9, { 1, 2, 3 } },
        { 43, { 'i', 'n', 't', 'r', 'o', 0 } },
        { 86,
            { 2, 0, 'S', 'c', 'e', 'n', 'e', ' ', '1', 0, 0xC8, 0x01, 'B', 0, 1, 0x80, 0x80, 0x01, 'x', 0 } },
        { 78, { 4, 0, 0x48, 0x51, 0x68, 0x14, 0x5A, 0x00 } },
        { 87, { 6, 0, 0, 0, 0, 0, 1, 2, 3 } },
        { 69, { 0x09, 0, 0, 0 } },
        { 72, Bytes(24, 0xCC) },
        { 82, {} },
        { 76, { 2, 0, 0, 0, 'M', 'a', 'i', 'n', 0, 5, 0, 'g', 'a', 'm', 'e', '.', 'B', 'a', 'l', 'l', 0 } },
    };
    // Stops the test on a count mismatch, because the loop indexes both lists with the same
    // number.
    ASSERT_EQ(tags.size(), std::size(expected));
    for (size_t i = 0; i < tags.size(); ++i) {
        SCOPED_TRACE(expected[i].code);
        EXPECT_EQ(tags[i].code, expected[i].code);
        // The named block's table entry is left empty. Its body is built and compared after the
        // loop: a four-byte flag, the name with its zero byte, and the 24 bytes of code.
        if (expected[i].code != 82) {
            EXPECT_EQ(tags[i].body, expected[i].body);
        }
    }
    Bytes named = { 1, 0, 0, 0, 'f', 'r', 'a', 'm', 'e', '1', 0 };
    named.insert(named.end(), 24, 0xDD);
    EXPECT_EQ(tags[8].body, named);
}

// Two runs of glyphs, one that sets every property and one that sets none, are read back bit by
// bit.
TEST(TagsTest, StaticText)
{
    TextDefinition def { .id = 8, .version = 1, .bounds = { 0, 1000, -200, 40 } };
    def.runs.push_back(TextRun { .fontId = 2,
        .height = 240,
        .color = Rgba { 0, 0, 0, 255 },
        .x = 10,
        .y = -20,
        .glyphs = { { 0, 120 }, { 5, -3 } } });
    // Nothing but glyphs: font, colour and position are left unset, so the record must be just its
    // marker byte, a count and the glyphs.
    def.runs.push_back(TextRun { .glyphs = { { 1, 7 } } });
    TagStream s;
    appendDefineText(s, def);
    const ReadTag tag = only(s);
    EXPECT_EQ(tag.code, 11);
    TestBitReader r(tag.body);
    EXPECT_EQ(r.u16(), 8u);
    EXPECT_EQ(r.rect(), def.bounds);
    EXPECT_EQ(r.matrix(), Matrix {});
    // Both widths hold for all runs and come from the extremes. The largest index, 5, takes three
    // unsigned bits; the advance 120 takes eight signed bits, which -3 and 7 then use too.
    EXPECT_EQ(r.u8(), 3u); // index bits: 5
    EXPECT_EQ(r.u8(), 8u); // advance bits: 120
    // The top bit marks a record and the low four say that font, colour, x and y are present. The
    // height has no flag: it comes with the font, yet is read after the positions.
    EXPECT_EQ(r.u8(), 0x8Fu);
    EXPECT_EQ(r.u16(), 2u);
    EXPECT_EQ(r.bytes(3), (Bytes { 0, 0, 0 }));
    EXPECT_EQ(r.s16(), 10);
    EXPECT_EQ(r.s16(), -20);
    EXPECT_EQ(r.u16(), 240u);
    EXPECT_EQ(r.u8(), 2u);
    // Two glyphs of 3 + 8 bits make 22, so two padding bits follow before the next record starts
    // on a byte.
    EXPECT_EQ(r.bits(3), 0u);
    EXPECT_EQ(r.sbits(8), 120);
    EXPECT_EQ(r.bits(3), 5u);
    EXPECT_EQ(r.sbits(8), -3);
    EXPECT_EQ(r.u8(), 0x80u); // a record that changes nothing is not the end
    EXPECT_EQ(r.u8(), 1u);
    EXPECT_EQ(r.bits(3), 1u);
    EXPECT_EQ(r.sbits(8), 7);
    // A zero byte, with the marker bit clear, ends the records.
    EXPECT_EQ(r.u8(), 0u);
    EXPECT_TRUE(r.atEnd());
    // Version 1 stores RGB, so an alpha of 7 cannot be kept and the whole tag is refused.
    def.runs[0].color->a = 7;
    EXPECT_THROW(appendDefineText(s, def), EncodeError);
}

// Checks that the flag word announces each optional field, and that a field left out takes no
// room.
TEST(TagsTest, EditText)
{
    EditTextDefinition def { .id = 3,
        .bounds = { 0, 2000, 0, 400 },
        .wordWrap = true,
        .multiline = true,
        .readOnly = true,
        .border = true,
        .useOutlines = true,
        .fontId = 2,
        .height = 240,
        .color = Rgba { 0x11, 0x22, 0x33, 0xFF },
        .maxChars = 40,
        .layout
        = EditTextLayout { .align = 2, .leftMargin = 20, .rightMargin = 40, .indent = -10, .leading = 60 },
        .variable = "score",
        .initialText = "Hi" };
    TagStream s;
    appendDefineEditText(s, def);
    const ReadTag tag = only(s);
    EXPECT_EQ(tag.code, 37);
    TestBitReader r(tag.body);
    EXPECT_EQ(r.u16(), 3u);
    EXPECT_EQ(r.rect(), def.bounds);
    // Ten bits: five for the switches set above and five for the presence of font, length limit,
    // colour, layout and initial text. The variable name has no bit, because its string is written
    // in every case.
    EXPECT_EQ(r.u16(), 0x1u | 0x2u | 0x4u | 0x8u | 0x20u | 0x40u | 0x80u | 0x100u | 0x800u | 0x2000u);
    EXPECT_EQ(r.u16(), 2u);
    EXPECT_EQ(r.u16(), 240u);
    EXPECT_EQ(r.bytes(4), (Bytes { 0x11, 0x22, 0x33, 0xFF }));
    EXPECT_EQ(r.u16(), 40u);
    EXPECT_EQ(r.u8(), 2u);
    EXPECT_EQ(r.u16(), 20u);
    EXPECT_EQ(r.u16(), 40u);
    // The margins are read as unsigned, but indent and leading as signed: an indent of -10 pulls
    // the first line to the left.
    EXPECT_EQ(r.s16(), -10);
    EXPECT_EQ(r.s16(), 60);
    EXPECT_EQ(r.string(), "score");
    EXPECT_EQ(r.string(), "Hi");
    EXPECT_TRUE(r.atEnd());

    // A font named by class takes the class bit, and its name stands where the font id would be.
    // The height still follows.
    EditTextDefinition byClass { .id = 4, .fontClass = "Body", .height = 200 };
    TagStream c;
    appendDefineEditText(c, byClass);
    TestBitReader rc(only(c).body);
    rc.u16();
    rc.rect();
    EXPECT_EQ(rc.u16(), 0x8000u);
    EXPECT_EQ(rc.string(), "Body");
    EXPECT_EQ(rc.u16(), 200u);
    // The variable name is an empty string here, a lone zero byte. There is no second string,
    // since the flag for initial text is clear.
    EXPECT_EQ(rc.string(), "");
    EXPECT_TRUE(rc.atEnd());
}

// Reads a two-glyph font through its offset table. The shapes, the code table and the metrics are
// each reached as a reader would reach them, not by assuming sizes.
TEST(TagsTest, Font3Layout)
{
    FontDefinition font {
        .id = 2, .name = "Sans", .bold = true, .ascent = 19010, .descent = 4830, .leading = 0
    };
    Glyph a { .code = 'A', .advance = 13680, .bounds = { 0, 13680, -14580, 0 } };
    ShapeRecord move = ShapeRecord::moveTo(0, 0);
    move.fill0 = 1;
    a.outline = { move, ShapeRecord::lineBy(6840, -14580), ShapeRecord::lineBy(6840, 14580),
        ShapeRecord::lineBy(-13680, 0) };
    // A glyph without an outline still gets an offset and a shape, one that holds nothing but the
    // end record.
    Glyph space { .code = ' ', .advance = 6510 };
    // The glyphs must be in ascending code order, space (32) before A (65); the swap at the end
    // breaks this on purpose.
    font.glyphs = { space, a };
    TagStream s;
    appendDefineFont3(s, font);
    const ReadTag tag = only(s);
    EXPECT_EQ(tag.code, 75);
    TestBitReader r(tag.body);
    EXPECT_EQ(r.u16(), 2u);
    EXPECT_EQ(r.u8(), 0x80u | 0x04u | 0x01u); // layout, wide codes, bold
    EXPECT_EQ(r.u8(), 1u);
    // The name has a length byte in front and no zero byte after it.
    EXPECT_EQ(r.u8(), 4u);
    EXPECT_EQ(r.bytes(4), (Bytes { 'S', 'a', 'n', 's' }));
    EXPECT_EQ(r.u16(), 2u);
    // The offsets count from the table's first byte and not from the start of the body, so this
    // position is added to each one below.
    const size_t table = r.position();
    // Three 16-bit entries, two for glyphs and one for the code table, make the first shape start
    // at 6. The declarators are evaluated left to right, so the reads happen in table order.
    const uint32_t first = r.u16(), second = r.u16(), codeTable = r.u16();
    EXPECT_EQ(first, 6u);
    // The space takes 4 + 4 + 6 = 14 bits, padded to two bytes, which moves the next shape from 6
    // to 8.
    EXPECT_EQ(second, 8u); // the space: two index widths of 0 and the end record
    TestBitReader glyph(tag.body, table + second);
    // Index 1 is used although a font has no fill array to point into; the glyph's index width
    // still has to make room for it.
    EXPECT_EQ(glyph.bits(4), 1u); // one fill bit
    EXPECT_EQ(glyph.bits(4), 0u);
    // From here the data is grouped by field and not by glyph: all codes, three font-wide metrics,
    // all advances, all bounds, then the kerning count.
    TestBitReader codes(tag.body, table + codeTable);
    EXPECT_EQ(codes.u16(), uint32_t(' '));
    EXPECT_EQ(codes.u16(), uint32_t('A'));
    EXPECT_EQ(codes.u16(), 19010u);
    EXPECT_EQ(codes.u16(), 4830u);
    EXPECT_EQ(codes.u16(), 0u);
    EXPECT_EQ(codes.u16(), 6510u);
    EXPECT_EQ(codes.u16(), 13680u);
    // The space gave no bounds, but the list has one rectangle per glyph, so an empty one keeps
    // its place.
    EXPECT_EQ(codes.rect(), Rect {});
    EXPECT_EQ(codes.rect(), a.bounds);
    EXPECT_EQ(codes.u16(), 0u); // no kerning
    EXPECT_TRUE(codes.atEnd());

    std::swap(font.glyphs[0], font.glyphs[1]);
    EXPECT_THROW(appendDefineFont3(s, font), EncodeError);
}

// DefineFont2 shares DefineFont3's records under its own code; DefineFont4
// carries its font file after the flags and the name.
TEST(TagsTest, Font2AndFont4Layout)
{
    FontDefinition font { .id = 3, .name = "F" };
    font.glyphs = { Glyph { .code = 'x', .advance = 512 } };
    TagStream two;
    appendDefineFont2(two, font);
    const ReadTag font2 = only(two);
    EXPECT_EQ(font2.code, 48);
    TagStream three;
    appendDefineFont3(three, font);
    // Comparing whole bodies means that a change to either layout alone will fail here.
    EXPECT_EQ(font2.body, only(three).body);

    TagStream four;
    appendDefineFont4(
        four, FontFileDefinition { .id = 4, .name = "Face", .italic = true, .fontFile = { 1, 2, 3 } });
    const ReadTag font4 = only(four);
    EXPECT_EQ(font4.code, 91);
    // Bit 0x02 is italic and 0x04 says that a font file follows. The name ends with a zero byte,
    // and the file runs from there to the end of the body without a length.
    EXPECT_EQ(font4.body, (Bytes { 4, 0, 0x04 | 0x02, 'F', 'a', 'c', 'e', 0, 1, 2, 3 }));
    TagStream empty;
    appendDefineFont4(empty, FontFileDefinition { .id = 5, .bold = true });
    // Without a file bit 0x04 stays clear, and the missing name is still written as its zero byte.
    EXPECT_EQ(only(empty).body, (Bytes { 5, 0, 0x01, 0 }));
}

// The export, import and tool tags, each as its code and body bytes.
TEST(TagsTest, ExportImportAndToolTags)
{
    // The id has its mark in the first byte and the hash in the last, so a reversed or shortened
    // copy would not match.
    std::array<uint8_t, 16> id {};
    id[0] = 9;
    std::array<uint8_t, 32> hash {};
    hash[31] = 5;
    TagStream s;
    appendExportAssets(s, { { 3, "Ball" } });
    // The version decides the tag: 1 gives code 57 and 2 gives code 71, which has two more bytes
    // between the address and the count. The false passed with version 2 leaves both of them 0.
    appendImportAssets(s, 1, "a.qmv", { { 4, "Cup" } });
    appendImportAssets(s, 2, "b.qmv", { { 5, "Pan" } }, false);
    appendDebugID(s, id);
    appendEnableDebugger2(s, "h");
    appendScriptLimits(s, 1000, 15);
    // Once without a hash and once with one. Both bodies begin with the same two zero bytes, so
    // the body's length alone shows whether a hash is there.
    appendEnableTelemetry(s, std::nullopt);
    appendEnableTelemetry(s, hash);
    const auto tags = readTags(s.bytes(), 0);
    const struct {
        uint16_t code;
        Bytes body;
    } expected[] = {
        { 56, { 1, 0, 3, 0, 'B', 'a', 'l', 'l', 0 } },
        { 57, { 'a', '.', 'q', 'm', 'v', 0, 1, 0, 4, 0, 'C', 'u', 'p', 0 } },
        { 71, { 'b', '.', 'q', 'm', 'v', 0, 0, 0, 1, 0, 5, 0, 'P', 'a', 'n', 0 } },
        { 63, Bytes(id.begin(), id.end()) },
        { 64, { 0, 0, 'h', 0 } },
        { 65, { 0xE8, 0x03, 15, 0 } },
        { 93, { 0, 0 } },
        { 93,
            [&] {
                // Builds the expected body in place, since the 32 hash bytes come from the array
                // above.
                Bytes body { 0, 0 };
                body.insert(body.end(), hash.begin(), hash.end());
                return body;
            }() },
    };
    ASSERT_EQ(tags.size(), std::size(expected));
    for (size_t i = 0; i < tags.size(); ++i) {
        SCOPED_TRACE(expected[i].code);
        EXPECT_EQ(tags[i].code, expected[i].code);
        EXPECT_EQ(tags[i].body, expected[i].body);
    }
    EXPECT_THROW(appendImportAssets(s, 3, "c.qmv", {}), EncodeError);
}

} // namespace
} // namespace qmvwriter

namespace qmvwriter {
namespace {

// DefineButton2: the action offset counts from its own field to the first
// condition-action record; each record's size reaches the next, the last
// is 0. Records carry their filter and blend flags from their fields.
TEST(TagsTest, ButtonTwoLinksItsConditionActions)
{
    TagStream s;
    // States 0x05, character 7 and depth 3. The blend mode is set apart from the states, and the
    // writer has to add its flag, 0x20, to the state byte on its own.
    ButtonRecord blended { 0x05, 7, 3 };
    blended.blendMode = 2;
    appendDefineButton2(s, 20, true, { blended }, { { 0x0004, { 1, 2, 0 } }, { 0x0100, { 0 } } });
    const ReadTag tag = only(s);
    EXPECT_EQ(tag.code, 34);
    TestBitReader r(tag.body);
    EXPECT_EQ(r.u16(), 20u);
    EXPECT_EQ(r.u8(), 1u);
    // Noted before the field is read, because the offset counts from the field's first byte. The
    // field takes 2 bytes, the record 8 (states, id, depth, one byte each for matrix and colours,
    // blend mode) and the end byte 1, so the offset is 11.
    const size_t offsetField = r.position();
    const uint32_t offset = r.u16();
    EXPECT_EQ(r.u8(), 0x25u); // down | up | blend mode
    EXPECT_EQ(r.u16(), 7u);
    EXPECT_EQ(r.u16(), 3u);
    const size_t first = offsetField + offset;
    // The two checks after this index the body directly, so a wrong offset must stop the test
    // here.
    ASSERT_LT(first + 4, tag.body.size());
    EXPECT_EQ(tag.body[first - 1], 0); // the records' end byte
    EXPECT_EQ(tag.body[first - 2], 2); // the blend mode
    TestBitReader actions(tag.body, first);
    // The size covers its own two bytes, the two condition bytes and the three action bytes. Added
    // to this record's start, it gives the start of the next.
    EXPECT_EQ(actions.u16(), 7u); // header and three action bytes
    EXPECT_EQ(actions.u16(), 0x0004u);
    EXPECT_EQ(actions.u8(), 1u);
    EXPECT_EQ(actions.u8(), 2u);
    EXPECT_EQ(actions.u8(), 0u);
    EXPECT_EQ(actions.u16(), 0u);
    EXPECT_EQ(actions.u16(), 0x0100u);
    EXPECT_EQ(actions.u8(), 0u);
    EXPECT_EQ(actions.remaining(), 0u);
    // Without condition actions the offset is 0.
    TagStream none;
    appendDefineButton2(none, 21, false, { { 0x01, 1, 1 } }, {});
    // The offset field follows the two-byte id and the flag byte, hence bytes 3 and 4.
    EXPECT_EQ(only(none).body[3] | only(none).body[4] << 8, 0);
}

// What a button tag cannot carry is refused.
TEST(TagsTest, ButtonRecordsRefuseWhatTheirTagCannotHold)
{
    TagStream s;
    // A state byte of 0 is what ends the record list, so a record with no states would cut the
    // list short.
    EXPECT_THROW(appendDefineButton2(s, 1, false, { { 0x00, 1, 1 } }, {}), EncodeError);
    // The older button tag has no place for a blend mode, nor for the colour transform tried next.
    ButtonRecord blended { 0x01, 1, 1 };
    blended.blendMode = 2;
    EXPECT_THROW(appendDefineButton(s, 1, { blended }, {}), EncodeError);
    ButtonRecord tinted { 0x01, 1, 1 };
    tinted.colorTransform.redMult = 10;
    EXPECT_THROW(appendDefineButton(s, 1, { tinted }, {}), EncodeError);
    SoundInfo loud;
    // An envelope point is a 32-bit position and two 16-bit levels, and 70000 exceeds the 65535
    // that a level can hold.
    loud.envelope = std::vector<std::array<uint32_t, 3>> { { 0, 70000, 0 } };
    BitWriter out;
    EXPECT_THROW(writeSoundInfo(out, loud), EncodeError);
}

// DefineButtonSound: an entry with id 0 has no sound-info; the others
// carry flags, then only the fields they flag.
TEST(TagsTest, ButtonSoundEntries)
{
    TagStream s;
    // The tag has four fixed slots. Filling just the second shows that an empty one before it, and
    // the two after it, take two bytes each.
    std::array<ButtonSoundEntry, 4> entries {};
    entries[1].soundId = 9;
    entries[1].info.sync = 1;
    entries[1].info.loops = 3;
    entries[1].info.envelope = std::vector<std::array<uint32_t, 3>> { { 44100, 1, 2 } };
    appendDefineButtonSound(s, 20, entries);
    const ReadTag tag = only(s);
    EXPECT_EQ(tag.code, 17);
    TestBitReader r(tag.body);
    EXPECT_EQ(r.u16(), 20u);
    EXPECT_EQ(r.u16(), 0u);
    EXPECT_EQ(r.u16(), 9u);
    // 0x10 stands for the sync value of 1, 0x08 for the envelope and 0x04 for the loops. The loop
    // count comes before the envelope, whatever the order of the bits.
    EXPECT_EQ(r.u8(), 0x1Cu); // no multiple, envelope, loops
    EXPECT_EQ(r.u16(), 3u);
    // The number of envelope points takes one byte; each point then has eight bytes.
    EXPECT_EQ(r.u8(), 1u);
    EXPECT_EQ(r.u32(), 44100u);
    EXPECT_EQ(r.u16(), 1u);
    EXPECT_EQ(r.u16(), 2u);
    EXPECT_EQ(r.u16(), 0u);
    EXPECT_EQ(r.u16(), 0u);
    EXPECT_EQ(r.remaining(), 0u);
}

} // namespace
} // namespace qmvwriter
