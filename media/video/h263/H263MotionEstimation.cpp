// media/video/h263/H263MotionEstimation.cpp
//
// The encoder's decisions for a P picture: a small full-sample search with
// half-sample refinement on precomputed half-sample planes, the choice
// between one vector, four vectors and intra, forced intra refreshes, and
// the stillness level the camera turns into its activity level.
#include "media/video/h263/H263EncoderState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// These three biases keep near-ties from changing a macroblock's mode. With a zero-vector SAD of
// 900 the cost to beat is 800, so a searched vector needs 799 or less.
constexpr int32_t kZeroVectorBonus = 100;
constexpr int32_t kFourVectorMargin = 100;
constexpr int32_t kIntraMargin = 500;
constexpr uint32_t kInfinite = std::numeric_limits<uint32_t>::max();

// The sum is tested against the limit once per row, so an early answer is a partial sum that is
// still at least the limit. Callers that accept a cost only when it is below their best therefore
// reject it.
template <int kSize>
uint32_t sad(
    const uint8_t* current, int currentStride, const uint8_t* candidate, int candidateStride, int32_t limit)
{
    // Also keeps a negative limit away from the unsigned comparison below, where -1 would become
    // 4294967295.
    if (limit <= 0)
        return 0;
    uint32_t sum = 0;
    for (int r = 0; r < kSize; ++r) {
        for (int c = 0; c < kSize; ++c)
            sum += uint32_t(
                std::abs(int(current[r * currentStride + c]) - int(candidate[r * candidateStride + c])));
        if (sum >= uint32_t(limit))
            return sum;
    }
    return sum;
}

// Looks the function up on every call, so one installed later takes effect at once. The pointers
// must be set before the first search, because they start out null.
template <int kSize> H263SadFunction sadOf()
{
    return kSize == 16 ? h263SadOperations().sad16x16 : h263SadOperations().sad8x8;
}

// Caps the best cost to what the signed limit can hold. A plain cast would turn kInfinite into -1,
// the SAD would answer 0 at once, and that false 0 would win the search.
int32_t limitOf(uint32_t best)
{
    return best >= uint32_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                 : int32_t(best);
}

// The low bit of each component picks the half-sample plane and the shift, which rounds down,
// picks the whole-sample offset. A v.x of -3 gives the horizontal plane at offset -2, the average
// of samples -2 and -1, which is position -1.5.
const uint8_t* candidateAt(const H263Reconstruction& reference, int stride, int x, int y, H263Vector v)
{
    const int plane = ((v.y & 1) ? 2 : 0) + ((v.x & 1) ? 1 : 0);
    return reference.luma[plane] + (y + (v.y >> 1)) * stride + x + (v.x >> 1);
}

// Inclusive bounds for a candidate block's top-left corner, in whole luma samples of the picture
// and not relative to the block.
struct Window {
    int x0, x1, y0, y1;
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Full-sample positions of the window, then the eight half-sample
// neighbours of the best; strictly smaller costs win. Answers the vector
// (half samples, relative to (x, y)) and leaves its cost in best.
template <int kSize>
H263Vector search(const uint8_t* input, int inputStride, const H263Reconstruction& reference, int stride,
    int x, int y, const Window& window, bool skipOrigin, uint32_t& best)
{
    // If nothing beats the incoming best, these stay at the origin: the refinement then runs
    // around the zero vector and best is left as it was.
    int bx = x, by = y;
    for (int cy = window.y0; cy <= window.y1; ++cy) {
        for (int cx = window.x0; cx <= window.x1; ++cx) {
            // The caller has already put the origin's cost, less its bonus, into best; measuring
            // it again could not win.
            if (skipOrigin && cx == x && cy == y)
                continue;
            const uint32_t cost = sadOf<kSize>()(
                input, inputStride, reference.luma[0] + cy * stride + cx, stride, limitOf(best));
            if (cost < best) {
                best = cost;
                bx = cx;
                by = cy;
            }
        }
    }
    H263Vector result { 2 * (bx - x), 2 * (by - y) };
    // The refinement steps are taken from this fixed centre, since result moves as soon as a
    // neighbour wins.
    const H263Vector centre = result;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // A half-sample step is admitted only if the whole-sample position one further in that
            // direction is inside the window. With a window of x - 4 .. x + 3 the vector therefore
            // stays within -8 .. 6 half samples.
            if ((dx == 0 && dy == 0) || !window.contains(bx + dx, by + dy))
                continue;
            const H263Vector v { centre.x + dx, centre.y + dy };
            const uint32_t cost = sadOf<kSize>()(
                input, inputStride, candidateAt(reference, stride, x, y, v), stride, limitOf(best));
            if (cost < best) {
                best = cost;
                result = v;
            }
        }
    }
    return result;
}

