// render/software/text/TextLineNode.cpp
#include "render/software/text/TextLineNode.h"

#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/BitmapFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/surfaces/cached/SurfacePainting.h"
#include "render/software/text/TextSurfaceCacheItem.h"
#include "runtime/gc/FatalErrors.h"

#include <algorithm>
#include <cmath>

namespace {

// A rectangle that clips nothing.
SRECT unbounded()
{
    // Halved limits keep the width and height representable: INT32_MAX / 2 - INT32_MIN / 2 is
    // exactly INT32_MAX, so subtracting the sides cannot overflow.
    SRECT r;
    r.xmin = r.ymin = INT32_MIN / 2;
    r.xmax = r.ymax = INT32_MAX / 2;
    return r;
}

// The overlap of two rectangles; empty when they do not meet.
SRECT overlap(const SRECT& a, const SRECT& b)
{
    SRECT r;
    if (a.isEmpty() || b.isEmpty())
        return r;
    r.xmin = std::max(a.xmin, b.xmin);
    r.xmax = std::min(a.xmax, b.xmax);
    r.ymin = std::max(a.ymin, b.ymin);
    r.ymax = std::min(a.ymax, b.ymax);
    // Maxima are exclusive, so rectangles that only touch share nothing: 0..10 and 10..20 give
    // xmin = xmax = 10, which becomes the empty rectangle.
    if (r.xmin >= r.xmax || r.ymin >= r.ymax)
        r.setEmpty();
    return r;
}

// Raster units to pixels, rounding outwards.
SRECT toPixels(const SRECT& r, int32_t scale)
{
    SRECT out;
    if (r.isEmpty() || scale <= 0)
        return out;
    // Floor and ceil, not integer division, which would round a negative minimum towards zero and
    // lose a pixel: at scale 4, -5..9 becomes -2..3.
    out.xmin = int32_t(std::floor(double(r.xmin) / scale));
    out.ymin = int32_t(std::floor(double(r.ymin) / scale));
    out.xmax = int32_t(std::ceil(double(r.xmax) / scale));
    out.ymax = int32_t(std::ceil(double(r.ymax) / scale));
    return out;
}

// The length of one matrix axis. The two words are either float bit patterns or 16.16 fixed point,
// so the caller has to pass the form of the matrix they came from; in fixed form 65536 counts as
// 1.0.
double axisLength(int32_t a, int32_t b, bool floatForm)
{
    const double x = floatForm ? double(MATRIX::asFloat(a)) : a / 65536.0;
    const double y = floatForm ? double(MATRIX::asFloat(b)) : b / 65536.0;
    return std::sqrt(x * x + y * y);
}

} // namespace

// Makes room ahead of the appends and keeps the records already held. Up to 50 records stay
// inline; once the heap vector is in use it stays in use, because data() and append() choose the
// storage by whether that vector is empty.
void GlyphWalkBuffer::reserve(int64_t count)
{
    if (count > kMaxRecords)
        VHgc::abortTooLargeAllocation();
    if (count > kInline && count > int64_t(m_heap.size())) {
        std::vector<LineGlyphRecord> grown(static_cast<size_t>(count));
        // The source is data(), so this copies from the inline array on the first growth and from
        // the old vector later; m_heap may be replaced only afterwards.
        std::copy(data(), data() + m_count, grown.begin());
        m_heap = std::move(grown);
    }
}

void GlyphWalkBuffer::append(const LineGlyphRecord& record)
{
    const int64_t capacity = m_heap.empty() ? kInline : int64_t(m_heap.size());
    // Doubling keeps appends cheap when a walk reports more glyphs than were reserved: the 51st
    // record moves the buffer from 50 inline entries to 100 on the heap.
    if (m_count >= capacity)
        reserve(std::max<int64_t>(capacity * 2, kInline + 1));
    (m_heap.empty() ? m_inline : m_heap.data())[m_count++] = record;
}

