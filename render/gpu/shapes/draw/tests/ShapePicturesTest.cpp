// Pictures: shape and morph records decoded for the GPU and drawn on the
// system's driver beside the software rasteriser's fill of the same outlines, within
// 2 per channel away from the outlines (the two anti-alias edges apart),
// over a white background.
#include "player/display/SObject.h"
#include "player/movie/BitReader.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"
#include "render/gpu/shapes/draw/GPUShapeDecoding.h"
#include "render/gpu/shapes/draw/ShapeDrawing.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/tests/RasterScene.h"
#include "tools/movie/BitWriter.h"
#include "tools/movie/Shapes.h"

#include <sstream>

namespace rendertest {
namespace {

namespace qw = qmvwriter;

// The frame in pixels, and the scales around it: 20 twips and 4 quarters to a pixel, so one
// quarter is 5 twips. kTwips has to stay a multiple of kSubPixels, or that integer division would
// round and the two pictures would no longer share their outlines.
constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;
constexpr int32_t kTwips = 20;
constexpr int32_t kSubPixels = 4;

// A point in quarter pixels, the unit both sides are given.
struct Quarter {
    int32_t x, y;
};

// One outline: closed figures of line or quadratic segments (a curve's
// control between its anchors' rows, as the software edges need).
struct Figure {
    struct Step {
        Quarter to;
        bool curve = false;
        Quarter control {};
    };
    Quarter start;
    std::vector<Step> steps;
};

struct Scene {
    const char* name;
    std::vector<Figure> figures;
    bool nonZero;
    uint32_t colour;
};

// The records of a DefineShape3 body: one solid fill selected on side 0 of
// every figure, twips.
std::vector<uint8_t> shapeRecords(const Scene& scene)
{
    qw::Shape shape;
    qw::FillStyle fill;
    fill.color = qw::Rgba { uint8_t(scene.colour >> 16), uint8_t(scene.colour >> 8), uint8_t(scene.colour),
        uint8_t(scene.colour >> 24) };
    shape.styles.fills = { fill };
    const int32_t k = kTwips / kSubPixels;
    for (const Figure& f : scene.figures) {
        qw::ShapeRecord select;
        select.fill0 = 1u;
        select.moveX = f.start.x * k;
        select.moveY = f.start.y * k;
        shape.records.push_back(select);
        // Records hold steps while a Figure holds absolute points, so the pen is followed here. A
        // curve's control is taken from the pen and its end from the control: for the lens's first
        // arc that is (0, -520), then (760, 0) twips.
        Quarter at = f.start;
        for (const Figure::Step& s : f.steps) {
            if (s.curve)
                shape.records.push_back(qw::ShapeRecord::curveBy((s.control.x - at.x) * k,
                    (s.control.y - at.y) * k, (s.to.x - s.control.x) * k, (s.to.y - s.control.y) * k));
            else
                shape.records.push_back(qw::ShapeRecord::lineBy((s.to.x - at.x) * k, (s.to.y - at.y) * k));
            at = s.to;
        }
    }
    qw::BitWriter out;
    qw::writeShapeWithStyle(out, shape, qw::ShapeForm { true, false });
    return out.take();
}

std::vector<uint32_t> paintSoftware(const Scene& scene)
{
    // Quarter pixels are the canvas's own sub-pixels, so the points go in unscaled.
    rastertest::Canvas canvas(kWidth, kHeight, kSubPixels);
    canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
    auto fill = rastertest::solidFill(scene.colour);
    fill->buildCache(&canvas.raster);
    // The edges of all figures go into one list, so the winding rule works across them and the
    // inner rectangle can cut a hole in the outer one.
    rastertest::EdgeBuilder edges;
    for (const Figure& f : scene.figures) {
        Quarter at = f.start;
        for (const Figure::Step& s : f.steps) {
            rastertest::Segment segment { SPOINT { at.x, at.y }, SPOINT { s.control.x, s.control.y },
                SPOINT { s.to.x, s.to.y }, !s.curve };
            // 2 asks for nonzero winding and 1 for even-odd.
            edges.add(segment, fill.get(), scene.nonZero ? 2 : 1);
            at = s.to;
        }
    }
    canvas.raster.addShape(edges.list(), fill.get(), 0, nullptr);
    canvas.raster.paint();
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            out.push_back(canvas.pixel(x, y));
    fill->freeCache();
    return out;
}

// Whether the software pixel and its eight neighbours are equal: away from
// every outline.
bool awayFromOutlines(const std::vector<uint32_t>& software, int32_t x, int32_t y)
{
    // Neighbours are clamped to the picture, so a border pixel is compared with itself where it
    // has none. A blended pixel on an outline differs from the flat colour beside it, which keeps
    // a band along the outline out of the comparison; an edge that falls exactly between two
    // pixels is caught by the change of colour.
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = std::clamp(x + dx, 0, kWidth - 1), ny = std::clamp(y + dy, 0, kHeight - 1);
            if (software[size_t(ny) * kWidth + size_t(nx)] != software[size_t(y) * kWidth + size_t(x)])
                return false;
        }
    return true;
}

// Within 2 per channel wherever the software picture is away from its
// outlines, over most of the picture, with the shape covering some of it.
void expectAgreement(
    const std::vector<uint32_t>& gpu, const std::vector<uint32_t>& software, const char* name)
{
    int worst = 0;
    int32_t compared = 0, covered = 0;
    std::string where;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            if (!awayFromOutlines(software, x, y))
                continue;
            ++compared;
            const uint32_t a = gpu[size_t(y) * kWidth + size_t(x)];
            const uint32_t b = software[size_t(y) * kWidth + size_t(x)];
            covered += b != 0xFFFFFFFF;
            for (int s = 0; s < 32; s += 8) {
                const int d = std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF));
                if (d > worst) {
                    worst = d;
                    std::ostringstream text;
                    text << "(" << x << ", " << y << ") gpu " << std::hex << a << " software " << b;
                    where = text.str();
                }
            }
        }
    EXPECT_LE(worst, 2) << name << " " << where;
    // These two keep the check from passing on nothing: over 3072 of the 6144 pixels must be
    // compared, and more than 200 of those be covered. The horizontal stroke, 56 by 8 pixels,
    // still leaves 54 by 6, or 324, once its rim is dropped.
    EXPECT_GT(compared, kWidth * kHeight / 2) << name;
    EXPECT_GT(covered, 200) << name;
}

