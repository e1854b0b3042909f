// player/display/DisplayGeometry.h
//
// The player's 2D geometry records: a point and a rectangle in twips (a
// twip is 1/20 pixel), an affine matrix, a colour transform and a growable
// list of rectangles. Everything here but RectList is value code: no
// allocation, nothing owned, safe on every drawing path.
//
// MATRIX maps (x, y) to (a x + c y + tx, b x + d y + ty). Its form word says
// how a to d are held:
//   form 0 (fixed): signed 16.16 fixed point, 65536 = 1.0;
//   form 1 (float): the bit patterns of single-precision floats.
// tx and ty are integer twips in both forms. New identity, translation and
// rectangle-to-rectangle matrices take the float form while the player runs
// content of version 8 or later (CorePlayer::isVersion8Context) and the
// fixed form otherwise or without a player, so old content keeps its exact
// integer results.
//
// Fixed-point rules: every product of a 16.16 element with an integer or an
// element is formed in 64 bits and rounded half up, R(p) = (p + 0x8000) >> 16;
// each product is rounded before it is summed; results keep their low 32
// bits (the sums wrap, in unsigned arithmetic). A fixed division n / d is
// q = (n * 2^17) / d in 64 bits, truncated, then halved rounding halves away
// from zero and saturated at the int32 limits.
//
// Float results become integers only through lrintf (nearest, ties to even)
// and keep the low 32 bits of the rounded value.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

class CorePlayer;

struct SPOINT {
    int32_t x = 0;
    int32_t y = 0;
};

// A point in float twips, in the same order.
struct SPOINTF {
    float x = 0;
    float y = 0;
};

// Field order: both x edges first. The empty rectangle stores kEmpty in all
// four fields and is recognised by xmin alone; an operation that would
// produce an inverted rectangle stores the empty marker instead.
struct SRECT {
    // Seven hexadecimal digits, not the int32 maximum.
    static constexpr int32_t kEmpty = 0x7FFFFFF;
    static constexpr int32_t kLargestMin = -0x400000;
    static constexpr int32_t kLargestMax = 0x3FFFFF;

    int32_t xmin = kEmpty;
    int32_t xmax = kEmpty;
    int32_t ymin = kEmpty;
    int32_t ymax = kEmpty;

    bool isEmpty() const { return xmin == kEmpty; }
    bool operator==(const SRECT&) const = default;
    void setEmpty() { xmin = xmax = ymin = ymax = kEmpty; }
};

// Anchor k of rect: 0 (xmin, ymax), 1 (xmax, ymax), 2 (xmax, ymin),
// 3 (xmin, ymin), 4 (mid-x, ymax), 5 (xmax, mid-y), 6 (mid-x, ymin),
// 7 (xmin, mid-y), 8 and above the centre; a mid value is (low + high) >> 1.
SPOINT rectCornerPoint(const SRECT& rect, int k);
void rectSetLargest(SRECT* rect);
// dst may alias r1 or r2.
void rectUnion(SRECT* dst, const SRECT& r1, const SRECT& r2);
// Raster units to pixels: an arithmetic shift for the scales 2, 4, 8 and
// 16; other scales are pixels already. The empty rectangle stays empty.
SRECT rectDivideByScale(const SRECT& rect, int32_t scale);
// Moves every side in (inset) or out (outset) by n; an empty rect stays, an
// inverted result becomes the empty marker.
void rectInset(SRECT* rect, int32_t n);
void rectOutset(SRECT* rect, int32_t n);
bool rectNearlyEqual(const SRECT& r1, const SRECT& r2, int32_t tolerance);
// Whether two non-empty rectangles overlap, edges included.
inline bool rectsMeet(const SRECT& a, const SRECT& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax
        && b.ymin <= a.ymax;
}
// Whether p lies in a non-empty rectangle, edges included.
inline bool rectHoldsPoint(const SRECT& r, SPOINT p)
{
    return !r.isEmpty() && p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax;
}
void rectExtendToPoint(SRECT* rect, SPOINT p);
// Moves each edge of r by the movement of s's matching edge to t, scaled by
// r's extent over s's (a zero extent of s counts as 1).
void rectMapEdges(SRECT* r, const SRECT& s, const SRECT& t);

