// render/software/text/tests/TextRunDrawingTest.cpp: embedded runs drawn
// as glyph outlines (beside cairo filling them), characters the font
// lacks, malformed font data, the colour list, boxes in both modes, and the
// text of a run.
#include "player/display/SObject.h"
#include "player/display/tests/records/CairoReference.h"
#include "player/movie/SharedDataBuffer.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/text/TextRunRenderer.h"
#include "render/software/text/tests/StubRunRenderer.h"
#include "runtime/gc/tests/CollectorHost.h"
#include "tools/movie/TagStream.h"
#include "tools/movie/Tags.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds a one-glyph font in memory, cuts its tag down to the data the renderer reads, and draws
// with it through a shared fixture. In embedded mode the renderer only adds edges and colours to
// the node; paint then hands them to the raster, and pixel reads the result from the locked
// surface. Node and raster keep their state between drawings, so tests that compare several
// paintings free the edges, reset the raster and set the background again before each one.
constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;
// Sub-pixels per pixel along each axis: the whole surface is 384 x 256 sub-pixels, the units the
// clip rectangles use.
constexpr int32_t kScale = 4;
constexpr uint32_t kBackground = 0x336699;
constexpr uint32_t kPurple = 0xFF8822CC;
// DefineFont3 units at 2048 twips: a tenth of a twip each.
constexpr int32_t kSize = 2048;
// At 20 twips to the pixel, the pen starts at pixel (10, 50).
constexpr int32_t kPenX = 200;
constexpr int32_t kPenY = 1000;

// The field's renderer: a tag-75 font at 2048 twips.
class FieldRenderer final : public StubRunRenderer {
public:
    FieldRenderer() { size = kSize; }
};

// A glyph 'A': a straight bottom and side, a curve over the top.
qmvwriter::FontDefinition blobFont()
{
    qmvwriter::Glyph g;
    g.code = 'A';
    // 800 twips, or 40 pixels: the glyph is 30 pixels wide, which leaves a gap of 10 before the
    // next one.
    g.advance = 8000;
    g.bounds = { 0, 6000, -6000, 0 };
    qmvwriter::ShapeRecord start = qmvwriter::ShapeRecord::moveTo(0, 0);
    start.fill1 = 1;
    // The steps must add up to zero for the outline to close: right to (6000, 0), over the curve
    // to (0, -6000), then down to (0, 0). Negative y is above the baseline.
    g.outline = { start, qmvwriter::ShapeRecord::lineBy(6000, 0),
        qmvwriter::ShapeRecord::curveBy(0, -6000, -6000, 0), qmvwriter::ShapeRecord::lineBy(0, 6000) };
    qmvwriter::FontDefinition font;
    font.id = 1;
    font.name = "Blob";
    font.glyphs = { g };
    font.ascent = 8000;
    font.descent = 1000;
    return font;
}

// A font tag's data from the offset table on, in a buffer of its own.
struct FontBytes {
    explicit FontBytes(const qmvwriter::FontDefinition& def)
    {
        qmvwriter::TagStream tags;
        qmvwriter::appendDefineFont3(tags, def);
        const std::vector<uint8_t>& tag = tags.bytes();
        size_t at = 2;
        // The low six bits of the tag header are the length. The value 0x3F means that the real
        // length follows in four bytes, which moves the body from offset 2 to offset 6.
        uint32_t length = (tag[0] | tag[1] << 8) & 0x3F;
        if (length == 0x3F) {
            std::memcpy(&length, tag.data() + 2, 4);
            at = 6;
        }
        const size_t nameLength = tag[at + 4];
        // With a four-byte name this is at + 11. The two bytes just before it are the glyph count
        // read below.
        const size_t dataAt = at + 5 + nameLength + 2; // id, flags, language, name, count
        // length counts from the start of the body, not from dataAt, so the end is at + length.
        bytes.assign(tag.begin() + ptrdiff_t(dataAt), tag.begin() + ptrdiff_t(at + length));
        font.tagCode = 75;
        font.flags = tag[at + 2];
        font.glyphCount = uint16_t(tag[dataAt - 2] | tag[dataAt - 1] << 8);
        rebind();
    }
    ~FontBytes() { SharedDataBuffer::release(buffer); }
    // After a change of bytes.
    void rebind()
    {
        // On the constructor's call buffer is still null. Pointer, length and buffer are replaced
        // together, because a test may have resized bytes and the old buffer is given up here.
        SharedDataBuffer::release(buffer);
        buffer = SharedDataBuffer::create(bytes.data(), int32_t(bytes.size()), false, nullptr);
        font.data = buffer->data();
        font.length = int64_t(bytes.size());
        font.buffer = buffer;
    }
    void putU16(size_t at, uint16_t v)
    {
        // Low byte first, matching how the tag is read above. There is no range check: at + 1 must
        // lie inside bytes.
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    }

