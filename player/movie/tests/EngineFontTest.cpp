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

#include <algorithm>
#include <climits>

namespace {

using namespace timelinetest;
using namespace fontengine;

// Builds one-frame movies holding a single DefineFont4 record, then asks the font functions for
// the opened instance, glyph indices, a scaler and outlines. Reading an outline keeps its state in
// the font: beginGlyphOutline picks the glyph and scale, and repeated nextOutlineSegment calls on
// the same font then hand out moves and segments until kEnd. Other tests skip the movie and build
// the record on the stack, around an instance they opened themselves or with no outline begun.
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
    // 0xFFFF stands for no glyph. The next test gets the same answer from a font that does open,
    // so the value alone does not tell a failed open from an unmapped character.
    EXPECT_EQ(glyphForChar(font, 'A'), 0xFFFFu);
    EXPECT_EQ(getGlyphScaler(font), nullptr);
}

TEST_F(EngineFontTest, ADefineFont4WithItsFileOpensAndOutlinesGlyphs)
{
    auto movie = fontMovie(true);
    CharacterDefinition* font = movie->character(1);
    FontInstance* instance = openFont(font);
    ASSERT_NE(instance, nullptr);
    // A second call must return the instance already opened, and the instance's client data must
    // lead back to the record that owns it.
    EXPECT_EQ(openFont(font), instance);
    EXPECT_EQ(fontGetClientData(instance), font);
    // No character maps to the built-in font's one glyph.
    EXPECT_EQ(glyphForChar(font, 'A'), 0xFFFFu);
    // Glyph 0, the box, at 1024 units: a move, then segments, then the end.
    MATRIX em;
    // 0x4000000 is 1024 times 65536: a scale of 1024 in 16.16 fixed point.
    em.a = em.d = 0x4000000;
    ASSERT_TRUE(beginGlyphOutline(font, 0, em));
    ShapeCurve curve;
    EXPECT_EQ(nextOutlineSegment(font, nullptr, &curve), EngineFont::kMoveTo);
    int segments = 0;
    int answer;
    while ((answer = nextOutlineSegment(font, nullptr, &curve)) != EngineFont::kEnd) {
        EXPECT_TRUE(answer == 0 || answer == EngineFont::kMoveTo);
        segments += answer == 0;
        // Ends the test at the 1000th drawn segment if the outline does not finish.
        ASSERT_LT(segments, 1000);
    }
    EXPECT_GE(segments, 4);
}

// A glyph added as a shape: its 1024-unit outline placed by the matrix
// covers what the outline read under the same matrix covers, and every
// contour is closed (the pieces run as far up as down). A glyph the font
// cannot outline adds nothing.
TEST_F(EngineFontTest, AGlyphShapeIsItsOutlinePlacedByTheMatrixWithClosedContours)
{
    auto movie = fontMovie(true);
    CharacterDefinition* font = movie->character(1);
    ASSERT_NE(openFont(font), nullptr);
    MATRIX place;
    // A shift, a scale of 1/16 and a small skew together, so a shape that ignored part of the
    // matrix would get a different box.
    place.set(1000, -2000, 1.0 / 16, 0, 0.01, 1.0 / 16);
    // The anchors' box.
    struct Box {
        // The box starts inverted, so the first point added sets all four sides.
        int32_t xmin = INT32_MAX, ymin = INT32_MAX, xmax = INT32_MIN, ymax = INT32_MIN;
        void add(SPOINT p)
        {
            xmin = std::min(xmin, p.x);
            ymin = std::min(ymin, p.y);
            xmax = std::max(xmax, p.x);
            ymax = std::max(ymax, p.y);
        }
        bool operator==(const Box&) const = default;
    };
    MATRIX em;
    em.a = em.d = 0x4000000;
    ASSERT_TRUE(beginGlyphOutline(font, 0, em));
    Box read;
    ShapeCurve curve;
    for (int answer; (answer = nextOutlineSegment(font, &place, &curve)) != EngineFont::kEnd;) {
        // For a move just anchor2 is taken; anchor1 counts when a segment was drawn.
        read.add(curve.anchor2);
        if (answer == 0)
            read.add(curve.anchor1);
    }
    // Two boxes that received no points would compare equal, so the outline must first prove to
    // have some width.
    ASSERT_LT(read.xmin, read.xmax);

    REdge* head = nullptr;
    EdgeRecording recording;
    EdgeBuilder builder;
    builder.init(player(), static_cast<DisplayList*>(nullptr), &head);
    builder.recording = &recording;
    ASSERT_TRUE(addGlyphShape(font, 0, place, builder));
    ASSERT_FALSE(recording.pieces.empty());
    Box shaped;
    int64_t climb = 0;
    for (const EdgePiece& piece : recording.pieces) {
        shaped.add(piece.curve.anchor1);
        shaped.add(piece.curve.anchor2);
        // One operand is widened first, so the difference of two 32-bit coordinates cannot
        // overflow.
        const int64_t rise = int64_t(piece.curve.anchor2.y) - piece.curve.anchor1.y;
        // Direction 1 counts a piece from anchor1 to anchor2, other values count it backwards. Two
        // sides that both rise by 50, one of each direction, add 50 and -50; a missing side would
        // leave a remainder.
        climb += piece.direction == 1 ? rise : -rise;
    }
    EXPECT_EQ(shaped, read);
    EXPECT_EQ(climb, 0);

    EdgeRecording none;
    builder.recording = &none;
    CharacterDefinition empty;
    EXPECT_FALSE(addGlyphShape(&empty, 0, place, builder));
    EXPECT_TRUE(none.pieces.empty());
}

TEST_F(EngineFontTest, ARecordAroundAnOpenInstanceLeavesItOpen)
{
    FontStatus status = 0;
    FontFileAccessor* accessor = fontFileBuiltIn(fontHeapAllocator(), &status);
    FontInstance* instance = fontOpenDefault(fontHeapAllocator(), &status, accessor, 0);
    ASSERT_NE(instance, nullptr);
    const int32_t unitsPerEm = fontGetUnitsPerEm(&status, instance);
    {
        // The inner scope destroys the record while the instance is still open, which is what the
        // queries after it depend on.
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
    // Released in reverse order of creation, as the instance was opened on the accessor.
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
    // The engine data now exists but no outline was begun on it, a different path from the missing
    // font data above.
    EXPECT_EQ(nextOutlineSegment(&record, nullptr, &curve), 128);
}

} // namespace
