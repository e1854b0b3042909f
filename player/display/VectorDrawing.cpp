// player/display/VectorDrawing.cpp: the command buffer, its appends, its
// running bounds, clearing and cloning.
#include "player/display/VectorDrawing.h"
#include "player/display/StaticTextGlyphs.h"

#include "player/display/DisplayList.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/SObject.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptObject.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace {

// The content version assumed for a drawing of no node. It is above 8, so such a drawing gets the
// newer bounds rules in growBounds and curveTo.
constexpr int32_t kScriptVersion = 43;

// The put functions take offsets in bytes from the command's header word, not in words. They do no
// range check, so the caller must keep offset plus size within the kind's length in
// kDrawingCommandWords.
void put8(uint32_t* command, uint32_t offset, uint8_t value)
{
    reinterpret_cast<uint8_t*>(command)[offset] = value;
}

// Copied with memcpy because the field lies inside an array of 32-bit words: a plain store through
// a uint16_t pointer would break the aliasing rules. The value is kept in native byte order, as
// u16 reads it back.
void put16(uint32_t* command, uint32_t offset, uint16_t value)
{
    std::memcpy(reinterpret_cast<uint8_t*>(command) + offset, &value, 2);
}

void put32(uint32_t* command, uint32_t offset, uint32_t value)
{
    std::memcpy(reinterpret_cast<uint8_t*>(command) + offset, &value, 4);
}

// Widened to 64 bits on every platform, so a pointer takes two words and the field offsets do not
// depend on the pointer size. The buffer only promises 4-byte alignment, which memcpy copes with.
void putPointer(uint32_t* command, uint32_t offset, const void* pointer)
{
    const uint64_t value = reinterpret_cast<uintptr_t>(pointer);
    std::memcpy(reinterpret_cast<uint8_t*>(command) + offset, &value, 8);
}

// Percent 0..100 as stored: times 255, truncated.
uint16_t storedAlpha(float alphaPercent)
{
    // NaN is the one value unequal to itself. It has to go before the clamp, which would let it
    // through to an integer conversion with no defined result.
    if (!(alphaPercent == alphaPercent))
        alphaPercent = 0;
    // 100 percent becomes 25500 and 50 percent 12750, so the product fits 16 bits and keeps more
    // steps than an 8-bit alpha would.
    return uint16_t(std::clamp(alphaPercent, 0.0f, 100.0f) * 255.0f);
}

// A twip is a twentieth of a pixel: 10.5 pixels become 210. The result stays a float, so fractions
// of a twip survive in the path store.
float twipsFloat(double pixels)
{
    return float(pixels * 20);
}

} // namespace

// --- DrawingCommand ----------------------------------------------------------------------

uint8_t DrawingCommand::byte(uint32_t offset) const
{
    // The bounds checks of these readers are asserts and vanish in builds with NDEBUG. Callers
    // must therefore switch on kind() before they read any field.
    assert(fits(offset, 1));
    return reinterpret_cast<const uint8_t*>(m_words)[offset];
}

uint16_t DrawingCommand::u16(uint32_t offset) const
{
    assert(fits(offset, 2));
    uint16_t value = 0;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(m_words) + offset, 2);
    return value;
}

uint32_t DrawingCommand::u32(uint32_t offset) const
{
    assert(fits(offset, 4));
    uint32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(m_words) + offset, 4);
    return value;
}

// Returns the stored address as it is, without taking ownership. T is not checked against what was
// stored, so the caller must pair type and offset as the append method for that kind did.
template <typename T> T* DrawingCommand::pointer(uint32_t offset) const
{
    assert(fits(offset, 8));
    uint64_t value = 0;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(m_words) + offset, 8);
    return reinterpret_cast<T*>(uintptr_t(value));
}

// The template body lives in this source file, so other files can link only against the types
// instantiated explicitly here and further down. A new record type needs a line of its own.
template MATRIX* DrawingCommand::pointer<MATRIX>(uint32_t) const;
template GradientRamp* DrawingCommand::pointer<GradientRamp>(uint32_t) const;
template BitmapReference* DrawingCommand::pointer<BitmapReference>(uint32_t) const;

namespace {
// One table for the whole process, held by plain pointer and not owned: it must outlive every
// reference that registers through it.
const BitmapUserHooks* g_bitmapUserHooks = nullptr;

// Covers a null core and missing hooks too, so callers may go on to use the core and
// g_bitmapUserHooks without further tests once this returns true.
bool countsUsers(SBitmapCore* core)
{
    return core && g_bitmapUserHooks && g_bitmapUserHooks->countsUsers(core);
}
} // namespace

const BitmapUserHooks* BitmapUserHooks::get()
{
    return g_bitmapUserHooks;
}

