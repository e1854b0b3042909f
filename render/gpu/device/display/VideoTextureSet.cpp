// render/gpu/device/display/VideoTextureSet.cpp
#include "render/gpu/device/display/VideoTextureSet.h"

#include "media/video/gl/GLDeviceBase.h"
#include "render/gpu/device/GLHelpers.h"
#include "render/gpu/device/display/TextureSizes.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <new>
#include <vector>

namespace {

// The slack after each buffer and the alignment of its start.
constexpr int64_t kBufferSlack = 34;
constexpr uintptr_t kBufferAlignment = 32;
// What one plane's buffer may ask of memory.
constexpr int64_t kMaxPlaneBytes = 0x7fffffff;

// out[2i] = first[i], out[2i + 1] = second[i] for i < n: the interleaved
// chroma texels, 16 at a time where the host has 128-bit vectors.
void interleave(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t n)
{
    // Both loops share x, so the scalar one finishes what the vector one leaves. For n = 427 the
    // vector loop covers 0 to 415 and the scalar loop the last 11. The loads and stores are the
    // unaligned kind because the source rows may start at any address. out receives 2 * n bytes.
    int32_t x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= n; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi8(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 16), _mm_unpackhi_epi8(a, b));
    }
#endif
    for (; x < n; ++x) {
        out[2 * x] = first[x];
        out[2 * x + 1] = second[x];
    }
}

// How one plane derives from the texture size. With a 864 x 480 texture, shift 1 and 2 bytes per
// texel give a 432 x 240 plane with rows of 864 bytes.
struct PlaneLayout {
    GLenum glFormat;
    int32_t bytesPerTexel;
    // Plane size = texture size >> shift.
    int32_t shift;
};

} // namespace

int32_t VideoTextureSet::programKind() const
{
    switch (format) {
    case kFormatRGBA:
        return kProgramBGRA;
    case kFormatYUV420:
        return kProgramTwoPlaneYUV;
    default:
        return kProgramPlain;
    }
}

int32_t VideoTextureSet::planeCount() const
{
    switch (format) {
    case kFormatRGBA:
        return 1;
    case kFormatYUV420:
        return 2;
    // Zero turns the loops that run up to this count into no-ops, and the surface's
    // prepareTextures() then reports nothing to draw.
    default:
        return 0;
    }
}

bool VideoTextureSet::allocateBuffers(bool limitedNPOT)
{
    // Existing buffers are kept without comparing format or size, so a format change has to free
    // them first, as useRGBA() does.
    if (hasBuffers())
        return true;
    if (frameWidth <= 0 || frameHeight <= 0 || frameWidth > kMaxSide || frameHeight > kMaxSide)
        return false;
    textureWidth = textureSide(frameWidth, limitedNPOT);
    textureHeight = textureSide(frameHeight, limitedNPOT);
    // Turns a texel position into a 0 to 1 coordinate. A frame 853 wide in a texture 864 wide ends
    // at 853 / 864, about 0.987, and not at 1.
    texelScale[0] = 1.0f / float(textureWidth);
    texelScale[1] = 1.0f / float(textureHeight);
    const PlaneLayout rgba[] = { { GL_RGBA, 4, 0 } };
    const PlaneLayout yuv[]
        = { { GLenum(lumaAlpha ? GL_LUMINANCE_ALPHA : GL_LUMINANCE), lumaAlpha ? 2 : 1, 0 },
              { GL_LUMINANCE_ALPHA, 2, 1 } };
    // A format without planes also picks the YUV table, but planeCount() is then 0 and no entry of
    // it is read.
    const PlaneLayout* layouts = format == kFormatRGBA ? rgba : yuv;
    for (int32_t i = 0; i < planeCount(); ++i) {
        const PlaneLayout& layout = layouts[i];
        Plane& plane = planes[i];
        plane.width = textureWidth >> layout.shift;
        plane.height = textureHeight >> layout.shift;
        plane.glFormat = layout.glFormat;
        plane.bytesPerTexel = layout.bytesPerTexel;
        plane.rowBytes = plane.width * layout.bytesPerTexel;
        // Widened before multiplying, so that the limit is tested on the true size. A 16384 x
        // 16384 RGBA plane needs 65536 * 16384 + 34 = 1073741858 bytes, which still passes.
        const int64_t bytes = int64_t(plane.rowBytes) * plane.height + kBufferSlack;
        if (bytes > kMaxPlaneBytes) {
            freeBuffers();
            return false;
        }
        plane.raw.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
        if (!plane.raw) {
            // Planes made earlier in the loop must go too: hasBuffers() looks at plane 0 only and
            // would take a half-made set for a complete one.
            freeBuffers();
            return false;
        }
        std::memset(plane.raw.get(), kFillByte, size_t(bytes));
        const uintptr_t start = reinterpret_cast<uintptr_t>(plane.raw.get());
        // Moves the start up to the next multiple of 32. An address 16 past a multiple gains 16;
        // an aligned one gains 0, because the outer remainder turns 32 into 0. The step is at most
        // 31 bytes and so stays within the slack.
        plane.buffer = plane.raw.get() + ((kBufferAlignment - start % kBufferAlignment) % kBufferAlignment);
    }
    return true;
}

