// tools/movie/Shapes.cpp
#include "tools/movie/Shapes.h"

#include <algorithm>
#include <string>

namespace qmvwriter {

// Encodes shapes and morph shapes: style arrays, then a bit stream of style changes and edges.
// Callers build records with the factories here; the writers make two passes over them, the first
// checking every style index and finding the index widths of each style set, the second writing
// the records with those widths. Both passes step to the next set at a record with new styles, so
// they must see the same records in the same order. ShapeForm travels down through all the writers
// and picks the colour and line style layout.
ShapeRecord ShapeRecord::moveTo(int32_t x, int32_t y)
{
    ShapeRecord r;
    r.moveX = x;
    r.moveY = y;
    return r;
}

ShapeRecord ShapeRecord::lineBy(int32_t dx, int32_t dy)
{
    ShapeRecord r;
    r.kind = RecordKind::Straight;
    r.dx = dx;
    r.dy = dy;
    return r;
}

ShapeRecord ShapeRecord::curveBy(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady)
{
    ShapeRecord r;
    r.kind = RecordKind::Curve;
    r.dx = cdx;
    r.dy = cdy;
    r.anchorDx = adx;
    r.anchorDy = ady;
    return r;
}

namespace {

void writeColor(BitWriter& out, Rgba color, bool rgba)
{
    if (rgba) {
        writeRgba(out, color);
        return;
    }
    // Dropping a translucent alpha would change the picture without notice, so only opaque colours
    // pass to the three-byte form.
    if (color.a != 255)
        throw EncodeError("the colours of this tag carry no alpha");
    writeRgb(out, color);
}

// Counts below 255 take one byte; larger ones 0xFF and a 16-bit count (the
// reader raises an escaped count below 255 for fills, below 128 for lines,
// so only counts from 255 on are escaped).
void writeStyleCount(BitWriter& out, size_t count, const char* what)
{
    if (count > 0xFFFF)
        throw EncodeError(std::to_string(count) + " " + what + " styles do not fit in a 16-bit count");
    // 255 itself has to take the long form, since a lone 0xFF byte announces the 16-bit count. 254
    // is one byte; 300 is 0xFF and then 300.
    if (count < 0xFF) {
        out.u8(uint32_t(count));
        return;
    }
    out.u8(0xFF);
    out.u16(uint32_t(count));
}

uint32_t fillTypeByte(const FillStyle& fill)
{
    switch (fill.kind) {
    case FillKind::Solid:
        return 0x00;
    case FillKind::Linear:
        return 0x10;
    case FillKind::Radial:
        return 0x12;
    case FillKind::Focal:
        return 0x13;
    case FillKind::Bitmap:
        // Bit 1 is set for an unsmoothed bitmap, the reverse of the field: clipped and smoothed
        // gives 0x41, clipped and unsmoothed 0x43.
        return 0x40 | (fill.clipped ? 0x01 : 0) | (fill.smoothed ? 0 : 0x02);
    }
    throw EncodeError("unknown fill kind");
}

void writeGradientByte(BitWriter& out, const FillStyle& fill)
{
    // The stop count has only the low four bits of the byte. Spread 1, interpolation 1 and 3 stops
    // give 0x40 | 0x10 | 3 = 0x53.
    if (fill.stops.size() > 15)
        throw EncodeError("a gradient holds at most 15 stops, not " + std::to_string(fill.stops.size()));
    if (fill.spread > 2 || fill.interpolation > 1)
        throw EncodeError("unknown gradient spread or interpolation");
    out.u8(uint32_t(fill.spread) << 6 | uint32_t(fill.interpolation) << 4 | uint32_t(fill.stops.size()));
}

uint32_t lineFlags(const LineStyle& line)
{
    // The end cap and the no-close flag lie in the high byte, bits 8 to 10; everything else is in
    // the low byte. A fill sets bit 3, which tells the reader that a fill style stands in place of
    // the colour.
    return uint32_t(line.startCap) << 6 | uint32_t(line.join) << 4 | (line.fill ? 1u << 3 : 0)
        | (line.noHorizontalScale ? 1u << 2 : 0) | (line.noVerticalScale ? 1u << 1 : 0)
        | (line.pixelHinting ? 1u : 0) | (line.noClose ? 1u << 10 : 0) | uint32_t(line.endCap) << 8;
}

bool usesLineStyle2(const LineStyle& line)
{
    // True when the line says something that the plain width-and-colour form has no room for. A
    // miter limit other than 3.0 counts even if the join is not a miter.
    return lineFlags(line) != 0 || line.miterLimit != 3 * 256;
}

void writeStyleTail(BitWriter& out, const LineStyle& line)
{
    out.u16(lineFlags(line));
    // The limit is present only for miter joins; writing it for another join would shift
    // everything after it by two bytes.
    if (line.join == JoinStyle::Miter)
        out.u16(line.miterLimit);
}

// The index widths of one run of records: the fewest bits that hold every
// index read with them.
struct IndexWidths {
    uint32_t fill = 0, line = 0;
};

void checkIndex(std::optional<uint32_t> index, size_t count, const char* what)
{
    // Style indexes count from 1, and 0 selects no style, so an index equal to count is valid:
    // with 2 styles, 0, 1 and 2 pass and 3 throws.
    if (index && *index > count)
        throw EncodeError(std::string(what) + " style " + std::to_string(*index) + " is not among the "
            + std::to_string(count) + " in force");
}

// One entry per style set: the first for the shape's own arrays, then one
// for each record with new styles. The indexes of a record that brings new
// styles refer to the new arrays but are read with the widths in force
// before them.
std::vector<IndexWidths> indexWidths(const StyleArrays& first, const std::vector<ShapeRecord>& records)
{
    std::vector<IndexWidths> widths(1);
    const StyleArrays* styles = &first;
    for (const ShapeRecord& r : records) {
        if (r.kind != RecordKind::StyleChange)
            continue;
        // The check uses the arrays the record brings, while the width below still goes to the set
        // in force before it.
        const StyleArrays& referred = r.newStyles ? *r.newStyles : *styles;
        checkIndex(r.fill0, referred.fills.size(), "fill");
        checkIndex(r.fill1, referred.fills.size(), "fill");
        checkIndex(r.line, referred.lines.size(), "line");
        // This reference must not be used after the emplace_back below, which may move the
        // vector's elements.
        IndexWidths& w = widths.back();
        for (auto fill : { r.fill0, r.fill1 })
            if (fill)
                w.fill = std::max(w.fill, unsignedBits(*fill));
        // An index that is absent takes no bits and so does not count towards the width; a present
        // 0 is still written, in whatever width the set has.
        if (r.line)
            w.line = std::max(w.line, unsignedBits(*r.line));
        if (r.newStyles) {
            // Points into the record itself, so the records must stay unchanged during the loop.
            styles = r.newStyles.get();
            widths.emplace_back();
        }
    }
    // The widths are stored in four bits each. An index of 32767 still fits in 15 bits; 32768 does
    // not.
    for (const IndexWidths& w : widths)
        if (w.fill > 15 || w.line > 15)
            throw EncodeError("a style index needs more than 15 bits");
    return widths;
}

// Writes one edge in its shortest form: a curve with four deltas, a general line with two, or a
// horizontal or vertical line with one.
void writeEdge(BitWriter& out, const ShapeRecord& r)
{
    const bool straight = r.kind == RecordKind::Straight;
    const bool general = straight && r.dx != 0 && r.dy != 0;
    // A line with both deltas 0 counts as vertical and is written with a dy of 0, so every
    // straight record has a valid form.
    const bool vertical = straight && r.dx == 0;
    // The stored width is n - 2, so n cannot go below 2. A horizontal line of 20 twips needs 6
    // bits: it stores 4, two 0 bits for not general and not vertical, then 20 in 6 bits.
    uint32_t n = 2;
    if (straight)
        n = std::max(
            { n, general || !vertical ? signedBits(r.dx) : 0, general || vertical ? signedBits(r.dy) : 0 });
    else
        n = std::max(
            { n, signedBits(r.dx), signedBits(r.dy), signedBits(r.anchorDx), signedBits(r.anchorDy) });
    // Four bits hold at most 15, which limits a delta to 17 signed bits.
    if (n - 2 > 15)
        throw EncodeError("an edge delta passes " + std::to_string(kMaxEdgeDelta) + " twips");
    out.bit(true);
    out.bit(straight);
    out.bits(n - 2, 4);
    if (!straight) {
        out.signedBits(r.dx, n);
        out.signedBits(r.dy, n);
        out.signedBits(r.anchorDx, n);
        out.signedBits(r.anchorDy, n);
        return;
    }
    out.bit(general);
    if (general) {
        out.signedBits(r.dx, n);
        out.signedBits(r.dy, n);
        return;
    }
    out.bit(vertical);
    out.signedBits(vertical ? r.dy : r.dx, n);
}

void writeRecords(BitWriter& out, const std::vector<ShapeRecord>& records,
    const std::vector<IndexWidths>& widths, ShapeForm form)
{
    // Index into widths, raised at each record with new styles. widths must come from
    // indexWidths() over these same records, or this would run past its end.
    size_t set = 0;
    out.bits(widths[0].fill, 4);
    out.bits(widths[0].line, 4);
    for (const ShapeRecord& r : records) {
        if (r.kind != RecordKind::StyleChange) {
            writeEdge(out, r);
            continue;
        }
        // One flag covers both coordinates, so a lone x or y has no encoding.
        if (r.moveX.has_value() != r.moveY.has_value())
            throw EncodeError("a move-to needs both coordinates");
        const uint32_t flags = (r.newStyles ? 0x10 : 0) | (r.line ? 0x08 : 0) | (r.fill1 ? 0x04 : 0)
            | (r.fill0 ? 0x02 : 0) | (r.moveX ? 0x01 : 0);
        // A 0 type bit followed by five 0 flags is the end-of-shape record, so an empty change
        // would cut the shape off here.
        if (flags == 0)
            throw EncodeError("a style change record must change something");
        out.bit(false);
        out.bits(flags, 5);
        if (r.moveX) {
            const uint32_t n = std::max(signedBits(*r.moveX), signedBits(*r.moveY));
            if (n > 31)
                throw EncodeError("a move-to coordinate needs more than 31 bits");
            out.bits(n, 5);
            out.signedBits(*r.moveX, n);
            out.signedBits(*r.moveY, n);
        }
        // The record's own indexes use the widths from before its new styles; the set moves on
        // only after they are written. Their order, fill0, fill1, line, is fixed by the format.
        const IndexWidths& w = widths[set];
        if (r.fill0)
            out.bits(*r.fill0, w.fill);
        if (r.fill1)
            out.bits(*r.fill1, w.fill);
        if (r.line)
            out.bits(*r.line, w.line);
        if (r.newStyles) {
            ++set;
            writeStyleArrays(out, *r.newStyles, form);
            // The new arrays are followed by the widths that later records are read with, just as
            // the first pair opens the record stream.
            out.bits(widths[set].fill, 4);
            out.bits(widths[set].line, 4);
        }
    }
    out.bits(0, 6); // the end-of-shape record
    out.flush();
}

} // namespace

void writeFillStyle(BitWriter& out, const FillStyle& fill, ShapeForm form)
{
    out.u8(fillTypeByte(fill));
    // The type byte decides what follows: a colour, a bitmap id and matrix, or a matrix and
    // gradient.
    if (fill.kind == FillKind::Solid) {
        writeColor(out, fill.color, form.rgba);
        return;
    }
    if (fill.kind == FillKind::Bitmap) {
        out.u16(fill.bitmapId);
        writeMatrix(out, fill.matrix);
        return;
    }
    writeMatrix(out, fill.matrix);
    writeGradientByte(out, fill);
    for (const GradientStop& stop : fill.stops) {
        out.u8(stop.ratio);
        writeColor(out, stop.color, form.rgba);
    }
    // The focal point comes after the stops and only for this kind, matching type byte 0x13.
    if (fill.kind == FillKind::Focal)
        out.s16(fill.focalPoint);
}

void writeLineStyle(BitWriter& out, const LineStyle& line, ShapeForm form)
{
    out.u16(line.width);
    // The older form stores just width and colour, so a line that needs more is refused instead of
    // losing its caps or joins.
    if (!form.lineStyle2) {
        if (usesLineStyle2(line) || line.fill)
            throw EncodeError("caps, joins, scaling, hinting and fills need DefineShape4's line styles");
        writeColor(out, line.color, form.rgba);
        return;
    }
    writeStyleTail(out, line);
    // A fill takes the place of the colour. In this layout the colour has its alpha byte whatever
    // form.rgba says.
    if (line.fill)
        writeFillStyle(out, *line.fill, form);
    else
        writeRgba(out, line.color);
}

void writeStyleArrays(BitWriter& out, const StyleArrays& styles, ShapeForm form)
{
    writeStyleCount(out, styles.fills.size(), "fill");
    for (const FillStyle& fill : styles.fills)
        writeFillStyle(out, fill, form);
    writeStyleCount(out, styles.lines.size(), "line");
    for (const LineStyle& line : styles.lines)
        writeLineStyle(out, line, form);
}

void writeShapeRecords(BitWriter& out, const Shape& shape, ShapeForm form)
{
    // The style arrays serve only to check the indexes here and are not written, which suits
    // glyphs; writeShapeWithStyle() writes them too.
    writeRecords(out, shape.records, indexWidths(shape.styles, shape.records), form);
}

void writeShapeWithStyle(BitWriter& out, const Shape& shape, ShapeForm form)
{
    // Finding the widths first means a bad style index throws before any byte of the shape goes
    // out.
    const auto widths = indexWidths(shape.styles, shape.records);
    writeStyleArrays(out, shape.styles, form);
    writeRecords(out, shape.records, widths, form);
}

void writeMorphFillStyle(BitWriter& out, const MorphFillStyle& fill)
{
    const FillStyle& s = fill.start;
    const FillStyle& e = fill.end;
    // Comparing the type bytes also catches bitmap fills that differ in clipping or smoothing,
    // since one byte describes both ends.
    if (s.kind != e.kind || fillTypeByte(s) != fillTypeByte(e))
        throw EncodeError("a morph fill has one kind at both ends");
    out.u8(fillTypeByte(s));
    if (s.kind == FillKind::Solid) {
        writeRgba(out, s.color);
        writeRgba(out, e.color);
        return;
    }
    if (s.kind == FillKind::Bitmap) {
        if (s.bitmapId != e.bitmapId)
            throw EncodeError("a morph bitmap fill has one bitmap at both ends");
        out.u16(s.bitmapId);
        writeMatrix(out, s.matrix);
        writeMatrix(out, e.matrix);
        return;
    }
    // The gradient byte is written once for both ends, and the loop below indexes the end stops by
    // the start's count.
    if (s.stops.size() != e.stops.size() || s.spread != e.spread || s.interpolation != e.interpolation)
        throw EncodeError("a morph gradient has one spread, interpolation and stop count at both ends");
    writeMatrix(out, s.matrix);
    writeMatrix(out, e.matrix);
    writeGradientByte(out, s);
    // Stops go out in pairs, start then end, so that the reader can blend each pair: ratio,
    // colour, ratio, colour.
    for (size_t i = 0; i < s.stops.size(); ++i) {
        out.u8(s.stops[i].ratio);
        writeRgba(out, s.stops[i].color);
        out.u8(e.stops[i].ratio);
        writeRgba(out, e.stops[i].color);
    }
    if (s.kind == FillKind::Focal) {
        out.s16(s.focalPoint);
        out.s16(e.focalPoint);
    }
}

void writeMorphLineStyle(BitWriter& out, const MorphLineStyle& line, bool lineStyle2)
{
    const LineStyle& s = line.start;
    out.u16(s.width);
    out.u16(line.end.width);
    if (!lineStyle2) {
        if (usesLineStyle2(s) || s.fill)
            throw EncodeError("caps, joins, scaling, hinting and fills need DefineMorphShape2's line styles");
        writeRgba(out, s.color);
        writeRgba(out, line.end.color);
        return;
    }
    // One set of flags and one miter limit serves both ends; they are taken from the start style.
    writeStyleTail(out, s);
    // The fill flag just written comes from the start style, so the end must agree before its fill
    // is read.
    if (s.fill.has_value() != line.end.fill.has_value())
        throw EncodeError("a morph line is filled at both ends or at neither");
    if (s.fill) {
        writeMorphFillStyle(out, MorphFillStyle { *s.fill, *line.end.fill });
        return;
    }
    writeRgba(out, s.color);
    writeRgba(out, line.end.color);
}

} // namespace qmvwriter

