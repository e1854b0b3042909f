// render/gpu/shapes/draw/GPUShapeDecoding.cpp
#include "render/gpu/shapes/draw/GPUShapeDecoding.h"

#include "player/movie/BitReader.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/gpu/shapes/GPUFillStyles.h"

namespace {

// What a fill whose bitmap is missing paints: opaque red.
constexpr uint32_t kMissingBitmapColour = 0xFFFF0000;

// The bitmap types run without a gap from 0x40 to 0x43, which isBitmapType's range test relies on.
// Their low bits also act as flags: bit 0 clear repeats the bitmap, bit 1 clear smooths it.
enum FillType : uint8_t {
    kSolidType = 0x00,
    kLinearType = 0x10,
    kRadialType = 0x12,
    kFocalType = 0x13,
    kRepeatingBitmap = 0x40,
    kClippedBitmap = 0x41,
    kRepeatingHardBitmap = 0x42,
    kClippedHardBitmap = 0x43,
};

bool isBitmapType(uint8_t type)
{
    return type >= kRepeatingBitmap && type <= kClippedHardBitmap;
}

// A count byte below 0xFF is the count itself; 0xFF says that a 16-bit count follows, so the
// result is at most 65535. A cut-off long count sets the reader's error and gives 0, so the array
// reads as empty and the error is caught once the edges have been tried.
int32_t readStyleCount(BitReader& reader)
{
    const int32_t count = reader.readU8();
    if (count != 0xFF)
        return count;
    // Only a reader with a known end can be checked here; the subtraction is done in 64 bits so
    // that it cannot overflow.
    if (reader.end() != StreamReader::kNoEnd && int64_t(reader.end()) - reader.position() < 2) {
        reader.setError();
        return 0;
    }
    return reader.readU16();
}

StyleMatrix readStyleMatrix(BitReader& reader)
{
    MATRIX m;
    reader.readMatrix(&m);
    return StyleMatrix { m.a, m.b, m.c, m.d, m.tx, m.ty };
}

// Null when the id leads to no bitmap. Both fill readers then paint kMissingBitmapColour instead
// of failing the shape.
SBitmapCore* findBitmap(const GPUShapeDecodeContext& context, uint16_t id)
{
    return context.lookup.bitmapCore(context.lookup(id));
}

// Spread from bits 7-6 of a gradient's header byte: 01 reflect, 10 repeat,
// the rest pad.
int gradientSpread(uint8_t header)
{
    switch (header >> 6) {
    case 1:
        return GPUGradientFill::kReflect;
    case 2:
        return GPUGradientFill::kRepeat;
    default:
        return GPUGradientFill::kPad;
    }
}

// Reads matrix, header byte, stops and, for a focal gradient alone, the focal point after the
// stops. The type must be one of the three gradient types, as anything but linear and radial is
// taken as focal.
std::unique_ptr<GPUFillStyle> readGradient(
    BitReader& reader, const GPUShapeDecodeContext& context, uint8_t type)
{
    const int gradientType = type == kLinearType ? GPUGradientFill::kLinear
        : type == kRadialType                    ? GPUGradientFill::kRadial
                                                 : GPUGradientFill::kFocal;
    auto fill = std::make_unique<GPUGradientFill>(gradientType);
    fill->setGradientMatrix(readStyleMatrix(reader));
    // Three fields share this byte. 0x93, for example, is 10 01 0011 in binary: spread 2 (repeat),
    // interpolation 1 and three stops.
    const uint8_t header = reader.readU8();
    // The mask keeps the count at 15 or less, so the 16-entry arrays below hold any value the data
    // can give.
    const uint32_t count = header & 0x0F;
    uint32_t colours[16];
    uint8_t ratios[16];
    for (uint32_t i = 0; i < count; ++i) {
        ratios[i] = reader.readU8();
        colours[i] = reader.readColorARGB(context.rgba);
    }
    fill->setStops(count, colours, ratios);
    fill->setSpread(gradientSpread(header));
    // Bits 5-4 select the interpolation; the values 2 and 3 fall back to 0.
    fill->setInterpolation(((header >> 4) & 3) == 1 ? 1 : 0);
    if (type == kFocalType) {
        // Signed 8.8; a missing value reads as 0.
        const int16_t focal = int16_t(reader.readU16());
        // Dividing by 65535 puts the result slightly above plain 8.8: a raw 128 gives 32768 /
        // 65535, about 0.500008, not exactly 0.5. The sum is done in double and narrowed once at
        // the end.
        fill->setFocalRatio(float(double(focal) * 256.0 / 65535.0));
    }
    return fill;
}

// Null means an unknown type. Its record length is unknown too, so nothing after it can be
// located, and readStyleArray gives up on the whole array. A missing bitmap is no such failure.
std::unique_ptr<GPUFillStyle> readFillStyle(BitReader& reader, const GPUShapeDecodeContext& context)
{
    const uint8_t type = reader.readU8();
    if (type == kSolidType) {
        auto fill = std::make_unique<GPUSolidFill>();
        fill->setColour(reader.readColorARGB(context.rgba));
        return fill;
    }
    if (type == kLinearType || type == kRadialType || type == kFocalType)
        return readGradient(reader, context, type);
    if (!isBitmapType(type))
        return nullptr;
    const uint16_t id = reader.readU16();
    // Read before the lookup, so that the reader stands at the next style even when the bitmap
    // turns out to be missing.
    const StyleMatrix matrix = readStyleMatrix(reader);
    SBitmapCore* core = findBitmap(context, id);
    if (!core) {
        auto fill = std::make_unique<GPUSolidFill>();
        fill->setColour(kMissingBitmapColour);
        return fill;
    }
    auto fill = std::make_unique<GPUBitmapFill>();
    fill->setBitmapCore(core);
    fill->setTransparent(core->isTransparent());
    fill->setMatrix(matrix);
    // 0x40 and 0x42 repeat, 0x41 and 0x43 are clipped.
    fill->setRepeat((type & 1) == 0);
    // 0x40 and 0x41 are smoothed in any case, 0x42 and 0x43 only under the override. The flag is
    // baked into the fill, so a group decoded with one setting cannot serve the other.
    fill->setSmoothing(type < kRepeatingHardBitmap || context.forceSmoothing);
    return fill;
}

// The morph form of readFillStyle: each colour, matrix and stop comes as a start value followed by
// its end value. A focal gradient (0x13) is not accepted here and gives null like an unknown type.
std::unique_ptr<GPUFillStyle> readMorphFillStyle(BitReader& reader, const GPUShapeDecodeContext& context)
{
    const uint8_t type = reader.readU8();
    if (type == kSolidType) {
        auto fill = std::make_unique<GPUMorphSolidFill>();
        // Two separate statements fix the reading order; as arguments of one call, the two reads
        // could run in either order.
        const uint32_t start = reader.readColorARGB(context.rgba);
        const uint32_t end = reader.readColorARGB(context.rgba);
        fill->setColours(start, end);
        return fill;
    }
    if (type == kLinearType || type == kRadialType) {
        auto fill = std::make_unique<GPUMorphGradientFill>(
            type == kLinearType ? GPUGradientFill::kLinear : GPUGradientFill::kRadial);
        const StyleMatrix start = readStyleMatrix(reader);
        const StyleMatrix end = readStyleMatrix(reader);
        fill->setMorphMatrices(start, end);
        const uint8_t header = reader.readU8();
        const uint32_t count = header & 0x0F;
        uint32_t startColours[16], endColours[16];
        uint8_t startRatios[16], endRatios[16];
        // A stop's start ratio and colour come together, then its end pair, so the four arrays
        // have to be filled in this interleaved order.
        for (uint32_t i = 0; i < count; ++i) {
            startRatios[i] = reader.readU8();
            startColours[i] = reader.readColorARGB(context.rgba);
            endRatios[i] = reader.readU8();
            endColours[i] = reader.readColorARGB(context.rgba);
        }
        fill->setMorphStops(count, startColours, startRatios, endColours, endRatios);
        // Bit 6 is tested first, so a header with both top bits set reflects, where gradientSpread
        // would pad. With neither set, the fill keeps the spread it was made with.
        if (header & 0x40)
            fill->setSpread(GPUGradientFill::kReflect);
        else if (header & 0x80)
            fill->setSpread(GPUGradientFill::kRepeat);
        return fill;
    }
    if (!isBitmapType(type))
        return nullptr;
    const uint16_t id = reader.readU16();
    const StyleMatrix start = readStyleMatrix(reader);
    StyleMatrix end = readStyleMatrix(reader);
    // Before version 8 the end matrix is read, to keep the reader in place, and then replaced by
    // the start's, so the bitmap's placement does not change over the morph.
    if (context.version < 8)
        end = start;
    SBitmapCore* core = findBitmap(context, id);
    if (!core) {
        auto fill = std::make_unique<GPUMorphSolidFill>();
        fill->setColours(kMissingBitmapColour, kMissingBitmapColour);
        return fill;
    }
    auto fill = std::make_unique<GPUMorphBitmapFill>();
    fill->setBitmapCore(core);
    fill->setTransparent(core->isTransparent());
    fill->setMatrices(start, end);
    // The plain matrix is given the start placement as well, beside the pair set above.
    fill->setMatrix(start);
    fill->setRepeat((type & 1) == 0);
    fill->setSmoothing((type & 2) == 0);
    return fill;
}

// The line-style-2 fields after the width(s): caps, join, scale flags, the
// miter limit of miter joins and the stroke's fill (a fill style, or a
// colour as a solid fill). False when the fill cannot be made.
template <class ReadFill, class ReadColour>
bool readLineStyle2(BitReader& reader, GPULineStyle& line, ReadFill readFill, ReadColour readColour)
{
    // For example, flags 0x6A is 01 10 1010 in binary: first cap 1, join 2, a fill style to read
    // and scale flags 0x02. The second cap comes from the low two bits of the next byte.
    const uint8_t flags = reader.readU8();
    const uint8_t second = reader.readU8();
    const int join = (flags >> 4) & 3;
    line.setCaps((flags >> 6) & 3, second & 3);
    line.setJoin(join);
    line.setScaleFlags(flags & 0x06);
    // The limit is in the data only for miter joins. Reading it for another join would take two
    // bytes of the fill that follows.
    line.setMiterLimit(join == GPULineStyle::kMiterJoin ? reader.readU16() : 0);
    // Only readFill can give null, for an unknown fill type; readColour makes a solid fill
    // whatever it reads.
    std::unique_ptr<GPUFillStyle> fill = (flags & 0x08) ? readFill() : readColour();
    if (!fill)
        return false;
    line.setFill(std::move(fill));
    return true;
}

// The width comes first in both forms. The older form then has just a colour, while line style 2
// has its flags and either a colour or a full fill style. Null only when that fill style cannot be
// made.
std::unique_ptr<GPULineStyle> readLineStyle(
    BitReader& reader, const GPUShapeDecodeContext& context, bool lineStyle2)
{
    auto line = std::make_unique<GPULineStyle>();
    line->setWidth(reader.readU16());
    // Used twice: as the rest of an older line style, and as the stroke of a line style 2 whose
    // fill flag is clear.
    auto colour = [&]() -> std::unique_ptr<GPUFillStyle> {
        auto fill = std::make_unique<GPUSolidFill>();
        fill->setColour(reader.readColorARGB(context.rgba));
        return fill;
    };
    if (!lineStyle2) {
        line->setFill(colour());
        return line;
    }
    if (!readLineStyle2(
            reader, *line, [&] { return readFillStyle(reader, context); }, colour))
        return nullptr;
    return line;
}

std::unique_ptr<GPULineStyle> readMorphLineStyle(
    BitReader& reader, const GPUShapeDecodeContext& context, bool lineStyle2)
{
    auto line = std::make_unique<GPUMorphLineStyle>();
    // Start and end widths are adjacent, ahead of any flags. The plain width below takes the start
    // value.
    const uint16_t start = reader.readU16();
    const uint16_t end = reader.readU16();
    line->setWidths(start, end);
    line->setWidth(start);
    auto colours = [&]() -> std::unique_ptr<GPUFillStyle> {
        auto fill = std::make_unique<GPUMorphSolidFill>();
        const uint32_t s = reader.readColorARGB(context.rgba);
        const uint32_t e = reader.readColorARGB(context.rgba);
        fill->setColours(s, e);
        return fill;
    };
    if (!lineStyle2) {
        line->setFill(colours());
        return line;
    }
    if (!readLineStyle2(
            reader, *line, [&] { return readMorphFillStyle(reader, context); }, colours))
        return nullptr;
    return line;
}

// Replaces out with a counted array of styles, each made by read. On the first null it stops and
// returns false, leaving the earlier styles in out; the next call clears them. Running out of data
// is not reported here, so callers test the reader's error later.
template <class Style, class Read>
bool readStyleArray(BitReader& reader, std::vector<std::unique_ptr<Style>>& out, Read read)
{
    out.clear();
    const int32_t count = readStyleCount(reader);
    out.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<Style> style = read();
        if (!style)
            return false;
        out.push_back(std::move(style));
    }
    return true;
}

