// render/bitmap/codecs/tests/playback/BitmapPlaybackTest.cpp: a writer
// movie with one of every bitmap record, each shown by a shape with a
// clipped bitmap fill. The movie plays, each shape is drawn through the
// dictionary's render data by the software raster, and the painted pixels
// are the core's decoded pixels (1:1) or its quarter-size level.
#include "player/display/tests/records/RecordsFixture.h"
#include "player/movie/CharacterRecords.h"
#include "player/movie/tests/TimelineSupport.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/codecs/BitmapDecode.h"
#include "render/bitmap/codecs/MovieBitmapDefinition.h"
#include "render/bitmap/codecs/tests/RecordFixture.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/tests/RasterScene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qmvwriter;
using namespace recordtest;

constexpr int32_t kTwipsPerPixel = 16;
constexpr int32_t kScale = 4;
constexpr int32_t kWidth = 96, kHeight = 64;

// The tables of a JPEG file (its DQT and DHT segments between SOI and EOI)
// and the file without them: the two halves of a shared-tables record.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> splitTables(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> tables = { 0xFF, 0xD8 }, image = { 0xFF, 0xD8 };
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const uint8_t marker = file[at + 1];
        if (marker == 0xDA)
            break;
        const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
        std::vector<uint8_t>& to = marker == 0xDB || marker == 0xC4 ? tables : image;
        to.insert(to.end(), file.begin() + long(at), file.begin() + long(at + 2 + length));
        at += 2 + length;
    }
    image.insert(image.end(), file.begin() + long(at), file.end());
    tables.insert(tables.end(), { 0xFF, 0xD9 });
    return { tables, image };
}

// A rectangle of the bitmap's size at the origin, one bitmap pixel per
// device pixel divided by shrink, clipped and not smoothed.
void defineBitmapShape(
    TagStream& tags, uint16_t id, uint16_t bitmapId, int32_t width, int32_t height, int32_t shrink)
{
    FillStyle fill;
    fill.kind = FillKind::Bitmap;
    fill.bitmapId = bitmapId;
    fill.clipped = true;
    fill.smoothed = false;
    fill.matrix = Matrix { (kTwipsPerPixel << 16) / shrink, 0, 0, (kTwipsPerPixel << 16) / shrink, 0, 0 };
    Shape shape;
    shape.styles.fills = { fill };
    ShapeRecord start = ShapeRecord::moveTo(0, 0);
    start.fill0 = 1;
    const int32_t w = width * kTwipsPerPixel / shrink, h = height * kTwipsPerPixel / shrink;
    shape.records = { start, ShapeRecord::lineBy(w, 0), ShapeRecord::lineBy(0, h), ShapeRecord::lineBy(-w, 0),
        ShapeRecord::lineBy(0, -h) };
    ShapeDefinition def;
    def.id = id;
    def.version = 3;
    def.bounds = Rect { 0, w, 0, h };
    def.shape = shape;
    appendDefineShape(tags, def);
}

class BitmapPlayback : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        installBitmapDefinitions();
    }
    // The shape character's render data from the dictionary, painted over
    // a transparent background.
    std::vector<uint32_t> paintShape(ScriptPlayer& movie, uint16_t id)
    {
        ShapeDrawRequest request;
        const CharacterDefinition* character = movie.findCharacter(id);
        EXPECT_TRUE(dictionaryRecordOf(character, &request));
        MATRIX m;
        m.a = m.d = MATRIX::kOne / kTwipsPerPixel * kScale;
        request.matrix = m;
        SObject* node = shapeNode();
        EXPECT_TRUE(buildCharacterEdges(node, player(), request));
        rastertest::Canvas canvas(kWidth, kHeight, kScale);
        canvas.raster.setBackground(0, true, nullptr, 0);
        for (RColor* c = node->colors; c; c = colorOf(c).next)
            hooks->buildCache(c, &canvas.raster);
        EXPECT_TRUE(hooks->addShape(&canvas.raster, node->edges, node->colors));
        canvas.raster.paint();
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                out.push_back(canvas.pixel(x, y));
        node->freeEdges();
        return out;
    }
};

