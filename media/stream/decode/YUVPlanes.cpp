// media/stream/decode/YUVPlanes.cpp
#include "media/stream/decode/YUVPlanes.h"

#include "media/video/VideoCodecContext.h"
#include "media/video/YuvToRgbConverter.h"

#include <cstring>
#include <new>

// Describes a codec's current picture, holds it as planes that are either pointed at or copied,
// and turns those planes into 32-bit pixels. A picture goes from CodecPicture::of into borrow or
// copyFrom, which set the plane kind and, once there are planes, the change words; convertToArgb
// then makes the converter if none is held. The two colour matrix functions at the end share no
// state with the pictures. A null handle, or one without planes, gives null planes and zero sizes.
CodecPicture CodecPicture::of(VideoCodecContext* handle)
{
    CodecPicture picture;
    if (!handle || !handle->planes)
        return picture;
    picture.y = handle->planes->y;
    picture.u = handle->planes->u;
    picture.v = handle->planes->v;
    picture.alpha = handle->planes->alpha;
    picture.lumaStride = handle->lumaStride;
    picture.chromaStride = handle->chromaStride;
    // Zero unless there is an alpha plane, so borrow and copyFrom can tell the kind of picture
    // from this stride alone.
    picture.alphaStride = handle->planes->alpha ? handle->alphaStride : 0;
    picture.width = handle->width;
    picture.height = handle->height;
    return picture;
}

YUVPlanes::YUVPlanes() = default;

YUVPlanes::~YUVPlanes()
{
    releaseStorage();
    if (m_converter)
        YuvToRgbConverter::destroy(m_converter);
}

void YUVPlanes::planesChanged()
{
    m_changeWords[0] = m_changeWords[1] = 1;
    m_changeWords[2] = m_changeWords[3] = 0;
}

// Borrowed planes are merely forgotten, while an owned block is freed. Size, plane kind and use
// count stay as they were, so allocate and copyFrom set kEmpty themselves when they fail.
void YUVPlanes::releaseStorage()
{
    m_block.reset();
    m_ownsPlanes = false;
    for (int i = 0; i < 3; ++i) {
        planes[i] = nullptr;
        pitches[i] = 0;
    }
    m_alpha = nullptr;
    m_alphaStride = 0;
}

// Reads height, which must be set before the call, and on success leaves the plane kind to the
// caller. The block holds Y, U, V and alpha in that order. With height 5, strides 8, 4 and 0 and
// alignment 4, each chroma plane takes 4 * 3 = 12 bytes and the total is 4 + 40 + 24 - 1 = 67: 64
// for the planes and 3 to align the start.
bool YUVPlanes::allocate(int32_t lumaStride, int32_t chromaStride, int32_t alphaStride, int32_t alignment)
{
    releaseStorage();
    const int64_t h = height;
    const int64_t chromaBytes = int64_t(chromaStride) * ((h + 1) / 2);
    const int64_t total = alignment + h * (int64_t(lumaStride) + alphaStride) + 2 * chromaBytes - 1;
    if (lumaStride < 0 || chromaStride < 0 || alphaStride < 0 || alignment < 1 || h <= 0 || total <= 0
        || total > (int64_t(1) << 31)) {
        m_planeKind = kEmpty;
        m_useCount = 0;
        return false;
    }
    m_block.reset(new (std::nothrow) uint8_t[size_t(total)]);
    if (!m_block) {
        m_planeKind = kEmpty;
        m_useCount = 0;
        return false;
    }
    auto start = reinterpret_cast<uintptr_t>(m_block.get());
    // Moves up to the next multiple: with alignment 4, a remainder of 2 moves the start by 2, and
    // a remainder of 0 gives (4 - 0) % 4 = 0.
    uint8_t* y = m_block.get() + (alignment - start % alignment) % alignment;
    planes[0] = y;
    planes[1] = y + int64_t(lumaStride) * h;
    planes[2] = planes[1] + chromaBytes;
    m_alpha = alphaStride && h ? planes[2] + chromaBytes : nullptr;
    pitches[0] = lumaStride;
    pitches[1] = pitches[2] = chromaStride;
    m_alphaStride = alphaStride;
    m_alignment = alignment;
    m_ownsPlanes = true;
    planesChanged();
    return true;
}

// Nothing is copied, so the codec's memory must stay valid for as long as these planes are read. A
// zero w or h takes the codec's own size.
void YUVPlanes::borrow(const CodecPicture& picture, int32_t w, int32_t h)
{
    releaseStorage();
    width = w ? w : picture.width;
    height = h ? h : picture.height;
    planes[0] = picture.y;
    planes[1] = picture.u;
    planes[2] = picture.v;
    m_alpha = picture.alpha;
    pitches[0] = picture.lumaStride;
    pitches[1] = pitches[2] = picture.chromaStride;
    m_alphaStride = picture.alphaStride;
    m_planeKind = picture.alphaStride ? kYuvAlpha : kYuv;
    planesChanged();
}