// The sum of a position and a signed delta, wrapping as the records' 32-bit
// arithmetic does.
int32_t advance(int32_t position, int32_t delta)
{
    // Added as unsigned because signed overflow is undefined: 0x7FFFFFFF plus 1 comes out as
    // -2147483648.
    return int32_t(uint32_t(position) + uint32_t(delta));
}

// One line edge's deltas of n bits: both (a general line), else the one
// on the axis its vertical flag names.
void readLineDelta(BitReader& reader, int32_t n, int32_t& dx, int32_t& dy)
{
    // An axis-only line sets just one of the two deltas, so callers must pass both in as 0.
    if (reader.getBit()) {
        dx = reader.getSBits(n);
        dy = reader.getSBits(n);
    } else if (reader.getBit()) {
        dy = reader.getSBits(n);
    } else {
        dx = reader.getSBits(n);
    }
}

// One part's edges into the shape builder. last tells whether the records
// ended (the end record, or the data ran out) rather than brought new
// styles.
std::unique_ptr<GPUShape> decodeShapeEdges(
    ShapeStyleDecoder& decoder, BitReader& reader, bool wideSplit, bool& last)
{
    GPUShapeBuilder& sink = *decoder.sink;
    sink.setWideSplit(wideSplit);
    reader.reset();
    // The high half is the bit width of fill indices, the low half that of line indices: 0x21
    // means 2-bit fills and 1-bit lines. When both are 0 no edge can have a style, and the loop
    // below follows the edges without passing them on.
    const uint32_t bitsByte = reader.getBits(8);
    const int32_t fillBits = int32_t(bitsByte >> 4);
    const int32_t lineBits = int32_t(bitsByte & 0x0F);
    sink.begin(decoder.fillCount(), decoder.lineCount());
    // Records that begin with an edge rather than a move start from the origin.
    sink.moveTo(0, 0);
    int32_t x = 0, y = 0;
    // Stays true on the end record and on an error alike, so callers must look at the reader's
    // error to tell them apart.
    last = true;
    while (!reader.error()) {
        // Bit 5: an edge; for a non-edge the five flags, for an edge bit 4
        // tells a line and bits 0-3 the coordinate width less 2.
        const uint32_t head = reader.getBits(6);
        // For example, head 0x34 is 1 1 0100 in binary: an edge, a line, with coordinates of 4 + 2
        // = 6 bits.
        if ((head & 0x20) == 0) {
            const uint32_t flags = head & 0x1F;
            if (flags == 0) {
                reader.syncToByte();
                return sink.end();
            }
            // A move's coordinates are counted from the shape's origin, not from the current
            // position, so they later replace x and y instead of being added.
            int32_t moveX = 0, moveY = 0;
            if (flags & ShapeParser::kMoveTo) {
                const int32_t n = int32_t(reader.getBits(5));
                moveX = reader.getSBits(n);
                moveY = reader.getSBits(n);
            }
            // The indices are read even when the record brings new styles, because they lie before
            // the style arrays in the data; skipping them would leave the reader short of the
            // arrays.
            const uint32_t fill0 = (flags & ShapeParser::kFill0) ? reader.getBits(fillBits) : 0;
            const uint32_t fill1 = (flags & ShapeParser::kFill1) ? reader.getBits(fillBits) : 0;
            const uint32_t line = (flags & ShapeParser::kLineStyle) ? reader.getBits(lineBits) : 0;
            if (flags & ShapeParser::kNewStyles) {
                // Nothing of this record belongs to the part it ends.
                last = false;
                break;
            }
            // Only flagged indices are passed on, and the others stay in force. A flagged 0 is
            // passed on too: the tables are 1-based, so it names no style and turns that side off.
            if (flags & ShapeParser::kFill0)
                sink.setFill0(int32_t(fill0), decoder.evenOdd);
            if (flags & ShapeParser::kFill1)
                sink.setFill1(int32_t(fill1), decoder.evenOdd);
            if (flags & ShapeParser::kLineStyle)
                sink.setLineStyle(int32_t(line));
            if (flags & ShapeParser::kMoveTo) {
                x = moveX;
                y = moveY;
                sink.moveTo(x, y);
            }
            continue;
        }
        const int32_t n = int32_t(head & 0x0F) + 2;
        // Each pair of deltas builds on the point before it: from (100, 100), deltas 20, 0, 0, 20
        // put the control at (120, 100) and the end at (120, 120).
        if ((head & 0x10) == 0) {
            const int32_t cx = advance(x, reader.getSBits(n));
            const int32_t cy = advance(y, reader.getSBits(n));
            const int32_t ax = advance(cx, reader.getSBits(n));
            const int32_t ay = advance(cy, reader.getSBits(n));
            // The position still moves on below when nothing is emitted, so the bits are consumed
            // and later edges stay right.
            if (bitsByte != 0)
                sink.curveTo(cx, cy, ax, ay);
            x = ax;
            y = ay;
            continue;
        }
        int32_t dx = 0, dy = 0;
        readLineDelta(reader, n, dx, dy);
        x = advance(x, dx);
        y = advance(y, dy);
        if (bitsByte != 0)
            sink.lineTo(x, y);
    }
    // Reached on new styles or an error. The style arrays that follow new styles start on a whole
    // byte, where readFillStyles picks up. On an error the shape is still ended and returned, and
    // the caller rejects it.
    reader.syncToByte();
    return sink.end();
}

