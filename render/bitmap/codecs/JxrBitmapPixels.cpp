// render/bitmap/codecs/JxrBitmapPixels.cpp
#include "render/bitmap/codecs/JxrBitmapPixels.h"

#include "media/jpegxr/JxrPixelFormats.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

using namespace jpegxr;

namespace {

// The pixel-format indexes whose colours come premultiplied.
constexpr int k32bppPBGRA = 17;
constexpr int k64bppPRGBA = 18;
constexpr int k128bppPRGBAFloat = 19;

int32_t jxrByteRange(int32_t v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Floor division by two, whatever the sign.
int32_t floorHalf(int32_t v)
{
    // The callers pass negative differences too, so this relies on the right shift keeping the
    // sign: -21 becomes -11, where a division by two would give -10.
    return v >> 1;
}

// A float channel as 8 bits: through the sRGB curve unless linear; not a
// number, like anything not above 0, gives 0.
int32_t floatChannelByte(float v, bool linear)
{
    if (!(v > 0.0f))
        return 0;
    // A linear 0.5 becomes about 0.735 here and ends as byte 188, while a linear caller gets 128
    // for the same value.
    if (!linear)
        v = v <= 0.003130805f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    float scaled = v * 255.0f;
    // The comparison comes before the rounding so that infinity and very large values give 255 and
    // never reach the integer conversion.
    return scaled >= 255.0f ? 255 : jxrByteRange(int32_t(std::lround(scaled)));
}

// Widens a 16-bit float by rebuilding its bits as a 32-bit one: the exponent bias grows by 112
// (from 15 to 127) and the mantissa gains 13 low bits. 0x3C00 has exponent 15, which becomes 127,
// so the result is 1.0.
float halfFloatValue(uint32_t h)
{
    uint32_t sign = (h & 0x8000) << 16;
    uint32_t exponent = (h >> 10) & 0x1F;
    uint32_t mantissa = h & 0x3FF;
    if (exponent == 0)
        return (sign ? -1.0f : 1.0f) * std::ldexp(float(mantissa), -24); // zero and denormals
    uint32_t bits = exponent == 0x1F ? sign | 0x7F800000u | mantissa << 13 // infinity, not a number
                                     : sign | (exponent + 112) << 23 | mantissa << 13;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Premultiplication of a colour written before its separate alpha plane.
uint32_t premultipliedUnder(uint32_t c, uint32_t a)
{
    // Approximates c * a / 255 without a division and leaves colours unchanged under full alpha:
    // 128 with 255 gives (32640 + 127 + 1) >> 8 = 128.
    uint32_t ca = c * a;
    return (ca + (ca >> 8) + 1) >> 8;
}

} // namespace

JxrBitmapPixels::JxrBitmapPixels(int pixelFormat)
    : m_format(pixelFormat)
{
    const JxrPixelFormat& f = jxrPixelFormat(pixelFormat);
    m_colorFormat = f.colorFormat;
    m_bitDepth = f.bitDepth;
    // The signed fixed-point kinds count as floats because floatOf scales them to fractions, so
    // they share the curve and the clamping of real floats.
    m_floats = m_colorFormat == kRgbe || m_bitDepth == kBd16S || m_bitDepth == kBd16F || m_bitDepth == kBd32S
        || m_bitDepth == kBd32F;
    m_exchanged
        = m_colorFormat == kRgb && (m_bitDepth == kBd5 || m_bitDepth == kBd10 || m_bitDepth == kBd565);
    m_premultiplied = pixelFormat == k32bppPBGRA || pixelFormat == k64bppPRGBA;
    m_linear = pixelFormat == k128bppPRGBAFloat;
}

// Narrow samples repeat their high bits in the low ones so that full scale reaches 255: a 5-bit 31
// gives 248 | 7 = 255, and 16 gives 128 | 4 = 132. The channel matters for 5-6-5 colour alone,
// whose middle channel has six bits.
int32_t JxrBitmapPixels::byteOf(int32_t v, int channel) const
{
    switch (m_bitDepth) {
    case kBd8:
        return jxrByteRange(v);
    case kBd16:
        return jxrByteRange(v >> 8);
    case kBd1White1:
        return v ? 255 : 0;
    case kBd1Black1:
        return v ? 0 : 255;
    case kBd5:
        return jxrByteRange((v << 3) | (v >> 2));
    case kBd10:
        return jxrByteRange(v >> 2);
    case kBd565:
        return channel == 1 ? jxrByteRange((v << 2) | (v >> 4)) : jxrByteRange((v << 3) | (v >> 2));
    default:
        return 0;
    }
}

float JxrBitmapPixels::floatOf(int32_t v) const
{
    switch (m_bitDepth) {
    // The fixed-point kinds have 13 and 24 fraction bits, so 8192 and 16777216 both mean 1.0. The
    // 32-bit float kind is the same bits reinterpreted, not converted.
    case kBd16S:
        return std::ldexp(float(v), -13);
    case kBd32S:
        return std::ldexp(float(v), -24);
    case kBd16F:
        return halfFloatValue(uint32_t(v) & 0xFFFF);
    case kBd32F: {
        float f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }
    default:
        return float(v);
    }
}

uint32_t JxrBitmapPixels::pixel(const int32_t* values, int channels, bool alpha) const
{
    bool cmyk = m_colorFormat == kCmyk || m_colorFormat == kCmykDirect;
    // Grey follows from the channel count, not from the colour family, so a single channel is
    // spread over red, green and blue in both branches below.
    bool grey = channels == 1;
    int colours = grey ? 1 : cmyk ? 4 : 3;
    // Too few channels for the family give transparent black, and the missing values are never
    // read.
    if (!grey && channels < colours)
        return 0;
    int32_t rgb[3];
    int32_t a = 255;
    if (m_floats) {
        float v[4] = {};
        // The exponent is the fourth value, although colours is 3 here. The 136 joins a bias of
        // 128 with the mantissa's 8 bits: mantissa 128 with exponent 129 is 128 * 2^-7 = 1.0.
        if (m_colorFormat == kRgbe) {
            // Three mantissas under one exponent.
            for (int k = 0; k < 3; ++k)
                v[k] = std::ldexp(float(values[k]), values[3] - 136);
        } else {
            for (int k = 0; k < colours; ++k)
                v[k] = floatOf(values[k]);
        }
        if (grey) {
            v[1] = v[2] = v[0];
        } else if (m_colorFormat == kYuv420 || m_colorFormat == kYuv422 || m_colorFormat == kYuv444) {
            // Chroma is centred on zero here, unlike the 128 of the integer branch. Values 0.6, 0
            // and 0 give 0.6 in all three colours.
            float m = v[0] + v[1] / 2, t = m - v[1] - v[2] / 2;
            float blue = v[2] + t;
            v[0] = t;
            v[1] = m;
            v[2] = blue;
        } else if (cmyk) {
            float k = v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = std::fmax(0.0f, 1.0f - (v[i] + k));
        }
        for (int k = 0; k < 3; ++k)
            rgb[k] = floatChannelByte(v[k], m_linear);
        // Alpha sits right after the colour values, at index channels, and skips the sRGB curve
        // because it is coverage, not light.
        if (alpha)
            a = floatChannelByte(floatOf(values[channels]), true);
    } else {
        int32_t v[4] = {};
        for (int k = 0; k < colours; ++k)
            v[k] = byteOf(values[k], k);
        // The swap follows the conversion to bytes, and the middle channel stays in place, so
        // byteOf still widens green by its own index.
        if (m_exchanged) {
            int32_t first = v[0];
            v[0] = v[2];
            v[2] = first;
        }
        if (m_colorFormat == kCmykDirect) {
            // The direct form's channels back to C, M, Y and K.
            int32_t c = floorHalf(v[0]), m = c - floorHalf(v[1]);
            int32_t formed[4] = { v[1] + m + floorHalf(v[2]), m, m - v[2], v[3] + c };
            std::memcpy(v, formed, sizeof v);
        }
        if (grey) {
            rgb[0] = rgb[1] = rgb[2] = v[0];
        } else if (m_colorFormat == kYuv420 || m_colorFormat == kYuv422 || m_colorFormat == kYuv444) {
            // With Cb and Cr at 128 all colours equal Y. For Y 100, Cb 148 and Cr 128, m is 110
            // and t is 90, so the pixel is 90, 110, 90.
            int32_t y = v[0], cb = v[1], cr = v[2];
            // floor((128 - Cb) / 2) and ceil((Cr - 128) / 2).
            int32_t m = y - floorHalf(128 - cb);
            int32_t t = m - cb - (-floorHalf(128 - cr)) + 128;
            rgb[0] = jxrByteRange(t);
            rgb[1] = jxrByteRange(m);
            rgb[2] = jxrByteRange(t + cr - 128);
        } else if (cmyk) {
            for (int i = 0; i < 3; ++i)
                rgb[i] = jxrByteRange(255 - v[i] - v[3]);
        } else {
            for (int i = 0; i < 3; ++i)
                rgb[i] = v[i];
        }
        if (alpha)
            a = byteOf(values[channels], 0);
    }
    if (alpha) {
        // Premultiplied colours are only capped, so 220 under alpha 200 becomes 200. Others are
        // scaled, so 200 under alpha 128 becomes 100.
        for (int32_t& c : rgb)
            c = m_premultiplied ? (c > a ? a : c) : int32_t((uint32_t(c) * uint32_t(a)) / 256);
    }
    return uint32_t(a) << 24 | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
}

// Shared-exponent colour takes the integer path, since its floats come from the colour's exponent
// and a plane value has none.
uint32_t JxrBitmapPixels::alphaByte(int32_t value) const
{
    return uint32_t(
        m_floats && m_colorFormat != kRgbe ? floatChannelByte(floatOf(value), true) : byteOf(value, 0));
}

// The alpha byte already in the pixel is dropped; only its colours are used.
uint32_t JxrBitmapPixels::withAlpha(uint32_t pixel, uint32_t a) const
{
    if (m_premultiplied)
        return (pixel & 0x00FFFFFF) | a << 24;
    uint32_t out = a << 24;
    for (int shift : { 16, 8, 0 }) {
        uint32_t c = (pixel >> shift) & 0xFF;
        if (m_linear)
            c = uint32_t(
                floatChannelByte(float(c) / 255.0f, false)); // written linear, shown through the curve
        out |= premultipliedUnder(c, a) << shift;
    }
    return out;
}