Figure polygon(std::initializer_list<Quarter> points)
{
    // Needs at least one point, as the first is read before the loop. The last step returns to the
    // start, so callers list the points without repeating it.
    Figure f;
    f.start = *points.begin();
    for (auto p = points.begin() + 1; p != points.end(); ++p)
        f.steps.push_back({ *p });
    f.steps.push_back({ f.start });
    return f;
}

// Twips to the renderer's device pixels (anti-alias factor 1).
TransformState twipsToPixels()
{
    TransformState state;
    // In this form the cells hold the bit patterns of floats, so the form and floatWord() have to
    // go together; 1/20 maps 20 twips to one pixel. Zero bits are 0.0f, so b and c need no
    // conversion.
    state.matrix.form = MATRIX::kFloat;
    state.matrix.a = state.matrix.d = MATRIX::floatWord(1.0f / kTwips);
    state.matrix.b = state.matrix.c = 0;
    return state;
}

class ShapePicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.driverPresent) << "no headless GL ES 2 context on this host";
        initRasterTables();
        installGPUShapeDrawing();
        target = std::make_unique<PixelTarget>(kWidth, kHeight);
        ASSERT_TRUE(target->complete);
        // The target is in the context before the renderer is built on it, and TearDown() lets go
        // in the opposite order, renderer first.
        context.target = target.get();
        renderer = std::make_unique<GPURenderer2D>(&context);
        ASSERT_TRUE(renderer->initialize());
    }
    void TearDown() override
    {
        renderer.reset();
        target.reset();
        EAGLContext::setCurrentContext(nullptr);
    }
    // The arguments have to match how the bytes were written: lineStyle2 goes with the second form
    // flag, and rgba is fixed to true because the callers write alpha. A failed decode is
    // reported, but the frame is still begun and ended and its white picture returned.
    std::vector<uint32_t> drawGPU(const std::vector<uint8_t>& bytes, bool nonZero, bool lineStyle2)
    {
        BitReader reader;
        reader.init(bytes.data(), 0, int32_t(bytes.size()));
        GPUShapeDecodeContext decode;
        decode.reader = &reader;
        decode.rgba = true;
        decode.nonZeroWinding = nonZero;
        ShapeStyleDecoder decoder;
        GPUShapeBuilder builder;
        auto group = decodeShapeForGPU(decoder, builder, decode, lineStyle2, false);
        EXPECT_NE(group, nullptr);
        const SRECT all { 0, kWidth, 0, kHeight };
        EXPECT_TRUE(renderer->beginFrame(nullptr, &all, 1, 0xFFFFFFFF));
        if (group)
            group->draw(renderer.get(), twipsToPixels(), nullptr);
        renderer->endFrame(nullptr);
        return target->pixels();
    }

    TestDisplayContext context;
    std::unique_ptr<PixelTarget> target;
    std::unique_ptr<GPURenderer2D> renderer;
};