// Estimates the intra cost as the sum of absolute deviations from the rounded mean of each 8x8
// block. It covers the same 256 samples as a 16x16 SAD, so the two can be compared. A block of 32
// samples at 10 and 32 at 20 has mean 15 and adds 320.
uint32_t flatness(const uint8_t* input, int stride)
{
    uint32_t total = 0;
    for (int block = 0; block < 4; ++block) {
        const uint8_t* b = input + (block >> 1) * 8 * stride + (block & 1) * 8;
        int sum = 0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                sum += b[r * stride + c];
        const int mean = (sum + 32) >> 6;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                total += uint32_t(std::abs(b[r * stride + c] - mean));
    }
    return total;
}

// Maps the largest macroblock SAD to 0..100, 100 meaning no difference, then closes part of the
// gap to 100, more at low frame rates. With largest at half of scale the base is 50; at 30
// pictures per second it gains 7 and gives 57, at 10 or fewer it gains 21 and gives 71.
template <typename Real> uint32_t stillnessLevel(uint32_t largest, Real scale, float frameRate)
{
    Real s = Real(100) * (Real(1) - Real(largest) / scale);
    // A SAD above scale makes s negative, and converting a negative real to an unsigned integer is
    // undefined, hence the test first.
    const uint32_t base = s < 0 ? 0u : uint32_t(s);
    const Real rate = std::max(Real(frameRate), Real(10));
    const Real level = Real(base) + Real(100 - int32_t(base)) * Real(30) * Real(0.14) / rate;
    return std::min<uint32_t>(level < 0 ? 0u : uint32_t(level), 100u);
}

void fillBorders(uint8_t* plane, int width, int height, int stride, int border)
{
    h263ExtendBorders(plane, width, height, stride, border);
}

} // namespace

H263SadOperations& h263SadOperations()
{
    static H263SadOperations operations;
    return operations;
}

uint32_t sad16x16(
    const uint8_t* current, int currentStride, const uint8_t* candidate, int candidateStride, int32_t limit)
{
    return sad<16>(current, currentStride, candidate, candidateStride, limit);
}

uint32_t sad8x8(
    const uint8_t* current, int currentStride, const uint8_t* candidate, int candidateStride, int32_t limit)
{
    return sad<8>(current, currentStride, candidate, candidateStride, limit);
}