// buffer points into raw, so both are cleared together; a buffer left set would make hasBuffers()
// report freed memory. Plane sizes and texture names stay as they are.
void VideoTextureSet::freeBuffers()
{
    for (Plane& plane : planes) {
        plane.raw.reset();
        plane.buffer = nullptr;
    }
}

// Needs a current GL context and the plane sizes that allocateBuffers() sets. With fillRows false
// the buffers themselves must exist too, since the texels are read from them.
bool VideoTextureSet::createTextures(CorePlayer* player, bool fillRows)
{
    if (texturesCreated)
        return true;
    for (int32_t i = 0; i < planeCount(); ++i) {
        Plane& plane = planes[i];
        if (!fillRows && plane.texture) {
            gl().glDeleteTextures(1, &plane.texture);
            plane.texture = 0;
        }
        gl().glGenTextures(1, &plane.texture);
        // Planes done before this one keep their names while texturesCreated stays false, so
        // cleanup has to go by the names and not by the flag.
        if (plane.texture == 0)
            return false;
        gl().glBindTexture(GL_TEXTURE_2D, plane.texture);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
        // OpenGL ES 2 samples a texture whose sides are not powers of two, such as 864, only with
        // clamped wrapping and a filter without mipmaps, unless an extension lifts that.
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Rows lie in the buffers without padding between them; the default alignment of 4 could
        // make GL skip bytes at the end of a row.
        gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl().glTexImage2D(GL_TEXTURE_2D, 0, GLint(plane.glFormat), plane.width, plane.height, 0,
            plane.glFormat, GL_UNSIGNED_BYTE, fillRows ? nullptr : plane.buffer);
        if (fillRows) {
            // One row of fill serves the whole plane. needsUpload is left as it was on this path,
            // so a frame waiting in the buffers still gets uploaded over the fill.
            const std::vector<uint8_t> row(size_t(plane.rowBytes), kFillByte);
            for (int32_t y = 0; y < plane.height; ++y)
                gl().glTexSubImage2D(
                    GL_TEXTURE_2D, 0, 0, y, plane.width, 1, plane.glFormat, GL_UNSIGNED_BYTE, row.data());
        }
        if (drainGLErrors(player) != 0) {
            gl().glBindTexture(GL_TEXTURE_2D, 0);
            return false;
        }
    }
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    texturesCreated = true;
    // A texture specified from the buffers holds the frame already.
    if (!fillRows)
        needsUpload = false;
    return true;
}

// Leaves the unit active and the texture bound to it. The linear filter set here is overridden by
// bindPlanes(), which sets its own after the upload.
void VideoTextureSet::uploadPlane(int32_t unit, int32_t index)
{
    const Plane& plane = planes[index];
    gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl().glBindTexture(GL_TEXTURE_2D, plane.texture);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl().glTexSubImage2D(
        GL_TEXTURE_2D, 0, 0, 0, plane.width, plane.height, plane.glFormat, GL_UNSIGNED_BYTE, plane.buffer);
}

