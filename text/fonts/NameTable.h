// text/fonts/NameTable.h
//
// The name table: record lookup and enumeration over a locked span of it,
// string decoding (UTF-16BE, or Macintosh Roman), the family names a client
// enumerates, and the test for one font-building tool chain's version
// stamp.
//
// Records as read here (offsets from the start of the table): format at 0,
// count at 2, stringOffset at 4, records of 12 bytes from 6 (platformID,
// encodingID, languageID, nameID, length, offset; all 16-bit). A string is
// handed out only when it lies inside the span.
#pragma once

#include "text/fonts/FontInstance.h"

namespace fontengine {

// Checks the header and that the span holds every record.
void nameTableParse(FontStatus* status, const FontTableSpan* span, uint32_t* count, uint32_t* stringOffset,
    const uint8_t** firstRecord);
// The string of the first record matching all four IDs, or null.
const uint8_t* nameTableFind(const FontTableSpan* span, FontStatus* status, uint32_t platformID,
    uint32_t encodingID, uint32_t languageID, uint32_t nameID, uint32_t* length);

// Answers 0 to stop the walk.
using NameTableCallback = int32_t (*)(uint32_t platformID, uint32_t encodingID, uint32_t languageID,
    uint32_t nameID, const uint8_t* bytes, uint32_t length, void* context);
// Visits the records of nameID (0xFFFF: all) in order. 0 when the callback
// stopped the walk, else 1.
int32_t nameTableEnumerate(FontStatus* status, const FontTableSpan* span, uint32_t nameID,
    NameTableCallback callback, void* context);

// The number of UTF-16 units of the string, which is also returned when
// output cannot hold them (nothing is copied then).
int32_t nameStringToUtf16(FontStatus* status, const uint8_t* bytes, uint32_t length, int32_t macRoman,
    char16_t* output, int32_t capacity);

// The client of fontEnumerateFamilyNames: report is called as (this, units,
// unitCount, bold, italic, 512, context) and answers 0 (stop) or 1 (go on).
struct FontFamilyNameCallback {
    int32_t (*report)(FontFamilyNameCallback* self, const char16_t* units, int32_t unitCount, int32_t bold,
        int32_t italic, int32_t capacity, void* context);
    void* context;
};

// Reports the family names (nameID 1): the US English Windows name first,
// then every other Windows one, else the Macintosh Roman one. 0 when the
// client stopped the walk, else 1.
int32_t fontEnumerateFamilyNames(FontStatus* status, FontInstance* font, FontFamilyNameCallback* callback);
// Whether the Macintosh version string carries the stamp of one font tool
// chain; computed once per instance.
int32_t fontIsToolchainStamped(FontInstance* font);

} // namespace fontengine