struct MATRIX {
    static constexpr int32_t kOne = 65536;
    enum Form : int32_t { kFixed = 0, kFloat = 1 };

    int32_t a = kOne;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = kOne;
    int32_t tx = 0;
    int32_t ty = 0;
    int32_t form = kFixed;

    // The fixed identity.
    static MATRIX identity() { return MATRIX {}; }
    bool operator==(const MATRIX&) const = default;
    bool isFloat() const { return form == kFloat; }

    // The float view of an element word and back (form 1 only).
    static float asFloat(int32_t word) { return std::bit_cast<float>(word); }
    static int32_t floatWord(float value) { return std::bit_cast<int32_t>(value); }
    float fa() const { return asFloat(a); }
    float fb() const { return asFloat(b); }
    float fc() const { return asFloat(c); }
    float fd() const { return asFloat(d); }

    // --- Construction and access ---------------------------------------------------
    // The identity in the player's form (fixed without a player).
    void setIdentity(CorePlayer* player);
    void setTranslate(int32_t x, int32_t y, CorePlayer* player);
    // Keeps the form: float rounds each double to float, fixed truncates
    // value * 65536 toward zero, saturating.
    void set(int32_t x, int32_t y, double ea, double eb, double ec, double ed);
    double getA() const;
    double getB() const;
    double getC() const;
    double getD() const;
    // The double is rounded to float first; fixed stores lrintf(v * 65536).
    void setA(double value);
    void setB(double value);
    void setC(double value);
    void setD(double value);
    void setScaleFixed(int32_t sx, int32_t sy);
    void setScaleFloat(float sx, float sy);
    void setRotationFloat(float degrees);
    void setRotationFixed(int32_t degrees16);
    // Maps src onto dst: x anchored at the minimum edges, y at the maximum.
    void setRectToRect(const SRECT& src, const SRECT& dst, CorePlayer* player);
    // The float matrix taking triangle from onto triangle to.
    void setTriangleMap(const SPOINT from[3], const SPOINT to[3]);
    void toFloat();
    void toFixed();
    // a to d in float and tx, ty as float twips, whatever the form.
    void toFloats(float out[6]) const;

    // --- Tests ---------------------------------------------------------------------
    bool isIdentity() const;
    bool isPositiveScaleOnly() const;
    bool nearlyEqualFixed(const MATRIX& other, int32_t tolerance) const;
    bool nearlyEqualFloat(const MATRIX& other, double tolerance) const;
    // tolerance in 1/65536 units; other is brought to this matrix's form in
    // place first.
    bool nearlyEqual(MATRIX& other, int32_t tolerance) const;
    // a to d within 2^-12 (float) or 16 units (16.16) of the identity; the
    // translation is ignored.
    bool isIdentityLinear() const;
    // Anything but a pure scale (b = c = 0) or a pure axis swap (a = d = 0).
    bool isRotatedOrSkewed() const;
    // The 16.16 lengths of the x and y axes' images, the 16.16 angle in
    // degrees of the x axis' image and, when skew is given, 1 when scale
    // then rotation does not rebuild the linear part within
    // max(16, min(scale) >> 8), else 0.
    void decompose(int32_t scale[2], int32_t* angle, int32_t* skew, int32_t contentVersion) const;

    // --- Transforms (out may alias the input) ---------------------------------------
    void transformPoint(SPOINT p, SPOINT* out) const;
    void deltaTransformPoint(SPOINT p, SPOINT* out) const;
    // Float form only; no rounding.
    void transformPointFloat(SPOINTF p, SPOINTF* out) const;
    void transformRect(const SRECT& r, SRECT* out) const;
    // The images of (xmin, ymin), (xmax, ymin) and (xmin, ymax).
    void transformRectCorners(const SRECT& r, SPOINT* o0, SPOINT* o1, SPOINT* o2) const;
    int32_t transformThickness(int32_t w) const;

