// render/bitmap/bitmapdata/BitmapDataDraw.cpp
#include "render/bitmap/bitmapdata/BitmapDataDraw.h"

#include "player/core/CorePlayer.h"
#include "player/display/BlendEntry.h"
#include "player/display/BlendMode.h"
#include "player/display/DisplayList.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/DrawAccess.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/filters/FilterList.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "runtime/gc/FatalErrors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>

namespace {

std::atomic<NodeFilterLookup> g_filterLookup { nullptr };

// Twips to pixels, outward.
SRECT twipsToPixels(const SRECT& r)
{
    auto down = [](int32_t v) { return int32_t(std::floor(v / 20.0)); };
    auto up = [](int32_t v) { return int32_t(std::ceil(v / 20.0)); };
    return SRECT { down(r.xmin), up(r.xmax), down(r.ymin), up(r.ymax) };
}

SRECT intersect(const SRECT& a, const SRECT& b)
{
    const SRECT r { std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin),
        std::min(a.ymax, b.ymax) };
    return r.xmin < r.xmax && r.ymin < r.ymax ? r : SRECT {};
}

// The drawing matrix (twips to twips) as twips to raster units at scale.
MATRIX toRasterUnits(const MATRIX& m, int32_t scale)
{
    MATRIX out = m;
    const double k = scale * 0.05;
    out.set(saturateDoubleToInt32(double(m.tx) * scale / 20.0),
        saturateDoubleToInt32(double(m.ty) * scale / 20.0), m.getA() * k, m.getB() * k, m.getC() * k,
        m.getD() * k);
    return out;
}

// What drawDisplayObject changes on the node for the duration: a 3D node
// is drawn facing the eye, as a 2D node is drawn untransformed.
struct NodeState {
    MATRIX matrix;
    ColorTransform colorTransform;
    uint8_t blendMode = 1;
    bool visible = true;
    bool had3D = false;
    Matrix3D local3D;
    bool decompositionValid = true;
    std::optional<PerspectiveProjection> projection;
};

NodeState takeNodeState(SObject* node)
{
    NodeState saved;
    saved.matrix = node->matrix;
    saved.colorTransform = node->colorTransform();
    saved.blendMode = node->blendMode();
    saved.visible = node->hasFlag(SObject::kVisible);
    node->matrix = MATRIX {};
    node->setColorTransform(ColorTransform {});
    node->setBlendMode(1);
    node->setFlag(SObject::kVisible, true);
    if (SurfaceTransform3D* record = node->transform3D()) {
        saved.had3D = true;
        saved.local3D = record->local;
        saved.decompositionValid = record->decompositionValid;
        record->local = Matrix3D::identity();
    }
    if (const PerspectiveProjection* own = node->ownProjection())
        saved.projection = *own;
    return saved;
}

void putNodeState(SObject* node, const NodeState& saved)
{
    node->matrix = saved.matrix;
    node->setColorTransform(saved.colorTransform);
    node->setBlendMode(saved.blendMode);
    node->setFlag(SObject::kVisible, saved.visible);
    if (SurfaceTransform3D* record = node->transform3D(); record && saved.had3D) {
        record->local = saved.local3D;
        record->decompositionValid = saved.decompositionValid;
    }
    // A projection made for the drawing goes; the node's own comes back as
    // it was.
    if (!saved.projection)
        node->setOwnProjection(nullptr);
    else if (PerspectiveProjection* own = node->ownProjection())
        *own = *saved.projection;
}

// A node without a projection of its own is drawn under one centred on
// the clip (its 3D descendants project around the bitmap's middle), when
// the clip's sizes in twips and raster units fit.
void centreProjectionOnClip(SObject* node, const SRECT& clip, int32_t scale)
{
    const int64_t width = int64_t(clip.xmax) - clip.xmin;
    const int64_t height = int64_t(clip.ymax) - clip.ymin;
    const int64_t most = std::max<int64_t>(20, scale) * std::max(width, height);
    if (node->ownProjection() || clip.isEmpty() || width <= 0 || height <= 0 || most > INT32_MAX)
        return;
    node->setOwnProjection(new PerspectiveProjection(
        PerspectiveProjection::forMovieRoot(PerspectiveProjection::kDefaultFieldOfViewDegrees, float(scale),
            SRECT { 0, int32_t(width * 20), 0, int32_t(height * 20) }, MATRIX::identity())));
}

