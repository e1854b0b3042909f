// render/3d/gl/GLContext3D.h
//
// GLContext3D: the GL ES back end of a Context3D. The core validates every
// call and keeps the draw state and the resources; this class turns them
// into GL ES 2 calls (plus the extensions it detected, and GL ES 3 calls on
// a version 3 device). It owns nothing of the GL context: that, its
// surface and the record of who used it last are the Stage3DGLDevice's.
// Every GL use runs inside a GLContextScope and does nothing when the
// scope fails (a lost device, the application in the background).
//
// init runs once, before anything else: it detects what the device offers
// and chooses the profile when the request was -1. What it found is kept
// in the capability fields below and never measured again.
#pragma once

#include "render/3d/core/Context3DCore.h"
#include "render/3d/core/TextureFormats.h"
#include "render/gpu/device/display/Stage3DGLPlane.h"

#include <array>
#include <cstdint>
#include <memory>

class GLBackBuffer;
class GLSLProgram;
class Stage3DGLDevice;

// The GL form of one texture format; internal format 0: none.
struct GLFormatEntry {
    int32_t format;
    uint32_t internalFormat;
    uint32_t pixelFormat;
    uint32_t pixelType;
};

// The compressed block families: bits of compressedFormats, and the family
// a compressed texture uses. The low nibble holds the opaque families, the
// high one those with alpha.
namespace blockfamily {
constexpr uint32_t kDXT1 = 0x01;
constexpr uint32_t kPVRTC = 0x04;
constexpr uint32_t kETC2 = 0x08;
constexpr uint32_t kDXT5 = 0x10;
constexpr uint32_t kPVRTCAlpha = 0x40;
constexpr uint32_t kETC2Alpha = 0x80;
} // namespace blockfamily

class GLContext3D : public Context3DCore {
public:
    static constexpr int32_t kDriverKind = 2;

    // Registers with the device; issues no GL call.
    GLContext3D(Stage3DGLDevice* device, int32_t profile);
    ~GLContext3D() override;

