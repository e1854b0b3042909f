// render/3d/core/Context3DDrawRules.cpp: the rules a draw, a clear or a
// read-back must satisfy, checked in a fixed order so that the first
// broken rule is the error script code sees.
#include "render/3d/core/Context3DCore.h"

#include "render/3d/core/IndexBuffer3DResource.h"
#include "render/3d/core/Program3DResource.h"
#include "render/3d/core/TextureFormats.h"
#include "render/3d/core/TextureResource.h"
#include "render/3d/core/VertexBuffer3DResource.h"

namespace {

// Element sizes of the vertex stream formats.
uint32_t elementSize(uint32_t format)
{
    // An unlisted format, including 0 for an unset stream, has size 0, so the bounds check in
    // findStreamError then tests the offset alone.
    switch (format) {
    case 16:
        return 4;
    case 32:
        return 8;
    case 48:
        return 12;
    case 64:
        return 16;
    case 65:
        return 4;
    default:
        return 0;
    }
}

bool declared(uint64_t descriptor)
{
    // A zero descriptor has register type 0, so an untouched slot of the zero-filled sampler
    // arrays counts as undeclared.
    return sampler::registerType(descriptor) == sampler::kSamplerType;
}

// The descriptor without register number and LOD bias (and the filter).
uint64_t sharedPart(uint64_t d, bool withoutFilter)
{
    // Bits 0 to 15 hold the register number and 16 to 23 the LOD bias, so samplers that differ
    // only there compare equal; bits 60 to 63 hold the filter.
    d &= ~uint64_t(0xFFFFFF);
    if (withoutFilter)
        d &= ~(uint64_t(0xF) << 60);
    return d;
}

} // namespace

bool Context3DCore::ownsValid(const Context3DResource* resource) const
{
    // Null, another context's resource and an orphan, whose context is null, all fail before
    // isValid is asked.
    return resource && resource->context() == this && resource->isValid();
}

// Walks the slots upward, so slot 0 has passed its own format test before a later slot is compared
// with it. With no texture bound there is no error.
Context3DError Context3DCore::findRenderTargetError(const Context3DState& record) const
{
    const RenderTargetSlot& first = record.renderTargets[0];
    for (size_t i = 0; i < 4; ++i) {
        const RenderTargetSlot& rt = record.renderTargets[i];
        if (!rt.texture)
            continue;
        if (!textureFormatInfo(rt.texture->format).renderable)
            return Context3DError::error(3746);
        if (i == 0)
            continue;
        // Tested before slot 0 is looked at, so a low profile is reported even when slot 0 is
        // empty; the content version only picks the id.
        if (m_profile <= 2)
            return Context3DError::error(m_contentVersion >= 30 ? 3779 : 3724);
        if (!first.texture)
            return Context3DError::error(3728);
        // Formats are compared by bytes per unit, so different formats with equal units may be
        // mixed.
        if (rt.width != first.width || rt.height != first.height
            || rt.enableDepthAndStencil != first.enableDepthAndStencil || rt.antiAlias != first.antiAlias
            || rt.scaleX != first.scaleX || rt.scaleY != first.scaleY
            || textureFormatInfo(rt.texture->format).bytesPerUnit
                != textureFormatInfo(first.texture->format).bytesPerUnit
            || rt.texture->optimizeForRenderToTexture != first.texture->optimizeForRenderToTexture)
            return Context3DError::error(3729);
        for (size_t j = 0; j < i; ++j) {
            const RenderTargetSlot& earlier = record.renderTargets[j];
            // One texture may fill two slots if the surfaces differ, such as faces 0 and 1 of a
            // cube texture.
            if (earlier.texture == rt.texture && earlier.surfaceSelector == rt.surfaceSelector)
                return Context3DError::error(3730);
        }
    }
    return {};
}

