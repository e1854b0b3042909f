// player/core/legacy/CorePlayerCoordinates.cpp: points between node and
// stage space, the older generation's numbered display properties and
// their setter.
//
// A node's composed matrix takes a point from its space to its display
// list's: its own matrix, then each parent's up to the list's top node. A
// node on no display list composes its parents only from API level 9 on.
#include "legacy/objects/ActionContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/FixedPointTrig.h"
#include "player/core/legacy/LegacyConversions.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"

#include <cmath>

namespace {

// A 16.16 column length, clamped to 21474836 (100 times it still fits).
int32_t columnLength(int32_t x, int32_t y)
{
    const double length = std::sqrt(double(x) * x + double(y) * y);
    return length >= 21474836.0 ? 21474836 : int32_t(length);
}

void rebuildMatrix(SObject* node)
{
    const double radians = node->rotation * std::acos(-1.0) / 180.0;
    const double xs = node->xScale / 100.0 * 65536.0;
    const double ys = node->yScale / 100.0 * 65536.0;
    node->matrix.a = saturateDoubleToInt32(xs * std::cos(radians));
    node->matrix.b = saturateDoubleToInt32(xs * std::sin(radians));
    node->matrix.c = saturateDoubleToInt32(-ys * std::sin(radians));
    node->matrix.d = saturateDoubleToInt32(ys * std::cos(radians));
}

} // namespace

MATRIX CorePlayer::composedMatrix(SObject* node)
{
    MATRIX composed = node->matrix;
    // The walk stops below the display list's top node.
    SObject* stop = node->top() == m_displayTop ? m_displayTop : nullptr;
    if (!stop && m_apiLevel < 9)
        return composed;
    for (SObject* parent = node->parent(); parent && parent != stop; parent = parent->parent())
        composed = parent->matrix.after(composed);
    return composed;
}

void CorePlayer::globalToLocal(SObject* node, SPOINT& point, bool viaStage)
{
    if (!node)
        return;
    MATRIX composed = composedMatrix(node);
    if (viaStage && node->top() == m_displayTop)
        composed = m_displayTop->stageMatrix.after(composed);
    MATRIX inverse;
    if (composed.invert(&inverse))
        point = inverse.transform(point);
}

void CorePlayer::localToGlobal(SObject* node, SPOINT& point, bool viaStage)
{
    if (!node)
        return;
    MATRIX composed = composedMatrix(node);
    if (viaStage && node->top() == m_displayTop)
        composed = m_displayTop->stageMatrix.after(composed);
    point = composed.transform(point);
}

void CorePlayer::localToGlobalFloat(SObject* node, float& x, float& y, bool viaStage)
{
    if (!node)
        return;
    MATRIX m = composedMatrix(node);
    if (viaStage && node->top() == m_displayTop)
        m = m_displayTop->stageMatrix.after(m);
    const double px = x;
    const double py = y;
    x = float((m.a * px + m.c * py) / 65536.0 + m.tx);
    y = float((m.b * px + m.d * py) / 65536.0 + m.ty);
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
            origin = node->matrix.transform(SPOINT { node->bounds.xmin, node->bounds.ymin });
        return (index == 0 ? origin.x : origin.y) / 20.0;
    }
    case 2:
    case 3:
        if (!scripted)
            return index == 2 ? node->xScale : node->yScale;
        return (index == 2 ? columnLength(node->matrix.a, node->matrix.b)
                           : columnLength(node->matrix.c, node->matrix.d))
            * 100.0 / 65536.0;
    case 6:
        return node->colorMultiply[3] * 100.0 / 256.0;
    case 7:
        return node->hasFlag(SObject::kVisible) ? 1 : 0;
    case 8:
    case 9: {
        const SRECT r = node->matrix.transformRect(node->bounds);
        if (r.isEmpty())
            return 0;
        return (index == 8 ? double(r.xmax) - r.xmin : double(r.ymax) - r.ymin) / 20.0;
    }
    case 10: {
        if (scripted)
            return atan2Fixed(node->matrix.b, node->matrix.a, 16, 16) / 65536.0;
        double rotation = std::fmod(node->rotation, 360.0);
        if (rotation > 180)
            rotation -= 360;
        else if (rotation < -180)
            rotation += 360;
        return rotation;
    }
    case 20:
    case 21: {
        SPOINT pointer = *m_pointer;
        globalToLocal(node, pointer, true);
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
            const SPOINT corner = node->matrix.transform(SPOINT { node->bounds.xmin, node->bounds.ymin });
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
        double& stored = index == 2 ? node->xScale : index == 3 ? node->yScale : node->rotation;
        const MATRIX before = node->matrix;
        if (oldestRules() && index != 10) {
            // Fixed point: a change below 17 units of 16.16 is no change.
            const int32_t current
                = index == 2 ? columnLength(before.a, before.b) : columnLength(before.c, before.d);
            const double wanted = value / 100.0 * 65536.0;
            if (std::fabs(wanted - current) < 17)
                return;
        } else if (stored == value) {
            return;
        }
        stored = value;
        rebuildMatrix(node);
        if (node->matrix != before)
            node->invalidate();
        node->setFlag(SObject::kScriptTransform, true);
        return;
    }
    case 6: {
        const auto alpha = int16_t(uint16_t(toUint32(value * 2.56)));
        if (node->colorMultiply[3] != alpha) {
            node->colorMultiply[3] = alpha;
            node->recomputeColorKind();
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
            for (const std::unique_ptr<DisplayList>& list : m_displayLists)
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
        const double own = index == 8 ? double(node->bounds.xmax) - node->bounds.xmin
                                      : double(node->bounds.ymax) - node->bounds.ymin;
        if (own <= 0)
            return;
        setNumericProperty(node, index == 8 ? 2 : 3, value * 20 / own * 100);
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
        for (const std::unique_ptr<DisplayList>& list : m_displayLists)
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
