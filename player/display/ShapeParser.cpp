// player/display/ShapeParser.cpp: the parser's set-up, style arrays and
// shape records.
#include "player/display/ShapeParser.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/MorphInterpolation.h"
#include "player/display/RenderTarget.h"
#include "player/display/Scale9Mapping.h"
#include "player/movie/SharedDataBuffer.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Decodes the bit-packed body of a shape: style tables first, then records that become curves in
// device space. Colours are linked into the list that colorHead points to, and the tables hold
// pointers to them by index, with slot 0 meaning none. The caller sets raster and colorHead before
// the styles are read, then pulls records one at a time and checks error() after each. A record
// can bring new styles, which replace the tables and index widths for those that follow. Finding
// where the body starts is a separate step, done before a parser exists.
constexpr int32_t kEscapedCount = 0xFF;
// An escaped count is never below these.
constexpr int32_t kEscapedFillFloor = 255;
constexpr int32_t kEscapedLineFloor = 128;

// Adds as unsigned so that overflow wraps instead of being undefined: 2147483647 plus 1 gives
// -2147483648.
SPOINT addPoints(SPOINT p, int32_t dx, int32_t dy)
{
    return SPOINT { int32_t(uint32_t(p.x) + uint32_t(dx)), int32_t(uint32_t(p.y) + uint32_t(dy)) };
}

} // namespace

ShapeParser::ShapeParser(CorePlayer* owner, DisplayList* list, SharedDataBuffer* data, int32_t start,
    int32_t end, const MATRIX& shapeMatrix)
    : player(owner)
    , displayList(list)
    , matrix(shapeMatrix)
    , colorHead(&m_ownColors)
    , fills(m_inlineFills)
    , lines(m_inlineLines)
{
    m_reader.attach(data, start, end);
    rasterScale = rasterScaleOf(list);
    if (owner) {
        runningVersion = owner->currentQMVVersion();
        movieVersion = runningVersion;
        floatMatrices = owner->isVersion8Context();
    }
    // A start equal to the data's length is accepted here; reading from it then runs out of data.
    // A bad start also raises the player's abort flag, not just this parser's error.
    if (start < 0 || !data || start > data->length()) {
        if (owner)
            owner->setAbortFlag(true);
        m_error = true;
    }
}

int32_t ShapeParser::rasterScaleOf(const DisplayList* list)
{
    if (list && list->rootTarget())
        return list->rootTarget()->rasterScale();
    // Used when there is no list or no root target to ask.
    return 4;
}

ShapeParser::~ShapeParser()
{
    // Frees only the parser's own list. Colours linked through a redirected colorHead belong to
    // that other list and stay.
    if (const RasterRecordHooks* hooks = rasterRecordHooks())
        hooks->freeColors(m_ownColors);
}

void ShapeParser::align()
{
    m_reader.syncToByte();
    m_reader.reset();
}

bool ShapeParser::pastData() const
{
    return m_reader.position() > m_reader.blockLength();
}

// Puts the new colour at the head of the list. Without hooks it returns null, and the style
// readers go on with a null colour so that the data is still consumed.
RColor* ShapeParser::newFill(uint32_t layer)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks)
        return nullptr;
    RColor* fill = hooks->newColor(raster, *colorHead);
    *colorHead = fill;
    hooks->setLayerOrder(fill, layer);
    return fill;
}

bool ShapeParser::readStyleCount(int32_t escapedFloor, int32_t* count)
{
    // A byte of 12 means 12 entries. A byte of 255 means that a 16-bit count follows: 300 gives
    // 300, while 10 is raised to 255 for fills or 128 for lines.
    int32_t n = m_reader.readU8();
    if (n == kEscapedCount)
        n = std::max<int32_t>(m_reader.readU16(), escapedFloor);
    *count = n;
    return !m_reader.error();
}

// Counts come from 16-bit fields, so these sizes are small; they are still
// checked before anything is allocated.
bool ShapeParser::ensureFillTable(int64_t entries)
{
    if (entries < 1 || entries > 65537)
        return false;
    // The entries include slot 0, so the inline table holds one style fewer than its size.
    if (entries <= kInlineFills) {
        fills = m_inlineFills;
        return true;
    }
    // Replacing an earlier allocated table frees it. Fills already resolved by the edge drivers
    // survive, because those hold the colour pointers and not addresses inside the table.
    m_allocatedFills.reset(new RColor*[size_t(entries)]());
    fills = m_allocatedFills.get();
    return true;
}

