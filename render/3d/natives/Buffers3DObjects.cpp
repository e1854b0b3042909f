// render/3d/natives/Buffers3DObjects.cpp
#include "render/3d/natives/Buffers3DObjects.h"

#include "render/3d/core/CallRecords3D.h"
#include "render/3d/core/Context3DCore.h"
#include "render/3d/kgal/KGALValidationResult.h"
#include "render/3d/natives/Context3DObject.h"
#include "runtime/builtins/bytes/ByteArrayNativeLock.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/vm/core/ScriptErrorRaise.h"

#include <cstring>
#include <string>
#include <vector>

namespace tvmplus {

namespace buffers3d {

constexpr int32_t kBadInputSize = 3669;
constexpr int32_t kCreationFailed = 3672;
constexpr int32_t kDisposedError = 3694;
constexpr int32_t kEmptyProgram = 3615;
constexpr int32_t kBigEndianProgram = 3612;

[[noreturn]] void raise(ScriptObject* self, ScriptErrorClass cls, int32_t id, std::string a1 = {})
{
    raiseScriptError(self->toplevel(), cls, id, std::move(a1));
}

// A resource whose context was disposed refuses uploads.
void requireContext(ScriptObject* self, const Context3DResource* resource)
{
    if (!resource->context())
        raise(self, ScriptErrorClass::Error, kDisposedError);
}

// The program checks' errors, raised as script errors of the program's toplevel.
class ProgramErrors final : public kgal::KGALErrorContext {
public:
    explicit ProgramErrors(ScriptObject* self)
        : m_self(self)
    {
    }
    void raiseError(int32_t id, const std::vector<std::string>& args) override
    {
        auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
        raiseScriptError(m_self->toplevel(), ScriptErrorClass::Error, id, arg(0), arg(1), arg(2));
    }

private:
    ScriptObject* m_self;
};

} // namespace buffers3d

// --- IndexBuffer3D ----------------------------------------------------------------------------

void IndexBuffer3DObject::init(Context3DCore* core, int32_t count, int32_t usage)
{
    IndexBuffer3DResource* made = core->createIndexBuffer(count, usage);
    m_resource.reset(made);
    if (made)
        made->release(); // the holder keeps the one reference
    if (!made || !made->isValid())
        buffers3d::raise(this, ScriptErrorClass::ArgumentError, buffers3d::kCreationFailed);
    made->uploads.reset(count);
}

IndexBuffer3DObject::~IndexBuffer3DObject()
{
    if (m_resource.get())
        record3DCall<callrecords::kIndexBuffer3DDispose>(
            finalisingTelemetryOf(this), { CallValue::id(this), true });
}

void IndexBuffer3DObject::dispose()
{
    // A second dispose is silent.
    IndexBuffer3DResource* r = m_resource.get();
    if (!r)
        return;
    record3DCall<callrecords::kIndexBuffer3DDispose>(telemetryStreamOf(this), { CallValue::id(this), false });
    r->waitUntilUnused();
    m_resource.reset(nullptr);
}

void IndexBuffer3DObject::uploadFromVector(ScriptObject* vector, int32_t startOffset, int32_t count)
{
    auto* data = dynamic_cast<UIntVectorObject*>(vector);
    if (!data)
        toplevel()->throwNullParameterError("data");
    IndexBuffer3DResource* r = m_resource.get();
    if (!r)
        return;
    if (count < 0 || uint32_t(count) > data->getLength())
        buffers3d::raise(this, ScriptErrorClass::RangeError, buffers3d::kBadInputSize);
    buffers3d::requireContext(this, r);
    r->waitUntilUnused();
    r->stamp();
    if (!r->uploads.markUploaded(startOffset, count))
        buffers3d::raise(this, ScriptErrorClass::RangeError, buffers3d::kBadInputSize);
    std::vector<uint32_t> values(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        values[size_t(i)] = uint32_t(core()->atomToInt32(data->getUintProperty(uint32_t(i))));
    if (count > 0)
        r->uploadNumbers(values.data(), startOffset, count);
    record3DCall<callrecords::kIndexBuffer3DUpload32>(telemetryStreamOf(this),
        { CallValue::id(this),
            CallValue::bytes(reinterpret_cast<const uint8_t*>(values.data()), uint32_t(values.size() * 4)),
            startOffset, count });
}

void IndexBuffer3DObject::uploadFromByteArray(
    ByteArrayObject* data, int32_t byteArrayOffset, int32_t startOffset, int32_t count)
{
    if (!data)
        toplevel()->throwNullParameterError("data");
    IndexBuffer3DResource* r = m_resource.get();
    if (!r)
        return;
    buffers3d::requireContext(this, r);
    const int64_t length = data->getLength();
    if (byteArrayOffset < 0 || startOffset < 0 || count < 0 || byteArrayOffset >= length
        || length - byteArrayOffset < 2 * int64_t(count) || !r->uploads.markUploaded(startOffset, count))
        buffers3d::raise(this, ScriptErrorClass::RangeError, buffers3d::kBadInputSize);
    r->waitUntilUnused();
    r->stamp();
    const uint8_t* source = data->store().readableBuffer() + byteArrayOffset;
    if (count > 0) {
        // Copied: the store's bytes need not be aligned for 16-bit reads.
        std::vector<uint16_t> indices(static_cast<size_t>(count));
        std::memcpy(indices.data(), source, size_t(count) * 2);
        r->uploadBytes(indices.data(), startOffset, count);
    }
    record3DCall<callrecords::kIndexBuffer3DUpload16>(telemetryStreamOf(this),
        { CallValue::id(this), CallValue::bytes(source, uint32_t(count) * 2), uint32_t(startOffset),
            uint32_t(count) });
}

// --- VertexBuffer3D ---------------------------------------------------------------------------

void VertexBuffer3DObject::init(Context3DCore* core, int32_t numVertices, int32_t data32PerVertex,
    int32_t usage, int32_t instancesPerElement)
{
    VertexBuffer3DResource* made
        = core->createVertexBuffer(numVertices, data32PerVertex, usage, instancesPerElement);
    m_resource.reset(made);
    if (made)
        made->release();
    if (!made || !made->isValid())
        buffers3d::raise(this, ScriptErrorClass::ArgumentError, buffers3d::kCreationFailed);
    made->uploads.reset(numVertices);
}

VertexBuffer3DObject::~VertexBuffer3DObject()
{
    if (m_resource.get())
        record3DCall<callrecords::kVertexBuffer3DDispose>(
            finalisingTelemetryOf(this), { CallValue::id(this), true });
}

void VertexBuffer3DObject::dispose()
{
    VertexBuffer3DResource* r = m_resource.get();
    if (!r)
        return;
    record3DCall<callrecords::kVertexBuffer3DDispose>(
        telemetryStreamOf(this), { CallValue::id(this), false });
    r->waitUntilUnused();
    m_resource.reset(nullptr);
}

void VertexBuffer3DObject::uploadFromVector(ScriptObject* vector, int32_t startVertex, int32_t numVertices)
{
    auto* data = dynamic_cast<DoubleVectorObject*>(vector);
    if (!data)
        toplevel()->throwNullParameterError("data");
    VertexBuffer3DResource* r = m_resource.get();
    if (!r)
        return;
    buffers3d::requireContext(this, r);
    const int64_t needed = int64_t(r->data32PerVertex) * numVertices;
    if (startVertex < 0 || numVertices < 0 || int64_t(data->getLength()) < needed)
        buffers3d::raise(this, ScriptErrorClass::RangeError, buffers3d::kBadInputSize);
    r->waitUntilUnused();
    r->stamp();
    if (!r->uploads.markUploaded(startVertex, numVertices))
        buffers3d::raise(this, ScriptErrorClass::RangeError, buffers3d::kBadInputSize);
    std::vector<double> values(static_cast<size_t>(needed));
    for (int64_t i = 0; i < needed; ++i)
        values[size_t(i)] = core()->atomToNumber(data->getUintProperty(uint32_t(i)));
    if (numVertices > 0)
        r->uploadNumbers(values.data(), startVertex, numVertices);
    record3DCall<callrecords::kVertexBuffer3DUploadDouble>(telemetryStreamOf(this),
        { CallValue::id(this),
            CallValue::bytes(reinterpret_cast<const uint8_t*>(values.data()), uint32_t(values.size() * 8)),
            startVertex, numVertices });
}

void VertexBuffer3DObject::uploadFromByteArray(
    ByteArrayObject* data, int32_t byteArrayOffset, int32_t startVertex, int32_t numVertices)
{
    if (!data)
        toplevel()->throwNullParameterError("data");
    VertexBuffer3DResource* r = m_resource.get();
    if (!r)
        return;
    buffers3d::requireContext(this, r);
    const int64_t length = data->getLength();
    const int64_t vertexBytes = 4 * int64_t(r->data32PerVertex);
    if (byteArrayOffset < 0 || startVertex < 0 || numVertices < 0 || byteArrayOffset >= length
        || length - byteArrayOffset < vertexBytes * numVertices
        || !r->uploads.markUploaded(startVertex, numVertices))
        buffers3d::raise(this, ScriptErrorClass::RangeError, buffers3d::kBadInputSize);
    r->waitUntilUnused();
    r->stamp();
    const uint8_t* source = data->store().readableBuffer() + byteArrayOffset;
    if (numVertices > 0)
        r->uploadBytes(source, int32_t(vertexBytes), startVertex, numVertices);
    record3DCall<callrecords::kVertexBuffer3DUpload>(telemetryStreamOf(this),
        { CallValue::id(this), CallValue::bytes(source, uint32_t(vertexBytes * numVertices)),
            uint32_t(vertexBytes), uint32_t(startVertex), uint32_t(numVertices) });
}

// --- Program3D ----------------------------------------------------------------------------------

void Program3DObject::init(Context3DCore* core)
{
    Program3DResource* made = core->createProgram();
    m_resource.reset(made);
    if (made)
        made->release();
}

Program3DObject::~Program3DObject()
{
    if (m_resource.get())
        record3DCall<callrecords::kProgram3DDispose>(
            finalisingTelemetryOf(this), { CallValue::id(this), true });
}

void Program3DObject::dispose()
{
    Program3DResource* r = m_resource.get();
    if (!r)
        return;
    record3DCall<callrecords::kProgram3DDispose>(telemetryStreamOf(this), { CallValue::id(this), false });
    r->waitUntilUnused();
    m_resource.reset(nullptr);
}

void Program3DObject::upload(ByteArrayObject* vertexProgram, ByteArrayObject* fragmentProgram)
{
    // A program disposed does nothing; one of another context refuses.
    Program3DResource* r = m_resource.get();
    if (!r)
        return;
    buffers3d::requireContext(this, r);
    // Both programs are needed.
    if (!vertexProgram)
        toplevel()->throwNullParameterError("source_vertex");
    if (!fragmentProgram)
        toplevel()->throwNullParameterError("source_fragment");
    // Their bytes are held still while they are read.
    const ByteArrayNativeLock vertexLock = lockByteArrayForNative(vertexProgram, toplevel());
    const ByteArrayNativeLock fragmentLock = lockByteArrayForNative(fragmentProgram, toplevel());
    // Empty or big-endian programs are refused.
    if (vertexProgram->getLength() == 0 || fragmentProgram->getLength() == 0)
        buffers3d::raise(this, ScriptErrorClass::ArgumentError, buffers3d::kEmptyProgram);
    if (!vertexProgram->stream().isLittleEndian() || !fragmentProgram->stream().isLittleEndian())
        buffers3d::raise(this, ScriptErrorClass::ArgumentError, buffers3d::kBigEndianProgram);
    // Recorded before the checks of the program itself, so that one that
    // fails them is seen too.
    record3DCall<callrecords::kProgram3DUpload>(telemetryStreamOf(this),
        { CallValue::id(this),
            CallValue::bytes(vertexProgram->store().readableBuffer(), vertexProgram->getLength()),
            CallValue::bytes(fragmentProgram->store().readableBuffer(), fragmentProgram->getLength()) });
    // Once the GPU is done with the old program, the new one is checked and uploaded.
    r->waitUntilUnused();
    r->stamp();
    buffers3d::ProgramErrors errors(this);
    r->uploadChecked(vertexProgram->store().readableBuffer(), vertexProgram->getLength(),
        fragmentProgram->store().readableBuffer(), fragmentProgram->getLength(), toplevel(), &errors);
}

void IndexBuffer3DObject::afterNative()
{
    raiseBackgroundUse(this);
}

void VertexBuffer3DObject::afterNative()
{
    raiseBackgroundUse(this);
}

void Program3DObject::afterNative()
{
    raiseBackgroundUse(this);
}

} // namespace tvmplus
