// text/fonts/fuzz/FontShapingFuzz.cpp
//
// Fuzz target of shaping: random text shaped through a font whose GSUB,
// GPOS and GDEF are the input's. An input is three 32-bit big-endian
// lengths, the three tables in that order (GSUB, GPOS, GDEF; a length of 0
// leaves the table out) and then the text as UTF-16LE. The font around the
// tables maps Latin, Arabic, Devanagari, Bengali, Thai, Lao and Tibetan
// letters to glyphs of their own, so every script shaper runs. The text is
// shaped once as it stands and once at an odd base level; the engine must
// answer with a status, never crash, hang or read out of bounds, and must
// free what it allocated.
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/ParagraphAnalysis.h"
#include "text/fonts/ShapingDriver.h"
#include "text/fonts/fuzz/FuzzFontTables.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace fontengine;

constexpr uint32_t kGlyphs = 1400;

struct Segment {
    uint32_t first, last, glyph;
};

// The letters of every shaper's scripts, each to glyphs of its own.
constexpr Segment kSegments[] = { { 0x20, 0x7E, 1 }, { 0x600, 0x6FF, 100 }, { 0x900, 0x9FF, 360 },
    { 0xE00, 0xEFF, 620 }, { 0xF00, 0xFFF, 880 }, { 0x2000, 0x206F, 1140 }, { 0x25CC, 0x25CC, 1220 },
    { 0xF700, 0xF71F, 1230 }, { 0xFFFF, 0xFFFF, 0 } };

std::vector<uint8_t> cmapTable()
{
    const uint32_t segCount = sizeof(kSegments) / sizeof(kSegments[0]);
    fuzz::Bytes b;
    b.u16(0);
    b.u16(1);
    b.u16(3);
    b.u16(1);
    b.u32(12);
    b.u16(4);
    b.u16(16 + 8 * segCount);
    b.u16(0);
    b.u16(2 * segCount);
    for (int i = 0; i < 3; ++i)
        b.u16(0);
    for (const Segment& s : kSegments)
        b.u16(s.last);
    b.u16(0);
    for (const Segment& s : kSegments)
        b.u16(s.first);
    for (const Segment& s : kSegments)
        b.u16(s.last == 0xFFFF ? 1 : (s.glyph - s.first) & 0xFFFF);
    for (uint32_t i = 0; i < segCount; ++i)
        b.u16(0);
    return b.data;
}

std::vector<uint8_t> hmtxTable()
{
    fuzz::Bytes b;
    for (uint32_t g = 0; g < kGlyphs; ++g) {
        // Some glyphs an em wide, so that squeezing runs too.
        b.u16(g % 97 == 0 ? 1000 : 300 + g % 400);
        b.u16(0);
    }
    return b.data;
}

std::vector<uint8_t> maxpTable()
{
    fuzz::Bytes b;
    b.u32(0x00005000);
    b.u16(kGlyphs);
    return b.data;
}

uint32_t lengthAt(const uint8_t* data, size_t size, size_t at)
{
    if (at + 4 > size)
        return 0;
    return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8
        | data[at + 3];
}

void shape(FontInstance* font, const uint16_t* text, int32_t units, int32_t baseLevel, int32_t sizeSeed)
{
    uint32_t error = 0;
    GlyphBuffer* b = glyphBufferCreate(fontHeapAllocator(), &error, baseLevel);
    if (!b)
        return;
    glyphBufferAppendText(b, text, 0, units, glyphDecodeUtf16, 0);
    for (int32_t i = 0; i < b->count; ++i) {
        b->glyphs[i].font = font;
        b->glyphs[i].fontSize = 2048 * (1 + sizeSeed % 24);
        // Every join setting the text engine can give.
        b->charMap[i].high
            = glyphBitsSet(b->charMap[i].high, kJoinLigatures, uint32_t(i * 7 + sizeSeed) % 16);
        b->charMap[i].high = glyphBitsSet(b->charMap[i].high, kJoinBreak, uint32_t(i + sizeSeed) % 4);
        b->glyphs[i].attributes2 = glyphBitsSet(b->glyphs[i].attributes2, kGlyphSqueeze, uint32_t(i) % 4);
        b->glyphs[i].attributes2
            = glyphBitsSet(b->glyphs[i].attributes2, kGlyphCaseClass, uint32_t(i + sizeSeed) % 5);
    }
    if (b->count) {
        analyzeText(b, 0, b->count);
        shapeRuns(b, 0, b->count, nullptr, sizeSeed % 2 ? 72 * 2048 : 0);
    }
    glyphBufferDestroy(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint32_t lengths[3] = { lengthAt(data, size, 0), lengthAt(data, size, 4), lengthAt(data, size, 8) };
    size_t at = 12;
    std::vector<uint8_t> tables[3];
    for (int t = 0; t < 3; ++t) {
        const size_t n = std::min<size_t>(lengths[t], size > at ? size - at : 0);
        tables[t].assign(data + at, data + at + n);
        at += n;
    }
    std::vector<std::pair<const char*, std::vector<uint8_t>>> sfnt;
    if (!tables[2].empty())
        sfnt.emplace_back("GDEF", tables[2]);
    if (!tables[1].empty())
        sfnt.emplace_back("GPOS", tables[1]);
    if (!tables[0].empty())
        sfnt.emplace_back("GSUB", tables[0]);
    sfnt.emplace_back("cmap", cmapTable());
    sfnt.emplace_back("head", fuzz::headTable());
    sfnt.emplace_back("hhea", fuzz::hheaTable(kGlyphs));
    sfnt.emplace_back("hmtx", hmtxTable());
    sfnt.emplace_back("maxp", maxpTable());
    fuzz::FuzzFont font(fuzz::sfntOf(0x00010000, sfnt), false);
    if (!font.font)
        return 0;
    std::vector<uint16_t> text;
    for (size_t i = at; i + 1 < size && text.size() < 512; i += 2)
        text.push_back(uint16_t(data[i] | data[i + 1] << 8));
    const int32_t seed = size ? data[size - 1] : 0;
    shape(font.font, text.data(), int32_t(text.size()), -1, seed);
    shape(font.font, text.data(), int32_t(text.size()), 1, seed + 1);
    return 0;
}
