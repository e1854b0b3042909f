// player/display/DisplayGeometry.cpp
#include "player/display/DisplayGeometry.h"

#include "player/core/CorePlayer.h"
#include "player/core/base/FixedPointTrig.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) && defined(__SSE__)
#include <immintrin.h>
#endif

int32_t saturateInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The range is tested before the cast because converting an out-of-range double to an integer is
// undefined in C++. NaN needs its own test: it fails both comparisons and would reach the cast.
int32_t saturateDoubleToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}

// A 16.16 quotient of magnitudes, since both operands are taken as unsigned. One extra fraction
// bit is computed and then used to round half up: 2 / 3 gives q = 262144 / 3 = 87381, which is
// odd, so the result is 43690 + 1 = 43691. The denominator must not be 0.
int32_t roundedFixedQuotient(int64_t numerator, int64_t denominator)
{
    if (numerator == 0)
        return 0;
    const uint64_t q = (uint64_t(numerator) << 17) / uint64_t(denominator);
    if (q >= (uint64_t(1) << 32))
        return 0x7fffffff;
    return int32_t((q >> 1) + (q & 1));
}

namespace {

// Wrapping 32-bit sums and negation, in unsigned arithmetic.
int32_t add32(int32_t x, int32_t y)
{
    return int32_t(uint32_t(x) + uint32_t(y));
}

int32_t add32(int32_t x, int32_t y, int32_t z)
{
    return int32_t(uint32_t(x) + uint32_t(y) + uint32_t(z));
}

int32_t neg32(int32_t x)
{
    return int32_t(0u - uint32_t(x));
}

int32_t sub32(int32_t x, int32_t y)
{
    return int32_t(uint32_t(x) - uint32_t(y));
}

// R: a 16.16 product rounded half up, low 32 bits kept.
int32_t fixedMul(int32_t x, int32_t y)
{
    // The shift floors, so ties go upward on both sides of zero: 1.5 (0x18000) times 3 gives 5,
    // and times -3 gives -4.
    return int32_t((int64_t(x) * int64_t(y) + 0x8000) >> 16);
}

} // namespace

// The 16.16 quotient of two numbers in the same unit, saturated to 32 bits. Ties round away from
// zero, so the results for n and -n mirror each other, unlike fixedMul: 1 / 3 gives 21845 and -1 /
// 3 gives -21845. d must not be 0, and n must stay below 2^46 in magnitude for the product with
// 2^17 to fit.
int32_t fixedDivide(int64_t n, int64_t d)
{
    const int64_t q = n * (int64_t(1) << 17) / d;
    const int64_t half = q >= 0 ? (q + 1) >> 1 : -((-q + 1) >> 1);
    return saturateInt32(half);
}

namespace {

// lrintf keeping the low 32 bits (a value past the long range rounds to
// whatever the conversion gives; it is never undefined). On x86-64 lrintf is
// the 64-bit cvtss2si in the current (nearest-even) rounding mode; the
// instruction itself spares the call, which may not be inlined while
// library calls may set errno.
int32_t roundFloat(float v)
{
#if defined(__x86_64__) && defined(__SSE__)
    return int32_t(_mm_cvtss_si64(_mm_set_ss(v)));
#else
    return int32_t(std::lrintf(v));
#endif
}

float toFloatElement(int32_t fixed)
{
    return float(fixed) * (1.0f / 65536.0f);
}

// Rounds to nearest even and keeps the low 32 bits, so a value outside the 16.16 range wraps
// instead of saturating: 40000.0 becomes -1673527296.
int32_t toFixedElement(float value)
{
    return roundFloat(value * 65536.0f);
}

// Decides the form of newly made matrices. Without a player they are 16.16.
bool newMatricesFloat(CorePlayer* player)
{
    return player && player->isVersion8Context();
}

} // namespace

// --- Rectangles ---------------------------------------------------------------------

SPOINT rectCornerPoint(const SRECT& rect, int k)
{
    // Summed in 64 bits so that distant edges cannot overflow. The shift floors: edges -3 and 0
    // have their middle at -2.
    const int32_t midX = int32_t((int64_t(rect.xmin) + rect.xmax) >> 1);
    const int32_t midY = int32_t((int64_t(rect.ymin) + rect.ymax) >> 1);
    // Corners 0 to 3 go round the rectangle, and transformRect relies on these four being the
    // corners. Point k + 4 is the middle of the side from corner k to the next one, and any other
    // k gives the centre.
    switch (k) {
    case 0:
        return { rect.xmin, rect.ymax };
    case 1:
        return { rect.xmax, rect.ymax };
    case 2:
        return { rect.xmax, rect.ymin };
    case 3:
        return { rect.xmin, rect.ymin };
    case 4:
        return { midX, rect.ymax };
    case 5:
        return { rect.xmax, midY };
    case 6:
        return { midX, rect.ymin };
    case 7:
        return { rect.xmin, midY };
    default:
        return { midX, midY };
    }
}

void rectSetLargest(SRECT* rect)
{
    rect->xmin = rect->ymin = SRECT::kLargestMin;
    rect->xmax = rect->ymax = SRECT::kLargestMax;
}

void rectUnion(SRECT* dst, const SRECT& r1, const SRECT& r2)
{
    // An empty operand adds nothing. Its marker coordinates must not take part in the minima and
    // maxima below.
    if (r1.isEmpty()) {
        *dst = r2;
        return;
    }
    if (r2.isEmpty()) {
        *dst = r1;
        return;
    }
    // Computed in full before the store, so dst may be one of the operands.
    const SRECT out { std::min(r1.xmin, r2.xmin), std::max(r1.xmax, r2.xmax), std::min(r1.ymin, r2.ymin),
        std::max(r1.ymax, r2.ymax) };
    *dst = out;
}

// Moves the four edges inwards by n; a negative n grows the rectangle, which is how rectOutset
// works.
void rectInset(SRECT* rect, int32_t n)
{
    // Moving the edges of the empty marker could turn it into a real rectangle.
    if (rect->isEmpty())
        return;
    rect->xmin = add32(rect->xmin, n);
    rect->ymin = add32(rect->ymin, n);
    rect->xmax = sub32(rect->xmax, n);
    rect->ymax = sub32(rect->ymax, n);
    // Crossed edges mean nothing is left: 0..10 inset by 6 would be 6..4. Edges that merely meet,
    // as with an inset of 5, are kept.
    if (rect->xmax < rect->xmin || rect->ymax < rect->ymin)
        rect->setEmpty();
}

