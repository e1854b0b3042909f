// player/movie/tests/FontTagsTest.cpp: the font tags on writer movies:
// lookup by name and style, the first font of a key, language bytes,
// alignment zones, text settings, and the structural faults that abort.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/tests/TimelineSupport.h"
#include "tools/movie/MediaTags.h"

namespace {

using namespace timelinetest;
using qmvwriter::TagStream;

// A square glyph of the given code.
qmvwriter::Glyph squareGlyph(uint32_t code)
{
    qmvwriter::Glyph g;
    g.code = code;
    g.advance = 1000;
    // The order is xmin, xmax, ymin, ymax. The square lies at negative y, from -800 up to 0, and
    // LayoutTablesAreRead expects these numbers back.
    g.bounds = { 0, 800, -800, 0 };
    auto fill = qmvwriter::ShapeRecord::moveTo(0, 0);
    fill.fill1 = 1;
    // The pen goes from (0, 0) to (800, 0), (800, -800), (0, -800) and back to (0, 0), so the
    // contour closes on its starting point and agrees with the bounds.
    g.outline = { fill, qmvwriter::ShapeRecord::lineBy(800, 0), qmvwriter::ShapeRecord::lineBy(0, -800),
        qmvwriter::ShapeRecord::lineBy(-800, 0), qmvwriter::ShapeRecord::lineBy(0, 800) };
    return g;
}

// The result is a plain value with regular style, which callers may make bold or italic before
// writing it. Language defaults to 1 because the reader replaces a 0 in DefineFont2 and 3, which
// LanguageBytes tests by passing 0 itself.
qmvwriter::FontDefinition font2(uint16_t id, const std::string& name, uint8_t language = 1)
{
    qmvwriter::FontDefinition def;
    def.id = id;
    def.name = name;
    def.language = language;
    def.glyphs = { squareGlyph('A'), squareGlyph('B'), squareGlyph('C') };
    def.ascent = 900;
    def.descent = 200;
    return def;
}

class FontTagsTest : public LegacyPlayerFixture {
protected:
    std::unique_ptr<ScriptPlayer> play(const TagStream& tags, uint32_t version = 10)
    {
        return playMovie(player(), tags, 1, version);
    }
    // Searches the table of the ordinary fonts, not that of DefineFont4 (fourth argument), and
    // lets other styles stand in for the one asked for (fifth argument). Tests that need an exact
    // style match call findFont directly with false at the end.
    static CharacterDefinition* find(ScriptPlayer* movie, const char* name, uint32_t style)
    {
        return ScriptPlayer::findFont(movie, name, style, false, true);
    }
};

TEST_F(FontTagsTest, OtherStylesAreTriedFromVersionNine)
{
    // The two versions on either side of the change: the same tags must give null for a missing
    // style in version 8 and the regular font in version 9.
    for (const uint32_t version : { 8u, 9u }) {
        TagStream tags;
        qmvwriter::appendDefineFont2(tags, font2(1, "Plain"));
        tags.showFrame();
        auto movie = play(tags, version);
        SCOPED_TRACE(version);
        CharacterDefinition* regular = find(movie.get(), "Plain", 0);
        ASSERT_NE(regular, nullptr);
        EXPECT_EQ(find(movie.get(), "Plain", 1), version >= 9 ? regular : nullptr);
        EXPECT_EQ(find(movie.get(), "Plain", 3), version >= 9 ? regular : nullptr);
        // Without tryOtherStyles only the style asked for is found.
        EXPECT_EQ(ScriptPlayer::findFont(movie.get(), "Plain", 1, false, false), nullptr);
        // The fallback changes the style but not the name.
        EXPECT_EQ(find(movie.get(), "Other", 0), nullptr);
    }
}

// A bold italic request prefers regular to bold or italic alone.
TEST_F(FontTagsTest, StylesAreTriedInTheOrderOfTheRequest)
{
    TagStream tags;
    auto bold = font2(1, "Face");
    bold.bold = true;
    auto italic = font2(2, "Face");
    italic.italic = true;
    auto regular = font2(3, "Face");
    // Regular is written last, so getting it for style 3 shows that the order of styles decides,
    // not the order of definition.
    qmvwriter::appendDefineFont2(tags, bold);
    qmvwriter::appendDefineFont2(tags, italic);
    qmvwriter::appendDefineFont2(tags, regular);
    tags.showFrame();
    auto movie = play(tags);
    EXPECT_EQ(find(movie.get(), "Face", 3)->id, 3);
    EXPECT_EQ(find(movie.get(), "Face", 1)->id, 1);
    EXPECT_EQ(find(movie.get(), "Face", 2)->id, 2);
    EXPECT_EQ(find(movie.get(), "Face", 0)->id, 3);
}

TEST_F(FontTagsTest, TheFirstFontOfANameAndStyleIsFound)
{
    TagStream tags;
    qmvwriter::appendDefineFont2(tags, font2(1, "Twice"));
    // A DefineFont3 record competes for the same name and style as a DefineFont2 record, so the
    // two kinds share one table.
    qmvwriter::appendDefineFont3(tags, font2(2, "Twice"));
    tags.showFrame();
    auto movie = play(tags);
    ASSERT_NE(find(movie.get(), "Twice", 0), nullptr);
    EXPECT_EQ(find(movie.get(), "Twice", 0)->id, 1);
    // The font that lost the name is still a character of the movie and can be reached by its id.
    ASSERT_NE(movie->character(2), nullptr);
    EXPECT_EQ(movie->character(2)->kind, CharacterDefinition::kFont);
}

// Only DefineFont2 and 3 turn a language byte of 0 into 1.
TEST_F(FontTagsTest, LanguageBytes)
{
    TagStream tags;
    qmvwriter::appendDefineFont2(tags, font2(1, "Zero", 0));
    // DefineFont brings glyphs but no name, so the information tag after it supplies the name,
    // codes and language. The font has to come first, because information for an unknown id is
    // ignored.
    qmvwriter::appendDefineFont(tags, 2, { squareGlyph('A') });
    qmvwriter::FontInfo info;
    info.fontId = 2;
    info.version = 2;
    info.name = "Info";
    info.language = 0;
    info.codes = { 'A' };
    qmvwriter::appendDefineFontInfo(tags, info);
    qmvwriter::appendDefineFont(tags, 3, { squareGlyph('A') });
    info.fontId = 3;
    // The same info object is reused, so its language is still 0 and its codes still hold 'A'.
    // With version 1 the language follows from the flags instead: 0x40 | 0x01 gives 2.
    info.version = 1;
    info.name = "Japanese";
    info.flags = 0x40 | 0x01;
    qmvwriter::appendDefineFontInfo(tags, info);
    tags.showFrame();
    auto movie = play(tags);
    EXPECT_EQ(movie->character(1)->font->language, 1);
    EXPECT_EQ(movie->character(2)->font->language, 0);
    EXPECT_EQ(movie->character(3)->font->language, 2);
    // 62 is the tag code of the version 2 information record, kept in the font to tell which kind
    // described it.
    EXPECT_EQ(movie->character(2)->font->infoTag, 62);
    EXPECT_EQ(movie->character(2)->font->glyphCount, 1);
    EXPECT_EQ(find(movie.get(), "Info", 0), movie->character(2));
    EXPECT_FALSE(player()->abortFlag());
}

// The information flags give the style: bold 0x02, italic 0x04, and small
// text adds bit 6 to the key.
TEST_F(FontTagsTest, FontInformationStyles)
{
    // The style is translated from the flags, not copied: 0x02 and 0x04 become 1 and 2, so 0x06
    // becomes 3, while small text moves from 0x20 to 0x40. The 0x01 present in all four cases
    // leaves no trace in the style.
    struct Case {
        uint8_t flags;
        uint32_t style;
    } const cases[] = { { 0x01 | 0x02, 1 }, { 0x01 | 0x04, 2 }, { 0x01 | 0x06, 3 }, { 0x01 | 0x20, 0x40 } };
    for (const Case& c : cases) {
        TagStream tags;
        qmvwriter::appendDefineFont(tags, 1, { squareGlyph('A') });
        qmvwriter::FontInfo info;
        info.fontId = 1;
        info.name = "Styled";
        info.flags = c.flags;
        info.codes = { 'A' };
        qmvwriter::appendDefineFontInfo(tags, info);
        tags.showFrame();
        auto movie = play(tags, 8);
        SCOPED_TRACE(int(c.flags));
        // Other styles are not tried here, so a hit proves that the font was entered under exactly
        // this key.
        EXPECT_EQ(ScriptPlayer::findFont(movie.get(), "Styled", c.style, false, false), movie->character(1));
        if (c.style != 0) {
            EXPECT_EQ(ScriptPlayer::findFont(movie.get(), "Styled", 0, false, false), nullptr);
        }
    }
}

TEST_F(FontTagsTest, LayoutTablesAreRead)
{
    TagStream tags;
    qmvwriter::appendDefineFont3(tags, font2(1, "Laid"));
    tags.showFrame();
    auto movie = play(tags);
    const FontCharacterData& f = *movie->character(1)->font;
    EXPECT_EQ(f.glyphCount, 3);
    EXPECT_TRUE(f.hasLayout);
    EXPECT_EQ(f.ascent, 900);
    EXPECT_EQ(f.descent, 200);
    ASSERT_EQ(f.advances.size(), 3u);
    EXPECT_EQ(f.advances[2], 1000);
    EXPECT_EQ(f.glyphBounds[1].xmax, 800);
    EXPECT_EQ(f.glyphBounds[1].ymin, -800);
    // The code table lies inside the data and holds the codes.
    ASSERT_GE(f.codeTableOffset, 0);
    // The offset counts from the start of the character's data, not from the start of the tag.
    const uint8_t* codes = movie->character(1)->data + f.codeTableOffset;
    // Codes are two bytes each, low byte first. The third glyph's code therefore starts at byte 2
    // * 2 = 4, where 'C' is expected.
    EXPECT_EQ(codes[0] | codes[1] << 8, 'A');
    EXPECT_EQ(codes[4] | codes[5] << 8, 'C');
}

TEST_F(FontTagsTest, ASecondZonesTagKeepsTheFirstZones)
{
    TagStream tags;
    qmvwriter::appendDefineFont3(tags, font2(1, "Zoned"));
    // The three glyphs get two, three and one zones, to cover the exact number, a surplus and a
    // shortage. The second tag uses other values throughout, so a zone taken from it would show.
    qmvwriter::appendDefineFontAlignZones(
        tags, 1, 1, { { { 0x11112222, 0x33334444 }, 3 }, { { 0x5, 0x6, 0x7 }, 1 }, { { 0x8 }, 2 } });
    qmvwriter::appendDefineFontAlignZones(
        tags, 1, 2, { { { 0x9, 0x9 }, 3 }, { { 0x9, 0x9 }, 3 }, { {}, 0 } });
    tags.showFrame();
    auto movie = play(tags);
    EXPECT_FALSE(player()->abortFlag());
    const FontCharacterData& f = *movie->character(1)->font;
    ASSERT_TRUE(f.hasZones);
    // The hint follows the last tag; the zones stay the first tag's.
    EXPECT_EQ(f.csmTableHint, 2);
    ASSERT_EQ(f.alignZones.size(), 3u);
    // Zones are looked up by character code, not by glyph index.
    EXPECT_EQ(f.alignZones.at('A').zone[0], 0x11112222u);
    EXPECT_EQ(f.alignZones.at('A').zone[1], 0x33334444u);
    EXPECT_EQ(f.alignZones.at('A').mask, 3);
    // The surplus third zone, 0x7, must not displace the second.
    EXPECT_EQ(f.alignZones.at('B').zone[1], 0x6u);
    // Fewer than two zones are skipped.
    EXPECT_EQ(f.alignZones.at('C').zone[0], 0u);
    // The mask is kept even though the glyph's single zone is not.
    EXPECT_EQ(f.alignZones.at('C').mask, 2);
}

TEST_F(FontTagsTest, ExtrasForMissingOrOtherCharactersAreIgnored)
{
    TagStream tags;
    defineShape(tags, 1);
    qmvwriter::FontInfo info;
    // Id 9 does not exist and id 1 is a shape, so the same information tag is tried first without
    // a character and then with one of the wrong kind. Neither may abort the player or enter the
    // name.
    info.fontId = 9;
    info.name = "Nobody";
    qmvwriter::appendDefineFontInfo(tags, info);
    info.fontId = 1;
    qmvwriter::appendDefineFontInfo(tags, info);
    qmvwriter::appendDefineFontAlignZones(tags, 1, 0, { { { 1, 2 }, 3 } });
    const uint8_t settings[] = { 1, 2, 3 };
    qmvwriter::appendCSMTextSettings(tags, 1, settings);
    qmvwriter::TextDefinition text;
    text.id = 2;
    qmvwriter::appendDefineText(tags, text);
    // The same three bytes were refused by the shape above; a text character keeps them, which
    // shows that the kind of character decides and not the tag's content.
    qmvwriter::appendCSMTextSettings(tags, 2, settings);
    tags.showFrame();
    auto movie = play(tags);
    EXPECT_FALSE(player()->abortFlag());
    EXPECT_EQ(find(movie.get(), "Nobody", 0), nullptr);
    EXPECT_EQ(movie->character(1)->textSettings, nullptr);
    ASSERT_EQ(movie->character(2)->textSettingsLength, 3);
    EXPECT_EQ(movie->character(2)->textSettings[2], 3);
}

TEST_F(FontTagsTest, DefineFont4EntersItsOwnTable)
{
    TagStream tags;
    qmvwriter::FontFileDefinition def;
    def.id = 1;
    def.name = "Engine";
    def.italic = true;
    // Four bytes are not a complete font. That is enough here because the test looks at the record
    // and its lookup without opening an instance.
    def.fontFile = { 0, 1, 0, 0 };
    qmvwriter::appendDefineFont4(tags, def);
    tags.showFrame();
    auto movie = play(tags);
    CharacterDefinition* font = movie->character(1);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->font->font4);
    EXPECT_STREQ(font->font->font4Name, "Engine");
    // The length covers the font file alone, without the id, flags and name that precede it in the
    // tag.
    EXPECT_EQ(font->length, 4);
    EXPECT_EQ(ScriptPlayer::findFont(movie.get(), "Engine", 2, true, false), font);
    // The same name and style in the ordinary table finds nothing, so callers have to say which of
    // the two tables they mean.
    EXPECT_EQ(ScriptPlayer::findFont(movie.get(), "Engine", 2, false, false), nullptr);
}

