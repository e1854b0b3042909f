// platform/ios/TextConversions.cpp
#include "platform/ios/TextConversions.h"

#include "platform/ios/ConvertToUtf8.h"
#include "platform/ios/EncodeUtf8Char.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint64_t kAllocationLimit = uint64_t(1) << 32;

// The size stays in 64 bits until it has passed the limit, so the narrowing to size_t cannot drop
// high bits. Exactly 4 GiB is already refused.
void* newBlock(uint64_t bytes)
{
    if (bytes >= kAllocationLimit)
        VHgc::abortTooLargeAllocation();
    return VHgc::systemAlloc(size_t(bytes));
}

struct Decoded {
    uint32_t code;
    uint32_t length; // bytes consumed
};

// One character at bytes (left > 0 bytes remain). Each ill-formed start
// gives U+FFFD and consumes its longest valid prefix (at least one byte).
Decoded decodeOne(const uint8_t* bytes, uint32_t left)
{
    const uint8_t lead = bytes[0];
    if (lead < 0x80)
        return { lead, 1 };
    // Continuation bytes, the overlong leads C0 and C1, and the leads past
    // U+10FFFF (F5 to FF, which include the five- and six-byte forms).
    if (lead < 0xC2 || lead > 0xF4)
        return { kReplacement, 1 };
    const uint32_t continuations = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // continuations. E2 82 AC starts as 2, becomes 0x82 after the second byte and 0x20AC after the
    // third.
    uint32_t code = lead & (0x3Fu >> continuations);
    // The second byte's range also rules out overlong three- and four-byte
    // forms, surrogates (ED A0..BF) and code points past U+10FFFF.
    uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    for (uint32_t k = 1; k <= continuations; ++k) {
        // The test against left comes first, so a sequence cut off by the end of the input is not
        // read past it. k is also the number of bytes accepted so far: E2 82 41 gives one U+FFFD
        // of length 2, and 41 is decoded next as a character of its own.
        if (k >= left || bytes[k] < low || bytes[k] > high)
            return { kReplacement, k };
        code = code << 6 | (bytes[k] & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return { code, continuations + 1 };
}

} // namespace

// Goes by the lead's value alone: a continuation byte (80 to BF) answers 1, and C0 answers 2
// although decodeOne() refuses it as a lead.
int utf8SequenceLength(uint8_t lead)
{
    return lead < 192 ? 1 : lead < 224 ? 2 : lead < 240 ? 3 : lead < 248 ? 4 : lead < 252 ? 5 : 6;
}

bool isUtf16CodePage(int codePage)
{
    return codePage == 1200 || codePage == 1201;
}

char16_t* copyUtf16ForCodePage(const char16_t* text, int codePage)
{
    if (!text)
        return nullptr;
    const uint64_t length = wideStrLen(text);
    if (length >= (uint64_t(1) << 31))
        VHgc::abortTooLargeAllocation();
    auto* copy = static_cast<char16_t*>(newBlock((length + 1) * 2));
    // Running to i == length takes the terminator along, and a swapped zero is still zero. For
    // 1201 the unit 0x0041 becomes 0x4100; the cast drops what the shift pushes above 16 bits.
    for (uint64_t i = 0; i <= length; ++i)
        copy[i] = codePage == 1201 ? char16_t(text[i] << 8 | text[i] >> 8) : text[i];
    return copy;
}

uint32_t wideStrLen(const char16_t* text)
{
    uint32_t length = 0;
    while (text[length])
        ++length;
    return length;
}

char16_t* wideStrCopy(char16_t* destination, const char16_t* source)
{
    uint32_t i = 0;
    do
        destination[i] = source[i];
    while (source[i++]);
    return destination;
}

int wideStrCompare(const char16_t* a, const char16_t* b)
{
    return wideStrCompareN(a, b, UINT32_MAX);
}

int wideStrCompareN(const char16_t* a, const char16_t* b, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (a[i] != b[i])
            return int(a[i]) - int(b[i]);
        // Both units are equal here, so a zero ends both texts and nothing after the terminators
        // is read.
        if (!a[i])
            break;
    }
    return 0;
}