    // out = m1 then m2. When either is float both are converted to float in
    // place. out may be m1 or m2.
    static void concat(MATRIX& m1, MATRIX& m2, MATRIX* out);
    // The float path of concat on copies; halfUp rounds the translations
    // with floor(v + 0.5) instead of lrintf.
    static void concatFloat(const MATRIX& m1, const MATRIX& m2, MATRIX* out, bool halfUp);
    // False for a singular matrix, and out becomes the player's identity.
    // out may be this matrix.
    bool invert(MATRIX* out, CorePlayer* player) const;
};

// Interpolation at t, a 16.16 fraction: x + ((t (y - x) + 0x8000) >> 16) in
// 64 bits, keeping the low bits of the result's width. lerpMatrix works in
// float when the player uses float matrices (x + (y - x) t 2^-16), else in
// 16.16, both inputs brought to that form in place; the translations follow
// the integer rule. A rectangle that is empty at either end stays empty.
void lerpMatrix(MATRIX& m1, MATRIX& m2, int32_t t, MATRIX* out, CorePlayer* player);
void lerpRect(const SRECT& r1, const SRECT& r2, int32_t t, SRECT* out);
void lerpShort4(const uint16_t a[4], const uint16_t b[4], int32_t t, uint16_t out[4]);
// t <= 0 gives c1, t >= 0x10000 c2, else each byte by the rule above.
uint32_t lerpColor(uint32_t c1, uint32_t c2, int32_t t);
// fmod(degrees, 360) in radians.
double degreesToRadians(double degrees);

// Colour channels of 16 bits each, in memory order blue, green, red, alpha.
struct ColorChannels {
    uint16_t blue = 0;
    uint16_t green = 0;
    uint16_t red = 0;
    uint16_t alpha = 0;
};
// The channels of a colour written 0xAARRGGBB.
ColorChannels colorChannelsOf(uint32_t argb);

// Multipliers are 8.8 fixed point (256 = 1.0), offsets colour units.
// flags bit 0: some multiplier differs from 256; bit 1: some offset is not 0.
struct ColorTransform {
    static constexpr int32_t kHasMultipliers = 1;
    static constexpr int32_t kHasOffsets = 2;

    int32_t flags = 0;
    int16_t alphaMultiplier = 256;
    int16_t alphaOffset = 0;
    int16_t redMultiplier = 256;
    int16_t redOffset = 0;
    int16_t greenMultiplier = 256;
    int16_t greenOffset = 0;
    int16_t blueMultiplier = 256;
    int16_t blueOffset = 0;

    bool operator==(const ColorTransform&) const = default;
    void setIdentity() { *this = ColorTransform {}; }
    void updateFlags();
    // The legacy colour transform's eight numbers (red multiplier, red
    // offset, green ..., alpha offset): multipliers times 256 and offsets
    // truncated toward zero, each saturated to 32 bits, keep their low 16.
    static ColorTransform fromDoubles(const double (&values)[8]);
    // Each result is clamped to 0..255 as judged on its low 16 bits.
    void applyToColors(ColorChannels* colors, int32_t count) const;
    // The transformed 0xAARRGGBB colour: per channel (c x multiplier >> 8)
    // + offset clamped to 0..255, alpha first, then red, green, blue.
    // Flags 0 leaves the colour as it is; offsets alone do not multiply.
    uint32_t apply(uint32_t argb) const;
    // Only alpha is scaled down: alpha multiplier at most 256, every
    // other multiplier 256, every offset 0.
    bool isAlphaOnly() const
    {
        return alphaMultiplier <= 256 && redMultiplier == 256 && greenMultiplier == 256
            && blueMultiplier == 256 && alphaOffset == 0 && redOffset == 0 && greenOffset == 0
            && blueOffset == 0;
    }
};

// A growable array of rectangles in the general allocator.
class RectList {
public:
    RectList() = default;
    ~RectList();
    RectList(const RectList&) = delete;
    RectList& operator=(const RectList&) = delete;