TEST_F(ShapePicturesTest, FillsAgreeWithTheSoftwareRasteriser)
{
    // Quarter pixels.
    const Figure star = polygon({ { 192, 16 }, { 288, 232 }, { 40, 96 }, { 344, 96 }, { 96, 232 } });
    const Figure outer = polygon({ { 24, 24 }, { 360, 24 }, { 360, 232 }, { 24, 232 } });
    // Wound the same way as the outer rectangle, so even-odd leaves it empty; under nonzero its
    // winding number of 2 would fill it.
    const Figure hole = polygon({ { 120, 80 }, { 264, 80 }, { 264, 176 }, { 120, 176 } });
    // Each control shares a row with one of its anchors, as (40, 24) does between (40, 128) and
    // (192, 24), so it does not go past the rows they span.
    Figure lens;
    lens.start = { 40, 128 };
    lens.steps = { { { 192, 24 }, true, { 40, 24 } }, { { 344, 128 }, true, { 344, 24 } },
        { { 192, 232 }, true, { 344, 232 } }, { { 40, 128 }, true, { 40, 232 } } };
    // The star's path crosses itself and goes twice round its centre, so the centre is empty under
    // even-odd and filled under nonzero: the same points test both rules. The last scene blends at
    // alpha 0x80 over white.
    const Scene scenes[] = {
        { "star, even-odd", { star }, false, 0xFF2080F0 },
        { "star, nonzero", { star }, true, 0xFFF08020 },
        { "square with a hole", { outer, hole }, false, 0xFF30A050 },
        { "curved lens", { lens }, false, 0xFF804020 },
        { "translucent star", { star }, true, 0x80FF4000 },
    };
    for (const Scene& scene : scenes) {
        expectAgreement(drawGPU(shapeRecords(scene), scene.nonZero, false), paintSoftware(scene), scene.name);
    }
}

} // namespace
} // namespace rendertest

namespace rendertest {
namespace {

// Strokes without caps and with miter joins cover exactly the rectangles
// around their segments, which the software side fills as polygons.
TEST_F(ShapePicturesTest, ThickStrokesCoverTheirOutlines)
{
    const int32_t k = kTwips / kSubPixels;
    struct Case {
        const char* name;
        std::vector<Quarter> path;
        Figure outline;
    };
    // The width is 32 quarters, so an outline lies 16 to either side of its path: y 128 gives 112
    // and 144. At the corner the miter runs out to (64, 208) and the inner edges meet at (96,
    // 176); with no caps the ends stop at y 48 and x 304.
    const Case cases[] = {
        { "a horizontal segment", { { 80, 128 }, { 304, 128 } },
            polygon({ { 80, 112 }, { 304, 112 }, { 304, 144 }, { 80, 144 } }) },
        { "a mitred corner", { { 80, 48 }, { 80, 192 }, { 304, 192 } },
            polygon({ { 64, 48 }, { 96, 48 }, { 96, 176 }, { 304, 176 }, { 304, 208 }, { 64, 208 } }) },
    };
    for (const Case& c : cases) {
        qw::Shape shape;
        qw::LineStyle line;
        line.width = 8 * kTwips; // 8 pixels: 32 quarters
        line.color = qw::Rgba { 0x20, 0x40, 0xA0, 255 };
        line.startCap = line.endCap = qw::CapStyle::None;
        line.join = qw::JoinStyle::Miter;
        shape.styles.lines = { line };
        qw::ShapeRecord select;
        select.line = 1u;
        select.moveX = c.path[0].x * k;
        select.moveY = c.path[0].y * k;
        shape.records.push_back(select);
        for (size_t i = 1; i < c.path.size(); ++i)
            shape.records.push_back(qw::ShapeRecord::lineBy(
                (c.path[i].x - c.path[i - 1].x) * k, (c.path[i].y - c.path[i - 1].y) * k));
        qw::BitWriter out;
        // The second flag is needed for the caps and join set above, and the drawGPU() call below
        // passes lineStyle2 as true to match.
        qw::writeShapeWithStyle(out, shape, qw::ShapeForm { true, true });
        const Scene outline { c.name, { c.outline }, true, 0xFF2040A0 };
        expectAgreement(drawGPU(out.take(), false, true), paintSoftware(outline), c.name);
    }
}

} // namespace
} // namespace rendertest