void BitmapUserHooks::install(const BitmapUserHooks* hooks)
{
    g_bitmapUserHooks = hooks;
}

// The node is already stored when setNode runs, so there the old and new node are the same. Since
// registered is still false, that call only adds a user and removes none. With a null node nothing
// is registered.
BitmapReference::BitmapReference(SBitmapCore* core_, SObject* node_, CharacterDefinition* character_)
    : core(core_)
    , node(node_)
    , character(character_)
{
    if (node)
        setNode(node);
    // A displayed bitmap data may be drawn small: it may make half-size
    // levels to be sampled from.
    if (core && core->isSurfaceBacked())
        core->allowHalfLevels();
}

BitmapReference::~BitmapReference()
{
    // Only a reference that took one gives one back, so a reference that
    // never had a node cannot free a core that others still hold.
    if (registered && countsUsers(core))
        g_bitmapUserHooks->removeUser(core, node);
}

// Also moves an existing registration from one node to another. When the core counts no users,
// just the node field changes and registered keeps its value.
void BitmapReference::setNode(SObject* newNode)
{
    SObject* old = node;
    node = newNode;
    if (!countsUsers(core))
        return;
    // The new registration first, so that dropping the old one never
    // takes the core's last reference.
    g_bitmapUserHooks->addUser(core, newNode, this);
    if (registered)
        g_bitmapUserHooks->removeUser(core, old);
    registered = true;
}
template DrawingShaderData* DrawingCommand::pointer<DrawingShaderData>(uint32_t) const;
template void* DrawingCommand::pointer<void>(uint32_t) const;

// --- Life cycle ----------------------------------------------------------------------------

VectorDrawing::VectorDrawing() = default;

// Order matters: the cached geometry goes first, then the records the commands own, and last the
// word buffer, which holds the sole pointers to those records.
VectorDrawing::~VectorDrawing()
{
    // The geometry's bitmap fills show the cores the commands hold.
    dropGpuGeometry();
    // Has to run while the buffer and m_count are still intact, since the owned records are found
    // by walking the commands.
    releaseAllOwned();
    delete[] m_start;
}

// Leaves the freed pointers standing in the buffer. A caller must therefore drop the commands
// straight afterwards, as clear does by zeroing the count and the destructor by deleting the
// buffer.
void VectorDrawing::releaseAllOwned()
{
    // Only gradient, bitmap and shader commands own records; a drawing
    // without any is not walked.
    if (!m_ownerCount)
        return;
    const uint32_t* at = m_start;
    for (uint32_t i = 0; i < m_count; ++i) {
        const DrawingCommand command(at);
        releaseOwned(command);
        // Commands have different lengths, so the next one is found only through the length in
        // this one's header. A wrong length byte would throw off the rest of the walk.
        at += command.words();
    }
    m_ownerCount = 0;
}

// The result holds views into the buffer, not copies. An append that grows the buffer, or
// destroying the drawing, leaves them dangling, and after clear they show discarded commands.
std::vector<DrawingCommand> VectorDrawing::commands() const
{
    std::vector<DrawingCommand> out;
    out.reserve(m_count);
    const uint32_t* at = m_start;
    for (uint32_t i = 0; i < m_count; ++i) {
        out.emplace_back(at);
        at += out.back().words();
    }
    return out;
}

// The offsets mirror the append methods: the matrix at byte 8 and the ramp, bitmap reference or
// shader data at byte 16. Deleting a bitmap reference also gives back its registration with the
// core.
void VectorDrawing::releaseOwned(const DrawingCommand& command)
{
    switch (command.kind()) {
    case kDrawGradientFill:
        delete command.pointer<MATRIX>(8);
        delete command.pointer<GradientRamp>(16);
        break;
    case kDrawBitmapFill:
        delete command.pointer<MATRIX>(8);
        delete command.pointer<BitmapReference>(16);
        break;
    case kDrawShaderFill:
        delete command.pointer<MATRIX>(8);
        // Shader data is shared between a drawing and its clones, so a command drops one count and
        // the last one frees it. The count is a plain integer, so clones must not be released on
        // several threads at once.
        if (DrawingShaderData* shader = command.pointer<DrawingShaderData>(16))
            if (--shader->references == 0)
                delete shader;
        break;
    default:
        break;
    }
}

int32_t VectorDrawing::versionOf(const SObject* node) const
{
    return node ? node->getContentVersion() : kScriptVersion;
}

int32_t VectorDrawing::strokeAllowance() const
{
    return PathData::strokeMargin(m_lineWidth, m_miterLimit);
}

// --- Appending -----------------------------------------------------------------------------

