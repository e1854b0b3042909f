// player/display/DisplayListRender.cpp: one drawn frame of a display list.
// The calc pass brings world bounds up to date and fills the root target's
// dirty list; each dirty rectangle is then updated and painted on its own,
// so that the raster's clip stays small, and recorded for presentation.
//
// Invariants:
//  1. The dirty list is empty after every frame the context accepted; a
//     refused frame leaves it holding the whole stage. A frame nobody
//     reads (framesUnread) sets it aside, and the next frame painted
//     paints it with its own.
//  2. The rectangles painted in one frame do not overlap (they are
//     normalised first), so no pixel is painted twice.
//  3. The surface is locked from the raster's attach until its paint
//     returns, and the display context's lock is held around both.
#include "player/core/CorePlayer.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/GPUNodeHooks.h"
#include "player/display/GlyphAtlasTrimHook.h"
#include "player/display/NodeRegions.h"
#include "player/display/RasterFrameHooks.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/input/StageVideoHooks.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <algorithm>

namespace {

// DisplayGPULock use while a frame is painted.
constexpr int32_t kPaintFrame = 1;
// An unlock that commits nothing: the pixels stay as painted.
constexpr uint32_t kDiscardCommit = 1;
// The focus rectangle: opaque yellow bars 3 pixels wide inside it.
constexpr uint32_t kFocusRectColor = 0xFFFFFF00;
constexpr int32_t kFocusRectWidth = 3;

// ".rend.update" around one update: on the player's stream a forced span
// whose region is the area updated, in pixels, named by no node; on any
// other session a plain span.
class UpdateSpan {
public:
    UpdateSpan(CorePlayer* player, const SRECT* rects, int32_t count)
        : m_metrics(recordingMetrics(player))
        , m_span(m_metrics ? nullptr : CorePlayer::telemetryOf(player), ".rend.update")
    {
        if (!m_metrics)
            return;
        m_start = m_metrics->stream().now();
        ++m_metrics->stream().nesting;
        SRECT area;
        for (int32_t i = 0; i < count; ++i)
            if (!rects[i].isEmpty())
                rectUnion(&area, area, rects[i]);
        if (!area.isEmpty())
            m_area = regionBoundsOf(area);
    }
    ~UpdateSpan()
    {
        if (!m_metrics)
            return;
        m_metrics->writeFrameRegion(".rend.update", m_start, m_area);
        if (m_metrics->stream().nesting > 0)
            --m_metrics->stream().nesting;
    }
    UpdateSpan(const UpdateSpan&) = delete;
    UpdateSpan& operator=(const UpdateSpan&) = delete;

private:
    telemetry::PlayerTelemetry* m_metrics;
    VHgc::TelemetrySpan m_span;
    uint64_t m_start = 0;
    telemetry::RegionBounds m_area { 0, 0, 0, 0 };
};

// The end of a frame, however it ends: the nodes it reported changed lose
// their marks. Also when the stream closed during the frame, so that no
// node is remembered past it.
class FrameMarks {
public:
    explicit FrameMarks(CorePlayer* player)
        : m_player(player)
    {
    }
    ~FrameMarks()
    {
        if (telemetry::PlayerTelemetry* metrics
            = m_player ? m_player->telemetry().playerTelemetry() : nullptr)
            metrics->clearMarks();
    }
    FrameMarks(const FrameMarks&) = delete;
    FrameMarks& operator=(const FrameMarks&) = delete;

private:
    CorePlayer* m_player;
};

// The frame's dirty rectangles in pixels: normalised so that none overlaps,
// converted, and kept only when they still cover a pixel.
int32_t keptDirtyRects(const RenderTarget& target, SRECT out[RenderTarget::kMaxDirtyRects])
{
    if (!target.pixelSurface() || target.dirtyCount() == 0)
        return 0;
    int32_t count = target.dirtyCount();
    SRECT rects[RenderTarget::kMaxDirtyRects];
    int64_t areas[RenderTarget::kMaxDirtyRects];
    for (int32_t i = 0; i < count; ++i) {
        rects[i] = target.dirtyRect(i);
        areas[i] = target.dirtyArea(i);
    }
    // Cutting overlaps may make more pieces than the list holds; the calc
    // pass keeps at most 4 and normalising merges before it cuts.
    normaliseDirtyRects(count, rects, areas);
    const int32_t scale = target.rasterScale();
    int32_t kept = 0;
    for (int32_t i = 0; i < count && kept < RenderTarget::kMaxDirtyRects; ++i) {
        if (rects[i].isEmpty())
            continue;
        const SRECT r = scale != 1 ? rectDivideByScale(rects[i], scale) : rects[i];
        if (r.xmin < r.xmax && r.ymin < r.ymax)
            out[kept++] = r;
    }
    return kept;
}

// Each of the frame's rectangles (pixels) cut to where the change record of
// target says a pixel may have changed: the pieces of rects[i] are
// pieces[first[i]] to pieces[first[i + 1]] (none: the rectangle whole, when
// its pieces cover nearly all of it). False when the record says nothing
// of these rectangles (another scale), or when the frame would commit more
// rectangles than the record holds (a display keeps as many apart); a
// rectangle whose pieces find no room goes whole.
bool changedPieces(const RenderTarget& target, const SRECT* rects, int32_t count,
    SRECT pieces[RenderTarget::kMaxPaintRects], int32_t first[RenderTarget::kMaxDirtyRects + 1])
{
    if (target.paintRectScale() != target.rasterScale() || target.paintRectCount() == 0)
        return false;
    int32_t total = 0;
    int32_t whole = 0;
    for (int32_t i = 0; i < count; ++i) {
        first[i] = total;
        const SRECT& rect = rects[i];
        int64_t area = 0;
        bool full = false;
        for (int32_t k = 0; k < target.paintRectCount() && !full; ++k) {
            const SRECT& p = target.paintRect(k);
            const SRECT piece { std::max(p.xmin, rect.xmin), std::min(p.xmax, rect.xmax),
                std::max(p.ymin, rect.ymin), std::min(p.ymax, rect.ymax) };
            if (piece.xmin >= piece.xmax || piece.ymin >= piece.ymax)
                continue;
            // Room is kept for each rectangle after this one.
            full = total + whole + (count - i) > RenderTarget::kMaxPaintRects;
            if (!full) {
                pieces[total++] = piece;
                area += rectArea(piece);
            }
        }
        // Nearly all of it, or (for want of a record, or of room for its
        // pieces) nothing: whole.
        if (full || area * 8 >= rectArea(rect) * 7 || area == 0) {
            total = first[i];
            ++whole;
        }
    }
    first[count] = total;
    return total + whole <= RenderTarget::kMaxPaintRects;
}

// A rectangle's changed pieces gathered into the boxes that are painted one
// by one instead of the rectangle whole: a merge joins changes far apart, and
// what lies between them was painted as it is. Each further paint walks the
// tree, files its shapes and scans the edges of its rows again, which costs
// about as much as this many pixels of the sparse art between changes
// (measured on the minigames' frames: some 25 us a paint, 6.5 ns a pixel
// between Zozevoz Ovoz's swirls; four times as many kept neighbouring
// swirls in one paint, 10 % of that frame). Pieces whose boxes overlap
// share a box, since apart they would be painted twice; two boxes also
// share one when what their union adds costs less than a paint. The pieces
// of boxes[b] are pieces[first[b]] to pieces[first[b + 1]] (reordered); 0
// when the rectangle is better painted whole.
struct PieceBoxes {
    int32_t count = 0;
    SRECT boxes[RenderTarget::kMaxPaintRects];
    int32_t first[RenderTarget::kMaxPaintRects + 1] = {};
};

int32_t piecesPaintedApart(const SRECT& rect, SRECT* pieces, int32_t count, PieceBoxes* out)
{
    constexpr int64_t kPaintCostInPixels = 4096;
    if (count < 1)
        return 0;
    SRECT boxes[RenderTarget::kMaxPaintRects];
    int32_t owner[RenderTarget::kMaxPaintRects];
    int32_t boxCount = count;
    for (int32_t i = 0; i < count; ++i) {
        boxes[i] = pieces[i];
        owner[i] = i;
    }
    const auto overlap = [](const SRECT& a, const SRECT& b) {
        return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
    };
    const auto join = [&](int32_t keep, int32_t gone) {
        rectUnion(&boxes[keep], boxes[keep], boxes[gone]);
        --boxCount;
        for (int32_t i = 0; i < count; ++i) {
            if (owner[i] == gone)
                owner[i] = keep;
            else if (owner[i] == boxCount)
                owner[i] = gone;
        }
        boxes[gone] = boxes[boxCount];
    };
    for (;;) {
        // Overlapping boxes first, whatever their union costs.
        bool joined = false;
        for (int32_t a = 0; a < boxCount && !joined; ++a)
            for (int32_t b = a + 1; b < boxCount && !joined; ++b)
                if (overlap(boxes[a], boxes[b])) {
                    join(a, b);
                    joined = true;
                }
        if (joined)
            continue;
        // Then the cheapest union, while it costs less than the paint it
        // saves.
        int64_t best = kPaintCostInPixels;
        int32_t bestA = -1;
        int32_t bestB = -1;
        for (int32_t a = 0; a < boxCount; ++a)
            for (int32_t b = a + 1; b < boxCount; ++b) {
                SRECT u;
                rectUnion(&u, boxes[a], boxes[b]);
                const int64_t added = rectArea(u) - rectArea(boxes[a]) - rectArea(boxes[b]);
                if (added < best) {
                    best = added;
                    bestA = a;
                    bestB = b;
                }
            }
        if (bestA < 0)
            break;
        join(bestA, bestB);
    }
    int64_t area = 0;
    for (int32_t b = 0; b < boxCount; ++b)
        area += rectArea(boxes[b]);
    if (rectArea(rect) - area <= kPaintCostInPixels * (boxCount - 1))
        return 0;
    // The pieces in the order of their boxes.
    SRECT sorted[RenderTarget::kMaxPaintRects];
    int32_t n = 0;
    for (int32_t b = 0; b < boxCount; ++b) {
        out->boxes[b] = boxes[b];
        out->first[b] = n;
        for (int32_t i = 0; i < count; ++i)
            if (owner[i] == b)
                sorted[n++] = pieces[i];
    }
    out->first[boxCount] = n;
    std::copy(sorted, sorted + count, pieces);
    out->count = boxCount;
    return boxCount;
}

// Four bars width raster units wide along the inside of clip (raster
// units), filled with argb; the edges and the fill are the caller's to
// free. The side bars run between the top and bottom ones: the raster
// fills by parity, so bars crossing at the corners would leave them empty.
REdge* addRectOutline(const SRECT& clip, int32_t width, uint32_t argb, RColor** fill)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    *fill = hooks->newColor(nullptr, nullptr);
    hooks->setSolid(*fill, nullptr, colorChannelsOf(argb));
    hooks->setLayerOrder(*fill, 0xFFFF);
    const SRECT bars[4] = {
        { clip.xmin, clip.xmax, clip.ymin, clip.ymin + width },
        { clip.xmin, clip.xmax, clip.ymax - width, clip.ymax },
        { clip.xmin, clip.xmin + width, clip.ymin + width, clip.ymax - width },
        { clip.xmax - width, clip.xmax, clip.ymin + width, clip.ymax - width },
    };
    REdge* edges = nullptr;
    for (const SRECT& bar : bars) {
        if (bar.xmin >= bar.xmax || bar.ymin >= bar.ymax)
            continue;
        for (int32_t x : { bar.xmin, bar.xmax }) {
            EdgeFields f;
            f.fill0 = *fill;
            f.x1 = f.cx = f.x2 = x;
            f.y1 = f.cy = bar.ymin;
            f.y2 = bar.ymax;
            f.isLine = 1;
            f.fillMode = 1;
            edges = hooks->newEdge(f, edges);
        }
    }
    return edges;
}

