// player/core/legacy/PlayerCoordinates.cpp: points between node and stage
// space.
//
// The chain starts from the identity in the player's matrix form, so while
// the player renders with float matrices the whole chain composes in float.
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/SObject.h"
#include "player/display/ScrollWindow.h"
#include "player/display/SurfaceTransform3D.h"

#include <algorithm>
#include <cmath>

namespace {

// The nearest node from node upward (node included) drawn with a 3D
// transform, or null.
SObject* first3DNode(SObject* node)
{
    for (SObject* at = node; at; at = at->parent())
        if (at->is3DActive())
            return at;
    return nullptr;
}

// The matrix from node's space into the space of its 3D ancestor at: the
// matrices of node and its parents up to at (whose own 2D matrix is the
// identity while it is 3D).
MATRIX composedUpTo(CorePlayer* player, SObject* node, SObject* at)
{
    MATRIX composed;
    composed.setIdentity(player);
    for (SObject* walk = node;; walk = walk->parent()) {
        MATRIX own = walk->matrix;
        MATRIX::concat(composed, own, &composed);
        if (walk == at)
            return composed;
    }
}

// The matrix from the root's space (twips) to the raster 3D nodes are
// projected into: the display list's stage matrix, off any list the top
// node's (as the world matrices place them).
MATRIX rootToRaster(SObject* node)
{
    if (DisplayList* list = node->displayList())
        return list->getStageMatrix();
    return node->top()->stageMatrix;
}

// The local point (twips, in the 3D node's space) behind a point of the
// display list's root space (twips): the eye ray through its raster
// position meets the node's plane. False when the node has no projection
// or the ray misses.
bool unprojectToNode(CorePlayer* player, SObject* node3D, SPOINT& point)
{
    PerspectiveProjection* projection = node3D->projectionInForce(player);
    Matrix3D world;
    if (!projection || !node3D->getMatrix3D(world, projection))
        return false;
    MATRIX toRaster = rootToRaster(node3D);
    toRaster.toFloat();
    SPOINTF raster { float(point.x), float(point.y) };
    toRaster.transformPointFloat(raster, &raster);
    const double factor = std::max(1.0f, projection->rasterFactor);
    double local[3];
    if (!unprojectGlobalPoint(world, *projection, raster.x / factor, raster.y / factor, local))
        return false;
    point = { int32_t(std::lrintf(float(local[0] * 20))), int32_t(std::lrintf(float(local[1] * 20))) };
    return true;
}

// A point of the 3D node's space (twips) projected into the display list's
// root space (twips, as floats): raster units through the node's world
// matrix and projection, then pixels, then twips.
bool projectFromNode(CorePlayer* player, SObject* node3D, float& x, float& y)
{
    PerspectiveProjection* projection = node3D->projectionInForce(player);
    Matrix3D world;
    if (!projection || !node3D->getMatrix3D(world, projection))
        return false;
    Vector4 p = Matrix3D::multiply(projection->projection, world).transform(x, y, 0, 1);
    if (p.w != 0) {
        p.x /= p.w;
        p.y /= p.w;
    }
    MATRIX toRoot;
    if (!rootToRaster(node3D).invert(&toRoot, player))
        return false;
    toRoot.toFloat();
    SPOINTF root { p.x, p.y };
    toRoot.transformPointFloat(root, &root);
    x = root.x;
    y = root.y;
    return true;
}

int32_t roundedTwips(float v)
{
    return int32_t(std::lrintf(std::clamp(v, -2147483520.0f, 2147483520.0f)));
}

} // namespace

SObject* PlayerCoordinates::nearest3DSpace(SObject* node, MATRIX* toIt)
{
    SObject* node3D = node ? first3DNode(node) : nullptr;
    if (node3D)
        *toIt = composedUpTo(&m_player, node, node3D);
    return node3D;
}

SRECT PlayerCoordinates::projectRectFrom3D(SObject* node3D, const SRECT& rect)
{
    SRECT out;
    PerspectiveProjection* projection = node3D->projectionInForce(&m_player);
    Matrix3D world;
    if (rect.isEmpty() || !projection || !node3D->getMatrix3D(world, projection))
        return out;
    // The surface projection's own steps on a record of the moment, so that
    // neither the node's record nor the projection's depth range changes.
    SurfaceTransform3D probe(nullptr);
    probe.world = world;
    PerspectiveProjection scratch = *projection;
    SRECT raster;
    if (!probe.projectBounds(&scratch, rect, raster, false))
        return out;
    // Wholly behind the near plane: zero bounds, as the projection gives.
    MATRIX toRoot;
    if (raster == SRECT { 0, 0, 0, 0 } || !rootToRaster(node3D).invert(&toRoot, &m_player))
        return raster;
    toRoot.transformRect(raster, &out);
    return out;
}

