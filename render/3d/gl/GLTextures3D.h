// render/3d/gl/GLTextures3D.h
//
// The GL storage of the core's 2D, cube, rectangle and video textures. A texture makes
// its GL objects on its first upload, or when it first becomes a render
// target. A 2D texture with streaming levels also keeps one GL texture per
// streaming level j (holding levels j, j+1, ... as its own 0, 1, ...), so
// that it can be sampled from the finest level that has arrived; once
// level 0 is in, the streaming textures go and the main one is sampled.
//
// Uploads reorder pixels only where GL needs it: BGRA sources become RGBA,
// BGRA 4444 pixels are rotated into RGBA 4444, rows are cropped or padded
// to the level's size. Compressed data is sent as it is.
#pragma once

#include "render/3d/core/CubeTextureResource.h"
#include "render/3d/core/Texture2DResource.h"
#include "render/3d/core/VideoTextureResource.h"

#include <GLES2/gl2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class GLContext3D;

// What the back buffer and the draw path see of a texture.
struct GLTextureObject {
    GLuint currentName = 0;
    GLuint mainName = 0;
    GLuint copyTargetName = 0;
    GLenum internalFormat = 0;
    GLenum pixelFormat = 0;
    GLenum pixelType = 0;
    GLenum target = GL_TEXTURE_2D;
    std::array<GLuint, 16> levelNames {};
    // Values no sampler has: the next draw sends every sampler parameter.
    struct SamplerCache {
        uint32_t wrap = ~0u, filter = ~0u, mipFilter = ~0u;
        bool valid = false;
    } sampler;
    void invalidateSampler() { sampler = {}; }
};

namespace gltexture {
// The GL internal format of a compressed texture format with the given
// block family (0: none known yet, take the context's default); 0 when none.
GLenum compressedInternalFormat(uint32_t format, uint32_t blockFamily, uint32_t contextFamilies);
// Bytes of one compressed level.
uint32_t compressedLevelBytes(GLenum internalFormat, uint32_t width, uint32_t height);
// BGRA 4444 to RGBA 4444: every pixel rotated left by 4 bits.
void rotate4444(uint16_t* pixels, size_t count);
// The GL object of a 2D, cube, rectangle or video texture; null otherwise.
GLTextureObject* objectOf(TextureResource* texture);
// Around rendering into a face of a texture (0 but for cubes). False when
// the texture cannot be a target: a video texture, one without storage, or
// one whose copy target could not be made. Where the device samples
// rendered textures only through a copy, end copies the frame into it.
bool beginRenderTo(TextureResource* texture, int32_t face);
bool endRenderTo(TextureResource* texture, int32_t face);
// The GL target of a face of the texture the object belongs to.
GLenum faceTarget(const GLTextureObject& object, int32_t face);
} // namespace gltexture

class GLTexture3D final : public Texture2DResource {
public:
    GLTexture3D(GLContext3D* context, uint32_t width, uint32_t height, uint32_t format,
        bool optimizeForRenderToTexture, int32_t streamingLevels);
    ~GLTexture3D() override;

    bool isAllocated() const { return glObject.mainName != 0; }
    bool prepareRenderTarget(
        int32_t enable, int32_t inScope, int32_t surface, int32_t antiAlias, int32_t slot) override;
    // Level uploadLevel from pixels of sourceFormat (a texture format number).
    bool uploadPixels(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat, int32_t width,
        int32_t height, bool flipVertically, bool inScope);
    bool upload(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat, int32_t width, int32_t height,
        bool inverted, bool fromWorker) override;
    void releaseGL();
    void orphan() override;

    GLTextureObject glObject;

private:
    bool allocate();
    void switchBaseLevel(int32_t base);
    GLContext3D* glContext() const;
};

// Six faces in the order +X, -X, +Y, -Y, +Z, -Z, each with its own levels
// and, with streaming levels, the same streaming textures as a 2D texture.
// A cube larger than the device takes is stored halved skippedLevels
// times; the core keeps seeing its full size and levels.
class GLCubeTexture3D final : public CubeTextureResource {
public:
    GLCubeTexture3D(GLContext3D* context, uint32_t size, uint32_t format, bool optimizeForRenderToTexture,
        int32_t streamingLevels);
    ~GLCubeTexture3D() override;

    bool isAllocated() const { return glObject.mainName != 0; }
    bool prepareRenderTarget(
        int32_t enable, int32_t inScope, int32_t surface, int32_t antiAlias, int32_t slot) override;
    // Level uploadLevel of face uploadFace.
    bool uploadPixels(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat, int32_t width,
        int32_t height, bool flipVertically, bool inScope);
    bool upload(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat, int32_t width, int32_t height,
        bool inverted, bool fromWorker) override;
    void releaseGL();
    void orphan() override;
    // The side of the stored faces' level 0.
    uint32_t storedSize() const { return width >> skippedLevels; }

    GLTextureObject glObject;
    int32_t skippedLevels = 0;

private:
    bool allocate();
    GLContext3D* glContext() const;
};

class GLRectangleTexture3D final : public TextureResource {
public:
    GLRectangleTexture3D(GLContext3D* context, uint32_t width, uint32_t height, uint32_t format,
        bool optimizeForRenderToTexture);
    ~GLRectangleTexture3D() override;

    uint32_t kind() const override { return kResourceRectangleTexture; }
    bool isValid() const override { return width != 0 && height != 0 && formatInRange(); }
    bool isValidSize() const override { return isValid(); }
    bool isComplete(bool) const override { return m_uploaded; }
    bool hasBaseLevel() const override { return m_uploaded; }
    void markRendered(int32_t) override { m_uploaded = true; }
    bool isAllocated() const { return glObject.mainName != 0; }
    bool prepareRenderTarget(
        int32_t enable, int32_t inScope, int32_t surface, int32_t antiAlias, int32_t slot) override;
    bool uploadPixels(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat, int32_t width,
        int32_t height, bool flipVertically, bool inScope);
    bool upload(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat, int32_t width, int32_t height,
        bool inverted, bool fromWorker) override;
    void releaseGL();
    void orphan() override;

    GLTextureObject glObject;

private:
    GLContext3D* glContext() const;
    bool m_uploaded = false;
};

// The pictures of a video source in one GL texture (RGBA, linear,
// clamped), made with the first picture and specified again when the
// picture size changes; each draw that samples the texture first takes
// the newest delivered picture. It is never a render target. A device
// whose own movie player feeds textures derives from it.
class GLVideoTexture3D : public VideoTextureResource {
public:
    explicit GLVideoTexture3D(GLContext3D* context);
    ~GLVideoTexture3D() override;

    bool updateFrame(bool* switched) override;
    bool hasFrame() const override { return glObject.mainName != 0 && m_textureWidth > 0; }
    virtual bool isReady() const { return formatInRange() && hasFrame(); }
    // What a draw samples; null while there is no picture.
    virtual GLTextureObject* textureBinding() { return hasFrame() ? &glObject : nullptr; }
    void releaseGL();
    void orphan() override;

    GLTextureObject glObject;

protected:
    GLContext3D* glContext() const;

private:
    std::vector<uint8_t> m_upload;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
};
