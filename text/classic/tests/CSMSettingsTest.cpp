// text/classic/tests/CSMSettingsTest.cpp: which stroke-modulation entry a
// font uses, the bracket and interpolation of a glyph's cutoffs, the anti-
// alias settings of a node and the movie-wide level setting.
#include <gtest/gtest.h>

#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/tests/CollectorHost.h"
#include "text/classic/CSMTable.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/Saffron.h"
#include "text/classic/TextRenderSettings.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A font definition of the second form naming name, with flags.
struct NamedFont {
    // font.header points into this vector, so the bytes must live as long as the font and stay
    // unmodified. A copied NamedFont would still point at the source's buffer.
    std::vector<uint8_t> header;
    GlyphFont font;
    NamedFont(const std::string& name, uint8_t flags, int kind = 48)
    {
        // Three leading bytes, then the name without a terminator: "Arial" gives 3 + 5 = 8 bytes.
        // The length takes one byte, so names are limited to 255 bytes.
        header = { flags, 0, uint8_t(name.size()) };
        header.insert(header.end(), name.begin(), name.end());
        font.kind = kind;
        font.flags = flags;
        font.header = header.data();
        font.headerLength = int64_t(header.size());
    }
};

// Sets only the raw cutoffs. The adjusted ones are results, filled in the records that interpolate
// and glyphSettings return.
CSMRecord record(float pixels, int32_t colorType, float inside, float outside)
{
    CSMRecord r;
    r.fontSize = pixels;
    r.colorType = colorType;
    r.insideCutoff = inside;
    r.outsideCutoff = outside;
    return r;
}

TEST(CSMSettingsTest, BuiltinTableAsListed)
{
    Saffron saffron;
    const CSMTable& builtin = saffron.builtinTable();
    // Fatal on mismatch, because at(48) below needs all 49 entries.
    ASSERT_EQ(builtin.count(), 49);
    EXPECT_EQ(builtin.at(0)->fontName, "default");
    EXPECT_EQ(builtin.at(48)->fontName, "Windgdings");
    const CSMFontEntry* arial = builtin.find("Arial", CSMFontEntry::kNormal);
    ASSERT_TRUE(arial);
    // Guards the indexing up to records[5]. Sizes are held in pixels at 96 to the inch, so 6
    // points become 6 x 96 / 72 = 8.
    ASSERT_EQ(arial->records.size(), 9u);
    // Set C's first dark record: 6 points, inside 0.436, outside -0.44.
    EXPECT_FLOAT_EQ(arial->records[0].fontSize, 8.0f);
    EXPECT_FLOAT_EQ(arial->records[0].insideCutoff, 0.436f);
    EXPECT_FLOAT_EQ(arial->records[0].outsideCutoff, -0.44f);
    EXPECT_EQ(arial->records[5].colorType, CSMRecord::kLight);
    const CSMFontEntry* arialItalic = builtin.find("Arial", CSMFontEntry::kItalic);
    ASSERT_TRUE(arialItalic);
    EXPECT_NE(arialItalic, arial) << "style 2 has its own set";
    EXPECT_EQ(arialItalic->records.size(), 7u);
}

