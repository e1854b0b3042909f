// Decoding shape, glyph and morph records for the GPU: style counts, the
// fill and line style fields, parts split at new styles, bits byte 0,
// missing bitmaps, and the records that make a decode fail.
#include "player/movie/BitReader.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/gpu/shapes/draw/GPUShapeDecoding.h"
#include "tools/movie/BitWriter.h"
#include "tools/movie/Shapes.h"

#include "render/gpu/shapes/tests/EdgeMaking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

namespace qw = qmvwriter;

// A reader over bytes the test keeps alive, and the context around it.
struct Records {
    // The reader is set up over the member copy of the bytes and the context points at the reader
    // beside it, so a Records must stay where it was built: a copy's context would still read
    // through the first object's reader. Colours are read without alpha unless rgba is set.
    explicit Records(std::vector<uint8_t> data, bool rgba = false)
        : bytes(std::move(data))
    {
        reader.init(bytes.data(), 0, int32_t(bytes.size()));
        context.reader = &reader;
        context.rgba = rgba;
        context.version = 10;
    }
    std::vector<uint8_t> bytes;
    BitReader reader;
    GPUShapeDecodeContext context;
};

qw::ShapeRecord styleChange(
    std::optional<uint32_t> fill0, std::optional<std::pair<int32_t, int32_t>> move = {})
{
    qw::ShapeRecord r;
    r.fill0 = fill0;
    if (move) {
        r.moveX = move->first;
        r.moveY = move->second;
    }
    return r;
}

// A square of side 1000 from the current point.
void appendSquare(std::vector<qw::ShapeRecord>& records)
{
    // The four steps add up to zero, so the path closes on its start. From (100, 100) the far
    // corner is (1100, 1100).
    for (auto [dx, dy] : { std::pair { 1000, 0 }, { 0, 1000 }, { -1000, 0 }, { 0, -1000 } })
        records.push_back(qw::ShapeRecord::lineBy(dx, dy));
}

qw::FillStyle solid(uint8_t r, uint8_t g, uint8_t b)
{
    qw::FillStyle fill;
    fill.color = qw::Rgba { r, g, b, 255 };
    return fill;
}

std::vector<uint8_t> shapeBytes(const qw::Shape& shape, qw::ShapeForm form = {})
{
    qw::BitWriter out;
    qw::writeShapeWithStyle(out, shape, form);
    return out.take();
}

uint32_t solidColour(const GPUFillStyle* fill)
{
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A null
    // fill fails the test and yields 0 instead of being dereferenced.
    EXPECT_NE(fill, nullptr);
    EXPECT_EQ(fill ? fill->kind() : -1, GPUFillStyle::kSolid);
    return fill ? static_cast<const GPUSolidFill*>(fill)->colour() : 0;
}

TEST(ShapeDecodingTest, AnEscapedCountReadsSixteenBits)
{
    // The count byte 0xFF announces a 16-bit count, low byte first: 0x34, 0x12 is 0x1234, or 4660
    // fills. Each fill is then a type byte 0x00 and three colour bytes.
    std::vector<uint8_t> bytes = { 0xFF, 0x34, 0x12 };
    for (int i = 0; i < 0x1234; ++i)
        bytes.insert(bytes.end(), { 0x00, 0x10, 0x20, uint8_t(i) });
    Records records(bytes);
    ShapeStyleDecoder decoder;
    ASSERT_TRUE(readFillStyles(decoder, records.context));
    EXPECT_EQ(decoder.fillCount(), 0x1234);
    // The decoder's own list counts from 0, unlike fillObjects() in the later tests, so the last
    // fill is 0x1233. Its blue byte is that index cut to 8 bits, 0x33, and alpha comes out as 0xFF
    // since this context reads none.
    EXPECT_EQ(solidColour(decoder.fills[0x1233].get()), 0xFF102033u);
    EXPECT_FALSE(records.reader.error());

    // Fewer than two bytes left for the count: an error and no styles.
    Records short_({ 0xFF, 0x34 });
    // The call still returns true here, so the reader's error flag is what tells a cut count from
    // an empty list. Reusing the decoder shows that the 4660 earlier fills are dropped as well.
    ASSERT_TRUE(readFillStyles(decoder, short_.context));
    EXPECT_EQ(decoder.fillCount(), 0);
    EXPECT_TRUE(short_.reader.error());
}