// A format-5 word of a decoded core as the raster stores it.
uint32_t decodedWord(SBitmapCore& core, int32_t x, int32_t y)
{
    core.lockBits(false);
    const uint8_t* row = core.getPixelBuffer() + ptrdiff_t(y) * core.rowBytes();
    uint32_t word = 0;
    switch (core.format()) {
    case SBitmapCore::kFormat8:
        word = core.palette()[1 + row[x]];
        break;
    default:
        word = reinterpret_cast<const uint32_t*>(row)[x];
        break;
    }
    core.unlockBits();
    return word;
}

TEST_F(BitmapPlayback, EveryBitmapRecordPlaysAndDrawsItsDecodedPixels)
{
    const std::vector<uint8_t> jpeg = jpegFile(24, 16, 3);
    const auto [tables, abbreviated] = splitTables(jpeg);
    std::vector<uint8_t> alpha(24 * 16);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(255 - i);
    std::vector<uint8_t> table, rows;
    for (int i = 0; i < 16; ++i)
        table.insert(table.end(), { uint8_t(16 * i), uint8_t(200 - 8 * i), uint8_t(i) });
    for (int i = 0; i < 32 * 16; ++i)
        rows.push_back(uint8_t((i / 4 + i / 32) % 16));
    LosslessBitmap lossless2 { .id = 0, .withAlpha = true, .width = 8, .height = 8 };
    for (uint32_t i = 0; i < 64; ++i)
        lossless2.pixels.push_back(Rgba { uint8_t(i * 4), uint8_t(i), 90, uint8_t(i * 3 + 60) });

    struct Record {
        const char* name;
        std::vector<uint8_t> tag; // the tag, its id 1 replaced below
        int32_t width, height;
    };
    TagStream losslessTag2;
    appendDefineBitsLossless(losslessTag2, lossless2);
    TagStream defineBits;
    appendDefineBits(defineBits, { .id = 1, .image = abbreviated });
    const std::vector<Record> records = {
        { "DefineBits", defineBits.bytes(), 24, 16 },
        { "DefineBitsLossless", losslessTag(20, 3, 32, 16, table, 15, rows), 32, 16 },
        { "DefineBitsLossless2", losslessTag2.bytes(), 8, 8 },
        { "DefineBitsJPEG2 (JPEG)", jpeg2Tag(jpeg), 24, 16 },
        { "DefineBitsJPEG2 (PNG)", jpeg2Tag(pngFile(10, 6, true)), 10, 6 },
        { "DefineBitsJPEG2 (GIF)", jpeg2Tag(gifFile(12, 7, 2)), 12, 7 },
        { "DefineBitsJPEG3", jpeg3Tag(jpeg, alpha), 24, 16 },
        { "DefineBitsJPEG4", jpeg4Tag(jpeg, alpha, 0), 24, 16 },
    };
    TagStream tags;
    appendJpegTables(tags, tables);
    for (size_t k = 0; k < records.size(); ++k) {
        std::vector<uint8_t> tag = records[k].tag;
        // Each record's id follows its 6-byte long header.
        const uint16_t bitmapId = uint16_t(10 + k);
        tag[6] = uint8_t(bitmapId);
        tag[7] = 0;
        tags.appendRaw(uint16_t((tag[0] | tag[1] << 8) >> 6),
            std::vector<uint8_t>(tag.begin() + 6, tag.end()), HeaderRule::Long);
        defineBitmapShape(tags, uint16_t(100 + k), bitmapId, records[k].width, records[k].height, 1);
        timelinetest::place(tags, uint16_t(100 + k), uint16_t(1 + k));
    }
    tags.showFrame();
    auto movie = timelinetest::playMovie(player(), tags, 1, 10);
    ASSERT_FALSE(player()->abortFlag());
    for (size_t k = 0; k < records.size(); ++k) {
        SCOPED_TRACE(records[k].name);
        ASSERT_NE(timelinetest::childAtDepth(movie->rootObject(), int32_t(1 + k)), nullptr) << "placed";
        CharacterDefinition* bitmap = movie->findCharacter(uint16_t(10 + k));
        ASSERT_NE(bitmap, nullptr);
        ASSERT_NE(bitmap->bitmapCore, nullptr);
        const std::vector<uint32_t> painted = paintShape(*movie, uint16_t(100 + k));
        SBitmapCore& core = *bitmap->bitmapCore;
        ASSERT_TRUE(core.hasBits()) << "decoded for its fill";
        ASSERT_EQ(core.getWidth(), records[k].width);
        ASSERT_EQ(core.getHeight(), records[k].height);
        for (int32_t y = 0; y < records[k].height; ++y)
            for (int32_t x = 0; x < records[k].width; ++x)
                ASSERT_EQ(painted[size_t(y) * kWidth + size_t(x)], decodedWord(core, x, y)) << x << ", " << y;
        EXPECT_EQ(painted[size_t(records[k].height + 1) * kWidth], 0u) << "nothing below the bitmap";
    }
}