// Must run on a reconstruction before h263EstimateMotion searches it, because candidates may start
// in the border and the refinement reads planes 1 to 3. Chroma gets its borders but no half-sample
// planes.
void h263BuildHalfPelPlanes(const H263Geometry& geometry, H263Reconstruction& reference)
{
    const int width = geometry.paddedWidth, height = geometry.paddedHeight, stride = geometry.lumaStride;
    // The luma border has to be filled first: the loops below average through it, so the
    // half-sample planes get their borders from the same pass.
    fillBorders(reference.luma[0], width, height, stride, kH263EncoderLumaBorder);
    fillBorders(reference.u, width / 2, height / 2, geometry.chromaStride, kH263EncoderChromaBorder);
    fillBorders(reference.v, width / 2, height / 2, geometry.chromaStride, kH263EncoderChromaBorder);
    const int b = kH263EncoderLumaBorder;
    for (int y = -b; y < height + b; ++y) {
        const uint8_t* a = reference.luma[0] + y * stride;
        uint8_t* horizontal = reference.luma[1] + y * stride;
        uint8_t* vertical = reference.luma[2] + y * stride;
        uint8_t* centre = reference.luma[3] + y * stride;
        // The outermost row and column have no neighbour to average with, so their samples in the
        // planes concerned are left unwritten instead of reading past the border.
        const bool below = y + 1 < height + b;
        for (int x = -b; x < width + b; ++x) {
            const bool right = x + 1 < width + b;
            // Halves round up: 10 and 13 give 12.
            if (right)
                horizontal[x] = uint8_t((a[x] + a[x + 1] + 1) >> 1);
            if (below)
                vertical[x] = uint8_t((a[x] + a[x + stride] + 1) >> 1);
            if (right && below)
                centre[x] = uint8_t((a[x] + a[x + 1] + a[x + stride] + a[x + stride + 1] + 2) >> 2);
        }
    }
}

// Fills modes and motion for every macroblock of a P picture and advances the refresh counters.
// Input rows are paddedWidth apart with no border, while the reference uses the wider lumaStride.
int32_t h263EstimateMotion(H263EncoderState* state, const uint8_t* inputY,
    const H263Reconstruction& reference, float frameRate, uint32_t* stillness)
{
    const H263Geometry& g = state->geometry;
    const int columns = state->picture.macroblockColumns;
    const int inputStride = g.paddedWidth;
    const int stride = g.lumaStride;
    uint32_t largest = 0;
    for (int index = 0; index < state->picture.macroblockCount; ++index) {
        const int x = (index % columns) * 16, y = (index / columns) * 16;
        const uint8_t* input = inputY + y * inputStride + x;
        H263MotionRecord& record = state->motion[index];
        // The limit is the largest integer so that the full sum comes back; a partial one would
        // falsify the stillness level.
        const uint32_t sad0 = h263SadOperations().sad16x16(input, inputStride,
            reference.luma[0] + y * stride + x, stride, std::numeric_limits<int32_t>::max());
        // Taken before the refresh check, so macroblocks forced to intra count towards the
        // stillness level too.
        largest = std::max(largest, sad0);
        // A counter at 131 reaches 132 here and forces intra without a search. Clearing the record
        // leaves no vectors of an earlier picture behind.
        if (++state->refreshCounters[index] >= kH263RefreshPeriod) {
            state->refreshCounters[index] = 0;
            state->modes[index] = 3;
            record = {};
            continue;
        }
        const int64_t zeroCost = int64_t(sad0) - kZeroVectorBonus;
        uint32_t best = zeroCost < 0 ? 0u : uint32_t(zeroCost);
        // A cost below zero still ranks below every candidate.
        const bool zeroWinsOutright = zeroCost < 0;
        H263Vector whole { 0, 0 };
        uint32_t fourCost = kInfinite;
        // When the search is skipped, fourCost stays kInfinite, which rules out mode 2, and the
        // old block vectors are overwritten or cleared further down.
        if (!state->noMotionSearch && !zeroWinsOutright) {
            const Window window { std::max(x - 4, g.minX), std::min(x + 3, g.maxX), std::max(y - 4, g.minY),
                std::min(y + 3, g.maxY) };
            whole = search<16>(input, inputStride, reference, stride, x, y, window, true, best);
            uint64_t sum = 0;
            for (int block = 0; block < 4; ++block) {
                const int bx = x + (block & 1) * 8, by = y + (block >> 1) * 8;
                // The block windows lie around the zero vector, not around the 16x16 result, and
                // span two whole-sample positions per axis before clipping.
                const Window small { std::max(bx - 1, g.minX), std::min(bx, g.maxX), std::max(by - 1, g.minY),
                    std::min(by, g.maxY) };
                // No cost is known for the block yet, so the origin is searched like any other
                // position and gets no bonus.
                uint32_t blockBest = kInfinite;
                record.blocks[block] = search<8>(inputY + by * inputStride + bx, inputStride, reference,
                    stride, bx, by, small, false, blockBest);
                sum += blockBest;
            }
            // An empty block window would leave its cost at kInfinite; the capped sum then reads
            // as no four-vector result.
            fourCost = uint32_t(std::min<uint64_t>(sum, kInfinite));
        }
        // Signed, so that a zero vector with a SAD below 100 keeps its negative cost in the
        // comparisons below.
        const int64_t oneCost = zeroWinsOutright ? zeroCost : int64_t(best);
        int16_t mode = 0;
        int64_t bestCost = oneCost;
        // Four vectors must be more than 100 cheaper: against a cost of 1000 they need 899 or
        // less.
        if (fourCost != kInfinite && oneCost - kFourVectorMargin > int64_t(fourCost)) {
            mode = 2;
            bestCost = fourCost;
        }
        record.whole = whole;
        // Intra must be more than 500 below the best inter cost, so a cost of 500 or less cannot
        // turn intra. The counter restarts because the macroblock has just been refreshed.
        if (int64_t(flatness(input, inputStride)) < bestCost - kIntraMargin) {
            mode = 3;
            record = {};
            state->refreshCounters[index] = 0;
        }
        // Gives the four block vectors the same value as the single one, so block-wise readers
        // need no special case for mode 0.
        if (mode == 0)
            for (H263Vector& v : record.blocks)
                v = record.whole;
        state->modes[index] = mode;
    }
    if (stillness)
        *stillness = stillnessLevel<float>(largest, 56064.0f, frameRate);
    return 0;
}

