// player/core/base/VexaStringAppend.cpp: appending to the player's 8-bit
// string, its format engine and URL escaping.
#include "player/core/base/VexaString.h"

#include "player/core/base/NumberText.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <atomic>
#include <cstring>
#include <limits>

namespace {

// Builds text at the end of a VexaString: every appender here comes down to appendN for runs of
// bytes or appendChar for single ones, and the format engine and URL escaping are loops over
// these. Each of the two writes in place when the block has room and otherwise moves the text to a
// larger block, through appendSlow or growForChar. A pointer from c_str() can therefore be stale
// after any append. The conversion hooks are process-wide atomics, and the escaper uses only the
// one towards the host's code page.
constexpr int32_t kGrowthStepLimit = 1024; // below it growth adds 256 or 257 bytes

std::atomic<ToPlatformEncodingCopy> s_toPlatformEncoding { nullptr };
std::atomic<FromPlatformEncodingCopy> s_fromPlatformEncoding { nullptr };

bool isAsciiLetterOrDigit(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

void setToPlatformEncodingCopy(ToPlatformEncodingCopy convert)
{
    s_toPlatformEncoding.store(convert);
}

char* toPlatformEncodingCopy(const char* utf8)
{
    // The hook is loaded once into a local, so the null test and the call use the same pointer
    // even if another thread registers a different one in between.
    ToPlatformEncodingCopy convert = s_toPlatformEncoding.load();
    return convert && utf8 ? convert(utf8) : nullptr;
}

void setFromPlatformEncodingCopy(FromPlatformEncodingCopy convert)
{
    s_fromPlatformEncoding.store(convert);
}

char* fromPlatformEncodingCopy(const char* bytes)
{
    FromPlatformEncodingCopy convert = s_fromPlatformEncoding.load();
    return convert && bytes ? convert(bytes) : nullptr;
}

void VexaString::appendN(const char* text, int32_t n)
{
    if (!text || n <= 0)
        return;
    // The scan stops at a NUL or after n bytes, so text needs no terminator when n bounds it. An
    // empty text still goes on: on a string without a buffer it reaches appendSlow, which leaves
    // an owned block of 257 bytes holding the empty text.
    const size_t count = strnlen(text, size_t(n));
    const int64_t newLength = int64_t(m_length) + int64_t(count);
    // Fast path: one spare byte beyond the terminator.
    if (newLength + 1 < m_capacity && m_buffer && !isSharedEmpty()) {
        // The terminator is written after the copy because text may be this string's own text: its
        // first byte to be overwritten is the old terminator, and count was measured before that.
        std::memcpy(m_buffer + m_length, text, count);
        m_length = int32_t(newLength);
        m_buffer[m_length] = 0;
        return;
    }
    appendSlow(text, int32_t(count));
}

// Grows (256 + 1 bytes below a capacity of 1024, half the capacity from
// there) and appends. The text may lie in the old block, which is therefore
// freed only after the copy.
void VexaString::appendSlow(const char* text, int32_t count)
{
    const int64_t newLength = int64_t(m_length) + count;
    // Appending "abc" to a string without a buffer gives 3 + 257 = 260 bytes. With capacity 1024
    // and length 1020, 10 more bytes give 1030 + 1 + 512 = 1543. The sums are 64-bit so that the
    // range check below sees the true size.
    const int64_t newCapacity
        = m_capacity < kGrowthStepLimit ? newLength + 257 : newLength + 1 + (m_capacity >> 1);
    if (newLength + 1 > std::numeric_limits<int32_t>::max()
        || newCapacity > std::numeric_limits<int32_t>::max())
        VHgc::abortTooLargeAllocation();
    char* block = static_cast<char*>(VHgc::systemAlloc(size_t(newCapacity), VHgc::kSystemAllocZero));
    if (m_buffer)
        std::memcpy(block, m_buffer, size_t(m_length));
    std::memcpy(block + m_length, text, size_t(count));
    block[newLength] = 0;
    // The shared empty text also arrives here as m_buffer; with length 0 nothing was copied from
    // it, and freeBuffer must leave it alone.
    freeBuffer();
    m_buffer = block;
    m_capacity = int32_t(newCapacity);
    m_length = int32_t(newLength);
}

void VexaString::appendChar(int c)
{
    const int64_t newLength = int64_t(m_length) + 1;
    // The shared empty byte must not be written, so it counts as having no room. Here newLength
    // may equal capacity - 1, one byte tighter than the fast path of appendN.
    if (newLength >= m_capacity || !m_buffer || isSharedEmpty())
        growForChar();
    m_buffer[m_length] = char(uint8_t(c));
    m_length = int32_t(newLength);
    m_buffer[m_length] = 0;
}

// Room for one more byte and its terminator (the terminator may take the
// block's last byte).
void VexaString::growForChar()
{
    const int64_t newLength = int64_t(m_length) + 1;
    // The first character on a string without a buffer gives 1 + 256 = 257 bytes; at capacity 1024
    // with 1023 bytes of text the new size is 1024 + 512 = 1536.
    const int64_t newCapacity
        = m_capacity < kGrowthStepLimit ? newLength + 256 : newLength + (m_capacity >> 1);
    if (newCapacity > std::numeric_limits<int32_t>::max())
        VHgc::abortTooLargeAllocation();
    reallocate(newCapacity);
}

void VexaString::append(const char* text)
{
    if (text)
        appendN(text, std::numeric_limits<int32_t>::max());
}

void VexaString::appendInteger(int64_t value, int radix)
{
    if (radix < 2 || radix > 36)
        return;
    // The digit loop below produces nothing for zero, so zero is written here.
    if (value == 0) {
        appendChar('0');
        return;
    }
    uint64_t magnitude = uint64_t(value);
    if (value < 0 && radix == 10) {
        appendChar('-');
        // Negating as unsigned is defined for the lowest int64_t too, whose magnitude 2^63 has no
        // signed counterpart.
        magnitude = 0 - magnitude;
    }
    // Radix 2 needs the most digits, one per bit, so 64 is enough for any value. They come out
    // lowest first and are reversed below.
    char digits[64];
    int count = 0;
    while (magnitude) {
        const unsigned digit = unsigned(magnitude % unsigned(radix));
        digits[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= unsigned(radix);
    }
    char text[65];
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    appendN(text, count);
}

void VexaString::appendZeroPadded(int32_t value, int32_t width)
{
    // The digits go to a separate string first because their count decides the padding: 7 at width
    // 2 gives "07", -5 at width 4 gives "00-5", and 123 at width 2 stays "123".
    VexaString digits;
    digits.appendInteger(value, 10);
    for (int32_t i = digits.length(); i < width; ++i)
        appendChar('0');
    append(digits.c_str());
}

void VexaString::appendNumber(double value)
{
    char* text = numberToNewCString(value);
    if (text && *text)
        append(text);
    VHgc::systemFree(text);
}

void VexaString::appendThreeChars(const char* code)
{
    appendN(code, 3);
}

void VexaString::appendHexByte(uint8_t byte)
{
    appendChar(hexDigitUpper(byte >> 4));
    // No mask is needed for the low half, since hexDigitUpper looks only at the low four bits:
    // 0xE9 gives 'E', then '9'.
    appendChar(hexDigitUpper(byte));
}

void VexaString::appendUrlEscaped(const char* text, int movieVersion, bool spaceAsPlus, bool convert)
{
    if (!text)
        return;
    // A null conversion result falls back to the original bytes. The text must not lie in this
    // string's own buffer, because appendChar can free that block while the loop still reads it.
    char* converted = movieVersion >= 6 && convert ? toPlatformEncodingCopy(text) : nullptr;
    for (const char* p = converted ? converted : text; *p; ++p) {
        const uint8_t c = uint8_t(*p);
        if (isAsciiLetterOrDigit(c)) {
            appendChar(c);
        } else if (c == ' ' && spaceAsPlus) {
            appendChar('+');
        } else {
            // A '%' already in the text is escaped like any other byte, to "%25", so escaping
            // twice changes the text again.
            appendChar('%');
            appendHexByte(c);
        }
    }
    if (converted)
        VHgc::systemFree(converted);
}

void VexaString::appendFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    appendFormatList(format, arguments);
    va_end(arguments);
}

void VexaString::format(const char* format, ...)
{
    // The old text is freed before the arguments are read, so no argument may point into it.
    clear();
    va_list arguments;
    va_start(arguments, format);
    appendFormatList(format, arguments);
    va_end(arguments);
}

void VexaString::appendFormatList(const char* format, va_list arguments)
{
    if (!format)
        return;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            // A run of plain bytes in one append.
            const char* end = p;
            while (end[1] && end[1] != '%')
                ++end;
            // The run ends just before the next '%' or the NUL; p is left on its last byte so that
            // the loop's own step lands on that byte.
            appendN(p, int32_t(end - p + 1));
            p = end;
            continue;
        }
        ++p;
        // Each case must read exactly the type the caller passed, or the later arguments go out of
        // step. Types narrower than int arrive as int, and float as double.
        switch (*p) {
        case 0:
            return; // a '%' as the last byte ends the walk
        case '%':
            appendChar('%');
            break;
        case '2':
            appendZeroPadded(va_arg(arguments, int), 2);
            break;
        case '3':
            appendThreeChars(va_arg(arguments, const char*));
            break;
        case 'b':
            appendChar(va_arg(arguments, int) ? 't' : 'f');
            break;
        case 'c':
            appendChar(va_arg(arguments, int));
            break;
        case 'd':
            appendInteger(va_arg(arguments, int), 10);
            break;
        case 'f':
            appendNumber(va_arg(arguments, double));
            break;
        case 'p':
            append("0x");
            // Radix 16 reads the value as unsigned, so an address with the top bit set prints
            // without a sign.
            appendInteger(int64_t(reinterpret_cast<uintptr_t>(va_arg(arguments, void*))), 16);
            break;
        case 's':
            append(va_arg(arguments, const char*));
            break;
        case 'x':
            // The int is sign-extended to 64 bits first, so -1 prints as sixteen 'f's, not eight.
            appendInteger(int64_t(va_arg(arguments, int)), 16);
            break;
        default:
            break; // dropped with its '%', consuming nothing
        }
    }
}