// Slot 0 decides what is judged: with a texture there, either each texture's own flags
// (clearBeforeFirstDraw on) or m_clearedTextureTarget; without one, m_clearedBackBuffer.
Context3DError Context3DCore::findClearError(const Context3DState& record) const
{
    const RenderTargetSlot& first = record.renderTargets[0];
    if (first.texture && switches.clearBeforeFirstDraw) {
        for (const RenderTargetSlot& rt : record.renderTargets)
            if (rt.texture && !rt.texture->everCleared && !rt.texture->hasBaseLevel())
                return Context3DError::error(3777);
        return {};
    }
    if (first.texture) {
        if (m_profile < 3)
            return {};
        // With depth and stencil enabled, needed is 1 | 2 | 4 = 7. A mask of 1, colour only, gives
        // 1 & 7 = 1 and so 3692; without them needed is 1 and that mask passes.
        const uint32_t needed = kClearColor | (first.enableDepthAndStencil ? kClearDepth | kClearStencil : 0);
        return (m_clearedTextureTarget & needed) == needed ? Context3DError {} : Context3DError::error(3692);
    }
    const uint32_t needed
        = kClearColor | (record.backBuffer.depthAndStencil ? kClearDepth | kClearStencil : 0);
    return (m_clearedBackBuffer & needed) == needed ? Context3DError {} : Context3DError::error(3692);
}

// Tests ownership first, then dimension, mipmaps and wrap by texture kind, then the read format.
// An undeclared sampler matches anything, even null, so callers can pass every register. The
// raising flag only affects which id a read-format mismatch gets.
Context3DError Context3DCore::matchSampler(uint64_t d, TextureResource* texture, bool raising) const
{
    if (!declared(d))
        return {};
    const int64_t number = sampler::registerNumber(d);
    if (!ownsValid(texture))
        return Context3DError::error(3663, number);
    const uint32_t dimension = sampler::dimension(d);
    const bool clamp = sampler::wrap(d) == 0;
    // A nonzero LOD bias counts as mipmap use even when the mip filter is 0.
    const bool noMip = sampler::mipFilter(d) == 0 && sampler::lodBias(d) == 0;
    Context3DError noMatch = Context3DError::error(3606, number);
    switch (texture->kind()) {
    case kResourceTexture:
        if (dimension != 0)
            return Context3DError::error(3754);
        break;
    case kResourceCubeTexture:
        if (dimension != 1)
            return Context3DError::error(3754);
        if (!clamp)
            return Context3DError::error(3753);
        break;
    case kResourceRectangleTexture:
        if (dimension != 0)
            return Context3DError::error(3754);
        if (!noMip)
            return Context3DError::error(3755);
        if (!clamp)
            return Context3DError::error(3753);
        break;
    case kResourceVideoTexture:
        if (dimension != 0)
            return noMatch;
        if (!noMip)
            return Context3DError::error(3778);
        if (!clamp)
            return Context3DError::error(3753);
        break;
    default:
        return noMatch;
    }
    if (!switches.strictTextureFormats
        || sampler::readFormat(d) == textureFormatInfo(texture->format).readFormat)
        return {};
    if (raising && switches.reportReadMode)
        return Context3DError::error(3763, number);
    return noMatch;
}

// Dereferences record.program unchecked, so findDrawStateError tests the program first. Vertex
// samplers are checked before the others, which settles whose error is seen when both are wrong.
Context3DError Context3DCore::findSamplerError(const Context3DState& record) const
{
    const Program3DResource& program = *record.program;
    // Bound textures must be usable and read by some program.
    for (size_t k = 0; k < 16; ++k) {
        TextureResource* t = record.textures[k];
        if (!t)
            continue;
        if (!ownsValid(t))
            return Context3DError::error(3605, int64_t(k));
        const bool used = declared(program.fragmentUsage.samplers[k])
            || (k < 4 && declared(program.vertexUsage.vertexSamplers[k]));
        if (!used)
            return Context3DError::error(3697, int64_t(k));
    }
    // Each used sampler matches its texture, which holds what it reads.
    auto check = [&](uint64_t d, TextureResource* t) -> Context3DError {
        // A declared sampler with a null texture already fails here with 3663.
        if (Context3DError e = matchSampler(d, t, true))
            return e;
        if (!declared(d) || !t)
            return {};
        // A streaming texture may lack some levels, but a sampler without a mip filter reads level
        // 0, which must then be present.
        if (t->streamingLevels > 0 && sampler::mipFilter(d) == 0 && !t->hasBaseLevel())
            return Context3DError::error(3713);
        // The level-zero shortcut applies to dimension 0 only; a cube sampler always asks for the
        // full test.
        if (!t->isComplete(needsLevelZeroOnly(d) && sampler::dimension(d) == 0))
            return Context3DError::error(3700);
        return {};
    };
    for (size_t l = 0; l < 4; ++l)
        if (Context3DError e = check(record.vertexSamplers[l], record.vertexTextures[l]))
            return e;
    for (size_t j = 0; j < 16; ++j)
        if (Context3DError e = check(record.samplers[j], record.textures[j]))
            return e;
    // One texture on two samplers is read the same way by both.
    auto effective = [&](size_t k, bool& vertex) {
        vertex = k < 4 && !declared(record.samplers[k]) && declared(record.vertexSamplers[k]);
        return vertex ? record.vertexSamplers[k] : record.samplers[k];
    };
    for (size_t k = 1; k < 16; ++k) {
        if (!record.textures[k])
            continue;
        for (size_t j = 0; j < k; ++j) {
            if (record.textures[j] != record.textures[k])
                continue;
            bool vk = false, vj = false;
            const uint64_t dk = effective(k, vk), dj = effective(j, vj);
            // The filter is left out of the comparison as soon as one of the two descriptors comes
            // from the vertex samplers.
            if (sharedPart(dk, vk || vj) != sharedPart(dj, vk || vj))
                return Context3DError::error(3695, int64_t(k), int64_t(j));
        }
    }
    for (size_t l = 0; l < 4; ++l) {
        if (!record.vertexTextures[l] || !declared(record.samplers[l]) || !declared(record.vertexSamplers[l]))
            continue;
        if (sharedPart(record.samplers[l], true) != sharedPart(record.vertexSamplers[l], true))
            return Context3DError::error(3695, int64_t(l), int64_t(l));
    }
    return {};
}

