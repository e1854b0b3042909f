// text/fonts/tests/FontTestSupport.h
//
// What the font engine's tests share: an allocator that counts (and can be
// told to fail the n-th request), a builder of sfnt files from table bytes,
// and the fixtures' and system fonts' paths.
#pragma once

#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/FontTable.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fontengine::test {

using Bytes = std::vector<uint8_t>;

// Counts live blocks; failAt = n makes the n-th request (from 1) fail.
struct CountingAllocator {
    // Must stay the first member: self() turns the FontAllocator pointer back into the whole
    // struct by a plain cast.
    FontAllocator base = { alloc, realloc, release, nullptr };
    int64_t live = 0;
    int64_t requests = 0;
    // 0 fails nothing, since the first request is already number 1.
    int64_t failAt = 0;

    static CountingAllocator* self(FontAllocator* a) { return reinterpret_cast<CountingAllocator*>(a); }
    static void* alloc(FontAllocator* a, size_t size)
    {
        CountingAllocator* c = self(a);
        // A failing request is counted too but adds no live block. The requests after it succeed
        // again, as the count has passed failAt.
        if (++c->requests == c->failAt)
            return nullptr;
        c->live += 1;
        // malloc may answer a size of 0 with null, which a caller would take for a failure; one
        // byte avoids that.
        return std::malloc(size ? size : 1);
    }
    static void* realloc(FontAllocator* a, void* block, size_t size)
    {
        CountingAllocator* c = self(a);
        // Null here leaves the old block as it was: still live, still counted and still the
        // caller's to release.
        if (++c->requests == c->failAt)
            return nullptr;
        // Growing a block keeps the count, while a null block makes this a first allocation.
        if (!block)
            c->live += 1;
        return std::realloc(block, size ? size : 1);
    }
    static void release(FontAllocator* a, void* block)
    {
        // Releasing null is allowed and must not lower the count.
        if (block)
            self(a)->live -= 1;
        std::free(block);
    }
    FontAllocator* get() { return &base; }
};

