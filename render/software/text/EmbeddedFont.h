// render/software/text/EmbeddedFont.h
//
// EmbeddedFont: what a text-run renderer reads of a movie's font character
// (definition tag 48 or 75): the flags byte, the glyph count, the font data
// from the offset table on, and the kerning pairs. The movie owns the
// record; the renderer only reads it.
//
// Font data layout (little-endian): offset table (N u16, or N u32 with wide
// offsets), code-table offset (u16 or u32), glyph shapes, code table (N
// bytes, or N u16 with wide codes, ascending), ascent, descent and leading
// (u16 em units), advance table (N u16).
#pragma once

#include <cstdint>
#include <unordered_map>

class SharedDataBuffer;
struct CharacterDefinition;

struct EmbeddedFont {
    static constexpr uint8_t kHasLayout = 0x80;
    static constexpr uint8_t kSmallText = 0x20; // advances snap to whole pixels
    static constexpr uint8_t kWideOffsets = 0x08;
    static constexpr uint8_t kWideCodes = 0x04;

    int32_t tagCode = 75; // 48 DefineFont2, 75 DefineFont3; 91 is never measured here
    uint8_t flags = 0;
    uint16_t glyphCount = 0;
    const uint8_t* data = nullptr;
    int64_t length = 0;
    // The movie's buffer that data lies in (glyph shapes are parsed from
    // it); none leaves the font unable to draw.
    SharedDataBuffer* buffer = nullptr;
    // The font character read, whose mesh table keeps the glyphs' GPU
    // outlines; none draws nothing on the GPU.
    const CharacterDefinition* character = nullptr;
    // (first code << 16) | second code -> adjustment in em units.
    std::unordered_map<uint32_t, int16_t> kerning {};

    int32_t emSquare() const { return tagCode == 75 ? 20480 : 1024; }
    int32_t kerningOf(uint16_t first, uint16_t second) const
    {
        if (kerning.empty())
            return 0;
        auto found = kerning.find(uint32_t(first) << 16 | second);
        return found == kerning.end() ? 0 : found->second;
    }
};
