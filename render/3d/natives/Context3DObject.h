// render/3d/natives/Context3DObject.h
//
// Context3DObject: the native half of vexa.display3D.Context3D. It binds the
// script object to its Context3DCore (which owns the draw state, the
// resources and the back end) and to the Stage3D that shows its frames.
// The core is never null: dispose puts a placeholder core in its place, so
// a disposed object keeps answering ("Disposed", no profile, width 0).
//
// The Stage3D is reached through Context3DOwner, which the Stage3D's native
// half implements above this folder.
#pragma once

#include "player/display/DisplayList.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cstdint>
#include <memory>
#include <vector>

class Context3DCore;
class Telemetry;
class TextureResource;

namespace tvmplus {

class BitmapDataObject;
class ByteArrayObject;
class DoubleVectorObject;
class IndexBuffer3DObject;
class Matrix3DObject;
class Program3DObject;
class String;
class Texture3DObject;
class TextureBase3DObject;
class TextureCube3DObject;
class TextureRectangle3DObject;
class TextureVideo3DObject;
class VertexBuffer3DObject;

// Raises Error 3768 when the 3D API was used from the running script call
// while the application was in the background (the device refused it and
// recorded the refusal). Every script-facing native of the 3D classes
// passes through it once it has returned.
void raiseBackgroundUse(ScriptObject* self);

// The player's telemetry stream, which the 3D natives write their call
// records to; null without one.
::Telemetry* telemetryStreamOf(ScriptObject* self);
// A finaliser's: the stream the object's collector reports to (the
// player's), null without one.
::Telemetry* finalisingTelemetryOf(ScriptObject* self);

// What a Context3D asks of the Stage3D it belongs to.
class Context3DOwner {
public:
    virtual ~Context3DOwner() = default;
    virtual void backBufferChanged() = 0;
    virtual void contextDisposed(bool recreate) = 0;
    virtual void afterPresent(Context3DCore* core, bool firstPresentAfterClear) = 0;
    // The view's render mode, for the driver text.
    virtual int32_t renderMode() = 0;
    // The view's scale factors; false without a stage on a view.
    virtual bool viewScale(ContentScale& scale) = 0;
};

class Context3DObject final : public EventDispatcherObject {
public:
    Context3DObject(VTable* vtable, ScriptObject* delegate);
    ~Context3DObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // Binds the object to its Stage3D (a script object that is a
    // Context3DOwner) and takes the core; record is the requesting code's
    // compatibility record (the capability word after its first 4 bytes),
    // null for none.
    void attach(ScriptObject* stage3D, Context3DCore* core, const uint8_t* record);
    // The per-frame step: every texture whose asynchronous work finished
    // tells script code ("textureReady" or "error") and leaves the list.
    void pollTextureUploads();
    // Keeps the texture (counted) until its asynchronous work is reported.
    void addPendingTexture(TextureBase3DObject* texture);
    // The back end goes without a word to script code (its display is
    // going while nothing may run): a placeholder core in its place.
    void dropBackEnd();
    void cancelPendingTextureUploads();

    Context3DCore* core() const { return m_core.get(); }
    bool disposed() const { return m_disposed; }
    bool backBufferConfigured() const { return m_backBufferConfigured; }
    const ContentScale& backBufferScale() const { return m_backBufferScale; }

    void afterNative() { raiseBackgroundUse(this); }

