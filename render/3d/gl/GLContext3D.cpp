// render/3d/gl/GLContext3D.cpp
#include "render/3d/gl/GLContext3D.h"

#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/gl/GLBackBuffer.h"
#include "render/3d/gl/GLBuffers3D.h"
#include "render/3d/gl/GLContextScope.h"
#include "render/3d/gl/GLProgram3D.h"
#include "render/3d/gl/GLTextures3D.h"
#include "render/3d/gl/Stage3DGLDevice.h"
#include "render/bitmap/core/PixelSurface.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A format's GL form on each API; the compressed formats are chosen per
// texture from its block family, the rest have none.
constexpr std::array<GLFormatEntry, kTextureFormatCount> formatTable(bool es3)
{
    std::array<GLFormatEntry, kTextureFormatCount> t {};
    // Every entry starts with internal format 0, which glFormat reports as null, so only the five
    // formats filled in below are usable.
    for (uint32_t i = 0; i < kTextureFormatCount; ++i)
        t[i] = { int32_t(i), 0, 0, 0 };
    t[1] = { 1, GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE };
    // GL ES 2 wants the internal format to equal the pixel format, so there half floats are plain
    // GL_RGBA. GL ES 3 takes the sized GL_RGBA16F, and its half-float type constant has a
    // different value from the OES one.
    t[2] = es3 ? GLFormatEntry { 2, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT }
               : GLFormatEntry { 2, GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES };
    t[9] = { 9, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5 };
    t[10] = { 10, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 };
    t[11] = { 11, GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE };
    return t;
}
constexpr auto kES2Formats = formatTable(false);
constexpr auto kES3Formats = formatTable(true);

GLint integer(GLenum name)
{
    // A query that GL rejects leaves the variable untouched, so it reads as 0 and fails the
    // minimum tests in init and chooseProfile.
    GLint value = 0;
    gl().glGetIntegerv(name, &value);
    return value;
}

std::string glString(GLenum name)
{
    const char* text = reinterpret_cast<const char*>(gl().glGetString(name));
    // glGetString returns null on an error, and a std::string must not be built from null.
    return text ? text : "";
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

constexpr const char* kImagination = "Imagination Technologies";

} // namespace

GLContext3D::GLContext3D(Stage3DGLDevice* device, int32_t profile)
    : Context3DCore(profile)
    , m_device(device)
{
    if (m_device)
        m_device->registerContext3D(this, &m_surfaceSource);
    // The cast holds because createRenderTarget makes a GLBackBuffer. Called from a constructor,
    // the virtual call reaches this class's version even if a subclass overrides it.
    m_backBuffer.reset(static_cast<GLBackBuffer*>(createRenderTarget(true)));
    // The core gets a plain pointer; m_backBuffer keeps the ownership.
    setBackBufferTarget(m_backBuffer.get());
}

// The caller owns the result. Every target made here is a GLBackBuffer, which execute relies on
// when it casts what selectRenderTarget returns.
RenderTarget3D* GLContext3D::createRenderTarget(bool padTo32)
{
    return new GLBackBuffer(this, m_device, padTo32);
}

GLContext3D::~GLContext3D()
{
    {
        // With kAnyExpected the scope always writes itself into the record once it holds the lock.
        // No draw or resource operation expects kDestruction, so the next one sees a switch and
        // does not rely on state left from before the teardown.
        GLContextScope scope(
            m_device, GLContextOwnership::kDestruction, this, GLContextOwnership::kAnyExpected, nullptr);
        // Each resource deletes its GL objects while the context is ours.
        orphanAllResources();
        clearRenderTargetCache();
        // The core lets go of its pointer before the object behind it is deleted.
        setBackBufferTarget(nullptr);
        m_backBuffer.reset();
    }
    // This waits until the scope has closed, because closing it still calls endGL and releaseGL on
    // the device and unlocks the device's record.
    if (m_device)
        m_device->unregisterContext3D(this);
}

