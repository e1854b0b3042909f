// render/gpu/shapes/CurveStepper.cpp
#include "render/gpu/shapes/CurveStepper.h"

#include "render/gpu/shapes/GPUEdge.h"

#include <cmath>

namespace {

int64_t scaled(int32_t v)
{
    // A multiplication, because shifting a negative value left is undefined in older C++
    // standards. The largest magnitude, 2^31 * 256 = 2^39, fits easily.
    return int64_t(v) * (int64_t(1) << CurveStepper::kShift);
}

int64_t cross(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    return sub64(mul64(ax, by), mul64(ay, bx));
}

bool sameSide(int64_t a, int64_t b)
{
    // Zero goes with the positive side, so a path that passes through a line exactly at a shared
    // vertex changes side once, not twice.
    return (a < 0) == (b < 0);
}

// Rounds a 16.16 parameter computed in float; NaN and out-of-range values
// (a near-parallel pair) are pinned instead of converted undefinedly.
int32_t parameterFromFloat(float v)
{
    // Written as a negated comparison so that NaN enters too; NaN > 0 is false, so it gives
    // INT32_MIN. The bound is the largest float below 2^31.
    if (!(v >= -2147483520.0f))
        return v > 0 ? INT32_MAX : INT32_MIN;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    return int32_t(v);
}

} // namespace

void CurveStepper::start(const GPUEdge& e)
{
    const int64_t p0x = scaled(e.x0), p0y = scaled(e.y0);
    const int64_t cX = scaled(e.cx), cY = scaled(e.cy);
    endX = scaled(e.x1), endY = scaled(e.y1);
    diffX = 2 * (cX - p0x);
    diffY = 2 * (cY - p0y);
    // B(t) = P0 + 2t(C - P0) + t^2(P0 - 2C + E). At t = 1/8 the square term is second / 64, hence
    // >> 6. The slope grows by second / 32 a step, stored times 8, hence >> 2. For x 0, 0, 8:
    // second is 2048, and the first points are 32 and 128.
    const int64_t secondX = endX - 2 * cX + p0x;
    const int64_t secondY = endY - 2 * cY + p0y;
    step1X = secondX >> 6, step1Y = secondY >> 6;
    step2X = secondX >> 2, step2Y = secondY >> 2;
    nextX = p0x, nextY = p0y;
    // The step below brings the counter to 0 and sets up segment 0, starting at P0.
    counter = -1;
    step();
}

void CurveStepper::step()
{
    currentX = nextX, currentY = nextY;
    if (counter > 6) {
        nextX = endX, nextY = endY;
    } else {
        nextX = currentX + (diffX >> 3) + step1X;
        nextY = currentY + (diffY >> 3) + step1Y;
    }
    diffX += step2X, diffY += step2Y;
    ++counter;
}

bool segmentCrossing(int64_t p0x, int64_t p0y, int64_t p1x, int64_t p1y, int64_t q0x, int64_t q0y,
    int64_t q1x, int64_t q1y, int32_t& tP, int32_t& tQ)
{
    const int64_t d1x = sub64(p1x, p0x), d1y = sub64(p1y, p0y);
    const int64_t s1 = cross(sub64(q1x, p0x), sub64(q1y, p0y), d1x, d1y);
    const int64_t s0 = cross(sub64(q0x, p0x), sub64(q0y, p0y), d1x, d1y);
    if (sameSide(s0, s1))
        return false;
    const int64_t d2x = sub64(q1x, q0x), d2y = sub64(q1y, q0y);
    const int64_t u0 = cross(d2x, d2y, sub64(q0x, p0x), sub64(q0y, p0y));
    const int64_t u1 = cross(d2x, d2y, sub64(q0x, p1x), sub64(q0y, p1y));
    if (sameSide(u0, u1))
        return false;
    // For P (0,0)-(4,0) and Q (1,-1)-(1,1): den = 8, u0 = -2, s0 = 4, so tP = 16384 (1/4) and tQ =
    // 32768 (1/2). Both outputs stay unset when the result is false.
    const int64_t den = sub64(mul64(d2y, d1x), mul64(d2x, d1y));
    if (den == 0)
        return false;
    const float inv = 1.0f / float(den);
    tP = parameterFromFloat(inv * float(sub64(0, u0)) * 65536.0f + 0.5f);
    tQ = parameterFromFloat(inv * float(s0) * 65536.0f + 0.5f);
    return true;
}