namespace qmvwriter {

void writeMorphBody(BitWriter& out, const MorphShape& morph, bool lineStyle2)
{
    // Counts the edges and throws on new styles. Style changes, moves included, are not counted,
    // so the two outlines may split their paths differently.
    const auto edges = [](const std::vector<ShapeRecord>& records) {
        size_t n = 0;
        for (const ShapeRecord& r : records) {
            if (r.newStyles)
                throw EncodeError("a morph shape cannot change its styles");
            n += r.kind != RecordKind::StyleChange;
        }
        return n;
    };
    // Edges are paired by position during the morph, so each start edge needs a partner; whether a
    // pair mixes a line and a curve is not checked.
    if (edges(morph.startRecords) != edges(morph.endRecords))
        throw EncodeError("the start and end shapes of a morph need the same number of edges ("
            + std::to_string(edges(morph.startRecords)) + " and " + std::to_string(edges(morph.endRecords))
            + ")");
    const ShapeForm form { true, lineStyle2 };
    StyleArrays counted; // stands for the morph arrays when indexes are checked
    counted.fills.resize(morph.fills.size());
    counted.lines.resize(morph.lines.size());

    // The styles and the start shape go to a writer of their own because their length has to be
    // written ahead of them.
    BitWriter start;
    writeStyleCount(start, morph.fills.size(), "fill");
    for (const MorphFillStyle& fill : morph.fills)
        writeMorphFillStyle(start, fill);
    writeStyleCount(start, morph.lines.size(), "line");
    for (const MorphLineStyle& line : morph.lines)
        writeMorphLineStyle(start, line, lineStyle2);
    writeRecords(start, morph.startRecords, indexWidths(counted, morph.startRecords), form);
    // The offset counts from the byte after itself to the end shape.
    out.u32(start.size());
    out.bytes(start.data());
    // The end shape gets its own index widths, checked against the same style counts, and carries
    // no style arrays.
    writeRecords(out, morph.endRecords, indexWidths(counted, morph.endRecords), form);
}

} // namespace qmvwriter