bool GLContext3D::init()
{
    // The owner is recorded as null, so the first draw of this context finds a different owner,
    // counts as a switch and starts from an emptied state cache.
    GLContextScope scope(
        m_device, GLContextOwnership::kResource, nullptr, GLContextOwnership::kAnyExpected, nullptr);
    // A null device fails the scope as well, so m_device is used below without another test.
    if (scope.beginFailed())
        return false;
    const std::string vendor = glString(GL_VENDOR);
    const std::string renderer = glString(GL_RENDERER);
    const GLint maxTex = integer(GL_MAX_TEXTURE_SIZE);
    // Set before chooseProfile runs, since that method reads it.
    m_majorVersion = m_device->majorVersion();
    const bool es3 = m_majorVersion >= 3;

    // The features of the standard profiles, all present on GL ES 3. Two
    // renderers are known to meet the shader limits whatever they report.
    bool standardFeatures = true;
    if (!es3) {
        const bool knownShaderLimits
            = vendor == kImagination && (renderer == "PowerVR SGX 543" || renderer == "PowerVR SGX 554");
        // The limits are strict: 251 vertex and 65 fragment vectors are the least that pass, while
        // 256 and 64 fail. A known renderer skips both queries.
        const bool shaderLimits = knownShaderLimits
            || (integer(GL_MAX_VERTEX_UNIFORM_VECTORS) > 250
                && integer(GL_MAX_FRAGMENT_UNIFORM_VECTORS) > 64);
        // Both are needed, as the first extension alone allows only nearest filtering of
        // half-float textures.
        const bool halfFloats = m_device->hasExtension("GL_OES_texture_half_float")
            && m_device->hasExtension("GL_OES_texture_half_float_linear");
        const bool derivatives = m_device->hasExtension("GL_OES_standard_derivatives");
        standardFeatures = shaderLimits && halfFloats && derivatives;
    }
    if (!chooseProfile(maxTex, standardFeatures))
        return false;

    // A driver that reports 4096 is held to 1024; one that reports 512 keeps 512.
    m_maxCubeTextureSize = std::min(uint32_t(integer(GL_MAX_CUBE_MAP_TEXTURE_SIZE)), 1024u);

    m_useBufferObjects = true;
    const bool adreno = contains(vendor, "Qualcomm") && contains(renderer, "Adreno");
    if (adreno) {
        // executeDraw then forces every stream to be bound and its pointer sent again whenever the
        // program differs from the cached one.
        m_rebindBuffersOnProgramChange = true;
        m_useBufferObjects = false;
    }

    m_maxRenderTargetSize = std::min(uint32_t(maxTex), kBackBufferCeiling);
    m_maxRenderTargetSize = std::min(m_maxRenderTargetSize, uint32_t(integer(GL_MAX_RENDERBUFFER_SIZE)));
    GLint viewportDims[2] = { 0, 0 };
    gl().glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportDims);
    // The smallest limit wins: with 4096 for textures and renderbuffers and a viewport of 4096 by
    // 2048, the result is at most 2048. Should the viewport query fail, its zeros bring the result
    // to 0 and init refuses the device.
    m_maxRenderTargetSize
        = std::min({ m_maxRenderTargetSize, uint32_t(viewportDims[0]), uint32_t(viewportDims[1]) });
    if (m_maxRenderTargetSize < 2048)
        return false;

    using namespace blockfamily;
    // Cleared first because each test below only adds bits. Several extensions may report the same
    // family without harm.
    m_compressedFormats = 0;
    if (m_device->hasExtension("GL_IMG_texture_compression_pvrtc"))
        m_compressedFormats |= kPVRTC | kPVRTCAlpha;
    // ETC2 is part of GL ES 3 itself, so no extension is asked for.
    if (es3)
        m_compressedFormats |= kETC2 | kETC2Alpha;
    if (m_device->hasExtension("GL_EXT_texture_compression_s3tc"))
        m_compressedFormats |= kDXT1 | kDXT5;
    if (m_device->hasExtension("GL_EXT_texture_compression_dxt1"))
        m_compressedFormats |= kDXT1;
    if (m_device->hasExtension("GL_EXT_texture_compression_dxt5"))
        m_compressedFormats |= kDXT5;
    // DXT5 wins over PVRTC for textures with alpha.
    if ((m_compressedFormats & kPVRTCAlpha) && (m_compressedFormats & kDXT5))
        m_compressedFormats &= ~kPVRTCAlpha;

    const bool imagination = vendor == kImagination;
    // The whole renderer string must match here, whereas the tests that use contains also accept
    // longer names such as those with a core-count suffix.
    m_cubeFaceCopyFlush = imagination && renderer == "PowerVR SGX 540";
    m_shadowSmallBuffers = (imagination && contains(renderer, "PowerVR"))
        || (vendor == "Qualcomm" && contains(renderer, "Adreno"));
    std::string model;
    // When the device gives no model name the flag keeps its initial false.
    if (m_device->modelName(model))
        m_copyRenderToTexture = (model == "sholes" || model == "mapphone_CDMA") && imagination;
    // Built from m_copyRenderToTexture, so it has to follow the model test.
    m_cubeMipNearest = m_copyRenderToTexture || (imagination && contains(renderer, "PowerVR SGX 543"));
    m_textureBaseLevel = false;
    m_bgraUpload = false;
    m_anisotropicFiltering = false;
    // While this is false, uploadConstants sends a vertex constant array as runs of changed
    // registers instead of the whole array in one call.
    m_uploadWholeVertexArray = false;

    // Copied into the context because the loop below edits it; the shared tables are constant.
    m_glFormatMap = es3 ? kES3Formats : kES2Formats;
    // Uploads turn BGRA source pixels into RGBA order, so the driver never
    // needs the BGRA formats.
    for (uint32_t format : { 1u, 11u }) {
        // Entries 1 and 11 keep GL_UNSIGNED_BYTE as their type. Any upload path that skips the
        // reordering would show red and blue exchanged.
        m_glFormatMap[format].internalFormat = GL_RGBA;
        m_glFormatMap[format].pixelFormat = GL_RGBA;
    }
    // Anisotropic filtering is never offered here, so its limit is never read.
    m_maxAnisotropy = 0;
    return true;
}