TEST(ShapeDecodingTest, NewStylesStartASecondPartAtTheOrigin)
{
    qw::Shape shape;
    shape.styles.fills = { solid(255, 0, 0) };
    shape.records.push_back(styleChange(1u, std::pair { 100, 100 }));
    appendSquare(shape.records);
    // The new-styles record also moves and selects; neither may reach a part.
    qw::ShapeRecord fresh = styleChange(1u, std::pair { 5000, 5000 });
    auto styles = std::make_shared<qw::StyleArrays>();
    styles->fills = { solid(0, 0, 255), solid(0, 255, 0) };
    fresh.newStyles = styles;
    shape.records.push_back(fresh);
    // With no move of its own, this record shows where the pen stands after new styles: a pen kept
    // from the first square would put the far corner at (1100, 1100), the ignored move would put
    // it at (6000, 6000), and the reset gives (1000, 1000).
    shape.records.push_back(styleChange(2u));
    appendSquare(shape.records);
    Records records(shapeBytes(shape));

    ShapeStyleDecoder decoder;
    GPUShapeBuilder builder;
    auto group = decodeShapeForGPU(decoder, builder, records.context, false, false);
    ASSERT_NE(group, nullptr);
    GPUShape* first = group->firstPart();
    ASSERT_NE(first, nullptr);
    GPUShape* second = first->nextInGroup();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, group->lastPart());

    EXPECT_TRUE(edgemaking::edgeEnds(*first).count({ 100, 100 }));
    EXPECT_TRUE(edgemaking::edgeEnds(*second).count({ 0, 0 }));
    EXPECT_TRUE(edgemaking::edgeEnds(*second).count({ 1000, 1000 }));
    for (GPUShape* part : { first, second })
        EXPECT_FALSE(edgemaking::edgeEnds(*part).count({ 5000, 5000 }));
    // Each part has its own styles, 1-based, and uses the fill selected
    // after the new styles.
    EXPECT_EQ(solidColour(first->fillObjects().at(1)), 0xFFFF0000u);
    EXPECT_EQ(solidColour(second->fillObjects().at(1)), 0xFF0000FFu);
    EXPECT_EQ(solidColour(second->fillObjects().at(2)), 0xFF00FF00u);
    // Two fills were defined but only the second was selected, so one tessellator is expected, and
    // fillIndex() is the 1-based style number, not a place in the tessellator list.
    ASSERT_EQ(second->fillTessellators().count(), 1u);
    EXPECT_EQ(second->fillTessellators()[0]->fillIndex(), 2);
    EXPECT_EQ(uint64_t(group->size()), first->memorySize() + second->memorySize());
}

TEST(ShapeDecodingTest, BitsByteZeroGivesNoEdgesButEndsNormally)
{
    qw::Shape shape;
    appendSquare(shape.records);
    const std::vector<uint8_t> bytes = shapeBytes(shape);
    ASSERT_EQ(bytes[2], 0x00); // no fills, no lines: the bits byte after the counts
    Records records(bytes);
    ShapeStyleDecoder decoder;
    GPUShapeBuilder builder;
    auto group = decodeShapeForGPU(decoder, builder, records.context, false, false);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->firstPart()->edges().isEmpty());
    EXPECT_EQ(group->firstPart()->nextInGroup(), nullptr);
    // The square's records still follow the zero byte, so reaching the end means they were passed
    // over rather than left unread.
    EXPECT_EQ(records.reader.position(), int32_t(bytes.size()));
}

