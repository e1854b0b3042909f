// runtime/builtins/bytes/ByteArrayObject.cpp: the store's life in a script
// object, index access and the natives of ByteArray instances.
#include "runtime/builtins/bytes/ByteArrayObject.h"

#include <bit>

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/bytes/ByteArrayCompressor.h"
#include "runtime/builtins/bytes/ByteArrayText.h"
#include "runtime/builtins/bytes/DataInput.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

// --- Life ---------------------------------------------------------------------------------

ByteArrayObject::ByteArrayObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
    , m_store(vtable->toplevel())
    , m_stream(m_store)
{
}

ByteArrayObject::~ByteArrayObject() = default;

bool ByteArrayObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    m_store.gcTrace(gc);
    return false;
}

uint64_t ByteArrayObject::memorySize() const
{
    return ScriptObject::memorySize() + m_store.ownedStorageSize();
}

void ByteArrayObject::visitOwnedBuffers(OwnedBufferVisitor& visitor) const
{
    if (const uint32_t owned = m_store.ownedStorageSize())
        visitor.visit(m_store.readableBuffer(), owned);
    ScriptObject::visitOwnedBuffers(visitor);
}

// --- Index access -----------------------------------------------------------------------

bool ByteArrayObject::indexOfName(Atom name, uint32_t& index)
{
    if (atomIsInt(name)) {
        const int64_t v = atomIntValue(name);
        if (v < 0 || v > int64_t(UINT32_MAX))
            return false;
        index = uint32_t(v);
        return true;
    }
    return atomIsString(name) && String::fromAtom(name)->toArrayIndex(index);
}

bool ByteArrayObject::indexOfMultiname(const Multiname* name, uint32_t& index)
{
    return isPublicPropertyName(name) && name->name()->toArrayIndex(index);
}

Atom ByteArrayObject::byteAt(uint32_t index)
{
    if (index >= m_store.getLength())
        return kUndefinedAtom;
    return intToAtom(m_store.readableBuffer()[index]);
}

void ByteArrayObject::storeByte(uint32_t index, Atom value)
{
    // Converted first: a conversion that runs script code sees the store
    // as it was.
    const auto byte = uint8_t(uint32_t(core()->atomToInt32(value)));
    *m_store.writableByteAt(index) = byte;
}

bool ByteArrayObject::hasByte(uint32_t index)
{
    if (index < m_store.getLength())
        return true;
    if (core()->currentCompatibilityFlags() & kCompatByteArrayIn)
        return false;
    // Past the length: a dynamic property of the name, if any.
    return ScriptObject::hasUintProperty(index);
}

Atom ByteArrayObject::getUintProperty(uint32_t index)
{
    return byteAt(index);
}

void ByteArrayObject::setUintProperty(uint32_t index, Atom value)
{
    storeByte(index, value);
}

bool ByteArrayObject::hasUintProperty(uint32_t index)
{
    return hasByte(index);
}

Atom ByteArrayObject::getAtomProperty(Atom name)
{
    uint32_t index;
    if (indexOfName(name, index))
        return byteAt(index);
    return ScriptObject::getAtomProperty(name);
}

void ByteArrayObject::setAtomProperty(Atom name, Atom value)
{
    uint32_t index;
    if (indexOfName(name, index)) {
        storeByte(index, value);
        return;
    }
    ScriptObject::setAtomProperty(name, value);
}

bool ByteArrayObject::hasAtomProperty(Atom name)
{
    uint32_t index;
    if (indexOfName(name, index))
        return hasByte(index);
    return ScriptObject::hasAtomProperty(name);
}

Atom ByteArrayObject::getMultinameProperty(const Multiname* name)
{
    uint32_t index;
    if (indexOfMultiname(name, index))
        return byteAt(index);
    return ScriptObject::getMultinameProperty(name);
}

void ByteArrayObject::setMultinameProperty(const Multiname* name, Atom value)
{
    uint32_t index;
    if (indexOfMultiname(name, index)) {
        storeByte(index, value);
        return;
    }
    ScriptObject::setMultinameProperty(name, value);
}

bool ByteArrayObject::hasMultinameProperty(const Multiname* name)
{
    uint32_t index;
    if (indexOfMultiname(name, index))
        return hasByte(index);
    return ScriptObject::hasMultinameProperty(name);
}

// --- Typed reads and writes ---------------------------------------------------------------

void ByteArrayObject::throwEOF()
{
    toplevel()->throwEOFError(errors::kError2030);
}

uint8_t* ByteArrayObject::writableRange(uint32_t k)
{
    const uint32_t position = m_store.getPosition();
    const uint32_t length = m_store.getLength();
    if (position >= length || length - position < k) {
        const uint64_t end = uint64_t(position) + k;
        if (end > UINT32_MAX)
            toplevel()->throwMemoryError(errors::kError1000);
        m_store.setLength(uint32_t(end));
    }
    return m_store.getBuffer() + position;
}

double ByteArrayObject::readFloat()
{
    return byteorder::floatFromBits(readFixed<uint32_t>());
}

double ByteArrayObject::readDouble()
{
    return std::bit_cast<double>(readFixed<uint64_t>());
}

