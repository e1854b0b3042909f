// runtime/builtins/bytes/DataInput.h
//
// DataInput: the reading half of every script IDataInput (the byte store,
// and later sockets, URL and file streams, the object readers). A stream
// supplies two operations, available and read; this class supplies, once
// for all of them, the typed readers in the stream's byte order, the text
// readers with their limits, readBytes into a byte store and the hand-over
// of readObject to the toplevel's object reader.
//
// Every reader first checks that its bytes are available (EOFError 2030,
// nothing consumed, otherwise). A stream whose bytes are one byte store's,
// read at the store's position, names that store (directSource): the typed
// readers then read it in place, one bounds check per value instead of two
// virtual calls that each check.
#pragma once

#include <cstdint>

#include "runtime/builtins/bytes/ByteOrder.h"
#include "runtime/builtins/bytes/DataIOBase.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ByteArray.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

class String;

class DataInput : public virtual DataIOBase, public ObjectValueInput {
public:
    // Bytes that can be read now.
    virtual uint32_t available() = 0;
    // Exactly count bytes into dst, or EOFError 2030.
    virtual void read(void* dst, uint32_t count) = 0;
    // The bytes available() counts, in one piece, for a stream that keeps
    // them so; null for one that does not. Valid until the next read.
    virtual const uint8_t* availableBytes() { return nullptr; }

    // EOFError 2030 when fewer than count bytes are available.
    void checkAvailable(uint32_t count);

    bool readBoolean() { return readUnsignedByte() != 0; }
    uint32_t readUnsignedByte() { return readWord<uint8_t>(); }
    uint32_t readUnsignedShort() { return readWord<uint16_t>(); }
    uint32_t readUnsignedInt() { return readWord<uint32_t>(); }
    double readFloat() { return byteorder::floatFromBits(readUnsignedInt()); }
    double readDouble() { return std::bit_cast<double>(readWord<uint64_t>()); }
    // n bytes as UTF-8 text, without a leading byte-order mark, ending at
    // the first 0 byte; the stream advances by n whatever the text's length.
    String* readUTFBytes(uint32_t n);
    // A 16-bit length, then that many bytes as by readUTFBytes.
    String* readUTF();
    // n bytes in the named character set, decoded by the toplevel.
    String* readMultiByte(uint32_t n, String* charSet);
    // count bytes (0: all available) into target at offset; target grows
    // to offset + count when shorter, its position stays.
    void readBytes(ByteArray& target, uint32_t offset, uint32_t count);
    // One value in the stream's object encoding (the toplevel's reader).
    Atom readObject();

    // The current encoding's reader over this stream.
    Atom readEncoding3Value() override;

    // The store this stream reads in place, or null.
    ByteArray* directSource() const { return m_directSource; }

protected:
    ~DataInput() = default;
    // Set once by a stream whose available and read are exactly the store's.
    void setDirectSource(ByteArray* store) { m_directSource = store; }
    // The direct store's next count bytes, the position moved past them;
    // EOFError 2030, nothing consumed, when fewer are left.
    const uint8_t* takeInPlace(uint32_t count)
    {
        ByteArray& store = *m_directSource;
        const ByteArray::Readable bytes = store.readableAtPosition();
        if (bytes.left < count) [[unlikely]]
            throwEOF();
        store.setPosition(store.getPosition() + count);
        return bytes.at;
    }
    [[noreturn]] void throwEOF();

private:
    template <class T> T readWord()
    {
        if (m_directSource) [[likely]]
            return byteorder::load<T>(takeInPlace(sizeof(T)), isLittleEndian());
        checkAvailable(sizeof(T));
        uint8_t bytes[sizeof(T)];
        read(bytes, sizeof(T));
        return byteorder::load<T>(bytes, isLittleEndian());
    }

    ByteArray* m_directSource = nullptr;
};

// The text of UTF-8 bytes as the readers make it: a leading EF BB BF is
// skipped when length >= 3, and the text ends at the first 0 byte.
String* textOfUtf8Bytes(Toplevel* toplevel, const uint8_t* bytes, uint32_t length);

} // namespace tvmplus
