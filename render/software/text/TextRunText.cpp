// render/software/text/TextRunText.cpp: the text of a run of characters.
#include "render/software/text/TextRunRenderer.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/Utf8Codec.h"

namespace {

// Turns a run of 16-bit character codes into a byte string or UTF-16, and tests it for ASCII.
// Below content version 6 the codes are split into bytes directly; otherwise runToString goes
// through runToUTF16 and encodes UTF-8 in two passes, one to size the string and one to fill it. A
// zero or negative count gives empty text.
constexpr int32_t kMaxRunCount = 1 << 30;

} // namespace

std::string TextRunRenderer::runToString(TextRunChars chars, int32_t count) const
{
    if (count >= kMaxRunCount)
        VHgc::abortTooLargeAllocation();
    std::string text;
    if (count <= 0)
        return text;
    if (m_contentVersion < 6) {
        // The multi-byte form of the older content: a double-byte code as
        // its two bytes, high first.
        text.reserve(size_t(count) * 2);
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t code = chars.at(i);
            // So 0x4E2D becomes the bytes 4E 2D, but 0xE9 stays the single byte E9.
            if (code >= 256)
                text.push_back(char(code >> 8));
            text.push_back(char(code & 0xff));
        }
        return text;
    }
    const std::u16string units = runToUTF16(chars, count);
    const int64_t length = tvmplus::utf16ToUtf8Length(units.data(), count);
    // A count below the limit can still need three bytes per unit, more than the int32_t size
    // passed below can hold.
    if (length > INT32_MAX)
        VHgc::abortTooLargeAllocation();
    text.resize(size_t(length));
    tvmplus::utf16ToUtf8(units.data(), count, reinterpret_cast<uint8_t*>(text.data()), int32_t(length));
    return text;
}

std::u16string TextRunRenderer::runToUTF16(TextRunChars chars, int32_t count) const
{
    if (count >= kMaxRunCount)
        VHgc::abortTooLargeAllocation();
    std::u16string units;
    units.reserve(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
        units.push_back(char16_t(chars.at(i)));
    return units;
}

bool TextRunRenderer::isAsciiRun(TextRunChars chars, int32_t count) const
{
    for (int32_t i = 0; i < count; ++i)
        if (chars.at(i) > 127)
            return false;
    return true;
}
