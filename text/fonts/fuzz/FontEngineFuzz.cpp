// text/fonts/fuzz/FontEngineFuzz.cpp
//
// Fuzz target of the font engine. Each input is used three ways:
//  1. as a font file: every face it holds (at most four) is opened and every
//     query of an open font is asked, before and after its table bytes are
//     purged;
//  2. as edits of the built-in font: (offset, byte) triples applied to a
//     copy of its 724 bytes, which is then opened and queried the same way;
//  3. as a single table (cmap, kern, BASE, VORG, hdmx, name) read through a
//     memory reader, and as locale text, name strings and operands of the
//     fixed-point operations.
// Whatever the bytes, the engine must answer with a status, never crash,
// hang or read out of bounds; an open that succeeded must close without a
// leak.
#include "text/fonts/FixedPoint.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/Locale.h"
#include "text/fonts/NameTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace fontengine;

// Drives the font engine's public calls with arbitrary bytes and throws the answers away, so a
// fault shows only as a crash, a hang or a report from the tools the target is built with. The
// entry point sends one input through openAndQuery twice, as a file and as edits of the built-in
// font, then through the table readers, the locale lookup and the arithmetic. The numbers that
// steer the queries are big-endian words of the input, with zeros past its end, so an input of any
// length will do. Status is cleared between groups of calls to keep one failure from carrying into
// the next group.
uint32_t wordAt(const uint8_t* data, size_t size, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | (at + i < size ? data[at + i] : 0);
    return v;
}

// The context must point to an int, as queryFont's seen does.
int32_t countVariant(uint32_t, uint32_t, int32_t, void* context)
{
    *static_cast<int*>(context) += 1;
    return 1;
}

int32_t acceptName(FontFamilyNameCallback*, const char16_t*, int32_t, int32_t, int32_t, int32_t, void*)
{
    return 1;
}

