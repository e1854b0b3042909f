// render/3d/core/Context3DCore.cpp: construction and teardown, limits and
// accounting, the resource registry, the back buffer, the setters and the
// commands. The draw-state rules are in Context3DDrawRules.cpp, the
// render-target cache in Context3DRenderTargets.cpp.
#include "render/3d/core/Context3DCore.h"

#include "player/core/base/PlatformCriticalSection.h"
#include "render/3d/core/IndexBuffer3DResource.h"
#include "render/3d/core/Program3DResource.h"
#include "render/3d/core/TextureFormats.h"
#include "render/3d/core/TextureResource.h"
#include "render/3d/core/VertexBuffer3DResource.h"
#include "render/3d/core/VideoTextureResource.h"
#include "tools/telemetry/Telemetry.h"
#include "tools/telemetry/TelemetryMetrics.h"

#include <algorithm>
#include <cstring>

namespace {

struct KindLimit {
    uint64_t memory;
    uint32_t count;
};

// By resource kind; kind 3 belongs to no resource.
constexpr KindLimit kLimits[Context3DCore::kResourceKinds] = {
    { 0, 0 },
    { 0x20000000, 4096 },
    { 0x10000000, 4096 },
    { 0, 0 },
    { 0x1000000, 4096 },
    { 0x8000000, 4096 },
    { 0x10000000, 4096 },
    { 0x20000000, 4096 },
    { 4, 4 },
};

constexpr int32_t kShaderLevels[7] = { 0, 1, 1, 2, 3, 4, 5 };

template <typename Resource> void rebind(Resource*& slot, Resource* resource)
{
    if (slot == resource)
        return;
    if (resource)
        resource->retain();
    Resource* old = slot;
    slot = resource;
    if (old)
        old->release();
}

} // namespace

ResourceLockScope::ResourceLockScope(const Context3DCore* core)
    : m_lock(core ? core->resourceLock() : nullptr)
{
    if (m_lock)
        m_lock->rawLock();
}

ResourceLockScope::~ResourceLockScope()
{
    if (m_lock)
        m_lock->rawUnlock();
}

Context3DCore::Context3DCore(int32_t profile)
    : m_profile(profile)
    , m_current(&m_state)
{
    for (int32_t k = 0; k < kResourceKinds; ++k) {
        m_memoryLimit[size_t(k)] = kLimits[k].memory;
        m_countLimit[size_t(k)] = kLimits[k].count;
    }
}

Context3DCore::~Context3DCore()
{
    unbindAll();
    processDeferredDeletes(true);
    orphanAllResources();
}

void Context3DCore::unbindAll()
{
    Context3DState& s = m_state;
    rebind(s.program, static_cast<Program3DResource*>(nullptr));
    rebind(s.indexBuffer, static_cast<IndexBuffer3DResource*>(nullptr));
    for (VertexStream& stream : s.streams)
        rebind(stream.buffer, static_cast<VertexBuffer3DResource*>(nullptr));
    for (TextureResource*& t : s.textures)
        rebind(t, static_cast<TextureResource*>(nullptr));
    for (TextureResource*& t : s.vertexTextures)
        rebind(t, static_cast<TextureResource*>(nullptr));
    for (RenderTargetSlot& slot : s.renderTargets)
        rebind(slot.texture, static_cast<TextureResource*>(nullptr));
}

void Context3DCore::applyCapabilityWord(const uint8_t* record)
{
    if (!record)
        return;
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word |= uint64_t(record[4 + i]) << (8 * i);
    auto bit = [word](int n) { return ((word >> n) & 1) != 0; };
    switches.strictTextureFormats = bit(37);
    switches.strictUploads = bit(38);
    switches.configureResetsClears = bit(39);
    switches.reportReadMode = bit(40);
    switches.unmaskedStencilReference = bit(41);
    switches.clearBeforeFirstDraw = bit(44);
}

int32_t Context3DCore::programShaderLevel() const
{
    return m_profile >= 0 && m_profile <= 6 ? kShaderLevels[m_profile] : 1;
}

// --- Back buffer ---------------------------------------------------------------------------

uint32_t Context3DCore::maxBackBufferWidth() const
{
    if (m_maxBackBufferWidthOverride)
        return m_maxBackBufferWidthOverride;
    return std::min<uint32_t>(uint32_t(std::max(deviceMaxBackBufferSize(), 0)), kBackBufferCeiling);
}