void rectOutset(SRECT* rect, int32_t n)
{
    // neg32 because a plain minus would overflow for INT32_MIN.
    rectInset(rect, neg32(n));
}

bool rectNearlyEqual(const SRECT& r1, const SRECT& r2, int32_t tolerance)
{
    // Two empty rectangles are equal and an empty one never equals a filled one, whatever the
    // tolerance.
    if (r1.isEmpty() || r2.isEmpty())
        return r1.isEmpty() && r2.isEmpty();
    // The difference is taken in 64 bits, so edges at opposite ends of the range do not wrap round
    // and seem close.
    auto near = [tolerance](int32_t x, int32_t y) { return std::llabs(int64_t(x) - y) <= tolerance; };
    return near(r1.xmin, r2.xmin) && near(r1.xmax, r2.xmax) && near(r1.ymin, r2.ymin)
        && near(r1.ymax, r2.ymax);
}

void rectExtendToPoint(SRECT* rect, SPOINT p)
{
    // The first point makes a rectangle of zero extent at that point; later points stretch it.
    // Growing a box from a list of points therefore starts with an empty rectangle.
    if (rect->isEmpty()) {
        *rect = SRECT { p.x, p.x, p.y, p.y };
        return;
    }
    if (p.x < rect->xmin)
        rect->xmin = p.x;
    else if (p.x > rect->xmax)
        rect->xmax = p.x;
    if (p.y < rect->ymin)
        rect->ymin = p.y;
    else if (p.y > rect->ymax)
        rect->ymax = p.y;
}

// Stretches r the way s was stretched into t. An edge of r moves by the distance the same edge of
// s moved, scaled by r's extent over s's. With s 0..100, t 10..120 and r 0..50, the low edge moves
// by 10 * 50 / 100 = 5 and the high edge by 20 * 50 / 100 = 10, giving 5..60.
void rectMapEdges(SRECT* r, const SRECT& s, const SRECT& t)
{
    // 32-bit products (wrapping), division truncating toward zero. A
    // quotient of INT32_MIN by -1 cannot be formed in 32 bits: it wraps too.
    auto moved = [](int32_t edge, int32_t from, int32_t to, int32_t extent, int32_t over) {
        const int32_t product = int32_t(uint32_t(sub32(to, from)) * uint32_t(extent));
        return add32(edge, int32_t(int64_t(product) / over));
    };
    // A source without extent counts as 1 wide, which keeps the division defined.
    const int32_t w = s.xmax == s.xmin ? 1 : sub32(s.xmax, s.xmin);
    const int32_t h = s.ymax == s.ymin ? 1 : sub32(s.ymax, s.ymin);
    // r's extents are taken before any edge moves, since both edges of an axis scale by the same
    // old extent.
    const int32_t rw = sub32(r->xmax, r->xmin);
    const int32_t rh = sub32(r->ymax, r->ymin);
    const SRECT out { moved(r->xmin, s.xmin, t.xmin, rw, w), moved(r->xmax, s.xmax, t.xmax, rw, w),
        moved(r->ymin, s.ymin, t.ymin, rh, h), moved(r->ymax, s.ymax, t.ymax, rh, h) };
    *r = out;
}

// --- RectList -----------------------------------------------------------------------

RectList::~RectList()
{
    VHgc::systemFree(m_items);
}

// Makes room for n more items. Capacity at least doubles, starting from 16, so a run of appends
// copies the array rarely.
void RectList::reserve(uint32_t n)
{
    const uint64_t needed = uint64_t(uint32_t(m_count)) + n;
    // The test is strict, so the array also grows when the items would exactly fill it: with 15 of
    // 16 slots used, one more append moves to 32 slots.
    if (needed < m_capacity)
        return;
    setCapacity(std::max<uint64_t>({ 16, needed, uint64_t(m_capacity) * 2 }));
}

// Moves the items to a new array of exactly n slots. A size below the current count drops the
// items at the end.
void RectList::setCapacity(uint64_t n)
{
    // The count must fit the 32-bit m_capacity, and the byte size computed below must not overflow
    // size_t.
    if (n > 4294967294u || n > SIZE_MAX / sizeof(SRECT))
        VHgc::abortTooLargeAllocation();
    auto* items = static_cast<SRECT*>(VHgc::systemAlloc(size_t(n) * sizeof(SRECT)));
    const int32_t kept = int32_t(std::min<uint64_t>(uint32_t(m_count), n));
    if (kept > 0)
        std::memcpy(items, m_items, size_t(kept) * sizeof(SRECT));
    // The old array is released only after its items have been copied. Pointers into it are
    // invalid from here on.
    VHgc::systemFree(m_items);
    m_items = items;
    m_capacity = uint32_t(n);
    m_count = kept;
}

void RectList::append(const SRECT& r)
{
    reserve(1);
    m_items[m_count++] = r;
}

// --- Matrix construction and access -------------------------------------------------

void MATRIX::setIdentity(CorePlayer* player)
{
    // The four words a to d hold either float bits or 16.16 numbers, and form tells which. Words
    // and form have to change together, or the bits are read as the wrong kind of number.
    if (newMatricesFloat(player)) {
        a = d = floatWord(1.0f);
        b = c = floatWord(0.0f);
        form = kFloat;
    } else {
        a = d = kOne;
        b = c = 0;
        form = kFixed;
    }
    // The translation is a plain integer in both forms, so converting a matrix never touches it.
    tx = ty = 0;
}

void MATRIX::setTranslate(int32_t x, int32_t y, CorePlayer* player)
{
    setIdentity(player);
    tx = x;
    ty = y;
}

// Fills the matrix in the form it already has, so form must be set before the call.
void MATRIX::set(int32_t x, int32_t y, double ea, double eb, double ec, double ed)
{
    tx = x;
    ty = y;
    if (isFloat()) {
        a = floatWord(float(ea));
        b = floatWord(float(eb));
        c = floatWord(float(ec));
        d = floatWord(float(ed));
    } else {
        // Saturates and truncates toward zero, where setA to setD round and wrap: 1.7 / 65536 is
        // stored as 1 here and as 2 there.
        a = saturateDoubleToInt32(ea * 65536.0);
        b = saturateDoubleToInt32(eb * 65536.0);
        c = saturateDoubleToInt32(ec * 65536.0);
        d = saturateDoubleToInt32(ed * 65536.0);
    }
}

