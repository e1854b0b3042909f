// runtime/vm/core/StringCreate.cpp: strings from Latin-1, UTF-16 and UTF-8.
#include "runtime/vm/core/String.h"

#include <cstring>

#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/StringWidthScan.h"
#include "runtime/vm/core/TextLength.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/Utf8Codec.h"

namespace tvmplus {

namespace {

const char kEmptyText[] = "";
const char16_t kEmptyUnits[] = u"";

// Five- and six-byte UTF-8 forms decode as one character in the 8-bit path
// under this compatibility bit.
constexpr uint32_t kCompatUtf8LongForms = 1u << 15;

} // namespace

String* String::createLatin1(TvmCore* core, const char* text, int32_t length, int32_t width, bool isStatic)
{
    // Remembered because text is replaced next: a null source later takes the static path even
    // when isStatic is false.
    const bool noText = text == nullptr;
    if (noText) {
        text = kEmptyText;
        length = 0;
    } else if (length < 0) {
        length = checkedStrlen(text);
    }
    VHgc::GC* gc = core->gc();
    // 16-bit storage needs widened units, so it is always a fresh copy and isStatic has no effect.
    if (width == kWidth16) {
        String* s = createDynamic(gc, nullptr, length, kWidth16, false);
        copyUnits(text, const_cast<void*>(s->chars()), length, 0, 1);
        return s;
    }
    // An empty text passes 0 instead of reading text[0]. The cast keeps a byte such as 0xE9 at 233
    // where char is signed.
    if (String* canonical = canonicalFor(core, length, length ? uint8_t(text[0]) : 0))
        return canonical;
    // A static string refers to the caller's characters, which must therefore outlive it.
    if (isStatic || noText)
        return new (gc, kObjectFlags) String(text, length, kStaticKind);
    return createDynamic(gc, text, length, kWidth8, false);
}

// Here length must be the real count, as a negative one is not measured, and sevenBit is taken on
// the caller's word.
String* String::createCompactLatin1(TvmCore* core, const char* text, int32_t length, bool sevenBit)
{
    if (String* canonical = canonicalFor(core, length, length ? uint8_t(text[0]) : 0))
        return canonical;
    VHgc::GC* gc = core->gc();
    if (length > kMaxCompactLength)
        return createDynamic(gc, text, length, kWidth8, sevenBit);
    // The static kind marks characters that are not a buffer of their own. It also keeps
    // concatChars from appending in place, as the tail has no spare room.
    const uint32_t flags = kStaticKind | (sevenBit ? uint32_t(kSevenBitFlag) : 0u);
    String* s = new (gc, kObjectFlags, size_t(length)) String(nullptr, length, flags);
    // The object and its characters die together; nothing frees the tail.
    char* tail = reinterpret_cast<char*>(s + 1);
    std::memcpy(tail, text, size_t(length));
    s->m_buffer = reinterpret_cast<uintptr_t>(tail);
    return s;
}

// The caller must write all length units before the string is read, and they must keep the promise
// made by sevenBit. No canonical string is looked up, since the text is not known yet and a shared
// string must not be overwritten.
String* String::createUnitsToFill(TvmCore* core, int32_t length, int32_t width, bool sevenBit)
{
    VHgc::GC* gc = core->gc();
    if (width != kWidth8 || length > kMaxCompactLength)
        return createDynamic(gc, nullptr, length, width, sevenBit);
    const uint32_t flags = kStaticKind | (sevenBit ? uint32_t(kSevenBitFlag) : 0u);
    String* s = new (gc, kObjectFlags, size_t(length)) String(nullptr, length, flags);
    s->m_buffer = reinterpret_cast<uintptr_t>(s + 1);
    return s;
}

String* String::createUTF16(
    TvmCore* core, const char16_t* units, int32_t length, int32_t width, bool isStatic, bool strict)
{
    const bool noUnits = units == nullptr;
    if (noUnits) {
        units = kEmptyUnits;
        length = 0;
    } else if (length < 0) {
        length = utf16Length(units);
    }
    // An explicit 16-bit request skips the scan, so strict has no effect on it.
    bool wide = true;
    bool sevenBit = false;
    if (width == kWidth8 || width == kWidthAuto) {
        const Utf16Census census = scanUtf16(units, length, strict);
        if (census.refused)
            return nullptr;
        // The caller insisted on 8 bits and some unit does not fit; with kWidthAuto the same text
        // becomes a wide string.
        if (census.needsWide && width == kWidth8)
            return nullptr;
        wide = census.needsWide;
        sevenBit = census.sevenBit;
    }
    VHgc::GC* gc = core->gc();
    if (!wide) {
        if (String* canonical = canonicalFor(core, length, length ? units[0] : 0))
            return canonical;
        // Narrowing always copies, even for isStatic, because the caller's units are 16 bits each
        // and cannot serve as 8-bit storage.
        String* s = createDynamic(gc, nullptr, length, kWidth8, sevenBit);
        copyUnits(units, const_cast<void*>(s->chars()), length, 1, 0);
        return s;
    }
    if (isStatic || noUnits)
        return new (gc, kObjectFlags) String(units, length, kWideFlag | kStaticKind);
    return createDynamic(gc, units, length, kWidth16, false);
}

String* String::createUTF8(
    TvmCore* core, const uint8_t* bytes, int32_t length, int32_t width, bool isStatic, bool strict)
{
    const bool noBytes = bytes == nullptr;
    if (noBytes) {
        bytes = reinterpret_cast<const uint8_t*>(kEmptyText);
        length = 0;
    } else if (length < 0) {
        length = checkedStrlen(reinterpret_cast<const char*>(bytes));
    }
    // The scan runs for every width and before any allocation, so refused input returns null
    // without creating a string.
    const Utf8Census census = scanUtf8(bytes, length, strict);
    if (census.refused)
        return nullptr;
    VHgc::GC* gc = core->gc();

    // Wide storage is used when the width asked for is neither 8-bit nor automatic, or when it is
    // automatic and some character needs it.
    const bool choose = width == kWidthAuto;
    if ((width != kWidth8 && !choose) || (choose && census.needsWide())) {
        const int64_t units = census.wideUnits();
        if (units > kMaxLength)
            VHgc::abortTooLargeAllocation();
        String* s = createDynamic(gc, nullptr, int32_t(units), kWidth16, false);
        auto* out = static_cast<char16_t*>(const_cast<void*>(s->chars()));
        if (utf8ToUtf16(bytes, length, out, int32_t(units), strict) < 0)
            return nullptr; // unreachable after the scan; the collector takes s
        return s;
    }

    // The length counts bytes here, so U+00E9, stored as C3 A9, is looked up with length 2.
    if (String* canonical = canonicalFor(core, length, length ? bytes[0] : 0))
        return canonical;
    if (census.needsWide())
        return nullptr; // width 0 was required
    // Only ASCII bytes can be used in place, because there UTF-8 and Latin-1 agree; C3 A9 is two
    // bytes but must become the single unit E9.
    if (census.allAscii() && (isStatic || noBytes))
        return new (gc, kObjectFlags) String(bytes, length, kStaticKind | kSevenBitFlag);
    // narrow <= length < 2^31: the scan counted at most one unit per byte.
    const int32_t count = int32_t(census.narrow);
    // The count is in decoded units: the five bytes of "caf" followed by C3 A9 give a string of 4.
    String* s = createDynamic(gc, nullptr, count, kWidth8, census.allAscii());
    const bool longForms = (core->currentCompatibilityFlags() & kCompatUtf8LongForms) != 0;
    utf8ToLatin1(bytes, length, static_cast<uint8_t*>(const_cast<void*>(s->chars())), count, longForms);
    return s;
}

} // namespace tvmplus