TEST(ShapeDecodingTest, FillAndLineStyleFields)
{
    qw::Shape shape;
    qw::FillStyle linear;
    linear.kind = qw::FillKind::Linear;
    linear.spread = 1; // reflect
    linear.interpolation = 1;
    linear.stops = { { 0, qw::Rgba { 255, 0, 0, 128 } }, { 255, qw::Rgba { 0, 0, 255, 255 } } };
    linear.matrix.tx = 300;
    qw::FillStyle focal = linear;
    focal.kind = qw::FillKind::Focal;
    focal.spread = 2; // repeat
    focal.interpolation = 0;
    focal.focalPoint = -128; // -0.5 in 8.8
    qw::FillStyle bitmap;
    bitmap.kind = qw::FillKind::Bitmap;
    bitmap.bitmapId = 9;
    shape.styles.fills = { linear, focal, bitmap };
    qw::LineStyle line;
    line.width = 40;
    line.startCap = qw::CapStyle::Square;
    line.endCap = qw::CapStyle::None;
    line.join = qw::JoinStyle::Miter;
    line.noHorizontalScale = true;
    // The limit is 8.8 fixed point: 0x0280 is 2 + 128/256, the 2.5 expected below.
    line.miterLimit = 0x0280;
    line.fill = solid(1, 2, 3);
    qw::LineStyle plain;
    plain.width = 20;
    // This line carries a plain colour where the first carries a fill. It is expected to come out
    // as a solid fill too, with alpha 6 in the top byte: 0x06090807.
    plain.color = qw::Rgba { 9, 8, 7, 6 };
    plain.join = qw::JoinStyle::Bevel;
    shape.styles.lines = { line, plain };
    shape.records.push_back(styleChange(1u));
    appendSquare(shape.records);
    // Writer and reader have to agree: the two form flags, alpha and the newer line styles, match
    // the rgba argument here and the true passed to the decode call. A mismatch would shift the
    // fields that follow.
    Records records(shapeBytes(shape, qw::ShapeForm { true, true }), true);
    records.context.nonZeroWinding = true;

    ShapeStyleDecoder decoder;
    GPUShapeBuilder builder;
    auto group = decodeShapeForGPU(decoder, builder, records.context, true, false);
    ASSERT_NE(group, nullptr);
    GPUShape& part = *group->firstPart();
    EXPECT_FALSE(part.fillTessellators()[0]->evenOdd());

    const auto* g = static_cast<const GPUGradientFill*>(part.fillObjects().at(1));
    ASSERT_EQ(g->kind(), GPUFillStyle::kGradient);
    EXPECT_EQ(g->type(), GPUGradientFill::kLinear);
    EXPECT_EQ(g->spread(), GPUGradientFill::kReflect);
    EXPECT_EQ(g->interpolation(), 1);
    ASSERT_EQ(g->stopCount(), 2u);
    EXPECT_EQ(g->colours()[0], 0x80FF0000u);
    EXPECT_EQ(g->ratios()[1], 255);
    const auto* f = static_cast<const GPUGradientFill*>(part.fillObjects().at(2));
    EXPECT_EQ(f->type(), GPUGradientFill::kFocal);
    EXPECT_EQ(f->spread(), GPUGradientFill::kRepeat);
    EXPECT_EQ(f->interpolation(), 0);
    // The expected value is not exactly -0.5: -128 is widened to -32768 and divided by 65535,
    // about -0.500008.
    EXPECT_FLOAT_EQ(f->focalRatio(), float(-128.0 * 256.0 / 65535.0));
    // Bitmap 9 is not in the movie: opaque red.
    EXPECT_EQ(solidColour(part.fillObjects().at(3)), 0xFFFF0000u);

    const GPULineStyle* l = part.lineObjects().at(1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->width(), 40.0f);
    EXPECT_EQ(l->startCap(), GPULineStyle::kSquareCap);
    EXPECT_EQ(l->endCap(), GPULineStyle::kNoCap);
    EXPECT_EQ(l->join(), GPULineStyle::kMiterJoin);
    EXPECT_EQ(l->scaleFlags(), 4);
    EXPECT_EQ(l->miterLimit(), 2.5f);
    EXPECT_EQ(solidColour(l->fill()), 0xFF010203u);
    const GPULineStyle* p = part.lineObjects().at(2);
    EXPECT_EQ(p->join(), GPULineStyle::kBevelJoin);
    EXPECT_EQ(p->miterLimit(), 1.0f); // no limit read: 0 gives 1.0
    EXPECT_EQ(solidColour(p->fill()), 0x06090807u);
}

