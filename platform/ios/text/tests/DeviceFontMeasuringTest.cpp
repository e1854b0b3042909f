// platform/ios/text/tests/DeviceFontMeasuringTest.cpp: device-font fields
// measure with the font engine's advances of the face their format names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ios/text/CTDeviceTextContext.h"
#include "player/movie/ScriptPlayer.h"
#include "text/classic/EFont.h"
#include "text/classic/RichEdit.h"
#include "text/engine/TextLayoutContext.h"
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
        FontInstance* face = TextLayoutContext::get()->findDeviceFont("Liberation Sans", false, false);
        EXPECT_NE(face, nullptr);
        if (!face)
            return -1;
        FontStatus status = 0;
        double units = 0;
        for (char16_t c : text)
            units += fontGetAdvanceWidth(&status, face, fontGlyphForChar(&status, face, c));
        return units * 240 / fontGetUnitsPerEm(&status, face);
    }

    ScriptPlayer movie { nullptr };
    std::vector<uint8_t> m_record;
};

TEST_F(DeviceFontMeasuringTest, WidthsAreTheFontEnginesAdvances)
{
    const std::u16string text = u"Sundae with sprinkles";
    auto edit = field("Liberation Sans", text);
    const double width = edit->measureLine(0, 0, int32_t(text.size()), nullptr, true, true, 0);
    // Whole units: the pen after each of the two spaces is snapped up to a
    // whole unit, and the sum is truncated.
    EXPECT_EQ(width, std::trunc(width));
    EXPECT_NEAR(width, engineWidth(text), 3.0);
    EXPECT_GT(width, 1000);

    auto fallback = field("Helvetica", text);
    EXPECT_DOUBLE_EQ(fallback->measureLine(0, 0, int32_t(text.size()), nullptr, true, true, 0), width)
        << "Helvetica is Liberation Sans on this host";

    ::LineMetrics metrics;
    edit->getLineMetrics(0, &metrics);
    EXPECT_GT(metrics.ascent, metrics.descent);
    EXPECT_GT(metrics.descent, 0);
}

TEST_F(DeviceFontMeasuringTest, StylesOpenTheirOwnFaces)
{
    // Styles are faces of a platform family the font manager's family map
    // knows; an installed full name such as "Liberation Sans" is one face.
    TextLayoutContext* context = TextLayoutContext::get();
    FontInstance* regular = context->findDeviceFont("Helvetica", false, false);
    FontInstance* bold = context->findDeviceFont("Helvetica", true, false);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    FontStatus status = 0;
    const uint32_t glyph = fontGlyphForChar(&status, regular, 'm');
    const uint32_t boldGlyph = fontGlyphForChar(&status, bold, 'm');
    EXPECT_NE(fontGetAdvanceWidth(&status, regular, glyph), fontGetAdvanceWidth(&status, bold, boldGlyph));
    EXPECT_EQ(context->findDeviceFont("Not Installed", false, false), nullptr);
    EXPECT_EQ(context->findDeviceFont(static_cast<const char*>(nullptr), false, false), nullptr);
}

TEST_F(DeviceFontMeasuringTest, ScaledFieldsMeasureInLayoutUnits)
{
    const std::u16string text = u"cone";
    auto edit = field("Liberation Sans", text);
    const double twips = edit->measureLine(0, 0, 4, nullptr, true, true, 0);
    EXPECT_NEAR(twips, engineWidth(text), 1.0);
    edit->textToDevice.a = edit->textToDevice.d = 0x20000; // twice as large on the device
    edit->invalidateMetrics();
    // Twice the point size: the same advances, whole units each time.
    EXPECT_NEAR(edit->measureLine(0, 0, 4, nullptr, true, true, 0), 2 * twips, 2.0);
}

} // namespace
