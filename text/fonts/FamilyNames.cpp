// text/fonts/FamilyNames.cpp
//
// The device's font families and the PostScript names of their faces, in
// the order regular, bold, italic, bold italic; sorted by family (strcmp
// order) for platformFontLookupFamily's binary search.
#include "text/fonts/FamilyNameMap.h"

namespace fontengine {

namespace {

// Holds the constant data behind the family lookup and hands it out with its length. The lookup
// picks a face slot by adding 1 for bold and 2 for italic: Georgia with both flags reads slot 3,
// Georgia-BoldItalic, while Geeza Pro in italic reads slot 2 and gets null. A row inserted out of
// byte order can hide itself or its neighbours from the search. Face names must stay within 32
// characters, the size of the buffer platformFontMapName copies them into; the longest here has
// 28.
const FamilyNames kFamilies[] = {
    { "American Typewriter", { "AmericanTypewriter", "AmericanTypewriter-Bold", nullptr, nullptr } },
    { "Arial", { "ArialMT", "Arial-BoldMT", "Arial-ItalicMT", "Arial-BoldItalicMT" } },
    { "Arial Hebrew", { "ArialHebrew", "ArialHebrew-Bold", nullptr, nullptr } },
    { "Arial Rounded MT Bold", { "ArialRoundedMTBold", nullptr, nullptr, nullptr } },
    { "Arial Unicode MS", { "ArialUnicodeMS", nullptr, nullptr, nullptr } },
    { "Courier", { "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique" } },
    { "Courier New",
        { "CourierNewPSMT", "CourierNewPS-BoldMT", "CourierNewPS-ItalicMT", "CourierNewPS-BoldItalicMT" } },
    { "DB LCD Temp", { "DBLCDTempBlack", nullptr, nullptr, nullptr } },
    { "Geeza Pro", { "GeezaPro", "GeezaPro-Bold", nullptr, nullptr } },
    { "Georgia", { "Georgia", "Georgia-Bold", "Georgia-Italic", "Georgia-BoldItalic" } },
    { "Heiti J", { "STHeitiJ-Light", "STHeitiJ-Medium", nullptr, nullptr } },
    { "Heiti K", { "STHeitiK-Light", "STHeitiK-Medium", nullptr, nullptr } },
    { "Heiti SC", { "STHeitiSC-Light", "STHeitiSC-Medium", nullptr, nullptr } },
    { "Heiti TC", { "STHeitiTC-Light", "STHeitiTC-Medium", nullptr, nullptr } },
    { "Helvetica", { "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique" } },
    { "Helvetica Neue", { "HelveticaNeue", "HelveticaNeue-Bold", nullptr, nullptr } },
    { "Hiragino Kaku Gothic ProN", { "HiraKakuProN-W3", "HiraKakuProN-W6", nullptr, nullptr } },
    { "Marker Felt", { "MarkerFelt-Thin", "MarkerFelt-Wide", nullptr, nullptr } },
    { "SFUIText", { ".SFUIText-Regular", ".SFUIText-Bold", ".SFUIText-Italic", ".SFUIText-BoldItalic" } },
    { "Thonburi", { "Thonburi", "Thonburi-Bold", nullptr, nullptr } },
    { "Times New Roman",
        { "TimesNewRomanPSMT", "TimesNewRomanPS-BoldMT", "TimesNewRomanPS-ItalicMT",
            "TimesNewRomanPS-BoldItalicMT" } },
    { "Trebuchet MS", { "TrebuchetMS", "TrebuchetMS-Bold", "TrebuchetMS-Italic", "Trebuchet-BoldItalic" } },
    { "Verdana", { "Verdana", "Verdana-Bold", "Verdana-Italic", "Verdana-BoldItalic" } },
};

} // namespace

// The count is derived from the array, so a new row needs no other edit. It is written
// unconditionally, so the pointer must not be null; the returned rows are static and are not the
// caller's to free.
const FamilyNames* familyNameTable(uint32_t* count)
{
    *count = uint32_t(sizeof(kFamilies) / sizeof(kFamilies[0]));
    return kFamilies;
}

} // namespace fontengine