// The renderer that composites this frame: the display context's GPU
// renderer when it has one and the GPU node hooks are registered; none
// draws the frame in software.
GPURenderer2D* frameRenderer(const DisplayContextEntry* entry, DisplayContext* context)
{
    if (!entry || !context || !gpuNodeHooks() || !entry->getGPURenderer)
        return nullptr;
    return entry->getGPURenderer(context);
}

// rect (stage twips) in raster units while node is in list's tree, drawn
// into a target, visible and shows its focus rectangle; else empty.
SRECT framedRect(const DisplayList& list, SObject* node, const SRECT& rect)
{
    if (!node || rect.isEmpty() || !list.top() || node->top() != list.top() || !node->renderTarget())
        return SRECT();
    const int8_t own = node->ownFocusRect();
    if (!(own >= 0 ? own != 0 : list.focusRectSetting))
        return SRECT();
    for (const SObject* at = node; at && at != list.top(); at = at->parent())
        if (!at->hasFlag(SObject::kVisible))
            return SRECT();
    MATRIX stage = list.getStageMatrix();
    SRECT out;
    stage.transformRect(rect, &out);
    return out;
}

} // namespace

int32_t DisplayList::collectDirtyRects(SRECT rects[4])
{
    // Without a surface nothing is recorded or drawn: the calc pass waits
    // for the frame that has one.
    if (!m_rootTarget->pixelSurface())
        return 0;
    calculate();
    return keptDirtyRects(*m_rootTarget, rects);
}

