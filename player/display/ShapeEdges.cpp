// player/display/ShapeEdges.cpp: the drivers that turn a shape or morph
// character into a node's fills and edges.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/MorphInterpolation.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/ShapeParser.h"
#include "player/display/StrokeSink.h"
#include "player/movie/SharedDataBuffer.h"

#include <algorithm>

namespace {

// The fills an edge is drawn with, and its rule.
struct ActiveFills {
    RColor* a = nullptr;
    RColor* b = nullptr;
    uint8_t rule = 0;
    bool active = false;
};

constexpr uint8_t kTwoSided = 0;
constexpr uint8_t kEvenOdd = 1;
constexpr uint8_t kNonZero = 2;

// Index 0 selects the empty slot of the fill table, so it means no fill on that side. With fill0
// at 0 and fill1 at 3, the result is fills[3] alone, under the even-odd or non-zero rule. The
// winding flag has no effect when both sides are filled.
ActiveFills shapeFills(const ShapeParser& parser)
{
    ActiveFills f;
    f.a = parser.fills[parser.fill0];
    f.b = parser.fills[parser.fill1];
    if (!f.a) {
        // A lone fill 1 is drawn as the single fill.
        f.a = f.b;
        f.b = nullptr;
    }
    f.rule = f.a && f.b ? kTwoSided : (parser.nonZeroWinding ? kNonZero : kEvenOdd);
    f.active = f.a || f.b;
    return f;
}

ActiveFills morphFills(const ShapeParser& parser)
{
    ActiveFills f;
    f.a = parser.fills[parser.fill0];
    f.b = parser.fills[parser.fill1];
    // Equal fills on both sides collapse into one, which then follows the winding rule instead of
    // the two-sided one. Two null fills also end up here and leave the result inactive.
    if (f.a == f.b)
        f.b = nullptr;
    // Unlike a shape's, a morph's lone fill 1 keeps its side.
    f.rule = f.b ? kTwoSided : (parser.nonZeroWinding ? kNonZero : kEvenOdd);
    f.active = f.a || f.b;
    return f;
}

void useFills(EdgeBuilder& builder, const ActiveFills& f)
{
    builder.fill0 = f.a;
    builder.fill1 = f.b;
    builder.fillMode = f.rule;
}

// The open stroke of the current line style, if any.
class StrokeState {
public:
    explicit StrokeState(StrokeSink* sink)
        : m_sink(sink)
    {
    }
    void end()
    {
        if (m_open)
            m_sink->endStroke();
        m_open = false;
    }
    // Closes the previous stroke before looking at the new style, so strokes never overlap on the
    // sink. A missing sink, a line without colour or a zero width leaves nothing open, and add
    // then drops the curves that follow until the next begin.
    void begin(const ShapeParser& parser)
    {
        end();
        const ShapeParser::LineEntry& entry = parser.lines[parser.line];
        if (!m_sink || !entry.color || entry.width == 0)
            return;
        m_sink->beginStroke(entry.width, entry.color, entry.flags, entry.miterLimit);
        m_open = true;
    }
    void add(const ShapeCurve& curve)
    {
        if (m_open)
            m_sink->addCurve(curve);
    }

private:
    StrokeSink* m_sink;
    bool m_open = false;
};

// The two builders of a driver: the first receives the device curves;
// with a scale-9 mapping it only tracks what each pattern fill covers and
// the second, over the same list, receives the mapped curves.
struct BuilderPair {
    EdgeBuilder plain;
    EdgeBuilder mapped;
    bool scale9 = false;

    void init(CorePlayer* player, SObject* node, const ShapeParser& parser)
    {
        plain.init(player, node->renderTarget(), &node->edges);
        plain.contentLevel = parser.runningVersion;
        plain.recording = parser.recording;
        // A node without a render target gives the builder no list of its own to work from, so the
        // parser's is used.
        if (!node->renderTarget())
            plain.displayList = parser.displayList;
        scale9 = parser.scale9 != nullptr;
        if (scale9) {
            // The copy must be taken before the flags are set: both builders then share the same
            // list, level and recording, and differ only in what they track.
            mapped = plain;
            plain.flags = EdgeBuilder::kTrackOnly | EdgeBuilder::kTrackPatternBounds;
            mapped.flags = EdgeBuilder::kTrackStrokeBounds;
        }
    }
    void use(const ActiveFills& f)
    {
        useFills(plain, f);
        useFills(mapped, f);
    }
    void add(const ShapeCurve& curve, const ShapeCurve& mappedCurve)
    {
        plain.addCurve(curve);
        if (scale9)
            mapped.addCurve(mappedCurve);
    }
};

} // namespace