// Big-endian table bytes.
struct Writer {
    Bytes bytes;
    Writer& u8(uint32_t v)
    {
        // Keeps the low byte. The wider writers rely on it and pass their value down unmasked:
        // u24(0x01F600) gives 01, then F6 and 00.
        bytes.push_back(uint8_t(v));
        return *this;
    }
    Writer& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    // Two's complement in 16 bits: -200 is written as 0xFF38.
    Writer& s16(int32_t v) { return u16(uint32_t(v) & 0xFFFF); }
    Writer& u24(uint32_t v) { return u8(v >> 16).u16(v); }
    Writer& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // The array length admits literals of exactly four characters, so a short tag needs its space,
    // as in "CFF ".
    Writer& tag(const char (&t)[5]) { return u32(fontTag(t)); }
    Writer& raw(const Bytes& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    Writer& zeros(size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    size_t size() const { return bytes.size(); }
    // Overwrites two bytes already written, for patching a finished table. It does not grow the
    // buffer, so at + 1 must lie inside it.
    void put16(size_t at, uint32_t v)
    {
        bytes[at] = uint8_t(v >> 8);
        bytes[at + 1] = uint8_t(v);
    }
};

// An sfnt file of the given tables (tag order, each padded to 4 bytes).
inline Bytes buildSfnt(const std::map<std::string, Bytes>& tables, uint32_t version = 0x00010000)
{
    Writer w;
    // Twelve bytes of header. The three search fields after the table count are left at 0.
    w.u32(version).u16(uint32_t(tables.size())).u16(0).u16(0).u16(0);
    // Table data starts after the header and 16 bytes per table: with two tables at 12 + 32 = 44.
    size_t offset = 12 + 16 * tables.size();
    Bytes body;
    // std::map walks its keys in sorted order, which gives the tag order a directory needs.
    for (const auto& [tag, data] : tables) {
        w.u8(uint8_t(tag[0])).u8(uint8_t(tag[1])).u8(uint8_t(tag[2])).u8(uint8_t(tag[3]));
        // The checksum is written as 0. The offset is taken before this table's bytes join the
        // body, and the length leaves out the padding.
        w.u32(0).u32(uint32_t(offset + body.size())).u32(uint32_t(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        // Rounds up to the next multiple of 4: a head of 54 bytes takes 56.
        body.resize((body.size() + 3) & ~size_t(3));
    }
    return w.raw(body).bytes;
}

// A 54-byte head; indexToLocFormat 0 means a loca of halved 16-bit offsets.
inline Bytes headTable(uint32_t unitsPerEm, uint32_t macStyle = 0, uint32_t indexToLocFormat = 0)
{
    Writer w;
    w.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0x000B).u16(unitsPerEm).zeros(16);
    w.s16(-10).s16(-200).s16(900).s16(800).u16(macStyle).u16(8).s16(2).s16(int32_t(indexToLocFormat)).s16(0);
    return w.bytes;
}

// hhea or vhea (the same layout).
inline Bytes metricsHeader(int32_t ascender, int32_t descender, int32_t lineGap, uint32_t longMetrics)
{
    Writer w;
    // 36 bytes. The count of long metrics comes last and must fit the hmtx or vmtx that goes with
    // it.
    w.u32(0x00010000).s16(ascender).s16(descender).s16(lineGap).u16(1000).zeros(22).u16(longMetrics);
    return w.bytes;
}

// A cmap with one format 4 subtable per record, each mapping code -> glyph
// for the given single-code segments (plus the final 0xFFFF segment).
inline Bytes format4(const std::vector<std::pair<uint32_t, uint32_t>>& codes)
{
    // One more than the codes, for the closing 0xFFFF segment.
    const uint32_t segCount = uint32_t(codes.size()) + 1;
    Writer w;
    // The length is 14 bytes of header, 2 of padding and four arrays of 2 bytes a segment: two
    // codes give 16 + 8 * 3 = 40. The codes must come in ascending order.
    w.u16(4).u16(16 + 8 * segCount).u16(0).u16(2 * segCount).u16(0).u16(0).u16(0);
    for (const auto& c : codes)
        w.u16(c.first);
    w.u16(0xFFFF).u16(0);
    for (const auto& c : codes)
        w.u16(c.first);
    w.u16(0xFFFF);
    // The delta is added modulo 65536. For 0xF041 to glyph 7 it is stored as 4038, and 61505 +
    // 4038 wraps to 7.
    for (const auto& c : codes)
        w.s16(int32_t(c.second) - int32_t(c.first));
    // 0xFFFF + 1 wraps to 0, so the closing segment maps to the missing glyph.
    w.s16(1);
    // A range offset of 0 makes the delta alone give the glyph, so no glyph array follows.
    for (size_t i = 0; i < segCount; ++i)
        w.u16(0);
    return w.bytes;
}

struct CmapRecord {
    uint32_t platform;
    uint32_t encoding;
    Bytes subtable;
};

inline Bytes cmapTable(const std::vector<CmapRecord>& records)
{
    Writer w;
    w.u16(0).u16(uint32_t(records.size()));
    // Offsets count from the start of the cmap; with one record the subtable is at 12. The
    // subtables must then follow in the order of their records.
    uint32_t offset = 4 + 8 * uint32_t(records.size());
    for (const auto& r : records) {
        w.u16(r.platform).u16(r.encoding).u32(offset);
        offset += uint32_t(r.subtable.size());
    }
    for (const auto& r : records)
        w.raw(r.subtable);
    return w.bytes;
}

inline Bytes readFile(const std::string& path)
{
    // A file that can't be opened gives no bytes, so the failure shows when the font is opened.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string fixturePath(const std::string& name)
{
    return std::string(VH_FONT_FIXTURES) + "/" + name;
}

inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A memory reader over bytes it keeps.
struct MemoryTable {
    Bytes bytes;
    FontStatus status = 0;
    FontTable* table;
    explicit MemoryTable(Bytes b)
        : bytes(std::move(b))
    {
        // Uses the member and not b, which has been moved from.
        table = fontTableFromMemory(fontHeapAllocator(), &status, bytes.data(), int64_t(bytes.size()));
    }
    ~MemoryTable() { fontTableRelease(table); }
};

// An open font over bytes it keeps alive; closes and destroys on scope end.
struct OpenFont {
    Bytes bytes;
    FontStatus status = 0;
    FontFileAccessor* file = nullptr;
    FontInstance* font = nullptr;

    explicit OpenFont(Bytes data, FontAllocator* allocator = fontHeapAllocator(), uint32_t face = 0,
        const FontOpenOptions* options = nullptr)
        : bytes(std::move(data))
    {
        // The accessor is given a pointer into the member, which therefore has to stay unchanged
        // as long as the font is open.
        file = fontFileFromMemory(allocator, &status, bytes.data(), int64_t(bytes.size()), nullptr);
        if (file)
            font = fontOpen(allocator, &status, file, face, options);
    }
    ~OpenFont()
    {
        // The font goes first because it was opened over the file. Both pointers may be null here
        // after a failed open.
        fontClose(font);
        fontFileDestroy(file);
    }
    // A copy would close the same font and file a second time.
    OpenFont(const OpenFont&) = delete;
    OpenFont& operator=(const OpenFont&) = delete;
};

} // namespace fontengine::test
