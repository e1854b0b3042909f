// player/display/SObject3DLayout.cpp: the 3D layout pass that runs before
// each calc pass while a display list holds 3D content. Each projection
// record is made to serve the list's raster, centred where its pixel centre
// lies, and every 3D node below it gets its world matrix, the rectangle its
// surface covers, its projected polygon and the perspective mapping that
// draws it.
//
// World matrices are in the raster units of the list's root target with
// the stage's view left out: the projection maps through the view itself
// (its viewport), as the hit tests and point conversions that ask
// `getMatrix3D` expect. A point at depth 0 projects onto where the node's
// 2D placement puts it.
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/movie/CharacterDefinition.h"

#include <vector>

namespace {

// Pixels of margin around a surface's content: anti-aliased edges and the
// perspective sampler's neighbours stay inside.
constexpr int32_t kSurfaceMarginTwips = 40;

bool isMovieRoot(const SObject* node)
{
    const int32_t kind = node->characterType();
    return kind == CharacterDefinition::kMovieRoot || kind == CharacterDefinition::kLoadedMovieRoot;
}

// The stage's view the projections of node's list map through (the
// identity without a list).
MATRIX viewOf(const SObject* node)
{
    const DisplayList* list = node->displayList();
    return list ? list->getProjectionViewMatrix() : MATRIX::identity();
}

// A layout's raster: its stage matrix and the view its projection maps
// through, which the world matrices leave out.
struct LayoutRaster {
    MATRIX stageMatrix;
    MATRIX view;
};

// The node's 2D placement into the root raster: its matrix, each
// ancestor's, then the stage matrix.
MATRIX rasterPlacementOf(const SObject* node, const MATRIX& stageMatrix)
{
    MATRIX composed = node->matrix;
    for (const SObject* parent = node->parent(); parent; parent = parent->parent()) {
        MATRIX outer = parent->matrix; // concat may change its operands' form
        MATRIX::concat(composed, outer, &composed);
    }
    MATRIX stage = stageMatrix;
    MATRIX::concat(composed, stage, &composed);
    return composed;
}

// The same placement with the view undone: what world matrices and
// projection centres are built from.
MATRIX placementOf(const SObject* node, const MATRIX& stageMatrix, const MATRIX& view)
{
    MATRIX composed = rasterPlacementOf(node, stageMatrix);
    MATRIX undoView;
    if (view.invert(&undoView, nullptr)) {
        MATRIX placed = composed;
        MATRIX::concat(placed, undoView, &composed);
    }
    return composed;
}

// What a 3D node's surface holds, in its own space (twips): its content
// and that of its 2D descendants; 3D children draw through surfaces of
// their own.
SRECT flatContentBounds(const SObject* node, const MATRIX& m)
{
    SRECT bounds;
    const SRECT local = node->getLocalBounds(1);
    if (!local.isEmpty())
        m.transformRect(local, &bounds);
    for (const SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->is3DActive())
            continue;
        MATRIX own = child->matrix;
        MATRIX outer = m;
        MATRIX combined;
        MATRIX::concat(own, outer, &combined);
        rectUnion(&bounds, bounds, flatContentBounds(child, combined));
    }
    return bounds;
}

// Out to whole pixels, then the margin.
SRECT surfaceRectOf(const SRECT& content)
{
    if (content.isEmpty())
        return content;
    const auto down = [](int32_t v) { return int32_t((int64_t(v) - ((int64_t(v) % 20 + 20) % 20))); };
    const auto up = [&](int32_t v) { return int32_t(-int64_t(down(-v))); };
    const auto widened = [](int64_t v) { return saturateInt32(v); };
    return SRECT { widened(int64_t(down(content.xmin)) - kSurfaceMarginTwips),
        widened(int64_t(up(content.xmax)) + kSurfaceMarginTwips),
        widened(int64_t(down(content.ymin)) - kSurfaceMarginTwips),
        widened(int64_t(up(content.ymax)) + kSurfaceMarginTwips) };
}

