// text/fonts/tests/ScalerTestSupport.h
//
// What the scaler's tests share: a builder of small CFF tables (one font,
// its charstrings and subroutines) wrapped into an OpenType font, a scaler
// over an open font, and the outline's segments read back as records.
#pragma once

#include "text/fonts/GlyphScaler.h"
#include "text/fonts/tests/FontTestSupport.h"

#include <cmath>
#include <cstring>

namespace fontengine::test {

// The path is absolute, so a test that opens this font needs it installed at exactly this place.
inline const char* const kFreeSerif = "/usr/share/fonts/opentype/freefont/FreeSerif.otf";

// Charstring bytes from numbers and operator bytes: cs({ n(100), op(22) }).
struct Cs {
    // The encoded charstring so far; each call appends to it and returns the same object, so
    // operands and operators land in the order in which they are chained.
    Bytes bytes;
    // Picks the shortest charstring encoding for the value. 100 becomes the single byte 239; 500
    // becomes 500 - 108 = 392, written as 247 + 1 = 248 and then 136; -500 has the same remainder
    // and is written as 252, 136.
    Cs& n(int32_t v)
    {
        if (v >= -107 && v <= 107) {
            bytes.push_back(uint8_t(v + 139));
        } else if (v >= 108 && v <= 1131) {
            v -= 108;
            bytes.push_back(uint8_t(247 + (v >> 8)));
            bytes.push_back(uint8_t(v));
        } else if (v >= -1131 && v <= -108) {
            v = -v - 108;
            bytes.push_back(uint8_t(251 + (v >> 8)));
            bytes.push_back(uint8_t(v));
        } else {
            // The prefix 28 announces a 16-bit value, high byte first: 2000 (0x07D0) becomes 28,
            // 7, 208. Numbers outside -32768..32767 lose their upper bits here.
            bytes.push_back(28);
            bytes.push_back(uint8_t(v >> 8));
            bytes.push_back(uint8_t(v));
        }
        return *this;
    }
    Cs& op(uint8_t o)
    {
        bytes.push_back(o);
        return *this;
    }
    Cs& raw(std::initializer_list<uint8_t> b)
    {
        bytes.insert(bytes.end(), b);
        return *this;
    }
};

// Lays out a CFF INDEX: the item count, the offset size, one offset more than there are items,
// then the items end to end.
inline Bytes cffIndex(const std::vector<Bytes>& items)
{
    Writer w;
    w.u16(uint32_t(items.size()));
    // An empty INDEX is the two count bytes alone, with neither offset size nor offsets after it.
    if (items.empty())
        return w.bytes;
    // Offsets take four bytes whatever the data's length, so the size of an INDEX depends only on
    // its items and not on the offsets' values.
    w.u8(4);
    // Offsets count from the byte before the data, hence the start at 1. Items of 3 and 2 bytes
    // give the offsets 1, 4, 6, the last one marking the end.
    uint32_t offset = 1;
    w.u32(offset);
    for (const Bytes& item : items)
        w.u32(offset += uint32_t(item.size()));
    for (const Bytes& item : items)
        w.raw(item);
    return w.bytes;
}

// A DICT integer in five bytes, so offsets can be patched in place.
inline Bytes dictInt(int32_t v)
{
    Writer w;
    w.u8(29).u32(uint32_t(v));
    return w.bytes;
}

// The parts that cffTable() assembles; a default-constructed one still gives a header, one name
// and a Top DICT.
struct CffSpec {
    std::vector<Bytes> charstrings;
    std::vector<Bytes> globalSubrs;
    std::vector<Bytes> localSubrs;
    Bytes topExtra; // more Top DICT operators
    Bytes privateExtra; // more Private DICT operators
    // Entries in the Name INDEX, each the name "F". The Top DICT INDEX holds one entry whatever
    // this count is.
    uint32_t names = 1;
};

// Builds the table twice, because the Top DICT comes first yet holds the offsets of what follows
// it. The first pass writes zeros and measures, the second writes the measured values. This works
// only because dictInt() takes five bytes for every value, so nothing moves between the passes.
inline Bytes cffTable(const CffSpec& spec)
{
    auto build = [&](int32_t charStringsAt, int32_t privateAt, int32_t privateSize) {
        Bytes top = spec.topExtra;
        // Operator 17 takes the offset of the charstrings; operator 18 takes two operands, the
        // Private DICT's size first and its offset second.
        for (const Bytes& part :
            { dictInt(charStringsAt), Bytes { 17 }, dictInt(privateSize), dictInt(privateAt), Bytes { 18 } })
            top.insert(top.end(), part.begin(), part.end());
        Writer w;
        w.u8(1).u8(0).u8(4).u8(4);
        std::vector<Bytes> names(spec.names, Bytes { 'F' });
        // The order is fixed by the format: names, Top DICTs, strings, global subroutines. The
        // string INDEX is present though empty, since a reader finds each INDEX by walking over
        // the one before.
        w.raw(cffIndex(names)).raw(cffIndex({ top })).raw(cffIndex({})).raw(cffIndex(spec.globalSubrs));
        const int32_t charStrings = int32_t(w.size());
        w.raw(cffIndex(spec.charstrings));
        const int32_t privateStart = int32_t(w.size());
        Bytes priv = spec.privateExtra;
        if (!spec.localSubrs.empty()) {
            // The subroutine offset is relative to the start of the Private DICT, and the
            // subroutines follow it directly. The 6 covers this entry itself, five bytes of
            // integer and one of operator: with 4 bytes of extra operators the offset is 10, which
            // is also the DICT's size.
            const Bytes subrs = dictInt(int32_t(priv.size()) + 6);
            priv.insert(priv.end(), subrs.begin(), subrs.end());
            priv.push_back(19);
        }
        w.raw(priv);
        w.raw(cffIndex(spec.localSubrs));
        return std::make_tuple(w.bytes, charStrings, privateStart, int32_t(priv.size()));
    };
    auto [first, charStrings, privateStart, privateSize] = build(0, 0, 0);
    return std::get<0>(build(charStrings, privateStart, privateSize));
}

// Only the character 0x41 is mapped, to glyph 1, so the charstring it reaches is the second in the
// list; the first is glyph 0.
inline Bytes cffFont(const Bytes& cff, uint32_t unitsPerEm = 1000)
{
    return buildSfnt({ { "head", headTable(unitsPerEm) }, { "hhea", metricsHeader(800, -200, 0, 0) },
                         { "cmap", cmapTable({ { 3, 1, format4({ { 0x41, 1 } }) } }) }, { "CFF ", cff } },
        0x4F54544F);
}

// An open font and a scaler over it.
struct Scaled {
    OpenFont open;
    FontStatus status = 0;
    GlyphScaler* scaler = nullptr;
    GlyphOutline outline = {};
    GlyphBitmap bitmap = {};