void DisplayList::calculate()
{
    // 2. Closed after the covered rectangles (5).
    VHgc::TelemetrySpan span(CorePlayer::telemetryOf(m_player), ".rend.calc");
    // The cached-surface pre-pass: projections set up and 3D nodes laid
    // out, so that the calc pass knows where their surfaces are drawn.
    if (m_top && m_player && (holds3DContent || m_player->has3DContent()) && m_player->cachedSurfaces())
        m_top->prepareCachedSurfaces(m_stageMatrix);
    // A changed tree with surfaces of its own: a GPU frame refreshes them
    // first.
    if (needsCalc && m_player && m_player->cachedSurfaces())
        m_gpuVectorPending = true;
    // A frame that goes is painted over where it lies now.
    releaseFocusFrame();
    // calcTree returns at once for an unchanged tree.
    TransformState stage;
    stage.matrix = m_stageMatrix;
    stage.colorTransform = rootColorTransform;
    // The top is the tree's own root: its changes repaint what it covers.
    if (m_top)
        m_top->calcTree(stage, 0);
    needsCalc = false;
    // A frame that changed inside a surface reaches the stage as that
    // surface's change: the surfaces on the way are calculated again.
    if (refreshFocusFrame() && m_top)
        m_top->calcTree(stage, 0);
    // 5. List the rectangles that opaque content covers.
    collectCoveredRects();
}