    std::vector<uint8_t> bytes;
    EmbeddedFont font;
    // The reference held here is given up by rebind and by the destructor, so the font must not be
    // drawn with after this object is gone.
    SharedDataBuffer* buffer = nullptr;
};

class TextRunDrawing : public ::testing::Test {
protected:
    TextRunDrawing()
        : surface(nullptr, nullptr, kWidth, kHeight, kSurface32Opaque)
        , raster(nullptr, nullptr)
    {
        installSoftwareRaster();
        node = SObject::create(host.gc(), nullptr);
        // Stays locked until the destructor, so that tests can paint and read pixels in any order.
        surface.lock(nullptr);
        raster.attach(&surface, nullptr, kScale);
        raster.reset();
        raster.setBackground(kBackground, false, nullptr, 0);
        // Twips to sub-pixels: 4 / 20 per twip.
        canvas.fieldMatrix.a = canvas.fieldMatrix.d = MATRIX::kOne * kScale / 20;
        canvas.node = node;
        canvas.raster = &raster;
        canvas.rasterScale = kScale;
        canvas.surface = &surface;
        // The renderer works from this same canvas object: tests later change its clip or suspend
        // count without setting it again.
        renderer.setCanvas(&canvas);
        renderer.setContentVersion(8);
    }
    ~TextRunDrawing() override
    {
        node->freeEdges();
        surface.unlock();
    }

    void drawA(std::u16string text, double x = kPenX)
    {
        // Any text can be passed, not only 'A'; it is drawn on the baseline kPenY. Nothing shows
        // on the surface until paint is called.
        renderer.begin();
        renderer.drawRun(TextRunChars { reinterpret_cast<const uint16_t*>(text.data()) }, nullptr,
            int32_t(text.size()), kPurple, x, kPenY);
        renderer.end();
    }
    void paint()
    {
        // Submits the node's whole edge list, so edges left from an earlier drawing would be
        // painted again unless freeEdges came first.
        raster.addShape(node->edges, node->colors, 0, nullptr);
        raster.paint();
    }
    uint32_t pixel(int32_t x, int32_t y) const
    {
        // Rows are stepped in bytes by the surface's own row size, not by kWidth. The coordinates
        // are not checked and must be on the surface.
        const uint8_t* row = surface.getPixels() + size_t(y) * size_t(surface.getRowBytes());
        return reinterpret_cast<const uint32_t*>(row)[x];
    }

    // Declared first so that it is destroyed last, after the members that use the node created in
    // its heap.
    VHgc::CollectorHost host;
    SObject* node = nullptr;
    MemoryPixelSurface surface;
    ScanlineRasterizer raster;
    TextRunCanvas canvas;
    FieldRenderer renderer;
};

TEST_F(TextRunDrawing, AGlyphAgreesWithCairoFillingItsOutline)
{
    FontBytes font(blobFont());
    renderer.font = &font.font;
    drawA(u"A");
    ASSERT_NE(node->edges, nullptr);
    paint();
    EXPECT_EQ(renderer.aborts, 0);
    // The glyph covers pixels 10 to 40 across and 20 to 50 down: the first sample is inside it,
    // the second five pixels past its right side.
    EXPECT_EQ(pixel(20, 45), kPurple);
    EXPECT_EQ(pixel(45, 45), 0xFF000000 | kBackground);
    // The same outline in twips, a tenth of the font units. Each entry is a control point and an
    // end point, so a straight side is a curve with its control point halfway along.
    const cairoreference::QuadOutline glyph { kPenX, kPenY,
        { { kPenX + 300, kPenY, kPenX + 600, kPenY }, { kPenX + 600, kPenY - 600, kPenX, kPenY - 600 },
            { kPenX, kPenY - 300, kPenX, kPenY } } };
    const std::vector<uint32_t> reference
        = cairoreference::filledOutline(glyph, kWidth, kHeight, kBackground, kPurple & 0xFFFFFF);
    // Compares the glyph's box grown by one pixel on each side, columns 9 to 41 and rows 19 to 51,
    // so that paint spilling over the edge counts too.
    const cairoreference::ChannelDistance distance = cairoreference::channelDistance(
        kPenX / 20 - 1, (kPenX + 600) / 20 + 1, (kPenY - 600) / 20 - 1, kPenY / 20 + 1,
        [this](int32_t x, int32_t y) { return pixel(x, y); },
        [&](int32_t x, int32_t y) { return reference[size_t(y * kWidth + x)]; });
    // Single edge pixels may differ, as the two rasterizers work out partial coverage in their own
    // ways; the low mean keeps the area as a whole in agreement.
    EXPECT_LE(distance.worst, 40);
    EXPECT_LT(distance.mean, 1.0);
}