void YUVPlanes::copyFrom(const CodecPicture& picture, int32_t w, int32_t h)
{
    w = w ? w : picture.width;
    h = h ? h : picture.height;
    // Must be worked out before height is overwritten. Width is left out because the block's size
    // depends on strides and height alone. Borrowed planes fail the ownership test, so the copies
    // below do not write into a codec's memory.
    bool sameLayout = m_ownsPlanes && m_block && pitches[0] == picture.lumaStride
        && pitches[1] == picture.chromaStride && height == h && m_alphaStride == picture.alphaStride;
    width = w;
    height = h;
    if (!sameLayout) {
        releaseStorage();
        if (!w || !h || !allocate(picture.lumaStride, picture.chromaStride, picture.alphaStride, 4)) {
            m_planeKind = kEmpty;
            return;
        }
    }
    const size_t chromaBytes = size_t(picture.chromaStride) * ((h + 1) / 2);
    if (picture.y)
        std::memcpy(const_cast<uint8_t*>(planes[0]), picture.y, size_t(h) * picture.lumaStride);
    if (picture.u)
        std::memcpy(const_cast<uint8_t*>(planes[1]), picture.u, chromaBytes);
    if (picture.v)
        std::memcpy(const_cast<uint8_t*>(planes[2]), picture.v, chromaBytes);
    if (picture.alphaStride && picture.alpha)
        std::memcpy(const_cast<uint8_t*>(m_alpha), picture.alpha, size_t(h) * picture.alphaStride);
    m_planeKind = picture.alphaStride ? kYuvAlpha : kYuv;
    planesChanged();
}

void YUVPlanes::setColorSpace(int32_t type, int32_t full)
{
    // Mapped before the comparison, so -1 after 0 counts as no change and keeps the converter.
    if (type == -1)
        type = 0;
    if (type == m_matrixType && full == m_fullRange)
        return;
    if (m_converter) {
        YuvToRgbConverter::destroy(m_converter);
        m_converter = nullptr;
    }
    m_matrixType = type;
    m_fullRange = full;
}

YuvToRgbConverter* YUVPlanes::converter()
{
    if (!m_converter)
        m_converter = YuvToRgbConverter::create(m_matrixType, m_fullRange != 0);
    return m_converter;
}

const PlanarImage& YUVPlanes::usePlanes()
{
    ++m_useCount;
    return *this;
}

bool YUVPlanes::convertToArgb(uint32_t* destination, int32_t stride)
{
    YuvToRgbConverter* table = converter();
    // The plane checks are needed besides kEmpty, because releaseStorage clears the planes without
    // changing the kind.
    if (!table || m_planeKind == kEmpty || !planes[0] || !planes[1] || !planes[2])
        return false;
    table->convertPicture(planes[0], pitches[0], planes[1], pitches[1], planes[2], pitches[2], width, height,
        destination, stride);
    return true;
}

void colorMatrixBase(int32_t type, int32_t fullRange, float out[9])
{
    float kb = 0.114f, kr = 0.299f;
    if (type == 1) {
        kb = 0.0722f;
        kr = 0.2126f;
    } else if (type == 2) {
        kb = 0.087f;
        kr = 0.212f;
    } else if (type == 3) {
        kb = 0.11f;
        kr = 0.30f;
    }
    const float ys = fullRange ? 1.0f : 255.0f / 219.0f;
    const double cs = fullRange ? 1.0 : 255.0 / 224.0;
    const float cb = float(double(2 - 2 * kb) * cs);
    const float cr = float(double(2 - 2 * kr) * cs);
    const float kg = 1 - kr - kb;
    float gb = 0, gr = 0;
    if (kg != 0) {
        gb = float(double(-kb * cb) * (1.0 / kg));
        gr = float(double(-kr * cr) * (1.0 / kg));
    }
    // Type 0 at full range gives blue (1, 1.772, 0), green (1, -0.344, -0.714) and red (1, 0,
    // 1.402).
    const float rows[9] = { ys, cb, 0, ys, gb, gr, ys, 0, cr };
    std::memcpy(out, rows, sizeof rows);
}

void colorMatrixFor(int32_t type, int32_t fullRange, float out[9])
{
    float m[3][3];
    colorMatrixBase(type, fullRange, &m[0][0]);
    // Replaces m with m * t, so the order of the calls is the order of the factors. The product is
    // built aside because each entry of a row of m is read three times.
    auto multiply = [&m](const float t[3][3]) {
        float product[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                product[i][j] = m[i][0] * t[0][j] + m[i][1] * t[1][j] + m[i][2] * t[2][j];
        std::memcpy(m, product, sizeof m);
    };
    static const float kEbu[3][3]
        = { { 0.4306f, 0.3415f, 0.1783f }, { 0.2220f, 0.7066f, 0.0713f }, { 0.0202f, 0.1296f, 0.9391f } };
    static const float kBt709[3][3]
        = { { 0.4125f, 0.3576f, 0.1804f }, { 0.2127f, 0.7152f, 0.0722f }, { 0.0193f, 0.1192f, 0.9503f } };
    static const float kSmpteC[3][3]
        = { { 0.3936f, 0.3652f, 0.1916f }, { 0.2124f, 0.7010f, 0.0865f }, { 0.0187f, 0.1119f, 0.9582f } };
    static const float kToSrgb[3][3]
        = { { 3.2405f, -1.5371f, -0.4985f }, { -0.9693f, 1.8760f, 0.0416f }, { 0.0556f, -0.2040f, 1.0572f } };
    if (type == 0)
        multiply(kEbu);
    else if (type == 1)
        multiply(kBt709);
    else if (type == 2 || type == 3)
        multiply(kSmpteC);
    // Applied for every type, after the type's own table. For type 1 the two tables nearly cancel
    // (first entry 0.4125 * 3.2405 - 0.3576 * 0.9693 + 0.1804 * 0.0556 = 1.000), so the result
    // stays close to the base matrix.
    multiply(kToSrgb);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i * 3 + j] = m[i][j];
}
