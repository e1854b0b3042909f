// runtime/vm/core/StringWidthScan.cpp
#include "runtime/vm/core/StringWidthScan.h"

#include "runtime/vm/core/Utf8Sequence.h"

namespace tvmplus {

// Each turn of the loop consumes one sequence and adds it to the counts. The bytes 41 C3 A9 E2 82
// AC give ascii 1, narrow 2 and wide 1, so wideUnits() is 3.
Utf8Census scanUtf8(const uint8_t* bytes, int32_t length, bool strict)
{
    Utf8Census census;
    int32_t i = 0;
    while (i < length) {
        // ASCII runs dominate real text: take them without the classifier.
        if (bytes[i] < 0x80) {
            ++census.ascii;
            ++census.narrow;
            ++i;
            continue;
        }
        // Well-formed two- and three-byte sequences, inline.
        const uint8_t b0 = bytes[i];
        // C0 and C1 could only spell values below 0x80, so they are left to the classifier, as is
        // a sequence cut short by the end of the text.
        if (b0 >= 0xC2 && b0 < 0xE0 && length - i >= 2 && isUtf8Continuation(bytes[i + 1])) {
            const uint32_t v = (uint32_t(b0 & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
            // C3 BE gives 0xFE and counts as narrow; C3 BF gives 0xFF and counts as wide.
            ++(v <= 0xFE ? census.narrow : census.wide);
            i += 2;
            continue;
        }
        // After E0, a second byte below A0 would give a value under 0x800, which two bytes can
        // hold, so that form goes to the classifier.
        if (b0 >= 0xE0 && b0 < 0xF0 && length - i >= 3 && isUtf8Continuation(bytes[i + 1])
            && isUtf8Continuation(bytes[i + 2]) && (b0 > 0xE0 || bytes[i + 1] >= 0xA0)) {
            ++census.wide;
            i += 3;
            continue;
        }
        const Utf8Step step = classifyUtf8(bytes + i, length - i, strict);
        switch (step.kind) {
        case Utf8Step::Refused:
            census.refused = true;
            return census;
        case Utf8Step::Pair:
            ++census.pairs;
            break;
        case Utf8Step::Unit:
            if (step.value <= 0xFE)
                ++census.narrow;
            else
                ++census.wide;
            break;
        case Utf8Step::Invalid:
            // Counted in narrow but not in ascii, so a single invalid byte makes allAscii() false.
            ++census.narrow;
            break;
        }
        i += step.length;
    }
    return census;
}

Utf16Census scanUtf16(const char16_t* units, int32_t count, bool strict)
{
    Utf16Census census;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        if (u < 0x80)
            continue;
        census.sevenBit = false;
        if (u <= 0xFF)
            continue;
        census.needsWide = true;
        if (strict && isHighSurrogate(u)) {
            // The bounds test comes first, so a high surrogate in the last unit is refused without
            // reading past the end.
            if (i + 1 >= count || !isLowSurrogate(units[i + 1])) {
                census.refused = true;
                return census;
            }
            ++i; // the low half of the pair
        }
    }
    return census;
}

} // namespace tvmplus