// Moves each style object into the part's tables, 1-based.
template <class Part> bool giveStyles(Part& part, ShapeStyleDecoder& decoder)
{
    // Runs after the part's edges are decoded, since the builder is begun with the decoder's style
    // counts. False when the part refuses an object; the caller then drops the part.
    for (size_t i = 0; i < decoder.fills.size(); ++i)
        if (!part.setFillObject(i + 1, std::move(decoder.fills[i])))
            return false;
    for (size_t i = 0; i < decoder.lines.size(); ++i)
        if (!part.setLineObject(i + 1, std::move(decoder.lines[i])))
            return false;
    decoder.fills.clear();
    decoder.lines.clear();
    return true;
}

// One morph edge from reader: its end point and control point (a straight
// edge's control is the midpoint of its ends); whether it was curved.
bool readMorphEdge(BitReader& reader, MorphPoint& position, MorphPoint& control)
{
    // After the edge bit: the line flag, then the coordinate width less 2.
    const bool straight = reader.getBit() != 0;
    const int32_t n = int32_t(reader.getBits(4)) + 2;
    if (!straight) {
        // Braced initialisers are evaluated left to right, so x is read before y. The control is
        // stored first because the end point is counted from it.
        control = { advance(position.x, reader.getSBits(n)), advance(position.y, reader.getSBits(n)) };
        position = { advance(control.x, reader.getSBits(n)), advance(control.y, reader.getSBits(n)) };
        return true;
    }
    int32_t dx = 0, dy = 0;
    readLineDelta(reader, n, dx, dy);
    // The old position is kept for the midpoint, as the next line overwrites it. The halves round
    // down: ends at -3 and 0 give -2, not -1.
    const MorphPoint from = position;
    position = { advance(from.x, dx), advance(from.y, dy) };
    // Integer halves by arithmetic shift, in 64 bits so that the sum cannot wrap.
    control = { int32_t((int64_t(from.x) + position.x) >> 1), int32_t((int64_t(from.y) + position.y) >> 1) };
    return false;
}