void DisplayList::render()
{
    const DisplayContextEntry* entry = DisplayContextEntry::get();
    RenderTarget& target = *m_rootTarget;
    // 1. Mark the list as rendering.
    m_rendering = true;
    const FrameMarks marks(m_player);
    // 2. Surfaces waiting for a new cacheAsBitmapMatrix are painted
    // through it once the tree is calculated.
    calculate();
    refreshCacheMatrixSurfaces();
    // The platform's text input follows where the edited field now lies.
    reportTextFieldEditBounds();
    if (skipsUnreadPaint(entry, m_displayContext)) {
        for (int32_t i = 0; i < target.dirtyCount(); ++i) {
            m_unpaintedRects[m_unpaintedCount] = target.dirtyRect(i);
            m_unpaintedAreas[m_unpaintedCount] = target.dirtyArea(i);
            ++m_unpaintedCount;
            mergeDirtyRects(m_unpaintedCount >= RenderTarget::kMaxDirtyRects, m_unpaintedCount,
                m_unpaintedRects, m_unpaintedAreas);
        }
        target.clearDirty();
        m_rendering = false;
        return;
    }
    restoreUnpaintedRects();
    // 3. A refused frame draws nothing; the next draws everything.
    const int32_t scale = target.rasterScale() > 0 ? target.rasterScale() : 1;
    if (entry && m_displayContext && !entry->beginFrame(m_displayContext, scale)) {
        target.invalidateAll();
        m_rendering = false;
        return;
    }
    // 4, 5. One rectangle per update; the abort flag ends the frame after
    // the rectangle in progress.
    SRECT rects[RenderTarget::kMaxDirtyRects];
    const int32_t count = keptDirtyRects(target, rects);
    if (frameRenderer(entry, m_displayContext)) {
        // The compositor takes every rectangle in one update, also none.
        updateAndPaint(rects, count);
        for (int32_t i = 0; i < count; ++i)
            addPresentRect(rects[i]);
    } else {
        // A surface kept from frame to frame already shows, and has
        // committed, what a paint writes where nothing changed: each
        // rectangle is painted whole (cut up, the cuts would cross the
        // same edges on more rows) and only its changed pieces committed,
        // unless the pieces lie so far apart that painting them one by one
        // costs less.
        SRECT pieces[RenderTarget::kMaxPaintRects];
        int32_t first[RenderTarget::kMaxDirtyRects + 1] = {};
        const bool kept = entry && m_displayContext && entry->getContextKind
            && entry->getContextKind(m_displayContext) == kSoftwareContextKind
            && entry->retainsBackBuffer(m_displayContext);
        const bool cut = kept && changedPieces(target, rects, count, pieces, first);
        const bool outlined = m_player && m_player->redrawRegionsShown();
        for (int32_t i = 0; i < count; ++i) {
            SRECT* own = pieces + first[i];
            const int32_t pieceCount = first[i + 1] - first[i];
            PieceBoxes apart;
            if (cut && !outlined && piecesPaintedApart(rects[i], own, pieceCount, &apart) > 0) {
                for (int32_t b = 0; b < apart.count; ++b) {
                    const SRECT* inBox = own + apart.first[b];
                    const int32_t inCount = apart.first[b + 1] - apart.first[b];
                    if (inCount == 1 && inBox[0] == apart.boxes[b])
                        updateAndPaint(&apart.boxes[b], 1);
                    else
                        updateAndPaint(&apart.boxes[b], 1, inBox, inCount);
                }
            } else if (cut) {
                updateAndPaint(&rects[i], 1, own, pieceCount);
            } else {
                updateAndPaint(&rects[i], 1);
            }
            addPresentRect(rects[i]);
            if (m_player && m_player->abortFlag())
                break;
        }
    }
    // 6. The dirty rectangles are painted: forget them.
    target.clearDirty();
    // 7. The context's frame ends; the view presents it. A GPU frame's
    // glyph atlas is trimmed after it.
    if (entry && m_displayContext) {
        entry->endFrame(m_displayContext);
        GPURenderer2D* renderer = entry->getGPURenderer ? entry->getGPURenderer(m_displayContext) : nullptr;
        if (GlyphAtlasTrim trim = glyphAtlasTrim(); trim && renderer)
            trim(renderer);
    }
    // 8. Rendering is over.
    m_rendering = false;
}