// One node of the layout; parentWorld is the world matrix of the 3D node
// above (none where a chain starts).
void layoutNode(
    SObject* node, PerspectiveProjection* projection, const LayoutRaster& raster, const Matrix3D* parentWorld)
{
    SurfaceTransform3D* record = node->is3DActive() ? node->transform3D() : nullptr;
    if (!record) {
        for (SObject* child = node->firstChild(); child; child = child->nextSibling())
            layoutNode(child, projection, raster, nullptr);
        return;
    }
    if (parentWorld) {
        record->layoutBelow(*parentWorld);
    } else {
        // The chain starts here: the 2D placement of what holds it.
        const SObject* holder = node->parent() ? node->parent() : node;
        const Matrix3D base = SurfaceTransform3D::chainBase(
            placementOf(holder, raster.stageMatrix, raster.view), projection->rasterFactor, *projection);
        record->world = Matrix3D::multiply(base, record->local);
    }
    record->contentRect = surfaceRectOf(flatContentBounds(node, MATRIX::identity()));
    record->surfaceRect = record->contentRect;
    // A node filtering its own surface draws the filtered one, larger than
    // its content, but is hit only on its content.
    const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed();
    SRECT hitBounds;
    const bool filtered = hooks && hooks->filterRoom3D && !record->contentRect.isEmpty()
        && hooks->filterRoom3D(node, &record->surfaceRect)
        && record->projectBounds(projection, record->contentRect, hitBounds, false);
    SRECT bounds;
    if (!record->projectBounds(projection, record->surfaceRect, bounds, true) || bounds.isEmpty()
        || bounds.xmin == bounds.xmax) {
        // Edge-on, behind the eye or empty: nothing to draw.
        record->vertexCount = 0;
        bounds.setEmpty();
    }
    if (filtered)
        record->projectedBounds = hitBounds;
    record->bounds = bounds;
    record->placement = rasterPlacementOf(node, raster.stageMatrix);
    record->settleLayout();
    record->laidOut = true;
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        layoutNode(child, projection, raster, &record->world);
}

void forgetLayouts(SObject* top)
{
    std::vector<SObject*> pending { top };
    while (!pending.empty()) {
        SObject* at = pending.back();
        pending.pop_back();
        if (SurfaceTransform3D* record = at->transform3D())
            record->laidOut = false;
        for (SObject* child = at->firstChild(); child; child = child->nextSibling())
            pending.push_back(child);
    }
}

bool has3DBelow(const SObject* node)
{
    for (const SObject* child = node->firstChild(); child; child = child->nextSibling())
        if (child->is3DActive() || has3DBelow(child))
            return true;
    return false;
}

void prepareNode(SObject* node, const MATRIX& stageMatrix, float factor, CorePlayer* player)
{
    PerspectiveProjection* projection = node->ownProjection();
    if (!projection && isMovieRoot(node) && has3DBelow(node))
        projection = node->makeDefaultPerspective(player);
    if (projection) {
        node->fitProjectionToRaster(projection, stageMatrix, factor);
        node->layout3DChildren(projection, node->movieStageRect(), stageMatrix);
    }
    // A projection further down serves the 3D nodes below it; it lays
    // them out again after this one.
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        prepareNode(child, stageMatrix, factor, player);
}

// The projection made to serve raster at factor: its raster centre where
// owner's placement puts its pixel centre, sized for owner's movie stage.
void fitToRaster(SObject* owner, PerspectiveProjection* projection, const LayoutRaster& raster, float factor)
{
    projection->rasterFactor = factor;
    // The pixel centre is in the owner's space; the raster centre is where
    // the owner's placement puts it.
    const Matrix3D placed = Matrix3D::fromMatrix(placementOf(owner, raster.stageMatrix, raster.view), 1);
    const Vector4 centre = placed.transform(projection->centreX * 20, projection->centreY * 20, 0, 1);
    projection->centreRasterX = centre.x;
    projection->centreRasterY = centre.y;
    projection->computed = false;
    const SRECT stageRect = owner->movieStageRect();
    const int64_t width = stageRect.isEmpty() ? 0 : int64_t(stageRect.xmax) - stageRect.xmin;
    const int64_t height = stageRect.isEmpty() ? 0 : int64_t(stageRect.ymax) - stageRect.ymin;
    // The world matrices leave the view to the projection.
    projection->recompute(saturateInt32(width), saturateInt32(height), factor, raster.view);
}

