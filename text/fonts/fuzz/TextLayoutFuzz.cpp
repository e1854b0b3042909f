// text/fonts/fuzz/TextLayoutFuzz.cpp
//
// Fuzz target of paragraph analysis and the OpenType layout tables. Each
// input is used two ways:
//  1. as a paragraph of UTF-16 text (its first byte picks the base level
//     and whether the range is one paragraph): appended as it stands (lone
//     surrogates must be refused), then with them replaced, analysed (levels,
//     atoms, words, scripts, kerning, break opportunities), queried for
//     boundaries, and reshaped by ligatures, expansions, groups, moves and
//     substitutions whose positions the input picks;
//  2. as the bytes of GDEF, GSUB and GPOS of one font: scripts, language
//     systems and feature requests are resolved, and coverage, class and
//     caret queries read at offsets the input picks.
// Whatever the bytes, the engine must answer with a status, never crash,
// hang or read out of bounds, and must free what it allocated.
#include "text/fonts/BreakPolicy.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/FontTable.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/LayoutTables.h"
#include "text/fonts/ParagraphAnalysis.h"
#include "text/fonts/TextBoundaries.h"
#include "text/fonts/UnicodeData.h"
#include "text/fonts/fuzz/FuzzAllocator.h"
#include "text/fonts/fuzz/FuzzFontTables.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace fontengine;

uint32_t wordAt(const uint8_t* data, size_t size, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | (at + i < size ? data[at + i] : 0);
    return v;
}

void reshape(GlyphBuffer* b, const uint8_t* data, size_t size)
{
    GlyphBuffer* form = nullptr;
    uint32_t error = 0;
    form = glyphBufferCreate(b->allocator, &error, 0);
    const uint16_t hyphenated[] = { 0x2010, 0x0041, 0x0301 };
    glyphBufferAppendText(form, hyphenated, 0, 3, glyphDecodeUtf16, 0);
    for (size_t at = 1; at + 4 <= size && at < 64 && b->count > 0; at += 4) {
        const int32_t n = b->count;
        const int32_t i = int32_t(data[at] % uint32_t(n));
        const int32_t j = i + 1 + int32_t(data[at + 1] % 4);
        const int32_t end = j < n ? j : n;
        const uint32_t glyph = data[at + 2];
        switch (data[at + 3] % 8) {
        case 0:
            glyphBufferLigate(b, i, end, glyph);
            break;
        case 1: {
            const uint32_t items[3] = { glyph, glyph + 1, glyph + 2 };
            glyphBufferExpand(b, i, items, 1 + int32_t(data[at + 1] % 3));
            break;
        }
        case 2:
            glyphBufferMakeGroup(b, i, end);
            break;
        case 3:
            glyphBufferMove(b, i, end, int32_t(glyph % uint32_t(n + 1)));
            break;
        case 4:
            glyphBufferSubstitute(b, i, end, form, 0, 1 + int32_t(glyph % 3));
            break;
        case 5:
            glyphBufferRestore(b, i, glyph & 1);
            break;
        case 6:
            glyphBufferDelete(b, i);
            break;
        default: {
            const int32_t list[2] = { i, end < n ? end : i };
            glyphBufferLigateList(b, list, list[1] > i ? 2 : 1, glyph);
            break;
        }
        }
    }
    glyphBufferRestoreFrom(b, 0);
    glyphBufferDestroy(form);
}