void DisplayList::updateAndPaint(
    const SRECT* rects, int32_t count, const SRECT* changed, int32_t changedCount)
{
    const DisplayContextEntry* entry = DisplayContextEntry::get();
    const RasterFrameHooks* frame = rasterFrameHooks();
    RenderTarget& target = *m_rootTarget;
    PixelSurface* surface = target.pixelSurface();
    ScanlineRasterizer* raster = target.raster();
    if (!surface)
        return;
    // 1, 16. The whole update, GPU or software.
    const UpdateSpan span(m_player, rects, count);
    // The stage videos' pictures follow their rectangles, pan and zoom.
    if (m_view)
        if (const auto layout = stageVideoScriptHooks().layoutVideo)
            for (const StageVideoEntry* e = m_view->stageVideo().head; e; e = e->next)
                if (e->object)
                    layout(e->object, nullptr);
    if (GPURenderer2D* renderer = frameRenderer(entry, m_displayContext)) {
        paintGPU(renderer, surface, rects, count);
        return;
    }
    if (count <= 0)
        return;
    // 2. Hold the GPU lock for the paint, when the context has one.
    const bool held = entry && m_displayContext && entry->enterGPULock(m_displayContext, kPaintFrame);
    // 3. Union the rectangles into one update area.
    SRECT update = rects[0];
    for (int32_t i = 1; i < count; ++i)
        rectUnion(&update, update, rects[i]);
    const SurfaceRect area { update.xmin, update.xmax, update.ymin, update.ymax };
    // 4. A surface that cannot be locked abandons the update.
    if (surface->lock(&area)) {
        // 7. The clear colour: 0 on a transparent stage, else the
        // background word. Its unset value, -1, is opaque white, as is a
        // white set with its alpha byte; only 0 paints no background.
        const uint32_t clearColor = transparent ? 0u : uint32_t(m_backgroundColor);
        const bool background = clearColor != 0;
        const bool clear = transparent
            || (!background && entry && m_displayContext && entry->clearsDirtyArea(m_displayContext));
        if (clear || !frame || !raster) {
            // Without a raster the background is all a frame can show.
            if (clear || background)
                surface->fillRect(area, background ? 0xFF000000u | (clearColor & 0xFFFFFFu) : 0);
        }
        // The stage videos that show on a plane behind the stage: their
        // rectangles are painted again over transparent black, so that the
        // plane shows through wherever the tree leaves it uncovered.
        std::vector<SRECT> holes;
        const auto addHole = [&](const SRECT& r) {
            if (r.isEmpty() || update.isEmpty())
                return;
            const SRECT hole { std::max(r.xmin, update.xmin), std::min(r.xmax, update.xmax),
                std::max(r.ymin, update.ymin), std::min(r.ymax, update.ymax) };
            if (hole.xmin < hole.xmax && hole.ymin < hole.ymax)
                holes.push_back(hole);
        };
        if (m_view)
            for (const StageVideoEntry* e = m_view->stageVideo().head; e; e = e->next)
                if (e->shown)
                    addHole(e->pixelRect);
        // So does the Stage3D layer the display presents under the frame.
        if (SRECT stage3D; entry && m_displayContext && entry->directStage3DRect
            && entry->directStage3DRect(m_displayContext, &stage3D))
            addHole(stage3D);
        if (frame && raster) {
            // 5. Attach the raster to the surface and clip it to the rectangles.
            const int32_t scale = target.rasterScale();
            frame->attach(raster, surface, &update, scale);
            // The fills prepared this frame read whether they may smooth.
            if (frame->setQualityFlags)
                frame->setQualityFlags(raster, rasterFlags);
            frame->reset(raster);
            frame->setClipRects(raster, rects, count);
            // 10. Clear to the background colour.
            if (background)
                frame->setBackground(raster, clearColor & 0xFFFFFF, false);
            // 11. Render the tree under the stage's matrix and colour transform.
            if (m_top) {
                TransformState stage;
                stage.matrix = m_stageMatrix;
                stage.colorTransform = rootColorTransform;
                m_top->renderTree(raster, stage, 0, nullptr, false);
            }
            // 12. An abort during the tree pass paints nothing of it.
            if (m_player && m_player->abortFlag()) {
                frame->reset(raster);
            } else {
                // 13. The focus rectangle over the tree.
                RColor* focusFill = nullptr;
                REdge* focusBars = drawFocusRect(m_rootTarget, raster, &focusFill);
                if (m_player && m_player->redrawRegionsShown() && rasterRecordHooks()) {
                    // 14. The painted region outlined, then freed with the paint.
                    SRECT clip;
                    frame->clip(raster, &clip);
                    RColor* fill = nullptr;
                    REdge* outline = addRectOutline(clip, scale, redrawRegionColor, &fill);
                    frame->addShape(raster, outline, fill, 0);
                    frame->paint(raster);
                    rasterRecordHooks()->freeEdges(outline);
                    rasterRecordHooks()->freeColors(fill);
                } else {
                    frame->paint(raster);
                }
                // 15. Free the focus rectangle and the background, and detach the surface.
                freeFocusRect(focusBars, focusFill);
            }
            if (background)
                frame->releaseBackground(raster);
            if (!holes.empty() && m_top && !(m_player && m_player->abortFlag())) {
                const int32_t scale = target.rasterScale();
                for (const SRECT& hole : holes) {
                    frame->attach(raster, surface, &hole, scale);
                    frame->reset(raster);
                    frame->setClipRects(raster, &hole, 1);
                    frame->setBackground(raster, 0, true);
                    // The plane drawn in software lies under the tree.
                    const bool underlay = addVideoUnderlays(raster);
                    TransformState stage;
                    stage.matrix = m_stageMatrix;
                    stage.colorTransform = rootColorTransform;
                    m_top->renderTree(raster, stage, 0, nullptr, false);
                    frame->paint(raster);
                    if (underlay && frame->releasePlaneFills)
                        frame->releasePlaneFills(raster);
                    frame->releaseBackground(raster);
                }
            }
            frame->attach(raster, nullptr, nullptr, 0);
        }
        // Only the changed pieces go to the display: the rest of the
        // rectangle was painted as it was. A cleared or outlined rectangle
        // changed whole.
        const bool cleared = clear || (m_player && m_player->redrawRegionsShown()) || !frame || !raster;
        if (changedCount > 0 && !cleared) {
            surface->unlock(kDiscardCommit);
            for (int32_t i = 0; i < changedCount; ++i) {
                const SurfaceRect piece { changed[i].xmin, changed[i].xmax, changed[i].ymin,
                    changed[i].ymax };
                if (surface->lock(&piece))
                    surface->unlock();
            }
        } else {
            surface->unlock();
        }
    }
    // 16. Release the GPU lock.
    if (held)
        entry->leaveGPULock(m_displayContext);
}