// The non-edge records of one morph half up to its next edge (whose edge
// bit is then read): a move sets position and moved, style indices go to
// sink (none: read and dropped). False when the half ends the shape (the
// end record or new styles).
bool readMorphStyleChanges(BitReader& reader, int32_t fillBits, int32_t lineBits, MorphPoint& position,
    bool& moved, GPUMorphRecorder* sink)
{
    // The loop's own test consumes the edge bit, which is why readMorphEdge starts at the line
    // flag. An error also leaves the loop and returns true, so the caller has to check for it
    // before reading an edge.
    while (!reader.error() && reader.getBit() == 0) {
        const uint32_t flags = reader.getBits(5);
        // A morph has one set of styles, so new styles end it just as the end record does, and
        // their index fields are not read.
        if (flags == 0 || (flags & ShapeParser::kNewStyles)) {
            reader.syncToByte();
            return false;
        }
        if (flags & ShapeParser::kMoveTo) {
            const int32_t n = int32_t(reader.getBits(5));
            position.x = reader.getSBits(n);
            position.y = reader.getSBits(n);
            moved = true;
        }
        // Read with or without a sink, since the bits have to be passed either way to reach the
        // next record.
        const uint32_t fill0 = (flags & ShapeParser::kFill0) ? reader.getBits(fillBits) : 0;
        const uint32_t fill1 = (flags & ShapeParser::kFill1) ? reader.getBits(fillBits) : 0;
        const uint32_t line = (flags & ShapeParser::kLineStyle) ? reader.getBits(lineBits) : 0;
        if (!sink)
            continue;
        if (flags & ShapeParser::kFill0)
            sink->setFill0(fill0);
        if (flags & ShapeParser::kFill1)
            sink->setFill1(fill1);
        if (flags & ShapeParser::kLineStyle)
            sink->setLineStyle(line);
    }
    return true;
}