namespace {

double elementValue(const MATRIX& m, int32_t word)
{
    return m.isFloat() ? double(MATRIX::asFloat(word)) : word / 65536.0;
}

// The value is narrowed to float in both forms, so a 16.16 element keeps at most 24 significant
// bits: 256 + 1/65536 is stored as 16777216, not 16777217.
int32_t elementWord(const MATRIX& m, double value)
{
    const float f = float(value);
    return m.isFloat() ? MATRIX::floatWord(f) : toFixedElement(f);
}

} // namespace

// The getters and setters of the four elements convert from and to whichever form the matrix has;
// none of them changes the form.
double MATRIX::getA() const
{
    return elementValue(*this, a);
}
double MATRIX::getB() const
{
    return elementValue(*this, b);
}
double MATRIX::getC() const
{
    return elementValue(*this, c);
}
double MATRIX::getD() const
{
    return elementValue(*this, d);
}
void MATRIX::setA(double value)
{
    a = elementWord(*this, value);
}
void MATRIX::setB(double value)
{
    b = elementWord(*this, value);
}
void MATRIX::setC(double value)
{
    c = elementWord(*this, value);
}
void MATRIX::setD(double value)
{
    d = elementWord(*this, value);
}

void MATRIX::setScaleFixed(int32_t sx, int32_t sy)
{
    *this = MATRIX { sx, 0, 0, sy, 0, 0, kFixed };
}

void MATRIX::setScaleFloat(float sx, float sy)
{
    *this = MATRIX { floatWord(sx), floatWord(0.0f), floatWord(0.0f), floatWord(sy), 0, 0, kFloat };
}

void MATRIX::setRotationFloat(float degrees)
{
    // pi taken as 3.141592654, as stored content expects.
    const double radians = double(degrees) * 0.017453292522222223;
    // Computed in double and narrowed once. The signs are such that 90 degrees takes (1, 0) to (0,
    // 1).
    const double s = std::sin(radians);
    const double co = std::cos(radians);
    *this = MATRIX { floatWord(float(co)), floatWord(float(s)), floatWord(float(-s)), floatWord(float(co)), 0,
        0, kFloat };
}

void MATRIX::setRotationFixed(int32_t degrees16)
{
    const int32_t s = sinFixed(degrees16, 16, 16);
    const int32_t co = cosFixed(degrees16, 16, 16);
    *this = MATRIX { co, s, neg32(s), co, 0, 0, kFixed };
}

// Builds the scale and translation that carry src onto dst, without rotation. From x 0..100 to
// 50..250 the scale is 2.0 and tx is 50.
void MATRIX::setRectToRect(const SRECT& src, const SRECT& dst, CorePlayer* player)
{
    int32_t width = sub32(src.xmax, src.xmin);
    int32_t height = sub32(src.ymax, src.ymin);
    // A source that is flat, inverted or one unit wide counts as 1, so the divisions below never
    // see 0.
    if (width <= 1)
        width = 1;
    if (height <= 1)
        height = 1;
    const int32_t dstWidth = sub32(dst.xmax, dst.xmin);
    const int32_t dstHeight = sub32(dst.ymax, dst.ymin);
    b = c = 0;
    if (newMatricesFloat(player)) {
        const float sa = float(dstWidth) / float(width);
        const float sd = float(dstHeight) / float(height);
        a = floatWord(sa);
        d = floatWord(sd);
        b = c = floatWord(0.0f);
        tx = roundFloat(float(dst.xmin) - sa * float(src.xmin));
        // Vertically the anchor is ymax, not ymin: rounding of the scale shows up at the ymin
        // edge.
        ty = roundFloat(float(dst.ymax) - sd * float(src.ymax));
        form = kFloat;
        return;
    }
    a = dstWidth == 0 ? 0 : fixedDivide(dstWidth, width);
    d = dstHeight == 0 ? 0 : fixedDivide(dstHeight, height);
    // The same rounded product is subtracted here that transformPoint adds later, so src.xmin
    // lands exactly on dst.xmin and src.ymax on dst.ymax, however the scale was rounded.
    tx = sub32(dst.xmin, fixedMul(src.xmin, a));
    ty = sub32(dst.ymax, fixedMul(src.ymax, d));
    form = kFixed;
}

// Finds the affine map taking three points to three others, by going back from the first triangle
// to the unit triangle and on to the second. From (0,0) (10,0) (0,10) to (5,5) (25,5) (5,25), the
// inverse scales by 0.1 and m2 by 20, so a and d come out about 2 and tx and ty 5.
void MATRIX::setTriangleMap(const SPOINT from[3], const SPOINT to[3])
{
    struct Affine {
        float a, b, c, d, tx, ty;
    };
    // The map that takes (0,0), (1,0) and (0,1) to the triangle's points: the first point is the
    // translation, the two sides leaving it are the axes.
    auto ofTriangle = [](const SPOINT t[3]) {
        return Affine { float(t[1].x) - float(t[0].x), float(t[1].y) - float(t[0].y),
            float(t[2].x) - float(t[0].x), float(t[2].y) - float(t[0].y), float(t[0].x), float(t[0].y) };
    };
    const Affine m1 = ofTriangle(from);
    const Affine m2 = ofTriangle(to);
    Affine inverse { 1, 0, 0, 1, 0, 0 };
    const float det = m1.a * m1.d - m1.b * m1.c;
    // A source triangle with no area cannot be inverted. The inverse then stays the identity and
    // the result is m2 alone.
    if (det != 0) {
        inverse.a = m1.d / det;
        inverse.b = -m1.b / det;
        inverse.c = -m1.c / det;
        inverse.d = m1.a / det;
        inverse.tx = -(inverse.a * m1.tx + inverse.c * m1.ty);
        inverse.ty = -(inverse.b * m1.tx + inverse.d * m1.ty);
    }
    // inverse, then m2.
    a = floatWord(inverse.a * m2.a + inverse.b * m2.c);
    b = floatWord(inverse.a * m2.b + inverse.b * m2.d);
    c = floatWord(inverse.c * m2.a + inverse.d * m2.c);
    d = floatWord(inverse.c * m2.b + inverse.d * m2.d);
    tx = roundFloat(m2.a * inverse.tx + m2.c * inverse.ty + m2.tx);
    ty = roundFloat(m2.b * inverse.tx + m2.d * inverse.ty + m2.ty);
    form = kFloat;
}

