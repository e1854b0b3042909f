// text/fonts/tests/TrueTypeTestSupport.h
//
// Small TrueType fonts built in the tests: glyph records (simple and
// composite), the glyf and loca they make, maxp, and a whole font over
// them, so that each case shows one fault in a few bytes.
#pragma once

#include "text/fonts/GlyphScaler.h"
#include "text/fonts/TrueTypeScaler.h"
#include "text/fonts/tests/ScalerTestSupport.h"

namespace fontengine::test {

struct TTPoint {
    int32_t x, y;
    bool on;
};

// A simple glyph record: contour end indexes, points, the glyph's program,
// and the header's box taken from the points.
inline Bytes ttSimpleGlyph(
    const std::vector<uint32_t>& ends, const std::vector<TTPoint>& points, const Bytes& instructions = {})
{
    int32_t xMin = 0x7FFF, yMin = 0x7FFF, xMax = -0x8000, yMax = -0x8000;
    for (const TTPoint& p : points) {
        xMin = std::min(xMin, p.x);
        yMin = std::min(yMin, p.y);
        xMax = std::max(xMax, p.x);
        yMax = std::max(yMax, p.y);
    }
    Writer w;
    w.s16(int32_t(ends.size())).s16(xMin).s16(yMin).s16(xMax).s16(yMax);
    for (uint32_t e : ends)
        w.u16(e);
    w.u16(uint32_t(instructions.size()));
    w.raw(instructions);
    for (const TTPoint& p : points)
        w.u8(p.on ? 1 : 0); // long vectors for both axes
    int32_t last = 0;
    for (const TTPoint& p : points) {
        w.s16(p.x - last);
        last = p.x;
    }
    last = 0;
    for (const TTPoint& p : points) {
        w.s16(p.y - last);
        last = p.y;
    }
    return w.bytes;
}

struct TTComponentSpec {
    uint32_t glyph;
    int32_t dx, dy;
    uint32_t extraFlags; // beyond words and x/y values
};

// A composite of word offsets; a program makes the last component carry
// the instructions flag and follows it.
inline Bytes ttCompositeGlyph(const std::vector<TTComponentSpec>& components, const Bytes& instructions = {})
{
    Writer w;
    w.s16(-1).s16(0).s16(0).s16(100).s16(100);
    for (size_t i = 0; i < components.size(); ++i) {
        const TTComponentSpec& c = components[i];
        const bool last = i + 1 == components.size();
        const uint32_t more = last ? 0 : 0x20;
        const uint32_t program = last && !instructions.empty() ? 0x100 : 0;
        w.u16(0x0001 | 0x0002 | more | program | c.extraFlags).u16(c.glyph).s16(c.dx).s16(c.dy);
    }
    if (!instructions.empty()) {
        w.u16(uint32_t(instructions.size()));
        w.raw(instructions);
    }
    return w.bytes;
}

struct TTLimits {
    uint32_t maxPoints = 64, maxContours = 8, maxCompositePoints = 128, maxCompositeContours = 16;
    uint32_t maxComponentElements = 4, maxComponentDepth = 4;
    // What hinting needs; none by default.
    uint32_t maxTwilightPoints = 0, maxStorage = 0, maxFunctionDefs = 0, maxStackElements = 64;
};

inline Bytes ttMaxpTable(uint32_t numGlyphs, const TTLimits& l = {})
{
    Writer w;
    w.u32(0x00010000).u16(numGlyphs).u16(l.maxPoints).u16(l.maxContours).u16(l.maxCompositePoints);
    w.u16(l.maxCompositeContours).u16(2).u16(l.maxTwilightPoints).u16(l.maxStorage).u16(l.maxFunctionDefs);
    w.u16(0).u16(l.maxStackElements).u16(0);
    w.u16(l.maxComponentElements).u16(l.maxComponentDepth);
    return w.bytes;
}

// A font of the given glyph records (long loca) with every advance 500 and
// left side bearing 0; extra tables replace or add to the defaults.
inline Bytes trueTypeFont(const std::vector<Bytes>& glyphs, const TTLimits& limits = {},
    std::map<std::string, Bytes> extra = {}, uint32_t unitsPerEm = 1000)
{
    Writer glyf, loca, hmtx;
    for (const Bytes& g : glyphs) {
        loca.u32(uint32_t(glyf.size()));
        glyf.raw(g);
        while (glyf.size() % 4)
            glyf.u8(0);
        hmtx.u16(500).s16(0);
    }
    loca.u32(uint32_t(glyf.size()));
    std::map<std::string, Bytes> tables = { { "head", headTable(unitsPerEm, 0, 1) },
        { "hhea", metricsHeader(800, -200, 0, uint32_t(glyphs.size())) }, { "hmtx", hmtx.bytes },
        { "maxp", ttMaxpTable(uint32_t(glyphs.size()), limits) }, { "loca", loca.bytes },
        { "glyf", glyf.bytes }, { "cmap", cmapTable({ { 3, 1, format4({ { 0x41, 1 } }) } }) } };
    for (auto& [tag, bytes] : extra)
        tables[tag] = bytes;
    return buildSfnt(tables);
}

// A square of side s at (x, y), drawn clockwise (y up), on-curve.
inline Bytes ttSquareGlyph(int32_t x = 100, int32_t y = 0, int32_t s = 400)
{
    return ttSimpleGlyph(
        { 3 }, { { x, y, true }, { x, y + s, true }, { x + s, y + s, true }, { x + s, y, true } });
}

} // namespace fontengine::test