uint32_t* VectorDrawing::appendCommand(uint8_t kind)
{
    // The length depends on the kind alone, so a new kind needs an entry in kDrawingCommandWords
    // before it can be appended.
    const uint32_t words = kDrawingCommandWords[kind];
    // m_last is the start of the last command, so the free space begins one command length after
    // it. With no commands m_last means nothing and writing starts at the front of the buffer.
    uint32_t* next = m_count ? m_last + DrawingCommand(m_last).words() : m_start;
    if (!m_start || next + words > m_end) {
        const uint64_t used = m_start ? uint64_t(next - m_start) : 0;
        const uint64_t current = uint64_t(m_end - m_start);
        // Starts at 280 words and grows by half: 280, 420, 630 and so on. The loop repeats the
        // step until the new command fits behind the used words.
        uint64_t capacity = current ? current + current / 2 : kInitialWords;
        while (capacity < used + words)
            capacity += capacity / 2;
        // Capacity is computed in 64 bits, so the limit is tested before any value could wrap.
        // Going past it ends in a fatal error and not in a failed append.
        if (capacity >= kWordLimit)
            VHgc::abortTooLargeAllocation();
        // The new words are not zeroed. Each append method has to write the fields its readers
        // use, and bytes it skips hold arbitrary values.
        auto* grown = new uint32_t[capacity];
        if (used)
            std::memcpy(grown, m_start, used * 4);
        // Turned into an offset before the old buffer is deleted, as m_last points into that
        // buffer.
        const uint64_t lastOffset = m_count ? uint64_t(m_last - m_start) : 0;
        delete[] m_start;
        m_start = grown;
        m_end = grown + capacity;
        m_last = grown + lastOffset;
        next = grown + used;
    }
    m_last = next;
    put8(next, 0, kind);
    put8(next, 1, uint8_t(words));
    // This count decides whether releaseAllOwned walks the buffer at all. A new kind that owns
    // records must be added here and in releaseOwned, or its records leak.
    if (kind == kDrawGradientFill || kind == kDrawBitmapFill || kind == kDrawShaderFill)
        ++m_ownerCount;
    // The pointer holds only until the next append, which may move the buffer. Fill in the fields
    // and call finishAppend before starting another command.
    return next;
}

void VectorDrawing::finishAppend(SObject* node)
{
    // Until this point the new command is not counted, so commands() and releaseAllOwned do not
    // see it. That is why its fields, pointers included, are written before finishAppend is
    // called.
    ++m_count;
    if (m_refreshOnAppend && node) {
        node->invalidate(SObject::kContentChanged);
        node->freeEdges();
        node->markSurfaceForRedraw();
    }
    // Up to version 7 the edge bounds are the same as the stroke-inflated bounds. This also
    // overwrites whatever a cubic, path or triangles append has just put into m_edgeBounds.
    if (versionOf(node) <= 7)
        m_edgeBounds = m_bounds;
    // Tests the largest limit since the last clear, not the current one. After one miter style
    // each later append asks for a new measurement, even if the line style has since changed to
    // another join.
    if (m_largestMiterLimit > 0)
        m_exactBoundsPending = true;
}

// Uses the line style in force now, so a later lineStyle does not widen what is already drawn. The
// older rule inflates by the full line width: a line from 0 to 100 with width 20 covers -20 to
// 120. m_edgeBounds is left to finishAppend there.
void VectorDrawing::growBounds(const SRECT& geometry, int32_t version)
{
    if (version >= 8) {
        rectUnion(&m_edgeBounds, m_edgeBounds, geometry);
        rectUnion(&m_bounds, m_bounds, m_lineWidth ? inflatedRect(geometry, strokeAllowance()) : geometry);
    } else {
        rectUnion(&m_bounds, m_bounds, m_lineWidth ? inflatedRect(geometry, m_lineWidth) : geometry);
    }
}

void VectorDrawing::beginFill(SObject* node, uint32_t color, bool noFill, float alphaPercent)
{
    uint32_t* command = appendCommand(kDrawSolidFill);
    put8(command, 4, noFill ? 1 : 0);
    put8(command, 5, 0);
    put16(command, 6, storedAlpha(alphaPercent));
    put32(command, 8, color);
    finishAppend(node);
}

