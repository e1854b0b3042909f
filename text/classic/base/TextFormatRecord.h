// text/classic/base/TextFormatRecord.h
//
// TextFormatRecord: a text format carried between script and a classic text
// field, the record behind both the script TextFormat and the legacy
// TextFormat object. Every property may be unspecified: a property counts
// only while its bit of mask is set (display has no bit and always counts).
// Units are the script's: size in points, margins, indents, leading and tab
// stops in pixels, letter spacing in pixels, colour 0xRRGGBB.
//
// The operations between a record and a field's formats live with the field
// (text/classic/TextFormatFieldOps.h); this target holds only the data, so
// that the player core reaches it.
//
// Invariants:
//  1. font, url and target are UTF-8; font never holds '"', '<', '>', '\\',
//     code 127 or a control character, and came from at most 64 UTF-16
//     units.
//  2. A new record has every member zero or empty, mask 0 and display
//     kBlock.
#pragma once

#include <cstdint>
#include <vector>

#include "player/core/base/VexaString.h"

class CorePlayer;

struct TextFormatRecord {
    enum Mask : uint32_t {
        kFont = 0x1,
        kSize = 0x2,
        kColor = 0x4,
        kBold = 0x8,
        kItalic = 0x10,
        kUnderline = 0x20,
        kUrl = 0x40,
        kTarget = 0x80,
        kAlign = 0x100,
        kLeftMargin = 0x200,
        kRightMargin = 0x400,
        kIndent = 0x800,
        kLeading = 0x1000,
        kBlockIndent = 0x2000,
        kTabStops = 0x4000,
        kBullet = 0x8000,
        // 0x10000 is not used.
        kKerning = 0x20000,
        kLetterSpacing = 0x40000,
        // Every property a field's formats can report.
        kAll = 0x600FF | 0xFF00,
    };
    enum Display : int32_t { kBlock = 0, kInline = 1, kNone = 2, kUnrecognised = 3 };
    // The longest font name kept, in UTF-16 units.
    static constexpr int32_t kMaxFontUnits = 64;

    explicit TextFormatRecord(CorePlayer* owner)
        : player(owner)
    {
    }

    bool has(uint32_t bit) const { return (mask & bit) != 0; }
    void specify(uint32_t bit) { mask |= bit; }
    void unspecify(uint32_t bit) { mask &= ~bit; }

    // Stores name cut at the first '"', '<', '>', '\\', code 127 or code
    // below 32 and to kMaxFontUnits units (a surrogate pair the cut would
    // split is left out whole); sets kFont.
    void setFont(const char16_t* name, int32_t length);
    // Replaces the tab stops by count values; sets kTabStops.
    void setTabStops(const int32_t* values, int32_t count);
    int32_t tabStopCount() const { return int32_t(tabStops.size()); }

    std::vector<int32_t> tabStops {};
    CorePlayer* player;
    VexaString font { "" };
    int32_t size = 0;
    int32_t color = 0;
    VexaString url { "" };
    VexaString target { "" };
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int32_t align = 0; // the paragraph format's coding: 0 left, 1 right, 2 center, 3 justify
    int32_t leftMargin = 0;
    int32_t rightMargin = 0;
    int32_t indent = 0;
    int32_t blockIndent = 0;
    int32_t leading = 0;
    bool bullet = false;
    uint32_t mask = 0;
    int32_t display = kBlock;
    bool kerning = false;
    double letterSpacing = 0;
};
