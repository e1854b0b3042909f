// text/classic/EParaFormat.cpp
#include "text/classic/EParaFormat.h"

#include <algorithm>
#include <cstring>

#include "player/core/base/VexaString.h"

void EParaFormat::reset()
{
    align = kLeft;
    leftMargin = rightMargin = 0;
    // Drops any growth: one zero entry remains on each side.
    resizeLineMargins(1);
    indent = leading = blockIndent = 0;
    bullet = false;
    clearTabStops();
}

bool EParaFormat::operator==(const EParaFormat& other) const
{
    // The vectors compare by length as well, so two formats whose line margins are all zero still
    // differ when one has grown.
    return leftLineMargins == other.leftLineMargins && rightLineMargins == other.rightLineMargins
        && leftMargin == other.leftMargin && rightMargin == other.rightMargin && align == other.align
        && indent == other.indent && blockIndent == other.blockIndent && bullet == other.bullet
        && tabStopsEqual(other) && leading == other.leading;
}

bool EParaFormat::isDefault() const
{
    // Only the values matter here, so grown line-margin arrays full of zeros still count as
    // default.
    auto zero = [](uint16_t v) { return v == 0; };
    return std::all_of(leftLineMargins.begin(), leftLineMargins.end(), zero)
        && std::all_of(rightLineMargins.begin(), rightLineMargins.end(), zero) && leftMargin == 0
        && rightMargin == 0 && indent == 0 && blockIndent == 0 && leading == 0 && tabStops.empty();
}

void EParaFormat::setTabStops(const int32_t* values, int32_t count)
{
    if (!values || count <= 0) {
        tabStops.clear();
        return;
    }
    tabStops.assign(values, values + count);
}

void EParaFormat::parseTabStops(const char* text)
{
    tabStops.clear();
    if (!text || !*text)
        return;
    // All entries exist as zeros before the digits are read, so an empty field stays 0: "10,,3"
    // gives 10, 0 and 3.
    tabStops.assign(size_t(std::count(text, text + std::strlen(text), ',')) + 1, 0);
    size_t entry = 0;
    for (const char* p = text; *p; ++p) {
        // Any other character is skipped without ending the number, a minus sign included: "-1x2"
        // gives 12.
        if (*p == ',')
            ++entry;
        else if (*p >= '0' && *p <= '9') // wraps as 32-bit arithmetic, like any script integer
            tabStops[entry] = int32_t(uint32_t(tabStops[entry]) * 10u + uint32_t(*p - '0'));
    }
}

void EParaFormat::tabStopsToString(VexaString& out) const
{
    // Appends to what out already holds; no stops add nothing.
    for (size_t i = 0; i < tabStops.size(); ++i) {
        if (i)
            out.appendChar(',');
        out.appendInteger(tabStops[i], 10);
    }
}

void EParaFormat::resizeLineMargins(uint32_t n)
{
    leftLineMargins.assign(n, 0);
    rightLineMargins.assign(n, 0);
}

void EParaFormat::growLineMargins(uint32_t index)
{
    // Read once, before the first resize changes what lineMarginCount returns, so both arrays end
    // at the same length. With one entry, index 5 gives 11 entries and index 11 gives 1 + 20 = 21.
    const uint32_t count = lineMarginCount();
    // An index exactly ten beyond the count needs the larger growth too:
    // ten more entries would end just before it.
    const uint32_t more = index >= count + 10 ? index - count + 10 : 10;
    leftLineMargins.resize(size_t(count) + more, 0);
    rightLineMargins.resize(size_t(count) + more, 0);
}
