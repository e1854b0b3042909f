// text/engine/FormatFontMetrics.cpp
#include "text/engine/FormatFontMetrics.h"

#include "text/fonts/FontInstance.h"

using namespace fontengine;

// Reads a font's design-unit metrics through one shared status and converts them for a given size.
// All the reads go into local variables, and the output is written only after the status and the
// em have been checked, so a failing call leaves the caller's structure as it was. A bad em sets
// its own error only when no earlier read has failed, which keeps the first error code.
FontStatus measureFormatFont(FontInstance* font, double fontSize, FormatFontMetrics* out)
{
    FontStatus status = 0;
    const int32_t unitsPerEm = fontGetUnitsPerEm(&status, font);
    int32_t strikeoutPosition = 0, strikeoutSize = 0, underlinePosition = 0, underlineThickness = 0;
    fontGetStrikeoutMetrics(&status, font, &strikeoutPosition, &strikeoutSize);
    fontGetUnderlineMetrics(&status, font, &underlinePosition, &underlineThickness);
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    fontGetBoundingBox(&status, font, &xMin, &yMin, &xMax, &yMax);
    int32_t subX = 0, subY = 0, subXOffset = 0, subYOffset = 0;
    fontGetSubscriptMetrics(&status, font, &subX, &subY, &subXOffset, &subYOffset);
    int32_t superX = 0, superY = 0, superXOffset = 0, superYOffset = 0;
    fontGetSuperscriptMetrics(&status, font, &superX, &superY, &superXOffset, &superYOffset);
    int32_t ascent = 0, descent = 0, lineGap = 0;
    fontGetLineMetrics(&status, font, &ascent, &descent, &lineGap);
    // A font without an em would make every value infinite.
    if (status == 0 && unitsPerEm <= 0)
        fontSetError(&status, fontErrorCode(FontErrorBadData, FontModuleMetrics, __LINE__));
    if (status != 0)
        return status;

    const double u = unitsPerEm;
    const double s = fontSize;
    // For an em of 2048, a size of 16 and a yMax of 1900, emY is -16 * 1900 / 2048 = -14.84: the
    // top of the box lies above the baseline.
    out->emX = s * xMin / u;
    out->emY = -s * yMax / u;
    out->emWidth = s * (xMax - xMin) / u;
    out->emHeight = s * (yMax - yMin) / u;
    out->strikethroughOffset = -s * strikeoutPosition / u;
    out->strikethroughThickness = s * strikeoutSize / u;
    out->underlineOffset = -s * underlinePosition / u;
    out->underlineThickness = s * underlineThickness / u;
    // Only the superscript offset changes sign. With an em of 2048, a subscript offset of 300
    // gives 0.146 (down) and a superscript offset of 700 gives -0.342 (up).
    out->subscriptOffset = subYOffset / u;
    out->subscriptScale = subY / u;
    out->superscriptOffset = -superYOffset / u;
    out->superscriptScale = superY / u;
    out->lineGap = s * lineGap / u;
    return 0;
}