void VideoTextureSet::uploadPlanes(int32_t firstUnit)
{
    for (int32_t i = 0; i < planeCount(); ++i) {
        uploadPlane(firstUnit + i, i);
        if (gl().glGetError() != GL_NO_ERROR)
            break;
    }
    // Cleared even when an error ended the loop, so the next upload waits until a copy, a texture
    // release or bindTextures() raises the flag again.
    needsUpload = false;
}

void VideoTextureSet::deleteTextures(bool keepNames)
{
    // Walks all kMaxPlanes slots and not planeCount(), so the result does not depend on the
    // current format. The names are forgotten in both cases; keepNames only skips the GL deletion.
    for (int32_t i = kMaxPlanes - 1; i >= 0; --i) {
        Plane& plane = planes[i];
        if (plane.texture && !keepNames)
            gl().glDeleteTextures(1, &plane.texture);
        plane.texture = 0;
    }
    texturesCreated = false;
    // Textures made later start without the frame, so the buffers have to be sent again even if no
    // new frame arrives.
    needsUpload = true;
}

// --- Frame copies ---------------------------------------------------------------------------

bool VideoTextureSet::copyYUVRows(const VideoFramePlanes& frame, int32_t first, int32_t count,
    int32_t lumaStride, int32_t chromaStride, int32_t alphaStride)
{
    // Taken before the checks, because useRGBA() frees the buffers and changes the format under
    // the same lock.
    std::lock_guard<std::recursive_mutex> hold(lock);
    // 1. Check the frame's planes and strides.
    if (lumaStride == 0 || !frame.luma)
        return false;
    if (format != kFormatYUV420 || !hasBuffers() || first < 0)
        return false;
    // Rounded up so that an odd width keeps its last chroma sample: 853 gives 427.
    const int32_t chromaWidth = (frameWidth + 1) / 2;
    // Strides shorter than a row would read rows into each other.
    if (lumaStride < frameWidth || (frame.alpha && lumaAlpha && alphaStride < frameWidth))
        return false;
    // With either chroma plane absent only luma is copied, and the chroma plane keeps what it
    // held: the fill, or an earlier frame's samples.
    const bool hasChroma = frame.chroma1 && frame.chroma2;
    if (hasChroma && chromaStride < chromaWidth)
        return false;
    // Cuts a band at the frame's end: with 1080 rows, first 1072 and count 16 give 8. A band
    // wholly below the frame succeeds without touching the buffers or flags.
    const int32_t rows = std::min(count, frameHeight - first);
    if (rows < 1)
        return true;
    // 2., 3. Copy the luma and alpha rows, and the chroma ones if any.
    copyLumaRows(frame, first, rows, lumaStride, alphaStride);
    if (hasChroma)
        copyChromaRows(frame, first, rows, chromaStride);
    // 4. The frame is ready to upload.
    frameReady = true;
    needsUpload = true;
    needsNewFrame = false;
    return true;
}