bool VectorDrawing::beginGradientFill(SObject* node, bool isLinear, uint32_t stopCount,
    const uint32_t* colors, const float* alphaPercents, const int32_t* ratios, const MATRIX& matrix,
    uint32_t flags, bool isLine)
{
    // Both checks come before anything is allocated or appended, so a refused gradient leaves the
    // drawing as it was. The limit matches the fixed arrays of GradientRamp.
    if (stopCount > 16)
        return false;
    // The cast to unsigned turns a negative ratio into a huge number, so this one test rejects
    // values on both sides of 0 to 255.
    for (uint32_t i = 0; i < stopCount; ++i)
        if (uint32_t(ratios[i]) > 255)
            return false;
    auto ramp = std::make_unique<GradientRamp>();
    ramp->count = uint8_t(stopCount);
    for (uint32_t i = 0; i < stopCount; ++i) {
        ramp->ratios[i] = uint8_t(ratios[i]);
        float percent = alphaPercents[i];
        if (!(percent == percent))
            percent = 0;
        percent = std::clamp(percent, 0.0f, 100.0f);
        // Truncated, not rounded: 50 percent gives 127.5 and is stored as 127. The top byte of the
        // incoming colour is dropped in favour of this alpha.
        const uint32_t alpha = uint32_t(percent / 100.0f * 255.0f);
        ramp->colors[i] = alpha << 24 | (colors[i] & 0xFFFFFF);
    }
    uint32_t* command = appendCommand(kDrawGradientFill);
    put8(command, 4, 0);
    put8(command, 5, isLine ? 1 : 0);
    put16(command, 6, isLinear ? 1 : 0);
    // The command gets its own matrix on the heap, so the caller's may go out of scope.
    // releaseOwned deletes it together with the ramp.
    putPointer(command, 8, new MATRIX(matrix));
    putPointer(command, 16, ramp.release());
    put32(command, 24, flags);
    finishAppend(node);
    return true;
}

void VectorDrawing::beginBitmapFill(SObject* node, std::unique_ptr<BitmapReference> bitmap,
    const MATRIX& matrix, bool clip, bool smooth, bool isLine)
{
    uint32_t* command = appendCommand(kDrawBitmapFill);
    put8(command, 4, 1);
    put8(command, 5, isLine ? 1 : 0);
    put8(command, 6, clip ? 1 : 0);
    put8(command, 7, smooth ? 1 : 0);
    putPointer(command, 8, new MATRIX(matrix));
    // Ownership passes from the unique_ptr to the raw pointer in the buffer, and from here only
    // releaseOwned frees the reference.
    putPointer(command, 16, bitmap.release());
    finishAppend(node);
}

void VectorDrawing::moveTo(SObject* node, int32_t x, int32_t y, bool marker)
{
    uint32_t* command = appendCommand(kDrawMove);
    put8(command, 2, marker ? 1 : 0);
    put32(command, 4, uint32_t(x));
    put32(command, 8, uint32_t(y));
    // A marker is the move written ahead of path and triangles commands. It must leave the pen
    // alone, because the path bounds computed next start from the pen's real position.
    if (!marker) {
        m_penX = x;
        m_penY = y;
    }
    finishAppend(node);
}

void VectorDrawing::lineTo(SObject* node, int32_t x, int32_t y, bool advance)
{
    uint32_t* command = appendCommand(kDrawLine);
    put8(command, 3, advance ? 1 : 0);
    put32(command, 4, uint32_t(x));
    put32(command, 8, uint32_t(y));
    // The segment runs from the old pen to the new point, so it has to be built before the pen is
    // moved below.
    const SRECT segment { std::min(m_penX, x), std::max(m_penX, x), std::min(m_penY, y),
        std::max(m_penY, y) };
    growBounds(segment, versionOf(node));
    m_penX = x;
    m_penY = y;
    finishAppend(node);
    // Line, curve, cubic, path and triangles appends drop the cached mesh, which no longer matches
    // the drawing. Moves and style commands on their own leave it.
    dropGpuGeometry();
}

void VectorDrawing::curveTo(SObject* node, int32_t cx, int32_t cy, int32_t ax, int32_t ay)
{
    uint32_t* command = appendCommand(kDrawCurve);
    put32(command, 4, uint32_t(cx));
    put32(command, 8, uint32_t(cy));
    put32(command, 12, uint32_t(ax));
    put32(command, 16, uint32_t(ay));
    const int32_t version = versionOf(node);
    if (version >= 8) {
        // quadraticBounds follows the curve, not its control point. From (0,0) over control
        // (100,200) to (200,0) the curve rises only to y = 100.
        growBounds(quadraticBounds(pen(), SPOINT { cx, cy }, SPOINT { ax, ay }), version);
    } else {
        // Older content takes the box around pen, control point and anchor. It encloses the curve
        // but may be larger: for the same curve it reaches y = 200.
        SRECT box;
        rectExtendToPoint(&box, pen());
        rectExtendToPoint(&box, SPOINT { cx, cy });
        rectExtendToPoint(&box, SPOINT { ax, ay });
        growBounds(box, version);
    }
    m_penX = ax;
    m_penY = ay;
    finishAppend(node);
    dropGpuGeometry();
}

