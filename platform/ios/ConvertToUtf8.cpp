// platform/ios/ConvertToUtf8.cpp
#include "platform/ios/ConvertToUtf8.h"

#include "platform/ios/CodePage1252Table.h"
#include "platform/ios/EncodeUtf8Char.h"
#include "platform/ios/MacRomanTable.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstdint>
#include <cstring>

namespace {

char* newText(uint64_t capacity)
{
    // A capacity past the address space is refused like any failed request.
    if (capacity > SIZE_MAX / 2)
        return nullptr;
    return static_cast<char*>(VHgc::systemAlloc(size_t(capacity), VHgc::kSystemAllocCanFail));
}

char* emptyText()
{
    char* text = newText(1);
    if (text)
        *text = 0;
    return text;
}

char* copyUtf8(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = newText(uint64_t(length) + 1);
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

char* fromUtf16(const uint8_t* bytes, bool bigEndian)
{
    auto unitAt = [&](size_t i) {
        const uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
        return char16_t(bigEndian ? a << 8 | b : b << 8 | a);
    };
    size_t count = 0;
    while (unitAt(count))
        ++count;
    // At most three bytes per unit: a pair takes four bytes for two units.
    char* out = newText(uint64_t(count) * 3 + 1);
    if (!out)
        return nullptr;
    char* w = out;
    for (size_t i = 0; i < count;) {
        const char16_t unit = unitAt(i), following = unitAt(i + 1); // the terminator at worst
        w += encodeUtf8Char(unit, following, w, out + count * 3);
        i += size_t(utf16UnitsOfChar(unit, following));
    }
    *w = 0;
    return out;
}

char* fromCodePage(const uint8_t* bytes, bool macRoman)
{
    const size_t length = std::strlen(reinterpret_cast<const char*>(bytes));
    char* out = newText(uint64_t(length) * 3 + 1);
    if (!out)
        return nullptr;
    char* w = out;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        char16_t unit = byte;
        if (byte >= 0x80)
            unit = macRoman   ? kMacRomanUpperHalf[byte - 0x80]
                : byte < 0xA0 ? kCodePage1252Controls[byte - 0x80]
                              : char16_t(byte);
        w += encodeUtf8Char(unit, 0, w, out + length * 3);
    }
    *w = 0;
    return out;
}

} // namespace

char* convertToUtf8(const void* text, int encoding, bool flag)
{
    const auto* bytes = static_cast<const uint8_t*>(text);
    if (!bytes)
        return emptyText();
    switch (encoding) {
    case kTextUtf8:
        return copyUtf8(static_cast<const char*>(text));
    case kTextUtf16BigEndian:
    case kTextUtf16LittleEndian:
        return fromUtf16(bytes, encoding == kTextUtf16BigEndian);
    case kTextCodePage1252:
    case kTextLatin1System:
        return fromCodePage(bytes, false);
    case kTextMacRoman:
        return fromCodePage(bytes, true);
    case kTextSystemCodePage:
        return fromCodePage(bytes, !flag);
    default:
        return emptyText();
    }
}