bool DisplayList::addVideoUnderlays(ScanlineRasterizer* raster)
{
    const RasterFrameHooks* frame = rasterFrameHooks();
    const auto shown = stageVideoHooks().shownBitmap;
    if (!m_view || !frame || !frame->addPlaneRect || !shown)
        return false;
    StageVideoState& videos = m_view->stageVideo();
    if (!videos.softwarePlane)
        return false;
    const StageVideoEntry* e = videos.findByPlane(videos.softwarePlane);
    SBitmapCore* bitmap = e && e->shown && !e->pixelRect.isEmpty() ? shown(videos.softwarePlane) : nullptr;
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return false;
    const int32_t source[4] = { 0, bitmap->getWidth(), 0, bitmap->getHeight() };
    frame->addPlaneRect(raster, e->pixelRect, source, bitmap);
    return true;
}

void DisplayList::paintGPU(GPURenderer2D* renderer, PixelSurface* surface, const SRECT* rects, int32_t count)
{
    const GPUNodeHooks* hooks = gpuNodeHooks();
    const DisplayContextEntry* entry = DisplayContextEntry::get();
    const int32_t scale = m_rootTarget->rasterScale() > 0 ? m_rootTarget->rasterScale() : 1;
    // The clear colour as in software; a refused frame draws nothing.
    const uint32_t word = transparent ? 0u : uint32_t(m_backgroundColor);
    const uint32_t clearColor = word != 0 ? 0xFF000000u | (word & 0xFFFFFFu) : 0u;
    // The root surface's compositing face is what the frame draws into.
    IGPUCompositing* g = getGPUCompositing();
    SRECT update = count > 0 ? rects[0] : SRECT {};
    for (int32_t i = 1; i < count; ++i)
        rectUnion(&update, update, rects[i]);
    if (g) {
        g->makeCurrent();
        setCompositingTarget(g, count > 0 ? &update : nullptr);
    }
    if (!hooks->beginFrame(renderer, surface, rects, count, clearColor, scale))
        return;
    // The stage videos that show on a plane behind the stage: the frame's
    // clear covered them with the background (or kept what was drawn
    // there), so their parts of the painted rectangles go back to
    // transparent black before the tree draws over them. Each rectangle
    // on its own: their union may hold pixels this frame does not paint
    // again.
    if (g && m_view)
        for (const StageVideoEntry* e = m_view->stageVideo().head; e; e = e->next) {
            if (!e->shown || e->pixelRect.isEmpty())
                continue;
            for (int32_t i = 0; i < count; ++i) {
                const SRECT& r = e->pixelRect;
                const SurfaceRect hole { std::max(r.xmin, rects[i].xmin), std::min(r.xmax, rects[i].xmax),
                    std::max(r.ymin, rects[i].ymin), std::min(r.ymax, rects[i].ymax) };
                if (hole.xmin < hole.xmax && hole.ymin < hole.ymax)
                    g->clearRect(hole, 0);
            }
        }
    // The Stage3D layer the display draws itself, under the tree, over the
    // background: where the tree leaves the stage transparent it shows.
    if (entry && m_displayContext && entry->gpuCompositeDone && count > 0)
        entry->gpuCompositeDone(m_displayContext);
    TransformState stage;
    stage.matrix = m_stageMatrix;
    stage.colorTransform = rootColorTransform;
    // The GPU vector pre-pass: every cached surface painted before the tree
    // draws from them.
    if (m_top && g && m_gpuVectorPending && m_rendering && m_player && m_player->cachedSurfaces()
        && count > 0) {
        VHgc::TelemetrySpan span(CorePlayer::telemetryOf(m_player), ".rend.calc.gpuvec");
        m_top->refreshCachedSurfacesGPU(g, stage);
        m_gpuVectorPending = false;
    }
    if (m_top)
        m_top->renderTreeGPU(renderer, stage, scale);
    drawFocusRectGPU(m_rootTarget, g);
    // The painted area outlined a pixel wide inside its edges, as the
    // software frame outlines its raster's clip.
    if (g && count > 0 && !update.isEmpty() && m_player && m_player->redrawRegionsShown()
        && !m_player->abortFlag())
        g->drawRectOutline(
            SurfaceRect { update.xmin, update.xmax, update.ymin, update.ymax }, redrawRegionColor, 1);
    hooks->endFrame(renderer, surface);
}

