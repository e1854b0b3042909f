// game/workers/tests/WorkerDataTest.cpp: the appearance record in the game's
// movie: its looks, the editor's clamping rules, the facial-hair colour and
// the save record written and read back (a damaged one included).
#include "game/core/tests/GameMovieTest.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace tvmplus;
using gametest::tracedLines;

// Fixture for the appearance record. Its helpers turn C++ values into atoms and read script
// properties back as C++ numbers or strings, so the tests compare plain values. The game is
// started with kOncePerSuite, so a test makes its own records and clears the traced lines before
// it counts them.
class WorkerDataTest : public gametest::GameMovieTest {
protected:
    WorkerDataTest()
        : gametest::GameMovieTest(GameStart::kOncePerSuite)
    {
    }
    Atom text(const char* value) { return game::textAtom(m_t, value); }
    Atom num(double value) { return game::number(m_t, value); }
    // Converts as script does: an undefined property becomes NaN, which equals nothing and so
    // fails an EXPECT_EQ, while null becomes 0 and can pass where 0 is expected.
    double numberOf(Atom object, const char* name)
    {
        return m_t->core()->atomToNumber(game::get(m_t, object, name));
    }
    // Null and undefined come back as "<null>", so a slot holding no string cannot pass for one
    // holding an empty string.
    std::string textOf(Atom value)
    {
        if (atomIsNullOrUndefined(value))
            return "<null>";
        return StringUtf8Copy(m_t->core()->atomToString(value)).c_str();
    }
    // With no argument the constructor leaves the default look. With one data object it loads that
    // object's values over the defaults.
    Atom record(std::initializer_list<Atom> args = {})
    {
        return game::construct(game::definition(m_t, "verodIred.data.WorkerData"), args);
    }
    Atom plainObject() { return game::construct(m_t, "Object"); }
    // Walks the object's own name table. Index 0 both starts the walk and ends it, so an object
    // with no names gives an empty list. The order is the table's, so callers sort before
    // comparing.
    std::vector<std::string> keysOf(Atom object)
    {
        std::vector<std::string> keys;
        ScriptObject* o = game::objectOf(object);
        for (int i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
            keys.push_back(textOf(o->nextName(i)));
        return keys;
    }
};

// The steps share one record on purpose: each expectation depends on what the call before it left
// behind.
TEST_F(WorkerDataTest, ANewRecordIsTheDefaultLookAndThePremadesOverwriteIt)
{
    EXPECT_EQ(inMovie([&] {
        const Atom look = record();
        EXPECT_EQ(numberOf(look, "forceFacialHairColor"), -1);
        EXPECT_EQ(textOf(game::get(m_t, look, "shirt")), "tint_buttondown_dollopia:W-W-LW-DL");
        EXPECT_EQ(textOf(game::get(m_t, look, "hair")), "hair_short02");
        EXPECT_EQ(numberOf(look, "skinTone"), 0xF3CDAB);
        // The premades keep the freckles and bulk the record had.
        game::set(m_t, look, "freckles", num(7));
        game::call(m_t, look, "setupPremadeFemale");
        EXPECT_EQ(numberOf(look, "freckles"), 7);
        EXPECT_EQ(numberOf(look, "eyeStyle"), 25);
        EXPECT_EQ(numberOf(look, "hairColor"), 0xF37B40);
        EXPECT_EQ(textOf(game::get(m_t, look, "hat")), "hairclip_cookieclip");
        EXPECT_EQ(textOf(game::get(m_t, look, "gender")), "female");
        // Runs over the female look, so the empty hat below shows that a premade clears a slot the
        // previous look had filled.
        game::call(m_t, look, "setupPremadeMale");
        EXPECT_EQ(numberOf(look, "headForward"), -14);
        EXPECT_EQ(numberOf(look, "weightScale"), 0.85);
        EXPECT_EQ(textOf(game::get(m_t, look, "hat")), "");
        // Unlike the premades, setupDefaults also resets the freckles, here from 7 to 0.
        game::call(m_t, look, "setupDefaults");
        EXPECT_EQ(numberOf(look, "freckles"), 0);
        game::call(m_t, look, "setGender", { text("female") });
        EXPECT_EQ(textOf(game::get(m_t, look, "hair")), "hair_ponytailM");
        // An unknown gender is stored as given but brings no hair of its own, so the hair is still
        // the one the female call set.
        game::call(m_t, look, "setGender", { text("other") });
        EXPECT_EQ(textOf(game::get(m_t, look, "gender")), "other");
        EXPECT_EQ(textOf(game::get(m_t, look, "hair")), "hair_ponytailM");
    }),
        "");
}

TEST_F(WorkerDataTest, AdjustValueKeepsEachRuleAndLogsAnUnknownType)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Most rows stop at the nearest limit, as eyeStyle 85 gives 84 and 0 gives 1. Freckles outside
    // 0 to 12 go back to 0 from either side, so 13 gives 0 and not 12. An eyeDefault of exactly 1
    // is stored as 13, yet -3 ends at 1: the swap looks at the value passed in, not at the clamped
    // one.
    const struct {
        const char* type;
        double value;
        const char* field;
        double stored;
    } cases[] = {
        { "freckles", 13, "freckles", 0 },
        { "freckles", -1, "freckles", 0 },
        { "freckles", 12, "freckles", 12 },
        { "eyeStyle", 85, "eyeStyle", 84 },
        { "eyeStyle", 0, "eyeStyle", 1 },
        { "eyeDefault", 1, "eyeDefaultExpression", 13 },
        { "eyeDefault", 12, "eyeDefaultExpression", 12 },
        { "eyeDefault", -3, "eyeDefaultExpression", 1 },
        { "mouthDefault", 30, "mouthDefaultExpression", 21 },
        { "headScale", 2, "headScale", 1.1 },
        { "headHeight", -11, "headHeight", -10 },
        { "weightScale", 1.2, "weightScale", 1.2 },
        { "mouthScale", 0.5, "mouthScale", 0.8 },
        // NaN leaves a clamped field as it was.
        { "headScale", nan, "headScale", 1 },
        { "eyeStyle", nan, "eyeStyle", 1 },
    };
    EXPECT_EQ(inMovie([&] {
        for (const auto& c : cases) {
            // A new record for each row keeps one row's stored value from passing as the next
            // row's result. The NaN rows also rely on it, since they expect the default of 1.
            const Atom look = record();
            game::call(m_t, look, "adjustValue", { text(c.type), num(c.value) });
            EXPECT_EQ(numberOf(look, c.field), c.stored) << c.type << " " << c.value;
        }
        const Atom look = record();
        // Drops lines traced earlier, so that the count of one below belongs to the unknown type
        // alone.
        tracedLines().clear();
        game::call(m_t, look, "adjustValue", { text("x"), num(3) });
    }),
        "");
    // An assertion rather than an expectation, because the next line reads element 0.
    ASSERT_EQ(tracedLines().size(), 1u);
    EXPECT_NE(tracedLines()[0].find("No such type: x (Value 3)"), std::string::npos) << tracedLines()[0];
}