void VideoTextureSet::copyLumaRows(
    const VideoFramePlanes& frame, int32_t first, int32_t rows, int32_t lumaStride, int32_t alphaStride)
{
    Plane& plane = planes[0];
    const int32_t w = frameWidth;
    // The repeated column needs a texel of room (invariant 2).
    const bool repeatColumn = w < plane.width;
    uint8_t* row0 = plane.buffer + int64_t(first) * plane.rowBytes;
    if (lumaAlpha) {
        // Without an alpha plane the luma is opaque.
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* luma = frame.luma + int64_t(first + y) * lumaStride;
            const uint8_t* alpha = frame.alpha ? frame.alpha + int64_t(first + y) * alphaStride : nullptr;
            uint8_t* out = row0 + int64_t(y) * plane.rowBytes;
            for (int32_t x = 0; x < w; ++x) {
                out[2 * x] = luma[x];
                out[2 * x + 1] = alpha ? alpha[x] : 255;
            }
            if (repeatColumn) {
                // Texels are two bytes here. For w = 853, bytes 1706 and 1707 take the values of
                // 1704 and 1705.
                out[2 * w] = out[2 * w - 2];
                out[2 * w + 1] = out[2 * w - 1];
            }
        }
    } else if (w % 2 == 0 && lumaStride == plane.rowBytes) {
        // With equal strides the band is contiguous on both sides and one copy moves it. Odd
        // widths take the row loop instead, which repeats the last column.
        std::memcpy(row0, frame.luma + int64_t(first) * lumaStride, size_t(int64_t(rows) * plane.rowBytes));
    } else {
        for (int32_t y = 0; y < rows; ++y) {
            uint8_t* out = row0 + int64_t(y) * plane.rowBytes;
            std::memcpy(out, frame.luma + int64_t(first + y) * lumaStride, size_t(w));
            if (repeatColumn)
                out[w] = out[w - 1];
        }
    }
    // An odd frame height: the row below the last repeats it.
    if (frameHeight % 2 == 1 && first + rows == frameHeight) {
        // An odd height is never a multiple of 32, so a row of room exists. It runs after the
        // columns are repeated, so the corner texel is carried down as well.
        uint8_t* last = plane.buffer + int64_t(frameHeight - 1) * plane.rowBytes;
        std::memcpy(last + plane.rowBytes, last, size_t(plane.rowBytes));
    }
}

void VideoTextureSet::copyChromaRows(
    const VideoFramePlanes& frame, int32_t first, int32_t rows, int32_t chromaStride)
{
    Plane& plane = planes[1];
    const int32_t w = (frameWidth + 1) / 2;
    // Two luma rows share one chroma row: a band of 16 rows from row 16 fills chroma rows 8 to 15.
    const int32_t firstRow = first / 2;
    const int32_t count = rows / 2;
    const bool repeatColumn = w < plane.width;
    for (int32_t y = 0; y < count; ++y) {
        const int64_t source = int64_t(firstRow + y) * chromaStride;
        const uint8_t* c1 = frame.chroma1 + source;
        const uint8_t* c2 = frame.chroma2 + source;
        uint8_t* out = plane.buffer + int64_t(firstRow + y) * plane.rowBytes;
        interleave(c1, c2, out, w);
        if (repeatColumn) {
            out[2 * w] = out[2 * w - 2];
            out[2 * w + 1] = out[2 * w - 1];
        }
    }
    // An odd frame height has one chroma row more than the bands give:
    // it repeats the last one copied.
    const int32_t end = firstRow + count;
    // For a height of 5, a band of rows 0 to 3 gives end = 2 = 5 / 2, and chroma row 1 is repeated
    // into row 2. A following band with only row 4 has count 0 and adds nothing.
    if (frameHeight % 2 == 1 && count > 0 && end == frameHeight / 2) {
        uint8_t* last = plane.buffer + int64_t(end - 1) * plane.rowBytes;
        std::memcpy(last + plane.rowBytes, last, size_t(plane.rowBytes));
    }
}

bool VideoTextureSet::copyRGBRows(const uint8_t* source, int32_t stride, bool threeBytePixels)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (!source || format != kFormatRGBA || !hasBuffers())
        return false;
    const int32_t w = frameWidth;
    const int32_t pixelBytes = threeBytePixels ? 3 : 4;
    // Also refuses negative strides, as w is positive once buffers exist.
    if (stride < w * pixelBytes)
        return false;
    Plane& plane = planes[0];
    for (int32_t y = 0; y < frameHeight; ++y) {
        const uint8_t* in = source + int64_t(y) * stride;
        uint8_t* out = plane.buffer + int64_t(y) * plane.rowBytes;
        if (threeBytePixels) {
            for (int32_t x = 0; x < w; ++x) {
                out[4 * x] = in[3 * x];
                out[4 * x + 1] = in[3 * x + 1];
                out[4 * x + 2] = in[3 * x + 2];
                // Three-byte pixels have no alpha, so they become opaque; the colour bytes keep
                // their order.
                out[4 * x + 3] = 255;
            }
        } else {
            std::memcpy(out, in, size_t(w) * 4);
        }
    }
    frameReady = true;
    needsUpload = true;
    return true;
}