TEST(ShapeDecodingTest, BrokenRecordsGiveNothing)
{
    qw::Shape shape;
    shape.styles.fills = { solid(1, 2, 3) };
    shape.records.push_back(styleChange(1u));
    appendSquare(shape.records);
    const std::vector<uint8_t> whole = shapeBytes(shape);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> unknownType = whole;
    // Byte 0 is the fill count and byte 1 the type of the first fill, so only the type is spoilt
    // and the other bytes stay as written.
    unknownType[1] = 0x20;
    // The second case promises one solid fill and then holds a single colour byte of the three
    // needed. The last gives the reader a size of zero.
    const Case cases[] = {
        { "an unknown fill type", unknownType },
        { "styles cut short", { 0x01, 0x00, 0x10 } },
        { "nothing at all", {} },
    };
    for (const Case& c : cases) {
        Records records(c.bytes);
        ShapeStyleDecoder decoder;
        GPUShapeBuilder builder;
        EXPECT_EQ(decodeShapeForGPU(decoder, builder, records.context, false, false), nullptr) << c.name;
    }
}

TEST(ShapeDecodingTest, GlyphsHaveOneNonzeroFillAndNoStyleArrays)
{
    qw::Shape glyph;
    // A glyph selects fill 1 without a style array in its bytes, so this fill exists only on the
    // writing side; writeShapeRecords() puts out just the records.
    glyph.styles.fills.resize(1);
    glyph.records.push_back(styleChange(1u, std::pair { 10, 20 }));
    appendSquare(glyph.records);
    qw::BitWriter out;
    qw::writeShapeRecords(out, glyph, qw::ShapeForm {});
    Records records(out.take());
    ShapeStyleDecoder decoder;
    GPUShapeBuilder builder;
    // The glyph decoder takes the bare reader and returns one shape rather than a group. No
    // winding flag reaches it through a context, yet the fill comes out nonzero.
    auto shape = decodeGlyphForGPU(decoder, builder, records.reader, false);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->fillTessellators().count(), 1u);
    EXPECT_FALSE(shape->fillTessellators()[0]->evenOdd());
    EXPECT_TRUE(edgemaking::edgeEnds(*shape).count({ 1010, 1020 }));
    EXPECT_FALSE(shape->hasLineStyles());
}

// Both shapes have four edges, which are paired by position. Styles are selected in the start
// records alone; the end records carry only a move and edges. The end path runs (-500, 300),
// (1500, 300), (1500, 1300), (-500, 1300) and back.
qw::MorphShape movingSquare()
{
    qw::MorphShape morph;
    qw::MorphFillStyle fill;
    fill.start = solid(255, 0, 0);
    fill.end = solid(0, 0, 255);
    morph.fills = { fill };
    qw::MorphLineStyle line;
    line.start.width = 20;
    line.end.width = 60;
    morph.lines = { line };
    qw::ShapeRecord select = styleChange(1u, std::pair { 0, 0 });
    select.line = 1u;
    morph.startRecords.push_back(select);
    appendSquare(morph.startRecords);
    // The end shape: moved to (-500, 300), its first edge curved.
    morph.endRecords.push_back(qw::ShapeRecord::moveTo(-500, 300));
    morph.endRecords.push_back(qw::ShapeRecord::curveBy(1000, -400, 1000, 400));
    morph.endRecords.push_back(qw::ShapeRecord::lineBy(0, 1000));
    morph.endRecords.push_back(qw::ShapeRecord::lineBy(-2000, 0));
    morph.endRecords.push_back(qw::ShapeRecord::lineBy(0, -1000));
    return morph;
}

