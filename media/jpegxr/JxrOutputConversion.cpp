// media/jpegxr/JxrOutputConversion.cpp
#include "media/jpegxr/JxrOutputConversion.h"

#include "media/jpegxr/JxrPixelFormats.h"

namespace jpegxr {

namespace {

// Turns decoded integers into output samples and doubles chroma resolution. The plain depths go
// through one add, shift and clamp rule built from a DepthRule, while 565, half, float and RGBE
// output have their own arithmetic. The chroma functions share withCentering, which supplies the
// pair of weightings that each of them applies along a line or across rows. Nothing is kept
// between calls.
struct DepthRule {
    int32_t offset; // added before the shift, with scaled arithmetic only
    int32_t bias;
    int64_t lo, hi;
};

DepthRule ruleFor(int32_t depth)
{
    switch (depth) {
    case kBd1White1:
    case kBd1Black1:
        return { 4, 0, 0, 1 };
    case kBd8:
        return { 3, 128, 0, 255 };
    case kBd16:
        return { 4, 32768, 0, 65535 };
    case kBd16S:
        return { 3, 0, -32768, 32767 };
    case kBd32S:
        return { 3, 0, INT32_MIN, INT32_MAX };
    case kBd5:
        return { 3, 16, 0, 31 };
    case kBd10:
        return { 3, 512, 0, 1023 };
    case kBd565:
        return { 3, 32, 0, 31 };
    default:
        return { 3, 0, INT32_MIN, INT32_MAX };
    }
}

int32_t clampTo(int64_t v, int64_t lo, int64_t hi)
{
    return int32_t(v < lo ? lo : v > hi ? hi : v);
}

} // namespace

JxrSampleRule jxrSampleRule(const JxrConversion& c, int biasSign)
{
    DepthRule rule = ruleFor(c.bitDepth);
    // Both terms of add are applied before the right shift, so the bias is scaled up by
    // sampleShift, and scaled down by shiftBits to allow for the later left shift. For kBd8 with
    // sampleShift 3 and shiftBits 0, add is 3 + (128 << 3) = 1027, and x = 0 gives 1027 >> 3 =
    // 128.
    int64_t offset = c.sampleShift ? rule.offset : 0;
    int64_t bias = biasSign == 0 ? int64_t(rule.bias >> c.shiftBits) << c.sampleShift
                                 : biasSign * (int64_t(rule.bias >> (c.shiftBits + 1)) << c.sampleShift);
    return { offset + bias, c.sampleShift, c.shiftBits, rule.lo, rule.hi };
}

int32_t jxrConvertSample(const JxrConversion& c, int32_t x, int biasSign)
{
    return jxrSampleRule(c, biasSign)(x);
}

int32_t jxrConvert565(const JxrConversion& c, int32_t x, int component)
{
    int64_t offset = c.sampleShift ? 3 : 0;
    // The bias of 32 is the middle of the six-bit range. The five-bit components shift by one
    // more, so x = 0 gives 32 for component 1 and 16 for the others.
    int64_t biased = int64_t(x) + offset + (int64_t(32) << c.sampleShift);
    if (component == 1)
        return clampTo(biased >> c.sampleShift, 0, 63);
    return clampTo(biased >> (c.sampleShift + 1), 0, 31);
}

int32_t jxrConvertHalf(const JxrConversion& c, int32_t x)
{
    int64_t f = (int64_t(x) + (c.sampleShift ? 3 : 0)) >> c.sampleShift;
    int64_t magnitude = f < 0 ? -f : f;
    // Without this limit a large magnitude would run into the sign bit, 0x8000.
    if (magnitude > 0x7FFF)
        magnitude = 0x7FFF;
    return int32_t(magnitude | (f < 0 ? 0x8000 : 0));
}

int32_t jxrConvertFloat(const JxrConversion& c, int32_t x, int m, int bias)
{
    // Past this test 23 - m is never negative and the exponents computed below start at 1 or more.
    if (bias >= 128 || m > 23)
        return 0;
    int64_t f = (int64_t(x) + (c.sampleShift ? 3 : 0)) >> c.sampleShift;
    uint32_t sign = f < 0 ? 0x80000000u : 0;
    uint64_t magnitude = uint64_t(f < 0 ? -f : f);
    uint64_t e = magnitude >> m;
    uint64_t mantissa = magnitude & ((uint64_t(1) << m) - 1);
    uint32_t bits;
    if (e != 0) {
        // The exponent is moved from the stream's bias to 127. With m = 10 and bias 15, a
        // magnitude of 15360 has e = 15, giving exponent 127 and the bits of 1.0.
        int64_t exponent = int64_t(e) - bias + 127;
        if (exponent >= 255)
            exponent = 255;
        bits = uint32_t(exponent) << 23 | uint32_t(mantissa << (23 - m));
    } else {
        // A zero exponent field means there is no implied leading one, so the mantissa is shifted
        // up until it has one. With m = 10 and bias 15, mantissa 512 takes one shift and the
        // exponent goes from 113 to 112, which is 2^-15. If the exponent reaches 1 first, the
        // result stays subnormal.
        int64_t exponent = 128 - bias;
        uint64_t full = uint64_t(1) << m;
        while (mantissa != 0 && mantissa < full && exponent > 1) {
            mantissa <<= 1;
            --exponent;
        }
        if (mantissa >= full)
            bits = uint32_t(exponent) << 23 | uint32_t((mantissa - full) << (23 - m));
        else
            bits = uint32_t(mantissa << (23 - m));
    }
    return int32_t(bits | sign);
}

void jxrConvertRgbe(const JxrConversion& c, const int32_t rgb[3], int32_t out[4])
{
    int32_t offset = c.sampleShift ? 3 : 0;
    int32_t mantissa[3], exponent[3];
    int32_t shared = 0;
    for (int k = 0; k < 3; ++k) {
        int32_t v = int32_t((int64_t(rgb[k]) + offset) >> c.sampleShift);
        // Zero and negative values become 0 with exponent 0, so they never raise the shared
        // exponent.
        if (v < 1) {
            mantissa[k] = exponent[k] = 0;
        } else if (v < 256) {
            mantissa[k] = v;
            exponent[k] = 1;
        } else {
            // From 256 on, the low seven bits go under a leading 128: 300 gives exponent 2 and
            // mantissa 44 + 128 = 172.
            exponent[k] = v >> 7;
            mantissa[k] = (v % 128) + 128;
        }
        shared = exponent[k] > shared ? exponent[k] : shared;
    }
    // A second pass is needed because the largest exponent is known only after all three channels.
    for (int k = 0; k < 3; ++k) {
        int32_t shift = shared - exponent[k] + 1;
        // Doubling and adding one rounds to nearest: mantissa 200 with exponent 1 under a shared 2
        // becomes 401 >> 2 = 100. Shifts above 31 are handled apart, as they are undefined for a
        // 32-bit integer.
        if (exponent[k] < shared)
            mantissa[k] = shift > 31 ? 0 : ((2 * mantissa[k] + 1) >> shift) % 256;
        out[k] = mantissa[k];
    }
    out[3] = shared;
}

namespace {

// Each centering's pair of rules: the sample before a doubled pair's first
// value and the one after its second weigh in by eighths.
template <typename Apply> void withCentering(int centering, Apply apply)
{
    // The weights in each blended rule add up to eight, so a flat area keeps its value: two
    // samples of 10 give (10 + 70 + 4) >> 3 = 10.
    switch (centering) {
    case 1:
        apply([](int32_t b, int32_t h) { return (b + 7 * h + 4) >> 3; },
            [](int32_t h, int32_t a) { return (5 * h + 3 * a + 4) >> 3; });
        break;
    case 2:
        apply([](int32_t b, int32_t h) { return (2 * b + 6 * h + 4) >> 3; },
            [](int32_t h, int32_t a) { return (6 * h + 2 * a + 4) >> 3; });
        break;
    case 3:
        apply([](int32_t b, int32_t h) { return (3 * b + 5 * h + 4) >> 3; },
            [](int32_t h, int32_t a) { return (7 * h + a + 4) >> 3; });
        break;
    case 4:
        apply([](int32_t b, int32_t h) { return (4 * b + 4 * h + 4) >> 3; },
            [](int32_t h, int32_t) { return h; });
        break;
    default:
        apply([](int32_t, int32_t h) { return h; },
            [](int32_t h, int32_t a) { return (4 * h + 4 * a + 4) >> 3; });
        break;
    }
}

} // namespace

void jxrChromaInterpolateRows(const int32_t rows[10][8], int32_t* out, int64_t stride, int centering)
{
    // The centering chosen once, outside the loops over the samples.
    withCentering(centering, [&](auto even, auto odd) {
        for (int j = 0; j < 8; ++j) {
            // The last pass, j = 7, reads rows[9] as its lower neighbour.
            const int32_t *before = rows[j], *here = rows[j + 1], *after = rows[j + 2];
            int32_t* upper = out + 2 * j * stride;
            int32_t* lower = upper + stride;
            for (int x = 0; x < 8; ++x) {
                upper[x] = even(before[x], here[x]);
                lower[x] = odd(here[x], after[x]);
            }
        }
    });
}

void jxrChromaInterpolate(const int32_t in[10], int32_t out[16], int centering)
{
    const int32_t* s = in + 1; // s[-1] and s[8] are the neighbours
    withCentering(centering, [&](auto even, auto odd) {
        for (int j = 0; j < 8; ++j) {
            out[2 * j] = even(s[j - 1], s[j]);
            out[2 * j + 1] = odd(s[j], s[j + 1]);
        }
    });
}

void jxrChromaInterpolateLine(const int32_t* line, int64_t count, int32_t* out, int centering)
{
    // The ends are written unconditionally below, so an empty line has to leave here.
    if (count <= 0)
        return;
    withCentering(centering, [&](auto even, auto odd) {
        // The ends take their own sample as the missing neighbour.
        out[0] = even(line[0], line[0]);
        for (int64_t j = 1; j < count; ++j) {
            out[2 * j - 1] = odd(line[j - 1], line[j]);
            out[2 * j] = even(line[j - 1], line[j]);
        }
        out[2 * count - 1] = odd(line[count - 1], line[count - 1]);
    });
}

} // namespace jpegxr