// Converts in place. Elements that need more than 24 significant bits lose their lowest ones, so
// going to float and back need not restore them.
void MATRIX::toFloat()
{
    if (isFloat())
        return;
    a = floatWord(toFloatElement(a));
    b = floatWord(toFloatElement(b));
    c = floatWord(toFloatElement(c));
    d = floatWord(toFloatElement(d));
    form = kFloat;
}

// Converts in place through toFixedElement, so an element outside the 16.16 range wraps.
void MATRIX::toFixed()
{
    if (!isFloat())
        return;
    a = toFixedElement(fa());
    b = toFixedElement(fb());
    c = toFixedElement(fc());
    d = toFixedElement(fd());
    form = kFixed;
}

// Writes a, b, c, d, tx, ty in that order and leaves the matrix as it is. Translations past 2^24
// lose low bits here, which is why concatFloat passes the integer ones on separately.
void MATRIX::toFloats(float out[6]) const
{
    if (isFloat()) {
        out[0] = fa();
        out[1] = fb();
        out[2] = fc();
        out[3] = fd();
    } else {
        out[0] = toFloatElement(a);
        out[1] = toFloatElement(b);
        out[2] = toFloatElement(c);
        out[3] = toFloatElement(d);
    }
    out[4] = float(tx);
    out[5] = float(ty);
}

// --- Tests --------------------------------------------------------------------------

bool MATRIX::isIdentity() const
{
    // An exact test, translation included; isIdentityLinear is the tolerant one that ignores the
    // translation.
    if (tx != 0 || ty != 0)
        return false;
    if (isFloat())
        return fa() == 1.0f && fd() == 1.0f && fb() == 0.0f && fc() == 0.0f;
    return a == kOne && d == kOne && b == 0 && c == 0;
}

// Whether the matrix only scales, without mirroring. A skew up to 1/4096 counts as none, and 16 is
// that same limit in 16.16. A zero scale fails.
bool MATRIX::isPositiveScaleOnly() const
{
    if (isFloat()) {
        constexpr float kSkew = 1.0f / 4096.0f;
        return std::fabs(fb()) <= kSkew && std::fabs(fc()) <= kSkew && fa() > 0 && fd() > 0;
    }
    return std::llabs(b) <= 16 && std::llabs(c) <= 16 && a > 0 && d > 0;
}

// Compares stored words, so both matrices must be in 16.16 form. One tolerance serves two units:
// 16 means 1/4096 for an element but 16 whole units for tx and ty.
bool MATRIX::nearlyEqualFixed(const MATRIX& other, int32_t tolerance) const
{
    const int32_t mine[6] = { a, b, c, d, tx, ty };
    const int32_t theirs[6] = { other.a, other.b, other.c, other.d, other.tx, other.ty };
    for (int i = 0; i < 6; ++i)
        if (std::llabs(int64_t(mine[i]) - theirs[i]) > tolerance)
            return false;
    return true;
}

bool MATRIX::nearlyEqualFloat(const MATRIX& other, double tolerance) const
{
    const float mine[4] = { fa(), fb(), fc(), fd() };
    const float theirs[4] = { other.fa(), other.fb(), other.fc(), other.fd() };
    // Written as a negated <= so that a NaN element makes the matrices differ.
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(double(mine[i]) - double(theirs[i])) <= tolerance))
            return false;
    return std::fabs(double(tx) - other.tx) <= tolerance && std::fabs(double(ty) - other.ty) <= tolerance;
}

// Converts other, the caller's matrix, to the form of this one and leaves it converted.
bool MATRIX::nearlyEqual(MATRIX& other, int32_t tolerance) const
{
    if (isFloat()) {
        other.toFloat();
        // The scaled tolerance also applies to tx and ty. They are integers, so with any tolerance
        // below 65536 the translations must match exactly here, unlike in the fixed branch.
        return nearlyEqualFloat(other, tolerance / 65536.0);
    }
    other.toFixed();
    return nearlyEqualFixed(other, tolerance);
}

// --- Transforms ---------------------------------------------------------------------

void MATRIX::transformPoint(SPOINT p, SPOINT* out) const
{
    SPOINT r;
    // The convention in this class is x' = a x + c y + tx and y' = b x + d y + ty. The result is
    // built in r, so out may point to the caller's own copy of the point.
    if (isFloat()) {
        const float x = float(p.x);
        const float y = float(p.y);
        if (b == 0 && c == 0) {
            // The translation is added after rounding, as an integer, so it keeps all its bits; a
            // float sum would hold only 24.
            r.x = add32(tx, roundFloat(fa() * x));
            r.y = add32(ty, roundFloat(fd() * y));
        } else {
            r.x = add32(tx, roundFloat(fc() * y + fa() * x));
            r.y = add32(ty, roundFloat(fb() * x + fd() * y));
        }
    } else if (b == 0 && c == 0) {
        r.x = add32(tx, fixedMul(a, p.x));
        r.y = add32(ty, fixedMul(d, p.y));
    } else {
        // The two products are rounded separately, so ties can add up: with a = c = 0.5 the point
        // (1, 1) gives 1 + 1 = 2, where the float branch rounds the sum once and gives 1.
        r.x = add32(tx, fixedMul(a, p.x), fixedMul(c, p.y));
        r.y = add32(ty, fixedMul(d, p.y), fixedMul(b, p.x));
    }
    *out = r;
}

// Transforms a vector, a difference of two points, so the translation is left out.
void MATRIX::deltaTransformPoint(SPOINT p, SPOINT* out) const
{
    SPOINT r;
    if (isFloat()) {
        const float x = float(p.x);
        const float y = float(p.y);
        r.x = roundFloat(fc() != 0 ? fa() * x + fc() * y : fa() * x);
        r.y = roundFloat(fb() != 0 ? fb() * x + fd() * y : fd() * y);
    } else {
        r.x = add32(fixedMul(a, p.x), fixedMul(c, p.y));
        r.y = add32(fixedMul(d, p.y), fixedMul(b, p.x));
    }
    *out = r;
}

// Neither rounds nor tests the form: the elements are read as floats, so a 16.16 matrix needs
// toFloat first.
void MATRIX::transformPointFloat(SPOINTF p, SPOINTF* out) const
{
    const SPOINTF r { fc() * p.y + fa() * p.x + float(tx), fb() * p.x + fd() * p.y + float(ty) };
    *out = r;
}