bool ShapeParser::ensureLineTable(int64_t entries)
{
    if (entries < 1 || entries > 65537)
        return false;
    if (entries <= kInlineLines) {
        lines = m_inlineLines;
        return true;
    }
    m_allocatedLines.reset(new LineEntry[size_t(entries)]());
    lines = m_allocatedLines.get();
    return true;
}

void ShapeParser::readMatrix(MATRIX* out)
{
    m_reader.readMatrix(out);
    m_reader.reset();
}

int32_t ShapeParser::lineWidth(uint32_t width, uint16_t flags, bool morph) const
{
    // The no-scale flags count only for line style 2; other lines take the matrix path just below.
    const uint16_t noScale = lineStyle2 ? flags & (kNoHorizontalScale | kNoVerticalScale) : 0;
    if (noScale == 0) {
        const MATRIX& m = scale9 ? scale9->postMatrix : matrix;
        return m.transformThickness(int32_t(std::min<uint32_t>(width, 0x7FFFFFFF)));
    }
    int64_t w;
    if (noScale == (kNoHorizontalScale | kNoVerticalScale)) {
        // Device pixels: twips times the raster's sub-pixels per twenty.
        w = int64_t(width) * rasterScale / (morph ? 16 : 20);
    } else {
        SPOINT v;
        matrix.deltaTransformPoint(SPOINT { int32_t(width), int32_t(width) }, &v);
        // A mirrored node still draws its stroke at the scaled size.
        w = std::llabs(int64_t(noScale == kNoHorizontalScale ? v.y : v.x));
    }
    // Keeps even a zero-width line one sub-pixel thick. Only the morph test below can bring the
    // width back to 0, and StrokeState then opens no stroke for it.
    if (w < 2)
        w = 1;
    if (morph) {
        // A no-scale stroke of a node squashed flat in either axis vanishes.
        SPOINT v;
        matrix.deltaTransformPoint(SPOINT { 100, 100 }, &v);
        if (v.x == 0 || v.y == 0)
            w = 0;
    }
    return int32_t(std::min<int64_t>(w, 0x7FFFFFFF));
}

void ShapeParser::finishFill(RColor* fill, PatternFill& pattern)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!fill || !hooks)
        return;
    // With a scale-9 mapping the caches wait for the refitted matrices.
    const bool cache = buildCaches && !scale9;
    if (pattern.isPattern) {
        prepareFill(pattern, nullptr, cache);
        // Kept so that refitScale9Fills can prepare the pattern again once its bounds are known.
        // Solid colours have no matrix to refit and are not stored.
        patterns.push_back(pattern);
    } else if (cache && raster) {
        hooks->buildCache(fill, raster);
    }
}

// Steps 1 and 2 of reading styles, for shapes and (morph) morph shapes,
// whose styles must end before endEdges.
bool ShapeParser::readFillArray(bool morph, int64_t endEdges)
{
    int32_t count = 0;
    if (!readStyleCount(kEscapedFillFloor, &count) || !ensureFillTable(int64_t(count) + 1)) {
        fail();
        return false;
    }
    fills[0] = nullptr;
    fillCount = count;
    // Cleared because the line array of this set has not been read yet; readLineArray raises it
    // entry by entry.
    lineCount = 0;
    for (int32_t i = 1; i <= count; ++i) {
        RColor* fill = newFill(layerBase + uint32_t(i));
        fills[i] = fill;
        PatternFill pattern;
        const bool ok = morph ? m_reader.position() < endEdges && readMorphFillStyle(fill, &pattern)
                              : readFillStyle(fill, &pattern);
        if (!ok) {
            // Leaves the count covering only the fills that were read completely.
            fillCount = i - 1;
            fail();
            return false;
        }
        finishFill(fill, pattern);
        // The style is read in full even when a mask replaces it, since its bytes must be consumed
        // to reach the next one.
        if (maskFill)
            fills[i] = maskFill;
    }
    return true;
}

