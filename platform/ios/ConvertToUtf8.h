// platform/ios/ConvertToUtf8.h
//
// Text of a known encoding as a new UTF-8 text, the conversion behind every
// legacy text the player reads (text files, old movies' strings, character
// references under the code-page setting).
#pragma once

// The encoding numbers shared by the host's text conversions.
enum TextEncoding : int {
    kTextUtf8 = 0,
    kTextUtf16BigEndian = 1,
    kTextUtf16LittleEndian = 2,
    kTextCodePage1252 = 3,
    kTextMacRoman = 4,
    kTextLatin1System = 5, // code page 1252 through the system converter
    kTextSystemCodePage = 6, // Mac Roman, or code page 1252 with the flag
};

// A new NUL-terminated UTF-8 text, freed with VHgc::systemFree. text is
// NUL-terminated: bytes for encodings 0 and 3 to 6, 16-bit units of the
// stated byte order (ended by a zero unit) for 1 and 2. The flag matters only
// for encoding 6. A null or empty text, or an unknown encoding, gives a new
// empty text. Null only when memory cannot be had.
char* convertToUtf8(const void* text, int encoding, bool flag);