void MATRIX::transformRect(const SRECT& r, SRECT* out) const
{
    // The empty marker is not a position; transforming its coordinates would give a false
    // rectangle.
    if (r.isEmpty()) {
        out->setEmpty();
        return;
    }
    const bool skewed = isFloat() ? (fb() != 0 || fc() != 0) : (b != 0 || c != 0);
    // With rotation or skew the result is the upright box round the four moved corners, in general
    // larger than the shape itself. A 90 degree turn of x 0..10, y 0..20 gives x -20..0, y 0..10.
    if (skewed) {
        SPOINT corners[4];
        for (int k = 0; k < 4; ++k)
            transformPoint(rectCornerPoint(r, k), &corners[k]);
        SRECT box { corners[0].x, corners[0].x, corners[0].y, corners[0].y };
        for (const SPOINT& p : corners) {
            box.xmin = std::min(box.xmin, p.x);
            box.xmax = std::max(box.xmax, p.x);
            box.ymin = std::min(box.ymin, p.y);
            box.ymax = std::max(box.ymax, p.y);
        }
        *out = box;
        return;
    }
    int32_t x0, x1, y0, y1;
    if (isFloat()) {
        x0 = roundFloat(fa() * float(r.xmin));
        x1 = roundFloat(fa() * float(r.xmax));
        y0 = roundFloat(fd() * float(r.ymin));
        y1 = roundFloat(fd() * float(r.ymax));
    } else {
        x0 = fixedMul(a, r.xmin);
        x1 = fixedMul(a, r.xmax);
        y0 = fixedMul(d, r.ymin);
        y1 = fixedMul(d, r.ymax);
    }
    // A negative scale flips the edges.
    *out = SRECT { add32(std::min(x0, x1), tx), add32(std::max(x0, x1), tx), add32(std::min(y0, y1), ty),
        add32(std::max(y0, y1), ty) };
}

// Three corners are enough to describe the resulting parallelogram: the fourth is o1 + o2 - o0.
void MATRIX::transformRectCorners(const SRECT& r, SPOINT* o0, SPOINT* o1, SPOINT* o2) const
{
    const SPOINT p0 { r.xmin, r.ymin }, p1 { r.xmax, r.ymin }, p2 { r.xmin, r.ymax };
    transformPoint(p0, o0);
    transformPoint(p1, o1);
    transformPoint(p2, o2);
}

// Scales a line width by sending the vector (w, w) through the matrix, so both axes count, and
// dividing its length by sqrt(2). Doubling a width of 20 gives (40, 40), about 57 long, and so 40.
int32_t MATRIX::transformThickness(int32_t w) const
{
    SPOINT v;
    deltaTransformPoint(SPOINT { w, w }, &v);
    // 46341 / 65536 is about 1 / sqrt(2): the length of (w, w) is w sqrt(2).
    const int32_t r = int32_t((int64_t(vectorLength(v.x, v.y)) * 46341 + 0x8000) >> 16);
    // A line with some width never shrinks to 0.
    return w > 0 ? std::max(r, 1) : r;
}

namespace {

// m1 then m2 in float: e holds a, b, c, d of each; the translations are
// rounded with floor(v + 0.5) when halfUp, else with lrintf.
inline void composeFloat(const float e1[4], int32_t tx1, int32_t ty1, const float e2[4], int32_t tx2,
    int32_t ty2, MATRIX* out, bool halfUp)
{
    // The two roundings differ at ties: 2.5 becomes 3 with halfUp and 2 without.
    auto round = [halfUp](float v) { return halfUp ? roundFloat(std::floor(v + 0.5f)) : roundFloat(v); };
    MATRIX r;
    r.form = MATRIX::kFloat;
    // The general formulas with their zero terms left out. The test compares values, so -0.0
    // counts as zero too.
    if (e1[1] == 0 && e1[2] == 0 && e2[1] == 0 && e2[2] == 0) {
        r.a = MATRIX::floatWord(e1[0] * e2[0]);
        r.b = r.c = MATRIX::floatWord(0.0f);
        r.d = MATRIX::floatWord(e1[3] * e2[3]);
        r.tx = add32(tx2, round(e2[0] * float(tx1)));
        r.ty = add32(ty2, round(e2[3] * float(ty1)));
    } else {
        // The order matters: a point goes through m1 first, then through m2. The same holds for
        // the fixed branch of concat.
        r.a = MATRIX::floatWord(e1[0] * e2[0] + e1[1] * e2[2]);
        r.b = MATRIX::floatWord(e1[0] * e2[1] + e1[1] * e2[3]);
        r.c = MATRIX::floatWord(e1[2] * e2[0] + e1[3] * e2[2]);
        r.d = MATRIX::floatWord(e1[2] * e2[1] + e1[3] * e2[3]);
        // m1's translation passes through m2's linear part; m2's own is then added as an integer,
        // which keeps its full precision.
        r.tx = add32(tx2, round(e2[0] * float(tx1) + e2[2] * float(ty1)));
        r.ty = add32(ty2, round(e2[1] * float(tx1) + e2[3] * float(ty1)));
    }
    *out = r;
}

} // namespace

// Works on float copies of the elements, so unlike concat it leaves both operands in their form.
// The result is float even for two 16.16 operands.
void MATRIX::concatFloat(const MATRIX& m1, const MATRIX& m2, MATRIX* out, bool halfUp)
{
    float e1[6], e2[6];
    m1.toFloats(e1);
    m2.toFloats(e2);
    composeFloat(e1, m1.tx, m1.ty, e2, m2.tx, m2.ty, out, halfUp);
}

