// text/fonts/FontFile.h
//
// Font files held in memory: the sfnt header and table directory of a single
// OpenType/TrueType font or of a collection ("ttcf"), the FontFileAccessor
// over such a file, and the built-in fallback font.
//
// The file's bytes stay the caller's; the accessor only points at them and
// must not outlive them. Every table record is checked against the data
// before its bytes are handed out, so a reader never sees past the file.
#pragma once

#include "text/fonts/FontTable.h"

namespace fontengine {

struct SfntHeaderInfo {
    uint32_t fontCount;
    uint32_t faceIndex;
    uint32_t version;
    uint32_t directoryOffset;
    uint16_t tableCount;
    uint32_t isCollection;
};

struct SfntTableRecord {
    uint32_t tag;
    uint32_t offset;
    uint32_t length;
};

// A bounded big-endian reader of the file's header: source is what the
// reader reads from (the accessor); a read past the data sets
// FontErrorTableRead and gives 0.
using SfntReader = uint32_t (*)(FontStatus* status, const void* source, int64_t offset);

// The header of face faceIndex (zeros when the status holds an error).
SfntHeaderInfo sfntReadHeader(
    FontStatus* status, const void* source, SfntReader readU16, SfntReader readU32, uint32_t faceIndex);
// The directory record of tag in face faceIndex; zeros when absent.
SfntTableRecord sfntFindTable(FontStatus* status, const void* source, SfntReader readU16, SfntReader readU32,
    uint32_t collectionFlag, uint32_t faceIndex, uint32_t tag);

// The memory accessor: a FontFileAccessor followed by its state.
struct FontMemoryAccessor {
    FontFileAccessor base;
    FontAllocator* allocator;
    const uint8_t* data;
    int64_t dataLength;
    uint32_t collectionFlag;
};

// An accessor over dataLength bytes at data, or null. fontCount gets the
// number of faces (1 for a single font) when not null.
FontFileAccessor* fontFileFromMemory(FontAllocator* allocator, FontStatus* status, const uint8_t* data,
    int64_t dataLength, uint32_t* fontCount);
// An accessor over the built-in fallback font: one glyph, a .notdef box,
// that no character maps to.
FontFileAccessor* fontFileBuiltIn(FontAllocator* allocator, FontStatus* status);

// The built-in font's bytes (724 of them), for callers that hand them on.
const uint8_t* fontBuiltInData();
int64_t fontBuiltInLength();

// Destroys an accessor through its own operation; null accepted.
inline void fontFileDestroy(FontFileAccessor* accessor)
{
    if (accessor)
        accessor->destroy(accessor);
}

} // namespace fontengine
