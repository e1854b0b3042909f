// render/gpu/device/display/GLVideoPlane.cpp
#include "render/gpu/device/display/GLVideoPlane.h"

#include "player/input/View.h"
#include "render/gpu/device/display/GLDisplayContext.h"

GLVideoPlane::GLVideoPlane(GLDisplayContext* context)
    : BufferedStagePlane(context ? context->view() : nullptr)
    , m_context(context)
{
}

// The buffers go here, while the object is still a GLVideoPlane: once the base destructors run, a
// virtual destroyBuffer call no longer reaches the override below.
GLVideoPlane::~GLVideoPlane()
{
    destroyAllBuffers();
}

CorePlayer* GLVideoPlane::player() const
{
    return m_context ? m_context->player() : nullptr;
}

VideoFrameTextures* GLVideoPlane::currentFrame() const
{
    const int32_t index = currentIndex();
    // With three buffers only indices 0 to 2 pass; a negative index or 3 means no current frame.
    if (index < 0 || index >= bufferCount())
        return nullptr;
    // The downcast is unchecked and relies on createBuffer, which fills slots with
    // VideoFrameTextures. An empty slot comes through as null.
    return static_cast<VideoFrameTextures*>(bufferAt(index));
}

void GLVideoPlane::prepareSource(BlitProgramSet&)
{
    if (VideoFrameTextures* frame = currentFrame())
        frame->bindTextures(0);
}

void GLVideoPlane::finishSource()
{
    if (VideoFrameTextures* frame = currentFrame())
        frame->unbindTextures(0);
}

bool GLVideoPlane::presentBuffer(PlaneBuffer* buffer)
{
    dirty = true;
    return BufferedStagePlane::presentBuffer(buffer);
}

PlaneBuffer* GLVideoPlane::createBuffer(int32_t index, int32_t width, int32_t height)
{
    GLPlatformContext* platform = m_context ? m_context->getPlatformContext() : nullptr;
    const bool limited = platform && platform->capabilities().limitedNPOT;
    auto* frame = new VideoFrameTextures(this, width, height, limited);
    setBufferAt(index, frame);
    return frame;
}

void GLVideoPlane::destroyBuffer(int32_t index)
{
    delete static_cast<VideoFrameTextures*>(bufferAt(index));
}

GLuint GLVideoPlane::videoTextureName(int32_t unit)
{
    VideoFrameTextures* frame = currentFrame();
    if (!frame)
        return 0;
    // Once the render texture exists its name wins and nothing is uploaded; before that, plane 0
    // of the frame is uploaded.
    if (texture)
        return texture;
    return frame->uploadPlane(unit, 0);
}

GLenum GLVideoPlane::videoTextureTarget() const
{
    if (!currentFrame())
        return 0;
    // Has to make the same choice as videoTextureName, or the name would be bound to the wrong
    // target.
    return texture ? textureTarget : GLenum(GL_TEXTURE_2D);
}

bool GLVideoPlane::renderVideoFrame(const BlitColourMatrix* matrix, bool& converted, float lumaOffset)
{
    VideoFrameTextures* frame = currentFrame();
    if (!frame)
        return false;
    // A plain frame returns true and leaves converted untouched, so the caller sets it to false
    // beforehand.
    const int32_t kind = frame->programKind();
    // A plain frame needs no conversion.
    if (kind == VideoTextureSet::kProgramPlain)
        return true;
    converted = true;
    float sx = 1;
    float sy = 1;
    frame->texelScale(&sx, &sy);
    return drawIntoTexture(
        *this, matrix, frame->frameWidth(), frame->frameHeight(), kind, m_context, lumaOffset, sx, sy);
}