void MATRIX::concat(MATRIX& m1, MATRIX& m2, MATRIX* out)
{
    if (m1.isFloat() || m2.isFloat()) {
        // Both operands change form: later operations on them stay float.
        m1.toFloat();
        m2.toFloat();
        const float e1[4] = { m1.fa(), m1.fb(), m1.fc(), m1.fd() };
        const float e2[4] = { m2.fa(), m2.fb(), m2.fc(), m2.fd() };
        composeFloat(e1, m1.tx, m1.ty, e2, m2.tx, m2.ty, out, false);
        return;
    }
    // Built apart from out, which may therefore be m1 or m2.
    MATRIX r;
    if (m1.b == 0 && m1.c == 0 && m2.b == 0 && m2.c == 0) {
        r.a = fixedMul(m1.a, m2.a);
        r.b = r.c = 0;
        r.d = fixedMul(m1.d, m2.d);
        r.tx = add32(m2.tx, fixedMul(m2.a, m1.tx));
        r.ty = add32(m2.ty, fixedMul(m2.d, m1.ty));
    } else {
        // Each product is rounded on its own, so combining two matrices can differ by a unit from
        // applying them one after the other.
        r.a = add32(fixedMul(m1.a, m2.a), fixedMul(m1.b, m2.c));
        r.b = add32(fixedMul(m1.a, m2.b), fixedMul(m1.b, m2.d));
        r.c = add32(fixedMul(m1.c, m2.a), fixedMul(m1.d, m2.c));
        r.d = add32(fixedMul(m1.c, m2.b), fixedMul(m1.d, m2.d));
        r.tx = add32(m2.tx, fixedMul(m2.a, m1.tx), fixedMul(m2.c, m1.ty));
        r.ty = add32(m2.ty, fixedMul(m2.b, m1.tx), fixedMul(m2.d, m1.ty));
    }
    r.form = kFixed;
    *out = r;
}

namespace {

// On false r is only partly filled; invert then discards it.
bool invertFloat(const MATRIX& m, MATRIX* r)
{
    r->form = MATRIX::kFloat;
    const float a = m.fa(), b = m.fb(), c = m.fc(), d = m.fd();
    if (b != 0 || c != 0) {
        const float det = a * d - b * c;
        if (det == 0)
            return false;
        // The inverse of a 2 by 2 matrix: a and d change places, b and c change sign, and all are
        // divided by the determinant.
        const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        r->a = MATRIX::floatWord(ia);
        r->b = MATRIX::floatWord(ib);
        r->c = MATRIX::floatWord(ic);
        r->d = MATRIX::floatWord(id);
        // Undoing the map means subtracting the translation first, so the inverse's translation is
        // the old one sent through the inverse elements and negated. A scale of 2 with tx 10
        // inverts to 0.5 with tx -5.
        r->tx = neg32(roundFloat(ia * float(m.tx) + ic * float(m.ty)));
        r->ty = neg32(roundFloat(ib * float(m.tx) + id * float(m.ty)));
        return true;
    }
    // A zero or subnormal scale has no usable inverse.
    constexpr uint32_t kExponent = 0x7F800000;
    if ((uint32_t(m.a) & kExponent) == 0 || (uint32_t(m.d) & kExponent) == 0)
        return false;
    const float ia = 1.0f / a, id = 1.0f / d;
    r->a = MATRIX::floatWord(ia);
    r->d = MATRIX::floatWord(id);
    r->b = r->c = MATRIX::floatWord(0.0f);
    r->tx = neg32(roundFloat(ia * float(m.tx)));
    r->ty = neg32(roundFloat(id * float(m.ty)));
    return true;
}

bool invertFixed(const MATRIX& m, MATRIX* r)
{
    r->form = MATRIX::kFixed;
    if (m.b == 0 && m.c == 0) {
        if (m.a == 0 || m.d == 0)
            return false;
        // kOne over a 16.16 number gives its reciprocal in 16.16: 2.0 (0x20000) gives 0x8000. The
        // reciprocal of a tiny scale, such as 1/65536, saturates.
        r->a = fixedDivide(MATRIX::kOne, m.a);
        r->d = fixedDivide(MATRIX::kOne, m.d);
        r->b = r->c = 0;
        r->tx = neg32(fixedMul(m.tx, r->a));
        r->ty = neg32(fixedMul(m.ty, r->d));
        return true;
    }
    // Normalise: n is the left shift that brings the largest magnitude to at
    // least 2^29, so the determinant keeps its precision. b or c is not 0,
    // so the loops end.
    auto magnitude = [](int32_t e) { return e < 0 ? 0u - uint32_t(e) : uint32_t(e); };
    // The OR has the same top bit as the largest magnitude, which is all the loops need.
    uint32_t bits = magnitude(m.a) | magnitude(m.b) | magnitude(m.c) | magnitude(m.d);
    int n = 0;
    while (bits < (1u << 24)) {
        bits <<= 6;
        n += 6;
    }
    while (bits < (1u << 29)) {
        bits <<= 1;
        n += 1;
    }
    int64_t det;
    int s;
    // The determinant is scaled by 2^(2n - 32) and s = 2n - 16 makes up for it, so both branches
    // give elements in 16.16. For a quarter turn with b = 65536 and c = -65536, n is 13, the shift
    // 6, det 2^26 and s 10; element(b) is then 2^26 / 2^26, or 65536, and b is stored as -65536.
    if (n < 16) {
        const int shift = 32 - 2 * n;
        const int64_t bias = int64_t(1) << (shift - 1);
        det = ((int64_t(m.a) * m.d + bias) >> shift) - ((int64_t(m.b) * m.c + bias) >> shift);
        s = 2 * n - 16;
    } else {
        // With n of 16 or more every element is below 2^14 in magnitude, so the exact determinant
        // fits in 32 bits and needs no scaling.
        det = int32_t(uint32_t(int64_t(m.a) * m.d) - uint32_t(int64_t(m.b) * m.c));
        s = 16;
    }
    // Tested after scaling, so a determinant that rounds to 0 counts as not invertible too.
    if (det == 0)
        return false;
    auto element = [det, s](int32_t e) {
        // Multiplied rather than shifted left, as e may be negative. For large elements s is
        // negative and the element is scaled down instead.
        const int64_t shifted = s >= 0 ? int64_t(e) * (int64_t(1) << s) : int64_t(e) >> -s;
        return shifted == 0 ? 0 : fixedDivide(shifted, det);
    };
    r->a = element(m.d);
    r->b = neg32(element(m.b));
    r->c = neg32(element(m.c));
    r->d = element(m.a);
    r->tx = r->ty = 0;
    SPOINT t;
    // r's linear part and form must be set by now, since they are used to carry the old
    // translation back.
    r->deltaTransformPoint(SPOINT { m.tx, m.ty }, &t);
    r->tx = neg32(t.x);
    r->ty = neg32(t.y);
    return true;
}

} // namespace

bool MATRIX::invert(MATRIX* out, CorePlayer* player) const
{
    MATRIX r;
    // Inverted into a local, so out may be this very matrix.
    const bool ok = isFloat() ? invertFloat(*this, &r) : invertFixed(*this, &r);
    if (!ok) {
        // A failed inversion still leaves a usable matrix. Its form follows the player, not this
        // matrix.
        out->setIdentity(player);
        return false;
    }
    *out = r;
    return true;
}