    explicit Scaled(Bytes bytes, int32_t mode = 1, int32_t flags = 0)
        : open(std::move(bytes))
    {
        // If the font did not open, scaler stays null and status stays 0, so a test has to check
        // the pointer and not the status alone.
        if (open.font)
            scaler = glyphScalerCreate(
                fontHeapAllocator(), &status, open.font, fontHeapAllocator(), mode, flags);
    }
    // The body runs before the members are destroyed, so the scaler goes while the font it was
    // created over still exists.
    ~Scaled()
    {
        std::free(outline.words);
        std::free(bitmap.pixels);
        glyphScalerDestroy(scaler);
    }
    // A copy would hold the same buffers and scaler, and both destructors would release them.
    Scaled(const Scaled&) = delete;
    Scaled& operator=(const Scaled&) = delete;

    // The transform is taken by value so that a temporary such as scale(12) has an address to pass
    // on. Each call hands over the same outline member, including any buffer it already holds.
    FontStatus outlineOf(uint32_t glyph, GlyphTransform t)
    {
        FontStatus s = 0;
        glyphScalerGetOutline(scaler, &s, glyph, &t, &outline);
        return s;
    }
    FontStatus bitmapOf(uint32_t glyph, GlyphTransform t)
    {
        FontStatus s = 0;
        glyphScalerGetBitmap(scaler, &s, glyph, &t, &bitmap);
        return s;
    }
};

inline GlyphTransform scale(double ppem)
{
    const int32_t v = int32_t(std::lround(ppem * 65536));
    return { v, 0, 0, v, 0, 0 };
}

struct Point {
    double x, y;
};
struct Segment {
    int32_t kind;
    std::vector<Point> points;
};

// Walks the word stream: one word of kind, then an x and a y word for each point. Kind 3 carries
// two points, kind 4 three, and any other kind one. The end is tested only between segments, so
// the stream has to consist of whole ones.
inline std::vector<Segment> segmentsOf(const GlyphOutline& outline)
{
    std::vector<Segment> out;
    for (uint32_t i = 0; i < outline.wordCount;) {
        Segment s;
        s.kind = int32_t(outline.words[i++]);
        const int32_t n = s.kind == 4 ? 3 : s.kind == 3 ? 2 : 1;
        // The words are read as signed before the division, so 0xFFFF8000 gives -0.5 and not a
        // large positive number.
        for (int32_t k = 0; k < n; ++k, i += 2)
            s.points.push_back(
                { int32_t(outline.words[i]) / 65536.0, int32_t(outline.words[i + 1]) / 65536.0 });
        out.push_back(s);
    }
    return out;
}

} // namespace fontengine::test