bool DisplayList::skipsUnreadPaint(const DisplayContextEntry* entry, DisplayContext* context) const
{
    // What a skipped paint leaves is the surface of the last frame painted
    // and the rectangles it did not paint: only a surface kept from frame
    // to frame can take that. A GPU frame's or another context's output is
    // not known to be unread.
    return framesUnread && entry && context && !frameRenderer(entry, context) && entry->getContextKind
        && entry->getContextKind(context) == kSoftwareContextKind && entry->retainsBackBuffer(context);
}

void DisplayList::restoreUnpaintedRects()
{
    for (int32_t i = 0; i < m_unpaintedCount; ++i)
        m_rootTarget->invalidateRect(m_unpaintedRects[i], false);
    m_unpaintedCount = 0;
}

RenderTarget* DisplayList::focusFrameTarget(SObject** framed, SRECT* shown, SRECT* area) const
{
    *shown = shownFocusRect(framed);
    RenderTarget* into = shown->isEmpty() ? nullptr : (*framed)->renderTarget();
    *area = into ? *shown : SRECT();
    if (into && into != m_rootTarget) {
        const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed();
        *area = hooks && hooks->rectThroughCaches ? hooks->rectThroughCaches(*framed, *shown) : SRECT();
        if (area->isEmpty())
            into = nullptr;
    }
    return into;
}

void DisplayList::eraseFocusFrame(bool beforeCalc)
{
    if (!m_drawnFocusTarget)
        return;
    m_drawnFocusTarget->invalidateRect(m_drawnFocusArea, true);
    // The surface's node is calculated again, so that its change reaches
    // the stage: before the calc pass, whose moves of the surface take
    // what it is to paint again along, or in a pass of its own after it.
    // A surface whose node went went with it.
    SObject* host = weakTarget(m_drawnFocusHost);
    if (host && host->ownTarget() == m_drawnFocusTarget) {
        host->markAncestorsDirty();
        host->addFlags(SObject::kDescendantChanged);
        if (!beforeCalc)
            m_focusFrameInSurface = true;
    }
    forgetFocusFrame();
}

void DisplayList::releaseFocusFrame()
{
    SObject* framed = nullptr;
    SRECT shown, area;
    RenderTarget* into = focusFrameTarget(&framed, &shown, &area);
    if (!(into == m_drawnFocusTarget && area == m_drawnFocusArea))
        eraseFocusFrame(true);
}

bool DisplayList::refreshFocusFrame()
{
    // The focus rectangle is drawn over the tree of the target its node
    // draws into, outside any node's area: where it was and where it goes
    // are painted again when it moves, hides or goes. Inside a surface it
    // is where the surface shows the node (through the surfaces' offsets,
    // or into a 3D node's own space); a surface that moves takes it along
    // unpainted.
    m_focusFrameInSurface = false;
    SObject* framed = nullptr;
    SRECT shown, area;
    RenderTarget* into = focusFrameTarget(&framed, &shown, &area);
    if (!(into == m_drawnFocusTarget && area == m_drawnFocusArea)) {
        eraseFocusFrame(false);
        // The node whose surface the frame is drawn into.
        SObject* host = nullptr;
        if (into && into != m_rootTarget)
            for (host = framed->parent(); host && host->ownTarget() != into; host = host->parent()) { }
        if (into) {
            into->invalidateRect(area, true);
            if (into != m_rootTarget) {
                framed->markAncestorsDirty();
                m_focusFrameInSurface = true;
            }
        }
        RenderTarget::assign(m_drawnFocusTarget, into);
        m_drawnFocusArea = area;
        setWeak(m_drawnFocusHost, host);
    }
    m_drawnFocusRect = into ? shown : SRECT();
    return m_focusFrameInSurface;
}