void SObject::applyMaskColours(ShapeParser& parser, bool replaceFills)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks)
        return;
    // Stays null unless the list's root target has a pixel surface. The mask colour is then still
    // made and installed, but no cache is built for it.
    ScanlineRasterizer* listRaster = nullptr;
    if (DisplayList* list = parser.displayList) {
        RenderTarget* root = list->rootTarget();
        if (root && root->pixelSurface())
            listRaster = root->raster();
    }
    RColor* mask = hooks->newColor(listRaster, colors);
    colors = mask;
    hooks->setLayerOrder(mask, 0);
    hooks->setMask(mask);
    if (listRaster)
        hooks->buildCache(mask, listRaster);
    if (replaceFills) {
        // Kept on the parser because new styles in the middle of a shape refill the table;
        // readFillArray then puts the mask into those entries too. The loop below handles only the
        // entries already read.
        parser.maskFill = mask;
        for (int32_t i = 1; i <= parser.fillCount; ++i)
            parser.fills[i] = mask;
    }
    // Covers line arrays still to be read, while the loop clears the current one. A line without
    // colour opens no stroke.
    parser.dropLines = true;
    for (int32_t i = 1; i <= parser.lineCount; ++i)
        parser.lines[i].color = nullptr;
}

bool SObject::buildShapeEdges(ShapeParser& parser, bool hasStyles, bool clip)
{
    CorePlayer* player = parser.player;
    // 1. and 2. Builders over the node's edges, fills into its list.
    BuilderPair builders;
    builders.init(player, this, parser);
    StrokeState stroke(clip ? nullptr : parser.strokes);
    parser.raster = paintingRaster();
    // By default the parser links new colours into a list that its destructor frees. Pointing it
    // at the node's list lets the colours outlive the parser, so this has to come before any style
    // is read.
    parser.colorHead = &colors;
    // 3. Styles, or the two index widths of a glyph.
    if (hasStyles) {
        if (clip) {
            parser.dropLines = true;
        }
        if (!parser.readStyles())
            return false;
        // Runs after the styles are read because it overwrites table entries 1 to fillCount, which
        // do not exist earlier.
        if (!clip && clipDepth() != 0)
            applyMaskColours(parser, true);
    } else {
        parser.reader().reset();
        parser.fillBits = int32_t(parser.reader().getBits(4));
        parser.lineBits = int32_t(parser.reader().getBits(4));
    }
    // 4. Records to the end of the shape.
    ActiveFills fills;
    while (!parser.error()) {
        ShapeCurve curve;
        ShapeCurve mapped;
        const int32_t kind = parser.readShapeRecord(&curve, &mapped);
        if (parser.error())
            break;
        if (kind == ShapeParser::kEndOfShape)
            break;
        if (kind == 0) {
            // Without an active fill the edge is kept from the builders, yet it can still belong
            // to a stroke, so the stroke gets it regardless.
            if (fills.active)
                builders.add(curve, mapped);
            stroke.add(parser.scale9 ? mapped : curve);
            continue;
        }
        // New styles count even when neither index is in the record: the same index now selects an
        // entry of another table, so the resolved pointers have to be fetched again.
        if (kind & (ShapeParser::kFill0 | ShapeParser::kFill1 | ShapeParser::kNewStyles)) {
            fills = shapeFills(parser);
            builders.use(fills);
        }
        // A move starts a new stroke, so separate subpaths are not joined. A record that changes
        // only fills leaves the open stroke running.
        if (kind & (ShapeParser::kMoveTo | ShapeParser::kLineStyle | ShapeParser::kNewStyles))
            stroke.begin(parser);
    }
    // 5. The open stroke, scale-9 fills, the reader at a whole byte.
    stroke.end();
    // Taken before the error return, since buildCharacterEdges copies it into the notes even when
    // building fails.
    parser.edgesLeftOldRange = builders.plain.leftOldRange || builders.mapped.leftOldRange;
    if (parser.error())
        return false;
    // The refit uses the bounds gathered for each pattern fill, which are complete only once the
    // last edge has been added.
    parser.refitScale9Fills();
    parser.align();
    if (parser.reader().position() > parser.reader().blockLength())
        parser.fail();
    return !parser.error();
}

