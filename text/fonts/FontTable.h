// text/fonts/FontTable.h
//
// FontTable: the reader through which all engine code reads one font table
// or one block of memory, and FontFileAccessor: the source of a font file's
// tables. Both are records whose first members are their operations, so an
// implementation is a record of its own that starts with one of these.
//
// Offsets are byte positions from the start of the table, taken as unsigned:
// a negative offset fails like one past the end. A read of n bytes needs
// length >= offset + n; one that fails (bytes unavailable, or past the end)
// sets FontErrorTableRead and gives 0, and callers go on and test the status
// word where they need to. Multi-byte values are big-endian.
//
// Two implementations: an accessor-backed reader (fontTableOpen), which
// fetches its table's bytes on the first read and keeps them until purged,
// and a reader over a block of memory (fontTableFromMemory), which has no
// purge.
#pragma once

#include "text/fonts/FontEngine.h"

namespace fontengine {

// A locked byte range of a table. In: offset and length (-1 for the rest of
// the table). Out: data and the length granted; token is nonzero while the
// span holds a lock.
struct FontTableSpan {
    const uint8_t* data = nullptr;
    int64_t length = 0;
    int64_t offset = 0;
    const void* token = nullptr;
};

struct FontFileAccessor;

struct FontTable {
    void (*release)(FontTable* table);
    uint32_t (*readU8)(FontTable* table, FontStatus* status, int64_t offset);
    int32_t (*readS8)(FontTable* table, FontStatus* status, int64_t offset);
    uint32_t (*readU16)(FontTable* table, FontStatus* status, int64_t offset);
    int32_t (*readS16)(FontTable* table, FontStatus* status, int64_t offset);
    uint32_t (*readU24)(FontTable* table, FontStatus* status, int64_t offset);
    uint32_t (*readU32)(FontTable* table, FontStatus* status, int64_t offset);
    int32_t (*readS32)(FontTable* table, FontStatus* status, int64_t offset);
    void (*lockSpan)(FontTable* table, FontStatus* status, FontTableSpan* span);
    void (*unlockSpan)(FontTable* table, FontTableSpan* span);
    // Null on readers over memory, which have nothing to forget.
    void (*purge)(FontTable* table);
    int64_t (*length)(FontTable* table);

    // The state of both implementations. A memory reader has no accessor and
    // its bytes never change; an accessor-backed one has bytes null until
    // fetched and length -1 until known.
    FontFileAccessor* accessor;
    uint32_t faceIndex;
    uint32_t tag;
    FontAllocator* allocator;
    const uint8_t* bytes;
    int64_t byteLength;
    int32_t lockCount;
};

// The source of a font file's tables. kind is 0 for a font file in memory
// and 1 for a platform font; mode is 0 for every accessor (openTable
// refuses any other). The engine never frees an accessor: its creator
// destroys it after closing every FontInstance over it.
struct FontFileAccessor {
    uint32_t kind;
    uint32_t mode;
    // The whole table and its length, or null when the face has no such
    // table (no error then).
    const uint8_t* (*getTableBytes)(
        FontStatus* status, FontFileAccessor* accessor, uint32_t faceIndex, uint32_t tag, int64_t* length);
    int32_t (*hasTable)(FontStatus* status, FontFileAccessor* accessor, uint32_t faceIndex, uint32_t tag);
    // 0 when absent.
    int64_t (*tableLength)(FontStatus* status, FontFileAccessor* accessor, uint32_t faceIndex, uint32_t tag);
    // A new reader over the table, or null when it is absent (no error).
    FontTable* (*openTable)(FontAllocator* allocator, FontStatus* status, FontFileAccessor* accessor,
        uint32_t faceIndex, uint32_t tag);
    void (*purge)(FontFileAccessor* accessor);
    void (*destroy)(FontFileAccessor* accessor);
};

// The accessor-backed reader, shared by every accessor as its openTable.
FontTable* fontTableOpen(FontAllocator* allocator, FontStatus* status, FontFileAccessor* accessor,
    uint32_t faceIndex, uint32_t tag);
// A reader over length bytes at data, which stay the caller's.
FontTable* fontTableFromMemory(
    FontAllocator* allocator, FontStatus* status, const uint8_t* data, int64_t length);

// The accessor-backed reader's purge and length operations.
void fontTablePurge(FontTable* table);
int64_t fontTableLength(FontTable* table);

// Releases a reader; null accepted.
inline void fontTableRelease(FontTable* table)
{
    if (table)
        table->release(table);
}

} // namespace fontengine