    // --- Natives (declaration order) ----------------------------------------------
    String* getDriverInfo();
    String* getProfile();
    double getTotalGPUMemory();
    bool getEnableErrorChecking() { return m_enableErrorChecking; }
    void setEnableErrorChecking(bool toggle) { m_enableErrorChecking = toggle; }
    void dispose(bool recreate);
    void configureBackBuffer(int32_t width, int32_t height, int32_t antiAlias, bool enableDepthAndStencil,
        bool wantsBestResolution, bool wantsBestResolutionOnBrowserZoom);
    int32_t getBackBufferWidth();
    int32_t getBackBufferHeight();
    int32_t getMaxBackBufferWidth();
    void setMaxBackBufferWidth(int32_t width);
    int32_t getMaxBackBufferHeight();
    void setMaxBackBufferHeight(int32_t height);
    void clear(
        double red, double green, double blue, double alpha, double depth, uint32_t stencil, uint32_t mask);
    void drawTriangles(IndexBuffer3DObject* indexBuffer, int32_t firstIndex, int32_t numTriangles);
    void drawTrianglesInstanced(
        IndexBuffer3DObject* indexBuffer, int32_t numInstances, int32_t firstIndex, int32_t numTriangles);
    void present();
    void drawToBitmapData(BitmapDataObject* destination, ScriptObject* srcRect, ScriptObject* destPoint);
    void setProgram(Program3DObject* program);
    void setProgramConstantsFromVector(
        String* programType, int32_t firstRegister, ScriptObject* vector, int32_t numRegisters);
    void setProgramConstantsFromMatrix(
        String* programType, int32_t firstRegister, Matrix3DObject* matrix, bool transposedMatrix);
    void setProgramConstantsFromByteArray(String* programType, int32_t firstRegister, int32_t numRegisters,
        ByteArrayObject* data, uint32_t byteArrayOffset);
    void setVertexBufferAt(int32_t index, VertexBuffer3DObject* buffer, int32_t bufferOffset, String* format);
    void setBlendFactors(String* sourceFactor, String* destinationFactor);
    void setColorMask(bool red, bool green, bool blue, bool alpha);
    void setDepthTest(bool depthMask, String* passCompareMode);
    void setSamplerStateAt(int32_t sampler, String* wrap, String* filter, String* mipfilter);
    void setCulling(String* triangleFaceToCull);
    void setFillMode(String* fillMode);
    void setStencilActions(String* triangleFace, String* compareMode, String* actionOnBothPass,
        String* actionOnDepthFail, String* actionOnDepthPassStencilFail);
    void setStencilReferenceValue(uint32_t referenceValue, uint32_t readMask, uint32_t writeMask);
    void setScissorRectangle(ScriptObject* rectangle);
    void setRenderToBackBuffer();
    IndexBuffer3DObject* createIndexBuffer(int32_t numIndices, String* bufferUsage);
    VertexBuffer3DObject* createVertexBuffer(
        int32_t numVertices, int32_t data32PerVertex, String* bufferUsage);
    VertexBuffer3DObject* createVertexBufferForInstances(
        int32_t numVertices, int32_t data32PerVertex, int32_t instancesPerElement, String* bufferUsage);
    Program3DObject* createProgram();
    Texture3DObject* createTexture(int32_t width, int32_t height, String* format,
        bool optimizeForRenderToTexture, int32_t streamingLevels);
    TextureCube3DObject* createCubeTexture(
        int32_t size, String* format, bool optimizeForRenderToTexture, int32_t streamingLevels);
    TextureRectangle3DObject* createRectangleTexture(
        int32_t width, int32_t height, String* format, bool optimizeForRenderToTexture);
    void setTextureInternal(int32_t sampler, Texture3DObject* texture);
    void setCubeTextureInternal(int32_t sampler, TextureCube3DObject* texture);
    void setRectangleTextureInternal(int32_t sampler, TextureRectangle3DObject* texture);
    TextureVideo3DObject* createVideoTexture();
    void setVideoTextureInternal(int32_t sampler, TextureVideo3DObject* texture);
    void setRenderToTextureInternal(TextureBase3DObject* texture, int32_t targetType,
        bool enableDepthAndStencil, int32_t antiAlias, int32_t surfaceSelector, int32_t colorOutputIndex);

    // Compatibility switches of the requesting code that the texture
    // natives read: 1 decides the compressed-size check and the format
    // conversion of pixel uploads, 2 refuses the 1 x 1 level past the mip
    // chain.
    bool compatibilitySwitch1() const;
    bool compatibilitySwitch2() const;

private:
    void requireLive();
    void bindTexture(int32_t sampler, ScriptObject* texture, TextureResource* resource);
    int32_t parse(const void* rows, const char* name, String* value);
    VertexBuffer3DObject* makeVertexBuffer(
        int32_t numVertices, int32_t data32PerVertex, int32_t instancesPerElement, String* bufferUsage);
    struct BackBufferRequest {
        int32_t width = 0;
        int32_t height = 0;
        int32_t antiAlias = 0;
        bool enableDepthAndStencil = false;
        bool useContentScale = false;
        bool useZoomScale = false;
    };

    Context3DOwner* owner() const;
    void applyBackBufferRequest();
    // A failed clear or draw under error checking: the error the core
    // finds, else 3710.
    [[noreturn]] void raiseDrawStateError();
    void draw(IndexBuffer3DObject* indexBuffer, int32_t numInstances, int32_t firstIndex,
        int32_t numTriangles, bool instanced);

    bool m_disposed = false;
    bool m_enableErrorChecking = false;
    bool m_backBufferConfigured = false;
    bool m_backBufferWidthInRange = false;
    bool m_backBufferHeightInRange = false;
    ScriptObject* m_stage3D = nullptr;
    std::unique_ptr<Context3DCore> m_core;
    ContentScale m_backBufferScale;
    std::unique_ptr<BackBufferRequest> m_request;
    int32_t m_driverInfoState = 0;
    String* m_driverInfoText = nullptr;
    // Counted: a texture stays until its result was reported.
    std::vector<TextureBase3DObject*> m_pendingTextures;
};

class Context3DClass final : public ClassClosure {
public:
    using InstanceType = Context3DObject;
    explicit Context3DClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    static bool getSupportsVideoTexture() { return true; }
};

} // namespace tvmplus
