// text/fonts/fuzz/FuzzFontTables.h
//
// The fixed tables the glyph fuzz targets wrap their inputs in (head,
// hhea, a cmap of 'A' to glyph 1) and the sfnt file around them.
#pragma once

#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fontengine::fuzz {

struct Bytes {
    std::vector<uint8_t> data;
    void u16(uint32_t v)
    {
        data.push_back(uint8_t(v >> 8));
        data.push_back(uint8_t(v));
    }
    void u32(uint32_t v)
    {
        u16(v >> 16);
        u16(v);
    }
    void tag(const char* t) { data.insert(data.end(), t, t + 4); }
};

inline std::vector<uint8_t> headTable(uint32_t unitsPerEm = 1000, uint32_t indexToLocFormat = 0)
{
    Bytes b;
    b.u32(0x00010000);
    b.u32(0x00010000);
    b.u32(0);
    b.u32(0x5F0F3CF5);
    b.u16(0x000B);
    b.u16(unitsPerEm);
    for (int i = 0; i < 16; ++i)
        b.data.push_back(0);
    for (uint32_t v : { 0xFFF6u, 0xFF38u, 900u, 800u, 0u, 8u, 2u, indexToLocFormat, 0u })
        b.u16(v);
    return b.data;
}

inline std::vector<uint8_t> hheaTable(uint32_t longMetrics = 0)
{
    Bytes b;
    b.u32(0x00010000);
    b.u16(800);
    b.u16(0xFF38);
    b.u16(0);
    b.u16(1000);
    for (int i = 0; i < 22; ++i)
        b.data.push_back(0);
    b.u16(longMetrics);
    return b.data;
}

// A format 4 map of 'A' to glyph 1.
inline std::vector<uint8_t> cmapTable()
{
    Bytes b;
    b.u16(0);
    b.u16(1);
    b.u16(3);
    b.u16(1);
    b.u32(12);
    for (uint32_t v : { 4u, 32u, 0u, 4u, 0u, 0u, 0u, 0x41u, 0xFFFFu, 0u, 0x41u, 0xFFFFu,
             uint32_t(1 - 0x41) & 0xFFFF, 1u, 0u, 0u })
        b.u16(v);
    return b.data;
}

// An sfnt of the tables, tags in directory order.
inline std::vector<uint8_t> sfntOf(
    uint32_t version, const std::vector<std::pair<const char*, std::vector<uint8_t>>>& tables)
{
    Bytes file;
    file.u32(version);
    file.u16(uint32_t(tables.size()));
    file.u16(0);
    file.u16(0);
    file.u16(0);
    uint32_t offset = 12 + 16 * uint32_t(tables.size());
    for (const auto& [tag, table] : tables) {
        file.tag(tag);
        file.u32(0);
        file.u32(offset);
        file.u32(uint32_t(table.size()));
        offset += (uint32_t(table.size()) + 3) & ~3u;
    }
    for (const auto& [tag, table] : tables) {
        file.data.insert(file.data.end(), table.begin(), table.end());
        file.data.resize((file.data.size() + 3) & ~size_t(3));
    }
    return file.data;
}

// An input's font file, open (font null when it does not open), closed on
// scope end.
struct FuzzFont {
    std::vector<uint8_t> file;
    FontStatus status = 0;
    FontFileAccessor* accessor = nullptr;
    FontInstance* font = nullptr;
    FuzzFont(std::vector<uint8_t> bytes, bool bold)
        : file(std::move(bytes))
    {
        accessor
            = fontFileFromMemory(fontHeapAllocator(), &status, file.data(), int64_t(file.size()), nullptr);
        const FontOpenOptions options = { 1, 0 };
        if (accessor)
            font = fontOpen(fontHeapAllocator(), &status, accessor, 0, bold ? &options : nullptr);
    }
    ~FuzzFont()
    {
        fontClose(font);
        fontFileDestroy(accessor);
    }
    FuzzFont(const FuzzFont&) = delete;
    FuzzFont& operator=(const FuzzFont&) = delete;
};

} // namespace fontengine::fuzz
