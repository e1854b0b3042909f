// text/fonts/TrueTypeZone.cpp
#include "text/fonts/TrueTypeZone.h"

#include <cstring>
#include <initializer_list>

namespace fontengine {

namespace {

uint64_t align4(uint64_t n)
{
    return (n + 3) & ~uint64_t(3);
}

int32_t roundToGrid(int32_t v)
{
    return int32_t(uint32_t(int64_t(v) + 32) & ~uint32_t(63));
}

// An advance on the grid of 1/oversample pixel.
int32_t roundOnGrid(int32_t v, int32_t oversample)
{
    if (oversample <= 1)
        return roundToGrid(v);
    const int64_t scaled = (int64_t(v) * oversample + 32) & ~int64_t(63);
    return fontClamp32(scaled / oversample);
}

int32_t columnLength(int32_t a, int32_t b)
{
    if (b == 0)
        return a < 0 ? fontClamp32(-int64_t(a)) : a;
    if (a == 0)
        return b < 0 ? fontClamp32(-int64_t(b)) : b;
    return wideSqrt(int64_t(a) * a + int64_t(b) * b);
}

// Pixel size times font units over unitsPerEm, Fixed >> 10 = 26.6.
int32_t scaledMetric(int32_t pixelSize, int32_t units, int32_t unitsPerEm)
{
    const int64_t fixedPixels = int64_t(pixelSize) * units / (unitsPerEm ? unitsPerEm : 1);
    return fontClamp32((fixedPixels + 512) >> 10);
}

} // namespace

uint64_t ttZoneBytes(uint64_t n, uint64_t c)
{
    const uint64_t head = align4(((n + 1) & ~uint64_t(1)) + 4 * c + c);
    return head + 24 * n + align4(n);
}

void ttBindZone(TTZone* zone, uint8_t* memory, uint32_t n, uint32_t c)
{
    std::memset(zone, 0, sizeof(*zone));
    zone->pointCapacity = n >= kPhantomPoints ? n - kPhantomPoints : 0;
    zone->contourCapacity = c;
    uint8_t* p = memory;
    zone->onCurve = p;
    p += (n + 1) & ~1u;
    zone->contourStarts = reinterpret_cast<uint16_t*>(p);
    p += 2 * uint64_t(c);
    zone->contourEnds = reinterpret_cast<uint16_t*>(p);
    p += 2 * uint64_t(c);
    zone->contourFlags = p;
    p = memory + align4(uint64_t(p + c - memory));
    int32_t** arrays[] = { &zone->x, &zone->y, &zone->ox, &zone->oy, &zone->ux, &zone->uy };
    for (int32_t** array : arrays) {
        *array = reinterpret_cast<int32_t*>(p);
        p += 4 * uint64_t(n);
    }
    zone->touch = p;
}

void ttInitZone(TTZone* zone, uint32_t pointCount, uint32_t contourCount)
{
    zone->pointCount = pointCount;
    zone->contourCount = contourCount ? 1 : 0;
    if (zone->contourCount) {
        zone->contourStarts[0] = 0;
        zone->contourEnds[0] = uint16_t(pointCount ? pointCount - 1 : 0);
    }
}

void ttClearZone(TTZone* zone)
{
    const uint64_t n = uint64_t(zone->pointCapacity) + kPhantomPoints;
    std::memset(zone->onCurve, 0, n);
    std::memset(zone->touch, 0, n);
    for (int32_t* array : { zone->x, zone->y, zone->ox, zone->oy, zone->ux, zone->uy })
        std::memset(array, 0, 4 * n);
    std::memset(zone->contourStarts, 0, 2 * uint64_t(zone->contourCapacity));
    std::memset(zone->contourEnds, 0, 2 * uint64_t(zone->contourCapacity));
    std::memset(zone->contourFlags, 0, zone->contourCapacity);
    zone->pointCount = 0;
    zone->contourCount = 0;
}

void ttSubZone(TTZone* child, const TTZone* parent)
{
    *child = *parent;
    if (parent->contourCount == 0) {
        child->pointCount = 0;
        return;
    }
    const uint32_t n = parent->pointCount, c = parent->contourCount;
    child->onCurve += n;
    child->touch += n;
    child->x += n;
    child->y += n;
    child->ox += n;
    child->oy += n;
    child->ux += n;
    child->uy += n;
    child->contourStarts += c;
    child->contourEnds += c;
    child->contourFlags += c;
    child->pointCapacity = parent->pointCapacity - n;
    child->contourCapacity = parent->contourCapacity - c;
    child->pointCount = 0;
    child->contourCount = 0;
}

int32_t ttAppendComponentZone(
    const TTZone* child, TTZone* parent, uint32_t maxCompositePoints, uint32_t maxCompositeContours)
{
    // A view that is the parent zone itself (its first component) already
    // sits at offset 0.
    const bool sameArrays = child->x == parent->x;
    const uint32_t base = sameArrays ? 0 : parent->pointCount;
    const uint32_t contourBase = sameArrays ? 0 : parent->contourCount;
    const uint64_t contours = uint64_t(contourBase) + child->contourCount;
    if (contours > maxCompositeContours || contours > 32767)
        return 0x1403;
    for (uint32_t i = 0; i < child->contourCount; ++i) {
        const uint64_t end = uint64_t(child->contourEnds[i]) + base;
        if (end > maxCompositePoints)
            return 0x1401;
    }
    for (uint32_t i = 0; i < child->contourCount; ++i) {
        child->contourStarts[i] = uint16_t(child->contourStarts[i] + base);
        child->contourEnds[i] = uint16_t(child->contourEnds[i] + base);
    }
    parent->pointCount = base + child->pointCount;
    parent->contourCount = uint32_t(contours);
    return 0;
}

void ttSetPhantomPoints(TTZone* zone, const TTBox& box, int32_t leftSideBearing, int32_t topSideBearing,
    int32_t advanceWidth, int32_t advanceHeight)
{
    const uint32_t n = zone->pointCount;
    const int32_t hOrigin = box.xMin - leftSideBearing;
    const int32_t vOrigin = box.yMax + topSideBearing;
    const int32_t xs[kPhantomPoints] = { hOrigin, hOrigin + advanceWidth, 0, 0, hOrigin, box.xMin, 0, 0 };
    const int32_t ys[kPhantomPoints] = { 0, 0, vOrigin, vOrigin - advanceHeight, 0, 0, vOrigin, box.yMax };
    for (uint32_t i = 0; i < kPhantomPoints; ++i) {
        zone->ux[n + i] = xs[i];
        zone->uy[n + i] = ys[i];
        zone->onCurve[n + i] = 0;
    }
}

void ttMakeScaler(TTScale* scale, int32_t pixelSize, int32_t unitsPerEm)
{
    int64_t a = pixelSize < 0 ? -int64_t(pixelSize) : pixelSize;
    int64_t b = int64_t(unitsPerEm) << 16;
    // Both fit in 32 bits: a pixel size is below 2^31 and unitsPerEm << 16
    // below 2^30 once the loader has checked it.
    const int32_t zeros = countTrailingZeros(uint32_t(a | b));
    if (zeros >= 2 && zeros < 32) {
        a >>= zeros - 1;
        b >>= zeros - 1;
    }
    if (a < (int64_t(1) << 25))
        a *= 64;
    else
        b /= 64;
    if (b <= 0)
        b = 1;
    scale->multiplier = fontClamp32(a);
    scale->divisor = fontClamp32(b);
    scale->ratio = fixDiv(scale->multiplier, scale->divisor);
    scale->shift = 0;
    if (a > 0x7FFF) {
        scale->kind = TTScaleByRatio;
    } else if (log2OfPowerOfTwo(scale->divisor) >= 0) {
        scale->kind = TTScaleByShift;
        scale->shift = log2OfPowerOfTwo(scale->divisor);
    } else {
        scale->kind = TTScaleByDivision;
    }
}

int32_t ttScaleValue(const TTScale& scale, int32_t v)
{
    switch (scale.kind) {
    case TTScaleByShift:
    case TTScaleByDivision: {
        // The magnitude is rounded, so -v scales to the negation of v under
        // either function (a composite's points and offsets, each rounded
        // on its own, then keep their distances whatever their signs).
        const int64_t magnitude = v < 0 ? -int64_t(v) : v;
        const int64_t rounded = magnitude * scale.multiplier + (scale.divisor >> 1);
        const int64_t q = scale.kind == TTScaleByShift ? rounded >> scale.shift : rounded / scale.divisor;
        return fontClamp32(v < 0 ? -q : q);
    }
    case TTScaleByRatio:
        break;
    }
    return fixMul(v, scale.ratio);
}

void ttSetScale(TTSizeScale* state, int32_t roundToIntegerPpem, const FixedMatrix& transform,
    int32_t unitsPerEm, int32_t pointSize, int32_t xResolution, int32_t yResolution, int32_t* outYppem)
{
    const int32_t xFactor = fixMulDiv(pointSize, xResolution * kFixedOne, 72 * kFixedOne);
    const int32_t yFactor = fixMulDiv(pointSize, yResolution * kFixedOne, 72 * kFixedOne);
    int32_t xPixels = fixMul(columnLength(transform.a, transform.b), xFactor);
    int32_t yPixels = fixMul(columnLength(transform.c, transform.d), yFactor);
    if (roundToIntegerPpem) {
        xPixels = int32_t(uint32_t(int64_t(xPixels) + 0x8000) & 0xFFFF0000u);
        yPixels = int32_t(uint32_t(int64_t(yPixels) + 0x8000) & 0xFFFF0000u);
    }
    state->xPixels = xPixels;
    state->yPixels = yPixels;
    ttMakeScaler(&state->x, xPixels, unitsPerEm);
    ttMakeScaler(&state->y, yPixels, unitsPerEm);
    const bool xLarger = xPixels >= yPixels;
    state->cvt = xLarger ? state->x : state->y;
    const int32_t larger = xLarger ? xPixels : yPixels;
    const int32_t smaller = xLarger ? yPixels : xPixels;
    state->square = xPixels == yPixels;
    const int32_t stretch = larger ? fixDiv(smaller, larger) : kFixedOne;
    state->xStretch = xLarger ? kFixedOne : stretch;
    state->yStretch = xLarger ? stretch : kFixedOne;
    state->ppem = (larger + 0x8000) >> 16;
    state->pointSize = (pointSize + 0x8000) >> 16;
    state->rotated = transform.a != 0 && transform.c != 0;
    state->stretched = !state->square;
    state->componentX = state->x;
    state->componentY = state->y;
    if (outYppem)
        *outYppem = (yPixels + 0x8000) >> 16;
}

void ttSetComponentScale(TTSizeScale* state, const FixedMatrix& transform, int32_t unitsPerEm)
{
    ttMakeScaler(
        &state->componentX, fixMul(state->xPixels, columnLength(transform.a, transform.b)), unitsPerEm);
    ttMakeScaler(
        &state->componentY, fixMul(state->yPixels, columnLength(transform.c, transform.d)), unitsPerEm);
}

void ttSetGrayscale(TTSizeScale* state, int32_t flag)
{
    state->grayscale = flag ? 1 : 0;
}

namespace {

void scaleRange(TTZone* zone, const TTSizeScale& state, int32_t useComponentScale, uint32_t from, uint32_t to)
{
    const TTScale& sx = useComponentScale ? state.componentX : state.x;
    const TTScale& sy = useComponentScale ? state.componentY : state.y;
    for (uint32_t i = from; i < to; ++i) {
        zone->ox[i] = ttScaleValue(sx, zone->ux[i]);
        zone->oy[i] = ttScaleValue(sy, zone->uy[i]);
    }
}

} // namespace

void ttScaleOutline(TTZone* zone, const TTSizeScale& state, int32_t useComponentScale)
{
    scaleRange(zone, state, useComponentScale, 0, zone->pointCount);
}

void ttScalePhantomPoints(TTZone* zone, const TTSizeScale& state, int32_t useComponentScale)
{
    scaleRange(zone, state, useComponentScale, zone->pointCount, zone->pointCount + kPhantomPoints);
}

void ttCopyOriginalToCurrent(TTZone* zone)
{
    const uint32_t n = zone->pointCount + kPhantomPoints;
    std::memcpy(zone->x, zone->ox, 4 * uint64_t(n));
    std::memcpy(zone->y, zone->oy, 4 * uint64_t(n));
}

void ttCopyCurrentToOriginal(TTZone* zone)
{
    const uint32_t n = zone->pointCount + kPhantomPoints;
    std::memcpy(zone->ox, zone->x, 4 * uint64_t(n));
    std::memcpy(zone->oy, zone->y, 4 * uint64_t(n));
}

void ttCopyPhantomOriginalToCurrent(TTZone* zone)
{
    const uint32_t n = zone->pointCount;
    std::memcpy(zone->x + n, zone->ox + n, 4 * kPhantomPoints);
    std::memcpy(zone->y + n, zone->oy + n, 4 * kPhantomPoints);
}

void ttFontUnitsToPixels(TTZone* zone)
{
    const uint32_t n = zone->pointCount + kPhantomPoints;
    for (uint32_t i = 0; i < n; ++i) {
        zone->ox[i] = zone->x[i] = int32_t(uint32_t(zone->ux[i]) << 6);
        zone->oy[i] = zone->y[i] = int32_t(uint32_t(zone->uy[i]) << 6);
    }
}

void ttOffsetPoints(TTZone* zone, int32_t dx, int32_t dy)
{
    const uint32_t n = zone->pointCount + kPhantomPoints;
    for (uint32_t i = 0; i < n; ++i) {
        zone->x[i] = int32_t(uint32_t(zone->x[i]) + uint32_t(dx));
        zone->y[i] = int32_t(uint32_t(zone->y[i]) + uint32_t(dy));
    }
}

void ttClearTouchFlags(TTZone* zone)
{
    std::memset(zone->touch, 0, zone->pointCount + kPhantomPoints);
}

void ttPointMatchOffset(const TTZone* parent, uint32_t parentPoint, const TTZone* child, uint32_t childPoint,
    int32_t* dx, int32_t* dy)
{
    *dx = int32_t(uint32_t(parent->x[parentPoint]) - uint32_t(child->x[childPoint]));
    *dy = int32_t(uint32_t(parent->y[parentPoint]) - uint32_t(child->y[childPoint]));
}

void ttGetPhantomPair(const TTZone* zone, int32_t* x, int32_t* y)
{
    const uint32_t n = zone->pointCount;
    x[0] = zone->x[n];
    x[1] = zone->x[n + 1];
    y[0] = zone->y[n];
    y[1] = zone->y[n + 1];
}

void ttSetPhantomPair(TTZone* zone, const int32_t* x, const int32_t* y)
{
    const uint32_t n = zone->pointCount;
    zone->x[n] = x[0];
    zone->x[n + 1] = x[1];
    zone->y[n] = y[0];
    zone->y[n + 1] = y[1];
}

void ttAdvanceFromPhantoms(const TTZone* zone, int32_t* hx, int32_t* hy, int32_t* vx, int32_t* vy)
{
    const uint32_t n = zone->pointCount;
    *hx = int32_t(uint32_t(zone->x[n + 1]) - uint32_t(zone->x[n]));
    *hy = int32_t(uint32_t(zone->y[n + 1]) - uint32_t(zone->y[n]));
    *vx = int32_t(uint32_t(zone->x[n + 2]) - uint32_t(zone->x[n + 3]));
    *vy = int32_t(uint32_t(zone->y[n + 2]) - uint32_t(zone->y[n + 3]));
}

void ttRoundOrigin(TTZone* zone)
{
    const uint32_t n = zone->pointCount;
    const int32_t shift = int32_t(uint32_t(roundToGrid(zone->ox[n])) - uint32_t(zone->ox[n]));
    for (uint32_t i = 0; i < n + kPhantomPoints; ++i)
        zone->ox[i] = int32_t(uint32_t(zone->ox[i]) + uint32_t(shift));
}

void ttRoundCompositeOrigin(TTZone* zone)
{
    const uint32_t n = zone->pointCount;
    const int32_t shift = int32_t(uint32_t(roundToGrid(zone->x[n])) - uint32_t(zone->x[n]));
    zone->x[n] = int32_t(uint32_t(zone->x[n]) + uint32_t(shift));
    zone->x[n + 1] = int32_t(uint32_t(zone->x[n + 1]) + uint32_t(shift));
}

void ttSetHintedAdvance(TTZone* zone, const TTSizeScale& state, int32_t unitsPerEm, int32_t hintMode,
    int32_t xOversample, int32_t yOversample)
{
    const uint32_t n = zone->pointCount;
    const bool oversampled = hintMode == 7;
    const int32_t advance
        = scaledMetric(state.xPixels, int32_t(uint32_t(zone->ux[n + 1]) - uint32_t(zone->ux[n])), unitsPerEm);
    zone->x[n + 1]
        = int32_t(uint32_t(zone->x[n]) + uint32_t(roundOnGrid(advance, oversampled ? xOversample : 1)));
    const int32_t yGrid = oversampled ? yOversample : 1;
    zone->y[n + 2] = roundOnGrid(zone->y[n + 2], yGrid);
    const int32_t height = scaledMetric(
        state.yPixels, int32_t(uint32_t(zone->uy[n + 3]) - uint32_t(zone->uy[n + 2])), unitsPerEm);
    zone->y[n + 3] = int32_t(uint32_t(zone->y[n + 2]) + uint32_t(roundOnGrid(height, yGrid)));
}

void ttScaleComponentOffset(const TTSizeScale& state, int32_t dx, int32_t dy, int32_t roundToGrid_,
    int32_t useSizeScale, int32_t scaledOffset, const FixedMatrix& transform, int32_t* outX, int32_t* outY)
{
    const TTScale& sx = useSizeScale ? state.x : state.componentX;
    const TTScale& sy = useSizeScale ? state.y : state.componentY;
    int32_t x = ttScaleValue(sx, dx);
    int32_t y = ttScaleValue(sy, dy);
    if (scaledOffset) {
        const int32_t xLength = columnLength(transform.a, transform.b);
        const int32_t yLength = columnLength(transform.c, transform.d);
        if (xLength != kFixedOne)
            x = fixMul(x, xLength);
        if (yLength != kFixedOne)
            y = fixMul(y, yLength);
    }
    if (roundToGrid_) {
        x = roundToGrid(x);
        y = roundToGrid(y);
    }
    if (!useSizeScale) {
        // Back to the size the component's own transform expects.
        const int32_t rx = state.componentX.ratio >> 6, ry = state.componentY.ratio >> 6;
        x = rx ? fixDiv(x, rx) : x;
        y = ry ? fixDiv(y, ry) : y;
    }
    *outX = x;
    *outY = y;
}

void ttUnscaleHinted(TTZone* zone, const TTSizeScale& state)
{
    const int32_t rx = state.componentX.ratio >> 6, ry = state.componentY.ratio >> 6;
    const uint32_t n = zone->pointCount + kPhantomPoints;
    for (uint32_t i = 0; i < n; ++i) {
        if (rx)
            zone->x[i] = fixDiv(zone->x[i], rx);
        if (ry)
            zone->y[i] = fixDiv(zone->y[i], ry);
    }
}

} // namespace fontengine