// Steps 3 to 7: widths, line style 2's flags and miter limit, then a fill
// style or a colour per line.
bool ShapeParser::readLineArray(bool morph, int64_t endEdges)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    int32_t total = 0;
    if (!readStyleCount(kEscapedLineFloor, &total) || !ensureLineTable(int64_t(total) + 1)) {
        fail();
        return false;
    }
    lines[0] = LineEntry {};
    for (int32_t i = 1; i <= total; ++i) {
        if (morph && m_reader.position() >= endEdges) {
            fail();
            return false;
        }
        LineEntry& entry = lines[i];
        entry = LineEntry {};
        entry.color = newFill(layerBase + uint32_t(fillCount) + uint32_t(i));
        lineCount = i;
        const int32_t startWidth = m_reader.readU16();
        const int32_t endWidth = morph ? m_reader.readU16() : startWidth;
        if (lineStyle2) {
            entry.flags = m_reader.readU16();
            // Bits 4 and 5 with the value 2, as in flags 0x0020, announce a miter limit in the
            // data. It has to be read exactly then, or everything after it would be out of step.
            if (((entry.flags >> 4) & 3) == 2)
                entry.miterLimit = std::max<uint16_t>(m_reader.readU16(), 256);
        }
        const int32_t width = morph ? interpolateValue(startWidth, endWidth, ratio) : startWidth;
        // The width is stored in 16 bits, so larger results are capped at 65535 instead of
        // wrapping to a thin line.
        entry.width = uint16_t(
            std::min<int32_t>(lineWidth(uint32_t(std::max(width, 0)), entry.flags, morph), 0xFFFF));
        if (lineStyle2 && (entry.flags & kHasFill)) {
            PatternFill pattern;
            if (!(morph ? readMorphFillStyle(entry.color, &pattern) : readFillStyle(entry.color, &pattern))) {
                fail();
                return false;
            }
            finishFill(entry.color, pattern);
        } else {
            ColorChannels channels;
            if (morph) {
                ColorChannels start;
                ColorChannels end;
                m_reader.readColorChannels(&start, true);
                m_reader.readColorChannels(&end, true);
                interpolateColor(start, end, ratio, &channels);
            } else {
                // Line style 2 carries alpha in its colours whether or not rgba is set.
                m_reader.readColorChannels(&channels, rgba || lineStyle2);
            }
            if (entry.color && hooks) {
                hooks->setSolid(entry.color, colorTransform.flags ? &colorTransform : nullptr, channels);
                PatternFill solid;
                finishFill(entry.color, solid);
            }
        }
        // Done last, after the colour's data has been read, so that dropping a line does not
        // disturb the parse.
        if (dropLines)
            entry.color = nullptr;
        if (error())
            return false;
    }
    return true;
}

bool ShapeParser::readStyles()
{
    align();
    if (!readFillArray(false, 0) || !readLineArray(false, 0))
        return false;
    // 8. The index widths of the records that follow.
    fillBits = int32_t(m_reader.getBits(4));
    lineBits = int32_t(m_reader.getBits(4));
    return !error();
}

// endEdges bounds the styles: reading stops with an error when an entry would begin at or beyond
// the end shape's edges.
bool ShapeParser::readMorphStyles(int32_t endEdges)
{
    align();
    return readFillArray(true, endEdges) && readLineArray(true, endEdges) && !error();
}

uint32_t ShapeParser::readRGBAWord()
{
    return m_reader.readColorARGB(rgba);
}

// Keeps the pen in three forms: shape units, device units and, with scale 9, mapped units. Deltas
// add up on the untransformed point, so the rounding of one transform does not carry into the next
// edge.
void ShapeParser::moveTo(SPOINT p)
{
    point = p;
    matrix.transformPoint(point, &devicePoint);
    if (scale9)
        scale9->mapPoint(point, &mappedPoint);
}

// Index 0 passes for any count. With three entries, index 5 is set to 0 in either mode, but only a
// strict parser fails as well.
bool ShapeParser::checkIndex(uint32_t* index, int32_t count)
{
    if (*index <= uint32_t(count))
        return true;
    *index = 0;
    if (!lenient)
        fail();
    return lenient;
}

