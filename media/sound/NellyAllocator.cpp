// media/sound/NellyAllocator.cpp
//
// Values that come from the bit stream may be anything, so every shift and
// product is done in 64 bits with a bounded shift count; within the ranges
// a real stream reaches this is the 16- and 32-bit arithmetic both sides
// share.
#include "media/sound/NellyAllocator.h"

#include "media/sound/NellyTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// 1/124 as 4228 / 2^19 (the reciprocal of the coefficient count).
constexpr int64_t kReciprocal = 4228;
constexpr int kReciprocalShift = 19;
constexpr int kRounds = 20;

// v << n, or v >> -n when n is negative; arithmetic, never undefined.
int64_t shiftBy(int64_t v, int n)
{
    if (n >= 0)
        return int64_t(uint64_t(v) << std::min(n, 40));
    return v >> std::min(-n, 63);
}

int16_t to16(int64_t v)
{
    return int16_t(uint16_t(uint64_t(v)));
}

struct Levels {
    int16_t s[nelly::kCodedCoefficients];
    int shiftSaved;

    int64_t bitsFor(int i, int64_t off) const
    {
        if (s[i] < off)
            return 0;
        return std::min<int64_t>(nelly::kMostCoefficientBits,
            (shiftBy(1, shiftSaved - 1) + s[i] - off) >> std::clamp(shiftSaved, 0, 63));
    }
    int64_t bitsum(int64_t off) const
    {
        int64_t sum = 0;
        for (int i = 0; i < nelly::kCodedCoefficients; ++i)
            sum += bitsFor(i, off);
        return sum;
    }
};

// Left shifts that bring |v| (non-zero) to at least 2^30.
int normalisingShifts(int64_t v)
{
    int n = 0;
    int64_t magnitude = v < 0 ? -v : v;
    while (magnitude < (int64_t(1) << 30)) {
        magnitude <<= 1;
        ++n;
    }
    return n;
}

} // namespace

namespace NellyAllocator {

void allocate(const float* levels, int target, int* bits, int* padding)
{
    constexpr int n = nelly::kCodedCoefficients;
    // 1. Scale the levels to use 16 bits.
    float largest = 0;
    for (int i = 0; i < n; ++i)
        largest = std::max(largest, levels[i]);
    const int64_t max = std::isfinite(largest) ? int64_t(std::min(largest, 2e9f)) : 0;
    const int headroom = max == 0 ? 31 : normalisingShifts(max);
    const int shift = headroom - 16;

    // 2. Three quarters of each scaled level.
    Levels l;
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        const float level = levels[i];
        const int64_t whole = std::isfinite(level) ? int64_t(std::clamp(level, -2e9f, 2e9f)) : 0;
        l.s[i] = to16(shiftBy(whole, shift));
        l.s[i] = to16((3 * int64_t(l.s[i])) >> 2);
        sum += l.s[i];
    }

    // 3.-4. The first guess: the mean excess over the target.
    l.shiftSaved = shift + 11;
    int64_t t = int32_t(uint32_t(sum) - uint32_t(shiftBy(target, std::clamp(l.shiftSaved, 0, 31))));
    int tShift;
    if (t == 0) {
        tShift = l.shiftSaved + 31;
    } else {
        const int k = normalisingShifts(t);
        t = shiftBy(t, k);
        tShift = l.shiftSaved + k;
    }
    const int64_t off0 = to16((kReciprocal * (t >> 16)) >> 15);
    int64_t off = shiftBy(off0, l.shiftSaved - (kReciprocalShift + tShift - 31));
    int64_t bitsum = l.bitsum(off);

    // 6. Secant steps until the target is bracketed, then bisection.
    if (bitsum != target) {
        int64_t d = to16(bitsum - target);
        int doublings = 0;
        while (std::llabs(d) <= 16383 && d != 0) {
            d *= 2;
            ++doublings;
        }
        const int64_t step
            = shiftBy(to16((kReciprocal * d) >> 15), l.shiftSaved - (kReciprocalShift + doublings - 15));
        int64_t last;
        int64_t lastBitsum;
        int j = 1;
        do {
            last = off;
            lastBitsum = bitsum;
            off += step;
            bitsum = l.bitsum(off);
            ++j;
        } while (j < kRounds && (bitsum - target) * (lastBitsum - target) > 0);

        if (bitsum != target) {
            int64_t big = off, bigBitsum = bitsum, small = last, smallBitsum = lastBitsum;
            if (bitsum <= target) {
                std::swap(big, small);
                std::swap(bigBitsum, smallBitsum);
            }
            if (j < kRounds) {
                int64_t b;
                do {
                    const int64_t mid = (big + small) >> 1;
                    b = l.bitsum(mid);
                    if (b > target) {
                        big = mid;
                        bigBitsum = b;
                    } else {
                        small = mid;
                        smallBitsum = b;
                    }
                    if (j > 18)
                        break;
                    ++j;
                } while (b != target);
            }
            off = std::llabs(bigBitsum - target) < std::llabs(smallBitsum - target) ? big : small;
        }
    }

    // 7.-8. The allocation; a total over the target is cut at its end.
    int total = 0;
    for (int i = 0; i < n; ++i) {
        bits[i] = int(l.bitsFor(i, off));
        total += bits[i];
    }
    if (total > target) {
        int running = 0;
        int i = 0;
        for (; i < n && running < target; ++i)
            running += bits[i];
        bits[i - 1] -= running - target;
        for (; i < n; ++i)
            bits[i] = 0;
        *padding = 0;
    } else {
        *padding = target - total;
    }
}

} // namespace NellyAllocator
