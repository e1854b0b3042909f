// text/fonts/FontEngine.h
//
// Conventions of the font engine, which every module of text/fonts follows.
//
// The engine is written in a plain C style and depends on nothing else of
// ours, so that the display list, the classic text fields and the text-block
// engine can all call it directly:
//  - Memory: every object and buffer comes from the caller's FontAllocator
//    and goes back to the same one. Nothing is allocated with new or malloc,
//    and queries allocate nothing.
//  - Errors: every operation that can fail takes a FontStatus pointer. The
//    first error sticks (fontSetError writes only a clear word), so a caller
//    may run a whole sequence and test the word once. A failed operation
//    gives a neutral result (null, 0, or -1 where stated). Nothing throws.
//  - Numbers: design units are plain 32-bit integers; Fixed is 16.16; the
//    eleven-bit values carry 11 fraction bits; glyph IDs are 16-bit values in
//    32-bit integers (glyph 0 is the missing glyph); character codes are
//    Unicode scalar values.
//  - Tags: four ASCII characters packed big-endian, first character in the
//    top byte (fontTag("hhea") is 0x68686561).
//
// The engine has no global mutable state and takes no locks: a FontInstance
// with its readers and accessor is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fontengine {

// The caller's allocator: four operations, in this order. queryOption may be
// null, in which case every option is off.
struct FontAllocator {
    void* (*alloc)(FontAllocator* allocator, size_t size);
    // A null block behaves as alloc; the old block is released on success.
    void* (*realloc)(FontAllocator* allocator, void* block, size_t size);
    void (*free)(FontAllocator* allocator, void* block);
    // 1 when the numbered behaviour switch is on.
    int32_t (*queryOption)(FontAllocator* allocator, int32_t option);
};

// An allocator over the C heap, for callers that have none of their own
// (tools, tests and benchmarks). Every option is off.
FontAllocator* fontHeapAllocator();

// The caller's status word: 0, or the first FontError of the operations it
// was passed to.
using FontStatus = uint32_t;

enum FontErrorKind : uint32_t {
    FontErrorNoMemory = 1,
    FontErrorRange = 2,
    FontErrorBadArgument = 3,
    FontErrorUnsupported = 4,
    FontErrorMissingTable = 5,
    FontErrorTableRead = 6,
    FontErrorBadData = 7,
    FontErrorOutputFull = 14,
    FontErrorOutline = 15,
    FontErrorPlatformFont = 16,
    FontErrorOutOfRange = 17,
};

// The module number in bits 8-15 of a FontError: who reported it. Callers
// read only the kind; the module and the location (bits 16-31, the source
// line of the reporting site) lead a reader of a report to the code.
enum FontModule : uint32_t {
    FontModuleEngine = 1,
    FontModuleTable = 2,
    FontModuleMemoryAccessor = 3,
    FontModuleNameTable = 4,
    FontModuleInstance = 5,
    FontModuleCharMap = 6,
    FontModuleMetrics = 7,
    FontModuleScaler = 8,
    FontModuleOutline = 9,
    FontModuleRasterizer = 10,
    FontModuleCff = 11,
    FontModuleCffHints = 12,
    FontModuleCharstring = 13,
    FontModuleTrueType = 14,
    FontModuleGlyphBuffer = 15,
    FontModuleLayoutTables = 16,
    FontModuleTextAnalysis = 17,
    FontModuleLookups = 18,
    FontModuleShaping = 19,
    // The platform-font modules keep the numbers their codes are known by.
    FontModuleFontManager = 0x1C,
    FontModuleFallback = 0x36,
    FontModulePlatformFont = 0x3C,
    FontModuleNameMap = 0x3D,
};

constexpr uint32_t fontErrorCode(FontErrorKind kind, FontModule module, uint32_t location)
{
    return uint32_t(kind) | uint32_t(module) << 8 | (location & 0xFFFF) << 16;
}

constexpr FontErrorKind fontErrorKind(FontStatus status)
{
    return FontErrorKind(status & 0xFF);
}

// Stores code when status is not null and still clear; otherwise nothing.
inline void fontSetError(FontStatus* status, uint32_t code)
{
    if (status && *status == 0)
        *status = code;
}

inline bool fontFailed(const FontStatus* status)
{
    return status && *status != 0;
}

constexpr uint32_t fontTag(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16
        | uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// Allocation through the caller's allocator; a failure sets
// FontErrorNoMemory (reported by module) and gives null. fontAllocZeroed
// clears the block.
void* fontAlloc(FontAllocator* allocator, FontStatus* status, size_t size, FontModule module);
void* fontAllocZeroed(FontAllocator* allocator, FontStatus* status, size_t size, FontModule module);
void fontFree(FontAllocator* allocator, void* block);

// The Fixed (16.16) helpers (fixMul inline, below). Each rounds to nearest, ties toward positive
// infinity, and saturates to the signed 32-bit range.
int32_t fixDiv(int32_t a, int32_t b);
int32_t fixMulDiv(int32_t a, int32_t b, int32_t c);
// The same with 11 fraction bits.
int32_t fix11Mul(int32_t a, int32_t b);
int32_t fix11Div(int32_t a, int32_t b);
int32_t fix11MulDiv(int32_t a, int32_t b, int32_t c);

// v saturated to the signed 32-bit range.
constexpr int32_t fontSaturate32(int64_t v)
{
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// Inline: the hinting and outline paths multiply in every point.
inline int32_t fixMul(int32_t a, int32_t b)
{
    const int64_t product = int64_t(a) * int64_t(b);
    if (product > 0x7FFFFFFFFFFF)
        return 0x7FFFFFFF;
    if (product < -0x7FFFFFFFFFFF)
        return int32_t(0x80000000u);
    return fontSaturate32((product + 0x8000) >> 16);
}

// The metric of a font that lacks the table giving it:
// round(unitsPerEm * k / 2048), ties toward positive infinity.
int32_t fontDefaultMetric(int32_t unitsPerEm, int32_t k);

} // namespace fontengine