// A morph body decoded with a builder and recorder of its own.
struct DecodedMorph {
    // bytesOf() is static because it runs in the initialiser list, before the members exist. The
    // decode waits for the body, when the recorder and the builder it points at have been built.
    explicit DecodedMorph(const qw::MorphShape& morph)
        : records(bytesOf(morph), true)
    {
        group = decodeMorphShapeForGPU(decoder, recorder, records.context, false, false);
    }
    static std::vector<uint8_t> bytesOf(const qw::MorphShape& morph)
    {
        qw::BitWriter out;
        qw::writeMorphBody(out, morph, false);
        return out.take();
    }
    Records records;
    ShapeStyleDecoder decoder;
    GPUShapeBuilder builder;
    GPUMorphRecorder recorder { &builder };
    std::unique_ptr<MorphRenderGroup> group;
};

TEST(MorphDecodingTest, BothShapesAreRecordedInStep)
{
    DecodedMorph decoded(movingSquare());
    const std::unique_ptr<MorphRenderGroup>& group = decoded.group;
    ASSERT_NE(group, nullptr);
    GPUMorphShape* morph = group->firstPart();
    ASSERT_NE(morph, nullptr);
    EXPECT_EQ(morph->nextInGroup(), nullptr);
    // Styles are numbered from 1 and slot 0 is left for none, so one style takes two slots.
    EXPECT_EQ(morph->getFillSlotCount(), 2u);
    EXPECT_EQ(morph->getLineSlotCount(), 2u);

    // Start: the square; its first straight edge pairs with the end's curve.
    ASSERT_TRUE(morph->prepare(0.0f));
    const auto startEnds = edgemaking::edgeEnds(*morph->built());
    EXPECT_TRUE(startEnds.count({ 1000, 1000 }));
    EXPECT_TRUE(startEnds.count({ 0, 1000 }));
    ASSERT_TRUE(morph->prepare(1.0f));
    const auto endEnds = edgemaking::edgeEnds(*morph->built());
    EXPECT_TRUE(endEnds.count({ -500, 300 }));
    EXPECT_TRUE(endEnds.count({ 1500, 1300 }));
    EXPECT_FALSE(endEnds.count({ 1000, 1000 }));
    // The styles are the morph's, at the ratio.
    EXPECT_EQ(solidColour(morph->built()->fillObjects().at(1)), 0xFF0000FFu);
    EXPECT_EQ(morph->built()->lineObjects().at(1)->width(), 60.0f);
}

TEST(MorphDecodingTest, MissingBitmapsAreOpaqueRedAndFocalGradientsFail)
{
    qw::MorphShape morph = movingSquare();
    // The fixture's start colour is itself opaque red, so the fill is replaced at both ends;
    // otherwise the red could come from the wrong place. At 0.5 a leftover blend of red and blue
    // would be purple.
    morph.fills[0].start = qw::FillStyle {};
    morph.fills[0].start.kind = qw::FillKind::Bitmap;
    morph.fills[0].start.bitmapId = 4;
    morph.fills[0].end = morph.fills[0].start;
    DecodedMorph decoded(morph);
    const std::unique_ptr<MorphRenderGroup>& group = decoded.group;
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->firstPart()->prepare(0.5f));
    EXPECT_EQ(solidColour(group->firstPart()->built()->fillObjects().at(1)), 0xFFFF0000u);

    // Offset, one fill of type 0x13: no morph form of the focal gradient.
    Records focal({ 0x10, 0, 0, 0, 0x01, 0x13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, true);
    EXPECT_EQ(
        decodeMorphShapeForGPU(decoded.decoder, decoded.recorder, focal.context, false, false), nullptr);
    // An offset past the data.
    Records beyond({ 0xFF, 0, 0, 0, 0x00, 0x00 }, true);
    EXPECT_EQ(
        decodeMorphShapeForGPU(decoded.decoder, decoded.recorder, beyond.context, false, false), nullptr);
}

} // namespace