MATRIX PlayerCoordinates::composedMatrix(SObject* node)
{
    MATRIX composed;
    composed.setIdentity(&m_player);
    // Each node's matrix is preceded by its scroll window's move of the
    // content; a cached surface's own offset cancels where it is drawn.
    MATRIX own = contentToParentMatrix(node, &m_player);
    MATRIX::concat(composed, own, &composed);
    // The walk stops below the display list's top node.
    SObject* stop = node->top() == m_player.displayTop() ? m_player.displayTop() : nullptr;
    if (!stop && m_player.apiLevel() < 9)
        return composed;
    for (SObject* parent = node->parent(); parent && parent != stop; parent = parent->parent()) {
        MATRIX outer = contentToParentMatrix(parent, &m_player);
        MATRIX::concat(composed, outer, &composed);
    }
    return composed;
}

MATRIX PlayerCoordinates::withStage(MATRIX composed, SObject* node, bool viaStage)
{
    if (viaStage && node->top() == m_player.displayTop()) {
        MATRIX stage = m_player.displayTop()->stageMatrix;
        MATRIX::concat(composed, stage, &composed);
    }
    return composed;
}

void PlayerCoordinates::globalToLocal(SObject* node, SPOINT& point, bool viaStage)
{
    if (!node)
        return;
    if (SObject* node3D = first3DNode(node)) {
        // Stage space to the root's, unprojected onto the 3D node's plane,
        // then into node's space.
        if (viaStage && node->top() == m_player.displayTop()) {
            MATRIX stage = m_player.displayTop()->stageMatrix;
            MATRIX inverseStage;
            if (stage.invert(&inverseStage, &m_player))
                inverseStage.transformPoint(point, &point);
        }
        if (!unprojectToNode(&m_player, node3D, point))
            return;
        MATRIX inverse;
        if (composedUpTo(&m_player, node, node3D).invert(&inverse, &m_player))
            inverse.transformPoint(point, &point);
        return;
    }
    MATRIX composed = withStage(composedMatrix(node), node, viaStage);
    MATRIX inverse;
    if (composed.invert(&inverse, &m_player))
        inverse.transformPoint(point, &point);
}

void PlayerCoordinates::localToGlobal(SObject* node, SPOINT& point, bool viaStage)
{
    if (!node)
        return;
    if (SObject* node3D = first3DNode(node)) {
        composedUpTo(&m_player, node, node3D).transformPoint(point, &point);
        float x = float(point.x);
        float y = float(point.y);
        if (!projectFromNode(&m_player, node3D, x, y))
            return;
        point = { roundedTwips(x), roundedTwips(y) };
        withStage(MATRIX::identity(), node, viaStage).transformPoint(point, &point);
        return;
    }
    withStage(composedMatrix(node), node, viaStage).transformPoint(point, &point);
}

void PlayerCoordinates::localToGlobalFloat(SObject* node, float& x, float& y, bool viaStage)
{
    if (!node)
        return;
    if (SObject* node3D = first3DNode(node)) {
        MATRIX below = composedUpTo(&m_player, node, node3D);
        below.toFloat();
        SPOINTF p { x, y };
        below.transformPointFloat(p, &p);
        if (!projectFromNode(&m_player, node3D, p.x, p.y))
            return;
        MATRIX stage = withStage(MATRIX::identity(), node, viaStage);
        stage.toFloat();
        stage.transformPointFloat(p, &p);
        x = p.x;
        y = p.y;
        return;
    }
    MATRIX m = withStage(composedMatrix(node), node, viaStage);
    m.toFloat();
    SPOINTF p { x, y };
    m.transformPointFloat(p, &p);
    x = p.x;
    y = p.y;
}

void PlayerCoordinates::globalToLocalFloat(SObject* node, float& x, float& y, bool viaStage)
{
    if (!node)
        return;
    MATRIX composed = withStage(composedMatrix(node), node, viaStage);
    MATRIX inverse;
    if (!composed.invert(&inverse, &m_player))
        return;
    inverse.toFloat();
    SPOINTF p { x, y };
    inverse.transformPointFloat(p, &p);
    x = p.x;
    y = p.y;
}
