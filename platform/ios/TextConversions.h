// platform/ios/TextConversions.h
//
// The host layer's UTF-8 and UTF-16 conversions, byte-order-mark detection
// and 16-bit string routines: what paths (VexaFileString), the code-page
// conversions and the text readers of the player core share.
//
// Malformed UTF-8 never passes through: a stray continuation byte, an
// overlong form, a five- or six-byte form, a surrogate's code point, a code
// point past U+10FFFF and a lead byte whose continuation is missing or
// broken each become U+FFFD (a bad sequence is replaced by one U+FFFD for
// its longest valid start, and reading goes on at the next byte). On the
// UTF-16 side a surrogate without its partner becomes U+FFFD too, so what
// these functions write is always well formed.
//
// Every new text is allocated with VHgc::systemAlloc and freed with
// VHgc::systemFree; sizes past 32 bits end the process through the heap's
// too-large-allocation abort.
#pragma once

#include <cstddef>
#include <cstdint>

// The length a lead byte announces, 1 to 6 (the table of the classic
// converter; 5 and 6 are announced but never decoded).
int utf8SequenceLength(uint8_t lead);

// Code pages 1200 (UTF-16 little-endian) and 1201 (big-endian).
bool isUtf16CodePage(int codePage);
// A copy of the zero-terminated text, each unit byte-swapped for 1201.
// Null for null.
char16_t* copyUtf16ForCodePage(const char16_t* text, int codePage);

uint32_t wideStrLen(const char16_t* text);
// Copies with the terminator; answers destination.
char16_t* wideStrCopy(char16_t* destination, const char16_t* source);
// The difference of the first differing units, as unsigned values.
int wideStrCompare(const char16_t* a, const char16_t* b);
int wideStrCompareN(const char16_t* a, const char16_t* b, uint32_t count);

// count units as UTF-8 into destination (capacity bytes, no terminator
// written); the byte count, or 0 with destination[0] set to 0 when the next
// character does not fit. Without a destination: an upper bound of the
// bytes (1, 2 or 3 a unit, so a pair counts 6).
uint32_t utf16ToUtf8(const char16_t* units, uint32_t count, char* destination, uint32_t capacity);
// length bytes as UTF-16 into destination (capacity units, no terminator
// written); the unit count, or 0 with destination[0] set to 0 when the next
// character does not fit. Without a destination: the units it would write.
uint32_t utf8ToUtf16(const char* bytes, uint32_t length, char16_t* destination, uint32_t capacity);

// The zero-terminated UTF-8 text as a new zero-terminated UTF-16 text;
// null for null.
char16_t* utf8ToUtf16Alloc(const char* text);
// The zero-terminated UTF-16 text as a new UTF-8 text; swap: the units are
// big-endian. Null or empty gives a new empty text.
char* fromUTF16(const char16_t* text, bool swap);

// The encoding a byte-order mark announces: 0 for EF BB BF, 1 for FE FF,
// 2 for FF FE; 6 (the platform code page) for anything else, for null and
// for fewer than two bytes.
int detectTextEncoding(const uint8_t* bytes, size_t length);
// True for null or when no byte has its top bit set.
bool isPlainAscii(const char* text);
// A text with a byte of 128 or more, a code page above 5 and the flag set
// is read in the platform code page (encoding 6 with the flag); any other
// is copied. Null or a failed conversion gives a new empty text.
char* toUtf8FromCodePage(const char* text, int codePage, bool flag);
