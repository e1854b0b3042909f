// text/classic/tests/FieldGlyphsTest.cpp: an embedded-font field drawn with
// advanced anti-aliasing queues its glyphs on the field's renderer, and the
// paint step gives every queued glyph its bitmap.
#include <gtest/gtest.h>

#include "player/display/SObject.h"
#include "text/classic/SSaffronRenderer.h"
#include "text/classic/Saffron.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/tests/AdvancedFieldTest.h"
#include "text/classic/tests/FieldTestSupport.h"
#include "text/classic/tests/GlyphTestSupport.h"

namespace {

using namespace fieldtest;
using namespace glyphtest;

class FieldGlyphsTest : public AdvancedFieldTest { };

TEST_F(FieldGlyphsTest, DrawQueuesEveryGlyphAndPaintGivesBitmaps)
{
    Field field(10, RichEdit::kEmbedFonts | RichEdit::kMultiline, boundsForGlyphs(20), {}, node);
    field.set(u"ab\rba");
    field->drawField(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(field->saffronActive);
    ASSERT_TRUE(field->saffron);
    GlyphRenderNode* glyphNode = field->saffron->renderNode();
    ASSERT_TRUE(glyphNode);
    ASSERT_EQ(glyphNode->items.size(), 4u);
    const GlyphDrawItem& a = glyphNode->items[0];
    const GlyphDrawItem& b = glyphNode->items[1];
    EXPECT_EQ(a.glyphCode, 'a');
    EXPECT_EQ(b.glyphCode, 'b');
    // 120 twips apart at 20 twips a pixel; the second line 12 pixels down.
    EXPECT_FLOAT_EQ(b.originX - a.originX, 6.0f);
    EXPECT_FLOAT_EQ(glyphNode->items[2].originY - a.originY, -12.0f);
    EXPECT_EQ(a.gridFit, TextRenderSettings::kGridPixel);
    for (GlyphDrawItem& item : glyphNode->items) {
        Saffron::addQueuedGlyphBitmap(&saffron, glyphNode, &item);
        EXPECT_TRUE(item.bitmap);
    }
    EXPECT_EQ(saffron.bitmapCache()->count(), 2u) << "each glyph once at its phase";

    // Every draw queues the glyphs on a fresh node, never twice on one.
    const bool rebuild = true;
    for (const bool* request : { &rebuild, static_cast<const bool*>(nullptr) }) {
        field->drawField(nullptr, request, nullptr, nullptr);
        ASSERT_NE(field->saffron->renderNode(), nullptr);
        EXPECT_EQ(field->saffron->renderNode()->items.size(), 4u);
    }
}

TEST_F(FieldGlyphsTest, CentredAutosizeFitsToSubpixelsForOneDraw)
{
    Field field(10, RichEdit::kEmbedFonts | RichEdit::kMultiline, boundsForGlyphs(20), {}, node);
    field->autoSize = 2;
    field.set(u"ab");
    field->drawField(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(field->saffron && field->saffron->renderNode());
    ASSERT_FALSE(field->saffron->renderNode()->items.empty());
    EXPECT_EQ(field->saffron->renderNode()->items[0].gridFit, TextRenderSettings::kGridSubpixel);
    EXPECT_EQ(field->saffron->gridFitType(), TextRenderSettings::kGridPixel) << "restored after the draw";
}

} // namespace
