// text/classic/EParaFormat.h
//
// EParaFormat: a paragraph format of a classic text field, interned in the
// field's table; the first EChar of a line decides the line's format.
// Margins, indent, leading and block indent are twips; tab stops are pixels
// from the left margin. The two line-margin arrays always hold at least one
// entry, one per line index of the field (the room reserved beside inline
// images).
#pragma once

#include <cstdint>
#include <vector>

class VexaString;

struct EParaFormat {
    enum Align : int32_t { kLeft = 0, kRight = 1, kCenter = 2, kJustify = 3 };

    std::vector<int32_t> tabStops {};
    int32_t align = kLeft;
    std::vector<uint16_t> leftLineMargins = std::vector<uint16_t>(1, 0);
    std::vector<uint16_t> rightLineMargins = std::vector<uint16_t>(1, 0);
    int32_t leftMargin = 0;
    int32_t rightMargin = 0;
    int32_t indent = 0; // first line; may be negative
    int32_t leading = 0; // may be negative
    int32_t blockIndent = 0;
    bool bullet = false;

    int32_t tabStopCount() const { return int32_t(tabStops.size()); }
    uint32_t lineMarginCount() const { return uint32_t(leftLineMargins.size()); }

    void reset();
    bool operator==(const EParaFormat& other) const;
    // Margins, indents, leading and tab stops all zero (align and bullet
    // are not looked at).
    bool isDefault() const;

    void setTabStops(const int32_t* values, int32_t count);
    void copyTabStops(const EParaFormat& other) { tabStops = other.tabStops; }
    void clearTabStops() { tabStops.clear(); }
    bool tabStopsEqual(const EParaFormat& other) const { return tabStops == other.tabStops; }
    // One stop per comma plus one, each the decimal digits met before the
    // next comma (other characters skipped); "" gives none.
    void parseTabStops(const char* text);
    void tabStopsToString(VexaString& out) const;

    // Both arrays to n entries, zero-filled.
    void resizeLineMargins(uint32_t n);
    // Room for index: 10 more entries, or index - count + 10 when index is
    // 10 or more beyond the count.
    void growLineMargins(uint32_t index);
};