// Both shapes' edges, in step, into the morph recorder: start records from
// s, end records from e. Only the start shape's style changes count.
std::unique_ptr<GPUMorphShape> decodeMorphEdges(
    ShapeStyleDecoder& decoder, BitReader& s, BitReader& e, bool wideSplit)
{
    GPUMorphRecorder& sink = *decoder.morphSink;
    sink.setWideSplit(wideSplit);
    s.reset();
    e.reset();
    const uint32_t bitsByte = s.getBits(8);
    const int32_t fillBits = int32_t(bitsByte >> 4);
    const int32_t lineBits = int32_t(bitsByte & 0x0F);
    // The end shape's own index widths: its dropped style indices are
    // written with them.
    const uint32_t endBitsByte = e.getBits(8);
    const int32_t endFillBits = int32_t(endBitsByte >> 4);
    const int32_t endLineBits = int32_t(endBitsByte & 0x0F);
    sink.begin(decoder.fillCount(), decoder.lineCount());
    MorphPoint start { 0, 0 }, end { 0, 0 };
    sink.moveTo(start, end);
    bool moved = false;
    // Each pass pairs one start edge with one end edge. As soon as either half ends, the shape is
    // finished with the pairs made so far, and edges left over in the other half are ignored.
    while (!s.error() && !e.error()) {
        // Each half's style changes and moves up to the edges that pair;
        // only the start half's style indices count.
        if (!readMorphStyleChanges(s, fillBits, lineBits, start, moved, &sink)
            || !readMorphStyleChanges(e, endFillBits, endLineBits, end, moved, nullptr))
            return sink.end();
        if (s.error() || e.error())
            break;
        // A move in either half begins a new contour in both; the half that did not move goes on
        // from where it stands.
        if (moved) {
            sink.moveTo(start, end);
            moved = false;
        }
        MorphPoint startControl, endControl;
        const bool startCurved = readMorphEdge(s, start, startControl);
        const bool endCurved = readMorphEdge(e, end, endControl);
        if (bitsByte == 0)
            continue;
        // A pair is a line only when both edges are straight. Otherwise the straight one becomes a
        // curve with its midpoint as control, which traces the same line: (0, 0) to (10, 0) gets
        // control (5, 0).
        if (startCurved || endCurved) {
            const MorphPoint startPair[2] = { startControl, start };
            const MorphPoint endPair[2] = { endControl, end };
            sink.curveTo(startPair, endPair);
        } else {
            sink.lineTo(start, end);
        }
    }
    // The records ran out before their end.
    sink.end();
    // Null here already tells the caller of the error, unlike decodeShapeEdges, which returns a
    // shape and leaves the error to be checked.
    return nullptr;
}

} // namespace

