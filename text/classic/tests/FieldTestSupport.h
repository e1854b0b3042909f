// text/classic/tests/FieldTestSupport.h
//
// Fields for the engine's tests: a movie of a chosen version, and an
// embedded font of our own (every glyph the same advance), so widths in
// twips are known: at 12 points (size -240) a glyph of 10,240 em units is
// 120 twips wide.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "text/classic/EDevice.h"
#include "text/classic/RichEdit.h"

namespace fieldtest {

// A layout font of tag 75 (wide codes) holding codes, each glyph advance
// em units wide; ascent 16,384 and descent 4,096 em units.
struct FixtureFont {
    std::vector<uint8_t> bytes;
    EmbeddedFont font;

    FixtureFont(const std::vector<uint16_t>& codes, uint16_t advance, uint8_t extraFlags = 0)
    {
        const auto n = uint16_t(codes.size());
        auto u16 = [&](uint32_t v) {
            bytes.push_back(uint8_t(v));
            bytes.push_back(uint8_t(v >> 8));
        };
        for (uint16_t i = 0; i < n; ++i)
            u16(0); // glyph offsets: no shapes are drawn here
        u16(uint32_t(n) * 2 + 2); // the code table follows the offset table
        for (uint16_t code : codes)
            u16(code);
        u16(16384); // ascent
        u16(4096); // descent
        u16(0); // leading
        for (uint16_t i = 0; i < n; ++i)
            u16(advance);
        font.tagCode = 75;
        font.flags = uint8_t(EmbeddedFont::kHasLayout | EmbeddedFont::kWideCodes | extraFlags);
        font.glyphCount = n;
        font.data = bytes.data();
        font.length = int64_t(bytes.size());
    }
};

// Printable ASCII, the no-break space, a few ideographs and the
// ideographic full stop.
inline std::vector<uint16_t> fixtureCodes()
{
    std::vector<uint16_t> codes;
    for (uint16_t c = 32; c < 127; ++c)
        codes.push_back(c);
    codes.push_back(160);
    for (uint16_t c : { 0x3002, 0x65E5, 0x672C, 0x8A9E })
        codes.push_back(c);
    return codes;
}

// Every field of the test finds this font (installed for the test's life).
class FixtureFontScope {
public:
    explicit FixtureFontScope(const FixtureFont* font)
    {
        s_font = font;
        EDevice::setEmbeddedFontLookup([](RichEdit*, const ECharFormat&) -> const EmbeddedFont* {
            return s_font ? &s_font->font : nullptr;
        });
    }
    ~FixtureFontScope()
    {
        EDevice::setEmbeddedFontLookup(nullptr);
        s_font = nullptr;
    }

private:
    static inline const FixtureFont* s_font = nullptr;
};

constexpr int32_t kGlyphTwips = 120; // 10,240 em units at 240 twips

// A test whose fields all measure with the fixture font of fixtureCodes().
class FixtureFontTest : public ::testing::Test {
protected:
    FixtureFont font { fixtureCodes(), 10240 };
    FixtureFontScope scope { &font };
};

// A field of a version-`version` movie from a definition record (flags
// word on), with bounds, shown by node when one is given.
struct Field {
    ScriptPlayer movie { nullptr };
    std::vector<uint8_t> record;
    std::unique_ptr<RichEdit> edit;

    Field(int version, uint16_t flags, SRECT bounds, std::vector<uint8_t> extra = {}, SObject* node = nullptr,
        CorePlayer* player = nullptr)
    {
        movie.setVersion(version);
        record = { uint8_t(flags), uint8_t(flags >> 8) };
        record.insert(record.end(), extra.begin(), extra.end());
        record.push_back(0); // variable name ""
        EditTextCharacter character;
        character.bounds = bounds;
        character.data = record.data();
        character.length = int32_t(record.size());
        character.movie = &movie;
        edit = std::make_unique<RichEdit>(player, node, character);
        edit->currentCharFormat.size = -240;
        edit->savedCharFormat.size = -240;
        edit->setTextBounds(bounds);
    }
    RichEdit* operator->() { return edit.get(); }

    void type(const std::u16string& text) { insert(text, true); }
    void set(const std::u16string& text) { insert(text, false); }
    void insert(const std::u16string& text, bool filtered)
    {
        edit->insertText(
            reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), filtered, true);
    }
    std::u16string lineText(int32_t line) const
    {
        std::u16string out;
        const ELine* each = edit->line(line);
        for (int32_t i = 0; i < each->count(); ++i)
            out.push_back(char16_t((*each)[i].code));
        return out;
    }
    std::vector<std::u16string> lineTexts() const
    {
        std::vector<std::u16string> out;
        for (int32_t i = 0; i < edit->lineCount(); ++i)
            out.push_back(lineText(i));
        return out;
    }
};

// The way nodes delete their fields, for one test: null while the test
// owns the fields it shows on nodes. The previous one comes back after.
struct EditTextDeleterScope {
    void (*saved)(RichEdit*) = SObjectAuxiliaryData::deleteEditText;
    explicit EditTextDeleterScope(void (*deleter)(RichEdit*))
    {
        SObjectAuxiliaryData::deleteEditText = deleter;
    }
    ~EditTextDeleterScope() { SObjectAuxiliaryData::deleteEditText = saved; }
    EditTextDeleterScope(const EditTextDeleterScope&) = delete;
    EditTextDeleterScope& operator=(const EditTextDeleterScope&) = delete;
};

// Bounds of a field so many glyphs wide (plus slack below one glyph).
inline SRECT boundsForGlyphs(int32_t glyphs, int32_t height = 2000)
{
    return SRECT { 0, glyphs * kGlyphTwips + 60, 0, height };
}

} // namespace fieldtest
