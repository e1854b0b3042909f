// text/classic/tests/GlyphRunColourTest.cpp: the glyph render node of a
// field drawn with advanced anti-aliasing becomes a grey glyph-run fill in
// the node's colour list, over edges of the covered area, and the raster
// paints the queued glyphs from it with the Saffron as renderer.
#include <gtest/gtest.h>

#include "player/display/RasterRecordHooks.h"
#include "player/display/SObject.h"
#include "render/software/raster/DisplayRecords.h"
#include "render/software/raster/GlyphRunFill.h"
#include "render/software/raster/tests/RasterScene.h"
#include "text/classic/SSaffronRenderer.h"
#include "text/classic/Saffron.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/tests/AdvancedFieldTest.h"
#include "text/classic/tests/FieldTestSupport.h"
#include "text/classic/tests/GlyphTestSupport.h"

namespace {

using namespace fieldtest;
using namespace glyphtest;

RColor* glyphRunOf(SObject* node, int* count)
{
    RColor* found = nullptr;
    *count = 0;
    for (RColor* c = node->colors; c; c = c->next)
        if (c->kind == RColor::kGlyphGrey) {
            found = c;
            ++*count;
        }
    return found;
}

class GlyphRunColourTest : public AdvancedFieldTest {
protected:
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 40;

    void SetUp() override
    {
        m_savedRecords = rasterRecordHooks();
        installDisplayRecords();
        AdvancedFieldTest::SetUp();
    }
    void TearDown() override
    {
        // The node's fills give their bitmaps back to the renderer, which
        // must still be there.
        AdvancedFieldTest::TearDown();
        setRasterRecordHooks(m_savedRecords);
    }

    // The node's edges and fills painted over white at one pixel a unit.
    void paint(rastertest::Canvas& canvas)
    {
        canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
        for (RColor* c = node->colors; c; c = c->next)
            c->buildCache(&canvas.raster);
        ASSERT_TRUE(canvas.raster.addShape(node->edges, node->colors, 0, nullptr));
        canvas.raster.paint();
    }

    const RasterRecordHooks* m_savedRecords = nullptr;
};

TEST_F(GlyphRunColourTest, TheRasterPaintsTheQueuedGlyphsFromTheNodesFill)
{
    Field field(10, RichEdit::kEmbedFonts, boundsForGlyphs(20, 800), {}, node);
    field.set(u"ab");
    field->drawField(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(field->saffron && field->saffron->renderNode());
    int runs = 0;
    RColor* run = glyphRunOf(node, &runs);
    ASSERT_EQ(runs, 1);
    ASSERT_EQ(run->glyphRun()->glyphCount(), 2);
    EXPECT_EQ(run->glyphRun()->renderer(), &saffron);
    EXPECT_EQ(field->saffron->glyphRunColour(), run);
    ASSERT_NE(node->edges, nullptr) << "the covered area's edges lead the painter to the glyphs";

    rastertest::Canvas canvas(kWidth, kHeight, 1);
    paint(canvas);
    // Each glyph got its bitmap while painting: its middle is the text's
    // black, and below the glyphs the field stays white.
    const GlyphRunFill& fill = *run->glyphRun();
    int32_t lowest = 0;
    for (int32_t i = 0; i < 2; ++i) {
        const GlyphDrawItem& item = fill.glyph(i);
        ASSERT_TRUE(item.bitmap) << "glyph " << i;
        const int32_t x = (item.left + item.right) / 2, y = (item.bitmapTop + item.bitmapBottom) / 2;
        ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight);
        EXPECT_LT(rastertest::channel(canvas.pixel(x, y), 16), 40) << "glyph " << i;
        EXPECT_EQ(rastertest::channel(canvas.pixel(x, y), 24), 255);
        lowest = std::max(lowest, item.bitmapBottom);
    }
    ASSERT_LT(lowest + 2, kHeight);
    const GlyphDrawItem& first = fill.glyph(0);
    EXPECT_EQ(canvas.pixel((first.left + first.right) / 2, lowest + 2), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.pixel(kWidth - 1, kHeight - 1), 0xFFFFFFFFu) << "past the covered area";
    EXPECT_EQ(saffron.bitmapCache()->count(), 2u);
}

TEST_F(GlyphRunColourTest, TheRunTakesTheColourTransformAndPremultiplies)
{
    struct Case {
        const char* name;
        int32_t redOffset, alphaMultiplier;
        uint32_t expected; // the first glyph's colour in the run
    } cases[] = {
        { "as given", 0, 256, 0xFF000000 },
        { "red added", 255, 256, 0xFFFF0000 },
        // Alpha 255 x 128 >> 8 = 127, which scales red by 128 / 256.
        { "half alpha, red added", 255, 128, 0x7F7F0000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->freeEdges();
        Field field(10, RichEdit::kEmbedFonts, boundsForGlyphs(20, 800), {}, node);
        field.set(u"a");
        ColorTransform transform;
        transform.alphaMultiplier = int16_t(c.alphaMultiplier);
        transform.redOffset = int16_t(c.redOffset);
        transform.updateFlags();
        field->drawField(nullptr, nullptr, nullptr, nullptr); // makes the renderer
        ASSERT_TRUE(field->saffron);
        node->freeEdges();
        field->saffron->colourTransform = &transform;
        field->drawField(nullptr, nullptr, nullptr, nullptr);
        field->saffron->colourTransform = nullptr;
        int runs = 0;
        RColor* run = glyphRunOf(node, &runs);
        ASSERT_EQ(runs, 1);
        ASSERT_EQ(run->glyphRun()->glyphCount(), 1);
        EXPECT_EQ(run->glyphRun()->glyph(0).colour, c.expected);
        EXPECT_EQ(field->saffron->renderNode()->items[0].colour, 0xFF000000u) << "the node's item keeps it";
    }
}

TEST_F(GlyphRunColourTest, AFillTheNodeLetGoIsNotWrittenTo)
{
    Field field(10, RichEdit::kEmbedFonts, boundsForGlyphs(20, 800), {}, node);
    field.set(u"ab");
    field->drawField(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(field->saffron);
    ASSERT_NE(field->saffron->glyphRunColour(), nullptr);
    node->freeEdges();
    EXPECT_EQ(field->saffron->glyphRunColour(), nullptr);
    // Queueing more glyphs goes to the renderer's node only (the sanitizer
    // would catch a write to the freed fill).
    GlyphFont* font = &glyphs.font;
    EXPECT_TRUE(field->saffron->addGlyph(font, 'a', 0xFF000000, 800, SPOINT { 0, 600 }));
    EXPECT_EQ(node->colors, nullptr);
}

} // namespace