uint32_t Context3DCore::maxBackBufferHeight() const
{
    if (m_maxBackBufferHeightOverride)
        return m_maxBackBufferHeightOverride;
    return std::min<uint32_t>(uint32_t(std::max(deviceMaxBackBufferSize(), 0)), kBackBufferCeiling);
}

void Context3DCore::setMaxBackBufferWidth(uint32_t v)
{
    const uint32_t device
        = std::min<uint32_t>(uint32_t(std::max(deviceMaxBackBufferSize(), 0)), kBackBufferCeiling);
    m_maxBackBufferWidthOverride = v < 32 ? 32 : std::min(v, device);
}

void Context3DCore::setMaxBackBufferHeight(uint32_t v)
{
    const uint32_t device
        = std::min<uint32_t>(uint32_t(std::max(deviceMaxBackBufferSize(), 0)), kBackBufferCeiling);
    m_maxBackBufferHeightOverride = v < 32 ? 32 : std::min(v, device);
}

bool Context3DCore::configureBackBuffer(
    uint32_t width, uint32_t height, uint32_t antiAlias, bool depthAndStencil, const Context3DScale& scale)
{
    TargetDescription& bb = m_state.backBuffer;
    // The same parameters again change nothing (the clears survive).
    if (maxBackBufferWidth() >= width && maxBackBufferHeight() >= height && bb.width == width
        && bb.height == height && bb.antiAlias == antiAlias && bb.depthAndStencil == uint8_t(depthAndStencil))
        return true;
    // A refused size leaves the back buffer unconfigured.
    bb = {};
    if (width < 32 || width > maxBackBufferWidth() || height < 32 || height > maxBackBufferHeight()
        || antiAlias > 8)
        return false;
    // Content that asks for it clears again after a new configuration.
    if (switches.configureResetsClears)
        m_clearedBackBuffer = 0;
    // The new back buffer's description.
    bb.width = width;
    bb.height = height;
    bb.antiAlias = uint8_t(antiAlias);
    bb.depthAndStencil = uint8_t(depthAndStencil);
    bb.contentScale = scale.contentScale;
    bb.zoomScale = scale.zoomScale;
    if (!m_state.renderTargets[0].texture)
        m_state.target = bb;
    return true;
}

// --- Setters ---------------------------------------------------------------------------------

bool Context3DCore::setRenderToTexture(TextureResource* texture, bool enableDepthAndStencil,
    int32_t surfaceSelector, uint32_t antiAlias, int32_t slot)
{
    if (slot < 0 || slot > 3 || !m_current)
        return false;
    Context3DState& s = *m_current;
    RenderTargetSlot& rt = s.renderTargets[size_t(slot)];
    // A non-renderable texture is bound anyway and refused at the draw.
    if (texture) {
        if (texture->context() != this || !texture->isValid())
            return false;
        if (textureFormatInfo(texture->format).renderable) {
            if (!texture->prepareRenderTarget(1, 0, surfaceSelector, int32_t(antiAlias), slot))
                return false;
        }
        texture->waitUntilUnused();
    }
    // The same target as before changes nothing.
    if (texture && rt.texture == texture && rt.enableDepthAndStencil == uint8_t(enableDepthAndStencil)
        && rt.surfaceSelector == surfaceSelector && rt.antiAlias == uint8_t(antiAlias) && rt.scaleX == 1.0f
        && rt.scaleY == 1.0f)
        return true;
    // Content cleared into the old targets counts as rendered.
    if (rt.texture) {
        if (m_clearedTextureTarget != 0) {
            for (int32_t i = 0; i < renderTargetSlots(); ++i) {
                const RenderTargetSlot& other = s.renderTargets[size_t(i)];
                if (other.texture)
                    other.texture->markRendered(other.surfaceSelector);
            }
            m_clearedTextureTarget = 0;
        }
        rebind(rt.texture, static_cast<TextureResource*>(nullptr));
        rt = {};
        if (slot == 0)
            s.target = s.backBuffer;
    }
    if (!texture)
        return true;
    // The size by kind.
    uint32_t w = 0, h = 0;
    switch (texture->kind()) {
    case kResourceTexture:
    case kResourceRectangleTexture:
        w = texture->width;
        h = texture->height;
        break;
    case kResourceCubeTexture:
        w = h = texture->width;
        break;
    default:
        return false;
    }
    if (w == 0 || h == 0)
        return false;
    rebind(rt.texture, texture);
    rt.surfaceSelector = surfaceSelector;
    rt.width = w;
    rt.height = h;
    rt.enableDepthAndStencil = uint8_t(enableDepthAndStencil);
    rt.antiAlias = uint8_t(antiAlias);
    rt.scaleX = rt.scaleY = 1.0f;
    if (slot == 0) {
        s.target.width = w;
        s.target.height = h;
        s.target.depthAndStencil = rt.enableDepthAndStencil;
        s.target.antiAlias = rt.antiAlias;
        s.target.contentScale = s.target.zoomScale = 1.0f;
    }
    return true;
}