// Turns the font engine's callbacks into runs of positioned records: a
// new run key or a nested run flushes what is pending.
class TextLineNode::Walker final : public TextLineWalker {
public:
    Walker(GlyphWalkBuffer& buffer, bool devicePass, bool everyFont, RunSink sink, void* context)
        : m_buffer(buffer)
        , m_devicePass(devicePass)
        , m_everyFont(everyFont)
        , m_sink(sink)
        , m_context(context)
    {
    }
    void glyph(const LineRunKey& key, int32_t dx, int32_t dy, uint16_t glyph) override
    {
        // The key is compared before the glyph is filtered, so a glyph of the other pass still
        // ends the pending run. The flush has to come before m_key changes, since it hands the
        // pending records on under the old key.
        if (!m_haveKey || !(key == m_key)) {
            flush();
            m_key = key;
            m_haveKey = true;
        }
        // The device pass takes device-font glyphs only. The other pass takes embedded glyphs, and
        // device glyphs too when the line draws them as outlines.
        const bool belongs = m_devicePass ? key.deviceFont : (!key.deviceFont || m_everyFont);
        if (!belongs)
            return;
        const SPOINT at = rotatedOffset(dx, dy, m_rotation);
        m_buffer.append({ int32_t(int64_t(m_pen.x) + at.x), int32_t(int64_t(m_pen.y) + at.y), glyph, 0 });
    }
    void runStart(int32_t dx, int32_t dy, int32_t step) override
    {
        // Records carry positions but no rotation; the sink gets one rotation per batch, so
        // pending glyphs must go out before it changes.
        flush();
        m_saved.push_back({ m_pen, m_rotation });
        // The offset is turned by the outer rotation, before step is added: under rotation 1 an
        // offset of (100, 0) moves the pen by (0, 100).
        const SPOINT at = rotatedOffset(dx, dy, m_rotation);
        m_pen = SPOINT { int32_t(int64_t(m_pen.x) + at.x), int32_t(int64_t(m_pen.y) + at.y) };
        // The mask keeps the rotation in 0..3 for negative steps as well: 0 with step -1 becomes
        // 3.
        m_rotation = (m_rotation + step) & 3;
    }
    void runEnd() override
    {
        // Flushed before the restore, so that the nested glyphs are reported with the nested
        // rotation. An end without a matching start leaves pen and rotation as they are.
        flush();
        if (m_saved.empty())
            return;
        m_pen = m_saved.back().pen;
        m_rotation = m_saved.back().rotation;
        m_saved.pop_back();
    }
    // Hands the pending records to the sink and forgets them, even when there is no sink. The
    // record pointer is good only during the call, as the next run overwrites the same storage.
    void flush()
    {
        if (m_buffer.size() > 0 && m_sink)
            m_sink(m_context, m_key, m_rotation, m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

private:
    struct Saved {
        SPOINT pen;
        int32_t rotation;
    };
    // The node's own buffer, borrowed so that heap room gained by one long line serves later
    // walks.
    GlyphWalkBuffer& m_buffer;
    bool m_devicePass;
    bool m_everyFont;
    RunSink m_sink;
    void* m_context;
    LineRunKey m_key;
    bool m_haveKey = false;
    SPOINT m_pen { 0, 0 };
    int32_t m_rotation = 0;
    std::vector<Saved> m_saved;
};

// The node and the line are borrowed and have to outlive this object; the renderer is owned.
TextLineNode::TextLineNode(
    SObject* node, const TextLineSource* line, std::unique_ptr<TextRunRenderer> renderer)
    : m_node(node)
    , m_line(line)
    , m_renderer(std::move(renderer))
{
}

TextLineNode::~TextLineNode()
{
    // releaseSurface returns early when there is no surface, so a core or colour attached from
    // outside is deleted by the two lines below; after a real release both are null and the
    // deletes do nothing.
    releaseSurface();
    delete surfaceColour;
    delete surfaceCore;
}

uint64_t TextLineNode::memorySize() const
{
    uint64_t bytes = kBaseSize;
    if (m_surface)
        bytes += uint64_t(m_surface->width()) * uint64_t(m_surface->height()) * 4;
    if (surfaceCore)
        bytes += kCoreSize;
    if (surfaceColour)
        bytes += kColourSize;
    // These are the display node's edges, not the m_surfaceEdges array held inside this object. A
    // 100 x 20 surface with core and colour but no edges gives 304 + 8000 + 424 + 152 = 8880.
    if (m_node && m_node->edges)
        bytes += kEdgesSize;
    return bytes;
}

SPOINT TextLineNode::rotatedOffset(int32_t dx, int32_t dy, int32_t rotation)
{
    // Negation in 64 bits: INT32_MIN has no 32-bit opposite.
    const auto neg
        = [](int32_t v) { return int32_t(std::clamp<int64_t>(-int64_t(v), INT32_MIN, INT32_MAX)); };
    // The clamp in neg turns INT32_MIN into INT32_MAX. As an example, (3, 1) becomes (-1, 3) under
    // rotation 1 and (1, -3) under rotation 3.
    switch (rotation & 3) {
    case 1:
        return { neg(dy), dx };
    case 2:
        return { neg(dx), neg(dy) };
    case 3:
        return { dy, neg(dx) };
    default:
        return { dx, dy };
    }
}

EmbeddedDrawing TextLineNode::embeddedDrawing(
    const MATRIX& matrix, int32_t rasterScale, int32_t formatSize, bool advancedLine)
{
    if (advancedLine)
        return EmbeddedDrawing::Advanced;
    const bool floatForm = matrix.isFloat();
    const double axis
        = std::max(axisLength(matrix.a, matrix.b, floatForm), axisLength(matrix.c, matrix.d, floatForm));
    // With raster scale 1, an axis length of 0.05 and size 204800 this is 20 * 0.05 * 100 = 100
    // pixels, the last size that still takes glyph bitmaps.
    const double pixels = 20.0 / std::max(rasterScale, 1) * axis * double(formatSize) / 2048;
    return pixels <= kBitmapLimitPixels ? EmbeddedDrawing::GlyphBitmaps : EmbeddedDrawing::Outlines;
}

// Runs one pass over the line and calls sink once per run, synchronously. The sink must not start
// another walk on this node, because both would share m_walk.
void TextLineNode::walkGlyphs(bool devicePass, RunSink sink, void* context)
{
    if (!m_line)
        return;
    const bool everyFont = m_line->deviceGlyphsAsOutlines();
    // Only a reservation: append grows the buffer if the walk yields more. The sum is taken in 64
    // bits so that two large counts cannot overflow.
    const int64_t count = devicePass
        ? m_line->deviceGlyphCount()
        : int64_t(m_line->embeddedGlyphCount()) + (everyFont ? m_line->deviceGlyphCount() : 0);
    m_walk.clear();
    m_walk.reserve(count);
    Walker walker(m_walk, devicePass, everyFont, sink, context);
    m_line->walk(walker);
    // The walker flushes only when a key or nesting changes, so the last run is still pending
    // here.
    walker.flush();
    m_walk.clear();
}

void TextLineNode::drawDevicePass(
    const LineDrawContext& context, PixelSurface* target, const SRECT& clip, SPOINT shift)
{
    // RunSink is a plain function pointer, so the lambda cannot capture; what it needs travels
    // through the context pointer. The matrix is a copy, which leaves the caller's unshifted.
    struct Pass {
        TextRunRenderer* renderer;
        PixelSurface* target;
        MATRIX matrix;
        SRECT clip;
    } pass { m_renderer.get(), target, context.matrix, clip };
    pass.matrix.tx = int32_t(std::clamp<int64_t>(int64_t(pass.matrix.tx) + shift.x, INT32_MIN, INT32_MAX));
    pass.matrix.ty = int32_t(std::clamp<int64_t>(int64_t(pass.matrix.ty) + shift.y, INT32_MIN, INT32_MAX));
    if (!pass.renderer)
        return;
    pass.renderer->begin(target);
    walkGlyphs(
        true,
        [](void* c, const LineRunKey& key, int32_t rotation, const LineGlyphRecord* records, int32_t count) {
            auto* p = static_cast<Pass*>(c);
            p->renderer->deviceDrawGlyphRun(p->target, p->matrix, p->clip, key, rotation, records, count);
        },
        &pass);
    pass.renderer->end();
}

bool TextLineNode::drawDeviceText(const LineDrawContext& context)
{
    // Device glyphs drawn as outlines belong to the embedded pass of walkGlyphs; drawing them here
    // too would show them twice.
    if (!m_line || m_line->deviceGlyphCount() == 0 || m_line->deviceGlyphsAsOutlines())
        return false;
    // Stored before a path is chosen, since drawViaOwnSurface sizes its surface from
    // m_deviceBounds.
    context.matrix.transformRect(m_line->bounds(), &m_deviceBounds);
    const bool sixteenBit = context.targetSurface && context.targetSurface->format() == kSurface16Opaque;
    // 1. A 16-bit target takes the own surface.
    if (!context.gpuCompositing && sixteenBit)
        return drawViaOwnSurface(context);
    // 2. Direct drawing, clipped by the scroll windows and masks above.
    if (!context.gpuCompositing && context.onlyScrollClips && context.blendStackEmpty) {
        if (!context.targetSurface)
            return false;
        if (context.targetAcceptsPlatformText) {
            SRECT clip = unbounded();
            // Ancestors run from the node to the root. The first one drawn from its cached surface
            // ends the loop before its own clips are applied, whereas one outside the drawing root
            // is merely skipped.
            for (const LineAncestor& a : context.ancestors) {
                if (a.surfaceInUse)
                    break;
                if (!a.insideDrawingRoot)
                    continue;
                if (a.cacheRequested && a.hasScrollWindow)
                    clip = overlap(clip, a.scrollWindow);
                if (a.hasMask && !a.maskCached)
                    clip = overlap(clip, a.maskBounds);
            }
            const SRECT area = overlap(m_deviceBounds, clip);
            // Text clipped away entirely counts as nothing drawn and does not fall back to the own
            // surface.
            if (area.isEmpty())
                return false;
            // 3. The area in pixels is the renderer's clip.
            m_lastClip = area;
            drawDevicePass(
                context, context.targetSurface, toPixels(area, context.rasterScale), SPOINT { 0, 0 });
            return true;
        }
    }
    // 4. Every other case.
    drawViaOwnSurface(context);
    return true;
}

bool TextLineNode::drawViaOwnSurface(const LineDrawContext& context)
{
    // Nothing drawn this time until the surface is.
    m_surfaceArea.setEmpty();
    // 1. The area in pixels, a pixel larger each side, on the target.
    SRECT surfaceBounds;
    if (context.targetSurface) {
        surfaceBounds.xmin = surfaceBounds.ymin = 0;
        surfaceBounds.xmax = context.targetSurface->width();
        surfaceBounds.ymax = context.targetSurface->height();
    }
    // Empty device bounds leave the whole target as the area. Otherwise bounds of 10..50 at scale
    // 4 give pixels 2..13, widened to 1..14 and then cut to the target; without a target the area
    // is empty.
    SRECT area = surfaceBounds;
    if (!m_deviceBounds.isEmpty()) {
        area = toPixels(m_deviceBounds, context.rasterScale);
        rectOutset(&area, 1);
        area = overlap(area, surfaceBounds);
    }
    if (area.isEmpty())
        return false;
    const int32_t width = area.xmax - area.xmin;
    const int32_t height = area.ymax - area.ymin;
    // 2. The surface stays while its size fits.
    if (!m_surface || m_surface->width() != width || m_surface->height() != height) {
        // Only the size matters here: text that moves without changing its pixel size keeps its
        // surface, and just the area changes.
        releaseSurface();
        m_surface
            = context.createSurface ? context.createSurface(context.surfaceContext, width, height) : nullptr;
        if (!m_surface)
            return false;
        CorePlayer* player = m_renderer && m_renderer->canvas() ? m_renderer->canvas()->player : nullptr;
        if (player) {
            // The callback goes through releaseSurface, so the surface, its fill and its core
            // disappear together and this item with them.
            m_cacheItem = std::make_unique<TextSurfaceCacheItem>(
                m_surface, this, [](void* self) { static_cast<TextLineNode*>(self)->releaseSurface(); },
                player, uint64_t(width) * uint64_t(height) * 4, &player->bitmapCache());
            m_cacheItem->addToCache();
        }
    }
    // 3. Locked once, cleared, and the device glyphs drawn into it.
    if (m_cacheItem)
        m_cacheItem->touch();
    // The lock is held across updates until releaseSurface, hence the flag. When locking fails the
    // flag is still false, so the release does not unlock.
    if (!m_surfaceLocked) {
        if (!m_surface->lock(nullptr)) {
            releaseSurface();
            return false;
        }
        m_surfaceLocked = true;
    }
    // A reused surface still holds the glyphs of the previous update.
    m_surface->clearRect(nullptr);
    SRECT whole;
    whole.xmin = whole.ymin = 0;
    whole.xmax = width;
    whole.ymax = height;
    const int32_t scale = std::max(context.rasterScale, 1);
    // Moves the area's corner to the surface's origin, in raster units: with area.xmin = 12 and
    // scale 4 the shift is -48, so target pixel 12 lands in column 0.
    drawDevicePass(context, m_surface, whole,
        SPOINT { int32_t(-int64_t(area.xmin) * scale), int32_t(-int64_t(area.ymin) * scale) });
    m_surfaceArea = area;
    // 4. On the GPU the caller's compositor draws the core, bound afresh
    // to the pixels just drawn, as a bitmap over the area.
    if (context.gpuCompositing) {
        // A software fill made of the old core goes before it.
        delete surfaceColour;
        surfaceColour = nullptr;
        delete surfaceCore;
        surfaceCore = new SBitmapCore();
        surfaceCore->initFromSurface(m_surface, width, height);
        return true;
    }
    // In software the surface is a bitmap fill over its quadrilateral.
    if (context.raster) {
        // The fill lets the core go before the core is bound again.
        if (!surfaceColour)
            surfaceColour = new RColor();
        else
            surfaceColour->freeCache();
        if (!surfaceCore)
            surfaceCore = new SBitmapCore();
        surfaceCore->initFromSurface(m_surface, width, height);
        MATRIX sampler;
        sampler.a = sampler.d = MATRIX::kOne;
        // The sampler takes target pixels to surface pixels in 16.16 form, so its translation is
        // the negated area corner times 65536.
        sampler.tx = int32_t(std::clamp<int64_t>(-int64_t(area.xmin) * 65536, INT32_MIN, INT32_MAX));
        sampler.ty = int32_t(std::clamp<int64_t>(-int64_t(area.ymin) * 65536, INT32_MIN, INT32_MAX));
        surfaceColour->setBitmap(
            nullptr, surfaceCore, sampler, BitmapFillData::kClamp | BitmapFillData::kSetByFill, false);
        surfaceColour->compositing = 1;
        surfaceColour->buildCache(context.raster);
        // Clockwise from the top left with y downwards, in raster units: pixel 12 at scale 4 is
        // 48.
        const SPOINT corners[4]
            = { { area.xmin * scale, area.ymin * scale }, { area.xmax * scale, area.ymin * scale },
                  { area.xmax * scale, area.ymax * scale }, { area.xmin * scale, area.ymax * scale } };
        buildQuadEdges(corners, surfaceColour, m_surfaceEdges);
        if (context.submitSurface)
            context.raster->addShape(m_surfaceEdges, surfaceColour, context.clipChain, nullptr);
    }
    return true;
}

void TextLineNode::releaseSurface()
{
    if (!m_surface)
        return;
    if (m_surfaceLocked)
        m_surface->unlock();
    m_surfaceLocked = false;
    // The cache item was given the surface pointer, so it goes before the surface is deleted; the
    // unlock above likewise needs the surface alive.
    m_cacheItem.reset();
    // The fill and the core show this surface's pixels: they go with it.
    delete surfaceColour;
    surfaceColour = nullptr;
    delete surfaceCore;
    surfaceCore = nullptr;
    delete m_surface;
    m_surface = nullptr;
    m_surfaceArea.setEmpty();
}
