// media/video/tests/VideoCodecContextTest.cpp: the three picture forms
// against the per-pixel converter (odd sizes, bands, bottom-up targets),
// the target checks, and the run and pixel reads at the picture's edges.
#include "media/video/VideoCodecContext.h"
#include "media/video/YuvToRgbConverter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A w x h picture whose samples vary with position, in planar or
// interleaved chroma, with or without alpha.
class Picture {
public:
    Picture(int32_t w, int32_t h, bool interleaved, bool alpha)
        : m_w(w)
        , m_h(h)
        , m_cw((w + 1) / 2)
        , m_ch((h + 1) / 2)
    {
        m_luma.resize(size_t(w * h));
        for (int32_t i = 0; i < w * h; ++i)
            m_luma[size_t(i)] = uint8_t(20 + (i * 37) % 200);
        if (alpha) {
            m_alpha.resize(size_t(w * h));
            for (int32_t i = 0; i < w * h; ++i)
                m_alpha[size_t(i)] = uint8_t((i * 53) % 256);
        }
        const int32_t stride = interleaved ? 2 * m_cw : m_cw;
        m_chroma.resize(size_t(2 * m_cw * m_ch));
        for (int32_t j = 0; j < m_ch; ++j)
            for (int32_t k = 0; k < m_cw; ++k) {
                const uint8_t cb = uint8_t(40 + (k * 29 + j * 11) % 180);
                const uint8_t cr = uint8_t(200 - (k * 13 + j * 31) % 170);
                if (interleaved) {
                    m_chroma[size_t(j * stride + 2 * k)] = cr;
                    m_chroma[size_t(j * stride + 2 * k + 1)] = cb;
                } else {
                    m_chroma[size_t(j * stride + k)] = cb;
                    m_chroma[size_t(m_cw * m_ch + j * stride + k)] = cr;
                }
            }
        m_planes.y = m_luma.data();
        m_planes.alpha = alpha ? m_alpha.data() : nullptr;
        m_planes.v = interleaved ? m_chroma.data() : m_chroma.data() + m_cw * m_ch;
        m_planes.u = interleaved ? m_chroma.data() + 1 : m_chroma.data();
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

TEST(VideoCodecContextTest, EveryFormConvertsEveryPixelByTheSameFormula)
{
    struct Form {
        const char* name;
        bool interleaved, alpha, bottomUp;
    };
    const Form forms[] = {
        { "planar", false, false, false },
        { "interleaved", true, false, false },
        { "alpha", false, true, false },
        { "planar bottom-up", false, false, true },
    };
    for (const Form& f : forms) {
        for (auto [w, h] : { std::pair { 3, 3 }, std::pair { 8, 6 }, std::pair { 7, 4 } }) {
            SCOPED_TRACE(testing::Message() << f.name << " " << w << "x" << h);
            Picture picture(w, h, f.interleaved, f.alpha);
            Bitmap bitmap(w, h, f.bottomUp);
            ASSERT_EQ(codecConvertPicture(picture.handle(), &bitmap.target), 0);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(bitmap.at(x, y), picture.expected(x, y)) << x << "," << y;
        }
    }
}

TEST(VideoCodecContextTest, BandsPairRowsFromTheirFirstRow)
{
    Picture picture(6, 8, false, false);
    Bitmap bitmap(6, 8);
    PicturePlanes planes;
    int32_t lumaStride, chromaStride, alphaStride;
    codecGetPlanes(picture.handle(), &planes, &lumaStride, &chromaStride, &alphaStride);
    for (int32_t first = 0; first < 8; first += 4) {
        PicturePlanes band = planes;
        band.y += first * lumaStride;
        band.u += first / 2 * chromaStride;
        band.v += first / 2 * chromaStride;
        PixelTarget target = bitmap.target;
        target.pixels += first * target.rowBytes;
        target.rows = 4;
        codecConvertRows(picture.handle(), 6, 4, band, lumaStride, chromaStride, alphaStride, target);
    }
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(bitmap.at(x, y), picture.expected(x, y));
}

TEST(VideoCodecContextTest, TargetsThatCannotHoldThePictureAreLeftAlone)
{
    Picture picture(4, 4, false, false);
    Bitmap small(4, 3);
    EXPECT_EQ(codecConvertCurrent(picture.handle(), &small.target), 0);
    EXPECT_EQ(small.pixels[0], 0x12345678u) << "fewer rows than the picture";
    Bitmap other(4, 4);
    other.target.format = 2;
    EXPECT_EQ(codecConvertCurrent(picture.handle(), &other.target), kCodecBadTargetFormat);
    EXPECT_EQ(other.pixels[0], 0x12345678u);
    EXPECT_EQ(codecConvertPicture(nullptr, &other.target), 0);
    VideoCodecContext empty;
    PicturePlanes none;
    empty.planes = &none;
    EXPECT_EQ(codecConvertPicture(&empty, &other.target), 0) << "no picture yet";
}

TEST(VideoCodecContextTest, ReadsInsideMatchTheConversionAndOutsideGiveFill)
{
    Picture picture(5, 3, false, false);
    uint32_t run[4];
    codecReadRun32(picture.handle(), 1 << 16 | 0x8000, 2 << 16, 4, run);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(run[i], picture.expected(1 + i, 2)) << "an odd start takes chroma column x / 2";
    uint16_t run16[2];
    codecReadRun16(picture.handle(), 3 << 16, 0, 2, run16, 5);
    EXPECT_EQ(run16[1], argbTo16(picture.expected(4, 0), 5));
    uint32_t pixel = 0;
    codecReadPixel32(picture.handle(), 4, 2, &pixel);
    EXPECT_EQ(pixel, picture.expected(4, 2));

    struct Outside {
        int32_t x, y, count;
    };
    for (const Outside& o :
        { Outside { 2, 0, 4 }, Outside { -1, 0, 1 }, Outside { 0, 3, 1 }, Outside { 0, -1, 2 } }) {
        SCOPED_TRACE(testing::Message() << o.x << "," << o.y << " x" << o.count);
        uint32_t out[4] = { 1, 1, 1, 1 };
        codecReadRun32(picture.handle(), o.x * 65536, o.y * 65536, o.count, out);
        for (int32_t i = 0; i < o.count; ++i)
            EXPECT_EQ(out[i], 0xFF000000u);
        uint16_t out16[4] = { 1, 1, 1, 1 };
        codecReadRun16(picture.handle(), o.x * 65536, o.y * 65536, o.count, out16, 4);
        for (int32_t i = 0; i < o.count; ++i)
            EXPECT_EQ(out16[i], 0);
    }
    codecReadPixel32(picture.handle(), 5, 0, &pixel);
    EXPECT_EQ(pixel, 0xFF000000u);
    uint16_t p16 = 1;
    codecReadPixel16(picture.handle(), 0, 3, &p16, 5);
    EXPECT_EQ(p16, 0);
    VideoCodecContext empty;
    PicturePlanes none;
    empty.planes = &none;
    codecReadPixel32(&empty, 0, 0, &pixel);
    EXPECT_EQ(pixel, 0xFF000000u) << "no picture";
}

TEST(VideoCodecContextTest, SixteenBitLayouts)
{
    EXPECT_EQ(argbTo16(0xFFFF0000u, 4), 0x7C00);
    EXPECT_EQ(argbTo16(0xFF00FF00u, 4), 0x03E0);
    EXPECT_EQ(argbTo16(0xFFFF0000u, 5), 0xF800);
    EXPECT_EQ(argbTo16(0xFF00FF00u, 5), 0x07C0) << "five green bits above a 0 bit";
    EXPECT_EQ(argbTo16(0xFF0000FFu, 5), 0x001F);
}

} // namespace
