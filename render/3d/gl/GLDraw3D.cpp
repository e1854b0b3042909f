// render/3d/gl/GLDraw3D.cpp
//
// The draw path of GLContext3D: a clear or an indexed triangle draw of the
// core's executing record, carried out at once. Every piece of GL state is
// compared with what the context last issued (GLStateCache) so that a run
// of draws that only changes constants sends only the uniforms and the draw.
#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/core/Program3DResource.h"
#include "render/3d/gl/GLBackBuffer.h"
#include "render/3d/gl/GLBuffers3D.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/GLContextOwnership.h"
#include "render/3d/gl/GLContextScope.h"
#include "render/3d/gl/GLProgram3D.h"
#include "render/3d/gl/GLTextures3D.h"
#include "render/3d/gl/Stage3DGLDevice.h"
#include "render/3d/glsl/GLSLProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr GLenum kBlendFactors[] = { GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
    GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_DST_COLOR };
constexpr GLenum kCompareModes[]
    = { GL_ALWAYS, GL_NEVER, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL, GL_GREATER, GL_NOTEQUAL };
constexpr GLenum kStencilActions[]
    = { GL_KEEP, GL_ZERO, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP, GL_REPLACE };

template <size_t N> GLenum lookUp(const GLenum (&table)[N], uint32_t value)
{
    return value < N ? table[value] : table[0];
}

// The core's sampler record for sampler k: samplers 0 to 3 fall back to
// the vertex program's record when the fragment program declares none.
uint64_t samplerRecord(const Context3DState& record, size_t k)
{
    const uint64_t d = record.samplers[k];
    if (k < 4 && sampler::registerType(d) != sampler::kSamplerType
        && sampler::registerType(record.vertexSamplers[k]) == sampler::kSamplerType)
        return record.vertexSamplers[k];
    return d;
}

GLTextureObject* textureObject(TextureResource* texture)
{
    switch (texture->kind()) {
    case kResourceTexture:
        return &static_cast<GLTexture3D*>(texture)->glObject;
    case kResourceCubeTexture:
        return &static_cast<GLCubeTexture3D*>(texture)->glObject;
    case kResourceRectangleTexture:
        return &static_cast<GLRectangleTexture3D*>(texture)->glObject;
    case kResourceVideoTexture:
        // Sampled only once a picture is in.
        return static_cast<GLVideoTexture3D*>(texture)->textureBinding();
    default:
        return nullptr;
    }
}

GLint minFilter(uint32_t filter, uint32_t mipFilter)
{
    if (filter == 0) {
        if (mipFilter == 1)
            return GL_NEAREST_MIPMAP_NEAREST;
        return mipFilter == 2 ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST;
    }
    if (mipFilter == 1)
        return GL_LINEAR_MIPMAP_NEAREST;
    return mipFilter == 2 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
}

} // namespace

void GLContext3D::GLStateCache::invalidateDrawState()
{
    units.fill(-1);
    unit0Texture = -1;
    blendSource = blendDestination = -1;
    culling = -1;
    depthValid = false;
    stencilMode = -1;
    colorMask = -1;
    program = -1;
    scissorValid = false;
    for (Attribute& a : attributes) {
        a.offset = a.buffer = a.format = -1;
        a.pointerValid = false;
        a.enabled = -1;
    }
    arrayBuffer = elementBuffer = -1;
    flipped = -1;
}