// Must run before readLineStyles, as the fill array lies first in the data. False only for a style
// that cannot be made, not for data that ran out.
bool readFillStyles(ShapeStyleDecoder& decoder, GPUShapeDecodeContext& context)
{
    BitReader& reader = *context.reader;
    return readStyleArray(reader, decoder.fills, [&] { return readFillStyle(reader, context); });
}

bool readLineStyles(ShapeStyleDecoder& decoder, GPUShapeDecodeContext& context, bool lineStyle2)
{
    BitReader& reader = *context.reader;
    return readStyleArray(reader, decoder.lines, [&] { return readLineStyle(reader, context, lineStyle2); });
}

bool readMorphFillStyles(ShapeStyleDecoder& decoder, GPUShapeDecodeContext& context)
{
    BitReader& reader = *context.reader;
    return readStyleArray(reader, decoder.fills, [&] { return readMorphFillStyle(reader, context); });
}

bool readMorphLineStyles(ShapeStyleDecoder& decoder, GPUShapeDecodeContext& context, bool lineStyle2)
{
    BitReader& reader = *context.reader;
    return readStyleArray(
        reader, decoder.lines, [&] { return readMorphLineStyle(reader, context, lineStyle2); });
}

// Each pass reads a fill array, a line array and the edges up to the next new styles, and adds
// them as one part; a shape with one new-styles record gives two parts. A failure in a later part
// discards the earlier ones too.
std::unique_ptr<ShapeRenderGroup> decodeShapeForGPU(ShapeStyleDecoder& decoder, GPUShapeBuilder& builder,
    GPUShapeDecodeContext& context, bool lineStyle2, bool wideSplit)
{
    BitReader& reader = *context.reader;
    decoder.sink = &builder;
    // Set before any edges are read, because the rule is handed to the builder with each fill
    // index.
    decoder.evenOdd = !context.nonZeroWinding;
    std::unique_ptr<ShapeRenderGroup> group;
    for (;;) {
        if (!readFillStyles(decoder, context) || !readLineStyles(decoder, context, lineStyle2))
            return nullptr;
        bool last = true;
        std::unique_ptr<GPUShape> part = decodeShapeEdges(decoder, reader, wideSplit, last);
        // Records that ran out of data before their end record are corrupt.
        if (!part || reader.error() || !giveStyles(*part, decoder))
            return nullptr;
        if (!group)
            group = std::make_unique<ShapeRenderGroup>();
        group->addPart(std::move(part));
        if (last)
            return group;
    }
}