namespace rendertest {
namespace {

// A morph drawn at a ratio covers the outline between its start and end
// shapes: squares whose corners move, at 0, 0.5 and 1.
TEST_F(ShapePicturesTest, MorphsAtARatioAgreeWithTheirInterpolatedOutline)
{
    const int32_t k = kTwips / kSubPixels;
    const Quarter start[4] = { { 40, 40 }, { 200, 40 }, { 200, 200 }, { 40, 200 } };
    const Quarter end[4] = { { 160, 24 }, { 360, 24 }, { 360, 232 }, { 160, 232 } };
    qw::MorphShape morph;
    qw::MorphFillStyle fill;
    fill.start.color = qw::Rgba { 0xFF, 0x00, 0x00, 0xFF };
    fill.end.color = qw::Rgba { 0x00, 0x00, 0xFF, 0xFF };
    morph.fills = { fill };
    // The end records only move and draw, since the fill is selected in the start records. Both
    // lists run through their corners in the same order, so corner i of one travels to corner i of
    // the other.
    auto outline = [&](const Quarter* corners, std::vector<qw::ShapeRecord>& records, bool select) {
        qw::ShapeRecord move;
        if (select)
            move.fill0 = 1u;
        move.moveX = corners[0].x * k;
        move.moveY = corners[0].y * k;
        records.push_back(move);
        for (int i = 1; i <= 4; ++i)
            records.push_back(qw::ShapeRecord::lineBy(
                (corners[i % 4].x - corners[i - 1].x) * k, (corners[i % 4].y - corners[i - 1].y) * k));
    };
    outline(start, morph.startRecords, true);
    outline(end, morph.endRecords, false);
    qw::BitWriter out;
    qw::writeMorphBody(out, morph, false);
    const std::vector<uint8_t> bytes = out.take();

    // The expected colours are red and blue mixed channel by channel: half of 255 is 127.5, taken
    // as 0x80, and the tolerance of 2 covers either rounding.
    struct Case {
        float ratio;
        uint32_t colour;
    };
    for (const Case& c :
        { Case { 0.0f, 0xFFFF0000 }, Case { 0.5f, 0xFF800080 }, Case { 1.0f, 0xFF0000FF } }) {
        // Decoding uses up the reader, so each ratio starts again from the same bytes with a new
        // reader and decoder, while the renderer's own recorder is reused.
        BitReader reader;
        reader.init(bytes.data(), 0, int32_t(bytes.size()));
        GPUShapeDecodeContext decode;
        decode.reader = &reader;
        decode.rgba = true;
        ShapeStyleDecoder decoder;
        auto group = decodeMorphShapeForGPU(decoder, *renderer->getMorphRecorder(), decode, false, false);
        ASSERT_NE(group, nullptr);
        const SRECT all { 0, kWidth, 0, kHeight };
        ASSERT_TRUE(renderer->beginFrame(nullptr, &all, 1, 0xFFFFFFFF));
        group->draw(renderer.get(), twipsToPixels(), nullptr, c.ratio);
        renderer->endFrame(nullptr);

        Figure between;
        auto at = [&](int i) {
            // The cast drops fractions, which changes nothing for these corners as their
            // differences are even: at 0.5 the first goes from (40, 40) to (100, 32) and the third
            // from (200, 200) to (280, 216). An odd difference would be off by half a quarter
            // pixel.
            return Quarter { start[i].x + int32_t(c.ratio * float(end[i].x - start[i].x)),
                start[i].y + int32_t(c.ratio * float(end[i].y - start[i].y)) };
        };
        between = polygon({ at(0), at(1), at(2), at(3) });
        const Scene scene { "morph", { between }, false, c.colour };
        expectAgreement(target->pixels(), paintSoftware(scene), "morph");
    }
}

} // namespace
} // namespace rendertest