// Checks a requested profile without changing it, or picks one when the request is -1. It queries
// GL, so it must run inside init's scope.
bool GLContext3D::chooseProfile(int32_t maxTex, bool standardFeatures)
{
    const bool es3 = m_majorVersion >= 3;
    // Kept as a lambda so that the limits are queried only when profile 5 or above is requested or
    // a GL ES 3 device is being rated.
    auto enhancedLimits = [] {
        return integer(GL_MAX_VERTEX_ATTRIBS) >= 16 && integer(GL_MAX_FRAGMENT_UNIFORM_VECTORS) >= 200;
    };
    const int32_t requested = profile();
    if (requested != -1) {
        if (maxTex < maxTextureSize())
            return false;
        if (!es3 && requested >= 4)
            return false;
        // Only profile 3 depends on these features. On GL ES 3 init leaves standardFeatures true,
        // so this cannot fail there.
        if (requested == 3 && !standardFeatures)
            return false;
        if (requested >= 5 && !enhancedLimits())
            return false;
        return true;
    }
    if (maxTex < 2048)
        return false;
    int32_t chosen;
    // Texture size outranks the GL version: a maximum of 4095 gives profile 1 even on GL ES 3.
    // From 4096 up, GL ES 2 gives 3 or 2 and GL ES 3 gives 6 or 4; profile 5 is used only when
    // requested.
    if (maxTex <= 4095)
        chosen = 1;
    else if (!es3)
        chosen = standardFeatures ? 3 : 2;
    else
        chosen = enhancedLimits() ? 6 : 4;
    setProfile(chosen);
    return true;
}

const GLFormatEntry* GLContext3D::glFormat(uint32_t format) const
{
    // The bounds test comes first as it guards the array access. Before init the map is all zero,
    // so every format gives null.
    if (format >= kTextureFormatCount || m_glFormatMap[format].internalFormat == 0)
        return nullptr;
    // Points into this context's own map, so it must not be kept longer than the context.
    return &m_glFormatMap[format];
}

void GLContext3D::present()
{
    // When this context drew last, the record stays with that draw, so the next draw finds its own
    // entry and keeps its cached state.
    GLContextScope scope(m_device, GLContextOwnership::kResource, this, GLContextOwnership::kDraw, this);
    // A refused scope skips the core's present as well, not just the unbind.
    if (scope.beginFailed())
        return;
    m_backBuffer->unbind();
    Context3DCore::present();
}

void GLContext3D::setReadbackSource(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_backBuffer->setReadbackSource(x, y, width, height);
}

void GLContext3D::setReadbackDestination(int32_t x, int32_t y)
{
    m_backBuffer->setReadbackDestination(x, y);
}

