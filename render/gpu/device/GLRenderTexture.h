// render/gpu/device/GLRenderTexture.h
//
// GLRenderTexture: a texture (with its framebuffer) that a frame is drawn
// into through a blit program, the base of the video planes. The source
// is prepared and finished by the subclass around the draw.
//
// drawIntoTexture sizes the texture to the frame rounded up to multiples
// of 32, so small size changes keep it, and draws only when the texture
// is marked dirty.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"
#include "render/gpu/device/GLHelpers.h"

#include <cstdint>
#include <memory>

class BlitProgramSet;
class GLRenderSurface;

class GLRenderTexture {
public:
    GLRenderTexture();
    virtual ~GLRenderTexture();
    GLRenderTexture(const GLRenderTexture&) = delete;
    GLRenderTexture& operator=(const GLRenderTexture&) = delete;

    // Binds what the program samples (textures on units 0...).
    virtual void prepareSource(BlitProgramSet& set) { }
    virtual void finishSource() { }
    // Deletes the texture and framebuffer; the next draw makes them anew.
    virtual void releaseGL();

    int32_t alignedWidth = 0;
    int32_t alignedHeight = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<BlitProgramSet> programs;
    GLuint texture = 0;
    GLenum textureTarget = GL_TEXTURE_2D;
    GLuint framebuffer = 0;
    bool dirty = false;
};

// Draws the prepared source into target's texture with the program of
// kind (colour matrix and luma offset for the matrix kinds). u and v
// scale the texture coordinates; both 1 means the source has the
// target's aligned size. The viewport goes through the surface (null:
// straight to GL). True when the target is clean or the draw was made.
bool drawIntoTexture(GLRenderTexture& target, const BlitColourMatrix* matrix, int32_t width, int32_t height,
    int32_t kind, GLRenderSurface* surface, float lumaOffset, float uScale, float vScale);