bool Context3DCore::setCulling(uint32_t face)
{
    m_current->culling = face;
    return true;
}

bool Context3DCore::setFillMode(uint32_t mode)
{
    m_current->fillMode = mode;
    return true;
}

bool Context3DCore::setDepthTest(bool depthMask, uint32_t compareMode)
{
    m_current->writeMask = depthMask ? (m_current->writeMask | 0x10) : (m_current->writeMask & ~0x10u);
    m_current->depthCompare = compareMode;
    return true;
}

bool Context3DCore::setScissorRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_current->scissor = { x, y, width, height };
    return true;
}

bool Context3DCore::setVertexBufferAt(uint32_t index, VertexBuffer3DResource* buffer, int32_t bufferOffset,
    uint32_t format, tvmplus::Toplevel* toplevel)
{
    if (index > 15) {
        if (toplevel)
            Context3DError::range(2006).raise(toplevel);
        return false;
    }
    VertexStream& stream = m_current->streams[index];
    rebind(stream.buffer, buffer);
    stream.byteOffset = int32_t(uint32_t(bufferOffset) * 4);
    stream.format = buffer ? format : 0;
    return true;
}

bool Context3DCore::setColorMask(bool red, bool green, bool blue, bool alpha)
{
    const uint32_t bits = (red ? 1u : 0u) | (green ? 2u : 0u) | (blue ? 4u : 0u) | (alpha ? 8u : 0u);
    m_current->writeMask = (m_current->writeMask & 0x10) | bits;
    return true;
}

bool Context3DCore::setBlendFactors(uint32_t source, uint32_t destination)
{
    m_current->blendSource = source;
    m_current->blendDestination = destination;
    return true;
}

bool Context3DCore::setStencilReferenceValue(uint32_t reference, uint32_t readMask, uint32_t writeMask)
{
    Context3DState& s = *m_current;
    s.stencilWriteMask = uint8_t(writeMask);
    s.stencilReadMask = uint8_t(readMask);
    s.stencilReference
        = uint8_t(switches.unmaskedStencilReference ? reference & 0xFF : reference & readMask & 0xFF);
    return true;
}

bool Context3DCore::setStencilActions(
    uint32_t face, uint32_t compareMode, uint32_t bothPass, uint32_t depthFail, uint32_t depthPassStencilFail)
{
    if (face == 0)
        return false;
    const StencilSettings settings { compareMode, bothPass, depthFail, depthPassStencilFail };
    if (face == 2 || face == 3)
        m_current->stencilBack = settings;
    if (face == 1 || face == 3)
        m_current->stencilFront = settings;
    return true;
}

bool Context3DCore::setSamplerStateAt(
    uint32_t sampler, uint32_t wrap, uint32_t filter, uint32_t mipFilter, tvmplus::Toplevel* toplevel)
{
    if (sampler > 15) {
        if (toplevel)
            Context3DError::range(2006).raise(toplevel);
        return false;
    }
    auto write = [&](uint64_t& d) {
        d = (d & ~sampler::kStateFields) | (uint64_t(wrap & 0xF) << 52) | (uint64_t(mipFilter & 0xF) << 56)
            | (uint64_t(filter & 0xF) << 60);
    };
    write(m_current->samplers[sampler]);
    if (m_profile == 6 && sampler <= 3)
        write(m_current->vertexSamplers[sampler]);
    return true;
}

bool Context3DCore::setTextureAt(uint32_t sampler, TextureResource* texture, tvmplus::Toplevel* toplevel)
{
    if (sampler > 15) {
        if (toplevel)
            Context3DError::range(2006).raise(toplevel);
        return false;
    }
    rebind(m_current->textures[sampler], texture);
    if (m_profile == 6 && sampler <= 3)
        rebind(m_current->vertexTextures[sampler], texture);
    return true;
}

