// text/fonts/TrueTypeGlyphFit.cpp
#include "text/fonts/TrueTypeGlyphFit.h"

namespace fontengine {

namespace {

// Sums over up to 65535 points of 32-bit products need more than 64 bits.
using Wide = __int128;

// Clamps to the 64-bit range, since the quotient passed in can be wider than the result type.
int64_t clampTo64(Wide v)
{
    const Wide hi = INT64_MAX, lo = INT64_MIN;
    return int64_t(v > hi ? hi : v < lo ? lo : v);
}

} // namespace

// Treats the hinted coordinates h as samples to be matched to the original ones o. All sums are
// taken in one pass before anything is written, so the fit rests on the hinted positions alone.
void ttFitOversampledAxis(TTZone* zone, TTFitAxis axis)
{
    const uint32_t n = zone->pointCount;
    if (n == 0)
        return;
    int32_t* h = axis == TTFitY ? zone->y : zone->x;
    const int32_t* o = axis == TTFitY ? zone->oy : zone->ox;
    Wide so = 0, sh = 0, soh = 0, soo = 0;
    int64_t minH = h[0], maxH = h[0];
    for (uint32_t i = 0; i < n; ++i) {
        so += o[i];
        sh += h[i];
        soh += Wide(o[i]) * h[i];
        soo += Wide(o[i]) * o[i];
        minH = h[i] < minH ? h[i] : minH;
        maxH = h[i] > maxH ? h[i] : maxH;
    }
    const Wide cov = (soh - so * sh / n) >> 6;
    // The ratio of the originals' variance to their covariance with h, in 26.6, so 64 means no
    // change. A zero covariance gives no usable slope and falls back to 64.
    const int64_t t = cov == 0 ? 64 : clampTo64((soo - so * so / n) / cov);
    const int64_t range = maxH - minH;
    const int64_t r = range >> 6;
    int64_t v = 64;
    if (r != 0) {
        // The largest scale allowed, which widens the glyph by about one pixel. A range of 640
        // (ten pixels) gives 704 / 10 = 70, and 72 is the cap. Below one pixel v stays 64 and the
        // glyph is only shifted.
        v = (range + 64) / r;
        v = v < 72 ? v : 72;
    }
    int64_t scale;
    if (v >= t) {
        // 4096 / v is the reciprocal of v in 26.6, so shrinking is bounded like growing: v = 70
        // allows scales from 58 to 70.
        scale = v == 0 ? t : (t > 4096 / v ? t : 4096 / v);
    } else {
        scale = v;
    }
    // Both branches bound the scale by v (at most 72), so the products
    // below stay far inside 64 bits.
    Wide offset = (so - ((Wide(scale) * sh) >> 6)) / n;
    offset = offset < -64 ? -64 : offset > 64 ? 64 : offset;
    for (uint32_t i = 0; i < n; ++i)
        h[i] = fontClamp32(((scale * h[i]) >> 6) + int64_t(offset));
}

bool ttGlyphTooComplex(
    const TTZone* zone, TTFitAxis axis, int32_t ppem, uint32_t threshold, uint32_t* resultFlags)
{
    const int32_t* h = axis == TTFitY ? zone->y : zone->x;
    int64_t length = 0;
    for (uint32_t c = 0; c < zone->contourCount; ++c) {
        const uint32_t first = zone->contourStarts[c], last = zone->contourEnds[c];
        // A contour with a reversed or out-of-range span adds nothing to the length.
        if (first > last || last >= zone->pointCount)
            continue;
        for (uint32_t i = first; i <= last; ++i) {
            const int64_t next = h[i == last ? first : i + 1];
            const int64_t step = next - h[i];
            length += step < 0 ? -step : step;
        }
    }
    // At 20 ppem a length of 2400 becomes 120, then 30 quarters. If the low byte held 10, the
    // total is 40, and 40 * 256 / 400 = 25 is compared with the threshold.
    length /= ppem > 1 ? ppem : 1;
    const int64_t quarters = (length + 2) >> 2;
    int64_t total = int64_t(*resultFlags & 0xFF) + quarters;
    total = total > 255 ? 255 : total;
    *resultFlags = (*resultFlags & ~0xFFu) | uint32_t(total);
    const int64_t size = ppem > 6 ? ppem : 6;
    return total * 256 / (size * size) > int64_t(threshold);
}

} // namespace fontengine
