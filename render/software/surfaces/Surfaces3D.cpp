// render/software/surfaces/Surfaces3D.cpp: the least form of the 3D surface
// helpers: enough for nodes to become three-dimensional, for the chains
// between 3D nodes to stay unbroken and for world matrices to be computed
// headless. The 3D layout pass is the display list's (SObject3DLayout.cpp)
// and the drawing of projected surfaces the cached surfaces'
// (Surface3DDrawing.cpp).
#include "render/software/surfaces/Surfaces3D.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/ScrollWindow.h"
#include "player/display/Surface3DHooks.h"
#include "player/display/SurfaceTransform3D.h"

namespace {

void ensure3DSurface(SObject* node, CorePlayer* player)
{
    if (node->is3DActive())
        return;
    RenderTarget* target = node->ensureOwnTarget(player);
    if (player)
        player->note3DContent();
    // The list's calc passes lay out its 3D nodes from now on.
    if (DisplayList* list = node->displayList() ? node->displayList() : target->owner())
        list->holds3DContent = true;
    SurfaceTransform3D* record = target->ensureTransform3D();
    target->requestedReasons |= RenderTarget::k3DMode;
    target->stateFlags |= RenderTarget::kTargetChanged;
    node->invalidate(SObject::kContentChanged);
    // The 3D matrix starts as the 2D one; the 2D matrix becomes the
    // identity so that the transform is not applied twice.
    record->setLocal(Matrix3D::fromMatrix(node->matrix, 1));
    node->matrix.setIdentity(player);
}

// Below node: every node that is not 3D, lies under a 3D node and has a 3D
// descendant becomes 3D. Answers whether the subtree holds a 3D node.
bool promoteDownward(SObject* node, bool under3D, CorePlayer* player)
{
    const bool self3D = node->is3DActive();
    bool below = false;
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        below = promoteDownward(child, under3D || self3D, player) || below;
    if (!self3D && under3D && below)
        ensure3DSurface(node, player);
    return self3D || below;
}

void promote3DSurfaces(SObject* node, SObject* ancestor, CorePlayer* player)
{
    promoteDownward(node, ancestor != nullptr, player);
    if (!node->is3DActive() || !ancestor)
        return;
    for (SObject* at = node->parent(); at && at != ancestor; at = at->parent())
        if (!at->is3DActive())
            ensure3DSurface(at, player);
}

// The player a node's scroll windows are read for (none off a list).
CorePlayer* playerOf(const SObject* node)
{
    const DisplayList* list = node->displayList();
    const RenderTarget* root = list ? list->rootTarget() : nullptr;
    return root ? root->player() : nullptr;
}

// holdsChain: node is the 2D node a 3D chain lies in, so its own scroll
// window moves the chain too.
bool getConcatenatedMatrix3D(
    const SObject* node, Matrix3D& m, const PerspectiveProjection* projection, bool holdsChain)
{
    const int32_t factor = node->rasterFactor3D();
    if (node->is3DActive()) {
        const SObject* parent = node->parent();
        if (!parent)
            return false;
        if (!getConcatenatedMatrix3D(parent, m, projection, true))
            return false;
        m = Matrix3D::multiply(m, node->transform3D()->local);
        return true;
    }
    // Where the node is drawn: scroll windows above move it as they move
    // the drawing, so hit tests and point conversions meet it there.
    MATRIX placement = rasterPlacement(node);
    const SObject* scrolled = holdsChain ? node : node->parent();
    if (scrolled) {
        const SPOINT shift = scrollShiftOfContent(scrolled, playerOf(node));
        placement.tx = saturateInt32(int64_t(placement.tx) + shift.x);
        placement.ty = saturateInt32(int64_t(placement.ty) + shift.y);
    }
    if (projection) {
        // The projection serves the raster the 3D node is drawn into, and
        // maps through the stage's view itself: the placement leaves it out.
        MATRIX unviewed = placement;
        MATRIX undoView;
        if (DisplayList* list = node->displayList();
            list && list->getProjectionViewMatrix().invert(&undoView, nullptr)) {
            MATRIX placed = placement; // concat may change its operands' form
            MATRIX::concat(placed, undoView, &unviewed);
        }
        m = SurfaceTransform3D::chainBase(unviewed, projection->rasterFactor, *projection);
    } else {
        m = Matrix3D::fromMatrix(placement, float(factor) / 20);
    }
    return true;
}

bool getMatrix3D(const SObject* node, Matrix3D& out, const PerspectiveProjection* projection)
{
    out = Matrix3D::identity();
    if (node->parent())
        return getConcatenatedMatrix3D(node, out, projection, false);
    if (!node->is3DActive())
        return false;
    out = node->transform3D()->local;
    const float s = float(node->rasterFactor3D()) / 20;
    out.scaleColumns(s, s, s);
    return true;
}

const Surface3DHooks kHooks {
    .ensure3DSurface = ensure3DSurface,
    .promote3DSurfaces = promote3DSurfaces,
    .getMatrix3D = getMatrix3D,
};

} // namespace

MATRIX rasterPlacement(const SObject* node)
{
    MATRIX composed = node->matrix;
    const SObject* top = node;
    for (const SObject* parent = node->parent(); parent; parent = parent->parent()) {
        MATRIX outer = parent->matrix;
        MATRIX::concat(composed, outer, &composed);
        top = parent;
    }
    MATRIX stage = top->stageMatrix;
    if (DisplayList* list = node->displayList())
        stage = list->getStageMatrix();
    MATRIX::concat(composed, stage, &composed);
    return composed;
}

void installSurfaces3D()
{
    Surface3DHooks::install(&kHooks);
}
