// text/classic/base/ConvertDoubleByteText.cpp
#include "text/classic/base/ConvertDoubleByteText.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"
#include "text/classic/base/HostCodePage.h"

namespace convertDoubleByteText {

namespace {

void* allocate(int64_t bytes)
{
    if (bytes < 0 || bytes > INT32_MAX)
        VHgc::abortTooLargeAllocation();
    return VHgc::systemAlloc(size_t(bytes));
}

} // namespace

char16_t* multiByteToUtf16(const char* text, int32_t length, int32_t* count)
{
    const int codePage = hostCodePage();
    const bool doubleByte = isDoubleByteCodePage(codePage);
    if (!text || length < 0)
        length = 0;
    auto* units = static_cast<char16_t*>(allocate((int64_t(length) + 1) * int64_t(sizeof(char16_t))));
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t byte = uint8_t(text[i]);
        if (doubleByte && isLeadByteForCodePage(byte, codePage)) {
            if (i + 1 == length)
                break;
            units[n++] = char16_t(byte << 8 | uint8_t(text[++i]));
        } else {
            units[n++] = byte;
        }
    }
    units[n] = 0;
    *count = n;
    return units;
}

char* utf16ToMultiByte(const char16_t* units, int32_t count)
{
    if (!units || count < 0)
        count = 0;
    char* bytes = static_cast<char*>(allocate(int64_t(count) * 2 + 1));
    int64_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (unit >= 256)
            bytes[n++] = char(unit >> 8);
        bytes[n++] = char(unit & 0xFF);
    }
    bytes[n] = 0;
    return bytes;
}

} // namespace convertDoubleByteText