// A 3D node's projection made to serve the bitmap's raster: its pixel
// centre where the drawing matrix (twips to raster units) puts it, the
// identity as its viewport. The node's own record was saved and comes back
// afterwards; one made for the drawing is centred on the clip already.
void fitProjectionToDrawing(
    PerspectiveProjection* projection, const MATRIX& drawing, int32_t scale, const SRECT& stage)
{
    const Matrix3D placed = Matrix3D::fromMatrix(drawing, 1);
    const Vector4 centre = placed.transform(projection->centreX * 20, projection->centreY * 20, 0, 1);
    projection->rasterFactor = float(scale);
    projection->centreRasterX = centre.x;
    projection->centreRasterY = centre.y;
    projection->computed = false;
    const int64_t width = stage.isEmpty() ? 0 : int64_t(stage.xmax) - stage.xmin;
    const int64_t height = stage.isEmpty() ? 0 : int64_t(stage.ymax) - stage.ymin;
    projection->recompute(saturateInt32(width), saturateInt32(height), float(scale), MATRIX::identity());
}

// Grows area (pixels) by each filter's outward extent; false when one
// cannot say.
bool growByFilters(const FilterList* filters, SRECT* area)
{
    // Every filter a list holds is a bitmap filter.
    for (ListedFilter* listed = filters ? filters->first() : nullptr; listed; listed = listed->nextFilter) {
        const auto* filter = static_cast<const SBitmapFilter*>(listed);
        SurfaceRect in { area->xmin, area->xmax, area->ymin, area->ymax }, out;
        if (!filter->generateRect(in, in, &out, 1, FilterScale {}))
            return false;
        *area = SRECT { out.xmin, out.xmax, out.ymin, out.ymax };
    }
    return true;
}

} // namespace

void registerNodeFilterLookup(NodeFilterLookup lookup)
{
    g_filterLookup.store(lookup);
}

void drawBitmapData(BitmapDataCore* receiver, BitmapDataCore* source, const BitmapDrawState& state,
    const SRECT& clip, bool smoothing, int32_t rasterScale, bool temporaryLevels)
{
    if (!receiver->pixelsValid())
        return;
    // 1. The source's bounds in twips under the drawing matrix.
    SRECT bounds { 0, source->getWidth() * 20, 0, source->getHeight() * 20 };
    SRECT moved;
    state.matrix.transformRect(bounds, &moved);
    const SRECT area = intersect(twipsToPixels(moved), clip);
    // Smoothing and rounding may reach a pixel past the area: the ink takes
    // the clip.
    receiver->widenInk(clip.xmin, clip.xmax, clip.ymin, clip.ymax);
    // 2, 3. Draw the source's cached core, or a temporary one over its pixels.
    if (SBitmapCore* backing = source->backing()) {
        // In use: the cache keeps it longest.
        if (BitmapCacheItem* item = backing->cacheItem(); item && item->isListed())
            item->touch();
        drawBitmapCoreToSurface(
            receiver->player(), receiver->surface(), backing, state, clip, smoothing, rasterScale);
    } else if (source->pixelsValid()) {
        // A temporary core over the source's pixels; it builds half-size
        // levels only for content that asks for them.
        SBitmapCore wrapper;
        wrapper.initFromSurface(source->surface(), source->getWidth(), source->getHeight());
        if (temporaryLevels)
            wrapper.allowHalfLevels();
        drawBitmapCoreToSurface(
            receiver->player(), receiver->surface(), &wrapper, state, clip, smoothing, rasterScale);
        wrapper.destroyLevels();
    }
    // 4. Mark the drawn area changed.
    if (!area.isEmpty())
        receiver->markChanged(area, true);
}

