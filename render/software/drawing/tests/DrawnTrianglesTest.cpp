// Filled and outlined triangle meshes through the drawing walk, the line
// stroker and the raster: each triangle's sides reach the stroker under
// the display list's pass-through flags and become the triangle's fill
// edges, while its line is outlined with the flags put back.
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/display/tests/records/RecordsFixture.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/drawing/GraphicsNatives.h"
#include "render/software/raster/LineStrokeSink.h"
#include "render/software/raster/RasterEntry.h"

#include <vector>

namespace {

constexpr int32_t kMeshWidth = 120;
constexpr int32_t kMeshHeight = 120;

// The stroker, with the pass-through flags it saw at each stroke's start.
class WatchedStrokes final : public StrokeSink {
public:
    WatchedStrokes(CorePlayer* player, DisplayList* list, REdge** head)
        : m_list(list)
        , m_sink(player, list, head, 4)
    {
    }
    void beginStroke(int32_t width, RColor* color, uint16_t flags, uint16_t miterLimit) override
    {
        seen.push_back(m_list->strokePassThrough[0] && m_list->strokePassThrough[1]);
        m_sink.beginStroke(width, color, flags, miterLimit);
    }
    void addCurve(const ShapeCurve& curve) override { m_sink.addCurve(curve); }
    void endStroke() override { m_sink.endStroke(); }
    DisplayList* passThroughList() const override { return m_sink.passThroughList(); }

    std::vector<bool> seen;

private:
    DisplayList* m_list;
    LineStrokeSink m_sink;
};

class DrawnTrianglesTest : public RecordsFixture {
protected:
    // The node's drawing painted at scale 4 over white, 0xRRGGBB per pixel.
    std::vector<uint32_t> paint(SObject* node, WatchedStrokes* strokes)
    {
        MemoryPixelSurface surface(nullptr, nullptr, kMeshWidth, kMeshHeight, kSurface32Premultiplied);
        surface.lock(nullptr);
        const RasterEntry& entry = softwareRasterEntry();
        ScanlineRasterizer* raster = entry.create(nullptr, nullptr);
        entry.attach(raster, &surface, nullptr, 4);
        VectorDrawing::SoftwareWalk walk;
        walk.player = player();
        walk.matrix.setScaleFixed(MATRIX::kOne / 5, MATRIX::kOne / 5); // twips to raster units
        walk.version = player()->currentQMVVersion();
        walk.rasterScale = 4;
        walk.strokes = strokes;
        node->freeEdges();
        node->vectorDrawing()->buildSoftwareEdges(node, walk);
        entry.reset(raster);
        entry.setBackground(raster, 0xFFFFFF, false, nullptr, 0);
        entry.addShape(raster, node->edges, node->colors, 0, nullptr);
        entry.paint(raster);
        entry.releaseBackground(raster);
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < kMeshHeight; ++y) {
            const auto* row
                = reinterpret_cast<const uint32_t*>(surface.getPixels() + size_t(y) * surface.getRowBytes());
            for (int32_t x = 0; x < kMeshWidth; ++x)
                out.push_back(row[x] & 0xFFFFFF);
        }
        node->freeEdges();
        entry.destroy(raster);
        surface.unlock();
        return out;
    }
    static uint32_t at(const std::vector<uint32_t>& pixels, int32_t x, int32_t y)
    {
        return pixels[size_t(y * kMeshWidth + x)];
    }
};

TEST_F(DrawnTrianglesTest, TrianglesFillInTheirColourAndTheirLinesAreOutlined)
{
    // A square from (20, 20) to (100, 100) in two triangles.
    const std::vector<double> vertices { 20, 20, 100, 20, 100, 100, 20, 100 };
    const std::vector<int32_t> indices { 0, 1, 2, 0, 2, 3 };
    for (const bool lined : { false, true }) {
        SCOPED_TRACE(lined ? "with a line" : "fill only");
        SObject* node = shapeNode(CharacterDefinition::kSprite);
        node->setFlag(SObject::kVisible, true);
        graphics::beginFill(node, 0xFF0000, 1);
        if (lined)
            graphics::lineStyle(node, 6, 0x0000FF, 1, false, "normal", "round", "round", 3);
        ASSERT_FALSE(graphics::drawTriangles(node, &vertices, &indices, nullptr, "none").failed());
        graphics::endFill(node);
        DisplayList* list = player()->mainDisplayList();
        WatchedStrokes strokes(player(), list, &node->edges);
        const std::vector<uint32_t> pixels = paint(node, &strokes);
        // The fill sides went through with the flags, the lines without.
        const std::vector<bool> fillOnly { true, true };
        const std::vector<bool> withLines { true, false, true, false };
        EXPECT_EQ(strokes.seen, lined ? withLines : fillOnly);
        EXPECT_FALSE(list->strokePassThrough[0] || list->strokePassThrough[1]) << "put back";
        // Inside both triangles, away from every line: the fill.
        EXPECT_EQ(at(pixels, 80, 40), 0xFF0000u);
        EXPECT_EQ(at(pixels, 40, 80), 0xFF0000u);
        // On the square's sides and its diagonal: the line, or the fill.
        const uint32_t line = lined ? 0x0000FFu : 0xFF0000u;
        EXPECT_EQ(at(pixels, 60, 20), line);
        EXPECT_EQ(at(pixels, 99, 60), line);
        EXPECT_EQ(at(pixels, 60, 60), line);
        // Outside: the background, or the outer half of the line.
        EXPECT_EQ(at(pixels, 60, 10), 0xFFFFFFu);
        EXPECT_EQ(at(pixels, 60, 18), lined ? 0x0000FFu : 0xFFFFFFu);
    }
}

} // namespace