bool GLContext3D::execute()
{
    Context3DState& record = *executing();
    // A draw the state refuses fails; one that draws nothing succeeds.
    if (findDrawStateError(record))
        return false;
    if (isNoOpDraw(record))
        return true;
    // The context made current for the draw.
    GLContextScope scope(m_device, GLContextOwnership::kDraw, this, GLContextOwnership::kResource, this);
    if (scope.beginFailed())
        return false;
    const bool switched = scope.switched();
    // Once the cache is reset the draw holds the record: a draw after a
    //    resource operation leaves the record to that operation, and
    //    without this every later draw would find it so and start afresh.
    if (switched) {
        m_cache.invalidateDrawState();
        GLContextOwnership& owner = m_device->ownershipRecord();
        owner.ownerKind = GLContextOwnership::kDraw;
        owner.owner = this;
    }
    // A draw first lets every video texture it samples take its newest
    // picture; a sampler whose texture changed binds it again.
    if (record.command != kCommandClear)
        for (size_t k = 0; k < 16; ++k) {
            TextureResource* texture = record.textures[k];
            bool unused = false;
            if (texture && texture->kind() == kResourceVideoTexture
                && static_cast<VideoTextureResource*>(texture)->updateFrame(&unused))
                m_cache.units[k] = -1;
        }
    // The target: a texture, the device's surface or the back buffer.
    const bool hasTarget = record.renderTargets[0].texture != nullptr;
    const bool toSurface = !hasTarget && m_device->drawsToSurface();
    if (switched && (hasTarget || !m_device->drawsToSurface()))
        m_cache.framebuffer = -1;
    bool changed = false;
    auto* target = static_cast<GLBackBuffer*>(selectRenderTarget(changed));
    if (!target || !target->bind())
        return false;
    int32_t width = 0;
    int32_t height = 0;
    target->getSize(width, height);
    const bool sizeKnown
        = m_cache.viewportValid && m_cache.viewportWidth == width && m_cache.viewportHeight == height;
    if (toSurface) {
        if (switched || !sizeKnown) {
            gl().glViewport(m_device->viewportX(), m_device->viewportY(), width, height);
            m_cache.viewportWidth = width;
            m_cache.viewportHeight = height;
            m_cache.viewportValid = true;
        }
    } else if (!sizeKnown) {
        gl().glViewport(0, 0, width, height);
        m_cache.viewportWidth = width;
        m_cache.viewportHeight = height;
        m_cache.viewportValid = true;
    }
    if (record.command == kCommandClear)
        executeClear(record, toSurface, width, height);
    else
        executeDraw(record, switched, toSurface, width, height);
    return true;
}

