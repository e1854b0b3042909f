// render/3d/core/Context3DState.h
//
// Context3DState: the render state that script code sets, as one flat
// record (constants inline, last) so that a clear or a draw is one record
// the back end reads everything from. Every resource it names is counted in
// that resource's reference count while it is named here.
#pragma once

#include <array>
#include <cstdint>

class IndexBuffer3DResource;
class Program3DResource;
class TextureResource;
class VertexBuffer3DResource;

enum Context3DCommand : uint32_t { kCommandDraw = 0, kCommandClear = 1 };

// Clear-mask bits.
constexpr uint32_t kClearColor = 1;
constexpr uint32_t kClearDepth = 2;
constexpr uint32_t kClearStencil = 4;

constexpr int32_t kVertexConstantRegisters = 250;
constexpr int32_t kFragmentConstantRegisters = 200;

struct TargetDescription {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depthAndStencil = 0;
    uint8_t antiAlias = 0;
    float contentScale = 0;
    float zoomScale = 0;
    bool operator==(const TargetDescription&) const = default;
};

struct RenderTargetSlot {
    TextureResource* texture = nullptr;
    int32_t surfaceSelector = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t enableDepthAndStencil = 0;
    uint8_t antiAlias = 0;
    float scaleX = 0;
    float scaleY = 0;
};

struct VertexStream {
    int32_t byteOffset = 0;
    VertexBuffer3DResource* buffer = nullptr;
    uint32_t format = 0;
};

struct StencilSettings {
    uint32_t compareMode = 0;
    uint32_t bothPass = 0;
    uint32_t depthFail = 0;
    uint32_t depthPassStencilFail = 0;
    bool operator==(const StencilSettings&) const = default;
    bool any() const { return compareMode || bothPass || depthFail || depthPassStencilFail; }
};

// Sampler descriptor fields (the KGAL sampler token).
namespace sampler {
inline uint32_t registerType(uint64_t d)
{
    return uint32_t(d >> 32) & 0xF;
}
inline int32_t lodBias(uint64_t d)
{
    return int8_t(uint8_t(d >> 16));
}
inline uint32_t readFormat(uint64_t d)
{
    return uint32_t(d >> 40) & 0xF;
}
inline uint32_t dimension(uint64_t d)
{
    return uint32_t(d >> 44) & 0xF;
}
inline uint32_t special(uint64_t d)
{
    return uint32_t(d >> 48) & 0xF;
}
inline uint32_t wrap(uint64_t d)
{
    return uint32_t(d >> 52) & 0xF;
}
inline uint32_t mipFilter(uint64_t d)
{
    return uint32_t(d >> 56) & 0xF;
}
inline uint32_t filter(uint64_t d)
{
    return uint32_t(d >> 60) & 0xF;
}
inline uint32_t registerNumber(uint64_t d)
{
    return uint32_t(d & 0xFFFF);
}
constexpr uint32_t kSamplerType = 5;
constexpr uint32_t kIgnoreSamplerFlag = 4;
// The wrap, mip-filter and filter fields: what a script's sampler state sets.
constexpr uint64_t kStateFields = 0xFFF0000000000000ull;
} // namespace sampler

struct Context3DState {
    uint32_t command = kCommandDraw;
    IndexBuffer3DResource* indexBuffer = nullptr;
    int32_t firstIndex = 0;
    int32_t triangleCount = 0;
    std::array<float, 4> clearColor {};
    float clearDepth = 0;
    uint8_t clearStencil = 0;
    uint8_t clearMask = 0;
    uint32_t instanced = 0;
    int32_t instanceCount = 0;
    TargetDescription target;
    std::array<RenderTargetSlot, 4> renderTargets {};
    TargetDescription backBuffer;
    std::array<int32_t, 4> scissor {};
    std::array<TextureResource*, 16> textures {};
    std::array<uint64_t, 16> samplers {};
    std::array<TextureResource*, 4> vertexTextures {};
    std::array<uint64_t, 4> vertexSamplers {};
    std::array<VertexStream, 16> streams {};
    Program3DResource* program = nullptr;
    uint32_t blendSource = 1;
    uint32_t blendDestination = 0;
    uint32_t writeMask = 0x1F;
    uint32_t depthCompare = 2;
    uint32_t culling = 0;
    uint32_t fillMode = 0;
    uint8_t stencilReference = 0;
    uint8_t stencilWriteMask = 255;
    uint8_t stencilReadMask = 255;
    StencilSettings stencilBack;
    StencilSettings stencilFront;
    std::array<float, kFragmentConstantRegisters * 4> fragmentConstants {};
    std::array<float, kVertexConstantRegisters * 4> vertexConstants {};
};
