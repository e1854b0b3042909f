// render/software/raster/tests/RasterScene.h: outlines built into edge
// lists the way shape producers build them (segments ordered top to bottom
// with their winding direction), and a raster painting them into a memory
// surface.
#pragma once

// The display list's builder comes first, so that its name stays
// unambiguous beside this scene's own in a unity batch.
#include "player/core/GradRampHashTable.h"
#include "player/display/EdgeBuilder.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/Pixel.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace rastertest {

// The byte of a 0xAARRGGBB word at shift (0 blue, 8 green, 16 red, 24 alpha).
inline uint32_t channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

// A segment of an outline in sub-pixels: a line, or a quadratic whose
// control lies between its anchors' rows.
struct Segment {
    SPOINT a;
    SPOINT c;
    SPOINT b;
    bool line = true;
};

class EdgeBuilder {
public:
    // rule 1 even-odd, 2 non-zero.
    void add(const Segment& s, RColor* fill, uint8_t rule)
    {
        if (s.a.y == s.b.y)
            return;
        REdge& e = m_edges.emplace_back();
        const bool down = s.a.y < s.b.y;
        const SPOINT top = down ? s.a : s.b;
        const SPOINT bottom = down ? s.b : s.a;
        e.x0 = top.x;
        e.y0 = top.y;
        e.x1 = bottom.x;
        e.y1 = bottom.y;
        e.cx = s.line ? (top.x + bottom.x) / 2 : s.c.x;
        e.cy = s.line ? (top.y + bottom.y) / 2 : s.c.y;
        e.isLine = s.line ? 1 : 0;
        e.fill1 = fill;
        e.setRuleAndDirection(uint16_t((down ? 0x0100 : 0xFF00) | rule));
    }
    void polygon(const std::vector<SPOINT>& points, RColor* fill, uint8_t rule)
    {
        for (size_t i = 0; i < points.size(); ++i)
            add(Segment { points[i], {}, points[(i + 1) % points.size()], true }, fill, rule);
    }
    // Links the edges made so far into one list.
    REdge* list()
    {
        for (size_t i = 0; i + 1 < m_edges.size(); ++i)
            m_edges[i].next = &m_edges[i + 1];
        if (!m_edges.empty())
            m_edges.back().next = nullptr;
        return m_edges.empty() ? nullptr : &m_edges.front();
    }

private:
    std::deque<REdge> m_edges;
};

// A fill matrix (16.16) of plain numbers.
inline MATRIX fixedMatrix(double a, double b, double c, double d, double tx, double ty)
{
    MATRIX m;
    m.a = int32_t(std::lround(a * 65536));
    m.b = int32_t(std::lround(b * 65536));
    m.c = int32_t(std::lround(c * 65536));
    m.d = int32_t(std::lround(d * 65536));
    m.tx = int32_t(std::lround(tx * 65536));
    m.ty = int32_t(std::lround(ty * 65536));
    return m;
}

inline std::unique_ptr<RColor> solidFill(uint32_t argb, uint16_t order = 0)
{
    auto fill = std::make_unique<RColor>();
    fill->setSolid(nullptr, (argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff, argb >> 24);
    fill->layerOrder = order;
    return fill;
}

// A one-stop gradient of an opaque colour: it paints what the solid fill
// paints, but through runs, never through the summed spans, so a scene drawn
// with these beside the same scene drawn with solids shows the sums' faults.
inline std::unique_ptr<RColor> runsOnlyFill(uint32_t argb, uint16_t order = 0)
{
    GradientRampKey stop;
    stop.count = 1;
    stop.ratios[0] = 0;
    stop.colours[0] = argb;
    auto fill = std::make_unique<RColor>();
    fill->setGradient(nullptr, true, 0, 0, MATRIX::identity(), stop);
    fill->layerOrder = order;
    return fill;
}

// A locked 32-bit premultiplied surface (or another format) with a raster
// attached at a scale.
struct Canvas {
    Canvas(int32_t width, int32_t height, int32_t scale, uint32_t format = kSurface32Premultiplied,
        BackgroundThreadManager* threads = nullptr)
        : surface(nullptr, nullptr, width, height, format)
        , raster(nullptr, nullptr, threads)
    {
        surface.lock(nullptr);
        raster.attach(&surface, nullptr, scale);
        raster.reset();
    }
    ~Canvas() { surface.unlock(); }

    uint32_t pixel(int32_t x, int32_t y) const
    {
        const uint8_t* row = surface.getPixels() + size_t(y) * size_t(surface.getRowBytes());
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    uint16_t pixel16(int32_t x, int32_t y) const
    {
        const uint8_t* row = surface.getPixels() + size_t(y) * size_t(surface.getRowBytes());
        return reinterpret_cast<const uint16_t*>(row)[x];
    }
    std::vector<uint8_t> bytes() const
    {
        const uint8_t* p = surface.getPixels();
        return std::vector<uint8_t>(p, p + surface.byteSize());
    }

    MemoryPixelSurface surface;
    ScanlineRasterizer raster;
};

// Every word of the canvas from a seeded generator: any bytes, so that a
// blend of the row's own words meets values no premultiplied pixel holds.
inline void fillWithRandomWords(Canvas& canvas, uint32_t seed)
{
    std::mt19937 random(seed);
    for (int32_t y = 0; y < canvas.surface.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(
            canvas.surface.getPixels() + size_t(y) * size_t(canvas.surface.getRowBytes()));
        for (int32_t x = 0; x < canvas.surface.width(); ++x)
            row[x] = uint32_t(random());
    }
}

// A fill's pixels over a canvas, row by row, as the raster takes them: an
// opaque fill paints the destination, a translucent one composites over
// it (here over transparent black).
inline std::vector<uint32_t> paintFill(Canvas& canvas, RColor& fill)
{
    fill.buildCache(&canvas.raster);
    std::vector<uint32_t> out;
    const int32_t width = canvas.surface.width();
    std::vector<IPixel> span(static_cast<size_t>(width));
    for (int32_t y = 0; y < canvas.surface.height(); ++y) {
        canvas.raster.setRow(y);
        if (fill.isOpaque()) {
            fill.paintSpan(&fill, 0, width, true);
            for (int32_t x = 0; x < width; ++x)
                out.push_back(canvas.pixel(x, y));
        } else {
            std::fill(span.begin(), span.end(), IPixel(0));
            for (int32_t x = 0; x < width; x += kSpanChunk)
                fill.compositeSpan(&fill, x, std::min(x + kSpanChunk, width), span.data() + x);
            for (int32_t x = 0; x < width; ++x)
                out.push_back(packPixel(span[size_t(x)]));
        }
    }
    return out;
}

} // namespace rastertest
