// platform/ios/text/tests/DeviceFontMeasuringTest.cpp: device-font fields
// measure with the font engine's advances of the face their format names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ios/text/DeviceFontFace.h"
#include "platform/ios/text/PlatformTextRenderer.h"
#include "player/movie/ScriptPlayer.h"
#include "text/classic/EFont.h"
#include "text/classic/RichEdit.h"
#include "text/fonts/FontInstance.h"

namespace {

using namespace fontengine;

// Set before anything asks fontconfig, which reads its configuration once.
const bool kConfigured = setenv("FONTCONFIG_FILE", VH_FONT_CONFIG, 1) == 0;

class DeviceFontMeasuringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kConfigured);
        installPlatformTextRenderer();
    }
    void TearDown() override
    {
        EFont::setFactory(nullptr);
        EDevice::setFactory(nullptr);
    }

    // A version-10 device-font field, 40,000 twips wide, in face at 12
    // points.
    std::unique_ptr<RichEdit> field(const char* face, const std::u16string& text)
    {
        movie.setVersion(10);
        const std::vector<uint8_t> record = { uint8_t(RichEdit::kMultiline), 0, 0 };
        m_record = record;
        EditTextCharacter character;
        character.bounds = SRECT { 0, 40000, 0, 2000 };
        character.data = m_record.data();
        character.length = int32_t(m_record.size());
        character.movie = &movie;
        auto edit = std::make_unique<RichEdit>(nullptr, nullptr, character);
        edit->currentCharFormat.setFace(face, 10);
        edit->currentCharFormat.size = -240;
        edit->insertText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), false, false);
        return edit;
    }

    // The engine's own sum of advances, in twips at 240.
    static double engineWidth(const std::u16string& text)
    {
        DeviceFontFace* face = openDeviceFontFace("Liberation Sans", false, false);
        EXPECT_NE(face, nullptr);
        if (!face)
            return -1;
        FontStatus status = 0;
        double units = 0;
        for (char16_t c : text)
            units
                += fontGetAdvanceWidth(&status, face->instance, fontGlyphForChar(&status, face->instance, c));
        const double twips = units * 240 / face->unitsPerEm;
        delete face;
        return twips;
    }

    ScriptPlayer movie { nullptr };
    std::vector<uint8_t> m_record;
};

TEST_F(DeviceFontMeasuringTest, WidthsAreTheFontEnginesAdvances)
{
    const std::u16string text = u"Sundae with sprinkles";
    auto edit = field("Liberation Sans", text);
    const double width = edit->measureLine(0, 0, int32_t(text.size()), nullptr, true, true, 0);
    EXPECT_DOUBLE_EQ(width, engineWidth(text));
    EXPECT_GT(width, 1000);

    auto fallback = field("No Such Face", text);
    EXPECT_DOUBLE_EQ(fallback->measureLine(0, 0, int32_t(text.size()), nullptr, true, true, 0), width)
        << "an unknown face falls back to Helvetica, the same family here";

    ::LineMetrics metrics;
    edit->getLineMetrics(0, &metrics);
    EXPECT_GT(metrics.ascent, metrics.descent);
    EXPECT_GT(metrics.descent, 0);
}

TEST_F(DeviceFontMeasuringTest, StylesOpenTheirOwnFaces)
{
    // Styles are faces of a platform family the font manager's family map
    // knows; an installed full name such as "Liberation Sans" is one face.
    DeviceFontFace* regular = openDeviceFontFace("Helvetica", false, false);
    DeviceFontFace* bold = openDeviceFontFace("Helvetica", true, false);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    FontStatus status = 0;
    const uint32_t glyph = fontGlyphForChar(&status, regular->instance, 'm');
    const uint32_t boldGlyph = fontGlyphForChar(&status, bold->instance, 'm');
    EXPECT_NE(fontGetAdvanceWidth(&status, regular->instance, glyph),
        fontGetAdvanceWidth(&status, bold->instance, boldGlyph));
    delete regular;
    delete bold;
    EXPECT_EQ(openDeviceFontFace("Not Installed", false, false), nullptr);
    EXPECT_EQ(openDeviceFontFace(nullptr, false, false), nullptr);
}

TEST_F(DeviceFontMeasuringTest, ScaledFieldsMeasureInLayoutUnits)
{
    const std::u16string text = u"cone";
    auto edit = field("Liberation Sans", text);
    const double twips = edit->measureLine(0, 0, 4, nullptr, true, true, 0);
    edit->textToDevice.a = 0x20000; // twice as wide on the device
    edit->invalidateMetrics();
    EXPECT_DOUBLE_EQ(edit->measureLine(0, 0, 4, nullptr, true, true, 0), 2 * twips);
}

} // namespace
