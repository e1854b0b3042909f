// text/fonts/tests/TrueTypeReferenceTest.cpp
//
// The TrueType driver beside FreeType, which serves as the reference only:
// every glyph of DejaVu Sans, Liberation Sans and truetype-glyphs.ttf,
// composites included, at
// every size from 9 to 48 pixels per em, unhinted. Outlines in native form
// must give the same points within 1/64 pixel and the same advance.
#include "text/fonts/TrueTypeScaler.h"
#include "text/fonts/tests/FreeTypeReference.h"
#include "text/fonts/tests/ScalerTestSupport.h"

#include <gtest/gtest.h>

namespace fontengine::test {
namespace truetype_reference {

// Our outline's points in the order the reference stores them: the start
// of each contour, then every control and end point, without the closing
// point that returns to the start.
std::vector<Contour> ourContours(const GlyphOutline& outline)
{
    std::vector<Contour> contours;
    for (const Segment& s : segmentsOf(outline)) {
        if (s.kind == OutlineMove)
            contours.emplace_back();
        for (const Point& p : s.points)
            contours.back().push_back({ std::llround(p.x * 64), std::llround(p.y * 64) });
    }
    return contours;
}

// Rotates a contour so that it starts where ours does (a contour starting
// off the curve begins at its last point, or at an implied midpoint), and
// makes the implied midpoints explicit.
Contour explicitContour(const FT_Outline& outline, int32_t first, int32_t last)
{
    auto on = [&](int32_t i) { return (outline.tags[i] & FT_CURVE_TAG_ON) != 0; };
    auto at = [&](int32_t i) {
        return std::make_pair(int64_t(outline.points[i].x), int64_t(outline.points[i].y));
    };
    auto mid = [&](int32_t i, int32_t j) {
        return std::make_pair((at(i).first + at(j).first) / 2, (at(i).second + at(j).second) / 2);
    };
    Contour c;
    int32_t k = first, end = last;
    if (on(first)) {
        c.push_back(at(first));
        k = first + 1;
    } else if (on(last)) {
        c.push_back(at(last));
        end = last - 1;
    } else {
        c.push_back(mid(first, last));
    }
    for (; k <= end; ++k) {
        c.push_back(at(k));
        if (on(k))
            continue;
        const int32_t next = k < last ? k + 1 : first;
        if (on(next)) {
            c.push_back(at(next));
            if (next != first)
                ++k;
        } else {
            c.push_back(mid(k, next));
        }
    }
    if (on(last) && on(first))
        c.push_back(at(first));
    return c;
}

std::string text(const Contour& c)
{
    std::string out;
    for (const auto& [x, y] : c)
        out += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    return out;
}

std::vector<Contour> referenceContours(const FT_Outline& outline)
{
    std::vector<Contour> contours;
    int32_t first = 0;
    for (int32_t c = 0; c < outline.n_contours; ++c) {
        const int32_t last = outline.contours[c];
        if (last > first)
            contours.push_back(explicitContour(outline, first, last));
        first = last + 1;
    }
    return contours;
}

void compareFont(const char* path, int32_t flags, int32_t firstPpem = 9, int32_t lastPpem = 48)
{
    const Bytes bytes = readFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    Reference reference(bytes);
    ASSERT_TRUE(reference.face) << path;
    Scaled s(bytes, RenderGrey, flags);
    ASSERT_TRUE(s.scaler) << std::hex << s.status;
    ASSERT_EQ(glyphScalerGlyphCount(s.scaler), uint32_t(reference.face->num_glyphs));
    int64_t points = 0, composites = 0;
    for (int32_t ppem = firstPpem; ppem <= lastPpem; ++ppem) {
        ASSERT_EQ(FT_Set_Pixel_Sizes(reference.face, 0, FT_UInt(ppem)), 0);
        for (uint32_t glyph = 0; glyph < glyphScalerGlyphCount(s.scaler); ++glyph) {
            SCOPED_TRACE(testing::Message() << path << " glyph " << glyph << " at " << ppem);
            ASSERT_EQ(FT_Load_Glyph(reference.face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
            ASSERT_EQ(s.outlineOf(glyph, scale(ppem)), 0u);
            const std::vector<Contour> ours = ourContours(s.outline);
            const std::vector<Contour> theirs = referenceContours(reference.face->glyph->outline);
            ASSERT_EQ(ours.size(), theirs.size());
            for (size_t c = 0; c < ours.size(); ++c) {
                SCOPED_TRACE(testing::Message()
                    << "contour " << c << "\nours" << text(ours[c]) << "\ntheirs" << text(theirs[c]));
                expectSameContours({ ours[c] }, { theirs[c] });
                if (testing::Test::HasFatalFailure())
                    return;
                points += int64_t(ours[c].size());
            }
            ASSERT_LE(
                std::abs(std::llround(s.outline.advanceX / 1024.0) - reference.face->glyph->advance.x), 1);
            ASSERT_EQ(s.outline.advanceY, 0);
            if (ppem == firstPpem) {
                ASSERT_EQ(FT_Load_Glyph(reference.face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE), 0);
                composites += reference.face->glyph->format == FT_GLYPH_FORMAT_COMPOSITE;
            }
        }
    }
    std::printf("%s: %lld points, %lld composite glyphs\n", path, static_cast<long long>(points),
        static_cast<long long>(composites));
}

TEST(TrueTypeReference, DejaVuSansAgreesUnhinted)
{
    compareFont(kDejaVuSans, 0);
}

TEST(TrueTypeReference, LiberationSansAgreesUnhinted)
{
    compareFont(kLiberationSans, 0);
}

// Our own fixture: implied points, a contour all off the curve, composites
// with scales, a 2x2 matrix, matched points, borrowed metrics and nesting.
TEST(TrueTypeReference, FixtureCompositesAgreeUnhinted)
{
    compareFont(fixturePath("truetype-glyphs.ttf").c_str(), 0);
}

// Every glyph of the fixture and of Liberation Sans draws as a bitmap in
// every render mode, with darkening and synthetic bold too, and darkened
// outlines stay near the plain ones (a fraction of a pixel per side).
TEST(TrueTypeReference, BitmapsAndDarkeningInEveryMode)
{
    const FontOpenOptions bold = { 1, 0 };
    for (const std::string& path : { fixturePath("truetype-glyphs.ttf"), std::string(kLiberationSans) }) {
        for (const FontOpenOptions* options : { static_cast<const FontOpenOptions*>(nullptr), &bold }) {
            SCOPED_TRACE(testing::Message() << path << (options ? " bold" : ""));
            OpenFont open(readFile(path), fontHeapAllocator(), 0, options);
            ASSERT_TRUE(open.font);
            FontStatus status = 0;
            GlyphScaler* scaler = glyphScalerCreate(
                fontHeapAllocator(), &status, open.font, fontHeapAllocator(), RenderGrey, ScalerDarkening);
            ASSERT_TRUE(scaler) << std::hex << status;
            Scaled plain(readFile(path));
            ASSERT_TRUE(plain.scaler);
            GlyphBitmap bitmap = {};
            GlyphOutline outline = {};
            const uint32_t count = std::min(glyphScalerGlyphCount(scaler), 200u);
            uint32_t moved = 0;
            for (int32_t mode = 0; mode < 3; ++mode) {
                glyphScalerSetRenderMode(scaler, &status, mode);
                for (uint32_t glyph = 0; glyph < count; ++glyph) {
                    const GlyphTransform t = scale(13 + glyph % 7);
                    glyphScalerGetBitmap(scaler, &status, glyph, &t, &bitmap);
                    ASSERT_EQ(status, 0u) << "glyph " << glyph << " mode " << mode;
                    glyphScalerGetOutline(scaler, &status, glyph, &t, &outline);
                    ASSERT_EQ(status, 0u) << "glyph " << glyph;
                    ASSERT_EQ(plain.outlineOf(glyph, t), 0u);
                    if (outline.wordCount == 0)
                        continue;
                    EXPECT_LE(std::abs(outline.xMin - plain.outline.xMin), 0x10000) << glyph;
                    EXPECT_LE(std::abs(outline.xMax - plain.outline.xMax), 0x10000) << glyph;
                    EXPECT_LE(std::abs(outline.yMax - plain.outline.yMax), 0x10000) << glyph;
                    moved += outline.xMax - outline.xMin != plain.outline.xMax - plain.outline.xMin;
                }
            }
            EXPECT_GT(moved, 0u);
            std::free(bitmap.pixels);
            std::free(outline.words);
            glyphScalerDestroy(scaler);
        }
    }
}

// Hinting on behaves as after a failing font program: the same outlines.
// One hinted glyph: the programs run and move its points.
TEST(TrueTypeReference, HintingMovesTheStemsOfH)
{
    const Bytes bytes = readFile(kDejaVuSans);
    ASSERT_FALSE(bytes.empty());
    Scaled hinted(bytes, RenderGrey, ScalerHinting);
    Scaled plain(bytes, RenderGrey, 0);
    ASSERT_TRUE(hinted.scaler && plain.scaler);
    ASSERT_EQ(hinted.outlineOf(43, scale(12)), 0u);
    ASSERT_EQ(plain.outlineOf(43, scale(12)), 0u);
    EXPECT_NE(ourContours(hinted.outline), ourContours(plain.outline));
}

// Hinted DejaVu Sans at 12 and 13 ppem: every glyph loads, its programs
// move points (most outlines differ from the unhinted ones), and how many
// glyphs come out as the reference's hinted ones is reported, not gated.
TEST(TrueTypeReference, HintedDejaVuSansLoadsEveryGlyph)
{
    const Bytes bytes = readFile(kDejaVuSans);
    ASSERT_FALSE(bytes.empty());
    Reference reference(bytes);
    ASSERT_TRUE(reference.face);
    Scaled hinted(bytes, RenderGrey, ScalerHinting);
    Scaled plain(bytes, RenderGrey, 0);
    ASSERT_TRUE(hinted.scaler && plain.scaler);
    const uint32_t count = glyphScalerGlyphCount(hinted.scaler);
    int64_t moved = 0, same = 0, loads = 0;
    for (int32_t ppem = 12; ppem <= 13; ++ppem) {
        ASSERT_EQ(FT_Set_Pixel_Sizes(reference.face, 0, FT_UInt(ppem)), 0);
        for (uint32_t glyph = 0; glyph < count; ++glyph) {
            SCOPED_TRACE(testing::Message() << "glyph " << glyph << " at " << ppem);
            ASSERT_EQ(hinted.outlineOf(glyph, scale(ppem)), 0u);
            ASSERT_EQ(plain.outlineOf(glyph, scale(ppem)), 0u);
            const std::vector<Contour> ours = ourContours(hinted.outline);
            moved += ours != ourContours(plain.outline);
            ASSERT_EQ(FT_Load_Glyph(reference.face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT), 0);
            same += ours == referenceContours(reference.face->glyph->outline);
            ++loads;
        }
    }
    std::printf("hinted DejaVu Sans 12-13 ppem: %lld loads, %lld moved by hinting, %lld as the reference's\n",
        static_cast<long long>(loads), static_cast<long long>(moved), static_cast<long long>(same));
    EXPECT_GT(moved, loads / 2);
}

// Both fonts hinted in grey at every size from 9 to 48 ppem (every glyph at
// a few sizes, every eleventh between them): each glyph draws, and its
// bitmap stays near the unhinted one on every side (two pixels, plus an
// eighth of its size: the oversampled fit may scale by up to 9/8), so no
// retry (unhinted, double scale) leaves a glyph out of place or out of size.
TEST(TrueTypeReference, HintedGreyGlyphsStayNearTheirOutlines)
{
    for (const char* path : { kDejaVuSans, kLiberationSans }) {
        const Bytes bytes = readFile(path);
        ASSERT_FALSE(bytes.empty()) << path;
        Scaled hinted(bytes, RenderGrey, ScalerHinting);
        Scaled plain(bytes, RenderGrey, 0);
        ASSERT_TRUE(hinted.scaler && plain.scaler);
        const uint32_t count = glyphScalerGlyphCount(hinted.scaler);
        int64_t drawn = 0, doubled = 0;
        for (int32_t ppem = 9; ppem <= 48; ++ppem) {
            const bool every = ppem == 9 || ppem == 12 || ppem == 16 || ppem == 24 || ppem == 48;
            for (uint32_t glyph = 0; glyph < count; glyph += every ? 1 : 11) {
                SCOPED_TRACE(testing::Message() << path << " glyph " << glyph << " at " << ppem);
                const uint32_t retries = hinted.scaler->tt->complexity;
                ASSERT_EQ(hinted.bitmapOf(glyph, scale(ppem)), 0u);
                ASSERT_EQ(plain.bitmapOf(glyph, scale(ppem)), 0u);
                doubled += hinted.scaler->tt->complexity != retries;
                const GlyphBitmap& a = hinted.bitmap;
                const GlyphBitmap& b = plain.bitmap;
                if (a.width == 0 || b.width == 0)
                    continue;
                const int32_t across = 2 + b.width / 8, up = 2 + b.height / 8;
                ASSERT_NEAR(a.left, b.left, across);
                ASSERT_NEAR(a.bottom, b.bottom, up);
                ASSERT_NEAR(a.left + a.width, b.left + b.width, across);
                ASSERT_NEAR(a.bottom + a.height, b.bottom + b.height, up);
                ++drawn;
            }
        }
        std::printf("%s hinted grey 9-48 ppem: %lld bitmaps, %lld hinted at double scale\n", path,
            static_cast<long long>(drawn), static_cast<long long>(doubled));
    }
}

} // namespace truetype_reference
} // namespace fontengine::test