// Each structural fault of a font tag aborts the player.
TEST_F(FontTagsTest, StructuralFaultsAbort)
{
    using Body = std::vector<uint8_t>;
    // The body is the tag's content after its header. A DefineFont2 body starts with a two-byte
    // id, flags, language, name length, name and a two-byte glyph count. In the second case the
    // name length is 9 but one letter follows; in the third, three glyphs are announced but there
    // is a single two-byte offset.
    struct Case {
        const char* what;
        uint16_t code;
        Body body;
    } const cases[] = {
        { "DefineFont2 without flags and language", 48, { 1, 0, 0x80 } },
        { "DefineFont2 name past the tag", 48, { 1, 0, 0, 1, 9, 'a' } },
        { "DefineFont2 offset table past the tag", 48, { 1, 0, 0, 1, 1, 'a', 3, 0, 6, 0 } },
        // One glyph, its offset 4 and a code table offset of 200.
        { "DefineFont2 code table outside the data", 48,
            { 1, 0, 0x80, 1, 1, 'a', 1, 0, 4, 0, 200, 0, 0, 0, 0, 0 } },
        { "DefineFont2 layout past the data", 48, { 1, 0, 0x80, 1, 1, 'a', 1, 0, 4, 0, 6, 0, 0, 'a', 1 } },
        { "DefineFontInfo without a name length", 13, { 1, 0 } },
        { "DefineFont4 without an ended name", 91, { 1, 0, 0, 'a', 'b' } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one player, so a flag left over from the previous case would let this
        // one pass without a fault of its own.
        player()->setAbortFlag(false);
        TagStream tags;
        // An information tag needs a font with its id, as one for a missing character is ignored
        // and would not abort.
        if (c.code == 13)
            qmvwriter::appendDefineFont(tags, 1, { squareGlyph('A') });
        // Raw bytes are appended because the writer's own functions would compute matching lengths
        // and offsets.
        tags.appendRaw(c.code, c.body);
        tags.showFrame();
        auto movie = play(tags);
        EXPECT_TRUE(player()->abortFlag());
    }
}

// Zones that run past their tag drop the font's glyphs with them.
TEST_F(FontTagsTest, BrokenZonesClearTheFont)
{
    TagStream tags;
    qmvwriter::appendDefineFont3(tags, font2(1, "Short"));
    // The bytes are id 1, hint 0, a count of 2 zones and then four bytes. Two 32-bit zones need
    // eight, so the second runs past the end of the tag.
    const uint8_t zones[] = { 1, 0, 0, 2, 1, 2, 3, 4 };
    tags.appendRaw(73, zones);
    tags.showFrame();
    auto movie = play(tags);
    EXPECT_TRUE(player()->abortFlag());
    // The character itself stays in the movie, so code that finds it must cope with a font of no
    // glyphs and null data.
    const CharacterDefinition* font = movie->character(1);
    EXPECT_EQ(font->font->glyphCount, 0);
    EXPECT_EQ(font->data, nullptr);
    EXPECT_FALSE(font->font->hasZones);
}

} // namespace