bool Context3DCore::setProgram(Program3DResource* program)
{
    Context3DState& s = *m_current;
    if (s.program != program) {
        rebind(s.program, program);
        if (program)
            programChanged();
    }
    if (!s.program)
        return true;
    // The program's declarations replace the sampler state, unless a
    // declaration asks to keep what script code set.
    auto refresh = [](uint64_t& slot, uint64_t declared) {
        if (sampler::registerType(declared) != sampler::kSamplerType) {
            slot &= ~(uint64_t(0xF) << 32);
            return;
        }
        if (sampler::special(declared) & sampler::kIgnoreSamplerFlag)
            slot = (declared & ~sampler::kStateFields) | (slot & sampler::kStateFields);
        else
            slot = declared;
    };
    for (size_t k = 0; k < 16; ++k)
        refresh(s.samplers[k], s.program->fragmentUsage.samplers[k]);
    for (size_t k = 0; k < 4; ++k)
        refresh(s.vertexSamplers[k], s.program->vertexUsage.vertexSamplers[k]);
    return true;
}

template <typename Number>
bool Context3DCore::setConstants(uint32_t programType, int32_t firstRegister, const Number* values,
    int32_t registerCount, tvmplus::Toplevel* toplevel)
{
    if (programType > 1 || !values)
        return false;
    const int32_t registers = programType == 0 ? kVertexConstantRegisters : kFragmentConstantRegisters;
    if (firstRegister < 0 || registerCount < 0 || int64_t(firstRegister) + registerCount > registers) {
        if (toplevel)
            Context3DError::range(2006).raise(toplevel);
        return false;
    }
    float* out = (programType == 0 ? m_current->vertexConstants.data() : m_current->fragmentConstants.data())
        + size_t(firstRegister) * 4;
    for (size_t i = 0; i < size_t(registerCount) * 4; ++i)
        out[i] = float(values[i]);
    return true;
}

bool Context3DCore::setProgramConstantsFromDoubles(uint32_t programType, int32_t firstRegister,
    const double* numbers, int32_t registerCount, tvmplus::Toplevel* toplevel)
{
    return setConstants(programType, firstRegister, numbers, registerCount, toplevel);
}

bool Context3DCore::setProgramConstantsFromFloats(uint32_t programType, int32_t firstRegister,
    const float* floats, int32_t registerCount, tvmplus::Toplevel* toplevel)
{
    return setConstants(programType, firstRegister, floats, registerCount, toplevel);
}

// --- Commands --------------------------------------------------------------------------------

bool Context3DCore::clear(uint8_t stencil, uint32_t mask, bool /*synchronous*/, float red, float green,
    float blue, float alpha, float depth)
{
    Context3DState& s = *m_current;
    s.command = kCommandClear;
    s.clearColor = { red, green, blue, alpha };
    s.clearDepth = depth;
    s.clearStencil = stencil;
    s.clearMask = uint8_t(mask);
    rebind(s.indexBuffer, static_cast<IndexBuffer3DResource*>(nullptr));
    for (RenderTargetSlot& rt : s.renderTargets)
        if (rt.texture)
            rt.texture->cleared = rt.texture->everCleared = true;
    return submit();
}

bool Context3DCore::draw(IndexBuffer3DResource* indexBuffer, int32_t triangleCount, int32_t firstIndex,
    bool /*synchronous*/, int32_t instanceCount, bool instanced)
{
    Context3DState& s = *m_current;
    s.instanced = instanced ? 1 : 0;
    s.instanceCount = instanceCount;
    s.command = kCommandDraw;
    if (!indexBuffer) {
        rebind(s.indexBuffer, static_cast<IndexBuffer3DResource*>(nullptr));
        return false;
    }
    rebind(s.indexBuffer, indexBuffer);
    s.firstIndex = firstIndex;
    s.triangleCount = triangleCount == -1 ? indexBuffer->numIndices / 3 : triangleCount;
    if (!canDraw())
        return false;
    return submit();
}

bool Context3DCore::submit()
{
    // Restored on the way out, also when execute() raises a script error.
    struct Restore {
        Context3DCore& core;
        ~Restore()
        {
            core.m_current = &core.m_state;
            core.m_executing = nullptr;
        }
    } restore { *this };
    m_executing = m_current;
    m_current = nullptr;
    return execute();
}