uint32_t utf16ToUtf8(const char16_t* units, uint32_t count, char* destination, uint32_t capacity)
{
    if (!destination) {
        uint32_t bytes = 0;
        for (uint32_t i = 0; i < count; ++i)
            bytes += units[i] < 0x80 ? 1 : units[i] < 0x800 ? 2 : 3;
        return bytes;
    }
    char* out = destination;
    char* const end = destination + capacity;
    for (uint32_t i = 0; i < count;) {
        // The last unit gets 0 as its follower, so nothing beyond count is read.
        const char16_t following = i + 1 < count ? units[i + 1] : 0;
        const int written = encodeUtf8Char(units[i], following, out, end);
        if (written == 0) {
            if (capacity)
                destination[0] = 0;
            return 0;
        }
        out += written;
        i += uint32_t(utf16UnitsOfChar(units[i], following));
    }
    return uint32_t(out - destination);
}

uint32_t utf8ToUtf16(const char* text, uint32_t length, char16_t* destination, uint32_t capacity)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    uint32_t written = 0;
    for (uint32_t at = 0; at < length;) {
        const Decoded one = decodeOne(bytes + at, length - at);
        at += one.length;
        const uint32_t units = one.code > 0xFFFF ? 2 : 1;
        if (destination) {
            // written never exceeds capacity, so the unsigned difference cannot wrap. Asking for
            // room for the whole character keeps half a surrogate pair from being left at the end.
            if (capacity - written < units) {
                if (capacity)
                    destination[0] = 0;
                return 0;
            }
            if (units == 2) {
                // U+1F600 less 0x10000 is 0xF600: its upper ten bits are 0x3D and give D83D, its
                // lower ten are 0x200 and give DE00.
                destination[written] = char16_t(0xD800 + ((one.code - 0x10000) >> 10));
                destination[written + 1] = char16_t(0xDC00 + ((one.code - 0x10000) & 0x3FF));
            } else {
                destination[written] = char16_t(one.code);
            }
        }
        written += units;
    }
    return written;
}

char16_t* utf8ToUtf16Alloc(const char* text)
{
    if (!text)
        return nullptr;
    const uint64_t length = std::strlen(text);
    // Passing this test also means that length fits 32 bits, which the casts below rely on.
    if ((length + 1) * 2 >= kAllocationLimit)
        VHgc::abortTooLargeAllocation();
    // Every byte gives at most one unit (a pair comes of four bytes).
    const uint32_t units = utf8ToUtf16(text, uint32_t(length), nullptr, 0);
    auto* out = static_cast<char16_t*>(newBlock((uint64_t(units) + 1) * 2));
    // Measuring and writing run the same decoder over the same bytes, so this pass fills exactly
    // units and leaves the extra slot for the terminator.
    utf8ToUtf16(text, uint32_t(length), out, units);
    out[units] = 0;
    return out;
}

char* fromUTF16(const char16_t* text, bool swap)
{
    // A count of 0 stands for null and empty alike and skips both passes below, so a null text is
    // never read.
    const uint32_t count = text ? wideStrLen(text) : 0;
    char16_t* swapped = swap && count ? copyUtf16ForCodePage(text, 1201) : nullptr;
    const char16_t* units = swapped ? swapped : text;
    // Measured on the swapped units, because a unit's size depends on its value: 0x4100 would
    // count 3 bytes where 0x0041 counts 1.
    const uint32_t bound = count ? utf16ToUtf8(units, count, nullptr, 0) : 0;
    auto* out = static_cast<char*>(newBlock(uint64_t(bound) + 1));
    const uint32_t bytes = count ? utf16ToUtf8(units, count, out, bound) : 0;
    out[bytes] = 0;
    VHgc::systemFree(swapped);
    return out;
}

int detectTextEncoding(const uint8_t* bytes, size_t length)
{
    if (!bytes || length < 2)
        return kTextSystemCodePage;
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return kTextUtf8;
    if (bytes[0] == 0xFE && bytes[1] == 0xFF)
        return kTextUtf16BigEndian;
    if (bytes[0] == 0xFF && bytes[1] == 0xFE)
        return kTextUtf16LittleEndian;
    return kTextSystemCodePage;
}

bool isPlainAscii(const char* text)
{
    if (!text)
        return true;
    for (; *text; ++text)
        if (uint8_t(*text) & 0x80)
            return false;
    return true;
}

char* toUtf8FromCodePage(const char* text, int codePage, bool flag)
{
    // codePage only opens this branch and is not passed on, so 6 and 1252 convert alike.
    if (text && !isPlainAscii(text) && codePage > 5 && flag)
        return convertToUtf8(text, kTextSystemCodePage, flag);
    return convertToUtf8(text, kTextUtf8, false);
}