TEST(CSMSettingsTest, EntryResolution)
{
    Saffron saffron;
    CSMTable movie;
    CSMFontEntry* movieArial = movie.clearOrAppend("Arial", CSMFontEntry::kNormal);
    CSMFontEntry* x3 = movie.clearOrAppend("X", CSMFontEntry::kBoldItalic);

    // Bold Arial: neither table has a bold entry; the movie's normal one
    // comes before the built-in one.
    NamedFont bold("Arial", GlyphFont::kBold);
    EXPECT_EQ(saffron.resolveSettingsEntry(&movie, &bold.font, nullptr), movieArial);
    // Since the result is stored in the font, each case below builds a fresh NamedFont; reusing
    // one could return the entry kept from an earlier case.
    EXPECT_EQ(bold.font.settingsEntry, movieArial) << "kept with the definition";

    // A bold-italic entry answers bold and italic requests, not normal ones.
    EXPECT_EQ(movie.find("X", CSMFontEntry::kBold), x3);
    EXPECT_EQ(movie.find("X", CSMFontEntry::kItalic), x3);
    EXPECT_EQ(movie.find("X", CSMFontEntry::kNormal), nullptr);

    // Kind 91 always takes the built-in "Arial", whatever the movie holds.
    NamedFont engineFont("Arial", 0, GlyphFont::kKind91);
    EXPECT_EQ(saffron.resolveSettingsEntry(&movie, &engineFont.font, nullptr),
        saffron.builtinTable().find("Arial", CSMFontEntry::kNormal));

    // Unknown names fall back by family: the second form is "Courier New".
    NamedFont unknown("Nowhere", 0);
    const CSMFontEntry* fallback = saffron.resolveSettingsEntry(&movie, &unknown.font, nullptr);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->fontName, "Courier New");
    // The same unknown name with kind 10 instead of the default 48: the kind alone switches the
    // fallback from "Courier New" to "Arial".
    NamedFont firstForm("Nowhere", 0, 10);
    EXPECT_EQ(saffron.resolveSettingsEntry(&movie, &firstForm.font, nullptr)->fontName, "Arial");
}

TEST(CSMSettingsTest, TruncatedNameAbortsAndDropsTheGlyph)
{
    VHgc::CollectorHost host;
    auto owned = std::make_unique<CorePlayer>(host.gc());
    CorePlayer& player = *owned;
    Saffron saffron;
    NamedFont cut("Arial", 0);
    // Only the stated length shrinks, from 8 to 6; the buffer stays whole. The length byte still
    // says 5, so the name would end at 3 + 5 = 8, beyond the 6 bytes available.
    cut.font.headerLength -= 2; // the name's last two bytes are missing
    EXPECT_EQ(saffron.resolveSettingsEntry(nullptr, &cut.font, &player), nullptr);
    EXPECT_TRUE(player.abortFlag());
}

