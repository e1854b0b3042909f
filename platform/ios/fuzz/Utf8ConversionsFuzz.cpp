// platform/ios/fuzz/Utf8ConversionsFuzz.cpp: the host's UTF-8 and UTF-16
// conversions. The input is read as UTF-8 (counted, converted into exact
// and short buffers, allocated) and as UTF-16 units; whatever comes out
// must be well formed, and well-formed UTF-8 must come back unchanged.
#include "platform/ios/TextConversions.h"

#include "runtime/gc/SystemAlloc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// No unpaired surrogate.
bool wellFormed(const char16_t* units, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (units[i] >= 0xDC00 && units[i] <= 0xDFFF)
            return false;
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF) {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto length = uint32_t(size);
    const uint32_t units = utf8ToUtf16(bytes.data(), length, nullptr, 0);
    std::u16string decoded(units, u'\0');
    check(utf8ToUtf16(bytes.data(), length, decoded.data(), units) == units);
    check(wellFormed(decoded.data(), units));
    if (units > 0) {
        std::u16string small(units - 1, u'\0');
        small.push_back(u'x');
        check(utf8ToUtf16(bytes.data(), length, small.data(), units - 1) == 0);
    }
    // UTF-8 again, then UTF-16 once more: a fixed point after one round.
    const uint32_t bound = utf16ToUtf8(decoded.data(), units, nullptr, 0);
    std::string encoded(bound, '\0');
    const uint32_t written = utf16ToUtf8(decoded.data(), units, encoded.data(), bound);
    check(written <= bound);
    encoded.resize(written);
    std::u16string again(utf8ToUtf16(encoded.data(), written, nullptr, 0), u'\0');
    utf8ToUtf16(encoded.data(), written, again.data(), uint32_t(again.size()));
    check(again == decoded);
    if (decoded.find(u'\xFFFD') == std::u16string::npos)
        check(encoded == bytes);

    // The zero-terminated forms.
    const std::string text = bytes.substr(0, bytes.find('\0'));
    char16_t* allocated = utf8ToUtf16Alloc(text.c_str());
    check(allocated != nullptr);
    // The input's bytes as UTF-16 units, lone surrogates and all.
    std::u16string wide;
    for (size_t i = 0; i + 1 < size; i += 2)
        wide.push_back(char16_t(data[i] | data[i + 1] << 8));
    wide = wide.substr(0, wide.find(u'\0'));
    for (bool swap : { false, true }) {
        char* utf8 = fromUTF16(wide.c_str(), swap);
        const std::string back = utf8;
        std::u16string units16(utf8ToUtf16(back.data(), uint32_t(back.size()), nullptr, 0), u'\0');
        utf8ToUtf16(back.data(), uint32_t(back.size()), units16.data(), uint32_t(units16.size()));
        check(wellFormed(units16.data(), uint32_t(units16.size())));
        VHgc::systemFree(utf8);
    }
    VHgc::systemFree(allocated);
    return 0;
}
