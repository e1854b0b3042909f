// media/jpegxr/JxrOutputConversion.h
//
// From the decoder's internal samples (signed 32-bit, shifted up by 3 with
// scaled arithmetic) to the output bit depth and colour format the
// codestream declares: the clamped bit-depth rules, the shared-exponent
// RGBE form, the inverse colour transforms and the chroma doubling.
#pragma once

#include <cstdint>

namespace jpegxr {

struct JxrConversion {
    int32_t sampleShift; // s: 3 with scaled arithmetic, else 0
    int32_t shiftBits; // S: SHIFT_BITS
    int32_t bitDepth; // OUTPUT_BITDEPTH
};

// The general rule for BD1, BD8, BD16, BD16S, BD32S, BD5 and BD10.
// biasSign 0 adds the depth's bias; +1 and -1 add or subtract half of it
// (the components of a YUVK image converted to CMYK).
int32_t jxrConvertSample(const JxrConversion& conversion, int32_t x, int biasSign = 0);

// The same rule with its constants worked out once, for rows of samples.
struct JxrSampleRule {
    int64_t add; // offset and bias
    int32_t sampleShift, shiftBits;
    int64_t lo, hi;

    int32_t operator()(int32_t x) const
    {
        int64_t v = ((int64_t(x) + add) >> sampleShift) << shiftBits;
        return int32_t(v < lo ? lo : v > hi ? hi : v);
    }
};
JxrSampleRule jxrSampleRule(const JxrConversion& conversion, int biasSign = 0);
// Half floats: the 16-bit sign and magnitude.
int32_t jxrConvertHalf(const JxrConversion& conversion, int32_t x);
// Floats with the codestream's mantissa length and exponent bias, as the
// bits of an IEEE single.
int32_t jxrConvertFloat(const JxrConversion& conversion, int32_t x, int mantissaLength, int exponentBias);
// BD565: component 1 keeps six bits, the others five.
int32_t jxrConvert565(const JxrConversion& conversion, int32_t x, int component);
// Three channel values to three mantissas and their shared exponent.
void jxrConvertRgbe(const JxrConversion& conversion, const int32_t rgb[3], int32_t out[4]);
// y, u, v in place to r, g, b; inline, as it runs for every pixel.
inline void jxrYuvToRgb(int32_t& y, int32_t& u, int32_t& v)
{
    // ceil(x / 2) is -((-x) >> 1) with arithmetic shifts.
    int32_t g = y + -((-u) >> 1);
    int32_t r = g - u - -((-v) >> 1);
    int32_t b = r + v;
    y = r;
    u = g;
    v = b;
}
// Eight samples with a neighbour on each side (in[0] and in[9]) to sixteen.
void jxrChromaInterpolate(const int32_t in[10], int32_t out[16], int centering);
// A whole line of `count` samples to twice as many, as eight at a time
// with their neighbours would give.
void jxrChromaInterpolateLine(const int32_t* line, int64_t count, int32_t* out, int centering);
// The same across rows: rows[0] and rows[9] the neighbours of eight rows of
// eight samples, doubled to sixteen rows (out, `stride` values a row).
void jxrChromaInterpolateRows(const int32_t rows[10][8], int32_t* out, int64_t stride, int centering);

} // namespace jpegxr