void VectorDrawing::cubicCurveTo(
    SObject* node, int32_t c1x, int32_t c1y, int32_t c2x, int32_t c2y, int32_t ax, int32_t ay)
{
    uint32_t* command = appendCommand(kDrawCubic);
    const int32_t values[6] = { c1x, c1y, c2x, c2y, ax, ay };
    for (uint32_t i = 0; i < 6; ++i)
        put32(command, 4 + 4 * i, uint32_t(values[i]));
    // The exact curve bounds for every version.
    const SRECT geometry
        = cubicBounds(SPOINTF { float(m_penX), float(m_penY) }, SPOINTF { float(c1x), float(c1y) },
            SPOINTF { float(c2x), float(c2y) }, SPOINTF { float(ax), float(ay) });
    rectUnion(&m_edgeBounds, m_edgeBounds, geometry);
    // Inflated by the stroke allowance in every version, without the line width test that
    // growBounds makes.
    rectUnion(&m_bounds, m_bounds, inflatedRect(geometry, strokeAllowance()));
    m_penX = ax;
    m_penY = ay;
    finishAppend(node);
    dropGpuGeometry();
}

void VectorDrawing::lineStyle(SObject* node, int32_t thicknessPixels, uint32_t color, bool noStroke,
    uint16_t flags, int32_t miterLimit, float alphaPercent)
{
    // The thickness is held to 0..255 pixels before scaling, so the width is at most 5100 twips
    // and fits the 16-bit field. A thickness of 3 is stored as 60.
    const int32_t width = std::clamp(thicknessPixels, 0, 255) * 20;
    if (flags & LineFlags::kMiter)
        miterLimit = std::clamp(miterLimit, 256, 0xFFFF);
    else
        miterLimit = 0;
    // Only clear lowers this again. finishAppend reads it, so it is set before the call below and
    // the style command itself already marks the bounds as pending.
    m_largestMiterLimit = std::max(m_largestMiterLimit, miterLimit);
    uint32_t* command = appendCommand(kDrawLineStyle);
    put8(command, 2, noStroke ? 1 : 0);
    put16(command, 4, uint16_t(miterLimit));
    put16(command, 6, flags);
    put16(command, 8, uint16_t(width));
    put16(command, 10, storedAlpha(alphaPercent));
    put32(command, 12, color);
    m_lineWidth = width;
    m_miterLimit = miterLimit;
    // A stroke that scales along one axis only counts as scaled and as unscaled, so both flags may
    // be set by a single style. The flags add up over the drawing until clear.
    switch (flags & LineFlags::kScaleMask) {
    case 0:
        m_hasScaledStrokes = true;
        break;
    case LineFlags::kScaleVertical:
    case LineFlags::kScaleHorizontal:
        m_hasScaledStrokes = true;
        m_hasUnscaledStrokes = true;
        break;
    default:
        m_hasUnscaledStrokes = true;
        break;
    }
    finishAppend(node);
}

void VectorDrawing::endFill(SObject* node)
{
    appendCommand(kDrawEndFill);
    finishAppend(node);
}

// Looks at the very last command, so any command in between, such as a line style, ends a run of
// paths.
void VectorDrawing::lastIsPath(uint32_t winding, bool* samePath) const
{
    *samePath = false;
    if (!m_count)
        return;
    const DrawingCommand last(m_last);
    *samePath = last.kind() == kDrawPath && last.u32(20) == winding;
}

void VectorDrawing::drawPath(SObject* node, const int32_t* commands, uint32_t commandCount,
    const double* coordinates, uint32_t coordinateCount, uint32_t winding)
{
    // Without a command or a full coordinate pair nothing is appended, not even the marker move.
    if (commandCount < 1 || coordinateCount < 2)
        return;
    if (!m_paths)
        m_paths = std::make_unique<PathData>(node ? VHgc::GC::getGC(node) : nullptr);
    PathData& store = *m_paths;
    PathRange commandRange = store.commands.append(commands, commandCount);
    const int32_t extraMove = kPathMoveTo;
    // The stored commands end with an extra move that the caller did not pass, and the range is
    // stretched to include it. Two further coordinates are reserved for it below, so the ranges
    // are longer than the input.
    commandRange.end = store.commands.append(&extraMove, 1).end;
    PathRange dataRange = store.coordinates.append(nullptr, coordinateCount + 2);
    // Fetched after the append, because ranges are offsets into the store and not addresses. The
    // loop fills just the caller's coordinates.
    float* data = store.coordinates.data() + dataRange.first;
    for (uint32_t i = 0; i < coordinateCount; ++i)
        data[i] = twipsFloat(coordinates[i]);
    bool continues = false;
    // Has to be asked before the marker is appended, since the marker would then be the last
    // command. Two paths of equal winding in a row share one marker, and the second has its
    // continue word set to 1.
    lastIsPath(winding, &continues);
    if (!continues)
        moveTo(node, 0, 0, true);
    uint32_t* command = appendCommand(kDrawPath);
    put32(command, 4, commandRange.first);
    put32(command, 8, commandRange.end);
    put32(command, 12, dataRange.first);
    put32(command, 16, dataRange.end);
    put32(command, 20, winding);
    put32(command, 24, continues ? 1 : 0);
    // A local copy that pathBounds starts from and moves along the path. It is written back
    // afterwards, so that the next lineTo continues from where the path ended.
    SPOINT pen = this->pen();
    SRECT fill;
    SRECT stroke;
    store.pathBounds(PathCommandRef { commandRange, dataRange, winding }, m_lineWidth, m_miterLimit,
        versionOf(node), &pen, &fill, &stroke);
    rectUnion(&m_edgeBounds, m_edgeBounds, fill);
    rectUnion(&m_bounds, m_bounds, stroke);
    m_penX = pen.x;
    m_penY = pen.y;
    finishAppend(node);
    dropGpuGeometry();
}

