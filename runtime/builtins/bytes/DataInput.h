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
// nothing consumed, otherwise).
#pragma once

#include <cstdint>

#include "runtime/builtins/bytes/DataIOBase.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

class ByteArray;
class String;

class DataInput : public virtual DataIOBase, public ObjectValueInput {
public:
    // Bytes that can be read now.
    virtual uint32_t available() = 0;
    // Exactly count bytes into dst, or EOFError 2030.
    virtual void read(void* dst, uint32_t count) = 0;

    // EOFError 2030 when fewer than count bytes are available.
    void checkAvailable(uint32_t count);

    bool readBoolean();
    uint32_t readUnsignedByte();
    uint32_t readUnsignedShort();
    uint32_t readUnsignedInt();
    double readFloat();
    double readDouble();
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

protected:
    ~DataInput() = default;
};

// The text of UTF-8 bytes as the readers make it: a leading EF BB BF is
// skipped when length >= 3, and the text ends at the first 0 byte.
String* textOfUtf8Bytes(Toplevel* toplevel, const uint8_t* bytes, uint32_t length);

} // namespace tvmplus