bool Context3DCore::countDrawCall()
{
    if (m_drawCalls >= m_maxDrawCalls)
        return false;
    ++m_drawCalls;
    return true;
}

void Context3DCore::present(bool errorChecking, tvmplus::Toplevel* toplevel, bool& firstPresentAfterClear)
{
    if (!toplevel)
        return;
    // Back to the back buffer, with every pending upload and deletion done.
    for (int32_t slot = 0; slot < 4; ++slot)
        setRenderToTexture(nullptr, false, 0, 0, slot);
    waitForPendingWork();
    processDeferredDeletes(false);
    // A present without a clear of the back buffer since the last is refused.
    if (m_clearedBackBuffer & kClearColor) {
        firstPresentAfterClear = !m_presenting;
        m_presenting = true;
    } else {
        m_presenting = false;
        firstPresentAfterClear = false;
        if (errorChecking)
            Context3DError::error(3692).raise(toplevel);
    }
    // The present counted for telemetry.
    if (m_telemetry && m_telemetry->isEnabled())
        m_telemetry->writeValue(".rend.gopherel.present", m_presentCount);
    ++m_presentCount;
    present();
    m_drawCalls = 0;
    m_clearedBackBuffer = m_clearedTextureTarget = 0;
}

// --- Resources -------------------------------------------------------------------------------

bool Context3DCore::reserveResource(uint32_t kind, uint64_t bytes)
{
    if (kind >= kResourceKinds)
        return false;
    if (m_countUsed[kind] >= m_countLimit[kind] || m_memoryUsed[kind] + bytes > m_memoryLimit[kind]
        || m_memoryUsed[kind] + bytes < bytes)
        return false;
    ++m_countUsed[kind];
    m_memoryUsed[kind] += bytes;
    return true;
}

void Context3DCore::releaseResource(uint32_t kind, uint64_t bytes)
{
    if (kind >= kResourceKinds)
        return;
    m_countUsed[kind] -= m_countUsed[kind] ? 1 : 0;
    m_memoryUsed[kind] -= std::min(bytes, m_memoryUsed[kind]);
}

void Context3DCore::addCompressedTextureBytes(uint32_t index, uint64_t bytes)
{
    if (index >= 3)
        return;
    ++m_compressedCount[index];
    m_compressedMemory[index] += bytes;
}

void Context3DCore::releaseCompressedTextureBytes(uint32_t index, uint64_t bytes)
{
    if (index >= 3)
        return;
    m_compressedCount[index] -= m_compressedCount[index] ? 1 : 0;
    m_compressedMemory[index] -= std::min(bytes, m_compressedMemory[index]);
}

namespace {

// What a resource metric reads: the draw calls, a kind's count or size, or
// the count or size of one family of compressed textures.
enum class MetricSource : uint8_t { DrawCalls, Count, Memory, CompressedCount, CompressedMemory };

struct ResourceMetric {
    uint32_t id;
    const char* name;
    MetricSource source;
    uint32_t index; // the resource kind, or the compressed family
};

// In the order the profiler expects them.
constexpr ResourceMetric kResourceMetrics[] = {
    { 20, ".3d.resource.drawCalls", MetricSource::DrawCalls, 0 },
    { 21, ".3d.resource.count.texture", MetricSource::Count, kResourceTexture },
    { 30, ".3d.resource.mem.texture", MetricSource::Memory, kResourceTexture },
    { 24, ".3d.resource.count.cubetexture", MetricSource::Count, kResourceCubeTexture },
    { 32, ".3d.resource.mem.cubetexture", MetricSource::Memory, kResourceCubeTexture },
    { 25, ".3d.resource.count.program", MetricSource::Count, kResourceProgram },
    { 34, ".3d.resource.mem.program", MetricSource::Memory, kResourceProgram },
    { 26, ".3d.resource.count.indexbuffer", MetricSource::Count, kResourceIndexBuffer },
    { 35, ".3d.resource.mem.indexbuffer", MetricSource::Memory, kResourceIndexBuffer },
    { 27, ".3d.resource.count.vertexbuffer", MetricSource::Count, kResourceVertexBuffer },
    { 36, ".3d.resource.mem.vertexbuffer", MetricSource::Memory, kResourceVertexBuffer },
    { 22, ".3d.resource.count.texture.compressed", MetricSource::CompressedCount, 0 },
    { 31, ".3d.resource.mem.texture.compressed", MetricSource::CompressedMemory, 0 },
    { 23, ".3d.resource.count.cubetexture.compressed", MetricSource::CompressedCount, 1 },
    { 33, ".3d.resource.mem.cubetexture.compressed", MetricSource::CompressedMemory, 1 },
    { 28, ".3d.resource.count.rectangletexture", MetricSource::Count, kResourceRectangleTexture },
    { 37, ".3d.resource.mem.rectangletexture", MetricSource::Memory, kResourceRectangleTexture },
    { 29, ".3d.resource.count.rectangletexture.compressed", MetricSource::CompressedCount, 2 },
    { 38, ".3d.resource.mem.rectangletexture.compressed", MetricSource::CompressedMemory, 2 },
};

} // namespace