// The counts are numbers, not points: a triangle given by three x, y pairs has a vertexCount of 6.
// The pen neither affects the triangles nor is moved by them.
void VectorDrawing::drawTriangles(SObject* node, const double* vertices, uint32_t vertexCount,
    const int32_t* indices, uint32_t indexCount, const double* uvt, uint32_t uvtCount, int32_t culling)
{
    if (!m_paths)
        m_paths = std::make_unique<PathData>(node ? VHgc::GC::getGC(node) : nullptr);
    PathData& store = *m_paths;
    const PathRange vertexRange = store.coordinates.append(nullptr, vertexCount);
    float* data = store.coordinates.data() + vertexRange.first;
    for (uint32_t i = 0; i < vertexCount; ++i)
        data[i] = twipsFloat(vertices[i]);
    // Without indices the range is empty, first equal to end at the store's current length.
    // Readers can tell from this that none were given; uvtRange works the same way.
    PathRange indexRange { store.commands.length(), store.commands.length() };
    if (indices && indexCount)
        indexRange = store.commands.append(indices, indexCount);
    PathRange uvtRange { store.textures.length(), store.textures.length() };
    // Texture coordinates are stored without the factor of 20 that vertices get, as they are not
    // positions in the drawing.
    if (uvt && uvtCount) {
        uvtRange = store.textures.append(nullptr, uvtCount);
        float* t = store.textures.data() + uvtRange.first;
        for (uint32_t i = 0; i < uvtCount; ++i)
            t[i] = float(uvt[i]);
    }
    moveTo(node, 0, 0, true);
    uint32_t* command = appendCommand(kDrawTriangles);
    put32(command, 4, vertexRange.first);
    put32(command, 8, vertexRange.end);
    put32(command, 12, indexRange.first);
    put32(command, 16, indexRange.end);
    put32(command, 20, uvtRange.first);
    put32(command, 24, uvtRange.end);
    put32(command, 28, uint32_t(culling));
    SRECT fill;
    SRECT stroke;
    store.vertexBounds(vertexRange, m_lineWidth, m_miterLimit, &fill, &stroke);
    rectUnion(&m_edgeBounds, m_edgeBounds, fill);
    rectUnion(&m_bounds, m_bounds, stroke);
    finishAppend(node);
    dropGpuGeometry();
}

// --- Clear, clone, exact bounds ------------------------------------------------------------

void VectorDrawing::clear(SObject* node)
{
    // Comes before the count is reset, as the walk needs it. The word buffer itself is kept, so
    // drawing again after a clear reuses its capacity.
    releaseAllOwned();
    m_count = 0;
    m_last = m_start;
    if (m_paths)
        m_paths->clear();
    m_bounds.setEmpty();
    m_edgeBounds.setEmpty();
    m_exactBoundsPending = false;
    if (node) {
        node->invalidate(SObject::kContentChanged);
        node->freeEdges();
    }
    m_hasScaledStrokes = false;
    m_hasUnscaledStrokes = false;
    m_penX = m_penY = 0;
    m_lineWidth = 0;
    m_miterLimit = 0;
    m_largestMiterLimit = 0;
    dropGpuGeometry();
}

