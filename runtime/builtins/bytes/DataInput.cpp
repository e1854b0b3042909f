// runtime/builtins/bytes/DataInput.cpp
#include "runtime/builtins/bytes/DataInput.h"

#include <cstring>

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/bytes/ByteOrder.h"
#include "runtime/builtins/bytes/ScratchBytes.h"
#include "runtime/builtins/bytes/Zmf3Reader.h"
#include "runtime/vm/core/ByteArray.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

String* textOfUtf8Bytes(Toplevel* toplevel, const uint8_t* bytes, uint32_t length)
{
    TvmCore* core = toplevel->core();
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        length -= 3;
    }
    if (length == 0)
        return core->emptyString();
    if (const void* zero = std::memchr(bytes, 0, length))
        length = uint32_t(static_cast<const uint8_t*>(zero) - bytes);
    if (length > uint32_t(INT32_MAX))
        toplevel->throwMemoryError(errors::kError1000);
    return core->newStringUTF8(bytes, int32_t(length));
}

void DataInput::checkAvailable(uint32_t count)
{
    if (available() < count)
        toplevel()->throwEOFError(errors::kError2030);
}

void DataInput::throwEOF()
{
    toplevel()->throwEOFError(errors::kError2030);
}

String* DataInput::readUTFBytes(uint32_t n)
{
    checkAvailable(n);
    Toplevel* t = toplevel();
    if (n > 0xFFFFFFFDu)
        t->throwMemoryError(errors::kError1000);
    ScratchBytes text(n + 1);
    if (!text.bytes())
        t->throwMemoryError(errors::kError1000);
    read(text.bytes(), n);
    text.bytes()[n] = 0;
    return textOfUtf8Bytes(t, text.bytes(), n);
}

String* DataInput::readUTF()
{
    return readUTFBytes(readUnsignedShort());
}

String* DataInput::readMultiByte(uint32_t n, String* charSet)
{
    checkAvailable(n);
    Toplevel* t = toplevel();
    // A toplevel without a decoder (the VM's own) answers null even for no
    // bytes: the bytes then stay where they are.
    static const uint8_t kNoBytes[1] = { 0 };
    if (!t->decodeCharSet(kNoBytes, 0, charSet))
        return t->core()->emptyString();
    ScratchBytes bytes(n);
    if (n && !bytes.bytes())
        t->throwMemoryError(errors::kError1000);
    read(bytes.bytes(), n);
    return t->decodeCharSet(bytes.bytes(), n, charSet);
}

void DataInput::readBytes(ByteArray& target, uint32_t offset, uint32_t count)
{
    if (count == 0)
        count = available();
    checkAvailable(count);
    const uint64_t end = uint64_t(offset) + count;
    if (end > UINT32_MAX)
        toplevel()->throwRangeError(errors::kError2006);
    if (end >= target.getLength())
        target.setLength(uint32_t(end));
    if (count)
        read(target.getBuffer() + offset, count);
}

Atom DataInput::readObject()
{
    return toplevel()->readObjectValue(*this, objectEncoding());
}

// A reader per top-level value: references never cross values.
Atom DataInput::readEncoding3Value()
{
    Zmf3Reader reader(toplevel(), *this);
    return reader.readAtom();
}

} // namespace tvmplus
