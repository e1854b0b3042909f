// text/classic/GlyphShape.cpp
#include "text/classic/GlyphShape.h"

#include "player/core/CorePlayer.h"
#include "player/movie/BitReader.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/GlyphFontData.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void setAbort(CorePlayer* player)
{
    if (player)
        player->setAbortFlag(true);
}

// The box of a shape's points, empty until the first one.
struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
    void add(float x, float y)
    {
        if (empty) {
            left = right = x;
            top = bottom = y;
            empty = false;
            return;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// Bits consumed so far, past the data when the records ran off its end.
int64_t bitsConsumed(const BitReader& reader)
{
    return int64_t(reader.position()) * 8 - reader.bitCount();
}

} // namespace

GlyphShape* GlyphShapeBuilder::begin(int32_t segmentCapacity)
{
    release();
    m_shape = new GlyphShape();
    m_shape->glyphCode = m_glyphCode;
    m_shape->segments = new ShapeSegment[size_t(std::max(segmentCapacity, 1))]();
    return m_shape;
}

void GlyphShapeBuilder::release()
{
    if (!m_shape)
        return;
    delete[] m_shape->segments;
    delete m_shape;
    m_shape = nullptr;
}

bool GlyphShapeBuilder::fromFontEngine(double hintSize)
{
    using namespace fontengine;
    release();
    if (!m_font || !(hintSize > 0) || hintSize > 2000 || !m_font->openFontEngine())
        return false;
    // A scale of hintSize pixels per em, leaned for a face that asks for
    // synthetic italics.
    const int32_t scale = int32_t(std::lround(hintSize * 65536));
    GlyphTransform transform { scale, 0, 0, scale, 0, 0 };
    if (fontWantsSyntheticItalic(m_font->fontInstance))
        transform.c = int32_t(std::lround(0.2 * scale));
    FontStatus status = 0;
    // The design outline at 1024, the hinted one at a real pixel size.
    glyphScalerSetFlags(m_font->scaler, &status, hintSize == 1024 ? 0 : ScalerHinting);
    glyphScalerSetOutlineForm(m_font->scaler, &status, OutlineFormQuadratic);
    GlyphOutline& outline = m_font->outline;
    outline.wordCount = 0;
    outline.moveCount = outline.lineCount = outline.quadCount = outline.cubicCount = 0;
    glyphScalerGetOutline(m_font->scaler, &status, m_glyphCode, &transform, &outline);
    const uint64_t segments = uint64_t(outline.moveCount) + outline.lineCount + outline.quadCount;
    if (status || !outline.words || segments == 0 || segments > INT32_MAX / 2)
        return false;

    // Engine coordinates are Fixed, y up; the shape keeps y up as the rest of
    // the distance pipeline does (its origins arrive with y negated).
    const double s = 1024.0 / hintSize;
    auto coordinate = [&](uint32_t word) { return float(s * int32_t(word) / 65536.0); };
    GlyphShape* shape = begin(int32_t(segments));
    int32_t n = 0;
    for (uint32_t i = 0; i < outline.wordCount && n < int32_t(segments);) {
        const uint32_t kind = outline.words[i++];
        const uint32_t points = kind == OutlineQuad ? 2 : kind == OutlineCubic ? 3 : 1;
        if (kind < OutlineMove || kind > OutlineQuad || i + 2 * points > outline.wordCount)
            break; // cubics are never asked for; anything else ends the outline
        ShapeSegment& seg = shape->segments[n++];
        seg.type = kind == OutlineMove ? ShapeSegment::kMove
            : kind == OutlineLine      ? ShapeSegment::kLine
                                       : ShapeSegment::kQuadratic;
        if (kind == OutlineQuad) {
            seg.cx = coordinate(outline.words[i]);
            seg.cy = coordinate(outline.words[i + 1]);
            i += 2;
        }
        seg.x = coordinate(outline.words[i]);
        seg.y = coordinate(outline.words[i + 1]);
        i += 2;
        if (seg.type == ShapeSegment::kMove)
            ++shape->contourCount;
    }
    shape->segmentCount = n;
    shape->bounds[0] = float(s * outline.xMin / 65536.0);
    shape->bounds[1] = float(s * outline.yMin / 65536.0);
    shape->bounds[2] = float(s * outline.xMax / 65536.0);
    shape->bounds[3] = float(s * outline.yMax / 65536.0);
    return n > 0;
}

bool GlyphShapeBuilder::fromShapeRecords(CorePlayer* contentPlayer)
{
    release();
    if (!m_font || !m_font->data || m_font->length <= 0 || m_font->length > INT32_MAX)
        return false;
    const GlyphFontData view(*m_font);

    // 1. The code table.
    const int64_t codeTable = view.codeTableOffset();
    if (codeTable < 0 || codeTable > m_font->length || !view.codeTableFits(codeTable)) {
        setAbort(contentPlayer);
        return false;
    }
    // 2. The glyph index; an absent code is simply not drawn.
    uint32_t index = 0;
    while (index < m_font->glyphCount && view.code(codeTable, index) != m_glyphCode)
        ++index;
    if (index == m_font->glyphCount)
        return false;
    // 3. Where its records start.
    const int64_t start = view.offsetEntry(index);
    if (start < 0) {
        setAbort(contentPlayer);
        return false;
    }
    if (start >= m_font->length)
        return false;

    // 4. The records. Coordinates of kind 75 are in twentieths of the
    // 1024-unit em; y turns upwards.
    BitReader reader;
    reader.init(m_font->data, int32_t(start), int32_t(m_font->length));
    const int64_t limitBits = m_font->length * 8;
    const float divisor = m_font->kind == 75 ? 20.0f : 1.0f;
    const int32_t fillBits = int32_t(reader.getBits(4));
    const int32_t lineBits = int32_t(reader.getBits(4));
    std::vector<ShapeSegment> segments;
    Box box;
    // 64-bit pens: no run of deltas in a 2 GiB font can wrap them.
    int64_t penX = 0;
    int64_t penY = 0;
    bool remembered = false;
    int64_t rememberedX = 0;
    int64_t rememberedY = 0;
    auto point = [&](int64_t v) { return float(v) / divisor; };
    for (;;) {
        if (reader.getBit()) {
            // An edge from the pen.
            const bool straight = reader.getBit();
            const int32_t bits = int32_t(reader.getBits(4)) + 2;
            ShapeSegment seg {};
            box.add(point(penX), -point(penY));
            if (straight) {
                int32_t dx = 0;
                int32_t dy = 0;
                if (reader.getBit()) {
                    dx = reader.getSBits(bits);
                    dy = reader.getSBits(bits);
                } else if (reader.getBit()) {
                    dy = reader.getSBits(bits);
                } else {
                    dx = reader.getSBits(bits);
                }
                penX += dx;
                penY += dy;
                seg.type = ShapeSegment::kLine;
            } else {
                const int64_t cx = penX + reader.getSBits(bits);
                const int64_t cy = penY + reader.getSBits(bits);
                penX = cx + reader.getSBits(bits);
                penY = cy + reader.getSBits(bits);
                seg.type = ShapeSegment::kQuadratic;
                seg.cx = point(cx);
                seg.cy = -point(cy);
                box.add(seg.cx, seg.cy);
            }
            seg.x = point(penX);
            seg.y = -point(penY);
            box.add(seg.x, seg.y);
            if (bitsConsumed(reader) > limitBits || reader.error()) {
                setAbort(contentPlayer);
                return false;
            }
            segments.push_back(seg);
            continue;
        }
        const int32_t flags = int32_t(reader.getBits(5));
        if (flags & 0x10) {
            // New style arrays have no place in a glyph's records.
            setAbort(contentPlayer);
            return false;
        }
        if (flags & 0x01) {
            const int32_t bits = int32_t(reader.getBits(5));
            penX = reader.getSBits(bits);
            penY = reader.getSBits(bits);
        }
        if (flags & 0x02)
            reader.getBits(fillBits);
        if (flags & 0x04)
            reader.getBits(fillBits);
        if (flags & 0x08)
            reader.getBits(lineBits);
        if (bitsConsumed(reader) > limitBits || reader.error()) {
            setAbort(contentPlayer);
            return false;
        }
        // Every other record starts a contour at the pen, except a return to
        // the remembered start, which adds nothing and forgets it.
        if (remembered && penX == rememberedX && penY == rememberedY) {
            remembered = false;
        } else {
            if (!remembered) {
                remembered = true;
                rememberedX = penX;
                rememberedY = penY;
            }
            segments.push_back(ShapeSegment { ShapeSegment::kMove, point(penX), -point(penY), 0, 0 });
        }
        if (flags == 0)
            break; // the end record
    }

    // 5. One segment or none draws nothing.
    if (segments.size() <= 1 || segments.size() > size_t(INT32_MAX / 2))
        return false;
    GlyphShape* shape = begin(int32_t(segments.size()));
    std::copy(segments.begin(), segments.end(), shape->segments);
    shape->segmentCount = int32_t(segments.size());
    for (const ShapeSegment& seg : segments)
        shape->contourCount += seg.type == ShapeSegment::kMove;
    if (!box.empty) {
        shape->bounds[0] = box.left;
        shape->bounds[1] = box.top;
        shape->bounds[2] = box.right;
        shape->bounds[3] = box.bottom;
    }
    return true;
}
