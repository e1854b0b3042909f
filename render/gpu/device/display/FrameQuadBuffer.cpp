// render/gpu/device/display/FrameQuadBuffer.cpp
#include "render/gpu/device/display/FrameQuadBuffer.h"

#include "render/gpu/device/BlitProgramSet.h"
#include "render/gpu/device/GLHelpers.h"

#include <algorithm>
#include <new>

namespace {

// The buffer holds BGRA bytes: drawn with the swizzling program.
constexpr int32_t kBGRAProgram = 1;

} // namespace

FrameQuadBuffer::~FrameQuadBuffer() = default;

// Only notes the size. The records take it on in the next getWriteBuffer, so the frame being shown
// keeps its own size.
void FrameQuadBuffer::setFrameSize(int32_t width, int32_t height)
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    m_frameWidth = width;
    m_frameHeight = height;
}

// Hands out the record that isn't shown. The lock ends with the call, so the caller fills the
// pixels unlocked while draw reads the other record; commitQuads then swaps the two. The pointer
// lasts until clear, or until a later call reallocates this record.
bool FrameQuadBuffer::getWriteBuffer(const SRECT& rect, uint8_t** pixels, int32_t* rowBytes)
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    const int32_t w = m_frameWidth;
    const int32_t h = m_frameHeight;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    if (rect.xmin < 0 || rect.ymin < 0 || rect.xmin >= w || rect.ymin >= h)
        return false;
    Record& back = m_records[1 - m_current];
    // Widened before multiplying, so the product is formed in 64 bits. A 100 x 50 frame takes
    // 20000 bytes.
    const int64_t bytes = int64_t(w) * 4 * h;
    // A smaller frame reuses the allocation. A new one starts with undefined contents, so the
    // caller must write whatever its quads will sample.
    if (back.width < w || back.height < h || back.capacity < bytes) {
        back.pixels.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
        back.capacity = back.pixels ? bytes : 0;
        if (!back.pixels) {
            // A zero size makes the next call try the allocation again, and draw skips the record
            // meanwhile.
            back.width = back.height = back.rowBytes = 0;
            return false;
        }
    }
    // The stride follows the frame width even in a larger allocation, so rows stay tightly packed,
    // as the upload in draw expects.
    if (back.width != w || back.height != h) {
        back.width = w;
        back.height = h;
        back.rowBytes = w * 4;
        back.needsTexture = true;
    }
    *pixels = back.pixels.get() + int64_t(rect.ymin) * back.rowBytes + int64_t(rect.xmin) * 4;
    *rowBytes = back.rowBytes;
    return true;
}

bool FrameQuadBuffer::commitQuads(const SRECT* sources, const SRECT* destinations, int32_t count)
{
    // A count of 0 may come with null arrays and hides the picture. A refused commit leaves the
    // shown record and its quads as they were.
    if (count < 0 || count > kMaxQuads || (count > 0 && (!sources || !destinations)))
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    // The record shown until now becomes the next write target. It still holds its older frame, so
    // a caller that writes only part of it gets those older pixels around the part.
    m_current = 1 - m_current;
    m_records[m_current].changed = true;
    std::copy(sources, sources + count, m_sources);
    std::copy(destinations, destinations + count, m_destinations);
    m_quadCount = count;
    return true;
}

// Makes no GL call: the texture names stay in the records, and needsTexture has draw delete and
// replace them.
void FrameQuadBuffer::clear()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    for (Record& record : m_records) {
        record.needsTexture = true;
        record.changed = true;
        record.width = record.height = 0;
        record.pixels.reset();
        record.capacity = 0;
        record.rowBytes = 0;
    }
    m_quadCount = 0;
    m_current = 0;
}

// Needs the GL context current. The pixels are kept, so the next draw can build the texture again
// without a new commit.
void FrameQuadBuffer::releaseTextures()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    for (Record& record : m_records) {
        if (record.texture)
            gl().glDeleteTextures(1, &record.texture);
        record.texture = 0;
        record.needsTexture = true;
    }
}

void FrameQuadBuffer::draw(const SRECT& origin, BlitProgramSet& programs, const float projection[4])
{
    // Held through the upload and the quads, so a commit from another thread can't swap records
    // midway.
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (m_quadCount == 0)
        return;
    Record& record = m_records[m_current];
    // A commit without pixels written has nothing to show.
    if (!record.pixels || record.width <= 0 || record.height <= 0)
        return;
    gl().glActiveTexture(GL_TEXTURE0);
    if (record.needsTexture) {
        if (record.texture)
            gl().glDeleteTextures(1, &record.texture);
        record.texture = 0;
        gl().glGenTextures(1, &record.texture);
        gl().glBindTexture(GL_TEXTURE_2D, record.texture);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, record.width, record.height, 0, GL_RGBA,
            GL_UNSIGNED_BYTE, record.pixels.get());
        record.needsTexture = false;
        record.changed = false;
    } else {
        gl().glBindTexture(GL_TEXTURE_2D, record.texture);
        // A redraw without a new commit skips the upload and uses the texture as it is.
        if (record.changed) {
            gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, record.width, record.height, 0, GL_RGBA,
                GL_UNSIGNED_BYTE, record.pixels.get());
            record.changed = false;
        }
    }
    // Source rectangles are in pixels of the record: at a width of 200, xmin 50 becomes u = 0.25.
    // Destinations are moved by origin's top-left corner and not scaled.
    const float su = 1.0f / float(record.width);
    const float sv = 1.0f / float(record.height);
    const float ox = float(origin.xmin);
    const float oy = float(origin.ymin);
    for (int32_t q = 0; q < m_quadCount; ++q) {
        const SRECT& d = m_destinations[q];
        const SRECT& s = m_sources[q];
        const BlitVertex vertices[4] = {
            { float(d.xmin) + ox, float(d.ymin) + oy, float(s.xmin) * su, float(s.ymin) * sv },
            { float(d.xmax) + ox, float(d.ymin) + oy, float(s.xmax) * su, float(s.ymin) * sv },
            { float(d.xmin) + ox, float(d.ymax) + oy, float(s.xmin) * su, float(s.ymax) * sv },
            { float(d.xmax) + ox, float(d.ymax) + oy, float(s.xmax) * su, float(s.ymax) * sv },
        };
        drawBlitQuad(programs, projection, vertices, nullptr, true, kBGRAProgram, 0);
    }
    gl().glBindTexture(GL_TEXTURE_2D, 0);
}
