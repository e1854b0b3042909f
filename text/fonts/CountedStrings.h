// text/fonts/CountedStrings.h
//
// The engine's byte-string helpers: strings with a count rather than a
// terminator (font names, tags, locale subtags).
#pragma once

#include <cstdint>

namespace fontengine {

// Bytes before the first NUL, at most max; 0 for a null string.
int32_t boundedLength(const char* string, int32_t max);
// -1 when aLength < bLength, else the byte comparison (memcmp's sign) of
// the first bLength bytes.
int32_t compareCounted(const char* a, int32_t aLength, const char* b, int32_t bLength);
// -1 when either pointer is null, -2 when capacity < length, else copies
// length bytes and gives 0.
int32_t boundedCopy(char* destination, int32_t capacity, const char* source, int32_t length);

} // namespace fontengine
