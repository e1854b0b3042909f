// render/gpu/device/display/GLStageVideoPlane.cpp
#include "render/gpu/device/display/GLStageVideoPlane.h"

#include "player/display/SObject.h"
#include "render/gpu/device/display/GLDisplayContext.h"
#include "render/gpu/renderer/GPURenderer2D.h"

#include <algorithm>

// Shows the current frame of a ring of video buffers, either as a quad the 2D renderer draws or
// through a texture provider for the blit programs. A frame source calls sizeFrames once to size
// the ring, which also switches the provider to unsmoothed sampling, then presentPicture for each
// picture. Draws look up currentFrame each time and bind its planes through bindCurrentFrame,
// which prepares the textures on demand. releaseFrameTextures therefore drops only GL objects.
GLStageVideoPlane::GLStageVideoPlane(GLDisplayContext* context)
    : GLVideoPlane(context)
    , m_node(context, *this)
{
}

GLStageVideoPlane::~GLStageVideoPlane() = default;

void GLStageVideoPlane::drawQuads(const SRECT& origin)
{
    if (!m_context)
        return;
    m_quads.draw(origin, m_context->getBlitNode(), m_context->getProjection());
}

void GLStageVideoPlane::releaseFrameTextures()
{
    // Covers all kMaxBuffers slots rather than bufferCount(), so a frame in a slot beyond the
    // current count loses its textures too; empty slots are skipped.
    for (int32_t i = 0; i < kMaxBuffers; ++i)
        if (auto* frame = static_cast<VideoFrameTextures*>(bufferAt(i)))
            frame->deleteTextures();
    m_quads.releaseTextures();
    releaseGL();
}

bool GLStageVideoPlane::sizeFrames(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > VideoTextureSet::kMaxSide || height > VideoTextureSet::kMaxSide)
        return false;
    // A frame the device cannot hold as a texture would never show.
    const int32_t limit = m_context ? m_context->maxTextureSize() : 0;
    // A limit of 0, as without a context, skips this test and leaves kMaxSide as the only bound.
    if (limit > 0 && (width > limit || height > limit))
        return false;
    resizeBuffers(width, height);
    // Success is judged from the buffers themselves: one missing frame or one set without memory
    // fails the call, and m_sourcePictures keeps its earlier value although the ring was already
    // resized.
    for (int32_t i = 0; i < bufferCount(); ++i) {
        auto* frame = static_cast<VideoFrameTextures*>(bufferAt(i));
        if (!frame || !frame->textureSet().hasBuffers())
            return false;
    }
    m_sourcePictures = true;
    return true;
}

TextureProvider* GLStageVideoPlane::textureProvider()
{
    VideoFrameTextures* frame = currentFrame();
    // A null frame is returned as it is, so m_unsmoothed is handed out only while there is a frame
    // behind it.
    if (!frame || !m_sourcePictures)
        return frame;
    return &m_unsmoothed;
}

bool GLStageVideoPlane::presentPicture(const VideoFramePlanes& planes, int32_t rows, int32_t lumaStride,
    int32_t chromaStride, int32_t alphaStride)
{
    auto* frame = static_cast<VideoFrameTextures*>(getBuffer(-1));
    if (!frame || frame->width() <= 0 || frame->height() <= 0)
        return false;
    // The write lock is given up before the result is looked at, so a failed copy leaves the
    // buffer unlocked and never presented.
    frame->lockForWrite(0);
    const bool copied = frame->copyYUVRows(planes, 0, rows, lumaStride, chromaStride, alphaStride);
    frame->unlockWrite();
    if (!copied)
        return false;
    presentBuffer(frame);
    // Comparing with the current frame tells whether this picture really became the one shown.
    return currentFrame() == frame;
}

bool GLStageVideoPlane::drawUnderlay(GPURenderer2D& renderer, const SRECT& destination)
{
    // Cleared before the checks, so a missing frame or an empty destination does not leave the
    // request standing.
    needsDrawing = false;
    VideoFrameTextures* frame = currentFrame();
    const int32_t width = frame ? frame->width() : 0;
    const int32_t height = frame ? frame->height() : 0;
    const SRECT& d = destination;
    if (width <= 0 || height <= 0 || d.xmin >= d.xmax || d.ymin >= d.ymax)
        return false;
    // The renderer's quad covers the frame's pixels; the matrix stretches
    // them over the destination in the renderer's units (pixels times its
    // anti-alias factor). Unsmoothed, as the software frame samples its
    // plane's bitmap over the same rectangle: both modes show the same
    // pixels of a picture.
    const float f = float(std::max(renderer.getAntialiasFactor(), 1));
    TransformState placed;
    placed.matrix.form = MATRIX::kFloat;
    // With an anti-alias factor of 4, a frame 320 pixels wide drawn from xmin 10 to xmax 650 gets
    // a = 4 * 640 / 320 = 8 and tx = 4 * 10 = 40. The scales are stored as float words, the
    // translation as plain integers.
    placed.matrix.a = MATRIX::floatWord(f * float(d.xmax - d.xmin) / float(width));
    placed.matrix.b = MATRIX::floatWord(0.0f);
    placed.matrix.c = MATRIX::floatWord(0.0f);
    placed.matrix.d = MATRIX::floatWord(f * float(d.ymax - d.ymin) / float(height));
    placed.matrix.tx = int32_t(f * float(d.xmin));
    placed.matrix.ty = int32_t(f * float(d.ymin));
    return renderer.drawTextureQuad(&m_frameTexture, placed, 1, false, false);
}

