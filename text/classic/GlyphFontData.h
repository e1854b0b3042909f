// text/classic/GlyphFontData.h
//
// Reads the tables of an embedded font of the first three forms (layout in
// GlyphFont.h) without ever reading outside its data: every read answers -1
// for bytes that are not there.
#pragma once

#include "text/classic/GlyphFont.h"

class GlyphFontData {
public:
    explicit GlyphFontData(const GlyphFont& font)
        : m_font(font)
        , m_offsetSize(font.flags & GlyphFont::kWideOffsets ? 4 : 2)
        , m_codeSize(font.flags & GlyphFont::kWideCodes ? 2 : 1)
    {
    }

    // Offset entry i (i = glyphCount is the code table's), signed; -1 past
    // the data: a 32-bit entry may itself be negative, which callers treat
    // the same.
    int64_t offsetEntry(uint32_t i) const
    {
        const int64_t at = int64_t(i) * m_offsetSize;
        if (at + m_offsetSize > m_font.length)
            return -1;
        const uint8_t* p = m_font.data + at;
        if (m_offsetSize == 2)
            return int64_t(uint32_t(p[0]) | uint32_t(p[1]) << 8);
        return int64_t(
            int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24));
    }
    int64_t codeTableOffset() const { return offsetEntry(m_font.glyphCount); }
    // Where the shapes begin: just after the code-table offset.
    int64_t offsetTableEnd() const { return (int64_t(m_font.glyphCount) + 1) * m_offsetSize; }
    // Whether the whole code table lies inside the data.
    bool codeTableFits(int64_t codeTable) const
    {
        return codeTable >= 0 && codeTable + int64_t(m_font.glyphCount) * m_codeSize <= m_font.length;
    }
    uint32_t code(int64_t codeTable, uint32_t i) const
    {
        const uint8_t* p = m_font.data + codeTable + int64_t(i) * m_codeSize;
        return m_codeSize == 2 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 : p[0];
    }

private:
    const GlyphFont& m_font;
    int32_t m_offsetSize;
    int32_t m_codeSize;
};
