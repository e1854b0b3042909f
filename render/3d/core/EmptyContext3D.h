// render/3d/core/EmptyContext3D.h
//
// EmptyContext3D: the inert core a disposed Context3D keeps, so that every
// later call reaching the core finds a working one that draws nothing.
// Its limits and usage are fresh, its profile -1 and its largest back
// buffer 2048; driver kind 23 ("empty").
#pragma once

#include "render/3d/core/Context3DCore.h"

class EmptyContext3D : public Context3DCore {
public:
    static constexpr int32_t kDriverKind = 23;

    EmptyContext3D(bool invalid, int32_t profile)
        : Context3DCore(profile)
        , m_invalid(invalid)
    {
    }

    void setReadbackSource(int32_t, int32_t, int32_t, int32_t) override { }
    void setReadbackDestination(int32_t, int32_t) override { }
    bool execute() override { return true; }
    Texture2DResource* createTexture(uint32_t width, uint32_t height, uint32_t format,
        bool optimizeForRenderToTexture, int32_t streamingLevels) override;
    CubeTextureResource* createCubeTexture(
        uint32_t size, uint32_t format, bool optimizeForRenderToTexture, int32_t streamingLevels) override;
    TextureResource* createRectangleTexture(uint32_t, uint32_t, uint32_t, bool) override { return nullptr; }
    Program3DResource* createProgram() override;
    IndexBuffer3DResource* createIndexBuffer(int32_t numIndices, int32_t usage) override;
    VertexBuffer3DResource* createVertexBuffer(
        int32_t numVertices, int32_t data32PerVertex, int32_t usage, int32_t instancesPerElement) override;
    bool presentsOnScreen(void*) override { return false; }
    // A disposed Context3D refuses read-back before it gets here.
    bool readBack(void*) override { return false; }
    int32_t driverKind() const override { return kDriverKind; }
    const char* driverInfo() const override { return m_invalid ? "Invalid" : "Empty"; }
    bool isLost() const override { return false; }
    int32_t deviceMaxBackBufferSize() const override { return 2048; }
    int32_t compressedFormatMask() const override { return 0; }

private:
    bool m_invalid;
};