namespace {

// Fonts of the movies registered with a movie (its loaded child movies):
// found after its own from version 9, depth first; gone with the link.
TEST_F(FontTagsTest, RegisteredChildMoviesAreSearchedFromVersionNine)
{
    // Each movie gets one font with id 1, so the results below are told apart by which movie's
    // character(1) they equal. The caller owns the returned movie.
    auto movieOf = [&](const char* fontName, uint32_t version) {
        TagStream tags;
        qmvwriter::appendDefineFont2(tags, font2(1, fontName));
        tags.showFrame();
        return play(tags, version);
    };
    for (const uint32_t version : { 8u, 9u }) {
        SCOPED_TRACE(version);
        auto parent = movieOf("Own", version);
        // Child and grandchild are version 10 in both rounds, so the version of the movie where
        // the search starts is what turns the search of children on or off.
        auto child = movieOf("Child", 10);
        auto grandchild = movieOf("Grandchild", 10);
        // Registration takes plain pointers and ownership stays with the unique_ptrs here, so the
        // links have to be undone when either side is destroyed.
        parent->registerChildMovie(child.get());
        child->registerChildMovie(grandchild.get());
        const bool searched = version >= 9;
        EXPECT_EQ(find(parent.get(), "Child", 0), searched ? child->character(1) : nullptr);
        EXPECT_EQ(find(parent.get(), "Grandchild", 0), searched ? grandchild->character(1) : nullptr);
        // The child's own style fallback applies below it.
        EXPECT_EQ(find(parent.get(), "Child", 1), searched ? child->character(1) : nullptr);
        EXPECT_EQ(find(child.get(), "Own", 0), nullptr) << "a child does not search its registrar";
        // Registration refuses cycles and moves a movie registered twice.
        grandchild->registerChildMovie(parent.get());
        EXPECT_TRUE(grandchild->childMovies().empty());
        // A movie has one registrar at a time, so registering the grandchild with the parent also
        // takes it out of the child's list.
        parent->registerChildMovie(grandchild.get());
        EXPECT_EQ(grandchild->registeredWith(), parent.get());
        EXPECT_EQ(child->childMovies().size(), 0u);
        // A movie that goes away leaves its registrar's list.
        child.reset();
        ASSERT_EQ(parent->childMovies().size(), 1u);
        EXPECT_EQ(parent->childMovies()[0], grandchild.get());
        // Unregistering clears both directions: the parent no longer finds the font, and the
        // grandchild no longer names a registrar.
        parent->unregisterChildMovie(grandchild.get());
        EXPECT_EQ(find(parent.get(), "Grandchild", 0), nullptr);
        EXPECT_EQ(grandchild->registeredWith(), nullptr);
        // A registrar that goes away leaves its children unregistered.
        parent->registerChildMovie(grandchild.get());
        // The parent is destroyed first on purpose. Without the cleanup the grandchild would keep
        // a pointer to a movie that no longer exists.
        parent.reset();
        EXPECT_EQ(grandchild->registeredWith(), nullptr);
    }
}

} // namespace
