// text/classic/base/CSMRecord.h
//
// CSMRecord: one stroke-modulation setting of advanced anti-aliasing, the
// cutoffs a glyph is rendered with. The raster's glyph runs keep the
// distinct records their glyphs use; the settings tables of text/classic
// hold them per font.
#pragma once

#include <cstdint>

struct CSMRecord {
    static constexpr int32_t kDark = 0;
    static constexpr int32_t kLight = 1;

    float fontSize = 16.0f; // pixels
    int32_t colorType = kDark;
    float insideCutoff = 0.5f; // coverage is full at and above
    float outsideCutoff = -0.56f; // coverage is zero below
    float adjustedInside = 0; // after interpolation, thickness and sharpness
    float adjustedOutside = 0;

    // (16, dark, 0.5, -0.56): a script record's start and a glyph's last
    // resort.
    static CSMRecord defaultRecord() { return CSMRecord {}; }
    // Field by field: equal records share one slot of a glyph run.
    bool sameAs(const CSMRecord& o) const
    {
        return fontSize == o.fontSize && colorType == o.colorType && insideCutoff == o.insideCutoff
            && outsideCutoff == o.outsideCutoff && adjustedInside == o.adjustedInside
            && adjustedOutside == o.adjustedOutside;
    }
    // The pair at pixels between lo and hi (either may be null, not both),
    // then thickness and sharpness of the text object applied to the
    // adjusted pair. The result is a copy of lo (of hi without lo).
    static CSMRecord interpolate(
        const CSMRecord* lo, const CSMRecord* hi, float pixels, float thickness, float sharpness);
};
