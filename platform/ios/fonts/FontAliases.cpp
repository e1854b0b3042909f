// platform/ios/fonts/FontAliases.cpp
//
// Arial, Helvetica, Times New Roman and the Couriers stand in as Liberation
// (fonts-liberation2); Thonburi, Geeza Pro and the Sangam MN faces as Noto
// Sans of their script (fonts-noto-core); Heiti, Hiragino and
// AppleSDGothicNeo as Noto Sans CJK (fonts-noto-cjk), light and medium
// weights as regular and bold; every other platform name as DejaVu Sans.
// Keys are the PostScript names of the family map and the family names of
// the fallback chains; sorted (strcmp order) for the binary search.
#include "platform/ios/fonts/FontAliases.h"

namespace {

const FontAlias kAliases[] = {
    { ".SFUIText-Bold", "DejaVuSans-Bold" },
    { ".SFUIText-BoldItalic", "DejaVuSans-BoldOblique" },
    { ".SFUIText-Italic", "DejaVuSans-Oblique" },
    { ".SFUIText-Regular", "DejaVuSans" },
    { "AmericanTypewriter", "DejaVuSans" },
    { "AmericanTypewriter-Bold", "DejaVuSans-Bold" },
    { "AppleSDGothicNeo-Regular", "NotoSansCJKkr-Regular" },
    { "Arial Unicode MS", "DejaVuSans" },
    { "Arial-BoldItalicMT", "LiberationSans-BoldItalic" },
    { "Arial-BoldMT", "LiberationSans-Bold" },
    { "Arial-ItalicMT", "LiberationSans-Italic" },
    { "ArialHebrew", "DejaVuSans" },
    { "ArialHebrew-Bold", "DejaVuSans-Bold" },
    { "ArialMT", "LiberationSans" },
    { "ArialRoundedMTBold", "DejaVuSans-Bold" },
    { "ArialUnicodeMS", "DejaVuSans" },
    { "Bangla Sangam MN", "NotoSansBengali-Regular" },
    { "Courier", "LiberationMono" },
    { "Courier-Bold", "LiberationMono-Bold" },
    { "Courier-BoldOblique", "LiberationMono-BoldItalic" },
    { "Courier-Oblique", "LiberationMono-Italic" },
    { "CourierNewPS-BoldItalicMT", "LiberationMono-BoldItalic" },
    { "CourierNewPS-BoldMT", "LiberationMono-Bold" },
    { "CourierNewPS-ItalicMT", "LiberationMono-Italic" },
    { "CourierNewPSMT", "LiberationMono" },
    { "DBLCDTempBlack", "DejaVuSans" },
    { "Devanagari Sangam MN", "NotoSansDevanagari-Regular" },
    { "GeezaPro", "NotoSansArabic-Regular" },
    { "GeezaPro-Bold", "NotoSansArabic-Bold" },
    { "Georgia", "DejaVuSans" },
    { "Georgia-Bold", "DejaVuSans-Bold" },
    { "Georgia-BoldItalic", "DejaVuSans-BoldOblique" },
    { "Georgia-Italic", "DejaVuSans-Oblique" },
    { "Gujarati Sangam MN", "NotoSansGujarati-Regular" },
    { "Gurmukhi MN", "NotoSansGurmukhi-Regular" },
    { "Helvetica", "LiberationSans" },
    { "Helvetica-Bold", "LiberationSans-Bold" },
    { "Helvetica-BoldOblique", "LiberationSans-BoldItalic" },
    { "Helvetica-Oblique", "LiberationSans-Italic" },
    { "HelveticaNeue", "DejaVuSans" },
    { "HelveticaNeue-Bold", "DejaVuSans-Bold" },
    { "HiraKakuProN-W3", "NotoSansCJKjp-Regular" },
    { "HiraKakuProN-W6", "NotoSansCJKjp-Bold" },
    { "Kannada Sangam MN", "NotoSansKannada-Regular" },
    { "Malayalam Sangam MN", "NotoSansMalayalam-Regular" },
    { "MarkerFelt-Thin", "DejaVuSans" },
    { "MarkerFelt-Wide", "DejaVuSans-Bold" },
    { "Oriya Sangam MN", "NotoSansOriya-Regular" },
    { "STHeitiJ-Light", "NotoSansCJKjp-Regular" },
    { "STHeitiJ-Medium", "NotoSansCJKjp-Bold" },
    { "STHeitiK-Light", "NotoSansCJKkr-Regular" },
    { "STHeitiK-Medium", "NotoSansCJKkr-Bold" },
    { "STHeitiSC-Light", "NotoSansCJKsc-Regular" },
    { "STHeitiSC-Medium", "NotoSansCJKsc-Bold" },
    { "STHeitiTC-Light", "NotoSansCJKtc-Regular" },
    { "STHeitiTC-Medium", "NotoSansCJKtc-Bold" },
    { "Tamil Sangam MN", "NotoSansTamil-Regular" },
    { "Telugu Sangam MN", "NotoSansTelugu-Regular" },
    { "Thonburi", "NotoSansThai-Regular" },
    { "Thonburi-Bold", "NotoSansThai-Bold" },
    { "TimesNewRomanPS-BoldItalicMT", "LiberationSerif-BoldItalic" },
    { "TimesNewRomanPS-BoldMT", "LiberationSerif-Bold" },
    { "TimesNewRomanPS-ItalicMT", "LiberationSerif-Italic" },
    { "TimesNewRomanPSMT", "LiberationSerif" },
    { "Trebuchet-BoldItalic", "DejaVuSans-BoldOblique" },
    { "TrebuchetMS", "DejaVuSans" },
    { "TrebuchetMS-Bold", "DejaVuSans-Bold" },
    { "TrebuchetMS-Italic", "DejaVuSans-Oblique" },
    { "Verdana", "DejaVuSans" },
    { "Verdana-Bold", "DejaVuSans-Bold" },
    { "Verdana-BoldItalic", "DejaVuSans-BoldOblique" },
    { "Verdana-Italic", "DejaVuSans-Oblique" },
};

} // namespace

const FontAlias* fontAliases(size_t* count)
{
    *count = sizeof(kAliases) / sizeof(kAliases[0]);
    return kAliases;
}
