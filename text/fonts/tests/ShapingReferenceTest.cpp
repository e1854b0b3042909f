// text/fonts/tests/ShapingReferenceTest.cpp
//
// A corpus of sentences shaped by the engine and by HarfBuzz (the reference
// only; the engine never links it). Latin and Arabic must agree in glyph
// ids and advances where both apply the same features; every difference in
// any script is written to a report beside the test binary.
#include "text/fonts/ShapingDriver.h"
#include "text/fonts/tests/ShapingTestSupport.h"

#include <gtest/gtest.h>
#include <hb.h>

#include <fstream>
#include <sstream>

namespace fontengine::test {
namespace {

// Holds the HarfBuzz handles for one font file, created blob, face, font because each is made from
// the one before. The destructor releases one reference to each, so pass this by reference: a copy
// would release the same handles twice.
struct ShapingReference {
    hb_blob_t* blob;
    hb_face_t* face;
    hb_font_t* font;
    explicit ShapingReference(const std::string& path)
    {
        // HarfBuzz answers a file it cannot read with its empty blob, not null, so a bad path
        // raises no error here.
        blob = hb_blob_create_from_file(path.c_str());
        face = hb_face_create(blob, 0);
        // A new HarfBuzz font is scaled to the face's units per em. Paragraph sets its font size
        // to the same number, which is why advances can be compared without conversion.
        font = hb_font_create(face);
    }
    ~ShapingReference()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
};

// One shaping result in logical order. The four vectors run in parallel: entry i of each describes
// the same output glyph.
struct Shaped {
    std::vector<uint32_t> glyphs;
    std::vector<int32_t> advances;
    std::vector<int32_t> xOffsets;
    std::vector<int32_t> yOffsets;
};

// The engine requests no contextual alternates outside the Arabic shaper,
// nor cursive attachment or distances outside their scripts.
const char* const kLatinOff[] = { "-calt", "-rclt", "-curs", "-dist", "-abvm", "-blwm" };
// HarfBuzz leaves contextual swashes off by default, so they have to be asked for.
const char* const kArabicOn[] = { "+cswh" };

Shaped referenceShape(ShapingReference& r, const std::u16string& text, bool arabic)
{
    hb_buffer_t* b = hb_buffer_create();
    // Both lengths count UTF-16 code units, not characters. The item covers the whole string, so
    // there is no surrounding context.
    hb_buffer_add_utf16(
        b, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0, int(text.size()));
    // Takes script and direction from the text, so it must follow the text and precede hb_shape.
    // The whole buffer gets one script and one direction, and the direction later decides whether
    // the result is reversed.
    hb_buffer_guess_segment_properties(b);
    std::vector<hb_feature_t> features;
    // A feature string that HarfBuzz cannot parse is dropped silently. A parsed one applies to the
    // whole text.
    auto add = [&](const char* f) {
        hb_feature_t feature;
        if (hb_feature_from_string(f, -1, &feature))
            features.push_back(feature);
    };
    if (arabic)
        for (const char* f : kArabicOn)
            add(f);
    else
        for (const char* f : kLatinOff)
            add(f);
    // The list adjusts HarfBuzz's defaults and does not replace them, so features not named keep
    // their default state.
    hb_shape(r.font, b, features.data(), unsigned(features.size()));
    unsigned n = 0;
    // These arrays belong to the buffer and must be copied out before it is destroyed. Their
    // length n can differ from the text's, since a ligature turns several characters into one
    // glyph.
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &n);
    Shaped out;
    for (unsigned i = 0; i < n; ++i) {
        // After shaping, codepoint holds a glyph id, no longer a character.
        out.glyphs.push_back(info[i].codepoint);
        out.advances.push_back(pos[i].x_advance);
        out.xOffsets.push_back(pos[i].x_offset);
        out.yOffsets.push_back(pos[i].y_offset);
    }
    // The reference gives right-to-left text in visual order; the engine
    // keeps logical order.
    if (HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(b))) {
        // All four vectors are reversed together to stay parallel: glyphs returned as 30 20 10
        // become 10 20 30, each with its own advance and offsets.
        std::reverse(out.glyphs.begin(), out.glyphs.end());
        std::reverse(out.advances.begin(), out.advances.end());
        std::reverse(out.xOffsets.begin(), out.xOffsets.end());
        std::reverse(out.yOffsets.begin(), out.yOffsets.end());
    }
    hb_buffer_destroy(b);
    return out;
}

