// player/core/vm/PlayerToplevelMultiByte.cpp: multi-byte text of byte
// streams (readMultiByte, writeMultiByte) in the host's character sets, and
// texts of the system code page under the player's code-page setting.
#include "gen/errors/ErrorIds.h"
#include "platform/ios/CharacterSets.h"
#include "platform/ios/ConvertToUtf8.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/bytes/DataOutput.h"
#include "runtime/builtins/bytes/ScratchBytes.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/StringCopies.h"

#include <cstring>
#include <string>

namespace tvmplus {

namespace {

// Units encoded per step of writeMultiByte, so the temporary bytes stay small.
constexpr int32_t kEncodeChunk = 4096;

// Counts the bytes before the first zero, or all of them when there is none: a, b, 0, c gives 2.
// An empty input skips memchr, so bytes may then be null.
uint32_t lengthUpToZero(const uint8_t* bytes, uint32_t length)
{
    const void* zero = length ? std::memchr(bytes, 0, length) : nullptr;
    return zero ? uint32_t(static_cast<const uint8_t*>(zero) - bytes) : length;
}

} // namespace

// No name at all means UTF-8, which both decodeCharSet and encodeCharSet treat as a case of its
// own.
int32_t PlayerToplevel::encodingOfName(String* name)
{
    if (!name)
        return kCharSetUtf8;
    StringUtf8Copy text(name);
    return characterSetOfName(text.c_str());
}

String* PlayerToplevel::decodeCharSet(const uint8_t* bytes, uint32_t length, String* charSet)
{
    const int32_t set = encodingOfName(charSet);
    // The string makers and the unit count below take int32_t lengths, so a longer input is
    // refused before any cast.
    if (length > uint32_t(INT32_MAX))
        throwMemoryError(errors::kError1000);
    // Only UTF-8 text ends at its first zero byte; the other sets are handed the full length,
    // zeros included.
    if (set == kCharSetUtf8)
        return core()->newStringUTF8(bytes, int32_t(lengthUpToZero(bytes, length)));
    // Reserves one 16-bit unit per input byte, so 10 bytes get a 20-byte buffer.
    ScratchBytes units(uint64_t(length) * sizeof(char16_t));
    if (length && !units.bytes())
        throwMemoryError(errors::kError1000);
    auto* out = reinterpret_cast<char16_t*>(units.bytes());
    const int32_t count = length ? decodeCharacterSet(set, bytes, length, out) : 0;
    return core()->newStringUTF16(out, count);
}

// Writes nothing when the text is null or the writer is not a DataOutput.
void PlayerToplevel::encodeCharSet(String* text, String* charSet, ObjectValueOutput& writer)
{
    auto* out = dynamic_cast<DataOutput*>(&writer);
    if (!out || !text)
        return;
    const int32_t set = encodingOfName(charSet);
    if (set == kCharSetUtf8) {
        StringUtf8Copy bytes(text);
        out->write(bytes.c_str(), uint32_t(bytes.length()));
        return;
    }
    StringUtf16Copy units(text);
    std::string bytes;
    // Each step is encoded and written by itself: 10000 units go out as 4096, 4096 and 1808.
    for (int32_t from = 0; from < units.length(); from += kEncodeChunk) {
        const int32_t count = units.length() - from < kEncodeChunk ? units.length() - from : kEncodeChunk;
        bytes.clear();
        encodeCharacterSet(set, units.units() + from, count, bytes);
        // A set that gives nothing for the text leaves it as 16-bit units.
        if (bytes.empty())
            out->write(units.units() + from, uint32_t(count) * sizeof(char16_t));
        else
            out->write(bytes.data(), uint32_t(bytes.size()));
    }
}

// Null means either no text or a player that does not use the code page, so a caller needs another
// way to decode for that case.
String* PlayerToplevel::stringFromCodePage(const char* text)
{
    if (!text || !playerCore()->player()->useCodePage())
        return nullptr;
    char* utf8 = convertToUtf8(text, kTextSystemCodePage, false);
    if (!utf8)
        throwMemoryError(errors::kError1000);
    // Frees the converted bytes on every way out of the scope, after the string has been made from
    // them.
    struct Free {
        char* text;
        ~Free() { VHgc::systemFree(text); }
    } release { utf8 };
    return core()->newStringUTF8OrEmpty(utf8);
}

String* PlayerToplevel::decodeByteArrayText(const uint8_t* bytes, uint32_t)
{
    // The bytes are terminated (Toplevel::decodeByteArrayText).
    return stringFromCodePage(reinterpret_cast<const char*>(bytes));
}

} // namespace tvmplus