// The 3D nodes below owner laid out under its projection.
void layoutChildrenUnder(
    SObject* owner, PerspectiveProjection* projection, const SRECT& stageRect, const LayoutRaster& raster)
{
    const int64_t width = stageRect.isEmpty() ? 0 : int64_t(stageRect.xmax) - stageRect.xmin;
    const int64_t height = stageRect.isEmpty() ? 0 : int64_t(stageRect.ymax) - stageRect.ymin;
    // The world matrices leave the view to the projection.
    projection->recompute(saturateInt32(width), saturateInt32(height), projection->rasterFactor, raster.view);
    projection->nearestDepth = projection->farthestDepth = 0;
    for (SObject* child = owner->firstChild(); child; child = child->nextSibling())
        layoutNode(child, projection, raster, nullptr);
}

// In a raster of their own too, a projection below node serves the 3D
// nodes below it as on the stage: fitted to that raster, it lays them out
// again after the one above.
void layoutUnderNestedProjections(SObject* node, const LayoutRaster& raster, float factor)
{
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        PerspectiveProjection* projection = child->ownProjection();
        if (!projection && isMovieRoot(child) && has3DBelow(child))
            projection = child->makeDefaultPerspective(nullptr);
        if (projection) {
            fitToRaster(child, projection, raster, factor);
            layoutChildrenUnder(child, projection, child->movieStageRect(), raster);
        }
        layoutUnderNestedProjections(child, raster, factor);
    }
}

} // namespace

void SObject::prepareCachedSurfaces(const MATRIX& stageMatrix)
{
    DisplayList* list = displayList();
    const RenderTarget* root = list ? list->rootTarget() : m_renderTarget;
    const float factor = float(root && root->rasterScale() > 0 ? root->rasterScale() : 1);
    forgetLayouts(this);
    prepareNode(this, stageMatrix, factor, root ? root->player() : nullptr);
}

void SObject::fitProjectionToRaster(
    PerspectiveProjection* projection, const MATRIX& stageMatrix, float factor)
{
    fitToRaster(this, projection, LayoutRaster { stageMatrix, viewOf(this) }, factor);
}

void SObject::layout3DChildren(
    PerspectiveProjection* projection, const SRECT& stageRect, const MATRIX& stageMatrix)
{
    if (projection)
        layoutChildrenUnder(this, projection, stageRect, LayoutRaster { stageMatrix, viewOf(this) });
}

bool SObject::layout3DTreeInto(PerspectiveProjection* projection, const MATRIX& placement)
{
    forgetLayouts(this);
    if (!projection || (!is3DActive() && !has3DBelow(this)))
        return false;
    projection->nearestDepth = projection->farthestDepth = 0;
    const LayoutRaster raster { placement, MATRIX::identity() };
    layoutNode(this, projection, raster, nullptr);
    layoutUnderNestedProjections(this, raster, projection->rasterFactor);
    return true;
}

void SObject::forget3DLayouts()
{
    forgetLayouts(this);
}

bool SObject::get3DTreeBounds(SRECT* out) const
{
    // A laid-out 3D node's surface holds its 2D descendants, so the
    // projected bounds of the 3D nodes cover the subtrees they head.
    SRECT bounds;
    bool any = false;
    std::vector<const SObject*> pending { this };
    while (!pending.empty()) {
        const SObject* at = pending.back();
        pending.pop_back();
        if (const SurfaceTransform3D* own = at->is3DActive() ? at->transform3D() : nullptr;
            own && own->laidOut) {
            rectUnion(&bounds, bounds, own->rootBounds());
            any = true;
        }
        for (const SObject* child = at->firstChild(); child; child = child->nextSibling())
            pending.push_back(child);
    }
    if (any)
        *out = bounds;
    return any;
}
