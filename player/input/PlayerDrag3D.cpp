// player/input/PlayerDrag3D.cpp
//
// Dragging a node that is drawn in perspective: its translation moves in
// its parent's space, parallel to the parent's plane, by as much as the
// eye ray through the pointer moved across that plane at the depth of the
// point grabbed, so that point stays under the pointer however the planes
// are turned (with the centre locked, the node's origin is the point).
#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/display/DisplayList.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/input/MouseState.h"
#include "player/input/PlayerDrag.h"

#include <algorithm>
#include <cmath>

namespace {

// The space the node's translation lives in (its parent's), as a 4 x 4
// matrix from its points (twips) into the eye space of the projection in
// force.
struct DragSpace {
    Matrix3D toEye;
    PerspectiveProjection* projection = nullptr;
    int32_t factor = 1;

    // The plane of that space at depth z (twips).
    Matrix3D atDepth(float z) const { return Matrix3D::multiply(toEye, Matrix3D::translation(0, 0, z)); }
};

bool dragSpaceOf(CorePlayer* player, SObject* node, DragSpace* out)
{
    SObject* node3D = nullptr;
    Matrix3D world;
    if (node->is3DActive()) {
        // world = parent's space . local, so the parent's space is world .
        // local^-1.
        node3D = node;
        out->projection = node->projectionInForce(player);
        Matrix3D undo = node->transform3D()->local;
        if (!out->projection || !node->getMatrix3D(world, out->projection) || !undo.invert())
            return false;
        out->toEye = Matrix3D::multiply(world, undo);
    } else {
        MATRIX toSpace;
        node3D = node->parent() ? player->coordinates().nearest3DSpace(node->parent(), &toSpace) : nullptr;
        if (!node3D)
            return false;
        out->projection = node3D->projectionInForce(player);
        if (!out->projection || !node3D->getMatrix3D(world, out->projection))
            return false;
        out->toEye = Matrix3D::multiply(world, Matrix3D::fromMatrix(toSpace, 1));
    }
    out->factor = std::max(1, node3D->rasterFactor3D());
    return true;
}

// Where the eye ray through a raster point meets the plane z = 0 of
// toEye's space (twips); false when it runs along it or meets it behind
// the near plane.
bool pointOnPlane(const Matrix3D& toEye, const DragSpace& space, SPOINT raster, SPOINTF* out)
{
    double local[3];
    if (!unprojectGlobalPoint(toEye, *space.projection, double(raster.x) / space.factor,
            double(raster.y) / space.factor, local))
        return false;
    *out = SPOINTF { float(local[0] * 20), float(local[1] * 20) };
    const Vector4 seen = toEye.transform(out->x, out->y, 0, 1);
    return seen.z >= space.projection->focalLength / 20;
}

// The grabbed point: where the pointer met the node's content when the
// drag step began, in the parent's space (twips, with its depth). A 3D
// node's content is its own plane, turned out of the parent's; a 2D
// node's content lies in the parent's plane.
bool grabbedPoint(SObject* node, const DragSpace& space, SPOINT raster, Vector4* out)
{
    if (!node->is3DActive()) {
        SPOINTF p;
        if (!pointOnPlane(space.toEye, space, raster, &p))
            return false;
        *out = Vector4 { p.x, p.y, 0, 1 };
        return true;
    }
    Matrix3D world;
    if (!node->getMatrix3D(world, space.projection))
        return false;
    SPOINTF p;
    if (!pointOnPlane(world, space, raster, &p))
        return false;
    *out = node->transform3D()->local.transform(p.x, p.y, 0, 1);
    return true;
}

int32_t twips(float v)
{
    return int32_t(std::lrint(std::clamp(double(v), -2147483520.0, 2147483520.0)));
}

} // namespace

bool PlayerDrag::dragNode3D(SObject* node, SPOINT point)
{
    MouseState& m = m_player.mouse();
    MATRIX unused;
    if (!node->is3DActive()
        && !(node->parent() && m_player.coordinates().nearest3DSpace(node->parent(), &unused)))
        return false;
    DisplayList* list = node->displayList();
    SurfaceTransform3D* record = node->is3DActive() ? node->transform3D() : nullptr;
    const SPOINT translation = record ? SPOINT { twips(record->local.m[12]), twips(record->local.m[13]) }
                                      : SPOINT { node->matrix.tx, node->matrix.ty };
    // With the centre locked the origin goes under the pointer, so the
    // plane is the one at the origin's depth; otherwise the point grabbed
    // follows the pointer in the plane at its own depth.
    DragSpace space;
    Vector4 grabbed { float(translation.x), float(translation.y), record ? record->local.m[14] : 0, 1 };
    if (!list || !dragSpaceOf(&m_player, node, &space)
        || (!m.dragLockCenter && !grabbedPoint(node, space, list->viewToRaster(m.dragStart), &grabbed)))
        return true; // out of sight: the node stays
    const Matrix3D plane = space.atDepth(grabbed.z);
    SPOINTF now;
    if (!pointOnPlane(plane, space, list->viewToRaster(point), &now))
        return true;
    SPOINT position { saturateInt32(int64_t(translation.x) + twips(now.x - grabbed.x)),
        saturateInt32(int64_t(translation.y) + twips(now.y - grabbed.y)) };
    SPOINT next = point;
    if (!m.dragBounds.isEmpty()) {
        const SPOINT clamped { std::clamp(position.x, m.dragBounds.xmin, m.dragBounds.xmax),
            std::clamp(position.y, m.dragBounds.ymin, m.dragBounds.ymax) };
        if (clamped.x != position.x || clamped.y != position.y) {
            // The pointer the clamped position stands for, so that the node
            // moves again as soon as the pointer comes back.
            const RasterPoint back = projectPointToRaster(plane, now.x - float(position.x - clamped.x),
                now.y - float(position.y - clamped.y), 0, space.projection);
            const int32_t scale = std::max(1, DisplayList::getRasterScale(list, &m_player));
            next = SPOINT { back.x / scale, back.y / scale };
            position = clamped;
        }
    }
    if (position.x != translation.x || position.y != translation.y) {
        if (record) {
            record->local.m[12] = float(position.x);
            record->local.m[13] = float(position.y);
            node->ownTarget()->stateFlags |= RenderTarget::kTargetChanged;
            node->invalidate(SObject::kContentChanged);
        } else {
            node->matrix.tx = position.x;
            node->matrix.ty = position.y;
            node->invalidate();
        }
        node->addFlags(SObject::kScriptTransform);
    }
    m.dragStart = next;
    updateDropTarget();
    return true;
}
