// runtime/builtins/bytes/ByteArrayText.cpp
#include "runtime/builtins/bytes/ByteArrayText.h"

#include <cstring>

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/bytes/ByteOrder.h"
#include "runtime/builtins/bytes/ScratchBytes.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

String* utf16Text(Toplevel* toplevel, const uint8_t* bytes, uint32_t length, bool littleEndian)
{
    const uint32_t count = length / 2;
    if (count > uint32_t(INT32_MAX))
        toplevel->throwMemoryError(errors::kError1000);
    // Copied into aligned units of the host's order.
    ScratchBytes units(uint64_t(count) * sizeof(char16_t));
    if (count && !units.bytes())
        toplevel->throwMemoryError(errors::kError1000);
    auto* out = reinterpret_cast<char16_t*>(units.bytes());
    for (uint32_t i = 0; i < count; ++i)
        out[i] = char16_t(byteorder::load<uint16_t>(bytes + 2 * i, littleEndian));
    return toplevel->core()->newStringUTF16(out, int32_t(count));
}

String* utf8Text(Toplevel* toplevel, const uint8_t* bytes, uint32_t length)
{
    if (length > uint32_t(INT32_MAX))
        toplevel->throwMemoryError(errors::kError1000);
    return toplevel->core()->newStringUTF8(bytes, int32_t(length));
}

} // namespace

String* byteArrayText(Toplevel* toplevel, const uint8_t* bytes, uint32_t length)
{
    if (length == 0)
        return toplevel->core()->emptyString();
    if (length > 2) {
        if (bytes[0] == 0xFF && bytes[1] == 0xFE)
            return utf16Text(toplevel, bytes + 2, length - 2, true);
        if (bytes[0] == 0xFE && bytes[1] == 0xFF)
            return utf16Text(toplevel, bytes + 2, length - 2, false);
        if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            return utf8Text(toplevel, bytes + 3, length - 3);
    }
    // The host's decoder is handed terminated bytes.
    String* decoded = nullptr;
    if (bytes[length - 1] == 0) {
        decoded = toplevel->decodeByteArrayText(bytes, length);
    } else {
        ScratchBytes terminated(uint64_t(length) + 1);
        if (!terminated.bytes())
            toplevel->throwMemoryError(errors::kError1000);
        std::memcpy(terminated.bytes(), bytes, length);
        terminated.bytes()[length] = 0;
        decoded = toplevel->decodeByteArrayText(terminated.bytes(), length);
    }
    return decoded ? decoded : utf8Text(toplevel, bytes, length);
}

} // namespace tvmplus