TEST_F(TextRunDrawing, ThePenMovesByTheAdvanceAndMissingCharactersTakeNoRoom)
{
    FontBytes font(blobFont());
    renderer.font = &font.font;
    // 'x' is not in the font: the second glyph lands one advance (800
    // twips) after the first.
    drawA(u"AxA");
    paint();
    EXPECT_EQ(pixel(20, 45), kPurple);
    // The second glyph starts at 200 + 800 = 1000 twips, pixel 50, and pixel 45 below falls in the
    // gap between the two.
    EXPECT_EQ(pixel(60, 45), kPurple);
    EXPECT_EQ(pixel(45, 45), 0xFF000000 | kBackground);
    EXPECT_EQ(renderer.measureRun(
                  TextRunChars { reinterpret_cast<const uint16_t*>(u"AxA") }, nullptr, 3, nullptr, 0),
        1600);
}

TEST_F(TextRunDrawing, TenCharactersNotInTheFontMeasureZeroAndDrawNothing)
{
    FontBytes font(blobFont());
    renderer.font = &font.font;
    const std::u16string text = u"bcdefghijk";
    EXPECT_EQ(renderer.measureRun(
                  TextRunChars { reinterpret_cast<const uint16_t*>(text.data()) }, nullptr, 10, nullptr, 0),
        0);
    drawA(text);
    // Not even a colour is made for a run without glyphs, and a character the font lacks does not
    // count as malformed data.
    EXPECT_EQ(node->edges, nullptr);
    EXPECT_EQ(node->colors, nullptr);
    EXPECT_EQ(renderer.aborts, 0);
}

