// text/classic/tests/AdvancedFieldTest.h: a test of fields drawn with
// advanced anti-aliasing. Every field may use it, the glyph renderer is the
// test's Saffron, and the glyph fonts are a written font of two filled
// squares, 'a' and 'b', most of the em high; node is the fields' node.
#pragma once

#include "player/display/SObject.h"
#include "text/classic/EDevice.h"
#include "text/classic/Saffron.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/tests/FieldTestSupport.h"
#include "text/classic/tests/GlyphTestSupport.h"

namespace fieldtest {

class AdvancedFieldTest : public FixtureFontTest {
protected:
    static qmvwriter::FontDefinition squares()
    {
        qmvwriter::FontDefinition def;
        def.id = 1;
        def.name = "Squares";
        for (uint32_t code : { 'a', 'b' })
            def.glyphs.push_back(glyphtest::glyphOf(code,
                { glyphtest::startAt(0, 0), qmvwriter::ShapeRecord::lineBy(12000, 0),
                    qmvwriter::ShapeRecord::lineBy(0, -12000), qmvwriter::ShapeRecord::lineBy(-12000, 0),
                    qmvwriter::ShapeRecord::lineBy(0, 12000) }));
        return def;
    }

    void SetUp() override
    {
        s_saffron = &saffron;
        s_font = &glyphs.font;
        glyphs.font.header = glyphs.body.data() + 2;
        glyphs.font.headerLength = int64_t(glyphs.body.size()) - 2;
        EDevice::setGlyphFontLookup([](RichEdit*, const ECharFormat&) { return s_font; });
        TextFieldHooks hooks;
        hooks.nodeAllowsAdvancedText = [](RichEdit*) { return true; };
        hooks.glyphRenderer = [](RichEdit*) { return s_saffron; };
        setTextFieldHooks(hooks);
    }
    void TearDown() override
    {
        // The glyph-run fills the draws left on the node go before the
        // renderer they give their bitmaps back to.
        node->freeEdges();
        setTextFieldHooks(TextFieldHooks {});
        EDevice::setGlyphFontLookup(nullptr);
    }

    VHgc::CollectorHost host;
    SObject* node = SObject::create(host.gc(), nullptr);
    Saffron saffron;
    glyphtest::WrittenFont glyphs { squares(), 75 };

private:
    static inline Saffron* s_saffron = nullptr;
    static inline GlyphFont* s_font = nullptr;
};

} // namespace fieldtest