// Runs twice on each opened font, around fontPurgeTables, so every call here must also work once
// the table bytes have been dropped.
void queryFont(FontInstance* font, const uint8_t* data, size_t size)
{
    FontStatus status = 0;
    int32_t a = 0, b = 0, c = 0, d = 0;
    // The fixed codes sit on both sides of the ends of ASCII, Latin-1 and the 16-bit range, and on
    // the last code point. The two taken from the input can be any 32-bit value, beyond 0x10FFFF
    // too.
    uint32_t codes[] = { 0, 0x20, 0x41, 0x7F, 0x80, 0xE9, 0xFF, 0x100, 0x3A9, 0x4E00, 0xFEFF, 0xFFFD, 0xFFFF,
        0x10000, 0x1F600, 0x20000, 0x10FFFF, wordAt(data, size, 0), wordAt(data, size, 8) };
    for (uint32_t code : codes) {
        const uint32_t glyph = fontGlyphForChar(&status, font, code);
        fontSymbolCharCode(&status, font, code);
        // U+FE00 and U+E0100 are the first variation selectors of their two blocks.
        fontGlyphForVariant(&status, font, code, 0xFE00);
        fontGlyphForVariant(&status, font, code, 0xE0100);
        if (font->variationSubtable) {
            int seen = 0;
            charMapEnumerateVariants(
                font->variationSubtable, &status, font->charMapSubtable, code, countVariant, &seen);
        }
        fontGetAdvanceWidth(&status, font, glyph);
        status = 0;
    }
    for (uint32_t glyph = 0; glyph < 24; ++glyph) {
        // Glyphs 0 to 19 are asked directly, the last four come from the input: round 20 takes
        // bytes 82 and 83. An input of 80 bytes or fewer gives glyph 0 there.
        const uint32_t g = glyph < 20 ? glyph : (wordAt(data, size, 4 * glyph) & 0xFFFF);
        fontGetAdvanceWidth(&status, font, g);
        fontGetLeftSideBearing(&status, font, g);
        fontGetAdvanceHeight(&status, font, g);
        fontGetTopSideBearing(&status, font, g);
        fontGetVerticalOrigin(&status, font, g);
        fontGetDeviceAdvance(&status, font, g, int32_t(8 + glyph));
        // With g at 0xFFFF the right-hand glyph is 0x10000, one more than a 16-bit glyph id can
        // hold.
        fontGetKerning(&status, font, g, g + 1, &a, &b);
        fontGetKerning(&status, font, g, 3, &a, &b);
        status = 0;
    }
    fontGetUnitsPerEm(&status, font);
    fontGetLineMetrics(&status, font, &a, &b, &c);
    fontGetBoundingBox(&status, font, &a, &b, &c, &d);
    fontGetSubscriptMetrics(&status, font, &a, &b, &c, &d);
    fontGetSuperscriptMetrics(&status, font, &a, &b, &c, &d);
    fontGetUnderlineMetrics(&status, font, &a, &b);
    fontGetStrikeoutMetrics(&status, font, &a, &b);
    for (uint32_t index = 0; index < 7; ++index) {
        fontGetBaseline(&status, font, index, 0);
        fontGetBaseline(&status, font, index, 1);
    }
    fontGetIdeographicBounds(&status, font, &a, &b, &c, &d);
    fontIsSymbolEncoded(font);
    fontIsPlatformFont(font);
    fontHasCFF(font);
    fontHasGSUB(font);
    fontHasGPOS(font);
    fontHasVerticalMetrics(font);
    fontHasKernTable(font);
    fontGetIndexToLocFormat(font);
    fontHasIntegerPpem(font);
    fontGetHheaDescender(font);
    fontWantsSyntheticBold(font);
    fontWantsSyntheticItalic(font);
    fontSyntheticBoldWidth(font);
    fontSyntheticBoldStroke(font);
    fontGetWeightClass(font);
    // All eight getters run before the first round of the loop, so the eight tables are held
    // together. Each round then releases once, whether or not its getter returned a table, which
    // keeps gets and releases equal in number.
    for (FontTable* table :
        { fontGetCFFTable(font), fontGetMaxpTable(font), fontGetGlyfTable(font), fontGetLocaTable(font),
            fontGetFpgmTable(font), fontGetPrepTable(font), fontGetCvtTable(font), fontGetHdmxTable(font) }) {
        if (table) {
            table->readU32(table, &status, 0);
            // Reads the last two bytes. For a table of 0 or 1 bytes the offset falls outside the
            // table, which the reader has to refuse.
            table->readS16(table, &status, table->length(table) - 2);
        }
        fontReleaseTable(font);
    }
    status = 0;
    FontFamilyNameCallback names = { acceptName, nullptr };
    fontEnumerateFamilyNames(&status, font, &names);
    fontIsToolchainStamped(font);
    fontIsToolchainStamped(font);
}

// file is what gets opened; data only steers the options and queries. The two differ when the
// edited built-in font is opened. Fonts read through the accessor, so it is destroyed only after
// each of them is closed.
void openAndQuery(const uint8_t* file, size_t fileSize, const uint8_t* data, size_t size)
{
    FontStatus status = 0;
    uint32_t faces = 0;
    FontFileAccessor* accessor
        = fontFileFromMemory(fontHeapAllocator(), &status, file, int64_t(fileSize), &faces);
    if (!accessor)
        return;
    // The face count comes from the file and may be huge; the limit of four bounds the time one
    // input can take.
    for (uint32_t face = 0; face < faces && face < 4; ++face) {
        status = 0;
        // Only faces 1 and 3 get options, the others a null pointer. The values follow the input's
        // length: 7 bytes give 1 and 2, 8 bytes give 0 and 0.
        const FontOpenOptions options = { uint32_t(size & 1), uint32_t(size & 2) };
        FontInstance* font
            = fontOpen(fontHeapAllocator(), &status, accessor, face, face & 1 ? &options : nullptr);
        // A failed open leaves nothing to close, and the remaining faces are still tried.
        if (!font)
            continue;
        queryFont(font, data, size);
        fontPurgeTables(font);
        queryFont(font, data, size);
        fontClose(font);
    }
    // Asks the accessor directly, with no font open. The fourth tag is bytes 12 to 15 of the
    // input, so tags the file lacks are asked for as well.
    for (uint32_t tag : { fontTag("head"), fontTag("cmap"), fontTag("name"), wordAt(data, size, 12) }) {
        status = 0;
        accessor->hasTable(&status, accessor, 0, tag);
        accessor->tableLength(&status, accessor, 0, tag);
        int64_t length = 0;
        accessor->getTableBytes(&status, accessor, 0, tag, &length);
    }
    fontFileDestroy(accessor);
}