void Context3DCore::writeResourceMetrics()
{
    if (!m_metrics || !m_metrics->session().isEnabled())
        return;
    for (const ResourceMetric& m : kResourceMetrics) {
        uint64_t value = 0;
        switch (m.source) {
        case MetricSource::DrawCalls:
            value = m_drawCalls;
            break;
        case MetricSource::Count:
            value = m_countUsed[m.index];
            break;
        case MetricSource::Memory:
            value = m_memoryUsed[m.index];
            break;
        case MetricSource::CompressedCount:
            value = m_compressedCount[m.index];
            break;
        case MetricSource::CompressedMemory:
            value = m_compressedMemory[m.index];
            break;
        }
        m_metrics->writeIfChanged(m.id, m.name, value);
    }
}

double Context3DCore::totalGPUMemory() const
{
    uint64_t sum = 0;
    for (size_t k = 0; k < 8; ++k)
        sum += m_memoryUsed[k];
    return double(sum);
}

void Context3DCore::addResource(Context3DResource* resource)
{
    if (m_resources.capacity() == 0)
        m_resources.reserve(16);
    m_resources.push_back(resource);
}

void Context3DCore::removeResource(Context3DResource* resource)
{
    auto it = std::find(m_resources.begin(), m_resources.end(), resource);
    if (it != m_resources.end())
        m_resources.erase(it);
}

void Context3DCore::orphanAllResources()
{
    while (!m_resources.empty()) {
        Context3DResource* resource = m_resources.back();
        m_resources.pop_back();
        resource->orphan();
    }
}

void Context3DCore::processDeferredDeletes(bool force)
{
    for (size_t i = 0; i < m_deferredDeletes.size();) {
        Context3DResource* resource = m_deferredDeletes[i];
        if (!force && resource->attachmentCount() != 0) {
            ++i;
            continue;
        }
        m_deferredDeletes[i] = m_deferredDeletes.back();
        m_deferredDeletes.pop_back();
        delete resource;
    }
}

uint32_t Context3DCore::nextResourceId()
{
    m_nextResourceId = m_nextResourceId >= 0xFFFFFFFEu ? 1 : m_nextResourceId + 1;
    return m_nextResourceId;
}

// --- For the back end ------------------------------------------------------------------------

void Context3DCore::noteCleared(const Context3DState& record)
{
    if (record.renderTargets[0].texture)
        m_clearedTextureTarget |= record.clearMask;
    else
        m_clearedBackBuffer |= record.clearMask;
}

bool Context3DCore::isNoOpDraw(const Context3DState& record) const
{
    if (record.command == kCommandClear)
        return record.clearMask == 0;
    return record.culling == 3 || (record.writeMask == 0 && stencilWriteFaces(record) == 0)
        || record.triangleCount == 0;
}

uint32_t Context3DCore::stencilWriteFaces(const Context3DState& record) const
{
    if (!record.target.depthAndStencil)
        return 0;
    if (!(record.stencilBack == record.stencilFront) && record.culling != 1) {
        if (record.culling == 2)
            return record.stencilFront.any() ? 2 : 0;
        return 3;
    }
    return record.stencilBack.any() ? 1 : 0;
}

bool Context3DCore::needsLevelZeroOnly(uint64_t descriptor)
{
    return sampler::mipFilter(descriptor) == 0 && sampler::lodBias(descriptor) == 0
        && sampler::dimension(descriptor) != 1;
}

void Context3DCore::updateVideoTextures(int32_t frame)
{
    for (TextureResource* texture : m_state.textures)
        if (texture && texture->kind() == kResourceVideoTexture)
            static_cast<VideoTextureResource*>(texture)->takeFrame(frame);
}
