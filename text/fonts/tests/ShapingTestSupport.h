// text/fonts/tests/ShapingTestSupport.h
//
// Paragraphs for the shaping tests: a glyph buffer of text in one font,
// analysed (levels, atoms, words, scripts, kerning) and ready for the
// driver, with the font size equal to the font's units per em so that
// layout units are font units.
#pragma once

#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/ParagraphAnalysis.h"
#include "text/fonts/tests/FontTestSupport.h"
#include "text/fonts/tests/TextLayoutTestSupport.h"

#include <string>
#include <vector>

namespace fontengine::test {

inline std::string notoPath(const char* name)
{
    return std::string("/usr/share/fonts/truetype/noto/") + name;
}

struct Paragraph {
    GlyphBuffer* buffer = nullptr;
    explicit Paragraph(
        FontInstance* font, const std::vector<int32_t>& codes, int32_t baseLevel = 0, bool analyse = true)
    {
        buffer = bufferOf(fontHeapAllocator(), codes, baseLevel);
        FontStatus status = 0;
        const int32_t size = fontGetUnitsPerEm(&status, font);
        for (int32_t i = 0; i < buffer->count; ++i) {
            buffer->glyphs[i].font = font;
            buffer->glyphs[i].fontSize = size;
        }
        if (analyse && buffer->count)
            analyzeText(buffer, 0, buffer->count);
    }
    ~Paragraph() { glyphBufferDestroy(buffer); }
    Paragraph(const Paragraph&) = delete;
    Paragraph& operator=(const Paragraph&) = delete;

    int32_t count() const { return buffer->count; }
    std::vector<uint32_t> glyphs() const
    {
        std::vector<uint32_t> out;
        for (int32_t i = 0; i < buffer->count; ++i)
            out.push_back(buffer->glyphs[i].glyph);
        return out;
    }
    std::vector<int32_t> advances() const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < buffer->count; ++i)
            out.push_back(buffer->glyphs[i].advance);
        return out;
    }
    // Every record of the same script code (and the analysis's atoms).
    void setScript(uint32_t script)
    {
        for (int32_t i = 0; i < buffer->count; ++i)
            glyphBufferSetAttribute2(buffer, i, kGlyphScript, script);
    }
};

// The glyph of a character in font (0 when absent).
inline uint32_t glyphFor(FontInstance* font, uint32_t code)
{
    FontStatus status = 0;
    return fontGlyphForChar(&status, font, code);
}

} // namespace fontengine::test