// A glyph has no style arrays: its records start right at the index widths. Contours fill by the
// non-zero rule. The decoder may be reused from glyph to glyph, so styles left in it are cleared
// first.
std::unique_ptr<GPUShape> decodeGlyphForGPU(
    ShapeStyleDecoder& decoder, GPUShapeBuilder& builder, BitReader& reader, bool wideSplit)
{
    decoder.sink = &builder;
    decoder.evenOdd = false;
    decoder.fills.clear();
    decoder.lines.clear();
    // One fill slot (its object is the draw's override); no line styles.
    decoder.fills.resize(1);
    // The value is not looked at afterwards, since a glyph is always a single part.
    bool last = true;
    std::unique_ptr<GPUShape> glyph = decodeShapeEdges(decoder, reader, wideSplit, last);
    decoder.fills.clear();
    // decodeShapeEdges returns a shape even when the data ran out, so the error has to be tested
    // as well.
    if (!glyph || reader.error())
        return nullptr;
    return glyph;
}

// The data holds the offset, both style arrays, the start edges and then the end edges. A second
// reader is placed on the end edges, so that decodeMorphEdges can step through both lists
// together.
std::unique_ptr<MorphRenderGroup> decodeMorphShapeForGPU(ShapeStyleDecoder& decoder,
    GPUMorphRecorder& recorder, GPUShapeDecodeContext& context, bool lineStyle2, bool wideSplit)
{
    BitReader& reader = *context.reader;
    decoder.morphSink = &recorder;
    decoder.evenOdd = true;
    // The offset counts from the byte after itself.
    const uint32_t offset = reader.readU32();
    // Summed in 64 bits, so a huge offset cannot wrap back into the block. With the reader at 40
    // and an offset of 200, the end edges start at 240.
    const int64_t endEdges = int64_t(reader.position()) + offset;
    // This limit must hold before the narrowing to 32 bits below, and it stops a corrupt offset
    // before any styles are read.
    if (reader.error() || endEdges > reader.blockLength())
        return nullptr;
    BitReader endReader;
    endReader.attach(reader.buffer(), int32_t(endEdges), reader.end());
    if (!readMorphFillStyles(decoder, context) || !readMorphLineStyles(decoder, context, lineStyle2))
        return nullptr;
    // Both style arrays have to be read by now, which leaves the first reader on the start shape's
    // edges.
    std::unique_ptr<GPUMorphShape> part = decodeMorphEdges(decoder, reader, endReader, wideSplit);
    if (!part || !giveStyles(*part, decoder))
        return nullptr;
    auto group = std::make_unique<MorphRenderGroup>();
    group->addPart(std::move(part));
    return group;
}