TEST_F(BitmapPlayback, SharedTablesJpegInAMovieWithoutTablesDecodesNothingAndIsTriedAgain)
{
    const auto [tables, abbreviated] = splitTables(jpegFile(16, 8, 2));
    TagStream tags;
    appendDefineBits(tags, { .id = 1, .image = abbreviated });
    tags.showFrame();
    auto movie = timelinetest::playMovie(player(), tags, 1, 10);
    SBitmapCore* core = movie->findCharacter(1)->bitmapCore.get();
    ASSERT_NE(core, nullptr);
    for (int attempt = 0; attempt < 2; ++attempt) {
        core->lockBits(false);
        EXPECT_EQ(core->getPixelBuffer(), nullptr) << attempt;
        core->unlockBits();
        EXPECT_FALSE(core->cacheItem()->isListed());
    }
    EXPECT_FALSE(player()->abortFlag());
    // Once the movie has its tables, the same record decodes.
    movie->setJpegTables(tables.data(), int32_t(tables.size()));
    core->lockBits(false);
    EXPECT_NE(core->getPixelBuffer(), nullptr);
    core->unlockBits();
    EXPECT_EQ(core->getWidth(), 16);
    EXPECT_TRUE(core->sharedTablesJpeg());
}

TEST_F(BitmapPlayback, AQuarterSizeDrawingSamplesTheLevelDecodedFromTheDefinition)
{
    std::vector<uint8_t> table, rows;
    for (int i = 0; i < 256; ++i)
        table.insert(table.end(), { uint8_t(i), uint8_t(i * 7), uint8_t(255 - i) });
    for (int i = 0; i < 64 * 32; ++i)
        rows.push_back(uint8_t(i * 13 + i / 64));
    const std::vector<uint8_t> tag = losslessTag(20, 3, 64, 32, table, 255, rows);
    TagStream tags;
    tags.appendRaw(20, std::vector<uint8_t>(tag.begin() + 6, tag.end()), HeaderRule::Long);
    defineBitmapShape(tags, 2, 1, 64, 32, 4);
    timelinetest::place(tags, 2, 1);
    tags.showFrame();
    auto movie = timelinetest::playMovie(player(), tags, 1, 10);
    const std::vector<uint32_t> painted = paintShape(*movie, 2);

    // The same record's quarter level, decoded from the definition alone.
    std::vector<uint8_t> bytes = tag;
    SharedDataBuffer* buffer = SharedDataBuffer::create(bytes.data(), int32_t(bytes.size()), false, nullptr);
    std::unique_ptr<SBitmapCore> fresh(
        newDefinitionCore(player(), buffer, 0, int32_t(bytes.size()), nullptr));
    SharedDataBuffer::release(buffer);
    buildBits(fresh.get(), player(), true);
    SBitmapCore* quarter = fresh->makeHalfLevel(nullptr)->makeHalfLevel(nullptr);
    ASSERT_NE(quarter, nullptr);
    const uint32_t first = decodedWord(*quarter, 0, 0);
    EXPECT_FALSE(fresh->hasBits()) << "the level came from the record";
    EXPECT_EQ(quarter->getWidth(), 16);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(painted[size_t(y) * kWidth + size_t(x)], decodedWord(*quarter, x, y)) << x << ", " << y;
    EXPECT_EQ(painted[0], first);
    EXPECT_EQ(painted[size_t(8) * kWidth], 0u) << "a quarter of 32 rows";
}

} // namespace
