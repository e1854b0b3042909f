// render/gpu/shapes/EdgeIntersection.cpp
#include "render/gpu/shapes/EdgeIntersection.h"

#include "render/gpu/shapes/CurveStepper.h"
#include "render/gpu/shapes/GPUEdge.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int64_t kScale = int64_t(1) << CurveStepper::kShift;
constexpr float kStepParameter = 1.0f / float(1 << 19); // 16.16 over 8 segments

float crossFloat(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

// A curve's y range includes its control: the same as the ends' range for
// the monotone edges a shape stores, and still right for any other.
int32_t yMin(const GPUEdge& e)
{
    const int32_t ends = std::min(e.y0, e.y1);
    return e.straight() ? ends : std::min(ends, e.cy);
}

int32_t yMax(const GPUEdge& e)
{
    const int32_t ends = std::max(e.y0, e.y1);
    return e.straight() ? ends : std::max(ends, e.cy);
}

void addPoint(EdgeCrossings& out, ShapePoint p)
{
    // No bounds check here: crossLines adds one point at most, and the curve loops return as soon
    // as the count reaches kMaxPoints.
    out.points[out.count++] = p;
}

// Both straight, in single precision. End points exactly on the other
// line count as the non-negative side.
void crossLines(const GPUEdge& a, const GPUEdge& b, EdgeCrossings& out)
{
    // Lines with a common start or a common end already meet there, so no crossing is reported. An
    // end that equals the other's start is not caught by this test.
    if ((a.x0 == b.x0 && a.y0 == b.y0) || (a.x1 == b.x1 && a.y1 == b.y1))
        return;
    const float ax = float(a.x0), ay = float(a.y0);
    // Subtracted in 64 bits, since the difference of two 32-bit coordinates can overflow.
    const float adx = float(int64_t(a.x1) - a.x0), ady = float(int64_t(a.y1) - a.y0);
    const float bx = float(b.x0), by = float(b.y0);
    const float bdx = float(int64_t(b.x1) - b.x0), bdy = float(int64_t(b.y1) - b.y0);
    const float b0Side = crossFloat(adx, ady, bx - ax, by - ay);
    const float b1Side = crossFloat(adx, ady, float(b.x1) - ax, float(b.y1) - ay);
    if ((b0Side < 0) == (b1Side < 0))
        return;
    const float a0Side = crossFloat(bdx, bdy, ax - bx, ay - by);
    const float a1Side = crossFloat(bdx, bdy, float(a.x1) - bx, float(a.y1) - by);
    if ((a0Side < 0) == (a1Side < 0))
        return;
    const float den = crossFloat(adx, ady, bdx, bdy);
    if (den == 0)
        return;
    // For a (0,0)-(10,0) and b (4,-5)-(4,5): den = 100 and t = 40 / 100, which gives the point (4,
    // 0).
    const float t = crossFloat(bx - ax, by - ay, bdx, bdy) / den;
    addPoint(out, ShapePoint { ax + t * adx, ay + t * ady });
}

// Relies on x growing along the edge. The comparison is strict, so a segment that ends exactly at
// the window's start is still tested.
void skipToWindow(CurveStepper& stepper, int64_t windowStart)
{
    while (stepper.nextX < windowStart && !stepper.finished())
        stepper.step();
}

void crossLineAndCurve(
    const GPUEdge& line, const GPUEdge& curve, int64_t windowStart, int64_t windowEnd, EdgeCrossings& out)
{
    // The line is brought to the stepper's scale of 256; kScale is 64-bit, so the products are
    // too.
    const int64_t l0x = line.x0 * kScale, l0y = line.y0 * kScale;
    const int64_t l1x = line.x1 * kScale, l1y = line.y1 * kScale;
    CurveStepper stepper;
    stepper.start(curve);
    skipToWindow(stepper, windowStart);
    while (!stepper.finished()) {
        int32_t tLine, tCurve;
        if (segmentCrossing(l0x, l0y, l1x, l1y, stepper.currentX, stepper.currentY, stepper.nextX,
                stepper.nextY, tLine, tCurve)) {
            // Segment number plus the fraction within it, over 8: counter 3 with tCurve 32768
            // gives 229376 / 524288 = 0.4375. The point is then taken from the curve itself, not
            // from the chord that was tested.
            const float t = float(int64_t(stepper.counter) * 65536 + tCurve) * kStepParameter;
            addPoint(out, curve.pointAt(t));
            if (out.count == EdgeCrossings::kMaxPoints)
                return;
        }
        // Checked after the test, so the segment that spans the window's end is still examined.
        if (stepper.nextX > windowEnd)
            return;
        stepper.step();
    }
}

void crossCurves(
    const GPUEdge& a, const GPUEdge& b, int64_t windowStart, int64_t windowEnd, EdgeCrossings& out)
{
    CurveStepper sa, sb;
    sa.start(a);
    sb.start(b);
    skipToWindow(sa, windowStart);
    skipToWindow(sb, windowStart);
    while (!sa.finished() && !sb.finished()) {
        int32_t tA, tB;
        if (segmentCrossing(sa.currentX, sa.currentY, sa.nextX, sa.nextY, sb.currentX, sb.currentY, sb.nextX,
                sb.nextY, tA, tB)) {
            // Only a's parameter is used, so the point lies exactly on a's curve and just near
            // b's.
            const float t = float(int64_t(sa.counter) * 65536 + tA) * kStepParameter;
            addPoint(out, a.pointAt(t));
            if (out.count == EdgeCrossings::kMaxPoints)
                return;
        }
        // Both must have passed the window's end: the one that lags may still cross the other's
        // present segment.
        if (sa.nextX > windowEnd && sb.nextX > windowEnd)
            return;
        // Advancing the segment that ends further left keeps the two overlapping in x, so
        // overlapping pairs are not skipped. On a tie b moves.
        if (sa.nextX < sb.nextX)
            sa.step();
        else
            sb.step();
    }
}

} // namespace

EdgeCrossings intersectEdges(const GPUEdge& first, const GPUEdge& second)
{
    EdgeCrossings out {};
    // Ordered by address so that swapping the arguments gives the same points, although the point
    // is computed from a. std::less gives a total order even for pointers into different arrays,
    // where plain < does not promise one.
    const bool inOrder = std::less<const GPUEdge*>()(&first, &second);
    const GPUEdge& a = inOrder ? first : second;
    const GPUEdge& b = inOrder ? second : first;
    // Strict comparisons: edges whose y ranges merely touch go on to the full test.
    if (yMax(a) < yMin(b) || yMax(b) < yMin(a))
        return out;
    // The shared x range, in stepper units. If the ranges do not meet, the start lies beyond the
    // end; the curve loops then stop at the window test.
    const int64_t windowStart = int64_t(std::max(a.x0, b.x0)) * kScale;
    const int64_t windowEnd = int64_t(std::min(a.x1, b.x1)) * kScale;
    if (a.straight() && b.straight())
        crossLines(a, b, out);
    else if (a.straight())
        crossLineAndCurve(a, b, windowStart, windowEnd, out);
    else if (b.straight())
        crossLineAndCurve(b, a, windowStart, windowEnd, out);
    else
        crossCurves(a, b, windowStart, windowEnd, out);
    return out;
}