TEST_F(WorkerDataTest, FacialHairColourAndSkinToneClasses)
{
    // A force of -1 means no override; another value wins over both hair and skin, as the last row
    // shows. Without one, hair 0xFF8FD1 gives a brown chosen by skin tone, 0x8F4F17 on 0xF3CDAB
    // and 0x47290A on the two darker tones, while hair 0x694025 is used unchanged.
    const struct {
        double hair, skin, force, facial;
    } cases[] = {
        { 0xFF8FD1, 0xF3CDAB, -1, 0x8F4F17 },
        { 0xFF8FD1, 0xA16B45, -1, 0x47290A },
        { 0xFF8FD1, 0x6B4D36, -1, 0x47290A },
        { 0x694025, 0xA16B45, -1, 0x694025 },
        { 0x694025, 0xA16B45, 0x123456, 0x123456 },
    };
    EXPECT_EQ(inMovie([&] {
        // One record serves all rows because each row sets all three inputs.
        const Atom look = record();
        for (const auto& c : cases) {
            game::set(m_t, look, "hairColor", num(c.hair));
            game::set(m_t, look, "skinTone", num(c.skin));
            game::set(m_t, look, "forceFacialHairColor", num(c.force));
            EXPECT_EQ(m_t->core()->atomToNumber(game::call(m_t, look, "getFacialHairColor")), c.facial);
        }
        // Compares with the true atom itself, so a result that is merely truthy does not count.
        const auto is = [&](const char* test, double tone) {
            return game::call(m_t, look, test, { num(tone) }) == kTrueAtom;
        };
        EXPECT_TRUE(is("isMediumSkinTone", 0xDD9C71));
        EXPECT_TRUE(is("isDarkSkinTone", 0x926041));
        EXPECT_TRUE(is("isVeryDarkSkinTone", 0x754F33));
        // These two tones belong to none of the three classes, so a tone can be outside all of
        // them.
        for (const char* test : { "isMediumSkinTone", "isDarkSkinTone", "isVeryDarkSkinTone" }) {
            EXPECT_FALSE(is(test, 0x123456));
            EXPECT_FALSE(is(test, 0xECB17D));
        }
    }),
        "");
}