int32_t drawDisplayObject(BitmapDataCore* receiver, SecurityContext* context, SObject* node,
    const BitmapDrawState& state, const SRECT& clip, DrawAccessError* violation, int32_t rasterScale,
    bool best, bool linear)
{
    // 1. Check the caller may read every node; refuse trees too large to record.
    const int32_t count = checkDrawAccess(context, node, violation);
    if (count < 0)
        return kDrawSandboxViolation;
    if (count > kMaxDrawNodes)
        VHgc::abortTooLargeAllocation();
    // What the nodes paint may reach past the area marked below (a filter
    // that cannot say its extent marks none): the ink takes the clip.
    receiver->widenInk(clip.xmin, clip.xmax, clip.ymin, clip.ymax);
    CorePlayer* player = receiver->player();
    // 2. Count the draw as busy time for as long as it runs.
    struct BusySection {
        CorePlayer* player;
        explicit BusySection(CorePlayer* p)
            : player(p)
        {
            if (player)
                player->adjustBusyNesting(false);
        }
        ~BusySection()
        {
            if (player)
                player->adjustBusyNesting(true);
        }
    } busy(player);
    // 3. Find the display list to draw through; nothing to do without one or without pixels.
    DisplayList* list = node->displayList();
    if (!list && player)
        list = player->mainDisplayList();
    if (!list || !receiver->pixelsValid())
        return 0;
    // 4. Choose the raster scale and take the matrix into raster units.
    const int32_t scale = rasterScale > 0 ? rasterScale : DisplayList::getRasterScale(list, player);
    const MATRIX drawing = toRasterUnits(state.matrix, scale);
    // 5. Bring the list's layout up to date.
    list->calculate();
    // 6. Save the node's own state, restored at the end.
    const NodeState saved = takeNodeState(node);
    // 7. Draw only when the subtree has bounds.
    const SRECT bounds = node->getTreeBounds(MATRIX {}, true);
    if (!bounds.isEmpty()) {
        // 8. Save each node's draw state and set up a rasterizer over the receiver.
        auto records = std::vector<SavedDrawState>(size_t(count));
        saveDrawState(node, records.data());
        ScanlineRasterizer raster(player ? player->globals() : nullptr, player);
        raster.attach(receiver->surface(), &clip, scale);
        raster.reset();
        // The receiver's pixels are the backdrop, not white.
        raster.setKeepDestination(true);
        const uint32_t mode = rasterScale < 0 ? list->rasterFlags : scale == 1 ? 0 : best ? 5 : 1;
        raster.setQualityFlags(mode);
        raster.setLinearLight(linear);
        // 8. The subtree draws into the list's root target, which records
        // nothing of it and reports the bitmap's format for the duration.
        RenderTarget* root = list->rootTarget();
        const bool rootTracked = !root->noDirtyTracking;
        const uint32_t rootFormat = root->surfaceFormat();
        root->noDirtyTracking = true;
        root->setSurfaceFormat(receiver->surface()->format());
        RenderTarget* ownTarget = nullptr;
        RenderTarget::assign(ownTarget, node->renderTarget());
        node->setRenderTarget(root);
        // 9. Fit the projection to the drawing, or centre it on the clip.
        if (saved.projection)
            fitProjectionToDrawing(node->ownProjection(), drawing, scale, node->movieStageRect());
        else
            centreProjectionOnClip(node, clip, scale);
        // 10. The subtree is drawn from the drawing matrix instead of its
        // parent's, as if it had none; every node is recomputed for it.
        SObject* parent = node->cutParentLink();
        // The 3D chains of the subtree are laid out in the bitmap, under the
        // drawing and the projection made to serve it, as a stage of the
        // bitmap's size would lay them out: a 3D node's chain starts at the
        // node (its 3D descendants draw turned as they are, facing the eye
        // only where the node itself does), a 2D node's at each 3D node
        // below it. The stage's layouts are not used here.
        const bool laidOut3D
            = node->ownProjection() && node->layout3DTreeInto(node->ownProjection(), drawing);
        TransformState top;
        top.matrix = drawing;
        top.colorTransform = state.colorTransform;
        node->calcTree(top, SObject::kContentChanged);
        if (player)
            ++player->drawIntoBitmapNesting;
        // The drawing's blend mode is a group around the whole subtree.
        TransformState drawn = top;
        BlendEntry group;
        if (state.blendMode > kBlendNormal) {
            group.mode = uint8_t(state.blendMode);
            group.layer = newBlendLayer(&raster);
            drawn.blend = &group;
        }
        node->renderTree(&raster, drawn, 0, nullptr, false);
        if (player)
            --player->drawIntoBitmapNesting;
        raster.paint();
        raster.attach(nullptr, nullptr, 0);
        // 11. Reattach the node to its parent and give the root target back its settings.
        node->restoreParentLink(parent);
        node->setRenderTarget(ownTarget);
        RenderTarget::assign(ownTarget, nullptr);
        root->noDirtyTracking = !rootTracked;
        root->setSurfaceFormat(rootFormat);
        // 11. Render data built here is in the bitmap's units: the stage
        // builds its own afresh.
        restoreDrawState(node, records.data());
        node->freeSubtreeEdges();
        // The changed area: a 3D node's as its chain was projected, else
        // its bounds under the drawing matrix with those of the 3D chains
        // below it, which may reach past them.
        SRECT moved;
        SRECT projected;
        const bool measured3D = laidOut3D && node->get3DTreeBounds(&projected);
        if (measured3D && node->is3DActive()) {
            moved = projected;
        } else {
            drawing.transformRect(bounds, &moved);
            if (measured3D)
                rectUnion(&moved, moved, projected);
        }
        // The layout was the bitmap's: nothing on the stage uses it, and
        // the stage's next pass lays the chain out again.
        if (laidOut3D)
            node->forget3DLayouts();
        SRECT area { moved.xmin / scale, (moved.xmax + scale - 1) / scale, moved.ymin / scale,
            (moved.ymax + scale - 1) / scale };
        const FilterList* filters = g_filterLookup.load() ? g_filterLookup.load()(node) : nullptr;
        if (growByFilters(filters, &area)) {
            area = intersect(area, clip);
            if (!area.isEmpty())
                receiver->markChanged(area, true);
        }
    }
    // 12. Restore the node's state and have it redraw on the stage.
    putNodeState(node, saved);
    node->invalidate(SObject::kContentChanged);
    return 0;
}