void ByteArrayObject::writeFloat(double value)
{
    writeFixed<uint32_t>(byteorder::floatBits(value));
}

void ByteArrayObject::writeDouble(double value)
{
    writeFixed<uint64_t>(std::bit_cast<uint64_t>(value));
}

// --- Text ------------------------------------------------------------------------------------

String* ByteArrayObject::readUTFBytes(uint32_t length)
{
    if (m_store.bytesAvailable() < length)
        throwEOF();
    if (length == 0) // an empty array has no storage to point into
        return core()->emptyString();
    const uint32_t position = m_store.getPosition();
    String* text = textOfUtf8Bytes(toplevel(), m_store.readableBuffer() + position, length);
    m_store.setPosition(position + length);
    return text;
}

String* ByteArrayObject::readUTF()
{
    const uint32_t position = m_store.getPosition();
    const uint32_t length = readUnsignedShort();
    if (m_store.bytesAvailable() < length) {
        m_store.setPosition(position);
        throwEOF();
    }
    return readUTFBytes(length);
}

String* ByteArrayObject::readMultiByte(uint32_t length, String* charSet)
{
    if (!charSet)
        toplevel()->throwNullParameterError("charSet");
    return m_stream.readMultiByte(length, charSet);
}

void ByteArrayObject::writeMultiByte(String* value, String* charSet)
{
    if (!value)
        toplevel()->throwNullParameterError("value");
    if (!charSet)
        toplevel()->throwNullParameterError("charSet");
    m_stream.writeMultiByte(value, charSet);
}

void ByteArrayObject::writeUTF(String* value)
{
    if (!value)
        toplevel()->throwNullParameterError("value");
    m_stream.writeUTF(value);
}

void ByteArrayObject::writeUTFBytes(String* value)
{
    if (!value)
        toplevel()->throwNullParameterError("value");
    m_stream.writeUTFBytes(value);
}

String* ByteArrayObject::_toString()
{
    return byteArrayText(toplevel(), m_store.readableBuffer(), m_store.getLength());
}

// --- Bytes between arrays ----------------------------------------------------------------

void ByteArrayObject::readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    if (!bytes)
        toplevel()->throwNullParameterError("bytes");
    m_stream.readBytes(bytes->m_store, offset, length);
}

void ByteArrayObject::writeBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    if (!bytes)
        toplevel()->throwNullParameterError("bytes");
    // In 32 bits: an offset past the end wraps to a count that is refused.
    if (length == 0)
        length = bytes->m_store.getLength() - offset;
    m_stream.writeBytes(bytes->m_store, offset, length);
}

// --- Properties ------------------------------------------------------------------------------

void ByteArrayObject::setObjectEncoding(uint32_t version)
{
    if (version != 0 && version != 3)
        toplevel()->throwArgumentErrorName(errors::kError2008, "objectEncoding");
    m_stream.setObjectEncoding(version);
}

String* ByteArrayObject::getEndian()
{
    return core()->internStringLatin1(m_stream.isLittleEndian() ? "littleEndian" : "bigEndian");
}

void ByteArrayObject::setEndian(String* type)
{
    if (!type)
        toplevel()->throwNullParameterError("endian");
    if (type->equalsLatin1("bigEndian"))
        m_stream.setEndian(DataIOBase::kBigEndian);
    else if (type->equalsLatin1("littleEndian"))
        m_stream.setEndian(DataIOBase::kLittleEndian);
    else
        toplevel()->throwArgumentErrorName(errors::kError2008, "type");
}

void ByteArrayObject::clear()
{
    m_store.clear();
    m_store.setPosition(0);
}

int32_t ByteArrayObject::atomicCompareAndSwapIntAt(int32_t byteIndex, int32_t expectedValue, int32_t newValue)
{
    return m_store.compareAndSwapInt(uint32_t(byteIndex), expectedValue, newValue);
}

int32_t ByteArrayObject::atomicCompareAndSwapLength(int32_t expectedLength, int32_t newLength)
{
    return int32_t(m_store.compareAndSwapLength(uint32_t(expectedLength), uint32_t(newLength)));
}

void ByteArrayObject::setShareable(bool newValue)
{
    if (newValue && core()->refusesShareableByteArrays())
        toplevel()->throwArgumentError(errors::kError3806);
    if (m_store.nativeBusy())
        toplevel()->throwArgumentError(errors::kError3735);
    if (newValue)
        m_store.makeShareable();
}

// --- Compression -------------------------------------------------------------------------------

void ByteArrayObject::refuseSharedStorage()
{
    if (m_store.isShared() || m_store.hasSubscribers())
        toplevel()->throwArgumentError(errors::kError3735);
}

void ByteArrayObject::_compress(String* algorithm)
{
    const CompressionAlgorithm which = compressionAlgorithm(toplevel(), algorithm);
    refuseSharedStorage();
    compressByteArray(m_store, which);
}

void ByteArrayObject::_uncompress(String* algorithm)
{
    const CompressionAlgorithm which = compressionAlgorithm(toplevel(), algorithm);
    refuseSharedStorage();
    uncompressByteArray(m_store, which);
}

} // namespace tvmplus