    // --- The back end's operations --------------------------------------------------------
    bool init() override;
    void present() override;
    void setReadbackSource(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setReadbackDestination(int32_t x, int32_t y) override;
    bool execute() override;
    Texture2DResource* createTexture(uint32_t width, uint32_t height, uint32_t format,
        bool optimizeForRenderToTexture, int32_t streamingLevels) override;
    CubeTextureResource* createCubeTexture(
        uint32_t size, uint32_t format, bool optimizeForRenderToTexture, int32_t streamingLevels) override;
    TextureResource* createRectangleTexture(
        uint32_t width, uint32_t height, uint32_t format, bool optimizeForRenderToTexture) override;
    VideoTextureResource* createVideoTexture() override;
    Program3DResource* createProgram() override;
    IndexBuffer3DResource* createIndexBuffer(int32_t numIndices, int32_t usage) override;
    VertexBuffer3DResource* createVertexBuffer(
        int32_t numVertices, int32_t data32PerVertex, int32_t usage, int32_t instancesPerElement) override;
    bool presentsOnScreen(void* displayList) override;
    bool readBack(void* pixelSurface) override;
    int32_t driverKind() const override { return kDriverKind; }
    const char* driverInfo() const override;
    bool isLost() const override;
    int32_t deviceMaxBackBufferSize() const override { return int32_t(m_maxRenderTargetSize); }
    int32_t compressedFormatMask() const override { return int32_t(m_compressedFormats); }

    // --- What init found --------------------------------------------------------------------
    Stage3DGLDevice* device() const { return m_device; }
    uint32_t maxRenderTargetSize() const { return m_maxRenderTargetSize; }
    uint32_t maxCubeTextureSize() const { return m_maxCubeTextureSize; }
    uint32_t compressedFormats() const { return m_compressedFormats; }
    bool useBufferObjects() const { return m_useBufferObjects; }
    bool rebindBuffersOnProgramChange() const { return m_rebindBuffersOnProgramChange; }
    bool shadowSmallBuffers() const { return m_shadowSmallBuffers; }
    bool cubeFaceCopyFlush() const { return m_cubeFaceCopyFlush; }
    bool cubeMipNearest() const { return m_cubeMipNearest; }
    bool copyRenderToTexture() const { return m_copyRenderToTexture; }
    bool uploadWholeVertexArray() const { return m_uploadWholeVertexArray; }
    bool bgraUpload() const { return m_bgraUpload; }
    bool textureBaseLevel() const { return m_textureBaseLevel; }
    bool anisotropicFiltering() const { return m_anisotropicFiltering; }
    float maxAnisotropy() const { return m_maxAnisotropy; }
    int32_t majorVersion() const { return m_majorVersion; }
    // What the context last sent to GL; -1 and false: unknown, send again.
    // Other operations that change GL state behind the draw path's back
    // mark their entries unknown; a switched scope marks them all.
    struct GLStateCache {
        int64_t framebuffer = -1;
        bool viewportValid = false;
        bool scissorValid = false;
        int64_t unit0Texture = -1;
        int64_t arrayBuffer = -1;
        int64_t elementBuffer = -1;
        void invalidateBuffer(uint32_t target) { (target == 0x8892 ? arrayBuffer : elementBuffer) = -1; }
        void noteBuffer(uint32_t target, uint32_t name)
        {
            (target == 0x8892 ? arrayBuffer : elementBuffer) = name;
        }

        // --- The draw path's ---------------------------------------------------------------
        int32_t viewportWidth = 0;
        int32_t viewportHeight = 0;
        // Resource ids of the textures on each unit.
        std::array<int64_t, 16> units {};
        int64_t blendSource = -1;
        int64_t blendDestination = -1;
        int64_t culling = -1;
        bool depthValid = false;
        uint32_t depthCompare = 0;
        bool depthTarget = false;
        bool depthWrite = false;
        int32_t stencilMode = -1;
        uint32_t stencilWriteMask = 0;
        uint32_t stencilReadMask = 0;
        uint32_t stencilReference = 0;
        StencilSettings stencilFirst;
        StencilSettings stencilSecond;
        int32_t colorMask = -1;
        int64_t program = -1;
        struct Attribute {
            int64_t offset = -1;
            int64_t buffer = -1;
            int64_t format = -1;
            // -1: unknown, so sent either way.
            int8_t enabled = 0;
            bool pointerValid = false;
            uintptr_t pointer = 0;
            int32_t components = 0;
            uint32_t type = 0;
            bool normalized = false;
            int32_t stride = 0;
            int64_t pointerBuffer = -1;
        };
        std::array<Attribute, 16> attributes {};
        std::array<int32_t, 4> scissor {};
        int32_t flipped = -1;

        GLStateCache() { units.fill(-1); }
        void invalidateDrawState();
    };
    GLStateCache& stateCache() { return m_cache; }
    GLBackBuffer* backBuffer() const { return m_backBuffer.get(); }
    RenderTarget3D* createRenderTarget(bool padTo32) override;
    // The GL form of a texture format number; null when it has none.
    const GLFormatEntry* glFormat(uint32_t format) const;

private:
    // What the plane reads of the context to present it.
    class SurfaceSource final : public Context3D {
    public:
        explicit SurfaceSource(GLContext3D& owner)
            : m_owner(owner)
        {
        }
        int32_t backBufferWidth() const override { return int32_t(m_owner.backBufferWidth()); }
        int32_t backBufferHeight() const override { return int32_t(m_owner.backBufferHeight()); }
        bool readBackBuffer(
            uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, bool opaque) override
        {
            return m_owner.readBackBuffer(pixels, width, height, rowBytes, opaque);
        }

    private:
        GLContext3D& m_owner;
    };

    // The back buffer's pixels, top row first, inside the context's scope.
    bool readBackBuffer(uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, bool opaque);
    bool chooseProfile(int32_t maxTex, bool standardFeatures);
    // The draw path's steps (GLDraw3D.cpp).
    void executeClear(
        const Context3DState& record, bool toSurface, int32_t targetWidth, int32_t targetHeight);
    void executeDraw(const Context3DState& record, bool switched, bool toSurface, int32_t targetWidth,
        int32_t targetHeight);
    void bindSamplers(const Context3DState& record);
    void setUpAttributes(const Context3DState& record, bool switched, bool forceRebind);
    void uploadConstants(const Context3DState& record, GLSLProgram& program);
    void applyScissor(
        const Context3DState& record, bool toSurface, int32_t targetWidth, int32_t targetHeight);

    std::unique_ptr<GLBackBuffer> m_backBuffer;
    GLStateCache m_cache;

    Stage3DGLDevice* m_device;
    SurfaceSource m_surfaceSource { *this };
    uint32_t m_maxRenderTargetSize = 0;
    uint32_t m_maxCubeTextureSize = 0;
    uint32_t m_compressedFormats = 0;
    bool m_useBufferObjects = false;
    bool m_rebindBuffersOnProgramChange = false;
    bool m_shadowSmallBuffers = false;
    bool m_cubeFaceCopyFlush = false;
    bool m_cubeMipNearest = false;
    bool m_copyRenderToTexture = false;
    bool m_uploadWholeVertexArray = false;
    bool m_bgraUpload = false;
    bool m_textureBaseLevel = false;
    bool m_anisotropicFiltering = false;
    float m_maxAnisotropy = 0;
    int32_t m_majorVersion = 0;
    std::array<GLFormatEntry, kTextureFormatCount> m_glFormatMap {};
};