// The input as one table of each kind.
void readAsTables(const uint8_t* data, size_t size)
{
    FontStatus status = 0;
    // One table object serves every reader below, so it is released only at the end, after the
    // last of them is destroyed.
    FontTable* table = fontTableFromMemory(fontHeapAllocator(), &status, data, int64_t(size));
    if (!table)
        return;
    if (CharMap* map = charMapCreate(fontHeapAllocator(), &status, table)) {
        // recordCount is read from the input, so the loop has its own limit of eight.
        for (uint32_t i = 0; i < map->recordCount && i < 8; ++i) {
            FontStatus own = 0;
            CharMapSubtable* subtable = charMapOpenSubtable(map, &own, int32_t(i));
            VariationSubtable* variations = charMapOpenVariations(map, &own, int32_t(i));
            for (uint32_t code : { 0x20u, 0x41u, 0xE9u, 0x141u, 0x8140u, 0xFFFFu, 0x1F600u, 0x10FFFFu }) {
                own = 0;
                if (subtable)
                    subtable->lookup(subtable, &own, code);
                if (variations)
                    charMapVariantGlyph(variations, &own, subtable, code, 0xFE00);
            }
            // Runs for null results too, so both close functions must accept null. The variations
            // go first, as their lookups were given the subtable.
            charMapCloseVariations(map, variations);
            charMapCloseSubtable(map, subtable);
        }
        charMapFindEncoding(map, &status, 3, 1);
        charMapDestroy(map);
    }
    status = 0;
    if (KernTable* kerning = kernTableCreate(fontHeapAllocator(), &status, table)) {
        int32_t dx = 0, dy = 0;
        for (uint32_t g = 0; g < 16; ++g)
            kernTablePairValue(kerning, &status, g, g + 1, &dx, &dy);
        kernTableDestroy(kerning);
    }
    for (uint32_t tag : { fontTag("romn"), fontTag("ideo"), fontTag("idtp") }) {
        int32_t value = 0;
        status = 0;
        baseTableCoordinate(fontHeapAllocator(), &status, table, fontTag("DFLT"), tag, 0, &value);
        baseTableCoordinate(fontHeapAllocator(), &status, table, fontTag("latn"), tag, 1, &value);
    }
    status = 0;
    vorgOriginY(table, &status, 5);
    hdmxWidth(table, 3, 12);
    MetricsTable* metrics
        = metricsTableCreate(fontHeapAllocator(), &status, table, wordAt(data, size, 0) & 0xFFFF);
    if (metrics) {
        metricsTableAdvance(&status, metrics, 7);
        // 70000 is above any 16-bit glyph id, so this asks past the end of whatever metrics were
        // read.
        metricsTableSideBearing(&status, metrics, 70000);
        metricsTableDestroy(metrics);
    }
    status = 0;
    FontTableSpan span;
    span.offset = 0;
    span.length = -1;
    table->lockSpan(table, &status, &span);
    // The span is unlocked only if locking it gave data.
    if (span.data) {
        uint32_t length = 0;
        // In the name table's own numbering: Windows platform, Unicode BMP encoding, US English,
        // family name.
        nameTableFind(&span, &status, 3, 1, 0x409, 1, &length);
        status = 0;
        nameTableEnumerate(
            &status, &span, 0xFFFF,
            [](uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t* bytes, uint32_t length,
                void*) -> int32_t {
                // A name can be far longer than 64 units, so the conversion has to stop at the
                // capacity it is given. The parity of the length varies the flag before it.
                char16_t units[64];
                FontStatus own = 0;
                nameStringToUtf16(&own, bytes, length, length & 1, units, 64);
                return 1;
            },
            nullptr);
        table->unlockSpan(table, &span);
    }
    fontTableRelease(table);
}

