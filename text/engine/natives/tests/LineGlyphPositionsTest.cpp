// text/engine/natives/tests/LineGlyphPositionsTest.cpp: where a text line
// puts its device-font glyphs, beside a reference shaper (HarfBuzz, a test
// oracle only) shaping the same text in the same installed font at the
// same size. The line draws each glyph at the position it reports, so the
// positions are what its pixels show.
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/TextBlock.h"
#include "platform/ios/fonts/SystemFontService.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/natives/TextLineObject.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/PlatformFont.h"

#include <hb.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

const bool kReferenceFontsConfigured = setenv("FONTCONFIG_FILE", VH_FONT_CONFIG, 1) == 0;

// Both lay the text out with the font's design advances: a glyph may stand
// off by the rounding of one engine unit per glyph before it, far below
// 1/64 pixel for a short line.
constexpr double kTolerance = 1.0 / 64;

// HarfBuzz reads the installed font's tables through the system font
// service, as the engine does.
hb_blob_t* referenceTableOf(hb_face_t*, hb_tag_t tag, void* font)
{
    SystemFontTable* table = systemFontCopyTable(static_cast<SystemFont*>(font), tag);
    if (!table)
        return nullptr;
    return hb_blob_create(reinterpret_cast<const char*>(systemFontTableBytes(table)),
        unsigned(systemFontTableLength(table)), HB_MEMORY_MODE_READONLY, table,
        [](void* t) { systemFontTableRelease(static_cast<SystemFontTable*>(t)); });
}

class LineGlyphPositionsTest : public RaisingFixture {
protected:
    LineGlyphPositionsTest()
        : frame(core(), toplevel->codeContext())
    {
    }
    ~LineGlyphPositionsTest() override { TextLayoutContext::destroy(); }

    Atom make(uint32_t classNumber, std::vector<Atom> args = {})
    {
        ClassClosure* type = platformClass(int32_t(classNumber));
        args.insert(args.begin(), type->toAtom());
        const Atom made = type->construct(int32_t(args.size() - 1), args.data());
        hold(atomPointer<ScriptObject>(made));
        return made;
    }

    CodeContextFrameGuard frame;
};

TEST_F(LineGlyphPositionsTest, DeviceFontGlyphsStandWhereTheReferenceShaperPutsThem)
{
    const char16_t text[] = u"Two scoops of pistachio";
    const Atom format = make(classes::ElementFormat);
    toplevel->setPublicProperty(format, str("fontSize"), core()->doubleToAtom(16));
    const Atom block = make(classes::TextBlock,
        { make(classes::TextElement, { str("Two scoops of pistachio")->toAtom(), format }) });
    const Atom line = callByDispatchId(toplevel, atomPointer<ScriptObject>(block),
        platformlib::TextBlockDispatch::createTextLine, kNullObjectAtom, core()->doubleToAtom(1000),
        core()->doubleToAtom(0), kFalseAtom);
    ASSERT_FALSE(atomIsNull(line));
    std::vector<TextLineObject::PlacedGlyph> glyphs;
    atomPointer<TextLineObject>(line)->forEachGlyph(
        [&](const TextLineObject::PlacedGlyph& g) { glyphs.push_back(g); });
    ASSERT_FALSE(glyphs.empty());
    ASSERT_TRUE(fontengine::fontIsPlatformFont(glyphs[0].font));
    SystemFont* font = fontengine::platformFontGetSystemFont(glyphs[0].font);
    ASSERT_NE(font, nullptr);

    hb_face_t* face = hb_face_create_for_tables(&referenceTableOf, font, nullptr);
    hb_font_t* reference = hb_font_create(face);
    const unsigned em = hb_face_get_upem(face);
    hb_font_set_scale(reference, int(em), int(em));
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), -1, 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(reference, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);

    // Both shapers give every glyph; the spaces' glyphs too.
    ASSERT_EQ(glyphs.size(), size_t(count));
    double pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_EQ(glyphs[i].glyph, infos[i].codepoint) << "glyph " << i;
        EXPECT_NEAR(glyphs[i].x / 2048.0, pen, kTolerance) << "glyph " << i;
        EXPECT_EQ(glyphs[i].y, 0) << "glyph " << i;
        pen += positions[i].x_advance * 16.0 / em;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(reference);
    hb_face_destroy(face);
    systemFontRelease(font);
}

} // namespace
} // namespace tvmplus::player_vm_test
