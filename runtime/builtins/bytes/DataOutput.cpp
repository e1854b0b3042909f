// runtime/builtins/bytes/DataOutput.cpp
#include "runtime/builtins/bytes/DataOutput.h"

#include <bit>

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/bytes/ByteOrder.h"
#include "runtime/builtins/bytes/Zmf3Writer.h"
#include "runtime/vm/core/ByteArray.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {
// The largest length the 16-bit prefix of writeUTF can hold. A length of 65,536 would be stored as
// 0, and a reader would take the text's bytes for the next values.
constexpr uint32_t kMaxUTFLength = 65535;
} // namespace

void DataOutput::writeBoolean(bool value)
{
    putByte(value ? 1 : 0);
}

void DataOutput::writeByte(int32_t value)
{
    // Out-of-range values wrap and raise nothing: 300 (0x12C) goes out as 0x2C, and -1 as 0xFF.
    putByte(uint8_t(uint32_t(value)));
}

void DataOutput::writeShort(int32_t value)
{
    uint8_t bytes[2];
    // The cast drops the high half before the order is applied, so 0x12345 gives 23 45 in
    // big-endian order and 45 23 in little-endian order.
    byteorder::store(bytes, uint16_t(uint32_t(value)), isLittleEndian());
    putValue(bytes, 2);
}

void DataOutput::writeInt(int32_t value)
{
    uint8_t bytes[4];
    byteorder::store(bytes, uint32_t(value), isLittleEndian());
    putValue(bytes, 4);
}

void DataOutput::writeFloat(double value)
{
    uint8_t bytes[4];
    // The narrowing loses digits: 0.1 written here does not read back as the same double.
    // writeDouble keeps all 64 bits.
    byteorder::store(bytes, byteorder::floatBits(value), isLittleEndian());
    putValue(bytes, 4);
}

void DataOutput::writeDouble(double value)
{
    uint8_t bytes[8];
    byteorder::store(bytes, std::bit_cast<uint64_t>(value), isLittleEndian());
    putValue(bytes, 8);
}

void DataOutput::writeUTF(String* value)
{
    StringUtf8Copy text(value);
    // The limit counts UTF-8 bytes, not characters: 30,000 characters of three bytes each make
    // 90,000 and are refused. An empty text goes out as the prefix 00 00 alone.
    const auto length = uint32_t(text.length());
    if (length > kMaxUTFLength)
        toplevel()->throwRangeError(errors::kError2006);
    uint8_t prefix[2];
    byteorder::store(prefix, uint16_t(length), isLittleEndian());
    put(prefix, 2);
    put(text.c_str(), length);
}

void DataOutput::writeUTFBytes(String* value)
{
    StringUtf8Copy text(value);
    // Nothing in the stream marks where this text ends, so whoever reads it back must know the
    // byte count to pass to readUTFBytes.
    put(text.c_str(), uint32_t(text.length()));
}

void DataOutput::writeMultiByte(String* value, String* charSet)
{
    toplevel()->encodeCharSet(value, charSet, *this);
}

void DataOutput::writeBytes(const ByteArray& source, uint32_t offset, uint32_t count)
{
    const uint32_t length = source.getLength();
    // The clamp must come before the subtractions below, which would wrap for an offset past the
    // end. With a length of 10, offset 4 and count 0 write 6 bytes; offset 12 becomes 10, so count
    // 0 writes nothing and count 1 raises the error.
    if (offset > length)
        offset = length;
    if (count == 0)
        count = length - offset;
    // Compared with the rest of the source instead of testing offset + count, which could overflow
    // 32 bits.
    if (count > length - offset)
        toplevel()->throwRangeError(errors::kError2006);
    if (count == 0)
        return;
    put(source.readableBuffer() + offset, count);
}

void DataOutput::writeObject(Atom value)
{
    // The encoding is looked up at each call, so a change of objectEncoding holds from the next
    // value on.
    toplevel()->writeObjectValue(*this, objectEncoding(), value);
}

// A writer per top-level value: references never cross values.
void DataOutput::writeEncoding3Value(Atom value)
{
    Zmf3Writer writer(toplevel(), *this);
    writer.writeAtom(value);
}

} // namespace tvmplus