void DisplayList::forgetFocusFrame()
{
    RenderTarget::assign(m_drawnFocusTarget, nullptr);
    m_drawnFocusArea = SRECT();
    m_drawnFocusRect = SRECT();
    setWeak(m_drawnFocusHost, nullptr);
}

SRECT DisplayList::shownFocusRect(SObject** framed) const
{
    // The focused node's rectangle, else the keyboard's highlight of a
    // button or clip. A focused text field shows its caret and selection
    // instead: the rectangle kept for it says where it lies (the soft
    // keyboard keeps it in view), not a frame to draw.
    SObject* node = focusNode();
    const bool field = node && node->characterType() == CharacterDefinition::kEditText;
    const SRECT focused = field ? SRECT() : framedRect(*this, node, focusRect);
    if (!focused.isEmpty()) {
        if (framed)
            *framed = node;
        return focused;
    }
    SObject* highlighted = buttonFocus();
    const SRECT shown = framedRect(*this, highlighted, focusRectBounds);
    if (framed)
        *framed = shown.isEmpty() ? nullptr : highlighted;
    return shown;
}

REdge* DisplayList::drawFocusRect(const RenderTarget* target, ScanlineRasterizer* raster, RColor** fill) const
{
    const RasterFrameHooks* frame = rasterFrameHooks();
    *fill = nullptr;
    if (!target || target != m_drawnFocusTarget || m_drawnFocusArea.isEmpty() || !frame
        || !rasterRecordHooks())
        return nullptr;
    const int32_t scale = target->rasterScale() > 0 ? target->rasterScale() : 1;
    REdge* bars = addRectOutline(m_drawnFocusArea, kFocusRectWidth * scale, kFocusRectColor, fill);
    frame->addShape(raster, bars, *fill, 0);
    return bars;
}

void DisplayList::freeFocusRect(REdge* bars, RColor* fill)
{
    if (!bars || !rasterRecordHooks())
        return;
    rasterRecordHooks()->freeEdges(bars);
    rasterRecordHooks()->freeColors(fill);
}

void DisplayList::drawFocusRectGPU(const RenderTarget* target, IGPUCompositing* g, int32_t scale) const
{
    if (!g || !target || target != m_drawnFocusTarget || m_drawnFocusArea.isEmpty()
        || (m_player && m_player->abortFlag()))
        return;
    if (scale <= 0)
        scale = target->rasterScale() > 0 ? target->rasterScale() : 1;
    const SRECT r = scale != 1 ? rectDivideByScale(m_drawnFocusArea, scale) : m_drawnFocusArea;
    g->drawRectOutline(SurfaceRect { r.xmin, r.xmax, r.ymin, r.ymax }, kFocusRectColor, kFocusRectWidth);
}

void DisplayList::addPresentRect(const SRECT& rect)
{
    // 1. A fifth forces the cheapest merge.
    if (m_presentCount == 4)
        mergeDirtyRects(true, m_presentCount, m_presentRects, m_presentAreas);
    if (m_presentCount > 3)
        return;
    // 2. Clipped to what the view shows.
    SRECT r = rect;
    if (PixelSurface* surface = m_rootTarget->pixelSurface()) {
        r.xmin = std::max(r.xmin, 0);
        r.ymin = std::max(r.ymin, 0);
        r.xmax = std::min(r.xmax, surface->width());
        r.ymax = std::min(r.ymax, surface->height());
    }
    // And to the view's clip, once the view has one.
    if (m_view) {
        SRECT clip;
        m_view->getViewClip(&clip);
        if (!clip.isEmpty()) {
            r.xmin = std::max(r.xmin, clip.xmin);
            r.ymin = std::max(r.ymin, clip.ymin);
            r.xmax = std::min(r.xmax, clip.xmax);
            r.ymax = std::min(r.ymax, clip.ymax);
        }
    }
    if (r.isEmpty() || r.xmin >= r.xmax || r.ymin >= r.ymax)
        return;
    // 3. Keep the clipped rectangle and its area.
    m_presentRects[m_presentCount] = r;
    m_presentAreas[m_presentCount] = rectArea(r);
    ++m_presentCount;
}

int32_t DisplayList::getPresentRects(SRECT out[4])
{
    calculate();
    const RenderTarget& target = *m_rootTarget;
    for (int32_t i = 0; i < target.dirtyCount(); ++i)
        if (!target.dirtyRect(i).isEmpty())
            addPresentRect(rectDivideByScale(target.dirtyRect(i), target.rasterScale()));
    normaliseDirtyRects(m_presentCount, m_presentRects, m_presentAreas);
    std::copy(m_presentRects, m_presentRects + m_presentCount, out);
    return m_presentCount;
}

ScanlineRasterizer* DisplayList::swapRaster(ScanlineRasterizer* raster)
{
    return m_rootTarget ? m_rootTarget->swapRaster(raster) : nullptr;
}

void DisplayList::freeRenderCaches()
{
    if (m_top)
        m_top->freeSubtreeEdges();
}
