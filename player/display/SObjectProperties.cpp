// player/display/SObjectProperties.cpp: the auxiliary record's remaining
// setters, the transform properties kept beside a node's matrix and the two
// ways they follow it, and the mask relation.
#include "player/core/CorePlayer.h"
#include "player/core/base/FixedPointTrig.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/movie/CharacterDefinition.h"

#include <cmath>

namespace {

constexpr double kPiRadians = 3.14159265358979323846;

// A double in 16.16 units, rounded to nearest; NaN gives 0.
int32_t toFixed16(double value)
{
    return saturateDoubleToInt32(std::nearbyint(value * 65536.0));
}

int32_t roundHalfUp16(int64_t p)
{
    return int32_t(uint32_t(uint64_t((p + 0x8000) >> 16)));
}

} // namespace

void SObject::setClipDepth(uint16_t depth)
{
    if (aux().clipDepth != depth)
        ensureAux()->clipDepth = depth;
}

void SObject::setBlendMode(uint8_t code)
{
    if (aux().blendMode != code)
        ensureAux()->blendMode = code;
}

void SObject::setRatio(uint16_t ratio)
{
    if (aux().ratio != ratio)
        ensureAux()->ratio = ratio;
}

void SObject::setSmoothBitmapFills(bool on)
{
    SObjectAuxiliaryData* record = ensureAux();
    record->auxFlags = on ? (record->auxFlags | SObjectAuxiliaryData::kSmoothBitmapFills)
                          : (record->auxFlags & ~SObjectAuxiliaryData::kSmoothBitmapFills);
}

void SObject::updateCachedTransform(CorePlayer* player)
{
    MATRIX m = matrix;
    double a;
    double b;
    double c;
    double d;
    if (player && player->isVersion8Context()) {
        m.toFloat();
        a = m.fa();
        b = m.fb();
        c = m.fc();
        d = m.fd();
    } else {
        m.toFixed();
        a = m.a / 65536.0;
        b = m.b / 65536.0;
        c = m.c / 65536.0;
        d = m.d / 65536.0;
    }
    xScale = std::sqrt(a * a + b * b) * 100;
    yScale = std::sqrt(c * c + d * d) * 100;
    xAxisAngle = atan2Fixed(toFixed16(b), toFixed16(a), 16, 16);
    yAxisAngle = atan2Fixed(toFixed16(-c), toFixed16(d), 16, 16);
    rotation = xAxisAngle / 65536.0;
}

void SObject::setMatrixAndProperties(const MATRIX& m)
{
    // A 2D matrix takes the node back to 2D: its 3D record goes, and the
    // Matrix3D that mirrored it keeps its last values, no longer bound.
    if (m_ownTarget && m_ownTarget->transform3D()) {
        setMatrix3DObject(nullptr);
        disable3D(m_ownTarget->player());
    }
    matrix = m;
    if (getContentVersion() < 9)
        return;
    MATRIX f = m;
    f.toFloat();
    rotation = 0;
    xAxisAngle = 0;
    yAxisAngle = 0;
    xScale = 100;
    yScale = 100;
    const double a = f.fa();
    const double b = f.fb();
    double c = f.fc();
    double d = f.fd();
    // The common scale-only matrices need no angles.
    if (b == 0 && c == 0 && d == 1) {
        xScale = a * 100;
        return;
    }
    if (a == 1 && b == 0 && c == 0) {
        yScale = d * 100;
        return;
    }
    xScale = std::sqrt(a * a + b * b) * 100;
    yScale = std::sqrt(c * c + d * d) * 100;
    if (a * d - b * c < 0) {
        yScale = -yScale;
        c = -c;
        d = -d;
    }
    rotation = std::atan2(b, a) * 180 / kPiRadians;
    xAxisAngle = atan2Fixed(toFixed16(b), toFixed16(a), 16, 16);
    yAxisAngle = atan2Fixed(toFixed16(-c), toFixed16(d), 16, 16);
}

// What the width and height getters measure: the whole subtree under the
// node's matrix, strokes included, so that a clip sized in the frame that
// filled it (before any calc pass gave it bounds) scales by what it holds.
SRECT SObject::boundsInParent() const
{
    return getTreeBounds(matrix, true);
}

