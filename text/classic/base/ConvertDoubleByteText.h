// text/classic/base/ConvertDoubleByteText.h
//
// The legacy double-byte conversions of text from movies below version 6,
// whose strings are bytes of the host's code page: a lead byte of a
// double-byte page and the byte after it are one 16-bit code (lead << 8 |
// trail); every other byte is a code of its own. New buffers come from
// VHgc::systemAlloc and are the caller's.
#pragma once

#include <cstdint>

namespace convertDoubleByteText {

// length bytes from text as zero-terminated codes; *count receives the
// number of codes. A lead byte in the last position is dropped.
char16_t* multiByteToUtf16(const char* text, int32_t length, int32_t* count);
// count codes as zero-terminated bytes: codes below 256 as one byte, others
// as two (high, then low).
char* utf16ToMultiByte(const char16_t* units, int32_t count);

} // namespace convertDoubleByteText
