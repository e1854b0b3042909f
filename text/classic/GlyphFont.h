// text/classic/GlyphFont.h
//
// GlyphFont: what the glyph renderer reads of a movie's font definition:
// its definition kind, flags, glyph count and data, the identity computed
// once for cache keys, and for kind-91 fonts the font engine instance that
// draws the whole font file the data holds.
//
// Layout of the data of the first three forms (little-endian): the glyph
// offset table (glyphCount entries of 16 bits, 32 with wide offsets), the
// code-table offset in the same width, the glyph shapes, then the code table
// (glyphCount codes of 8 bits, 16 with wide codes). Offsets count from the
// start of the data.
#pragma once

#include "text/fonts/GlyphScaler.h"

#include <cstdint>

namespace fontengine {
struct FontFileAccessor;
} // namespace fontengine

class CorePlayer;
class CSMFontEntry;

struct GlyphFont {
    static constexpr uint8_t kBold = 0x01;
    static constexpr uint8_t kItalic = 0x02;
    static constexpr uint8_t kWideCodes = 0x04;
    static constexpr uint8_t kWideOffsets = 0x08;
    static constexpr int32_t kKind91 = 91;

    int32_t kind = 48; // the defining tag: 10, 48, 75, or 91
    uint8_t flags = 0;
    uint16_t glyphCount = 0;
    const uint8_t* data = nullptr;
    int64_t length = 0;
    // 0 until fontDefinitionHash has computed it; fonts made by the text
    // engine come with theirs.
    uint32_t identity = 0;
    // The definition from its flags byte on (flags, language, name length,
    // name), where the settings lookup reads the font's name; null: no
    // name.
    const uint8_t* header = nullptr;
    int64_t headerLength = 0;
    // The stroke-modulation entry resolved for the font, kept until script
    // replaces the movie's settings of that font.
    const CSMFontEntry* settingsEntry = nullptr;
    // Kind 91: the engine's view of data, opened by openFontEngine.
    fontengine::FontFileAccessor* fontFile = nullptr;
    fontengine::FontInstance* fontInstance = nullptr;
    fontengine::GlyphScaler* scaler = nullptr;
    // The buffers the engine fills, kept between glyphs (they only grow).
    fontengine::GlyphOutline outline {};
    fontengine::GlyphBitmap bitmap {};

    GlyphFont() = default;
    ~GlyphFont() { closeFontEngine(); }
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    // Kind 91: opens the font file the data holds; false when the engine
    // cannot read it (the glyphs are then not drawn).
    bool openFontEngine();
    void closeFontEngine();
};

// The published SuperFastHash with the length as its initial value and the
// final mixing below; bytes read unsigned.
uint32_t superFastHash(const uint8_t* data, uint32_t length);

// The font's identity, computed on first use and kept. Kind 91 hashes the
// whole font data; the other forms hash their shape records, so two movies
// embedding the same glyphs share cache entries. A code-table offset that is
// negative, past the data or inside the offset table sets the player's abort
// flag and gives 0.
uint32_t fontDefinitionHash(GlyphFont* font, CorePlayer* player);
