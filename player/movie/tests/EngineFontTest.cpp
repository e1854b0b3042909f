// player/movie/tests/EngineFontTest.cpp: font characters whose glyphs the
// font engine gives: DefineFont4 records with and without their font file,
// records around an instance opened elsewhere, and glyph outlines read
// segment by segment.
#include "player/movie/EngineFont.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/tests/TimelineSupport.h"
#include "text/fonts/FontEngine.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"

namespace {

using namespace timelinetest;
using namespace fontengine;

class EngineFontTest : public LegacyPlayerFixture {
protected:
    std::unique_ptr<ScriptPlayer> fontMovie(bool withFile)
    {
        qmvwriter::TagStream tags;
        qmvwriter::FontFileDefinition def;
        def.id = 1;
        def.name = "Builtin";
        if (withFile)
            def.fontFile.assign(fontBuiltInData(), fontBuiltInData() + fontBuiltInLength());
        qmvwriter::appendDefineFont4(tags, def);
        tags.showFrame();
        return playMovie(player(), tags, 1, 10);
    }
};

TEST_F(EngineFontTest, ADefineFont4WithoutDataOpensNothing)
{
    auto movie = fontMovie(false);
    CharacterDefinition* font = movie->character(1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(openFont(font), nullptr);
    EXPECT_EQ(glyphForChar(font, 'A'), 0xFFFFu);
    EXPECT_EQ(getGlyphScaler(font), nullptr);
}

TEST_F(EngineFontTest, ADefineFont4WithItsFileOpensAndOutlinesGlyphs)
{
    auto movie = fontMovie(true);
    CharacterDefinition* font = movie->character(1);
    FontInstance* instance = openFont(font);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(openFont(font), instance);
    EXPECT_EQ(fontGetClientData(instance), font);
    // No character maps to the built-in font's one glyph.
    EXPECT_EQ(glyphForChar(font, 'A'), 0xFFFFu);
    // Glyph 0, the box, at 1024 units: a move, then segments, then the end.
    MATRIX em;
    em.a = em.d = 0x4000000;
    ASSERT_TRUE(beginGlyphOutline(font, 0, em));
    ShapeCurve curve;
    EXPECT_EQ(nextOutlineSegment(font, nullptr, &curve), EngineFont::kMoveTo);
    int segments = 0;
    int answer;
    while ((answer = nextOutlineSegment(font, nullptr, &curve)) != EngineFont::kEnd) {
        EXPECT_TRUE(answer == 0 || answer == EngineFont::kMoveTo);
        segments += answer == 0;
        ASSERT_LT(segments, 1000);
    }
    EXPECT_GE(segments, 4);
}

TEST_F(EngineFontTest, ARecordAroundAnOpenInstanceLeavesItOpen)
{
    FontStatus status = 0;
    FontFileAccessor* accessor = fontFileBuiltIn(fontHeapAllocator(), &status);
    FontInstance* instance = fontOpenDefault(fontHeapAllocator(), &status, accessor, 0);
    ASSERT_NE(instance, nullptr);
    const int32_t unitsPerEm = fontGetUnitsPerEm(&status, instance);
    {
        CharacterDefinition record;
        initEngineFont(&record, instance);
        EXPECT_EQ(record.kind, CharacterDefinition::kFont);
        EXPECT_EQ(record.tagCode, 91);
        EXPECT_EQ(record.font->engine->flags, 4u);
        EXPECT_EQ(record.font->engine->fontKey, engineFontKey(instance));
        EXPECT_LE(record.font->engine->fontKey, 0xFFFFFFu);
        EXPECT_EQ(openFont(&record), instance);
        EXPECT_NE(getGlyphScaler(&record), nullptr);
    }
    // Still open: its queries answer as before.
    EXPECT_EQ(fontGetUnitsPerEm(&status, instance), unitsPerEm);
    EXPECT_FALSE(fontFailed(&status));
    fontClose(instance);
    fontFileDestroy(accessor);
}

TEST_F(EngineFontTest, AnEmptyOutlineEndsAtOnce)
{
    CharacterDefinition record;
    record.kind = CharacterDefinition::kFont;
    ShapeCurve curve;
    EXPECT_EQ(nextOutlineSegment(&record, nullptr, &curve), EngineFont::kEnd);
    record.font = std::make_shared<FontCharacterData>();
    record.font->engine = std::make_shared<EngineFont>();
    EXPECT_EQ(nextOutlineSegment(&record, nullptr, &curve), 128);
}

} // namespace