void analyseText(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    fuzz::FuzzAllocator allocator = fuzz::makeAllocator(3, data[0] & 4);
    const int32_t baseLevel = int32_t(data[0] % 3) - 1;
    std::vector<uint16_t> units;
    for (size_t at = 1; at + 1 < size && units.size() < 4096; at += 2)
        units.push_back(uint16_t(data[at] | data[at + 1] << 8));
    const int32_t count = int32_t(units.size());

    uint32_t error = 0;
    GlyphBuffer* raw = glyphBufferCreate(&allocator.base, &error, baseLevel);
    glyphBufferAppendText(raw, units.data(), 0, count, glyphDecodeUtf16, 0);
    glyphBufferDestroy(raw);

    // The same text with its lone surrogates replaced, analysed.
    std::vector<uint16_t> clean;
    for (int32_t at = 0; at < count;) {
        const int32_t start = at;
        if (uniNextCodePoint(units.data(), &at, count) == -2) {
            clean.push_back(0xFFFD);
            continue;
        }
        clean.insert(clean.end(), units.begin() + start, units.begin() + at);
    }
    GlyphBuffer* b = glyphBufferCreate(&allocator.base, &error, baseLevel);
    glyphBufferAppendText(b, clean.data(), 0, int32_t(clean.size()), glyphDecodeUtf16, 0);
    if (data[0] & 8)
        glyphBufferMakeGroup(b, b->count / 3, b->count / 3 + (b->count > 2 ? 2 : 0));
    analyzeText(b, 0, b->count);
    BreakPolicy policy {};
    policy.allocator = &allocator.base;
    analyzeLineBreaks(b, 0, b->count, &policy);
    const int32_t textEnd = int32_t(clean.size());
    for (int32_t offset = -1; offset <= textEnd + 1; offset += 1 + textEnd / 16) {
        glyphBufferNextBoundary(b, offset, offset & 1);
        glyphBufferPreviousBoundary(b, offset, offset & 1);
    }
    for (int32_t k = 0; k < b->count; k = glyphBufferNextAtom(b, k, b->count))
        glyphBufferAtomStart(b, k);
    reshape(b, data, size);
    glyphBufferDestroy(b);
}

void readLayoutTables(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    const std::vector<uint8_t> font = fuzz::sfntOf(0x00010000,
        { { "GDEF", bytes }, { "GPOS", bytes }, { "GSUB", bytes }, { "cmap", fuzz::cmapTable() },
            { "head", fuzz::headTable() }, { "hhea", fuzz::hheaTable() } });
    FontAllocator* heap = fontHeapAllocator();
    FontStatus status = 0;
    FontFileAccessor* file = fontFileFromMemory(heap, &status, font.data(), int64_t(font.size()), nullptr);
    FontInstance* instance = file ? fontOpen(heap, &status, file, 0, nullptr) : nullptr;
    if (instance) {
        const uint32_t scripts[]
            = { fontTag("latn"), fontTag("DFLT"), fontTag("arab"), wordAt(data, size, 0) };
        const uint32_t languages[] = { fontTag("dflt"), fontTag("TRK "), wordAt(data, size, 4) };
        const uint32_t features[]
            = { fontTag("liga"), fontTag("kern"), fontTag("vert"), fontTag("ccmp"), wordAt(data, size, 8) };
        for (uint32_t script : scripts) {
            for (int32_t gsub = 0; gsub < 2; ++gsub) {
                status = 0;
                fontHasScript(&status, instance, gsub, script);
            }
            for (uint32_t language : languages) {
                for (uint32_t table : { fontTag("GSUB"), fontTag("GPOS") }) {
                    status = 0;
                    fontHasFeatureLookups(instance, &status, table, script, language, features, 5);
                }
                status = 0;
                OtLanguageSystem* system
                    = otOpenLanguageSystem(heap, &status, instance->gsubTable, script, language, 1);
                OtLookupSelection* selection
                    = otCollectLookups(heap, &status, instance->gsubTable, system, features, 5);
                otFreeLookupSelection(selection);
                otCloseLanguageSystem(system);
            }
        }
        for (size_t at = 0; at + 4 <= size && at < 256; at += 4) {
            status = 0;
            const uint32_t glyph = wordAt(data, size, at) & 0xFFFF;
            const uint32_t offset = wordAt(data, size, at) >> 16;
            otCoverageIndex(instance->gsubTable, &status, glyph, offset);
            status = 0;
            otClassOf(instance->gsubTable, &status, glyph, offset);
            status = 0;
            otGlyphClass(instance, &status, glyph);
            int32_t carets[8];
            status = 0;
            fontGetLigatureCarets(&status, instance, glyph, carets, int32_t(at / 4 % 9));
        }
    }
    fontClose(instance);
    fontFileDestroy(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    analyseText(data, size);
    readLayoutTables(data, size);
    return 0;
}