// Appends the commands again one by one instead of copying the buffer, so that bounds, pen and
// flags are worked out for the content version of target, which may differ from the source's.
std::unique_ptr<VectorDrawing> VectorDrawing::clone(SObject* target) const
{
    auto copy = std::make_unique<VectorDrawing>();
    copy->clear(target);
    // The store must be in place before the loop: path and triangles commands are copied with
    // their ranges unchanged and rely on the cloned store keeping the same offsets.
    if (m_paths)
        copy->m_paths = m_paths->clone();
    for (const DrawingCommand& c : commands()) {
        switch (c.kind()) {
        case kDrawGradientFill: {
            uint32_t* command = copy->appendCommand(c.kind());
            // The raw copy brings the source's pointers along. The lines after it must replace
            // them, or both drawings would free the same matrix and ramp.
            std::memcpy(command, c.raw(), 4 * c.words());
            putPointer(command, 8, new MATRIX(*c.pointer<MATRIX>(8)));
            putPointer(command, 16, new GradientRamp(*c.pointer<GradientRamp>(16)));
            copy->finishAppend(target);
            break;
        }
        case kDrawBitmapFill: {
            const BitmapReference* source = c.pointer<BitmapReference>(16);
            // A registered fill registers its copy with the core too.
            auto reference = source && source->registered
                ? std::make_unique<BitmapReference>(source->core, target, source->character)
                : std::make_unique<BitmapReference>();
            // Changes nothing for a registered copy. For a plain one the core and node are set
            // directly and not through setNode, so that it stays unregistered like its source.
            reference->core = source ? source->core : nullptr;
            reference->node = target;
            copy->beginBitmapFill(
                target, std::move(reference), *c.pointer<MATRIX>(8), c.byte(6), c.byte(7), c.byte(5));
            break;
        }
        case kDrawShaderFill: {
            uint32_t* command = copy->appendCommand(c.kind());
            std::memcpy(command, c.raw(), 4 * c.words());
            putPointer(command, 8, new MATRIX(*c.pointer<MATRIX>(8)));
            // The copied pointer at byte 16 is kept and shared, so it has to be counted;
            // releaseOwned takes the count back.
            if (DrawingShaderData* shader = c.pointer<DrawingShaderData>(16))
                ++shader->references;
            // The pointer at byte 24 is not carried over. releaseOwned does not free anything at
            // that offset.
            putPointer(command, 24, nullptr);
            copy->finishAppend(target);
            break;
        }
        case kDrawMove:
            // Passes the marker byte on, so a marker moves the copy's pen as little as it did the
            // source's.
            copy->moveTo(target, c.i32(4), c.i32(8), c.byte(2));
            break;
        case kDrawLine:
            copy->lineTo(target, c.i32(4), c.i32(8), c.byte(3));
            break;
        case kDrawCurve:
            copy->curveTo(target, c.i32(4), c.i32(8), c.i32(12), c.i32(16));
            break;
        case kDrawCubic:
            copy->cubicCurveTo(target, c.i32(4), c.i32(8), c.i32(12), c.i32(16), c.i32(20), c.i32(24));
            break;
        // Not sent through lineStyle, which would multiply the stored width by 20 a second time.
        // The state that method keeps is updated by hand here and must follow any change made
        // there.
        case kDrawLineStyle: {
            // The stored fields go over unchanged (width already in twips).
            uint32_t* command = copy->appendCommand(c.kind());
            std::memcpy(command, c.raw(), 4 * c.words());
            copy->m_lineWidth = c.u16(8);
            copy->m_miterLimit = c.u16(4);
            copy->m_largestMiterLimit = std::max(copy->m_largestMiterLimit, copy->m_miterLimit);
            const uint16_t scale = c.u16(6) & LineFlags::kScaleMask;
            // Gives the same flags as the switch in lineStyle: scale 0 sets only scaled,
            // kScaleNone only unscaled, and a single axis sets both.
            copy->m_hasScaledStrokes |= scale != LineFlags::kScaleNone;
            copy->m_hasUnscaledStrokes |= scale != 0;
            copy->finishAppend(target);
            break;
        }
        case kDrawPath: {
            uint32_t* command = copy->appendCommand(c.kind());
            std::memcpy(command, c.raw(), 4 * c.words());
            // The marker move before the path is a command of its own and has already been copied,
            // so only the bounds and the pen are worked out again.
            SPOINT pen = copy->pen();
            SRECT fill;
            SRECT stroke;
            const PathCommandRef path { { c.u32(4), c.u32(8) }, { c.u32(12), c.u32(16) }, c.u32(20) };
            copy->m_paths->pathBounds(
                path, copy->m_lineWidth, copy->m_miterLimit, copy->versionOf(target), &pen, &fill, &stroke);
            rectUnion(&copy->m_edgeBounds, copy->m_edgeBounds, fill);
            rectUnion(&copy->m_bounds, copy->m_bounds, stroke);
            copy->m_penX = pen.x;
            copy->m_penY = pen.y;
            copy->finishAppend(target);
            break;
        }
        case kDrawTriangles: {
            uint32_t* command = copy->appendCommand(c.kind());
            std::memcpy(command, c.raw(), 4 * c.words());
            SRECT fill;
            SRECT stroke;
            copy->m_paths->vertexBounds(
                { c.u32(4), c.u32(8) }, copy->m_lineWidth, copy->m_miterLimit, &fill, &stroke);
            rectUnion(&copy->m_edgeBounds, copy->m_edgeBounds, fill);
            rectUnion(&copy->m_bounds, copy->m_bounds, stroke);
            copy->finishAppend(target);
            break;
        }
        default:
            copy->appendCommand(c.kind());
            copy->finishAppend(target);
            break;
        }
    }
    return copy;
}

