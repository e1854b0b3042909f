// render/bitmap/codecs/JxrBitmapPixels.h
//
// JxrBitmapPixels: the JPEG XR codec's delivered values of one pixel as a
// bitmap's 32-bit pixel (0xAARRGGBB, premultiplied), by the file's pixel
// format: the sample kind brings every value to 8 bits or to a float, the
// format's colour family gives red, green and blue, float colours go
// through the sRGB curve (alpha, and every channel of the premultiplied
// float format, linearly).
#pragma once

#include <cstdint>

class JxrBitmapPixels {
public:
    explicit JxrBitmapPixels(int pixelFormat);

    // The pixel from its colour values (`channels` of them, the codestream's
    // components; four for shared-exponent colour) and, with `alpha`, the
    // alpha value after them.
    uint32_t pixel(const int32_t* values, int channels, bool alpha) const;
    // A separate alpha plane's value as the alpha byte.
    uint32_t alphaByte(int32_t value) const;
    // A pixel written by `pixel` with a separate alpha plane's byte over it.
    uint32_t withAlpha(uint32_t pixel, uint32_t alpha) const;

private:
    int32_t byteOf(int32_t value, int channel) const;
    float floatOf(int32_t value) const;

    int m_format;
    int m_colorFormat;
    int m_bitDepth;
    bool m_floats; // the float sample kinds and shared-exponent colour
    bool m_exchanged; // packed colour: the first and third channels swap
    bool m_premultiplied; // colours limited to the alpha, never scaled
    bool m_linear; // the premultiplied float format: no sRGB curve
};