TEST(CSMSettingsTest, BracketAndInterpolation)
{
    Saffron saffron;
    CSMFontEntry entry("F", 0);
    // 9 and 12 points are 12 and 16 pixels.
    entry.records = { record(12, 0, 0.4f, -0.6f), record(16, 0, 0.6f, -0.4f) };
    GlyphSettingsContext context;
    // At 14 pixels the weight is (14 - 12) / (16 - 12) = 0.5, giving inside 0.4 + 0.5 x 0.2 = 0.5
    // and outside -0.6 + 0.5 x 0.2 = -0.5. Outside the range of records nothing is extrapolated.
    context.interpolate = true;
    struct Case {
        const char* what;
        float pixels;
        float inside, outside;
    } cases[] = {
        { "midpoint", 14, 0.5f, -0.5f },
        { "below every record: the smallest alone", 8, 0.4f, -0.6f },
        { "above every record: the largest alone", 30, 0.6f, -0.4f },
        { "on a record", 12, 0.4f, -0.6f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opaque black selects the dark records, which is the type both entries have. The context
        // leaves thickness and sharpness at their defaults, so the adjusted cutoffs equal the
        // interpolated ones.
        const CSMRecord r = saffron.glyphSettings(&entry, 0xFF000000, c.pixels, context);
        EXPECT_NEAR(r.adjustedInside, c.inside, 1e-6);
        EXPECT_NEAR(r.adjustedOutside, c.outside, 1e-6);
    }

    // Thickness lowers both cutoffs by thickness / 10000 x pixels, at most
    // 0.02 x pixels; sharpness moves them apart.
    const CSMRecord twenty = record(20, 0, 0.5f, -0.5f);
    // At 20 pixels, thickness 200 shifts by 200 / 10000 x 20 = 0.4, so 0.5 and -0.5 become 0.1 and
    // -0.9. Thickness 500 would shift by 1.0 but is capped at 0.02 x 20 = 0.4, and the cap holds
    // for negative values too.
    struct Adjust {
        // Sharpness uses the same scale and cap with opposite signs: 400 takes 0.4 from inside and
        // adds 0.4 to outside, giving 0.1 and -0.1.
        float thickness, sharpness;
        float inside, outside;
    } adjusts[] = {
        { 200, 0, 0.1f, -0.9f },
        { 500, 0, 0.1f, -0.9f },
        { -500, 0, 0.9f, -0.1f },
        { 0, 400, 0.1f, -0.1f },
        { 0, 1000, 0.1f, -0.1f },
    };
    for (const Adjust& a : adjusts) {
        // With no second record, the first one's cutoffs are used as they are before the
        // adjustment.
        const CSMRecord r = CSMRecord::interpolate(&twenty, nullptr, 20, a.thickness, a.sharpness);
        EXPECT_NEAR(r.adjustedInside, a.inside, 1e-6) << a.thickness << " " << a.sharpness;
        EXPECT_NEAR(r.adjustedOutside, a.outside, 1e-6) << a.thickness << " " << a.sharpness;
    }
}

TEST(CSMSettingsTest, ColourClassPicksRecords)
{
    // For greys, L is the channel value times 100: 255 gives 25,500 and 200 gives 20,000. The
    // limit of 20,000 is exclusive, so grey 200 still counts as dark.
    EXPECT_EQ(colorTypeOf(255, 255, 255), CSMRecord::kLight) << "L = 25,500";
    EXPECT_EQ(colorTypeOf(200, 200, 200), CSMRecord::kDark) << "L = 20,000 is not above";
    EXPECT_EQ(colorTypeOf(0, 0, 0), CSMRecord::kDark);

    Saffron saffron;
    CSMFontEntry entry("F", 0);
    // Both records have the same size, so only the colour type can decide between them.
    entry.records = { record(16, 0, 0.1f, -0.1f), record(16, 1, 0.7f, -0.7f) };
    GlyphSettingsContext context;
    EXPECT_FLOAT_EQ(saffron.glyphSettings(&entry, 0xFFFFFFFF, 16, context).insideCutoff, 0.7f);
    // 0xC8 is 200, the grey that sits exactly on the limit.
    EXPECT_FLOAT_EQ(saffron.glyphSettings(&entry, 0xFFC8C8C8, 16, context).insideCutoff, 0.1f);
    // Only dark records: light text takes them.
    entry.records = { record(16, 0, 0.1f, -0.1f) };
    EXPECT_FLOAT_EQ(saffron.glyphSettings(&entry, 0xFFFFFFFF, 16, context).insideCutoff, 0.1f);
    // No records and no built-in entry of the name: the default record.
    entry.records.clear();
    context.withContext = true;
    // glyphSettings returns a record by value even when its search finds nothing, whereas
    // lookupSettings reports that case as an empty bracket.
    const CSMRecord last = saffron.glyphSettings(&entry, 0xFF000000, 30, context);
    EXPECT_FLOAT_EQ(last.insideCutoff, 0.5f);
    EXPECT_FLOAT_EQ(last.outsideCutoff, -0.56f);
}

TEST(CSMSettingsTest, OverrideAndEmptyTablesUseBuiltinRecords)
{
    Saffron saffron;
    const CSMTable& builtin = saffron.builtinTable();
    CSMTable movie;
    CSMFontEntry* own = movie.clearOrAppend("Arial", CSMFontEntry::kNormal);
    own->records = { record(16, 0, 0.9f, -0.9f) };
    const CSMFontEntry* theirs = builtin.find("Arial", CSMFontEntry::kNormal);

    // Without an override the movie's own record answers.
    EXPECT_FLOAT_EQ(lookupSettings(own, builtin, true, false, 0, 16).lo->insideCutoff, 0.9f);
    // An override other than 999 searches the built-in entry instead.
    const CSMFontEntry::Bracket overridden = lookupSettings(own, builtin, true, true, 0, 16);
    ASSERT_TRUE(overridden.lo);
    // The bracket points into the records of the entry searched, so an address inside the built-in
    // vector proves the source without comparing values.
    EXPECT_TRUE(overridden.lo >= theirs->records.data()
        && overridden.lo < theirs->records.data() + theirs->records.size());
    // An emptied entry falls back to the built-in one of that name...
    movie.clearOrAppend("Arial", CSMFontEntry::kNormal);
    // Fonts keep a pointer to their entry in settingsEntry, so clearOrAppend must empty an
    // existing entry rather than replace it.
    EXPECT_TRUE(own->records.empty()) << "cleared in place: cached pointers stay valid";
    EXPECT_FALSE(lookupSettings(own, builtin, true, false, 0, 16).empty());
    // ...but only for a glyph with a node and a movie.
    EXPECT_TRUE(lookupSettings(own, builtin, false, false, 0, 16).empty());
}

TEST(CSMSettingsTest, NodeSettingsFromTagData)
{
    const float thickness = 120.5f, sharpness = -33.0f;
    // The type sits from bit 6 up and the grid fit in bits 3 to 5: 64 + 16 + 5 = 85. The low three
    // bits are set so that a wrong shift or mask would show in the results.
    uint8_t body[9] = { uint8_t(1 << 6 | 2 << 3 | 5) };
    // The floats start at offsets 1 and 5, which are unaligned, so they are copied bytewise.
    std::memcpy(body + 1, &thickness, 4);
    std::memcpy(body + 5, &sharpness, 4);
    // A float is taken only when all four of its bytes are present. Length 8 covers thickness in
    // bytes 1 to 4 but cuts sharpness, in bytes 5 to 8, one byte short, so it stays 0. Without
    // data the grid fit is 7, not 0.
    struct Case {
        const char* what;
        int64_t length;
        int32_t type, grid;
        float thickness, sharpness;
    } cases[] = {
        { "whole body", 9, 1, 2, thickness, sharpness },
        { "no sharpness", 8, 1, 2, thickness, 0 },
        { "flags only", 1, 1, 2, 0, 0 },
        { "no data", 0, 0, 7, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextRenderSettings s = TextRenderSettings::fromTagData(body, c.length, nullptr, 7);
        EXPECT_EQ(s.antiAliasType, c.type);
        EXPECT_EQ(s.gridFitType, c.grid);
        EXPECT_EQ(s.thickness, c.thickness);
        EXPECT_EQ(s.sharpness, c.sharpness);
        // The id comes from the last argument and does not depend on the length of the data.
        EXPECT_EQ(s.settingsId, 7);
    }

    TextRenderSettings unset;
    // With 999 as the override the second argument decides, 8 being enough for kAdvanced and 7
    // not. An override of 0 gives kNormal even at 10.
    EXPECT_EQ(unset.effectiveAntiAliasType(999, 8), TextRenderSettings::kAdvanced);
    EXPECT_EQ(unset.effectiveAntiAliasType(999, 7), TextRenderSettings::kNormal);
    EXPECT_EQ(unset.effectiveAntiAliasType(0, 10), TextRenderSettings::kNormal) << "the override decides";
    Saffron saffron;
    EXPECT_EQ(unset.effectiveGridFitType(&saffron), TextRenderSettings::kGridPixel) << "999: pixel";
    // Unset node settings defer to this value on each call, so changing it takes effect at once.
    saffron.defaultGridFit = 2;
    EXPECT_EQ(unset.effectiveGridFitType(&saffron), 2);
}

TEST(CSMSettingsTest, MaxLevelStoresOnlyKnownValues)
{
    VHgc::CollectorHost host;
    ScriptPlayer movie(nullptr);
    SObject* root = SObject::create(host.gc(), nullptr);
    movie.setRootNode(root);
    // Starts from no flags at all, so kContentChanged can only come from setMaxLevel.
    root->clearFlags(~0u);
    // A movie that never had a level set reports 4.
    EXPECT_EQ(Saffron::getMaxLevel(&movie), 4);
    Saffron::setMaxLevel(&movie, 5);
    Saffron::setMaxLevel(&movie, 4);
    EXPECT_EQ(Saffron::getMaxLevel(&movie), 4);
    EXPECT_FALSE(root->hasFlag(SObject::kContentChanged)) << "neither a new nor a known value";
    // 7 differs from the current 4 and is accepted, so it is stored and the root is marked as
    // changed.
    Saffron::setMaxLevel(&movie, 7);
    EXPECT_EQ(Saffron::getMaxLevel(&movie), 7);
    EXPECT_TRUE(root->hasFlag(SObject::kContentChanged));
    // The node belongs to the host's collector, so it is detached before the movie is destroyed.
    movie.setRootNode(nullptr);
}

} // namespace