// Measures against the same position without any search and changes nothing in the state.
int32_t h263MeasureStillness(const H263EncoderState* state, const uint8_t* inputY,
    const H263Reconstruction& reconstruction, uint32_t* stillness, float frameRate)
{
    // Before the first encoded picture there is no reconstruction to compare with; the caller's
    // value is left untouched.
    if (!stillness || state->encodedPictures == 0)
        return 0;
    const int columns = state->picture.macroblockColumns;
    const int inputStride = state->geometry.paddedWidth, stride = state->geometry.lumaStride;
    uint32_t largest = 0;
    for (int index = 0; index < state->picture.macroblockCount; ++index) {
        const int x = (index % columns) * 16, y = (index / columns) * 16;
        largest = std::max(largest,
            h263SadOperations().sad16x16(inputY + y * inputStride + x, inputStride,
                reconstruction.luma[0] + y * stride + x, stride, std::numeric_limits<int32_t>::max()));
    }
    *stillness = stillnessLevel<double>(largest, 65280.0, frameRate);
    return 0;
}

// Spreads the forced refreshes over different pictures by giving counters that stand at 0 a random
// start. One that starts at 100 is refreshed on the 32nd P picture, unless it turns intra earlier.
void h263RefreshPhases(H263EncoderState* state)
{
    for (int index = 0; index < state->picture.macroblockCount; ++index) {
        if (state->refreshCounters[index] != 0)
            continue;
        // splitmix64: any uniform generator seeded at creation serves.
        uint64_t z = (state->randomState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // Keeps 31 bits, so the division below gives 0 to 1 inclusive.
        const uint32_t r = uint32_t(z >> 33);
        // Rounding can reach 132 itself; the remainder folds that to 0, keeping the counter in
        // 0..131.
        state->refreshCounters[index]
            = int32_t(uint32_t(double(r) / 2147483647.0 * kH263RefreshPeriod + 0.5) % kH263RefreshPeriod);
    }
}
