// platform/ios/LegacyText.h
//
// The device's legacy text encodings: the single-byte code pages of older
// content (Windows Latin-1 and Mac Roman, the conversion kinds of
// ConvertToUtf8.h) and any Windows code page by number through the
// system's iconv (CP932 for Japanese text among them).
//
// Every returned text is new (VHgc::systemAlloc) and the caller's.
#pragma once

#include <cstdint>

// UTF-8 in a legacy kind. Windows Latin-1 (flag set, or kind 3 or 5):
// Latin-1 characters and the 32 characters code page 1252 puts at 0x80 to
// 0x9F become their byte, anything else one '?'. Otherwise Mac Roman; a
// character it lacks makes the whole conversion fail (the empty text).
char* utf8ToLegacy(const char* text, int kind, bool flag);
// The bytes as UTF-16, one unit a byte (Windows Latin-1 for the flag or
// kinds 3 and 5, else Mac Roman); length gets the units. Empty input gives
// only the terminator and length 0.
char16_t* legacyToUtf16(const char* bytes, int kind, bool flag, uint32_t* length);
char* legacyToUtf8(const char* bytes, int kind, bool flag);
// Kind 3: code page 1252; kinds 4 to 6: legacyToUtf8 (the flag only for 6);
// any other kind or empty input: the empty text.
char* codePageToUtf8(const char* bytes, int kind, bool flag);
// UTF-8 in the platform's code page (kind 6): empty and 7-bit texts are
// copied.
char* toPlatformEncodingCopy(const char* text, bool flag);

// UTF-16 in a Windows code page: 1200 and 1201 are copied in their byte
// order; any other goes through iconv ('?' for what the page lacks; a page
// iconv does not know is read as Mac Roman) and ends with a zero byte. A
// failed conversion gives the UTF-8 form.
char* utf16ToCodePage(const char16_t* text, int codePage);
// Zero-terminated bytes of a Windows code page as new zero-terminated
// UTF-16; a failed conversion decodes the bytes as UTF-8.
char16_t* codePageToUtf16(const char* bytes, int codePage);
// The device's own code page: Mac Roman (10000), as the phone's system
// encoding.
int systemCodePage();