Shaped engineShape(FontInstance* font, const std::u16string& text)
{
    // The paragraph is analysed on construction. Joins 1 to count are then set to allow a break
    // before shaping: for three codes, joins 1, 2 and 3, the last being the end of the text. Join
    // 0 is left as it was.
    Paragraph p(font, codesOf(text));
    for (int32_t i = 1; i <= p.count(); ++i)
        glyphBufferSetJoin(p.buffer, i, kJoinBreak, JoinBreakAllowed);
    shapeRuns(p.buffer, 0, p.count(), nullptr, 0);
    Shaped out;
    // The count is read again after shaping, so a change in the number of records is followed. The
    // values are copied because the buffer goes with the paragraph.
    for (int32_t i = 0; i < p.count(); ++i) {
        const GlyphRecord& r = p.buffer->glyphs[i];
        out.glyphs.push_back(r.glyph);
        out.advances.push_back(r.advance);
        out.xOffsets.push_back(r.extra->xOffset);
        out.yOffsets.push_back(r.extra->yOffset);
    }
    return out;
}

// Space-separated values for the report: 36 and 72 give "36 72", and an empty vector gives an
// empty string.
template <typename T> std::string list(const std::vector<T>& v)
{
    std::ostringstream s;
    for (size_t i = 0; i < v.size(); ++i)
        s << (i ? " " : "") << v[i];
    return s.str();
}

struct Corpus {
    const char* script;
    std::string font;
    // When set, a difference in glyphs or advances fails the test; otherwise it is only reported.
    bool gated;
    // Selects the reference's feature list; the engine is not told.
    bool arabic;
    std::vector<std::u16string> sentences;
};

