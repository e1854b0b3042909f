// text/fonts/tests/PlatformFontTest.cpp
//
// Installed fonts through the host's font service, under a fontconfig
// configuration that names only the fixtures and the Debian fonts the
// build installs (tests/fixtures/fonts.conf.in): the family map, the font
// manager and its cache, and the fonts it refuses.
#include "platform/ios/fonts/FontAliases.h"
#include "platform/ios/fonts/SystemFontService.h"
#include "text/fonts/FontManager.h"
#include "text/fonts/tests/ScalerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace fontengine::test {
namespace {

// Set before anything asks fontconfig, which reads its configuration once.
const bool kConfigured = setenv("FONTCONFIG_FILE", VH_FONT_CONFIG, 1) == 0;

// A font request with the storage it needs: record points into text, so text must be declared, and
// thus initialised, first. Build a Name where it is to stay; the record of a copy would still
// point at the characters of the original.
struct Name {
    std::u16string text;
    PlatformFontName record;
    // Each byte is widened to one UTF-16 unit, which is right for ASCII only. Names with other
    // characters are written as UTF-16 in the tests that need them.
    Name(const char* ascii, bool bold = false, bool italic = false)
        : text(ascii, ascii + std::strlen(ascii))
        , record { text.data(), uint32_t(text.size()), bold, italic }
    {
    }
};

// Owns the font manager for one test. The tests never destroy the fonts they open through it, so a
// font is to be used only while its Manager lives.
struct Manager {
    FontStatus status = 0;
    FontManager* manager = fontManagerCreate(fontHeapAllocator(), &status);
    ~Manager() { fontManagerDestroy(manager); }
    // A temporary Name passed here lasts until the full expression ends, so its record is valid
    // for the whole call.
    FontInstance* open(const Name& name, FontStatus* s) { return fontManagerOpen(s, manager, &name.record); }
};

TEST(PlatformFont, ArialBoldOpensAsTheLiberationSansBoldFace)
{
    // Without the test configuration the service could answer with whatever fonts the machine has,
    // and the checks below would mean nothing.
    ASSERT_TRUE(kConfigured);
    Manager m;
    ASSERT_TRUE(m.manager);
    FontStatus status = 0;
    FontInstance* font = m.open(Name("Arial", true), &status);
    ASSERT_TRUE(font) << std::hex << status;
    EXPECT_EQ(fontIsPlatformFont(font), 1u);
    ASSERT_TRUE(m.manager->cache);
    // The entry is kept under the mapped PostScript name and not under the requested Arial, which
    // is what lets the two spellings share it in the next test.
    EXPECT_EQ(std::u16string(m.manager->cache->characters, m.manager->cache->length), u"Arial-BoldMT");
    // The same face as the file: metrics and glyph data agree.
    OpenFont file(readFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"));
    ASSERT_TRUE(file.font);
    EXPECT_EQ(fontGetWeightClass(font), 700);
    FontStatus s = 0;
    // A few glyph numbers spread over the font are enough to tell this face from another style.
    // Both sides use the same status, since only the widths are compared.
    for (uint32_t glyph : { 0u, 36u, 68u, 500u })
        EXPECT_EQ(fontGetAdvanceWidth(&s, font, glyph), fontGetAdvanceWidth(&s, file.font, glyph)) << glyph;
    FontTable* glyf = fontGetGlyfTable(font);
    FontTable* fileGlyf = fontGetGlyfTable(file.font);
    // Only the lengths are compared, which shows that the service hands over a table of the same
    // size as the file's.
    EXPECT_EQ(glyf->length(glyf), fileGlyf->length(fileGlyf));
    // Its glyphs draw through the TrueType driver.
    GlyphScaler* scaler
        = glyphScalerCreate(fontHeapAllocator(), &s, font, fontHeapAllocator(), RenderGrey, 0);
    ASSERT_TRUE(scaler) << std::hex << s;
    GlyphOutline outline = {};
    const GlyphTransform t = scale(24);
    // The glyph number comes from the platform font's own character map, so this one call
    // exercises the map, the outline tables and the driver together.
    glyphScalerGetOutline(scaler, &s, fontGlyphForChar(&s, font, 'A'), &t, &outline);
    EXPECT_EQ(s, 0u);
    EXPECT_GT(outline.lineCount, 0u);
    // The outline's words belong to the caller and are released with free; destroying the scaler
    // is a separate step.
    std::free(outline.words);
    glyphScalerDestroy(scaler);
}

TEST(PlatformFont, SecondOpenIsServedFromTheCache)
{
    Manager m;
    FontStatus status = 0;
    FontInstance* first = m.open(Name("Arial", true), &status);
    ASSERT_TRUE(first) << std::hex << status;
    // Taken after the first open, so an unchanged count proves that the next two opens did not ask
    // the service at all.
    const uint64_t lookups = systemFontLookupCount();
    // Pointers are compared: a cache hit gives back the same instance, not an equal one.
    EXPECT_EQ(m.open(Name("Arial", true), &status), first);
    EXPECT_EQ(m.open(Name("Arial-BoldMT", true), &status), first); // the same mapped name and style
    EXPECT_EQ(systemFontLookupCount(), lookups);
    // Another style is another face (found, then made again by name for
    // each table it reads).
    FontInstance* regular = m.open(Name("Arial"), &status);
    ASSERT_TRUE(regular);
    EXPECT_NE(regular, first);
    // The exact increase depends on how many tables are read, so the test asks only for some
    // increase.
    EXPECT_GT(systemFontLookupCount(), lookups);
    EXPECT_EQ(status, 0u);
    // The flush must leave open fonts usable: the instance from the first open still answers
    // afterwards.
    fontManagerFlushCaches(m.manager);
    EXPECT_EQ(fontGetUnitsPerEm(&status, first), 2048);
}

// Shows which names the map translates: the style chooses the face, and a name that is not found
// exactly is passed through.
TEST(PlatformFont, FamilyMapLooksUpOnlyShortAsciiNamesOfKnownStyles)
{
    FontStatus status = 0;
    FamilyNameMap* map = platformFontCreateNameMap(fontHeapAllocator(), &status);
    ASSERT_TRUE(map);
    struct Case {
        const char16_t* name;
        bool bold, italic;
        const char16_t* expected; // null: unchanged
    } const cases[] = {
        { u"Arial", true, false, u"Arial-BoldMT" },
        { u"Arial", false, true, u"Arial-ItalicMT" },
        { u"Times New Roman", false, false, u"TimesNewRomanPSMT" },
        { u"Arial Rounded MT Bold", true, false, nullptr },
        { u"arial", false, false, nullptr },
        { u"Ar\u00efal", false, false, nullptr },
        { u"Arial                           ", false, false, nullptr },
    };
    // An unchanged name comes back as the very pointer passed in, so identity is tested and not
    // just equal text. A mapped name is read before the map is destroyed, and the requested weight
    // must still be set in it.
    for (const Case& c : cases) {
        const std::u16string text(c.name);
        const PlatformFontName name = { text.data(), uint32_t(text.size()), c.bold, c.italic };
        const PlatformFontName* mapped = platformFontMapName(&status, map, &name);
        if (!c.expected) {
            EXPECT_EQ(mapped, &name);
            continue;
        }
        EXPECT_EQ(std::u16string(mapped->characters, mapped->length), c.expected);
        EXPECT_EQ(mapped->bold, uint32_t(c.bold));
    }
    platformFontDestroyNameMap(map);
    // This variant gives back its argument when the family has no face for the style. Heiti TC has
    // a bold face but no bold italic one, so the second call returns the family name.
    EXPECT_STREQ(platformFontLookupFamilyOrSelf("Heiti TC", 1, 0), "STHeitiTC-Medium");
    EXPECT_STREQ(platformFontLookupFamilyOrSelf("Heiti TC", 1, 1), "Heiti TC");
    // Wrapping the expected name in std::string makes this compare characters; two plain pointers
    // would be compared as addresses.
    EXPECT_EQ(platformFontLookupFamily("Courier New", 1, 1), std::string("CourierNewPS-BoldItalicMT"));
}

TEST(PlatformFont, FontsThatCannotOpenGiveTheirCodes)
{
    // A full path to a font that exists, so its refusal below comes from names not being treated
    // as paths and not from an absent file.
    const std::string fixture = std::string(VH_FONT_FIXTURES) + "/cmap-4.ttf";
    // Each case has a label for the trace, the request and the exact code expected. A font that is
    // found but has no outlines gives a different code from one that is not found.
    struct Case {
        const char* name;
        Name font;
        uint32_t code;
    } const cases[] = {
        { "unknown name", Name("No Such Font Anywhere"), kPlatformFontNotFound },
        { "Arial Rounded MT Bold, bold: unchanged and not installed", Name("Arial Rounded MT Bold", true),
            kPlatformFontNotFound },
        { "neither glyf nor CFF", Name("FixtureOutlineTwo-Regular"), kPlatformFontNoOutlines },
        { "a path to an installed file", Name("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
            kPlatformFontNotFound },
        { "a path to a fixture", Name(fixture.c_str()), kPlatformFontNotFound },
        { "a relative path", Name("../../../usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
            kPlatformFontNotFound },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each case, so that an empty cache afterwards shows that this failed
        // open left no entry behind.
        Manager m;
        FontStatus status = 0;
        EXPECT_EQ(m.open(c.font, &status), nullptr);
        EXPECT_EQ(status, c.code);
        EXPECT_EQ(m.manager->cache, nullptr);
    }
    // An unpaired surrogate cannot become a name for the service.
    Manager m;
    // Made by hand because Name can only widen ASCII. 0xD800 is the first half of a surrogate pair
    // and nothing follows it, so the text has no valid conversion and fails before any lookup,
    // with a code of its own.
    const char16_t broken[] = { u'A', char16_t(0xD800) };
    const PlatformFontName name = { broken, 2, 0, 0 };
    FontStatus status = 0;
    EXPECT_EQ(fontManagerOpen(&status, m.manager, &name), nullptr);
    EXPECT_EQ(status, kPlatformFontNameConversion);
}

// Installed names the tests may rely on, by PostScript and full name.
TEST(PlatformFont, ServiceMatchesNamesExactly)
{
    // Both the PostScript name and the full name must find a font, and each found font must list
    // its tables and hand one over.
    for (const char* name : { "DejaVuSans", "DejaVu Sans", "LiberationSans-Bold", "Helvetica" }) {
        SCOPED_TRACE(name);
        SystemFont* font = systemFontCreate(name, std::strlen(name));
        ASSERT_TRUE(font);
        uint32_t tags[64];
        // The last argument is the room in tags, so the two must change together.
        const uint32_t count = systemFontTableTags(font, tags, 64);
        EXPECT_GT(count, 8u);
        SystemFontTable* head = systemFontCopyTable(font, 0x68656164);
        ASSERT_TRUE(head);
        // The head table has a fixed size of 54 bytes in the TrueType format, so one number fits
        // every font in the list.
        EXPECT_EQ(systemFontTableLength(head), 54u);
        // Table and font are released separately, the table first.
        systemFontTableRelease(head);
        systemFontRelease(font);
    }
    // A close name is no match: nothing is substituted.
    EXPECT_EQ(systemFontCreate("DejaVuSan", 9), nullptr);
    // Differs from an installed name in case alone, which is enough to be refused.
    EXPECT_EQ(systemFontCreate("dejavusans", 10), nullptr);
}

// Both tables are searched by name, which works only while they stay in strcmp order. An entry
// added in the wrong place could make its neighbours impossible to find.
TEST(PlatformFont, TablesAreSortedForTheirSearches)
{
    uint32_t families = 0;
    const FamilyNames* table = familyNameTable(&families);
    EXPECT_EQ(families, 23u);
    // Strictly less, so a repeated family fails as well as a misplaced one. The order is by byte
    // value, which puts capitals before small letters.
    for (uint32_t i = 1; i < families; ++i)
        EXPECT_LT(std::strcmp(table[i - 1].family, table[i].family), 0) << table[i].family;
    size_t aliases = 0;
    const FontAlias* alias = fontAliases(&aliases);
    for (size_t i = 1; i < aliases; ++i)
        EXPECT_LT(std::strcmp(alias[i - 1].platformName, alias[i].platformName), 0) << alias[i].platformName;
    // Every face of the family map has its stand-in.
    for (uint32_t i = 0; i < families; ++i)
        for (const char* face : table[i].faces) {
            // A null face marks a style the family lacks, such as the bold italic of Heiti TC, and
            // needs no alias.
            if (face) {
                EXPECT_TRUE(systemFontAliasOf(face, std::strlen(face))) << face;
            }
        }
}

} // namespace
} // namespace fontengine::test