TEST_F(WorkerDataTest, ClothingTagsLoseTheirGenderSuffix)
{
    EXPECT_EQ(inMovie([&] {
        const Atom look = record();
        game::set(m_t, look, "jacket", text("tint_coat_M_long:R"));
        game::set(m_t, look, "hat", text("cap_female_x"));
        const Atom tags = game::call(m_t, look, "getClothingTags");
        // The cut starts at the gender mark and takes all that follows, colour codes included:
        // "tint_coat_M_long:R" becomes "tint_coat" and "cap_female_x" becomes "cap". Tags without
        // a mark keep their codes. The list has a fixed order, and empty slots stay in it as empty
        // strings.
        const std::vector<std::string> want
            = { "tint_buttondown_dollopia:W-W-LW-DL", "tint_coat", "tint_pants_1:L", "cap",
                  "tint_shoes_wingtips2:LW-BR-W-L", "tint_suspenders_bowtie:LW-GR-L", "", "", "" };
        ASSERT_EQ(numberOf(tags, "length"), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(textOf(game::get(m_t, tags, std::to_string(i))), want[i]);
    }),
        "");
}

TEST_F(WorkerDataTest, TheSaveRecordHasItsKeysAndSurvivesTheSlotStore)
{
    EXPECT_EQ(inMovie([&] {
        const Atom look = record();
        // The female premade differs from the defaults in many fields, so a load that did nothing
        // would not match it below.
        game::call(m_t, look, "setupPremadeFemale");
        const Atom saved = game::call(m_t, look, "getDataToSave");
        // The comparison is exact, so a key added to or dropped from the save record must be
        // changed here too. forceFacialHairColor is not among them: a forced colour is not saved.
        const std::vector<std::string> keys = { "gender", "skinTone", "hairColor", "freckles", "eyeStyle",
            "eyeDefaultExpression", "eyeHeight", "eyeSpacing", "eyeNudge", "mouthStyle",
            "mouthDefaultExpression", "mouthHeight", "mouthNudge", "mouthScale", "headHeight", "headScale",
            "headForward", "neckScale", "weightScale", "bodyStretch", "neckStretchOffset", "isBulky", "shirt",
            "jacket", "pants", "hair", "hat", "shoes", "facialhair", "bangs", "acca", "accb", "accc",
            "accd" };
        // The store enumerates by its own order; the keys are these 34.
        std::vector<std::string> got = keysOf(saved);
        std::vector<std::string> want = keys;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        // Through the slot's serialised store and back into a new record.
        const Atom bytes = game::construct(m_t, "vexa.utils.ByteArray");
        game::call(m_t, bytes, "writeObject", { saved });
        // Writing leaves the position after the last byte, and readObject starts at the position,
        // so it has to be rewound first.
        game::set(m_t, bytes, "position", num(0));
        const Atom loaded = record({ game::call(m_t, bytes, "readObject") });
        EXPECT_EQ(textOf(game::call(m_t, loaded, "outputDataText")),
            textOf(game::call(m_t, look, "outputDataText")));
        EXPECT_EQ(numberOf(loaded, "mouthScale"), 1.06);
    }),
        "");
}

// Loading is lenient field by field: one bad value does not stop the others from being read.
TEST_F(WorkerDataTest, LoadingKeepsWhatDoesNotConvertAndMendsArtNames)
{
    EXPECT_EQ(inMovie([&] {
        const Atom data = plainObject();
        game::set(m_t, data, "mouthStyle", num(5));
        game::set(m_t, data, "eyeStyle", text("x"));
        game::set(m_t, data, "headScale", text("0.95"));
        game::set(m_t, data, "skinTone", text("pink"));
        game::set(m_t, data, "shirt", kNullAtom);
        game::set(m_t, data, "pants", num(7));
        game::set(m_t, data, "headForward", num(-40));
        // The text "0.95" converts and is taken. "x" and "pink" do not, so those fields keep their
        // defaults. A null garment becomes an empty slot, not the default shirt, and the number 7
        // becomes the text "7".
        const Atom look = record({ data });
        EXPECT_EQ(numberOf(look, "mouthStyle"), 1);
        EXPECT_EQ(numberOf(look, "freckles"), 0);
        EXPECT_EQ(numberOf(look, "eyeStyle"), 1);
        EXPECT_EQ(numberOf(look, "headScale"), 0.95);
        EXPECT_EQ(numberOf(look, "skinTone"), 0xF3CDAB);
        EXPECT_EQ(textOf(game::get(m_t, look, "shirt")), "");
        EXPECT_EQ(textOf(game::get(m_t, look, "pants")), "7");
        // Positions stay as loaded: premade looks lie outside the sliders.
        EXPECT_EQ(numberOf(look, "headForward"), -40);
        // The values that name art come back within their ranges.
        const struct {
            // The same rules as in adjustValue: eyeStyle 90 stops at 84 and -2 at 1, while
            // freckles 13 and -1 both go to 0. The last row is in range and shows that valid
            // values are stored unchanged.
            double eyeStyle, freckles, eyeStyleKept, frecklesKept;
        } art[] = { { 90, 13, 84, 0 }, { -2, -1, 1, 0 }, { 40, 12, 40, 12 } };
        for (const auto& a : art) {
            const Atom damaged = plainObject();
            game::set(m_t, damaged, "eyeStyle", num(a.eyeStyle));
            game::set(m_t, damaged, "freckles", num(a.freckles));
            game::call(m_t, look, "populateWorkerData", { damaged });
            EXPECT_EQ(numberOf(look, "eyeStyle"), a.eyeStyleKept);
            EXPECT_EQ(numberOf(look, "freckles"), a.frecklesKept);
        }
    }),
        "");
}

TEST_F(WorkerDataTest, RandomizeFaceStaysWithinTheEditorsChoices)
{
    EXPECT_EQ(inMovie([&] {
        const Atom look = record();
        // The draws are random, so the test repeats them and checks ranges, not exact values.
        for (int i = 0; i < 50; ++i) {
            game::call(m_t, look, "randomizeFace");
            const double style = numberOf(look, "eyeStyle");
            // The draw must be a whole number from 1 to 12, a narrower choice than the 1 to 84 the
            // record accepts.
            EXPECT_TRUE(style >= 1 && style <= 12 && std::floor(style) == style) << style;
            const double scale = numberOf(look, "headScale");
            EXPECT_TRUE(scale >= 0.9 && scale <= 1.1) << scale;
            const double height = numberOf(look, "headHeight");
            EXPECT_TRUE(height >= -10 && height <= 19) << height;
            const double mouth = numberOf(look, "mouthDefaultExpression");
            EXPECT_TRUE(mouth >= 1 && mouth <= 21) << mouth;
        }
    }),
        "");
}

} // namespace