// Needs a non-null program and index buffer in the record. Per stream, the first broken rule wins:
// binding, ownership, element count, uploads, then byte range.
Context3DError Context3DCore::findStreamError(const Context3DState& record) const
{
    const Program3DResource& program = *record.program;
    // The lowest stream with a format steps per vertex.
    for (size_t w = 0; w < 16; ++w) {
        const VertexStream& s = record.streams[w];
        if (s.format == 0)
            continue;
        // Only the first stream with a format is tested; the break leaves later ones free to step
        // per instance.
        if (s.buffer && s.buffer->instancesPerElement != 0)
            return Context3DError::error(3792, int64_t(w));
        break;
    }
    // Each stream the vertex program reads has a buffer with room for every index drawn.
    const IndexBuffer3DResource& indices = *record.indexBuffer;
    for (size_t w = 0; w < 16; ++w) {
        const VertexStream& s = record.streams[w];
        const bool read = program.vertexUsage.attributesRead[w] != 0;
        const auto stream = int64_t(w);
        if (!s.buffer) {
            if (read && !acceptsUnsetStream(int32_t(w)))
                return Context3DError::error(3611, stream);
            continue;
        }
        // Binding is strict both ways: a buffer the program does not read is refused too.
        if (!read)
            return Context3DError::error(3607, stream);
        if (!ownsValid(s.buffer))
            return Context3DError::error(3608, stream);
        const int32_t f = s.buffer->instancesPerElement;
        // Each element lasts f instances: 10 elements with f = 4 cover 40, so an instanceCount of
        // 41 fails. The product is 64-bit so that it cannot overflow.
        if (f > 0 && int64_t(s.buffer->numVertices) * f < record.instanceCount)
            return Context3DError::error(3785, stream);
        // Indices count from 0, so a maxIndex of 99 needs 100 vertices.
        if (f == 0 && s.buffer->numVertices <= int32_t(indices.maxIndex))
            return Context3DError::range(3609, stream);
        if (!s.buffer->uploads.complete())
            return Context3DError::error(3608, stream);
        // Offset 12 with format 48 ends at byte 24 and fits a vertex of 6 words; offset 16 would
        // end at 28 and fail.
        if (s.byteOffset < 0
            || int64_t(s.byteOffset) + elementSize(s.format) > int64_t(s.buffer->data32PerVertex) * 4)
            return Context3DError::range(3610, stream);
    }
    return {};
}