void GLContext3D::executeClear(const Context3DState& record, bool toSurface, int32_t width, int32_t height)
{
    GLbitfield mask = 0;
    const bool depthAndStencil = record.target.depthAndStencil != 0;
    // Without depth and stencil on the target those bits drop.
    if ((record.clearMask & kClearDepth) && depthAndStencil) {
        gl().glClearDepthf(record.clearDepth);
        gl().glDepthMask(GL_TRUE);
        m_cache.depthWrite = true;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((record.clearMask & kClearStencil) && depthAndStencil) {
        gl().glClearStencil(record.clearStencil & 0xFF);
        gl().glStencilMask(0xFF);
        m_cache.stencilWriteMask = 0xFF;
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (record.clearMask & kClearColor) {
        gl().glClearColor(
            record.clearColor[0], record.clearColor[1], record.clearColor[2], record.clearColor[3]);
        gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_cache.colorMask = 0xF;
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // The clear runs with no scissor and no program.
    m_cache.scissor = {};
    m_cache.scissorValid = true;
    m_cache.program = 0;
    gl().glUseProgram(0);
    // On a shared surface only the Stage3D's own viewport is cleared.
    if (toSurface) {
        gl().glEnable(GL_SCISSOR_TEST);
        gl().glScissor(m_device->viewportX(), m_device->viewportY(), width, height);
    } else {
        gl().glDisable(GL_SCISSOR_TEST);
    }
    // The clear itself; the scissor is off again after it.
    gl().glClear(mask);
    gl().glDisable(GL_SCISSOR_TEST);
    noteCleared(record);
}

void GLContext3D::executeDraw(
    const Context3DState& record, bool switched, bool toSurface, int32_t width, int32_t height)
{
    auto* program = static_cast<GLProgram3D*>(record.program);
    GLSLProgram* linked = program->linkedProgram();
    if (!linked)
        return;
    // The samplers.
    bindSamplers(record);
    // A new program may need the buffers bound again.
    const int64_t programId = int64_t(program->id());
    bool forceRebind = m_rebindBuffersOnProgramChange && m_cache.program != programId;
    // Drawn flipped into textures and the back buffer; culling follows the flip.
    const int32_t flipped = (record.renderTargets[0].texture || !m_device->drawsToSurface()) ? 1 : 0;
    if (flipped != m_cache.flipped) {
        m_cache.flipped = flipped;
        m_cache.culling = -1;
        m_cache.scissorValid = false;
    }
    // Blending.
    if (m_cache.blendSource != int64_t(record.blendSource)
        || m_cache.blendDestination != int64_t(record.blendDestination)) {
        m_cache.blendSource = record.blendSource;
        m_cache.blendDestination = record.blendDestination;
        if (record.blendSource == 1 && record.blendDestination == 0) {
            gl().glDisable(GL_BLEND);
        } else {
            gl().glEnable(GL_BLEND);
            gl().glBlendFunc(
                lookUp(kBlendFactors, record.blendSource), lookUp(kBlendFactors, record.blendDestination));
        }
    }
    // A texture is drawn upside down, so its faces turn round.
    if (m_cache.culling != int64_t(record.culling)) {
        m_cache.culling = record.culling;
        if (record.culling == 0) {
            gl().glDisable(GL_CULL_FACE);
        } else {
            GLenum face = GL_FRONT_AND_BACK;
            if (record.culling == 1)
                face = flipped ? GL_BACK : GL_FRONT;
            else if (record.culling == 2)
                face = flipped ? GL_FRONT : GL_BACK;
            gl().glEnable(GL_CULL_FACE);
            gl().glCullFace(face);
        }
    }
    // The depth test.
    const bool depthTarget = record.target.depthAndStencil != 0;
    const bool depthWrite = (record.writeMask & 0x10) != 0;
    if (!m_cache.depthValid || m_cache.depthCompare != record.depthCompare
        || m_cache.depthTarget != depthTarget || m_cache.depthWrite != depthWrite) {
        m_cache.depthValid = true;
        m_cache.depthCompare = record.depthCompare;
        m_cache.depthTarget = depthTarget;
        m_cache.depthWrite = depthWrite;
        if (depthTarget && (depthWrite || record.depthCompare != 0)) {
            gl().glEnable(GL_DEPTH_TEST);
            gl().glDepthFunc(lookUp(kCompareModes, record.depthCompare));
            gl().glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
        } else {
            gl().glDisable(GL_DEPTH_TEST);
        }
    }
    // The core's stencil mode: 1 the back record on both faces, 2 the
    // front record, 3 each face its own.
    const int32_t stencilMode = int32_t(stencilWriteFaces(record));
    if (stencilMode == 0) {
        if (m_cache.stencilMode != 0) {
            m_cache.stencilMode = 0;
            gl().glDisable(GL_STENCIL_TEST);
        }
    } else if (m_cache.stencilMode != stencilMode || m_cache.stencilWriteMask != record.stencilWriteMask
        || m_cache.stencilReadMask != record.stencilReadMask
        || m_cache.stencilReference != record.stencilReference
        || !(m_cache.stencilFirst == record.stencilBack) || !(m_cache.stencilSecond == record.stencilFront)) {
        m_cache.stencilMode = stencilMode;
        m_cache.stencilWriteMask = record.stencilWriteMask;
        m_cache.stencilReadMask = record.stencilReadMask;
        m_cache.stencilReference = record.stencilReference;
        m_cache.stencilFirst = record.stencilBack;
        m_cache.stencilSecond = record.stencilFront;
        gl().glEnable(GL_STENCIL_TEST);
        gl().glStencilMask(record.stencilWriteMask);
        auto separate = [&](GLenum face, const StencilSettings& s) {
            gl().glStencilFuncSeparate(
                face, lookUp(kCompareModes, s.compareMode), record.stencilReference, record.stencilReadMask);
            gl().glStencilOpSeparate(face, lookUp(kStencilActions, s.depthPassStencilFail),
                lookUp(kStencilActions, s.depthFail), lookUp(kStencilActions, s.bothPass));
        };
        if (stencilMode == 3) {
            // The script's front face is GL's front on the back buffer and
            // GL's back in a texture, as with culling.
            separate(flipped ? GL_BACK : GL_FRONT, record.stencilFront);
            separate(flipped ? GL_FRONT : GL_BACK, record.stencilBack);
        } else {
            const StencilSettings& s = stencilMode == 1 ? record.stencilBack : record.stencilFront;
            gl().glStencilFunc(
                lookUp(kCompareModes, s.compareMode), record.stencilReference, record.stencilReadMask);
            gl().glStencilOp(lookUp(kStencilActions, s.depthPassStencilFail),
                lookUp(kStencilActions, s.depthFail), lookUp(kStencilActions, s.bothPass));
        }
    }
    // The colour mask.
    const int32_t colorMask = int32_t(record.writeMask & 0xF);
    if (m_cache.colorMask != colorMask) {
        m_cache.colorMask = colorMask;
        gl().glColorMask(
            (colorMask & 1) != 0, (colorMask & 2) != 0, (colorMask & 4) != 0, (colorMask & 8) != 0);
    }
    // The vertex streams.
    setUpAttributes(record, switched, forceRebind);
    // The program.
    if (m_cache.program != programId) {
        m_cache.program = programId;
        linked->use();
    }
    // The constants.
    uploadConstants(record, *linked);
    // The flip the vertex program applies.
    const std::vector<GLint>& uniforms = linked->kgalUniforms();
    if (!uniforms.empty() && uniforms[453] != -1) {
        const float flip = flipped ? -1.0f : 1.0f;
        if (linked->lastUploaded().flip != flip) {
            linked->lastUploaded().flip = flip;
            gl().glUniform1f(uniforms[453], flip);
        }
    }
    // The scissor.
    applyScissor(record, toSurface, width, height);
    // The indices: from their buffer object or from memory.
    auto* indices = static_cast<GLIndexBuffer3D*>(record.indexBuffer);
    const GLBufferStorage& storage = indices->storage();
    const void* pointer;
    if (storage.usesBufferObject()) {
        if (m_cache.elementBuffer != int64_t(storage.bufferName())) {
            gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, storage.bufferName());
            m_cache.elementBuffer = storage.bufferName();
        }
        indices->flushPending();
        pointer = reinterpret_cast<const void*>(uintptr_t(record.firstIndex) * 2);
    } else {
        pointer = storage.memory() + size_t(record.firstIndex) * 2;
    }
    // The draw.
    const GLsizei count = GLsizei(record.triangleCount) * 3;
    if (record.instanced)
        gl().glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, pointer, record.instanceCount);
    else
        gl().glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, pointer);
}