void SObject::rebuildMatrixFromProperties(CorePlayer* player)
{
    const auto orZero = [](double v) { return std::isnan(v) ? 0.0 : v; };
    const int32_t r = toFixed16(orZero(rotation));
    const int64_t sx = toFixed16(orZero(xScale) / 100);
    const int64_t sy = toFixed16(orZero(yScale) / 100);
    // The skew: the y axis keeps its angle to the x axis.
    const int32_t k = int32_t(uint32_t(r) + uint32_t(yAxisAngle) - uint32_t(xAxisAngle));
    const int32_t a = roundHalfUp16(sx * cosFixed(r, 16, 16));
    const int32_t b = roundHalfUp16(sx * sinFixed(r, 16, 16));
    const int32_t c = int32_t(0u - uint32_t(roundHalfUp16(sy * sinFixed(k, 16, 16))));
    const int32_t d = roundHalfUp16(sy * cosFixed(k, 16, 16));
    if (player && player->isVersion8Context()) {
        matrix.form = MATRIX::kFloat;
        matrix.a = MATRIX::floatWord(float(a / 65536.0));
        matrix.b = MATRIX::floatWord(float(b / 65536.0));
        matrix.c = MATRIX::floatWord(float(c / 65536.0));
        matrix.d = MATRIX::floatWord(float(d / 65536.0));
    } else {
        matrix.form = MATRIX::kFixed;
        matrix.a = a;
        matrix.b = b;
        matrix.c = c;
        matrix.d = d;
    }
}

void SObject::setTransformProperty(CorePlayer* player, int kind, double value)
{
    const bool sizing = kind == kWidthProperty || kind == kHeightProperty;
    if (sizing && m_characterType == CharacterDefinition::kEditText) {
        // A text field's size is its bounds, never its matrix.
        if (!(value >= 0) || bounds.isEmpty())
            return;
        const int32_t twips = saturateDoubleToInt32(value * 20);
        // The node's own bounds stand for the box until its field exists,
        // which then starts from them.
        if (kind == kWidthProperty)
            bounds.xmax = saturateInt32(int64_t(bounds.xmin) + twips);
        else
            bounds.ymax = saturateInt32(int64_t(bounds.ymin) + twips);
        if (const auto setFieldSize = textFieldNodeHooks().setFieldSize)
            setFieldSize(this, kind == kHeightProperty, twips);
        invalidate();
        return;
    }
    SRECT before;
    if (kind == kXScaleProperty) {
        xScale = value;
    } else if (kind == kYScaleProperty) {
        yScale = value;
    } else if (kind == kRotationProperty) {
        rotation = value;
    } else if (sizing) {
        before = boundsInParent();
        const double width = before.isEmpty() ? 0 : (double(before.xmax) - before.xmin) / 20;
        const double height = before.isEmpty() ? 0 : (double(before.ymax) - before.ymin) / 20;
        // The size the node has under its rotation alone.
        const double keepX = xScale;
        const double keepY = yScale;
        xScale = 100;
        yScale = 100;
        rebuildMatrixFromProperties(player);
        const SRECT unscaled = boundsInParent();
        xScale = keepX;
        yScale = keepY;
        const double m = unscaled.isEmpty() ? 0 : (double(unscaled.xmax) - unscaled.xmin) / 20;
        const double o = unscaled.isEmpty() ? 0 : (double(unscaled.ymax) - unscaled.ymin) / 20;
        const auto ratio = [](double n, double divisor) { return divisor == 0 ? 0.0 : n / divisor * 100; };
        xScale = ratio(kind == kWidthProperty ? value : width, m);
        yScale = ratio(kind == kHeightProperty ? value : height, o);
    }
    rebuildMatrixFromProperties(player);
    if (sizing) {
        const SRECT after = boundsInParent();
        const auto extent = [](const SRECT& r, bool x) {
            return r.isEmpty() ? int64_t(0) : (x ? int64_t(r.xmax) - r.xmin : int64_t(r.ymax) - r.ymin);
        };
        if (extent(after, true) != extent(before, true) || extent(after, false) != extent(before, false))
            invalidate();
    }
}

int SObject::setMask(SObject* mask)
{
    if (mask == this)
        return 0;
    markSurfaceForRedraw();
    // The node's previous mask is free again.
    if (SObject* previous = maskLink()) {
        previous->setMaskLink(nullptr);
        previous->setFlag(kMask, false);
        previous->invalidate(kContentChanged | kForceCalc);
        previous->markSurfaceForRedraw();
    }
    setMaskLink(nullptr);
    setFlag(kMask, false);
    setClipDepth(0);
    if (mask) {
        // A mask masks one node: the one it masked loses it.
        if (SObject* masked = mask->maskLink()) {
            masked->setMaskLink(nullptr);
            masked->setFlag(kMask, false);
            masked->invalidate();
        }
        mask->setMaskLink(this);
        mask->setFlag(kMask, true);
        mask->setClipDepth(0);
        mask->invalidate();
    }
    setMaskLink(mask);
    invalidate(kContentChanged | kForceCalc);
    return 1;
}
