// player/display/BitmapSampling.cpp
#include "player/display/BitmapSampling.h"

#include "player/core/CorePlayer.h"
#include "player/display/RasterRecordHooks.h"

#include <cmath>

namespace {

// 5 * 2^-15: a 16.16 scale a few units from exact still counts as unscaled.
constexpr double kUnscaledTolerance = 0.000152587890625;

bool nearScale(double value, int32_t scale)
{
    // Shape matrices take twips to raster units, scale to a device pixel. At scale 4 the unscaled
    // element is 0.2: a bitmap pixel's 20 twips become 4 units, one device pixel.
    return std::fabs(value - double(scale) / 20) <= kUnscaledTolerance;
}

// The same 32 bits hold either a float or a 16.16 number, so m's form decides how the word is
// read.
double element(const MATRIX& m, int32_t word)
{
    return m.isFloat() ? double(MATRIX::asFloat(word)) : double(word) / 65536.0;
}

// Whether a 32-bit word holds the value worked out in double precision: a
// sum that wrapped lies a multiple of 2^32 away, far past the rounding of
// the fixed and float steps.
bool holds(int32_t word, double value)
{
    // For example, 40000 carried up is 2621440000, which wraps to -1673527296: the difference is
    // 2^32 and the test fails.
    return std::fabs(double(word) - value) < 4096;
}

// Fill then shape inverted with every translation carried 16 bits up, into
// sampling; false when a carried translation would not fit in 32 bits.
bool invertCarried(const MATRIX& fill, const MATRIX& shape, CorePlayer* player, MATRIX* sampling)
{
    constexpr double kCarry = 65536.0;
    const double ftx = fill.tx * kCarry, fty = fill.ty * kCarry;
    const double stx = shape.tx * kCarry, sty = shape.ty * kCarry;
    MATRIX fillCopy = fill; // concat may change its operands' form
    MATRIX shapeCopy = shape;
    // Shifting as unsigned lets an oversized translation wrap with no signed overflow; the doubles
    // above hold the true value to compare with.
    fillCopy.tx = int32_t(uint32_t(fill.tx) << 16);
    fillCopy.ty = int32_t(uint32_t(fill.ty) << 16);
    shapeCopy.tx = int32_t(uint32_t(shape.tx) << 16);
    shapeCopy.ty = int32_t(uint32_t(shape.ty) << 16);
    if (!holds(fillCopy.tx, ftx) || !holds(fillCopy.ty, fty) || !holds(shapeCopy.tx, stx)
        || !holds(shapeCopy.ty, sty))
        return false;
    // Read from the untouched argument, since its words must be decoded in the form they are still
    // in.
    const double sa = element(shape, shape.a), sb = element(shape, shape.b);
    const double sc = element(shape, shape.c), sd = element(shape, shape.d);
    MATRIX product;
    MATRIX::concat(fillCopy, shapeCopy, &product);
    // The translation concat should arrive at, worked out apart from it so that a wrapped sum
    // shows.
    const double ptx = stx + sa * ftx + sc * fty;
    const double pty = sty + sb * ftx + sd * fty;
    if (!holds(product.tx, ptx) || !holds(product.ty, pty))
        return false;
    MATRIX inverse;
    if (!product.invert(&inverse, player)) {
        *sampling = inverse;
        // True says only that the carried translations fitted. Without an inverse, sampling takes
        // whatever invert left, and callers do not fall back.
        return true;
    }
    const double ia = element(inverse, inverse.a), ib = element(inverse, inverse.b);
    const double ic = element(inverse, inverse.c), id = element(inverse, inverse.d);
    // An inverse's translation is the product's, put through the inverse linear part and negated.
    const double itx = -(ia * product.tx + ic * product.ty);
    const double ity = -(ib * product.tx + id * product.ty);
    if (!holds(inverse.tx, itx) || !holds(inverse.ty, ity))
        return false;
    *sampling = inverse;
    return true;
}

} // namespace

bool bitmapUnscaledX(const MATRIX& m, int32_t scale)
{
    return m.isPositiveScaleOnly() && nearScale(m.getA(), scale);
}

bool bitmapUnscaledBoth(const MATRIX& m, int32_t scale)
{
    return bitmapUnscaledX(m, scale) && nearScale(m.getD(), scale);
}

bool snapBitmapTranslation(MATRIX* m, int32_t scale, int32_t pixelSnapping)
{
    // At scale 1 raster units are already whole pixels. The result tells the node builder whether
    // to snap the quad's edges too.
    if (scale <= 1)
        return false;
    const bool snap
        = pixelSnapping == kSnapAlways || (pixelSnapping == kSnapAuto && bitmapUnscaledBoth(*m, scale));
    if (!snap)
        return false;
    // Half a pixel up, then down to the pixel: the nearest whole pixel.
    const uint32_t mask = ~(uint32_t(scale) - 1);
    // Needs a power-of-two scale. At scale 4, 5 becomes 4, 6 becomes 8 and -3 becomes -4.
    m->tx = int32_t((uint32_t(m->tx) + uint32_t(scale / 2)) & mask);
    m->ty = int32_t((uint32_t(m->ty) + uint32_t(scale / 2)) & mask);
    return true;
}