// Operands are mostly passed as they come, so zero divisors and the most negative integer are
// reached: an input of four bytes or fewer makes b 0, and fixDiv then divides by zero.
void arithmetic(const uint8_t* data, size_t size)
{
    const int32_t a = int32_t(wordAt(data, size, 0));
    const int32_t b = int32_t(wordAt(data, size, 4));
    const int32_t c = int32_t(wordAt(data, size, 8));
    fixMul(a, b);
    fixDiv(a, b);
    fixMulDiv(a, b, c);
    fix11Mul(a, b);
    fix11Div(a, b);
    fontDefaultMetric(a, b);
    fractMul(a, b);
    fractDiv(a, b);
    fractSqrt(a);
    // The reductions hold the first argument to at most 214748364, the second to -31 through 0 and
    // the last to 0 or 1.
    cffRealToNumber(uint32_t(a) % 214748365, -(c & 31), b & 1);
    floorToMultipleOf3(a);
    ceilToMultipleOf3(a);
    // The two halves are joined as unsigned values, so a negative b does not spread its sign over
    // the upper half.
    wideDiv(int64_t(uint64_t(uint32_t(a)) << 32 | uint32_t(b)), c);
    wideSqrt(int64_t(uint64_t(uint32_t(a)) << 32 | uint32_t(c)));
    longMulDiv(a, b, c);
    mul2Dot14(a, b);
    mulShort2Dot14(int16_t(a), int16_t(b));
    f26Dot6Mul(a, b);
    f26Dot6Div(a, b);
    f2Dot14Div(a, b);
    log2OfPowerOfTwo(a);
    countTrailingZeros(uint32_t(a));
    maxAbs(a, b);
    // c | 1 is odd, so the last element is never 0, even for an input that leaves c at 0.
    TransformMatrix m = { a, b, c, b, a, c, a, b, c | 1 };
    matrixRemovePerspective(m);
    matrixMultiply2x3({ a, b, c, a }, m);
    matrixScaleForPointSize(a, b & 0xFFF, c & 0xFFF, m);
    int32_t xs[2] = { a, b };
    int32_t ys[2] = { c, a };
    // The count of 2 must match the length of both arrays.
    scalePointsByMatrix(2, xs, ys, m, b, c, a, b);
    matrixConcatFract({ a, b, c, a, b, c }, { c, b, a, c });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    openAndQuery(data, size, data, size);

    // A fresh copy for each input, so that edits never add up from one run to the next and a
    // failing input fails again on its own.
    std::vector<uint8_t> edited(fontBuiltInData(), fontBuiltInData() + fontBuiltInLength());
    // At most 64 edits. The first two bytes of a triple are a big-endian offset, wrapped to the
    // font's size: 03 00 FF is 768, and 768 % 724 puts FF at byte 44. A later triple overwrites an
    // earlier one at the same offset.
    for (size_t i = 0; i + 3 <= size && i < 3 * 64; i += 3)
        edited[(size_t(data[i]) << 8 | data[i + 1]) % edited.size()] = data[i + 2];
    openAndQuery(edited.data(), edited.size(), data, size);

    readAsTables(data, size);
    // The input has no terminating zero, so the length passed is the only bound on the text.
    localeFind(reinterpret_cast<const char*>(data), int32_t(size < 64 ? size : 64));
    // localeParent receives whatever localeFind returned, also for text that names no locale.
    localeParent(localeFind(reinterpret_cast<const char*>(data), int32_t(size < 16 ? size : 16)));
    arithmetic(data, size);
    return 0;
}
