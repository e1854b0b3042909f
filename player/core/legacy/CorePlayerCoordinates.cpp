// player/core/legacy/CorePlayerCoordinates.cpp: the older generation's
// numbered display properties and their setter (the points between node
// and stage space are PlayerCoordinates').
#include "legacy/objects/ActionContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/FixedPointTrig.h"
#include "player/core/legacy/LegacyConversions.h"
#include "player/core/legacy/PlayerCoordinates.h"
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

} // namespace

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
        m_coordinates->globalToLocal(node, pointer, false);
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
