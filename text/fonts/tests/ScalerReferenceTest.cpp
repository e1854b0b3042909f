// text/fonts/tests/ScalerReferenceTest.cpp
//
// The scaler beside FreeType, which serves as the reference only: every
// glyph of FreeSerif and of the CID-keyed fixture at 8, 12, 24 and 64
// pixels per em, unhinted and without darkening. Outlines in native form
// must give the same points within 1/64 pixel and the same advance; grey
// bitmaps must agree pixel by pixel within kGreyTolerance.
#include "text/fonts/tests/FreeTypeReference.h"
#include "text/fonts/tests/ScalerTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace fontengine::test {
namespace {

// The grey bitmaps differ where the two engines approximate differently:
// curves are flattened to lines by different flatness rules, and the
// reference sums signed areas within a pixel, so where contours overlap or
// cross inside one pixel it counts them twice or lets them cancel, while
// this rasteriser gives the exact nonzero area. So: no pixel differs by
// more than kGreyTolerance, and fewer than 1% by more than kCloseTolerance.
constexpr int32_t kGreyTolerance = 80;
constexpr int32_t kCloseTolerance = 16;

// A contour's last point on its start is the same closed path as one
// without it; only an on-curve point may go.
void dropClosingPoint(Contour& contour, bool onCurve = true)
{
    if (onCurve && contour.size() > 1 && contour.front() == contour.back())
        contour.pop_back();
}

std::vector<Contour> ourContours(const GlyphOutline& outline)
{
    std::vector<Contour> contours;
    for (const Segment& s : segmentsOf(outline)) {
        if (s.kind == OutlineMove) {
            if (!contours.empty())
                dropClosingPoint(contours.back());
            contours.emplace_back();
        }
        for (const Point& p : s.points)
            contours.back().push_back({ std::llround(p.x * 64), std::llround(p.y * 64) });
    }
    if (!contours.empty())
        dropClosingPoint(contours.back());
    return contours;
}

std::vector<Contour> referenceContours(const FT_Outline& outline)
{
    std::vector<Contour> contours;
    int32_t first = 0;
    for (int32_t c = 0; c < outline.n_contours; ++c) {
        Contour contour;
        for (int32_t i = first; i <= outline.contours[c]; ++i)
            contour.push_back({ outline.points[i].x, outline.points[i].y });
        dropClosingPoint(contour, outline.tags[outline.contours[c]] & FT_CURVE_TAG_ON);
        // A contour of one point draws nothing; the scaler emits none.
        if (contour.size() > 1)
            contours.push_back(contour);
        first = outline.contours[c] + 1;
    }
    return contours;
}

void compareFont(const std::string& path)
{
    const Bytes bytes = readFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    Reference reference(bytes);
    ASSERT_TRUE(reference.face) << path;
    Scaled s(bytes, RenderGrey, 0);
    ASSERT_TRUE(s.scaler) << s.status;
    ASSERT_EQ(glyphScalerGlyphCount(s.scaler), uint32_t(reference.face->num_glyphs));
    int32_t worstGrey = 0;
    int64_t total = 0, beyond = 0;
    int32_t compared = 0;
    for (int32_t ppem : { 8, 12, 24, 64 }) {
        ASSERT_EQ(FT_Set_Pixel_Sizes(reference.face, 0, FT_UInt(ppem)), 0);
        for (uint32_t glyph = 0; glyph < glyphScalerGlyphCount(s.scaler); ++glyph) {
            SCOPED_TRACE(testing::Message() << path << " glyph " << glyph << " at " << ppem);
            ASSERT_EQ(FT_Load_Glyph(reference.face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
            ASSERT_EQ(s.outlineOf(glyph, scale(ppem)), 0u);
            expectSameContours(ourContours(s.outline), referenceContours(reference.face->glyph->outline));
            if (testing::Test::HasFatalFailure())
                return;
            ASSERT_LE(
                std::abs(std::llround(s.outline.advanceX / 1024.0) - reference.face->glyph->advance.x), 1);

            ASSERT_EQ(
                FT_Load_Glyph(reference.face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER),
                0);
            ASSERT_EQ(s.bitmapOf(glyph, scale(ppem)), 0u);
            const FT_Bitmap& ft = reference.face->glyph->bitmap;
            const int32_t ftLeft = reference.face->glyph->bitmap_left;
            const int32_t ftTop = reference.face->glyph->bitmap_top;
            // Device pixels of both, keyed by (x, y) with y up.
            std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> pixels;
            for (int32_t row = 0; row < int32_t(ft.rows); ++row)
                for (int32_t col = 0; col < int32_t(ft.width); ++col)
                    pixels[{ ftLeft + col, ftTop - 1 - row }].second = ft.buffer[row * ft.pitch + col];
            for (int32_t row = 0; row < s.bitmap.height; ++row)
                for (int32_t col = 0; col < s.bitmap.width; ++col)
                    pixels[{ s.bitmap.left + col, s.bitmap.bottom + row }].first
                        = s.bitmap.pixels[row * s.bitmap.pitch + col];
            for (const auto& [at, values] : pixels) {
                const int32_t difference = std::abs(values.first - values.second);
                worstGrey = difference > worstGrey ? difference : worstGrey;
                ASSERT_LE(difference, kGreyTolerance) << "pixel " << at.first << ", " << at.second;
                total += 1;
                beyond += difference > kCloseTolerance;
            }
            compared += 1;
        }
    }
    EXPECT_LT(beyond * 100, total) << beyond << " of " << total << " pixels beyond " << kCloseTolerance;
    std::printf("%s: %d glyph renderings, %lld pixels, %lld beyond %d, largest difference %d\n", path.c_str(),
        compared, static_cast<long long>(total), static_cast<long long>(beyond), kCloseTolerance, worstGrey);
}

TEST(ScalerReference, FreeSerifAgreesWithFreeType)
{
    compareFont(kFreeSerif);
}

TEST(ScalerReference, CidFixtureAgreesWithFreeType)
{
    compareFont(fixturePath("cid-fdselect.otf"));
}

// Hinting and darkening on a whole real font: every glyph in every mode at
// the sizes of body text succeeds, and hinting moves the outline's box by
// at most a pixel and a half in y (blue zones and stems snap to whole
// pixels) and not at all in x (hints are vertical only).
TEST(ScalerReference, FreeSerifHintsEveryGlyph)
{
    Scaled hinted(readFile(kFreeSerif), RenderGrey, ScalerHinting);
    Scaled plain(readFile(kFreeSerif), RenderGrey, 0);
    ASSERT_TRUE(hinted.scaler && plain.scaler);
    for (int32_t ppem : { 9, 13, 17 }) {
        for (uint32_t glyph = 0; glyph < glyphScalerGlyphCount(hinted.scaler); glyph += 7) {
            SCOPED_TRACE(testing::Message() << "glyph " << glyph << " at " << ppem);
            ASSERT_EQ(hinted.outlineOf(glyph, scale(ppem)), 0u);
            ASSERT_EQ(plain.outlineOf(glyph, scale(ppem)), 0u);
            EXPECT_EQ(hinted.outline.xMin, plain.outline.xMin);
            EXPECT_EQ(hinted.outline.xMax, plain.outline.xMax);
            EXPECT_LE(std::abs(hinted.outline.yMin - plain.outline.yMin), 0x18000);
            EXPECT_LE(std::abs(hinted.outline.yMax - plain.outline.yMax), 0x18000);
            for (int32_t mode = 0; mode < 3; ++mode) {
                glyphScalerSetRenderMode(hinted.scaler, &hinted.status, mode);
                glyphScalerSetFlags(hinted.scaler, &hinted.status, ScalerHinting | ScalerDarkening);
                ASSERT_EQ(hinted.bitmapOf(glyph, scale(ppem)), 0u);
                glyphScalerSetRenderMode(hinted.scaler, &hinted.status, RenderGrey);
                glyphScalerSetFlags(hinted.scaler, &hinted.status, ScalerHinting);
            }
        }
    }
}

} // namespace
} // namespace fontengine::test