Texture2DResource* GLContext3D::createTexture(uint32_t width, uint32_t height, uint32_t format,
    bool optimizeForRenderToTexture, int32_t streamingLevels)
{
    auto* texture = new GLTexture3D(this, width, height, format, optimizeForRenderToTexture, streamingLevels);
    // Added to the core at once, so that orphanAllResources can reach the texture while the
    // destructor still holds the GL context.
    addResource(texture);
    return texture;
}

CubeTextureResource* GLContext3D::createCubeTexture(
    uint32_t size, uint32_t format, bool optimizeForRenderToTexture, int32_t streamingLevels)
{
    auto* texture = new GLCubeTexture3D(this, size, format, optimizeForRenderToTexture, streamingLevels);
    addResource(texture);
    return texture;
}

TextureResource* GLContext3D::createRectangleTexture(
    uint32_t width, uint32_t height, uint32_t format, bool optimizeForRenderToTexture)
{
    auto* texture = new GLRectangleTexture3D(this, width, height, format, optimizeForRenderToTexture);
    addResource(texture);
    return texture;
}

VideoTextureResource* GLContext3D::createVideoTexture()
{
    auto* texture = new GLVideoTexture3D(this);
    addResource(texture);
    return texture;
}

Program3DResource* GLContext3D::createProgram()
{
    auto* program = new GLProgram3D(this);
    addResource(program);
    return program;
}

IndexBuffer3DResource* GLContext3D::createIndexBuffer(int32_t numIndices, int32_t usage)
{
    auto* buffer = new GLIndexBuffer3D(this, numIndices, usage);
    addResource(buffer);
    if (!buffer->allocate(numIndices)) {
        // The buffer is already among the core's resources, so it is released instead of deleted
        // directly, and the caller gets null.
        buffer->release();
        return nullptr;
    }
    return buffer;
}

VertexBuffer3DResource* GLContext3D::createVertexBuffer(
    int32_t numVertices, int32_t data32PerVertex, int32_t usage, int32_t instancesPerElement)
{
    auto* buffer = new GLVertexBuffer3D(this, numVertices, data32PerVertex, usage, instancesPerElement);
    addResource(buffer);
    if (!buffer->allocate(numVertices, data32PerVertex)) {
        buffer->release();
        return nullptr;
    }
    return buffer;
}

bool GLContext3D::presentsOnScreen(void* displayList)
{
    // False without a device, so a caller must not take false to mean only that presenting failed.
    return m_device && m_device->present(displayList);
}

bool GLContext3D::readBack(void* pixelSurface)
{
    auto* surface = static_cast<PixelSurface*>(pixelSurface);
    if (!surface || backBufferWidth() == 0)
        return false;
    // A Stage3D of a display reads through its plane, which takes only the
    // bitmap formats and keeps the surface's row order.
    if (Stage3DGLPlane* plane = m_device ? m_device->plane() : nullptr)
        return plane->drawToBitmapData(surface);
    if (!surface->lock(nullptr))
        return false;
    const bool read = readBackBuffer(
        surface->getPixels(), surface->width(), surface->height(), surface->getRowBytes(), false);
    // Runs whether or not the read succeeded, so the lock taken above is always paired.
    surface->unlock();
    return read;
}

bool GLContext3D::readBackBuffer(
    uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, bool opaque)
{
    // Returning true from here on requires both a scope that began and a pixel pointer; on failure
    // the caller's pixels are left as they were.
    GLContextScope scope(m_device, GLContextOwnership::kResource, this, GLContextOwnership::kDraw, this);
    if (scope.beginFailed() || !pixels)
        return false;
    // Rows top first, BGRA, as the surface keeps them.
    m_backBuffer->readPixels(pixels, width, height, rowBytes, opaque);
    // The read bound the back buffer's framebuffer behind the draw path's back.
    m_cache.framebuffer = -1;
    return true;
}

const char* GLContext3D::driverInfo() const
{
    // The scope is opened only to learn whether the context can be used now, so the answer may
    // change between calls, for example while the application is in the background.
    GLContextScope scope(m_device, GLContextOwnership::kResource, this, GLContextOwnership::kDraw, this);
    return scope.beginFailed() ? "OpenGL (Context Failed)" : "OpenGL";
}

bool GLContext3D::isLost() const
{
    // A context without a device counts as lost.
    return !m_device || m_device->isLost();
}