// Adjacent literals without a comma between them form one sentence, so a comma added or lost
// changes the sentence count.
std::vector<Corpus> corpus()
{
    return {
        { "Latin", kDejaVuSans, true, false,
            { u"The quick brown fox jumps over the lazy dog.", u"Affine office traffic, fluffy waffles.",
                u"WAVE Tokyo, P.O. Box 7; \"Yes\" (maybe) [1/2] {x-y} AWAY!",
                u"fi fl ffi ffl ff \u00e6sthetic ~ 3 \u2264 4", u"AVATAR Ty Wa To LT Yo",
                u"Zo\u00eb's \u201cquoted\u201d text \u2014 and 12,345.67 numbers." } },
        // The reference composes a base and its marks whenever the font has
        // the composite; the engine only when a character has no glyph, so
        // these are compared without a gate.
        { "Latin decomposed", kDejaVuSans, false, false,
            { u"Cre\u0301me bru\u0302le\u0301e, na\u0131\u0308ve, n\u0303" } },
        { "Arabic", notoPath("NotoSansArabic-Regular.ttf"), true, true,
            { u"\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u0627\u0644\u0631\u062d\u0645\u0646 "
              u"\u0627\u0644\u0631\u062d\u064a\u0645",
                u"\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645",
                u"\u0643\u062a\u0628\u064e \u0627\u0644\u0648\u064e\u0644\u064e\u062f\u064f "
                u"\u0627\u0644\u062f\u0631\u0633\u064e",
                u"\u0644\u0627 \u0644\u0623 \u0644\u0622 \u0644\u0625 \u0645\u0640\u0640\u0640\u0645",
                u"\u0645\u064f\u062d\u064e\u0645\u0651\u064e\u062f\u064c "
                u"\u0631\u064e\u0633\u064f\u0648\u0644\u064f "
                u"\u0627\u0644\u0644\u0651\u064e\u0647\u0650\u060c \u0663\u0664\u0665",
                u"\u0641\u064a \u0627\u0644\u0628\u064a\u062a\u061f \u0646\u0639\u0645\u060c "
                u"\u0647\u0646\u0627\u0643 \u0643\u062a\u0628 \u0643\u062b\u064a\u0631\u0629." } },
        { "Arabic (DejaVu Sans)", kDejaVuSans, true, true,
            { u"\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u0627\u0644\u0631\u062d\u0645\u0646 "
              u"\u0627\u0644\u0631\u062d\u064a\u0645",
                u"\u0644\u0627 \u0644\u0623 \u0643\u062a\u0628\u064e \u0628\u0640\u0640\u0628" } },
        { "Devanagari", notoPath("NotoSansDevanagari-Regular.ttf"), false, false,
            { u"\u0915\u093f\u0924\u093e\u092c \u0939\u093f\u0928\u094d\u0926\u0940",
                u"\u0930\u093e\u0937\u094d\u091f\u094d\u0930 "
                u"\u0915\u094d\u0937\u0924\u094d\u0930\u093f\u092f \u0927\u0930\u094d\u092e" } },
        { "Bengali", notoPath("NotoSansBengali-Regular.ttf"), false, false,
            { u"\u0986\u09ae\u09be\u09b0 \u09b8\u09cb\u09a8\u09be\u09b0 \u09ac\u09be\u0982\u09b2\u09be",
                u"\u0995\u09b0\u09cd\u09ae \u0995\u09cd\u09b7\u09a4\u09bf" } },
        { "Thai", notoPath("NotoSansThai-Regular.ttf"), false, false,
            { u"\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22 \u0e01\u0e48\u0e33 \u0e19\u0e49\u0e33",
                u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a" } },
    };
}

TEST(ShapingReference, CorpusAgreesWithTheReferenceWhereTheFeaturesAgree)
{
    // Opening the file discards the previous report.
    std::ofstream report(VH_SHAPING_REPORT);
    report << "Differences between the engine and the reference shaper (glyphs / advances / x / y offsets)\n";
    int32_t gatedDifferences = 0, differences = 0, sentences = 0;
    for (const Corpus& c : corpus()) {
        OpenFont font(readFile(c.font));
        // A font that does not open ends the whole test here, before the remaining scripts and the
        // summary.
        ASSERT_TRUE(font.font) << c.font;
        ShapingReference reference(c.font);
        for (const std::u16string& text : c.sentences) {
            // Numbering runs on across scripts: after six Latin sentences and one decomposed, the
            // first Arabic one is 8. Inserting a sentence renumbers those after it.
            ++sentences;
            const Shaped ours = engineShape(font.font, text);
            const Shaped theirs = referenceShape(reference, text, c.arabic);
            // Vector equality includes length, so a ligature formed by only one shaper counts as a
            // difference.
            const bool same = ours.glyphs == theirs.glyphs && ours.advances == theirs.advances;
            // Offsets are kept apart because they never fail the test: an offset-only difference
            // in a gated script is reported without the "gated" label.
            const bool offsets = ours.xOffsets == theirs.xOffsets && ours.yOffsets == theirs.yOffsets;
            if (same && offsets)
                continue;
            ++differences;
            if (c.gated && !same)
                ++gatedDifferences;
            report << "\n[" << c.script << (c.gated && !same ? ", gated" : "") << "] sentence " << sentences
                   << "\n"
                   << "  engine:    " << list(ours.glyphs) << " / " << list(ours.advances) << " / "
                   << list(ours.xOffsets) << " / " << list(ours.yOffsets) << "\n"
                   << "  reference: " << list(theirs.glyphs) << " / " << list(theirs.advances) << " / "
                   << list(theirs.xOffsets) << " / " << list(theirs.yOffsets) << "\n";
            // This failure is not fatal, so the remaining sentences are still compared and
            // reported.
            if (c.gated && !same)
                ADD_FAILURE() << c.script << " sentence " << sentences << " differs (see "
                              << VH_SHAPING_REPORT << ")";
        }
    }
    report << "\n"
           << differences << " of " << sentences << " sentences differ; " << gatedDifferences
           << " of them in gated scripts\n";
    EXPECT_EQ(gatedDifferences, 0);
}

} // namespace
} // namespace fontengine::test