// --- Colour transforms --------------------------------------------------------------

void ColorTransform::updateFlags()
{
    // A multiplier of 256 stands for 1.0. applyToColors and apply look at flags before the fields,
    // so after a field is changed directly this must run, or the change may have no effect.
    const bool multiplies
        = alphaMultiplier != 256 || redMultiplier != 256 || greenMultiplier != 256 || blueMultiplier != 256;
    const bool offsets = alphaOffset != 0 || redOffset != 0 || greenOffset != 0 || blueOffset != 0;
    flags = (multiplies ? kHasMultipliers : 0) | (offsets ? kHasOffsets : 0);
}

namespace {

int16_t lowBitsOfSaturated(double value)
{
    if (std::isnan(value))
        return 0;
    const double clamped = std::clamp(std::trunc(value), -2147483648.0, 2147483647.0);
    // Saturation is to 32 bits, and then the low 16 are kept, so values past the 16-bit range
    // wrap: 40000 becomes -25536, and 1e10 saturates to 2147483647 and becomes -1.
    return int16_t(uint16_t(uint32_t(int32_t(clamped))));
}

} // namespace

// The input runs red, green, blue, alpha, with the multiplier before the offset in each pair. A
// multiplier of 0.5 is stored as 128.
ColorTransform ColorTransform::fromDoubles(const double (&v)[8])
{
    ColorTransform made;
    made.redMultiplier = lowBitsOfSaturated(v[0] * 256);
    made.redOffset = lowBitsOfSaturated(v[1]);
    made.greenMultiplier = lowBitsOfSaturated(v[2] * 256);
    made.greenOffset = lowBitsOfSaturated(v[3]);
    made.blueMultiplier = lowBitsOfSaturated(v[4] * 256);
    made.blueOffset = lowBitsOfSaturated(v[5]);
    made.alphaMultiplier = lowBitsOfSaturated(v[6] * 256);
    made.alphaOffset = lowBitsOfSaturated(v[7]);
    made.updateFlags();
    return made;
}

namespace {

// Judged on the low 16 bits: none of bits 8..15 set passes, else a negative
// 16-bit value is 0 and a positive one 255.
uint16_t clampChannel(int32_t value)
{
    // 300 gives 255 and -5 gives 0. A sum of 40000 is negative as a 16-bit number and so gives 0,
    // where ColorTransform::apply, judging the full value, gives 255.
    const auto low = uint16_t(uint32_t(value));
    if ((low & 0xFF00) == 0)
        return low;
    return int16_t(low) < 0 ? 0 : 255;
}

} // namespace

void ColorTransform::applyToColors(ColorChannels* colors, int32_t count) const
{
    if (flags == 0)
        return;
    const bool multiply = (flags & kHasMultipliers) != 0;
    auto apply = [multiply](uint16_t channel, int16_t multiplier, int16_t offset) {
        // The shift drops the multiplier's 8 fraction bits and rounds down: 255 at a multiplier of
        // 128 gives 127. The offset is added after the scaling and is not scaled itself.
        const int32_t scaled = multiply ? (int32_t(channel) * multiplier) >> 8 : int32_t(channel);
        return clampChannel(offset + scaled);
    };
    for (int32_t i = 0; i < count; ++i) {
        ColorChannels& color = colors[i];
        color.blue = apply(color.blue, blueMultiplier, blueOffset);
        color.green = apply(color.green, greenMultiplier, greenOffset);
        color.red = apply(color.red, redMultiplier, redOffset);
        color.alpha = apply(color.alpha, alphaMultiplier, alphaOffset);
    }
}

uint32_t ColorTransform::apply(uint32_t argb) const
{
    if (flags == 0)
        return argb;
    const bool multiply = (flags & kHasMultipliers) != 0;
    // Takes one 8-bit channel out, transforms it, clamps it to 0..255 and puts it back in place.
    // The clamp keeps an overflowing channel from spilling into its neighbour.
    auto channel = [&](int shift, int16_t multiplier, int16_t offset) {
        const int32_t c = int32_t((argb >> shift) & 0xff);
        const int32_t scaled = multiply ? (c * multiplier) >> 8 : c;
        const int32_t v = scaled + offset;
        return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v) << shift;
    };
    const uint32_t a = channel(24, alphaMultiplier, alphaOffset);
    const uint32_t r = channel(16, redMultiplier, redOffset);
    const uint32_t g = channel(8, greenMultiplier, greenOffset);
    const uint32_t b = channel(0, blueMultiplier, blueOffset);
    return a | r | g | b;
}

// --- Matrix tests, decomposition and interpolation -------------------------------------

bool MATRIX::isIdentityLinear() const
{
    // Ignores the translation. Both forms allow the same deviation, 1/4096, or 16 in 16.16.
    if (isFloat()) {
        constexpr float kTolerance = 1.0f / 4096;
        return std::fabs(fa() - 1.0f) <= kTolerance && std::fabs(fb()) <= kTolerance
            && std::fabs(fc()) <= kTolerance && std::fabs(fd() - 1.0f) <= kTolerance;
    }
    constexpr int64_t kTolerance = 16;
    return std::llabs(int64_t(a) - kOne) <= kTolerance && std::llabs(int64_t(b)) <= kTolerance
        && std::llabs(int64_t(c)) <= kTolerance && std::llabs(int64_t(d) - kOne) <= kTolerance;
}

bool MATRIX::isRotatedOrSkewed() const
{
    // Compared as values: a float -0.0 is as zero as 0.0.
    auto zero = [this](int32_t word) { return isFloat() ? asFloat(word) == 0.0f : word == 0; };
    if (zero(b) && zero(c))
        return false;
    // With a and d both zero the axes merely change places, as in a quarter turn. Upright
    // rectangles stay upright, so this does not count as rotated.
    return !(zero(a) && zero(d));
}

