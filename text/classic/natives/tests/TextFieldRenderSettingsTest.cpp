// text/classic/natives/tests/TextFieldRenderSettingsTest.cpp: a field's
// antiAliasType, gridFitType, thickness and sharpness from script: what
// each reads at first, the words and ranges each takes, and that the node's
// record the glyph renderer reads holds them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "player/display/SObject.h"
#include "text/classic/TextRenderSettings.h"
#include "text/classic/natives/TextFieldObject.h"
#include "text/classic/natives/tests/TextClassFixture.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// Properties are set and read as a script would, and the record on the field's node is inspected
// beside them, which separates what is stored from what is reported. The two can differ: an unset
// grid fit is a stored state of its own, yet reads as a word. Cases of one table run in order on a
// single field, so each starts from the value the one before it left.
class TextFieldRenderSettingsTest : public TextClassFixture {
protected:
    Atom newField() { return make(classes::TextField); }
    const TextRenderSettings* recordOf(Atom field)
    {
        return atomPointer<TextFieldObject>(field)->node()->textRenderSettings();
    }
    Atom word(const char* text) { return str(text)->toAtom(); }
};

TEST_F(TextFieldRenderSettingsTest, WordsMapToTheRecordAndReadBack)
{
    const Atom field = newField();
    // A character without CSM settings: normal type, grid fit not set
    // (read as pixel).
    EXPECT_EQ(text(get(field, "antiAliasType")), "normal");
    EXPECT_EQ(text(get(field, "gridFitType")), "pixel");
    // The record is there before any setter has run, so reading the defaults does not depend on a
    // first write.
    ASSERT_NE(recordOf(field), nullptr);
    EXPECT_EQ(recordOf(field)->gridFitType, TextRenderSettings::kGridNotSet);

    // The word given, the word read back and the stored value are kept apart because an unknown
    // word is accepted without an error and reads as another. Matching heeds case: "Advanced"
    // reads "normal".
    const struct {
        const char* property;
        const char* given;
        const char* reads;
        int32_t stored;
    } cases[] = {
        { "antiAliasType", "advanced", "advanced", TextRenderSettings::kAdvanced },
        { "antiAliasType", "normal", "normal", TextRenderSettings::kNormal },
        { "antiAliasType", "Advanced", "normal", TextRenderSettings::kNormal },
        { "gridFitType", "subpixel", "subpixel", TextRenderSettings::kGridSubpixel },
        { "gridFitType", "pixel", "pixel", TextRenderSettings::kGridPixel },
        { "gridFitType", "none", "none", TextRenderSettings::kGridNone },
        { "gridFitType", "sideways", "none", TextRenderSettings::kGridNone },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + c.given);
        ASSERT_EQ(raised([&] { set(field, c.property, word(c.given)); }), 0) << lastMessage;
        EXPECT_EQ(text(get(field, c.property)), c.reads);
        // Fetched again after each set, so the check holds even if a setter puts another record on
        // the node.
        const TextRenderSettings* record = recordOf(field);
        // The name is wrapped in a std::string because comparing two char pointers would compare
        // addresses, not letters.
        EXPECT_EQ(std::string(c.property) == "antiAliasType" ? record->antiAliasType : record->gridFitType,
            c.stored);
    }
    // Null is refused where an unknown word is not, and the message has to name the property that
    // refused it.
    for (const char* property : { "antiAliasType", "gridFitType" }) {
        EXPECT_EQ(raised([&] { set(field, property, kNullObjectAtom); }), 2007) << property;
        EXPECT_NE(lastMessage.find(property), std::string::npos) << lastMessage;
    }
}

TEST_F(TextFieldRenderSettingsTest, ThicknessAndSharpnessAreClampedAndKeepNaN)
{
    const Atom field = newField();
    EXPECT_EQ(numberOf(get(field, "thickness")), 0);
    EXPECT_EQ(numberOf(get(field, "sharpness")), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Thickness is held to -200..200 and sharpness to -400..400, so 500 reads 200 and -401 reads
    // -400. Values inside the range keep their fraction; 150.5 and -12.25 are exact in binary,
    // which lets the reads be compared for equality.
    const struct {
        const char* property;
        double given, reads;
    } cases[] = {
        { "thickness", 150.5, 150.5 },
        { "thickness", 500, 200 },
        { "thickness", -500, -200 },
        { "sharpness", 1000, 400 },
        { "sharpness", -401, -400 },
        { "sharpness", -12.25, -12.25 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + std::to_string(c.given));
        ASSERT_EQ(raised([&] { set(field, c.property, number(c.given)); }), 0) << lastMessage;
        EXPECT_EQ(numberOf(get(field, c.property)), c.reads);
    }
    for (const char* property : { "thickness", "sharpness" }) {
        ASSERT_EQ(raised([&] { set(field, property, number(nan)); }), 0) << lastMessage;
        // NaN is equal to nothing, itself included, so it needs isnan; it passes through the clamp
        // instead of becoming a bound.
        EXPECT_TRUE(std::isnan(numberOf(get(field, property)))) << property;
    }
    // The loop above left NaN in the field, and the record has to hold it too.
    EXPECT_TRUE(std::isnan(recordOf(field)->thickness));
}

} // namespace
} // namespace tvmplus::player_vm_test
