// media/video/tests/PictureFixture.h: small 4:2:0 pictures whose samples
// vary with position, and 32-bit bitmaps to convert them into.
#pragma once

#include "media/video/VideoCodecContext.h"
#include "media/video/YuvToRgbConverter.h"

#include <cstdint>
#include <vector>

namespace videotest {

// A w x h picture whose samples vary with position, in planar or
// interleaved chroma, with or without alpha.
class Picture {
public:
    // Fills the sample vectors, then points the codec handle at them so that tests can convert
    // without decoding anything. Chroma sides round up: 7 x 9 has 4 x 5 chroma samples. The handle
    // holds pointers into this object, which must outlive its use.
    Picture(int32_t w, int32_t h, bool interleaved, bool alpha)
        : m_w(w)
        , m_h(h)
        , m_cw((w + 1) / 2)
        , m_ch((h + 1) / 2)
    {
        m_luma.resize(size_t(w * h));
        // Steps of 37 make neighbours differ, so a read from the wrong position shows; values stay
        // within 20..219.
        for (int32_t i = 0; i < w * h; ++i)
            m_luma[size_t(i)] = uint8_t(20 + (i * 37) % 200);
        if (alpha) {
            m_alpha.resize(size_t(w * h));
            for (int32_t i = 0; i < w * h; ++i)
                m_alpha[size_t(i)] = uint8_t((i * 53) % 256);
        }
        // An interleaved row holds a pair for each chroma column: at width 7 the stride is 8,
        // against 4 for planar. The total size is the same in both layouts.
        const int32_t stride = interleaved ? 2 * m_cw : m_cw;
        m_chroma.resize(size_t(2 * m_cw * m_ch));
        for (int32_t j = 0; j < m_ch; ++j)
            for (int32_t k = 0; k < m_cw; ++k) {
                // Cb runs within 40..219 and Cr within 31..200, by different formulas, so swapped
                // planes give other colours.
                const uint8_t cb = uint8_t(40 + (k * 29 + j * 11) % 180);
                const uint8_t cr = uint8_t(200 - (k * 13 + j * 31) % 170);
                if (interleaved) {
                    // Cr comes first in each pair, which is why v points at the start of the
                    // buffer and u one byte further on.
                    m_chroma[size_t(j * stride + 2 * k)] = cr;
                    m_chroma[size_t(j * stride + 2 * k + 1)] = cb;
                } else {
                    m_chroma[size_t(j * stride + k)] = cb;
                    m_chroma[size_t(m_cw * m_ch + j * stride + k)] = cr;
                }
            }
        m_planes.y = m_luma.data();
        m_planes.alpha = alpha ? m_alpha.data() : nullptr;
        // In the planar layout the Cr plane follows the whole Cb plane, m_cw * m_ch samples in.
        m_planes.v = interleaved ? m_chroma.data() : m_chroma.data() + m_cw * m_ch;
        m_planes.u = interleaved ? m_chroma.data() + 1 : m_chroma.data();
        // Owned by the Picture and destroyed with it; the handle is only given the pointer.
        m_converter = YuvToRgbConverter::create(0, false);
        m_handle.converter = m_converter;
        m_handle.width = w;
        m_handle.height = h;
        m_handle.planes = &m_planes;
        m_handle.lumaStride = w;
        m_handle.chromaStride = stride;
        m_handle.alphaStride = alpha ? w : 0;
    }
    ~Picture() { YuvToRgbConverter::destroy(m_converter); }

    // The pixel as the converter gives it, from the sample's own position.
    uint32_t expected(int32_t x, int32_t y) const
    {
        // Chroma is taken from the containing 2 x 2 block with no blending: pixel (5, 3) uses
        // chroma column 2, row 1.
        const int32_t k = x / 2, j = y / 2;
        uint8_t cb, cr;
        if (m_planes.interleaved()) {
            cr = m_chroma[size_t(j * 2 * m_cw + 2 * k)];
            cb = m_chroma[size_t(j * 2 * m_cw + 2 * k + 1)];
        } else {
            cb = m_chroma[size_t(j * m_cw + k)];
            cr = m_chroma[size_t(m_cw * m_ch + j * m_cw + k)];
        }
        const uint8_t luma = m_luma[size_t(y * m_w + x)];
        return m_planes.alpha ? m_converter->toArgb(luma, cb, cr, m_alpha[size_t(y * m_w + x)])
                              : m_converter->toArgb(luma, cb, cr);
    }
    VideoCodecContext* handle() { return &m_handle; }
    int32_t width() const { return m_w; }
    int32_t height() const { return m_h; }

private:
    int32_t m_w, m_h, m_cw, m_ch;
    std::vector<uint8_t> m_luma, m_alpha, m_chroma;
    PicturePlanes m_planes;
    YuvToRgbConverter* m_converter = nullptr;
    VideoCodecContext m_handle;
};

// A 32-bit destination filled with 0x12345678, so that a pixel the converter skipped stands out.
// target points into pixels, and at() takes picture rows: bottom-up with 9 rows, row 0 is read
// from memory row 8.
struct Bitmap {
    std::vector<uint32_t> pixels;
    PixelTarget target;
    Bitmap(int32_t w, int32_t h, bool bottomUp = false)
        : pixels(size_t(w * h), 0x12345678u)
    {
        target.width = uint32_t(w);
        target.rows = uint32_t(h);
        target.rowBytes = w * 4;
        target.bottomUp = bottomUp;
        target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    }
    uint32_t at(int32_t x, int32_t y) const
    {
        const int32_t row = target.bottomUp ? int32_t(target.rows) - 1 - y : y;
        return pixels[size_t(row) * target.width + size_t(x)];
    }
};

} // namespace videotest
