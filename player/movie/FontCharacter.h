// player/movie/FontCharacter.h
//
// FontCharacterData: what a font character (kind 3) keeps besides the
// dictionary record's common fields: the font tags' flags, names and
// tables, and the per-movie tables that find fonts by name and style.
//
// Invariants:
//  1. For DefineFont, DefineFont2 and DefineFont3 the record's data starts
//     at the glyph offset table (offsets count from there) and runs to the
//     tag's end; codeTableOffset is relative to the same start, -1 when
//     the offset table cannot hold it.
//  2. info, font4Name and the zone bytes point into the movie's buffer,
//     which lives as long as the record.
//  3. A font table key is one style character (32 + style bits) followed
//     by the font name; the first font registered under a key stays.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "player/display/GlyphMeshTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct CharacterDefinition;
struct EmbeddedFont;
struct GlyphFont;
struct EngineFont;

struct FontAlignZone {
    // Each value holds two 16-bit floats: the alignment coordinate (low
    // half first in the file) and its range.
    uint32_t zone[2] = { 0, 0 };
    // Bit 0 the X zone applies, bit 1 the Y zone.
    uint8_t mask = 0;
};

struct FontCharacterData {
    // DefineFont2 and DefineFont3 flags.
    static constexpr uint8_t kHasLayout = 0x80;
    static constexpr uint8_t kShiftJIS = 0x40;
    static constexpr uint8_t kSmallText = 0x20;
    static constexpr uint8_t kAnsi = 0x10;
    static constexpr uint8_t kWideOffsets = 0x08;
    static constexpr uint8_t kWideCodes = 0x04;
    static constexpr uint8_t kItalic = 0x02;
    static constexpr uint8_t kBold = 0x01;
    // DefineFont4 flags.
    static constexpr uint8_t kFont4HasData = 0x04;

    // The DefineFontInfo body after the font id (name, flags, codes) and
    // the tag that gave it (13 or 62); null and 0 when none came.
    const uint8_t* info = nullptr;
    int32_t infoLength = 0;
    uint16_t infoTag = 0;
    // The name part's length (DefineFont2 and 3: from the flags byte to the
    // glyph count).
    int32_t nameLength = 0;
    // The name's length byte, followed by the name (inside the font tag or
    // its information tag); null until a name was registered.
    const uint8_t* nameRecord = nullptr;
    int32_t codeTableOffset = -1;
    uint16_t glyphCount = 0;
    uint8_t flags = 0;
    uint8_t language = 0;
    // The layout of DefineFont2 and 3 with kHasLayout: per-glyph advance
    // and bounds, and the kerning adjustments keyed by code1 << 16 | code2.
    bool hasLayout = false;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t leading = 0;
    std::vector<int16_t> advances {};
    std::vector<SRECT> glyphBounds {};
    std::unordered_map<uint32_t, int16_t> kerning {};
    // DefineFontAlignZones: the zones by character code, present once a
    // zones tag has been taken; the hint is the top two bits of its flags.
    bool hasZones = false;
    std::unordered_map<uint16_t, FontAlignZone> alignZones {};
    uint8_t csmTableHint = 0;
    // DefineFont4: its name (NUL-terminated, inside the movie's data) and
    // the font engine's part (EngineFont.h), made on first use.
    bool font4 = false;
    const char* font4Name = nullptr;
    std::shared_ptr<EngineFont> engine {};
    // DefineFont2 and 3: the text-run renderer's view of this font
    // (EmbeddedFont.h), made by the text fields on first use.
    std::shared_ptr<const EmbeddedFont> embedded {};
    // The glyph renderer's view (text/classic), made on first use.
    std::shared_ptr<GlyphFont> glyphFont {};
    // The GPU meshes of the outline glyphs static text drew, by the glyph's
    // offset in the shape data; made on first use.
    GlyphMeshTableSlot glyphMeshes {};

    bool wideCodes() const { return (flags & kWideCodes) != 0; }
    bool wideOffsets() const { return (flags & kWideOffsets) != 0; }
};

// The two font tables of a movie, each from key to font character.
struct MovieFontTables {
    std::unordered_map<std::string, CharacterDefinition*> classic;
    std::unordered_map<std::string, CharacterDefinition*> font4;

    static std::string key(uint32_t style, const char* name, size_t length)
    {
        std::string out(1, char(32 + (style & 0x43)));
        out.append(name, length);
        return out;
    }
    // Enters font under key unless the key is taken.
    static void enter(std::unordered_map<std::string, CharacterDefinition*>& table, std::string key,
        CharacterDefinition* font)
    {
        table.emplace(std::move(key), font);
    }
};