// The order matters beyond the choice of error: the program and index buffer are checked before
// the steps that dereference them. The record may be changed on the way, in its antiAlias values
// and sampler filters, so the caller must draw from this same record afterwards.
Context3DError Context3DCore::findDrawStateError(Context3DState& record, bool readbackOnly)
{
    // No back buffer: nothing can be drawn.
    if (record.backBuffer.width == 0 || record.backBuffer.height == 0)
        return Context3DError::error(3698);
    // Multiple render targets never antialias.
    bool several = false;
    // Has to run before findRenderTargetError, which compares antiAlias: slots with 2 and 0 become
    // 0 and 0 and no longer differ. A texture alone in slot 0 keeps its setting.
    for (size_t i = 1; i < 4; ++i)
        several = several || record.renderTargets[i].texture;
    if (several)
        for (RenderTargetSlot& rt : record.renderTargets)
            if (rt.texture)
                rt.antiAlias = 0;
    if (Context3DError e = findRenderTargetError(record))
        return e;
    // A clear needs nothing more.
    if (record.command == kCommandClear && !readbackOnly)
        return {};
    // The targets must have been cleared.
    if (Context3DError e = findClearError(record))
        return e;
    // A read-back ends here, so it needs neither program nor index buffer.
    if (readbackOnly)
        return {};
    // A program and an index buffer of this context.
    if (!ownsValid(record.program))
        return Context3DError::error(3600);
    if (!ownsValid(record.indexBuffer))
        return Context3DError::error(3601);
    // Counts that fit in 24 bits.
    if (uint32_t(record.triangleCount) > 0xFFFFFF || uint32_t(record.firstIndex) > 0xFFFFFF)
        return Context3DError::error(3602, record.triangleCount, record.firstIndex);
    // An index buffer whose uploads are done.
    const IndexBuffer3DResource& indices = *record.indexBuffer;
    if (!indices.uploads.complete())
        return Context3DError::error(3601);
    // Indices enough for the triangles asked for.
    if (record.firstIndex < 0
        || int64_t(indices.numIndices) < int64_t(record.firstIndex) + 3 * int64_t(record.triangleCount))
        return Context3DError::range(3603, record.triangleCount, record.firstIndex, indices.numIndices);
    // Each target written by the program and not also sampled.
    const Program3DResource& program = *record.program;
    for (size_t i = 0; i < 4; ++i) {
        TextureResource* t = record.renderTargets[i].texture;
        const bool writes = program.fragmentUsage.outputsWritten[i] != 0;
        if (t && t->streamingLevels > 0)
            return Context3DError::error(3712);
        // Slot 0 may be empty while the program writes output 0, because the back buffer then
        // receives it. The other slots have no such fallback, so texture and output must come
        // together.
        if ((t && !writes) || (i > 0 && !t && writes))
            return Context3DError::error(3774);
        if (!t)
            continue;
        for (size_t k = 0; k < 16; ++k)
            if (record.textures[k] == t)
                return Context3DError::error(3604, int64_t(k));
    }
    // A depth output needs a depth buffer.
    if (program.fragmentUsage.depthOutputWritten && !record.target.depthAndStencil)
        return Context3DError::error(3776);
    // The samplers and their textures.
    if (Context3DError e = findSamplerError(record))
        return e;
    // Anisotropic filtering needs mipmaps; without them it reads linear.
    for (uint64_t& d : record.samplers)
        if (declared(d) && sampler::mipFilter(d) == 0 && sampler::filter(d) >= 2 && sampler::filter(d) <= 5)
            d = (d & ~(uint64_t(0xF) << 60)) | (uint64_t(1) << 60);
    // The vertex streams.
    if (Context3DError e = findStreamError(record))
        return e;
    // A scissor that misses the target is refused.
    const std::array<int32_t, 4>& sc = record.scissor;
    // A scissor with no positive width or height skips this test. At x = -10, width 10 ends at 0
    // and is refused, while width 11 leaves one column and passes. The sums are 64-bit so that
    // large values do not wrap.
    if (sc[2] > 0 && sc[3] > 0) {
        const int64_t w = record.target.width, h = record.target.height;
        if (!(int64_t(sc[0]) + sc[2] > 0 && sc[0] < w && int64_t(sc[1]) + sc[3] > 0 && sc[1] < h))
            return Context3DError::error(3706);
    }
    return {};
}

bool Context3DCore::reportDrawStateError(Context3DState& record, tvmplus::Toplevel* toplevel)
{
    // With a null toplevel the failure shows only in the return value.
    const Context3DError e = findDrawStateError(record);
    if (e && toplevel)
        e.raise(toplevel);
    return !e;
}

bool Context3DCore::prepareReadback(tvmplus::Toplevel* toplevel)
{
    // Works on m_state itself, so antiAlias values zeroed for several targets stay zeroed there.
    const Context3DError e = findDrawStateError(m_state, true);
    if (e && toplevel)
        e.raise(toplevel);
    return !e;
}