// Returns 0 for an edge, kEndOfShape at the end, or else the flags of a style change. An error can
// come with any of these, so the callers test error() before they use the result.
int32_t ShapeParser::readShapeRecord(ShapeCurve* curve, ShapeCurve* mapped)
{
    if (m_reader.getBit()) {
        // An edge; coordinates are deltas of count + 2 bits.
        const bool straight = m_reader.getBit() != 0;
        // A field of 3 means deltas of 5 bits each.
        const int32_t n = int32_t(m_reader.getBits(4)) + 2;
        const SPOINT start = devicePoint;
        const SPOINT mappedStart = mappedPoint;
        if (straight) {
            int32_t dx = 0;
            int32_t dy = 0;
            // A first bit of 1 gives both deltas. Otherwise a second bit picks a purely vertical
            // line (1) or a horizontal one (0), and only that delta is stored.
            if (m_reader.getBit()) {
                dx = m_reader.getSBits(n);
                dy = m_reader.getSBits(n);
            } else if (m_reader.getBit()) {
                dy = m_reader.getSBits(n);
            } else {
                dx = m_reader.getSBits(n);
            }
            moveTo(addPoints(point, dx, dy));
            *curve = ShapeCurve::line(start, devicePoint);
            if (scale9 && mapped)
                *mapped = ShapeCurve::line(mappedStart, mappedPoint);
            return 0;
        }
        const int32_t cdx = m_reader.getSBits(n);
        const int32_t cdy = m_reader.getSBits(n);
        const int32_t adx = m_reader.getSBits(n);
        const int32_t ady = m_reader.getSBits(n);
        // The control point is relative to the pen, and the end anchor to the control point. From
        // (100, 100), deltas (10, 0) and (0, 20) give a control at (110, 100) and an anchor at
        // (110, 120).
        const SPOINT control = addPoints(point, cdx, cdy);
        curve->anchor1 = start;
        matrix.transformPoint(control, &curve->control);
        if (scale9 && mapped) {
            mapped->anchor1 = mappedStart;
            scale9->mapPoint(control, &mapped->control);
        }
        moveTo(addPoints(control, adx, ady));
        curve->anchor2 = devicePoint;
        curve->isLine = false;
        if (scale9 && mapped) {
            mapped->anchor2 = mappedPoint;
            mapped->isLine = false;
        }
        return 0;
    }
    const int32_t flags = int32_t(m_reader.getBits(5));
    if (flags == 0)
        return kEndOfShape;
    if (flags & kMoveTo) {
        const int32_t n = int32_t(m_reader.getBits(5));
        const int32_t x = m_reader.getSBits(n);
        const int32_t y = m_reader.getSBits(n);
        // A move gives an absolute position in the shape's space, unlike the deltas of edges.
        moveTo(SPOINT { x, y });
    }
    // The indexes come before any new styles in the data and use the old bit widths. readStyles
    // below overwrites those widths, so this order must hold.
    if (flags & kFill0)
        fill0 = m_reader.getBits(fillBits);
    if (flags & kFill1)
        fill1 = m_reader.getBits(fillBits);
    if (flags & kLineStyle)
        line = m_reader.getBits(lineBits);
    if (flags & kNewStyles) {
        // Each style set gets its own layer orders.
        layerBase += uint32_t(fillCount) + uint32_t(lineCount);
        if (!readStyles())
            return flags;
    }
    // Indexes read here refer to the arrays in force after this record; one
    // kept from before new styles that the new arrays lack becomes none, so
    // no index ever reaches past its table.
    const bool renewed = (flags & kNewStyles) != 0;
    struct Index {
        uint32_t* value;
        int32_t flag;
        int32_t count;
    };
    for (const Index& index : { Index { &fill0, kFill0, fillCount }, Index { &fill1, kFill1, fillCount },
             Index { &line, kLineStyle, lineCount } }) {
        if (flags & index.flag) {
            if (!checkIndex(index.value, index.count))
                return flags;
        } else if (renewed && *index.value > uint32_t(index.count)) {
            *index.value = 0;
        }
    }
    return flags;
}

bool locateShapeBody(int32_t tagCode, SharedDataBuffer* data, int32_t start, int32_t end, ShapeTagLayout* out)
{
    // The header rectangles of each variant: shape bounds, then (shape 4)
    // edge bounds; morphs start and end bounds, then (morph 2) their edge
    // bounds.
    int32_t rects = 0;
    bool flagsByte = false;
    *out = ShapeTagLayout {};
    switch (tagCode) {
    case 2:
    case 22:
        rects = 1;
        break;
    case 32:
        rects = 1;
        out->rgba = true;
        break;
    case 83:
        rects = 2;
        flagsByte = true;
        out->rgba = out->lineStyle2 = true;
        break;
    case 46:
        rects = 2;
        out->morph = out->rgba = true;
        break;
    case 84:
        rects = 4;
        flagsByte = true;
        out->morph = out->rgba = out->lineStyle2 = true;
        break;
    default:
        return false;
    }
    BitReader reader;
    reader.attach(data, start, end);
    // Skips the 16-bit character id that precedes the rectangles.
    reader.readU16();
    for (int32_t i = 0; i < rects; ++i) {
        SRECT r;
        reader.readRect(&r);
        // Each rectangle is bit-packed with its own field width, so the leftover bits are dropped
        // before the next one.
        reader.reset();
    }
    if (flagsByte)
        out->shapeFlags = reader.readU8();
    // For the morph tags this is where the offset to the end edges lies, which buildMorphEdges
    // reads first; for the others the styles begin here.
    out->bodyStart = reader.position();
    return !reader.error() && reader.position() <= reader.blockLength();
}
