// player/core/legacy/CorePlayerCoordinates.cpp: points between node and
// stage space, the older generation's numbered display properties and
// their setter.
//
// A node's composed matrix takes a point from its space to its display
// list's: its own matrix, then each parent's up to the list's top node,
// each preceded by the node's scroll window's move of its content. A
// node on no display list composes its parents only from API level 9 on.
// The chain starts from the identity in the player's matrix form, so while
// the player renders with float matrices the whole chain composes in float.
#include "legacy/objects/ActionContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/FixedPointTrig.h"
#include "player/core/legacy/LegacyConversions.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/SObject.h"
#include "player/display/ScrollWindow.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/movie/CharacterDefinition.h"

#include <algorithm>
#include <cmath>

namespace {

// An element in 16.16 units: a fixed element as it is, a float one scaled.
double element16(const MATRIX& m, int32_t word)
{
    return m.isFloat() ? double(MATRIX::asFloat(word)) * 65536.0 : double(word);
}

// A 16.16 column length, clamped to 21474836 (100 times it still fits).
int32_t columnLength(const MATRIX& m, int32_t x, int32_t y)
{
    const double ex = element16(m, x);
    const double ey = element16(m, y);
    const double length = std::sqrt(ex * ex + ey * ey);
    return length >= 21474836.0 ? 21474836 : saturateDoubleToInt32(length);
}

int32_t xColumnLength(const MATRIX& m)
{
    return columnLength(m, m.a, m.b);
}

int32_t yColumnLength(const MATRIX& m)
{
    return columnLength(m, m.c, m.d);
}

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

SObject* CorePlayer::nearest3DSpace(SObject* node, MATRIX* toIt)
{
    SObject* node3D = node ? first3DNode(node) : nullptr;
    if (node3D)
        *toIt = composedUpTo(this, node, node3D);
    return node3D;
}

SRECT CorePlayer::projectRectFrom3D(SObject* node3D, const SRECT& rect)
{
    SRECT out;
    PerspectiveProjection* projection = node3D->projectionInForce(this);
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
    if (raster == SRECT { 0, 0, 0, 0 } || !rootToRaster(node3D).invert(&toRoot, this))
        return raster;
    toRoot.transformRect(raster, &out);
    return out;
}

MATRIX CorePlayer::composedMatrix(SObject* node)
{
    MATRIX composed;
    composed.setIdentity(this);
    // Each node's matrix is preceded by its scroll window's move of the
    // content; a cached surface's own offset cancels where it is drawn.
    MATRIX own = contentToParentMatrix(node, this);
    MATRIX::concat(composed, own, &composed);
    // The walk stops below the display list's top node.
    SObject* stop = node->top() == m_displayTop ? m_displayTop : nullptr;
    if (!stop && m_apiLevel < 9)
        return composed;
    for (SObject* parent = node->parent(); parent && parent != stop; parent = parent->parent()) {
        MATRIX outer = contentToParentMatrix(parent, this);
        MATRIX::concat(composed, outer, &composed);
    }
    return composed;
}

MATRIX CorePlayer::withStage(MATRIX composed, SObject* node, bool viaStage)
{
    if (viaStage && node->top() == m_displayTop) {
        MATRIX stage = m_displayTop->stageMatrix;
        MATRIX::concat(composed, stage, &composed);
    }
    return composed;
}

void CorePlayer::globalToLocal(SObject* node, SPOINT& point, bool viaStage)
{
    if (!node)
        return;
    if (SObject* node3D = first3DNode(node)) {
        // Stage space to the root's, unprojected onto the 3D node's plane,
        // then into node's space.
        if (viaStage && node->top() == m_displayTop) {
            MATRIX stage = m_displayTop->stageMatrix;
            MATRIX inverseStage;
            if (stage.invert(&inverseStage, this))
                inverseStage.transformPoint(point, &point);
        }
        if (!unprojectToNode(this, node3D, point))
            return;
        MATRIX inverse;
        if (composedUpTo(this, node, node3D).invert(&inverse, this))
            inverse.transformPoint(point, &point);
        return;
    }
    MATRIX composed = withStage(composedMatrix(node), node, viaStage);
    MATRIX inverse;
    if (composed.invert(&inverse, this))
        inverse.transformPoint(point, &point);
}

void CorePlayer::localToGlobal(SObject* node, SPOINT& point, bool viaStage)
{
    if (!node)
        return;
    if (SObject* node3D = first3DNode(node)) {
        composedUpTo(this, node, node3D).transformPoint(point, &point);
        float x = float(point.x);
        float y = float(point.y);
        if (!projectFromNode(this, node3D, x, y))
            return;
        point = { roundedTwips(x), roundedTwips(y) };
        withStage(MATRIX::identity(), node, viaStage).transformPoint(point, &point);
        return;
    }
    withStage(composedMatrix(node), node, viaStage).transformPoint(point, &point);
}

void CorePlayer::localToGlobalFloat(SObject* node, float& x, float& y, bool viaStage)
{
    if (!node)
        return;
    if (SObject* node3D = first3DNode(node)) {
        MATRIX below = composedUpTo(this, node, node3D);
        below.toFloat();
        SPOINTF p { x, y };
        below.transformPointFloat(p, &p);
        if (!projectFromNode(this, node3D, p.x, p.y))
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

void CorePlayer::globalToLocalFloat(SObject* node, float& x, float& y, bool viaStage)
{
    if (!node)
        return;
    MATRIX composed = withStage(composedMatrix(node), node, viaStage);
    MATRIX inverse;
    if (!composed.invert(&inverse, this))
        return;
    inverse.toFloat();
    SPOINTF p { x, y };
    inverse.transformPointFloat(p, &p);
    x = p.x;
    y = p.y;
}

double CorePlayer::getLegacyDisplayProperty(SObject* node, int index)
{
    if (!node)
        return 0;
    const bool scripted = m_currentContextRecord != nullptr;
    switch (index) {
    case 0:
    case 1: {
        SPOINT origin { node->matrix.tx, node->matrix.ty };
        if (node->characterType() == CharacterDefinition::kEditText && !node->bounds.isEmpty())
            node->matrix.transformPoint(SPOINT { node->bounds.xmin, node->bounds.ymin }, &origin);
        return (index == 0 ? origin.x : origin.y) / 20.0;
    }
    case 2:
    case 3:
        if (!scripted)
            return index == 2 ? node->xScale : node->yScale;
        return (index == 2 ? xColumnLength(node->matrix) : yColumnLength(node->matrix)) * 100.0 / 65536.0;
    case 6:
        return node->colorTransform().alphaMultiplier * 100.0 / 256.0;
    case 7:
        return node->hasFlag(SObject::kVisible) ? 1 : 0;
    case 8:
    case 9: {
        SRECT r;
        node->matrix.transformRect(node->bounds, &r);
        if (r.isEmpty())
            return 0;
        return (index == 8 ? double(r.xmax) - r.xmin : double(r.ymax) - r.ymin) / 20.0;
    }
    case 10: {
        if (scripted) {
            MATRIX fixed = node->matrix;
            fixed.toFixed();
            return atan2Fixed(fixed.b, fixed.a, 16, 16) / 65536.0;
        }
        double rotation = std::fmod(node->rotation, 360.0);
        if (rotation > 180)
            rotation -= 360;
        else if (rotation < -180)
            rotation += 360;
        return rotation;
    }
    case 20:
    case 21: {
        // The pointer is kept in stage units already (the view maps it
        // through the stage matrix when it moves), so it is read as
        // mouseX reads it, not mapped through the stage a second time.
        SPOINT pointer = *m_pointer;
        globalToLocal(node, pointer, false);
        return (index == 20 ? pointer.x : pointer.y) / 20.0;
    }
    case 22:
    case 23:
    case 24:
    case 25:
        return 0;
    default:
        return 1.0;
    }
}

void CorePlayer::setNumericProperty(SObject* node, int index, double value)
{
    if (!node)
        return;
    switch (index) {
    case 0:
    case 1: {
        int32_t twips = saturateDoubleToInt32(value * 20);
        if (node->characterType() == CharacterDefinition::kEditText && !node->bounds.isEmpty()) {
            // The corner of the bounds lands on the value, not the origin.
            SPOINT corner;
            node->matrix.transformPoint(SPOINT { node->bounds.xmin, node->bounds.ymin }, &corner);
            const int64_t offset
                = index == 0 ? int64_t(corner.x) - node->matrix.tx : int64_t(corner.y) - node->matrix.ty;
            twips = saturateInt32(int64_t(twips) - offset);
        }
        int32_t& field = index == 0 ? node->matrix.tx : node->matrix.ty;
        if (field != twips) {
            field = twips;
            node->invalidate();
        }
        node->setFlag(SObject::kScriptTransform, true);
        return;
    }
    case 2:
    case 3:
    case 10: {
        const double stored = index == 2 ? node->xScale : index == 3 ? node->yScale : node->rotation;
        const MATRIX before = node->matrix;
        if (oldestRules() && index != 10) {
            // Fixed point: a change below 17 units of 16.16 is no change.
            const int32_t current = index == 2 ? xColumnLength(before) : yColumnLength(before);
            const double wanted = value / 100.0 * 65536.0;
            if (std::fabs(wanted - current) < 17)
                return;
        } else if (stored == value) {
            return;
        }
        node->setTransformProperty(this, index, value);
        if (node->matrix != before)
            node->invalidate();
        node->setFlag(SObject::kScriptTransform, true);
        return;
    }
    case 6: {
        const auto alpha = int16_t(uint16_t(toUint32(value * 2.56)));
        if (node->colorTransform().alphaMultiplier != alpha) {
            ColorTransform transform = node->colorTransform();
            transform.alphaMultiplier = alpha;
            node->setColorTransform(transform);
            node->invalidate();
        }
        node->setFlag(SObject::kScriptTransform, true);
        return;
    }
    case 7: {
        const bool visible = value != 0;
        if (visible == node->hasFlag(SObject::kVisible))
            return;
        node->setFlag(SObject::kVisible, visible);
        node->invalidate(SObject::kContentChanged | SObject::kRefreshArea);
        // A hidden clip cannot keep the keyboard focus, nor can what is
        // inside it.
        if (!visible)
            for (DisplayListIterator lists(*m_displayLists); DisplayList* list = lists.next();)
                for (SObject* focused = list->focusNode(); focused; focused = focused->parent())
                    if (focused == node) {
                        list->setFocus(nullptr, false);
                        break;
                    }
        return;
    }
    case 8:
    case 9: {
        if (value < 0 || node->bounds.isEmpty())
            return;
        node->setTransformProperty(this, index, value);
        node->setFlag(SObject::kScriptTransform, true);
        return;
    }
    case 16: {
        const int32_t level = value == 0 ? kQualityLow : kQualityHigh;
        const bool best = value > 1.5;
        const bool changed = level != m_quality || best != m_bestQuality;
        m_quality = level;
        m_bestQuality = best;
        m_autoQuality = false;
        if (changed)
            resizeViewsForQuality();
        return;
    }
    case 17: {
        SObject* top = node->top();
        top->focusRect = value != 0;
        for (DisplayListIterator lists(*m_displayLists); DisplayList* list = lists.next();)
            if (list->top() == top)
                list->redraw(false);
        return;
    }
    case 18:
        m_soundBufferTime = int32_t(toUint32(value));
        return;
    default:
        return;
    }
}