// Splits the linear part into two scales and an angle, all 16.16, without changing this matrix.
// The scales are the lengths of the transformed x and y axes, and the angle is that of the x axis.
void MATRIX::decompose(int32_t scale[2], int32_t* angle, int32_t* skew, int32_t contentVersion) const
{
    MATRIX linear = *this;
    linear.toFixed();
    linear.tx = linear.ty = 0;
    scale[0] = vectorLength(linear.a, linear.b);
    scale[1] = vectorLength(linear.c, linear.d);
    *angle = atan2Fixed(linear.b, linear.a, 16, 16);
    if (!skew)
        return;
    // Skew is found by trial: a matrix rebuilt as scale, then rotation, must match the original. A
    // mirrored matrix fails too, because lengths carry no sign: a = 1, d = -1 rebuilds with d = 1
    // and reports skew.
    MATRIX sized;
    sized.setScaleFixed(scale[0], scale[1]);
    MATRIX turned;
    const int32_t cosine = cosFixed(*angle, 16, 16), sine = sinFixed(*angle, 16, 16);
    turned.a = cosine;
    turned.b = sine;
    turned.c = -sine;
    turned.d = cosine;
    MATRIX rebuilt;
    MATRIX::concat(sized, turned, &rebuilt);
    // The allowance grows with the smaller scale, 1/256 of it, but is at least 16: at scale 1.0 it
    // is 256.
    const int32_t tolerance = std::max(16, std::min(scale[0], scale[1]) >> 8);
    // Both are 16.16 here, so the form-aware comparison of newer content
    // answers as the direct one does.
    const bool same = contentVersion < 9 ? rebuilt.nearlyEqualFixed(linear, tolerance)
                                         : rebuilt.nearlyEqual(linear, tolerance);
    *skew = same ? 0 : 1;
}

namespace {

int64_t lerpInteger(int64_t x, int64_t y, int32_t t)
{
    // t is 16.16, so 0 gives x and 0x10000 exactly y. Ties round up: halfway from 0 to 5 is 3. t
    // is not clamped here, so values outside that range extrapolate.
    return x + ((int64_t(t) * (y - x) + 0x8000) >> 16);
}

} // namespace

// Mixes the elements one by one, not the angles: halfway between no turn and a half turn, all four
// elements are about 0 and the shape collapses.
void lerpMatrix(MATRIX& m1, MATRIX& m2, int32_t t, MATRIX* out, CorePlayer* player)
{
    // The player decides the form of the result. Both inputs are converted to it in place, so the
    // caller's matrices may change form.
    const bool floatForm = player && player->isVersion8Context();
    MATRIX result;
    if (floatForm) {
        m1.toFloat();
        m2.toFloat();
        const float f = float(t) / 65536.0f;
        auto mix = [f](int32_t x, int32_t y) {
            const float fx = MATRIX::asFloat(x), fy = MATRIX::asFloat(y);
            return MATRIX::floatWord(fx + (fy - fx) * f);
        };
        result.a = mix(m1.a, m2.a);
        result.b = mix(m1.b, m2.b);
        result.c = mix(m1.c, m2.c);
        result.d = mix(m1.d, m2.d);
        result.form = MATRIX::kFloat;
    } else {
        m1.toFixed();
        m2.toFixed();
        result.a = int32_t(lerpInteger(m1.a, m2.a, t));
        result.b = int32_t(lerpInteger(m1.b, m2.b, t));
        result.c = int32_t(lerpInteger(m1.c, m2.c, t));
        result.d = int32_t(lerpInteger(m1.d, m2.d, t));
        result.form = MATRIX::kFixed;
    }
    // Translations are integers in either form, so they share one integer path.
    result.tx = int32_t(lerpInteger(m1.tx, m2.tx, t));
    result.ty = int32_t(lerpInteger(m1.ty, m2.ty, t));
    *out = result;
}

void lerpRect(const SRECT& r1, const SRECT& r2, int32_t t, SRECT* out)
{
    // The empty marker is no position: mixing it in would make a huge
    // rectangle out of nothing.
    if (r1.isEmpty() || r2.isEmpty()) {
        out->setEmpty();
        return;
    }
    SRECT r;
    r.xmin = int32_t(lerpInteger(r1.xmin, r2.xmin, t));
    r.xmax = int32_t(lerpInteger(r1.xmax, r2.xmax, t));
    r.ymin = int32_t(lerpInteger(r1.ymin, r2.ymin, t));
    r.ymax = int32_t(lerpInteger(r1.ymax, r2.ymax, t));
    *out = r;
}

void lerpShort4(const uint16_t a[4], const uint16_t b[4], int32_t t, uint16_t out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint16_t(lerpInteger(a[i], b[i], t));
}

uint32_t lerpColor(uint32_t c1, uint32_t c2, int32_t t)
{
    // Unlike the other mixes this one clamps t, since extrapolating could push a channel outside
    // its 8 bits.
    if (t <= 0)
        return c1;
    if (t >= 0x10000)
        return c2;
    uint32_t out = 0;
    // Alpha is mixed like the colours, with no premultiplication: halfway from 0xFF000000 to
    // 0xFFFFFFFF is 0xFF808080.
    for (int shift = 0; shift < 32; shift += 8)
        out |= (uint32_t(lerpInteger((c1 >> shift) & 0xFF, (c2 >> shift) & 0xFF, t)) & 0xFF) << shift;
    return out;
}

double degreesToRadians(double degrees)
{
    // Whole turns are removed before the conversion, and the sign is kept: -450 degrees becomes
    // -90, or -pi/2.
    return std::fmod(degrees, 360.0) * M_PI / 180.0;
}

SRECT rectDivideByScale(const SRECT& r, int32_t scale)
{
    int shift = 0;
    // Scales other than 2, 4, 8 and 16, including 1, return the rectangle unchanged.
    switch (scale) {
    case 2:
        shift = 1;
        break;
    case 4:
        shift = 2;
        break;
    case 8:
        shift = 3;
        break;
    case 16:
        shift = 4;
        break;
    default:
        return r;
    }
    // Shifting the empty marker would make it an ordinary, huge rectangle.
    if (r.isEmpty())
        return r;
    // The shift rounds every edge down, negative ones too: at scale 2, -3 becomes -2 and 5 becomes
    // 2.
    return SRECT { r.xmin >> shift, r.xmax >> shift, r.ymin >> shift, r.ymax >> shift };
}

ColorChannels colorChannelsOf(uint32_t argb)
{
    ColorChannels c;
    c.alpha = uint16_t(argb >> 24);
    c.red = uint16_t((argb >> 16) & 0xFF);
    c.green = uint16_t((argb >> 8) & 0xFF);
    c.blue = uint16_t(argb & 0xFF);
    return c;
}