    int32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    SRECT* items() { return m_items; }
    const SRECT& operator[](int32_t i) const { return m_items[i]; }
    // Room for n more; grows to max(16, count + n, twice the capacity).
    void reserve(uint32_t n);
    // Copies the existing items; a capacity past 4294967294 is the
    // out-of-memory abort.
    void setCapacity(uint64_t n);
    void append(const SRECT& r);
    void clear() { m_count = 0; }

private:
    int32_t m_count = 0;
    uint32_t m_capacity = 0;
    SRECT* m_items = nullptr;
};

// round(2^20 * sqrt(1 + (i / 64)^2)) for i = 0..64, entry 65 repeating
// entry 64 so that the interpolation at ratio 1.0 reads past no end. Made
// while compiling, the root rounded to nearest in integers, so the radial
// gradients' edge pixels read a constant table with no first-use test.
inline constexpr std::array<int64_t, 66> kVectorLengthFactors = [] {
    std::array<int64_t, 66> t {};
    for (uint64_t i = 0; i <= 64; ++i) {
        const uint64_t n = (uint64_t(1) << 40) + (i * i << 28);
        uint64_t low = 0, high = uint64_t(1) << 21;
        while (high - low > 1) {
            const uint64_t middle = (low + high) / 2;
            (middle * middle <= n ? low : high) = middle;
        }
        t[size_t(i)] = int64_t(n - low * low > low ? low + 1 : low);
    }
    t[65] = t[64];
    return t;
}();

// A close integer length of (dx, dy): the larger component times
// sqrt(1 + ratio^2), the factor read from a 65-step table; saturating.
// Inline: every radial gradient pixel at a shape's edge asks for one.
inline int32_t vectorLength(int32_t dx, int32_t dy)
{
    // 0x80000000 has no positive counterpart in 32 bits.
    const int64_t ax = dx == INT32_MIN ? INT32_MAX : std::abs(int64_t(dx));
    const int64_t ay = dy == INT32_MIN ? INT32_MAX : std::abs(int64_t(dy));
    const int64_t big = std::max(ax, ay);
    const int64_t small = std::min(ax, ay);
    if (big == 0)
        return 0;
    // ratio = small / big in 16.16, 0..0x10000, rounded half up; the factor
    // is sqrt(1 + ratio^2) in 16.16, interpolated over 1/64 steps of the
    // ratio. The quotient (small << 17) / big is taken in doubles, which
    // give the integer quotient exactly: both operands are exact (below
    // 2^48 and 2^31), and a quotient below 2^18 that is not whole lies at
    // least 1 / big > 2^-31 from the next whole number, far more than the
    // division's rounding (2^-36 there); an integer divide was most of the
    // cost of a radial gradient's pixels at shape edges.
    const uint64_t q = uint64_t(double(small << 17) / double(big));
    const int32_t ratio = int32_t((q >> 1) + (q & 1));
    const int32_t index = ratio >> 10;
    const int64_t frac = ratio & 0x3ff;
    const auto& table = kVectorLengthFactors;
    const int64_t factor = (frac * table[size_t(index) + 1] + (1024 - frac) * table[size_t(index)]) >> 14;
    // A diagonal longer than 2^31 - 1 saturates rather than wrapping.
    return int32_t(std::min<int64_t>((big * factor + 0x8000) >> 16, INT32_MAX));
}
// round(numerator * 65536 / denominator) for numerator >= 0 and
// denominator > 0: halves round up, a quotient of 2^31 or more saturates
// at 0x7fffffff, a zero numerator gives 0 without dividing.
int32_t roundedFixedQuotient(int64_t numerator, int64_t denominator);
// n / d as 16.16: q = n * 2^17 / d truncated, halved with halves away from
// zero, saturated. d is not 0.
int32_t fixedDivide(int64_t n, int64_t d);
// Clamps a 64-bit value to the int32 range.
int32_t saturateInt32(int64_t value);
// A double as int32: truncated toward zero, saturating, NaN giving 0.
int32_t saturateDoubleToInt32(double value);
