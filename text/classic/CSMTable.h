// text/classic/CSMTable.h
//
// The stroke-modulation settings of advanced anti-aliasing: per font name
// and style, records that give an inside and an outside cutoff (signed
// distances in pixels) at a pixel size for dark or light text. A glyph
// brackets its pixel size between two records and interpolates.
//
// Invariants:
//  1. Entries are never removed from a table while it lives; replacing an
//     entry's settings clears and refills its records, so pointers to
//     entries (cached in font definitions) stay valid.
//  2. Record order within an entry is kept as stored: it settles ties in
//     the bracket search.
#pragma once

#include "text/classic/base/CSMRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSMFontEntry {
public:
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kBold = 1;
    static constexpr int32_t kItalic = 2;
    static constexpr int32_t kBoldItalic = 3;

    CSMFontEntry(std::string name, int32_t style)
        : fontName(std::move(name))
        , fontStyle(style)
    {
    }
    virtual ~CSMFontEntry() = default;

    struct Bracket {
        const CSMRecord* lo = nullptr; // largest size not above (a later record wins a tie)
        const CSMRecord* hi = nullptr; // smallest size above (an earlier record wins a tie)
        bool empty() const { return !lo && !hi; }
    };
    Bracket bracket(int32_t colorType, float size) const;

    std::string fontName; // compared exactly
    std::vector<CSMRecord> records;
    int32_t fontStyle;
};

class CSMTable {
public:
    // An exact name and style match; else, for a style other than normal,
    // the last bold-italic entry of that name; else null.
    const CSMFontEntry* find(const std::string& name, int32_t style) const;
    CSMFontEntry* find(const std::string& name, int32_t style);
    // The entry found for name and style, its records cleared, or a new
    // entry appended with that name and style.
    CSMFontEntry* clearOrAppend(const std::string& name, int32_t style);

    int32_t count() const { return int32_t(m_entries.size()); }
    const CSMFontEntry* at(int32_t i) const { return m_entries[size_t(i)].get(); }

    // The built-in settings: 49 entries in their listed order, sizes
    // turned from points into pixels.
    static void loadBuiltinSettings(CSMTable* table);

private:
    std::vector<std::unique_ptr<CSMFontEntry>> m_entries;
};

// The bracket for a glyph. withContext: the glyph has a node and a content
// movie; then a movie-wide anti-alias override searches the built-in entry
// of the same name and style instead of entry, and an entry without
// records of the colour falls back to that built-in entry.
CSMFontEntry::Bracket lookupSettings(const CSMFontEntry* entry, const CSMTable& builtin, bool withContext,
    bool overrideSet, int32_t colorType, float size);

// Light (1) when 30 R + 59 G + 11 B exceeds 20,000, else dark (0).
int32_t colorTypeOf(uint8_t red, uint8_t green, uint8_t blue);
