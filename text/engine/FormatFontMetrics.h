// text/engine/FormatFontMetrics.h
//
// The metrics a format's font answers script: read from the font engine
// and scaled to the format's size. The em box, strike-through, underline
// and line gap are pixels at that size; the sub- and superscript offsets
// and scales are fractions of the em and do not grow with the size.
// Offsets are positive downwards, so the font's upward positions are
// negated.
#pragma once

#include "text/fonts/FontEngine.h"

#include <cstdint>

namespace fontengine {
struct FontInstance;
}

struct FormatFontMetrics {
    double emX = 0;
    double emY = 0;
    double emWidth = 0;
    double emHeight = 0;
    double strikethroughOffset = 0;
    double strikethroughThickness = 0;
    double underlineOffset = 0;
    double underlineThickness = 0;
    double subscriptOffset = 0;
    double subscriptScale = 0;
    double superscriptOffset = 0;
    double superscriptScale = 0;
    double lineGap = 0;
};

// The metrics of font at fontSize pixels into out; the answer is the
// engine's first error code (0 when every read succeeded, and then only is
// out filled).
fontengine::FontStatus measureFormatFont(
    fontengine::FontInstance* font, double fontSize, FormatFontMetrics* out);
