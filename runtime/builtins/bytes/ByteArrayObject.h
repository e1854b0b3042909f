// runtime/builtins/bytes/ByteArrayObject.h
//
// ByteArrayObject: an instance of ByteArray. It embeds its byte store and a
// stream over it (byte order, object encoding) and implements the class's
// natives. The typed readers and writers work on the store directly: a read
// of k bytes raises EOFError 2030 unless k bytes lie between the position
// and the length; a write of k bytes first extends the length to position
// + k when it is shorter (the native length rule), then makes copy-on-write
// bytes private.
//
// Script code indexes it as an array of bytes: names that are array indexes
// (integers below 2^32 or their canonical text) read the byte (undefined
// past the length) and store the low 8 bits of ToInt32 of the value,
// growing the length to the index + 1. Other names are ordinary properties.
//
// Invariants:
//  1. An error leaves position and content as they were, except where the
//     store's growth has already happened (the store's own rules).
//  2. The store's toplevel is the object's.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/builtins/bytes/ByteArrayStream.h"
#include "runtime/builtins/bytes/ByteOrder.h"
#include "runtime/vm/core/ByteArray.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class ByteArrayObject final : public ScriptObject {
public:
    // Compatibility bit: the in operator answers index < length only.
    static constexpr uint32_t kCompatByteArrayIn = 0x800;

    ByteArrayObject(VTable* vtable, ScriptObject* delegate);
    ~ByteArrayObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    uint64_t memorySize() const override;
    void visitOwnedBuffers(OwnedBufferVisitor& visitor) const override;

    ByteArray& store() { return m_store; }
    ByteArrayStream& stream() { return m_stream; }

    // --- Index access -------------------------------------------------------------

    Atom getUintProperty(uint32_t index) override;
    void setUintProperty(uint32_t index, Atom value) override;
    bool hasUintProperty(uint32_t index) override;
    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom name, Atom value) override;
    bool hasAtomProperty(Atom name) override;
    Atom getMultinameProperty(const Multiname* name) override;
    void setMultinameProperty(const Multiname* name, Atom value) override;
    bool hasMultinameProperty(const Multiname* name) override;

    // --- Natives (declaration order) ------------------------------------------------

    void readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    bool readBoolean() { return readFixed<uint8_t>() != 0; }
    int32_t readByte() { return int8_t(readFixed<uint8_t>()); }
    uint32_t readUnsignedByte() { return readFixed<uint8_t>(); }
    int32_t readShort() { return int16_t(readFixed<uint16_t>()); }
    uint32_t readUnsignedShort() { return readFixed<uint16_t>(); }
    int32_t readInt() { return int32_t(readFixed<uint32_t>()); }
    uint32_t readUnsignedInt() { return readFixed<uint32_t>(); }
    double readFloat();
    double readDouble();
    String* readMultiByte(uint32_t length, String* charSet);
    String* readUTF();
    String* readUTFBytes(uint32_t length);
    uint32_t getBytesAvailable() const { return m_store.bytesAvailable(); }
    Atom readObject() { return m_stream.readObject(); }
    void writeBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    void writeBoolean(bool value) { writeFixed<uint8_t>(value ? 1 : 0); }
    void writeByte(int32_t value) { writeFixed<uint8_t>(uint8_t(uint32_t(value))); }
    void writeShort(int32_t value) { writeFixed<uint16_t>(uint16_t(uint32_t(value))); }
    void writeInt(int32_t value) { writeFixed<uint32_t>(uint32_t(value)); }
    void writeUnsignedInt(uint32_t value) { writeFixed<uint32_t>(value); }
    void writeFloat(double value);
    void writeDouble(double value);
    void writeMultiByte(String* value, String* charSet);
    void writeUTF(String* value);
    void writeUTFBytes(String* value);
    void writeObject(Atom object) { m_stream.writeObject(object); }
    uint32_t getLength() const { return m_store.getLength(); }
    void setLength(uint32_t value) { m_store.setLength(value, true); }
    uint32_t getPosition() const { return m_store.getPosition(); }
    void setPosition(uint32_t offset) { m_store.setPosition(offset); }
    uint32_t getObjectEncoding() const { return m_stream.objectEncoding(); }
    void setObjectEncoding(uint32_t version);
    String* getEndian();
    void setEndian(String* type);
    void clear();
    void _compress(String* algorithm);
    void _uncompress(String* algorithm);
    String* _toString();
    int32_t atomicCompareAndSwapIntAt(int32_t byteIndex, int32_t expectedValue, int32_t newValue);
    int32_t atomicCompareAndSwapLength(int32_t expectedLength, int32_t newLength);
    bool getShareable() const { return m_store.isShareable(); }
    void setShareable(bool newValue);

private:
    // The fast typed paths, on the store directly.
    template <class T> T readFixed()
    {
        const uint32_t position = m_store.getPosition();
        const uint32_t length = m_store.getLength();
        if (position >= length || length - position < sizeof(T)) [[unlikely]]
            throwEOF();
        T value;
        std::memcpy(&value, m_store.readableBuffer() + position, sizeof value);
        m_store.setPosition(position + uint32_t(sizeof(T)));
        if constexpr (sizeof(T) > 1)
            return m_stream.isLittleEndian() ? value : byteorder::swapped(value);
        else
            return value;
    }
    template <class T> void writeFixed(T value)
    {
        if constexpr (sizeof(T) > 1) {
            if (!m_stream.isLittleEndian())
                value = byteorder::swapped(value);
        }
        uint8_t* at = writableRange(uint32_t(sizeof(T)));
        std::memcpy(at, &value, sizeof value);
        m_store.setPosition(m_store.getPosition() + uint32_t(sizeof(T)));
    }
    // Where k bytes at the position go, the length extended to cover them.
    uint8_t* writableRange(uint32_t k);
    [[noreturn]] void throwEOF();
    // Whether name is an array index, and which.
    static bool indexOfName(Atom name, uint32_t& index);
    bool indexOfMultiname(const Multiname* name, uint32_t& index);
    // The byte at index as an int atom, or undefined past the length.
    Atom byteAt(uint32_t index);
    void storeByte(uint32_t index, Atom value);
    bool hasByte(uint32_t index);
    // ArgumentError 3735 for a store shared with another worker or used as
    // domain memory.
    void refuseSharedStorage();

    ByteArray m_store;
    ByteArrayStream m_stream;
};

} // namespace tvmplus
