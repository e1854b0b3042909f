// player/display/BitmapNodeHooks.cpp: the installed Bitmap node table and
// the pixel snapping both renderers apply to a Bitmap node.
#include "player/display/BitmapNodeHooks.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<const BitmapNodeHooks*> g_bitmapNodeHooks { nullptr };

// 5 * 2^-15: a 16.16 scale a few units from exact still counts as unscaled.
constexpr double kUnscaledTolerance = 0.000152587890625;

bool nearScale(double value, int32_t scale)
{
    return std::fabs(value - double(scale) / 20) <= kUnscaledTolerance;
}

} // namespace

void BitmapNodeHooks::install(const BitmapNodeHooks* hooks)
{
    g_bitmapNodeHooks.store(hooks);
}

const BitmapNodeHooks* BitmapNodeHooks::installed()
{
    return g_bitmapNodeHooks.load();
}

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
    if (scale <= 1)
        return false;
    const bool snap
        = pixelSnapping == kSnapAlways || (pixelSnapping == kSnapAuto && bitmapUnscaledBoth(*m, scale));
    if (!snap)
        return false;
    // Half a pixel up, then down to the pixel: the nearest whole pixel.
    const uint32_t mask = ~(uint32_t(scale) - 1);
    m->tx = int32_t((uint32_t(m->tx) + uint32_t(scale / 2)) & mask);
    m->ty = int32_t((uint32_t(m->ty) + uint32_t(scale / 2)) & mask);
    return true;
}