// Runs two parsers over the same data, one on the start shape and one on the end shape. The start
// parser leads: it supplies the styles, the style changes and the ratio, and each of its edges is
// paired with the next edge of the end parser. Errors of either end up on start, the only parser
// the caller holds.
bool SObject::buildMorphEdges(ShapeParser& start)
{
    CorePlayer* player = start.player;
    BitReader& reader = start.reader();
    // 1. Where the end shape lies.
    start.align();
    const uint32_t offset = reader.readU32();
    if (reader.error()) {
        start.fail();
        return false;
    }
    const int32_t afterOffset = reader.position();
    // The offset counts from the byte after its own field: a field ending at 40 with an offset of
    // 100 puts the end edges at 140. The sum is made in 64 bits so that a large offset cannot wrap
    // round and pass the test below.
    const int64_t endEdges = int64_t(afterOffset) + offset;
    if (offset > uint32_t(reader.blockLength()) || endEdges > reader.blockLength()) {
        if (player)
            player->abortExecution();
        start.fail();
        return false;
    }
    // 2. The end parser, lenient about its style indexes.
    ShapeParser end(player, start.displayList, reader.buffer(), int32_t(endEdges), -1, start.matrix);
    end.scale9 = start.scale9;
    // No style arrays are read for the end shape, so its indexes have nothing to be checked
    // against. Leniency turns an unknown index into 0 instead of failing the parse.
    end.lenient = true;
    end.rgba = true;
    end.buildCaches = false;
    if (end.error() || (player && player->abortFlag())) {
        start.fail();
        return false;
    }
    end.fillBits = int32_t(end.reader().getBits(4));
    end.lineBits = int32_t(end.reader().getBits(4));
    // 3. The interpolated styles, then the start shape's index widths.
    BuilderPair builders;
    builders.init(player, this, start);
    StrokeState stroke(start.strokes);
    start.raster = paintingRaster();
    start.colorHead = &colors;
    if (!start.readMorphStyles(int32_t(endEdges)))
        return false;
    if (clipDepth() != 0)
        applyMaskColours(start, true);
    // Unlike readStyles, readMorphStyles stops before the index widths, so they are read here from
    // the next whole byte.
    start.align();
    start.fillBits = int32_t(reader.getBits(4));
    start.lineBits = int32_t(reader.getBits(4));
    // 4. Start and end records side by side.
    ActiveFills fills;
    while (!start.error()) {
        ShapeCurve from;
        ShapeCurve fromMapped;
        const int32_t kind = start.readShapeRecord(&from, &fromMapped);
        if (start.error() || kind == ShapeParser::kEndOfShape)
            break;
        // A style or move record of the start shape is handled without advancing the end parser,
        // so only edges are paired.
        if (kind != 0) {
            if (kind & (ShapeParser::kFill0 | ShapeParser::kFill1 | ShapeParser::kNewStyles)) {
                fills = morphFills(start);
                builders.use(fills);
            }
            if (kind & (ShapeParser::kMoveTo | ShapeParser::kLineStyle | ShapeParser::kNewStyles))
                stroke.begin(start);
            continue;
        }
        // The matching end edge; a style change or move before it is
        // applied first.
        ShapeCurve to = ShapeCurve::line(end.devicePoint, end.devicePoint);
        ShapeCurve toMapped = ShapeCurve::line(end.mappedPoint, end.mappedPoint);
        if (end.readShapeRecord(&to, &toMapped) != 0)
            end.readShapeRecord(&to, &toMapped);
        if (end.error()) {
            start.fail();
            break;
        }
        auto blend = [&](const ShapeCurve& a, const ShapeCurve& b) {
            ShapeCurve c;
            c.anchor1 = interpolatePoint(a.anchor1, b.anchor1, start.ratio);
            c.control = interpolatePoint(a.control, b.control, start.ratio);
            c.anchor2 = interpolatePoint(a.anchor2, b.anchor2, start.ratio);
            // A line paired with a curve has to stay a curve, or its blended control point would
            // be lost.
            c.isLine = a.isLine && b.isLine;
            return c;
        };
        const ShapeCurve curve = blend(from, to);
        // Without a scale-9 mapping the mapped curves are never filled in, so the plain blend
        // stands in. The stroke can then take mapped in both cases.
        const ShapeCurve mapped = start.scale9 ? blend(fromMapped, toMapped) : curve;
        if (fills.active)
            builders.add(curve, mapped);
        stroke.add(mapped);
    }
    stroke.end();
    if (start.error())
        return false;
    // 5. Scale-9 fills; the reader at a whole byte.
    start.refitScale9Fills();
    start.align();
    return !start.error();
}