// Dividing by scale first makes the result map whole device pixels to bitmap pixels. On false, out
// is left untouched.
bool invertBitmapMatrixInDouble(const MATRIX& fill, const MATRIX& shape, int32_t scale, MATRIX* out)
{
    const double fa = element(fill, fill.a), fb = element(fill, fill.b);
    const double fc = element(fill, fill.c), fd = element(fill, fill.d);
    const double sa = element(shape, shape.a), sb = element(shape, shape.b);
    const double sc = element(shape, shape.c), sd = element(shape, shape.d);
    const double s = scale > 0 ? scale : 1;
    // (x, y) -> fill -> shape: the shape's linear part applied to the fill's.
    const double a = (sa * fa + sc * fb) / s;
    const double b = (sb * fa + sd * fb) / s;
    const double c = (sa * fc + sc * fd) / s;
    const double d = (sb * fc + sd * fd) / s;
    const double tx = (sa * fill.tx + sc * fill.ty + shape.tx) / s;
    const double ty = (sb * fill.tx + sd * fill.ty + shape.ty) / s;
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det))
        return false;
    const double values[6]
        = { d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det };
    int32_t fixed[6];
    for (int i = 0; i < 6; ++i) {
        const double v = std::floor(values[i] * 65536.0 + 0.5);
        // Written as a negated range test so that NaN is refused along with values too large for
        // 16.16.
        if (!(v >= -2147483648.0 && v <= 2147483647.0))
            return false;
        fixed[i] = int32_t(v);
    }
    out->form = MATRIX::kFixed;
    out->a = fixed[0];
    out->b = fixed[1];
    out->c = fixed[2];
    out->d = fixed[3];
    out->tx = fixed[4];
    out->ty = fixed[5];
    return true;
}

void bitmapStyleSampling(const MATRIX& fill, const MATRIX& shape, int32_t rasterScale, int32_t pixelScale,
    bool inDouble, CorePlayer* player, BitmapFill* out)
{
    if (inDouble) {
        if (!invertBitmapMatrixInDouble(fill, shape, rasterScale, &out->sampling))
            out->sampling = MATRIX::identity();
        // The scale was already divided out during the inversion, so it must not be applied again.
        out->pixelScale = 1;
        return;
    }
    MATRIX product;
    MATRIX fillCopy = fill; // concat may change its operands' form
    MATRIX shapeCopy = shape;
    MATRIX::concat(fillCopy, shapeCopy, &product);
    product.invert(&out->sampling, player);
    // Here the inverse was taken with plain translations, so they are raised to 16.16 only now,
    // saturating, and carry no fraction of a bitmap pixel.
    out->sampling.tx = saturateInt32(int64_t(out->sampling.tx) * MATRIX::kOne);
    out->sampling.ty = saturateInt32(int64_t(out->sampling.ty) * MATRIX::kOne);
    out->pixelScale = pixelScale > 0 ? pixelScale : 1;
}

void shapeFillSampling(const MATRIX& fill, const MATRIX& shape, int32_t rasterScale, int32_t pixelScale,
    bool inDouble, CorePlayer* player, BitmapFill* out)
{
    // 0x8000 shifted up 16 bits is 2^31, one past the largest int32. Large negative translations
    // are left for invertCarried to refuse.
    if (!inDouble && fill.tx < 0x8000 && fill.ty < 0x8000
        && invertCarried(fill, shape, player, &out->sampling)) {
        out->pixelScale = pixelScale > 0 ? pixelScale : 1;
        return;
    }
    bitmapStyleSampling(fill, shape, rasterScale, pixelScale, inDouble, player, out);
}

bool computeBitmapSamplingMatrix(
    const MATRIX& fill, const MATRIX& shape, int32_t scale, CorePlayer* player, BitmapFill* out)
{
    const bool inDouble = player && player->isVersion8Context();
    // The sampling stays per raster unit here, so pixelScale carries the scale: unscaled at 4,
    // 0.25 times 4 is one bitmap pixel per device pixel.
    if (!inDouble && invertCarried(fill, shape, player, &out->sampling)) {
        out->pixelScale = scale > 0 ? scale : 1;
        return false;
    }
    bitmapStyleSampling(fill, shape, scale, scale, inDouble, player, out);
    // True only when the double path was taken, even if it ended in the identity.
    return inDouble;
}