void GLContext3D::bindSamplers(const Context3DState& record)
{
    // A texture upload binds on unit 0 behind the draw path's back.
    if (m_cache.unit0Texture == -1)
        m_cache.units[0] = -1;
    // First pass: mipmaps of textures drawn into since they were last made.
    for (size_t k = 0; k < 16; ++k) {
        TextureResource* texture = record.textures[k];
        uint32_t* stale = nullptr;
        if (texture && texture->kind() == kResourceTexture)
            stale = &static_cast<GLTexture3D*>(texture)->rendered;
        else if (texture && texture->kind() == kResourceCubeTexture)
            stale = &static_cast<GLCubeTexture3D*>(texture)->renderedFaces;
        if (!stale || !*stale || Context3DCore::needsLevelZeroOnly(samplerRecord(record, k)))
            continue;
        const GLTextureObject& t = *textureObject(texture);
        gl().glActiveTexture(GL_TEXTURE0);
        gl().glBindTexture(t.target, t.copyTargetName ? t.copyTargetName : t.mainName);
        gl().glGenerateMipmap(t.target);
        gl().glBindTexture(t.target, 0);
        m_cache.units[0] = -1;
        m_cache.unit0Texture = -1;
        *stale = 0;
    }
    // Second pass: every sampler takes its own unit, also a skipped one.
    // No texture of this back end keeps its alpha in a second texture, so
    // none takes two units.
    for (size_t k = 0; k < 16; ++k) {
        TextureResource* texture = record.textures[k];
        if (!texture)
            continue;
        GLTextureObject* object = textureObject(texture);
        if (!object)
            continue;
        const uint64_t d = samplerRecord(record, k);
        const auto unit = GLenum(k);
        const GLuint name = object->copyTargetName ? object->copyTargetName : object->currentName;
        bool active = false;
        auto activate = [&] {
            if (!active)
                gl().glActiveTexture(GL_TEXTURE0 + unit);
            active = true;
        };
        if (m_cache.units[k] != int64_t(texture->id())) {
            m_cache.units[k] = texture->id();
            activate();
            gl().glBindTexture(object->target, name);
            if (k == 0)
                m_cache.unit0Texture = name;
        }
        uint32_t filter = sampler::filter(d);
        // Anisotropic filtering is never on: those filters are linear.
        if (filter >= 2 && filter <= 5)
            filter = 1;
        const uint32_t mipFilter = sampler::mipFilter(d);
        GLTextureObject::SamplerCache& cached = object->sampler;
        if (!cached.valid || cached.filter != filter || cached.mipFilter != mipFilter) {
            activate();
            gl().glTexParameteri(object->target, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
            gl().glTexParameteri(object->target, GL_TEXTURE_MIN_FILTER, minFilter(filter, mipFilter));
        }
        const uint32_t wrap = sampler::wrap(d);
        if (!cached.valid || cached.wrap != wrap) {
            activate();
            const bool repeatS = wrap == 1 || wrap == 3;
            const bool repeatT = wrap == 1 || wrap == 2;
            gl().glTexParameteri(object->target, GL_TEXTURE_WRAP_S, repeatS ? GL_REPEAT : GL_CLAMP_TO_EDGE);
            gl().glTexParameteri(object->target, GL_TEXTURE_WRAP_T, repeatT ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        }
        cached = { wrap, filter, mipFilter, true };
    }
    gl().glActiveTexture(GL_TEXTURE0);
}

void GLContext3D::setUpAttributes(const Context3DState& record, bool switched, bool forceRebind)
{
    // The attribute locations the driver has, at most 16.
    GLint queried = 0;
    gl().glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &queried);
    const int32_t maxAttribs = std::clamp<GLint>(queried, 0, 16);
    // A switched context starts every attribute at (0, 0, 0, 1).
    if (switched)
        for (int32_t l = 0; l < maxAttribs; ++l)
            gl().glVertexAttrib4f(GLuint(l), 0, 0, 0, 1);
    // The set streams take locations 0, 1, 2 ... in stream order, as the
    // program's attributes were bound.
    int32_t location = 0;
    for (const VertexStream& stream : record.streams) {
        if (!stream.buffer || !stream.format)
            continue;
        const auto l = size_t(location++);
        GLStateCache::Attribute& a = m_cache.attributes[l];
        auto* buffer = static_cast<GLVertexBuffer3D*>(stream.buffer);
        const int64_t id = buffer->id();
        // An unchanged stream is not bound again.
        if (!switched && !forceRebind && a.offset == stream.byteOffset && a.buffer == id
            && a.format == int64_t(stream.format))
            continue;
        a.offset = stream.byteOffset;
        a.buffer = id;
        a.format = stream.format;
        // bytes4 (65): four normalised bytes; floatN (N << 4): N floats.
        const bool bytes = stream.format == 65;
        const GLint components = bytes ? 4 : GLint(stream.format >> 4);
        const GLenum type = bytes ? GL_UNSIGNED_BYTE : GL_FLOAT;
        const GLsizei stride = buffer->data32PerVertex * 4;
        // The stream's data: from its buffer object or from memory.
        const GLBufferStorage& storage = buffer->storage();
        uintptr_t pointer;
        if (!storage.usesBufferObject()) {
            pointer = reinterpret_cast<uintptr_t>(storage.memory()) + uintptr_t(stream.byteOffset);
            a.pointerValid = false;
        } else {
            if (forceRebind || m_cache.arrayBuffer != int64_t(storage.bufferName())) {
                gl().glBindBuffer(GL_ARRAY_BUFFER, storage.bufferName());
                m_cache.arrayBuffer = storage.bufferName();
            }
            buffer->flushPending();
            pointer = uintptr_t(stream.byteOffset);
        }
        // The location turned on.
        if (a.enabled != 1) {
            a.enabled = 1;
            a.pointerValid = false;
            if (int32_t(l) < maxAttribs)
                gl().glEnableVertexAttribArray(GLuint(l));
        }
        // An unchanged pointer is not sent again.
        if (!forceRebind && a.pointerValid && a.pointer == pointer && a.components == components
            && a.type == type && a.normalized == bytes && a.stride == stride && a.pointerBuffer == id)
            continue;
        a.pointerValid = true;
        a.pointer = pointer;
        a.components = components;
        a.type = type;
        a.normalized = bytes;
        a.stride = stride;
        a.pointerBuffer = id;
        if (int32_t(l) < maxAttribs) {
            gl().glVertexAttribPointer(GLuint(l), components, type, bytes ? GL_TRUE : GL_FALSE, stride,
                reinterpret_cast<const void*>(pointer));
            if (buffer->instancesPerElement != 0)
                gl().glVertexAttribDivisor(GLuint(l), GLuint(buffer->instancesPerElement));
        }
    }
    // Locations past the streams are turned off.
    for (size_t l = size_t(location); l < 16; ++l) {
        GLStateCache::Attribute& a = m_cache.attributes[l];
        if (a.enabled == 0 && a.format == -1)
            continue;
        a = {};
        if (int32_t(l) < maxAttribs)
            gl().glDisableVertexAttribArray(GLuint(l));
    }
}

void GLContext3D::uploadConstants(const Context3DState& record, GLSLProgram& program)
{
    const std::vector<GLint>& u = program.kgalUniforms();
    if (u.empty())
        return;
    GLSLProgram::UploadedConstants& last = program.lastUploaded();
    const float* vertex = record.vertexConstants.data();
    const int32_t highestVertex = std::min(u[202], kVertexConstantRegisters - 1);
    if (u[0] == -1) {
        // One uniform a register.
        for (int32_t r = 0; r <= highestVertex; ++r) {
            const GLint location = u[size_t(203 + r)];
            if (location == -1 || std::memcmp(last.vertex[r], vertex + r * 4, 16) == 0)
                continue;
            std::memcpy(last.vertex[r], vertex + r * 4, 16);
            gl().glUniform4fv(location, 1, vertex + r * 4);
        }
    } else if (!m_uploadWholeVertexArray) {
        // Runs of changed registers, one call each.
        int32_t r = 0;
        while (r <= highestVertex) {
            if (std::memcmp(last.vertex[r], vertex + r * 4, 16) == 0) {
                ++r;
                continue;
            }
            const int32_t first = r;
            while (r <= highestVertex && std::memcmp(last.vertex[r], vertex + r * 4, 16) != 0) {
                std::memcpy(last.vertex[r], vertex + r * 4, 16);
                ++r;
            }
            gl().glUniform4fv(u[size_t(203 + first)], r - first, vertex + first * 4);
        }
    } else {
        // Every register in one call.
        std::memcpy(last.vertex, vertex, sizeof last.vertex);
        gl().glUniform4fv(u[0], kVertexConstantRegisters, vertex);
    }
    // The fragment registers that changed.
    const float* fragment = record.fragmentConstants.data();
    const int32_t highestFragment = std::min(u[1], kFragmentConstantRegisters - 1);
    for (int32_t r = 0; r <= highestFragment; ++r) {
        const GLint location = u[size_t(2 + r)];
        if (location == -1 || std::memcmp(last.fragment[r], fragment + r * 4, 16) == 0)
            continue;
        std::memcpy(last.fragment[r], fragment + r * 4, 16);
        gl().glUniform4fv(location, 1, fragment + r * 4);
    }
}

void GLContext3D::applyScissor(const Context3DState& record, bool toSurface, int32_t width, int32_t height)
{
    // An unchanged scissor is not sent again.
    if (m_cache.scissorValid && m_cache.scissor == record.scissor)
        return;
    m_cache.scissorValid = true;
    m_cache.scissor = record.scissor;
    const auto [x, y, w, h] = record.scissor;
    if (w < 1 || h < 1) {
        gl().glDisable(GL_SCISSOR_TEST);
        return;
    }
    // The rectangle in device pixels, within the target.
    const float scale = record.target.contentScale * record.target.zoomScale;
    auto device = [&](int32_t v) { return int32_t(std::lrintf(float(v) * scale)); };
    int32_t left = std::max(device(x), 0);
    int32_t top = std::max(device(y), 0);
    int32_t right = std::min(device(x + w), width);
    int32_t bottom = std::min(device(y + h), height);
    if (left > right || top > bottom)
        right = left, bottom = top;
    // Drawing to the device's surface: offset by the viewport.
    const int32_t ox = toSurface ? m_device->viewportX() : 0;
    const int32_t oy = toSurface ? m_device->viewportY() : 0;
    // GL's rows count from the bottom unless the target is drawn flipped.
    gl().glEnable(GL_SCISSOR_TEST);
    if (m_cache.flipped == 1)
        gl().glScissor(ox + left, oy + top, right - left, bottom - top);
    else
        gl().glScissor(ox + left, oy + height - bottom, right - left, bottom - top);
}