bool buildCharacterEdges(
    SObject* node, CorePlayer* player, const ShapeDrawRequest& request, ShapeBuildNotes* notes)
{
    ShapeTagLayout layout;
    if (!locateShapeBody(request.tagCode, request.data, request.start, request.end, &layout))
        return false;
    DisplayList* list = node->displayList();
    ShapeParser parser(player, list, request.data, layout.bodyStart, request.end, request.matrix);
    if (parser.error())
        return false;
    // Replaces the version that the constructor took from the player. runningVersion keeps the
    // player's value, so the two can differ from here on.
    parser.movieVersion = request.movieVersion;
    parser.rgba = layout.rgba;
    parser.lineStyle2 = layout.lineStyle2;
    // DefineShape4's non-zero flag holds for nodes of version-10 content
    // and for nodes without a timeline (which read version 43).
    parser.nonZeroWinding = (layout.shapeFlags & 0x4) && node->getContentVersion() >= 10;
    parser.colorTransform = request.colorTransform;
    parser.ratio = node->ratio();
    parser.scale9 = request.scale9;
    parser.smoothingOverride = request.smoothingOverride;
    parser.lookup = request.lookup;
    parser.strokes = request.strokes;
    // The morph path takes neither the clip request nor the notes, which keep whatever the caller
    // put there.
    if (layout.morph)
        return node->buildMorphEdges(parser);
    const bool built = node->buildShapeEdges(parser, true, request.clip);
    if (notes) {
        notes->rasterScale = parser.rasterScale;
        notes->movieVersion = parser.movieVersion;
        notes->edgesLeftOldRange = parser.edgesLeftOldRange;
    }
    return built;
}

namespace {

// Sets the reader's sticky error: a read where no byte lies.
void markReaderError(BitReader& reader)
{
    const int32_t at = reader.position();
    reader.setPosition(reader.blockLength());
    reader.readU8();
    // Only the position is restored. The error stays set, so later checks of the reader see the
    // failure.
    reader.setPosition(at);
}

} // namespace

// Checks the whole table by direct access to the bytes, so on success the reader still stands at
// the table's start.
bool validateGlyphOffsets(BitReader& reader, int32_t glyphCount, uint8_t fontFlags)
{
    const int64_t tableStart = reader.position();
    const int64_t end = reader.end();
    const int64_t loaded = reader.blockLength();
    const int64_t width = (fontFlags & 0x08) ? 4 : 2;
    const int64_t tableEnd = tableStart + int64_t(std::max(glyphCount, 0)) * width;
    // The table may end exactly at the data's end, but at least one loaded byte must follow it.
    // The 64-bit arithmetic keeps a large glyph count from wrapping. A negative count is taken as
    // an empty table.
    bool ok = !reader.error() && tableStart >= 0 && tableEnd <= end && tableEnd < loaded;
    const uint8_t* bytes = ok && reader.buffer() ? reader.buffer()->data() : nullptr;
    for (int32_t i = 0; ok && bytes && i < glyphCount; ++i) {
        const int64_t at = tableStart + i * width;
        int64_t entry;
        // Four-byte entries are unsigned, two-byte ones signed, both low byte first. The bytes FE
        // FF in a two-byte table mean -2, which for a table at 100 gives the target 98.
        if (width == 4)
            entry = int64_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16
                | uint32_t(bytes[at + 3]) << 24);
        else
            entry = int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8));
        const int64_t target = tableStart + entry;
        // A signed entry may point before the table, never before the data.
        ok = target >= 0 && target < end && target < loaded;
    }
    if (!ok)
        markReaderError(reader);
    return ok;
}