TEST_F(TextRunDrawing, MalformedFontDataGivesNothingAndAborts)
{
    // The cases take the offset table as 16-bit entries: for a single glyph, bytes 0 and 1 are the
    // glyph's offset and bytes 2 and 3 the code table's.
    struct Case {
        const char* name;
        std::function<void(FontBytes&)> damage;
        bool measuresZero; // the measure reads what is damaged
        bool drawsNothing;
    } cases[] = {
        { "code table offset past the data", [](FontBytes& f) { f.putU16(2, uint16_t(f.bytes.size() + 10)); },
            true, true },
        { "advance table cut short",
            [](FontBytes& f) {
                const size_t codeTable = f.bytes[2] | f.bytes[3] << 8;
                f.bytes.resize(codeTable + 2 + 6 + 1); // one code, three metrics, half an advance
            },
            true, true },
        { "glyph offset past the data", [](FontBytes& f) { f.putU16(0, uint16_t(f.bytes.size() + 1)); },
            false, true },
        // The glyph's shape moved onto the last two bytes: fill and line
        // bits 15, then an edge record that runs off the end.
        { "broken shape",
            [](FontBytes& f) {
                const size_t last = f.bytes.size() - 2;
                f.putU16(0, uint16_t(last));
                f.bytes[last] = f.bytes[last + 1] = 0xFF;
            },
            false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontBytes font(blobFont());
        c.damage(font);
        // Needed after the damage, since the font still refers to the buffer and length from
        // before it.
        font.rebind();
        renderer.font = &font.font;
        renderer.aborts = 0;
        const double width = renderer.measureRun(
            TextRunChars { reinterpret_cast<const uint16_t*>(u"A") }, nullptr, 1, nullptr, 0);
        // Damage to the glyph offset or the shape leaves the code and advance tables whole, so no
        // zero width is demanded there.
        if (c.measuresZero) {
            EXPECT_EQ(width, 0);
        }
        drawA(u"A");
        // The counter covers the measure and the drawing together; an abort in either one is
        // enough.
        EXPECT_GT(renderer.aborts, 0);
        // A broken shape may yield some edges before its data runs out, so its edge list is left
        // unchecked.
        if (c.drawsNothing) {
            EXPECT_EQ(node->edges, nullptr);
        }
        // The next case expects a null edge list, so this one's edges must not remain.
        node->freeEdges();
    }
}

TEST_F(TextRunDrawing, ColoursArePremultipliedSharedAndWithheldFromSuspendedNodes)
{
    RColor* half = renderer.colourFor(0x80FFFFFF);
    ASSERT_NE(half, nullptr);
    // Alpha 128 scales by 129: 255 x 129 = 32895, and shifting right by 8 gives 128. With alpha
    // 255 the factor is 256, which leaves channels as they are.
    EXPECT_EQ(half->colour, makePixel(128, 128, 128, 128)) << "255 x 129 >> 8";
    EXPECT_EQ(half->compositing, 1);
    EXPECT_TRUE(half->isBuilt()) << "the raster has a surface";
    RColor* opaque = renderer.colourFor(0xFF102030);
    EXPECT_EQ(opaque->colour, makePixel(0x10, 0x20, 0x30, 255));
    EXPECT_EQ(opaque->compositing, 0);
    EXPECT_GT(opaque->layerOrder, half->layerOrder) << "one above the highest in the list";
    EXPECT_EQ(node->colors, opaque) << "new colours go to the head";
    EXPECT_EQ(renderer.colourFor(0x80FFFFFF), half) << "equal channels share one colour";
    // Suspension stops only the making of new colours: black is not in the list yet and gets null,
    // while the opaque colour made earlier is still returned.
    canvas.suspendCount = 1;
    EXPECT_EQ(renderer.colourFor(0xFF000000), nullptr);
    EXPECT_EQ(renderer.colourFor(0xFF102030), opaque) << "an existing colour is still found";
}

TEST_F(TextRunDrawing, BoxesGoThroughTheFieldMatrixOrStraightOntoTheSurface)
{
    // Embedded mode: edges under the field's matrix, painted by the raster.
    renderer.begin();
    // Left, top, right and bottom in twips, then the border colour before the fill colour. The box
    // covers pixels 5 to 30 across and 5 to 20 down.
    renderer.drawRect(100, 100, 600, 400, 0xFF000000, 0xFFFF0000, true, true);
    renderer.end();
    paint();
    EXPECT_EQ(pixel(15, 12), 0xFFFF0000);
    EXPECT_EQ(pixel(40, 12), 0xFF000000 | kBackground);
    EXPECT_EQ(pixel(15, 5), 0xFF000000) << "the border along the top";
    // Device mode: a device without fonts fills and lines the surface.
    renderer.embeds = false;
    renderer.reset();
    renderer.begin();
    // The same arguments are surface pixels here, and the box appears without a call to paint.
    renderer.drawRect(50, 40, 60, 50, 0xFF00FF00, 0xFF0000FF, true, true);
    renderer.end();
    EXPECT_EQ(pixel(55, 45), 0xFF0000FF);
    EXPECT_EQ(pixel(50, 45), 0xFF00FF00);
    EXPECT_EQ(pixel(60, 50), 0xFF00FF00) << "lines include their end pixel";
    EXPECT_EQ(pixel(61, 45), 0xFF000000 | kBackground);
}

TEST_F(TextRunDrawing, TheTextOfARunByVersion)
{
    // One code for each length: 0x4E2D takes two bytes in the old form and three in UTF-8, 'A' one
    // in both, and 0xE9 one and then two.
    const uint16_t codes[] = { 0x4E2D, 'A', 0xE9 };
    const TextRunChars run { codes };
    renderer.setContentVersion(5);
    EXPECT_EQ(renderer.runToString(run, 1), std::string("\x4E\x2D"));
    // The literal is split before the A because a \x escape takes in all hex digits that follow,
    // and A is one.
    EXPECT_EQ(renderer.runToString(run, 3),
        std::string("\x4E\x2D"
                    "A\xE9"));
    renderer.setContentVersion(6);
    EXPECT_EQ(renderer.runToString(run, 3),
        std::string("\xE4\xB8\xAD"
                    "A\xC3\xA9"));
    EXPECT_EQ(renderer.runToUTF16(run, 3), std::u16string(u"\u4E2DA\u00E9"));
    EXPECT_FALSE(renderer.isAsciiRun(run, 3));
    EXPECT_TRUE(renderer.isAsciiRun(run.from(1), 1));
    // An empty run counts as ASCII, as no code in it is above 127.
    EXPECT_TRUE(renderer.isAsciiRun(run, 0));
    // Records of three code units: the code is the first.
    const uint16_t records[] = { 'h', 7, 7, 'i', 9, 9 };
    EXPECT_EQ(renderer.runToString(TextRunChars { records, 3 }, 2), "hi");
}

TEST(SpaceCharacters, TheSpacesOfTheLayout)
{
    for (uint32_t code : { 32u, 160u, 8192u, 8200u, 8203u, 8239u, 8287u, 12288u, 65279u })
        EXPECT_TRUE(isSpaceChar(code)) << code;
    // 8191 and 8204 sit just outside the sampled 8192 to 8203, and tab and line feed are not
    // spaces for the layout.
    for (uint32_t code : { 9u, 10u, 33u, 8191u, 8204u, 8240u, 12289u, 65278u })
        EXPECT_FALSE(isSpaceChar(code)) << code;
}

// A clip rectangle in sub-pixels (xmin, xmax, ymin, ymax).
struct ClipCase {
    const char* name;
    SRECT clip;
};

// A border in its background's colour covers what a border of another
// colour covers: the two are not counted as one fill, whose windings
// cancel under the border's inner half.
TEST_F(TextRunDrawing, ABorderInItsBackgroundsColourCoversWhatAnotherColourCovers)
{
    std::vector<bool> covered[2];
    for (const uint32_t border : { 0xFF000000u, 0xFFFF0000u }) {
        node->freeEdges();
        raster.reset();
        raster.setBackground(kBackground, false, nullptr, 0);
        renderer.begin();
        renderer.drawRect(100, 100, 600, 400, border, 0xFFFF0000, true, true);
        renderer.end();
        paint();
        // Index 0 holds the black border's mask and index 1 the red one's. A mask records only
        // whether a pixel left the background, so the differing border colours do not matter.
        std::vector<bool>& shown = covered[border == 0xFFFF0000u ? 1 : 0];
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                shown.push_back(pixel(x, y) != (0xFF000000 | kBackground));
    }
    EXPECT_EQ(covered[1], covered[0]);
    EXPECT_EQ(pixel(15, 5), 0xFFFF0000) << "the border along the top";
    EXPECT_EQ(pixel(5, 12), 0xFFFF0000) << "the border down the left";
}

TEST_F(TextRunDrawing, ClippedOutlinesPaintTheGlyphInsideTheClipAndNothingOutside)
{
    FontBytes font(blobFont());
    renderer.font = &font.font;
    drawA(u"A");
    paint();
    // The unclipped picture, row by row, is the reference for the pixels inside each clip.
    std::vector<uint32_t> whole;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            whole.push_back(pixel(x, y));
    // The glyph covers pixels 10..40 across and 20..50 down (sub-pixels
    // 40..160 and 80..200): cuts through its straight sides, its curve and
    // around all of it.
    const ClipCase cases[] = {
        { "left part", SRECT { 0, 100, 0, 256 } },
        { "upper part, across the curve", SRECT { 0, 384, 0, 140 } },
        { "a window inside", SRECT { 60, 140, 100, 180 } },
        { "around all of it", SRECT { 20, 180, 60, 220 } },
        { "beside it", SRECT { 200, 300, 0, 256 } },
    };
    const uint32_t background = 0xFF000000 | kBackground;
    // Cut curves keep their ends on whole sub-pixels: a curve's edge pixels
    // may differ by an eighth of their coverage.
    const auto near = [](uint32_t a, uint32_t b) {
        // Compares the four channels one by one, alpha included.
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF)) > 40)
                return false;
        return true;
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        node->freeEdges();
        raster.reset();
        raster.setBackground(kBackground, false, nullptr, 0);
        canvas.clip = &c.clip;
        drawA(u"A");
        paint();
        // The clip points into the local array of cases, so the canvas must not keep it past this
        // drawing.
        canvas.clip = nullptr;
        EXPECT_EQ(renderer.aborts, 0);
        int32_t wrong = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const int32_t left = x * kScale, top = y * kScale;
                // A pixel counts as inside or outside only when all of its 4 x 4 sub-pixels are;
                // one cut by a clip edge would go unchecked. For xmax = 100, pixel 24 spans 96 to
                // 100 and is inside, and pixel 25 is outside.
                const bool inside = left >= c.clip.xmin && left + kScale <= c.clip.xmax && top >= c.clip.ymin
                    && top + kScale <= c.clip.ymax;
                const bool outside = left + kScale <= c.clip.xmin || left >= c.clip.xmax
                    || top + kScale <= c.clip.ymin || top >= c.clip.ymax;
                // Inside, the tolerance for cut curves applies; outside, the background must be
                // untouched to the exact value.
                if (inside)
                    wrong += !near(pixel(x, y), whole[size_t(y * kWidth + x)]);
                else if (outside)
                    wrong += pixel(x, y) != background;
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