void VectorDrawing::refreshExactBounds(SObject* node)
{
    if (!m_exactBoundsPending)
        return;
    // Reset before measuring, so the walk runs once per change. m_edgeBounds is not touched.
    m_exactBoundsPending = false;
    DisplayList* list = node ? node->displayList() : nullptr;
    SRECT measured;
    measureDrawing(list ? list->player() : nullptr, &measured);
    // An empty measurement is not taken over, so the running estimate stays in force.
    if (!measured.isEmpty())
        m_bounds = measured;
}

// --- GPU geometry -------------------------------------------------------------------------

void VectorDrawing::dropGpuGeometry()
{
    // The renderer draws what it holds at once: no use of the geometry is
    // pending when script changes the drawing, so it goes straight away.
    m_gpuGeometry.clear();
}

// --- SObject's drawing ---------------------------------------------------------------------

SObjectAuxiliaryData::~SObjectAuxiliaryData()
{
    // The drawing, holder and perspective are owned outright. Edit text and render settings are
    // freed through installed functions and left alone when none is installed, while the last
    // three fields are counted references.
    delete drawing;
    delete bitmapHolder;
    delete textSelection;
    if (editText && deleteEditText)
        deleteEditText(editText);
    if (textRenderSettings && deleteTextRenderSettings)
        deleteTextRenderSettings(textRenderSettings);
    delete perspective;
    releaseFieldOfDying(this, &matrix3DObject);
    releaseFieldOfDying(this, &dropTarget);
    tvmplus::releaseFieldOfDying(this, &auxObject);
}

void SObject::setEditText(RichEdit* field)
{
    SObjectAuxiliaryData* own = ensureAux();
    // Without this test, setting the same field again would delete it and then store the dead
    // pointer.
    if (own->editText == field)
        return;
    if (own->editText && SObjectAuxiliaryData::deleteEditText)
        SObjectAuxiliaryData::deleteEditText(own->editText);
    own->editText = field;
}

void SObject::setTextRenderSettings(TextRenderSettings* settings)
{
    // Compared through aux() first, so that setting what is already there does not call ensureAux.
    if (aux().textRenderSettings == settings)
        return;
    SObjectAuxiliaryData* own = ensureAux();
    if (own->textRenderSettings && SObjectAuxiliaryData::deleteTextRenderSettings)
        SObjectAuxiliaryData::deleteTextRenderSettings(own->textRenderSettings);
    own->textRenderSettings = settings;
}

void SObject::bindBitmapHolder(std::unique_ptr<BitmapReference> holder)
{
    // Clearing a node that has no auxiliary data of its own has nothing to undo, so none is
    // created for it.
    if (!holder && !hasPrivateAux())
        return;
    SObjectAuxiliaryData* data = ensureAux();
    BitmapReference* old = data->bitmapHolder;
    // The node takes ownership, and setNode then points the holder at this node whatever node it
    // was made for.
    data->bitmapHolder = holder.release();
    if (data->bitmapHolder)
        data->bitmapHolder->setNode(this);
    // The new holder counts the node first, so that freeing the old one
    // never takes a shared core's last user.
    delete old;
    invalidate(kContentChanged);
}

VectorDrawing* SObject::vectorDrawing() const
{
    return aux().drawing;
}

VectorDrawing* SObject::ensureVectorDrawing()
{
    SObjectAuxiliaryData* data = ensureAux();
    if (!data->drawing) {
        data->drawing = new VectorDrawing();
        // Called on the new drawing for its effect on the node: clear invalidates the content and
        // frees the edges.
        data->drawing->clear(this);
    }
    return data->drawing;
}

void SObject::installVectorDrawing(std::unique_ptr<VectorDrawing> drawing)
{
    // A null drawing removes the present one; on a node without auxiliary data of its own that
    // changes nothing.
    if (!drawing && !hasPrivateAux())
        return;
    SObjectAuxiliaryData* data = ensureAux();
    if (data->drawing)
        data->drawing->dropGpuGeometry();
    delete data->drawing;
    data->drawing = drawing.release();
    invalidate(kContentChanged);
    // The edges were built from the drawing just replaced, so they are freed to be built again
    // from the new one.
    freeEdges();
}