// --- The renderer's face of the current frame -------------------------------------------------

bool GLStageVideoPlane::bindCurrentFrame(int32_t unit, GLenum filter)
{
    VideoFrameTextures* frame = currentFrame();
    if (!frame || !frame->prepareTextures())
        return false;
    VideoTextureSet& set = frame->textureSet();
    // Held until the last plane is bound, so no other thread taking this lock can change the
    // texture names during the loop.
    std::lock_guard<std::recursive_mutex> hold(set.lock);
    // Counts down so that the first unit is the active one at the end: three planes from unit 0
    // bind units 2, 1, 0.
    for (int32_t i = set.planeCount() - 1; i >= 0; --i) {
        gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit + i));
        gl().glBindTexture(GL_TEXTURE_2D, set.planes[i].texture);
        // Set on every bind, because the renderer's face may ask for linear and the unsmoothed
        // face asks for nearest on the same textures.
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
    }
    return true;
}

bool GLStageVideoPlane::FrameTexture::bindTexture(GPURenderer2D&, int32_t unit, int32_t, int32_t filter)
{
    return m_plane.bindCurrentFrame(unit, filter == kFilterSmooth ? GL_LINEAR : GL_NEAREST);
}

int32_t GLStageVideoPlane::FrameTexture::width()
{
    // The texture size is that of plane 0, while contentWidth and contentHeight give the frame's
    // own size; the difference is padding.
    VideoFrameTextures* frame = m_plane.currentFrame();
    return frame ? frame->textureSet().planes[0].width : 0;
}

int32_t GLStageVideoPlane::FrameTexture::height()
{
    VideoFrameTextures* frame = m_plane.currentFrame();
    return frame ? frame->textureSet().planes[0].height : 0;
}

int32_t GLStageVideoPlane::FrameTexture::contentWidth()
{
    VideoFrameTextures* frame = m_plane.currentFrame();
    return frame ? frame->width() : 0;
}

int32_t GLStageVideoPlane::FrameTexture::contentHeight()
{
    VideoFrameTextures* frame = m_plane.currentFrame();
    return frame ? frame->height() : 0;
}

uint32_t GLStageVideoPlane::FrameTexture::flags(GPURenderer2D&)
{
    VideoFrameTextures* frame = m_plane.currentFrame();
    if (!frame || frame->textureSet().format != VideoTextureSet::kFormatYUV420)
        return kPadded;
    // The plane's colour conversion, as the renderer's programs name it:
    // space 0 (and none given) is their default matrix.
    static constexpr uint32_t kMatrices[] = { 0, kYUVMatrix709, kYUVMatrix240M, kYUVMatrixFCC };
    const int32_t space = m_plane.colourSpace();
    // Space 1 without alpha gives kPadded, kYUV and kYUVMatrix709; a space of 4 or more adds no
    // matrix flag and so gets the default.
    uint32_t flags = kPadded | (frame->textureSet().lumaAlpha ? (kYUVAlpha | kTranslucent) : kYUV);
    if (space > 0 && space < 4)
        flags |= kMatrices[space];
    // A luma offset of 0 means full range only when a colour space was given; a negative space
    // leaves the flag off.
    if (m_plane.colourSpace() >= 0 && m_plane.lumaOffset() == 0)
        flags |= kYUVFullRange;
    return flags;
}

// --- Direct mode's face of the current frame --------------------------------------------------

int32_t GLStageVideoPlane::UnsmoothedFrame::programKind()
{
    VideoFrameTextures* frame = m_plane.currentFrame();
    return frame ? frame->programKind() : 0;
}

void GLStageVideoPlane::UnsmoothedFrame::bindTextures(int32_t firstUnit)
{
    m_plane.bindCurrentFrame(firstUnit, GL_NEAREST);
}

void GLStageVideoPlane::UnsmoothedFrame::unbindTextures(int32_t firstUnit)
{
    if (VideoFrameTextures* frame = m_plane.currentFrame())
        frame->unbindTextures(firstUnit);
}

void GLStageVideoPlane::UnsmoothedFrame::texelScale(float* sx, float* sy)
{
    *sx = 1;
    *sy = 1;
    // Without a frame the scale stays 1 by 1, so the caller still reads defined values.
    if (VideoFrameTextures* frame = m_plane.currentFrame())
        frame->texelScale(sx, sy);
}

void GLStageVideoPlane::UnsmoothedFrame::frameDrawn(const SRECT* destination)
{
    if (VideoFrameTextures* frame = m_plane.currentFrame())
        frame->frameDrawn(destination);
}

IVideoPlane* GLDisplayContext::createVideoPlane()
{
    return new GLStageVideoPlane(this);
}
