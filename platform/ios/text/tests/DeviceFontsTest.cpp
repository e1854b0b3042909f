// platform/ios/text/tests/DeviceFontsTest.cpp: generic names, the choice of
// a device font, sizes, measuring and drawing runs and glyph runs.
#include <gtest/gtest.h>

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/text/CGContext.h"
#include "platform/ios/text/CGSurfaceClip.h"
#include "platform/ios/text/CTDeviceTextContext.h"
#include "platform/ios/text/CTEFont.h"
#include "platform/ios/text/DeviceFontNames.h"
#include "platform/ios/text/DeviceUIFonts.h"
#include "platform/ios/text/UIFont.h"
#include "player/display/DisplayGeometry.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/text/TextLineNode.h"
#include "text/classic/ECharFormat.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/input/NativeTextView.h"
#include "text/fonts/FontInstance.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace fontengine;

const bool kFontsConfigured = setenv("FONTCONFIG_FILE", VH_FONT_CONFIG, 1) == 0;

class DeviceFontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kFontsConfigured);
        installPlatformTextRenderer();
    }
    void TearDown() override
    {
        DeviceFontCache::shared().clear();
        EFont::setFactory(nullptr);
        EDevice::setFactory(nullptr);
    }

    // A context without a field, its format in face at pixels.
    std::unique_ptr<CTDeviceTextContext> context(const char* face, int32_t pixels, uint32_t style = 0)
    {
        format.setFace(face, 10);
        format.size = -pixels * 20;
        format.flags = style;
        auto made = std::make_unique<CTDeviceTextContext>(nullptr);
        made->setFormat(format, 10);
        return made;
    }
    static TextRunChars run(const std::u16string& text)
    {
        return { reinterpret_cast<const uint16_t*>(text.data()), 1 };
    }

    // Installed before the format is made, so that it gets a CTEFont.
    struct Installed {
        Installed() { installPlatformTextRenderer(); }
    } installed;
    ECharFormat format;
};

TEST_F(DeviceFontsTest, GenericNamesMapToFamilies)
{
    struct Case {
        const char* name;
        const char* family;
    } const cases[] = {
        { "_SANS", "Helvetica" },
        { "_sans", "Helvetica" },
        { "_serif", "Times New Roman" },
        { "_typewriter", "Courier New" },
        { "\x5F\x83\x53\x83\x56\x83\x62\x83\x4E", "Hiragino Kaku Gothic ProN" },
        { "_\xE7\xAD\x89\xE5\xB9\x85", "Hiragino Kaku Gothic ProN" },
        { "\xE6\x98\x8E\xE6\x9C\x9D", "Heiti J" },
        { "Arial", "Arial" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(mapGenericDeviceFont(c.name), c.family) << c.name;
    EXPECT_STREQ(mapGenericDeviceFontForEngine("_sans"), "Arial");
    EXPECT_STREQ(mapGenericDeviceFontForEngine("_serif"), "Times New Roman");
}

TEST_F(DeviceFontsTest, FontChoiceTakesTheFirstPieceThatGivesAFont)
{
    // Not installed: the system font, and the search ends there.
    format.setFace("Parlour Script Not Installed,Helvetica", 10);
    format.size = -240;
    auto* font = dynamic_cast<CTEFont*>(format.font);
    ASSERT_NE(font, nullptr);
    UIFont* chosen = font->uiFont(nullptr, nullptr, 10);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->fontName(), "DejaVu Sans");
    // An installed family by its face: Helvetica's bold face.
    format.setFace("Helvetica", 10);
    format.flags = ECharFormat::kBold;
    chosen = font->uiFont(nullptr, nullptr, 10);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->fontName(), "Helvetica-Bold");
    EXPECT_EQ(chosen->familyName(), "Helvetica");
    EXPECT_EQ(UIFont::fontWithName("Parlour Script Not Installed", 12), nullptr)
        << "a font fontconfig would only substitute counts as none";
}

TEST_F(DeviceFontsTest, InvalidNamesFallToTheLanguagesLastResort)
{
    EXPECT_EQ(createDeviceUIFont("\xFF\xFE", 0, 12), nullptr);
    EXPECT_EQ(deviceFontLastResorts("\xFF\xFE", 10, 0, 4), std::vector<std::string> { "Heiti SC" });
    EXPECT_EQ(deviceFontLastResorts("x", 10, 0, 5), std::vector<std::string> { "Heiti TC" });
    EXPECT_EQ(deviceFontLastResorts("x", 10, 0, 3), std::vector<std::string> { "AppleGothic" });
    EXPECT_EQ(deviceFontLastResorts("x", 10, 0, 1), std::vector<std::string> { "Times New Roman" });
    EXPECT_EQ(deviceFontLastResorts("x", 5, ECharFormat::kDoubleByteFont, 1),
        std::vector<std::string> { "Hiragino Kaku Gothic ProN" });
    const auto japanese = deviceFontLastResorts("Mincho", 10, 0, 2);
    ASSERT_EQ(japanese.size(), 2u);
    EXPECT_EQ(createDeviceUIFont(japanese[0].c_str(), 0, 12), nullptr) << "a Shift-JIS name is no UTF-8";
    EXPECT_EQ(japanese[1], "Hiragino Kaku Gothic ProN");
    // The whole road: an invalid name still ends in a font.
    format.setFace("\xFF\xFE", 10);
    format.size = -240;
    EXPECT_NE(dynamic_cast<CTEFont*>(format.font)->uiFont(nullptr, nullptr, 10), nullptr);
}

TEST_F(DeviceFontsTest, SizesFromSizeValuesAndScales)
{
    EXPECT_EQ(pointSizeOfSizeValue(240), 24);
    EXPECT_EQ(pointSizeOfSizeValue(-14), 14);
    EXPECT_EQ(scaledPointSize(14, 1.0, true, 65536, 10), 14);
    EXPECT_EQ(scaledPointSize(14, 1.0, false, 65536, 7), 14);
    // Scaled down to nothing: 1 from version 8 on, 0 before.
    EXPECT_EQ(scaledPointSize(14, 0.01, true, 655, 8), 1);
    EXPECT_EQ(scaledPointSize(14, 0.01, false, 655, 7), 0);
    EXPECT_EQ(scaledPointSize(14, 1.5, false, 98304, 7), 21);
    // Embedded fonts from version 13 on: in the raster's sub-pixels.
    const struct {
        bool embedFonts;
        int version;
        int32_t factor;
        int32_t size;
    } rasterCases[] = { { true, 13, 4, 12 }, { true, 12, 4, 48 }, { false, 13, 4, 48 }, { true, 13, 0, 48 },
        { true, 13, 1, 48 } };
    for (const auto& c : rasterCases)
        EXPECT_EQ(rasterScaledSize(48, c.embedFonts, c.version, c.factor), c.size)
            << c.embedFonts << " " << c.version << " " << c.factor;
}

TEST_F(DeviceFontsTest, ThePenAfterASpaceLandsOnAWholeUnit)
{
    auto device = context("DejaVu Sans", 13);
    FontInstance* font = device->engineFont();
    ASSERT_NE(font, nullptr);
    FontStatus status = 0;
    const double u = 13.0 / fontGetUnitsPerEm(&status, font);
    auto advance = [&](char16_t c) {
        return u * fontGetAdvanceWidth(&status, font, fontGlyphForChar(&status, font, c));
    };
    const double a = advance('a');
    const double afterSpace = std::ceil(a + std::nearbyint(advance(' ')));
    EXPECT_EQ(device->measureText(run(u"a b"), 3, 10), int32_t(afterSpace + advance('b')));
    EXPECT_NE(afterSpace, a + advance(' '));
}

TEST_F(DeviceFontsTest, MissingGlyphsComeFromFallbacksOrGlyphZero)
{
    CTDeviceTextContext::setPreferredLanguage("th-TH");
    auto device = context("Helvetica", 20);
    ASSERT_NE(device->engineFont(), nullptr);
    FontStatus status = 0;
    ASSERT_EQ(fontGlyphForChar(&status, device->engineFont(), 0x0E01), 0u) << "Liberation Sans has no Thai";
    // Drawn: the Thai letter has ink (from a Thai fallback font); a private
    // use character no font has looks like glyph 0 of the current font.
    auto drawn = [&](const std::u16string& text) {
        std::vector<uint32_t> pixels(64 * 32, 0);
        CGContext cg(reinterpret_cast<uint8_t*>(pixels.data()), 64, 32, 64 * 4);
        device->beginDrawing(&cg);
        device->drawText(run(text), 0xFF000000, int32_t(text.size()), 10, 4, 24);
        device->endDrawing();
        return pixels;
    };
    const std::vector<uint32_t> thai = drawn(u"\u0E01");
    const std::vector<uint32_t> missing = drawn(u"\uE000");
    std::vector<uint32_t> notdef(64 * 32, 0);
    {
        CGContext cg(reinterpret_cast<uint8_t*>(notdef.data()), 64, 32, 64 * 4);
        cg.translateCTM(4, 32 - 24);
        cg.setFont(device->engineFont());
        cg.setFontSize(device->pointSize());
        cg.setRGBFillColor(0, 0, 0, 1);
        const uint16_t glyph = 0;
        const CGSize advance {};
        cg.showGlyphsWithAdvances(&glyph, &advance, 1);
    }
    EXPECT_EQ(missing, notdef);
    EXPECT_NE(thai, notdef) << "the Thai letter comes from a Thai fallback font";
    EXPECT_NE(std::count(thai.begin(), thai.end(), 0u), int64_t(thai.size()));
    EXPECT_NE(std::count(missing.begin(), missing.end(), 0u), int64_t(missing.size())) << "glyph 0 has ink";
    // Measured with the fallback's advance, not glyph 0's.
    FontInstance* thaiFont = TextLayoutContext::get()->findDeviceFont("Thonburi", false, false);
    ASSERT_NE(thaiFont, nullptr);
    const double thaiAdvance = 20.0
        * fontGetAdvanceWidth(&status, thaiFont, fontGlyphForChar(&status, thaiFont, 0x0E01))
        / fontGetUnitsPerEm(&status, thaiFont);
    EXPECT_EQ(device->measureText(run(u"\u0E01"), 1, 10), int32_t(thaiAdvance));
    CTDeviceTextContext::setPreferredLanguage("en-US");
}

TEST_F(DeviceFontsTest, ColourTransformsClampEachChannel)
{
    ColorTransform transform;
    transform.redMultiplier = 512;
    transform.updateFlags();
    EXPECT_EQ(transform.apply(0xFFC86432) & 0x00FF0000, 0x00FF0000u) << "200 x 2 is held to 255";
    EXPECT_EQ(ColorTransform {}.apply(0x80C86432), 0x80C86432u);
}

TEST_F(DeviceFontsTest, GlyphRunsTurnByTheirRotationCode)
{
    const CGPoint turned[4] = { turnedGlyphPosition(3, 5, 0), turnedGlyphPosition(3, 5, 1),
        turnedGlyphPosition(3, 5, 2), turnedGlyphPosition(3, 5, 3) };
    EXPECT_DOUBLE_EQ(turned[0].x, 3);
    EXPECT_DOUBLE_EQ(turned[0].y, 5);
    EXPECT_DOUBLE_EQ(turned[1].x, 5);
    EXPECT_DOUBLE_EQ(turned[1].y, -3);
    EXPECT_DOUBLE_EQ(turned[2].x, -3);
    EXPECT_DOUBLE_EQ(turned[2].y, -5);
    EXPECT_DOUBLE_EQ(turned[3].x, -5);
    EXPECT_DOUBLE_EQ(turned[3].y, 3);
    // A run turned by code 1 inks another place than the same run unturned.
    auto device = context("DejaVu Sans", 16);
    auto ink = [&](int32_t rotation) {
        std::vector<uint32_t> pixels(64 * 64, 0);
        CGContext cg(reinterpret_cast<uint8_t*>(pixels.data()), 64, 64, 64 * 4);
        device->beginDrawing(&cg);
        CTDeviceTextContext::GlyphRun glyphRun { device->engineFont(), 16 * 2048, 0xFF000000, rotation };
        FontStatus status = 0;
        const CTDeviceTextContext::RunGlyph glyph { 0, 0,
            uint16_t(fontGlyphForChar(&status, device->engineFont(), 'L')) };
        MATRIX matrix;
        matrix.tx = 32 * 20;
        matrix.ty = 32 * 20;
        device->drawGlyphRun(glyphRun, &glyph, 1, 0, matrix, 20);
        device->endDrawing();
        int64_t columnSum = 0, rowSum = 0, count = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (pixels[size_t(y * 64 + x)] >> 24 > 128) {
                    columnSum += x;
                    rowSum += y;
                    ++count;
                }
        return std::pair<double, double> { count ? double(columnSum) / count : 0,
            count ? double(rowSum) / count : 0 };
    };
    const auto upright = ink(0);
    const auto turnedRun = ink(1);
    EXPECT_GT(upright.first, 32) << "an upright L lies right of its origin";
    EXPECT_LT(upright.second, 32) << "and above the baseline";
    EXPECT_NE(turnedRun, upright);
}

// A text line's device glyph run drawn into a target surface: an "L" whose
// pen is at (32, 32) pixels (raster scale 4) inks right of and above it in
// the run's colour under the canvas's colour transform, nothing outside the
// clip, turned by the line's and the run's own turn together, and a
// 16-bit target is left alone.
TEST_F(DeviceFontsTest, LineGlyphRunsDrawIntoTheTargetWithinTheirClip)
{
    auto device = context("DejaVu Sans", 16);
    FontStatus status = 0;
    const LineGlyphRecord glyph { 0, 0, uint16_t(fontGlyphForChar(&status, device->engineFont(), 'L')), 0 };
    constexpr int32_t kScale = 4;
    // Twips to raster units: 20 twips a pixel, kScale units a pixel.
    MATRIX matrix;
    matrix.a = matrix.d = MATRIX::kOne * kScale / 20;
    matrix.tx = matrix.ty = 32 * kScale;
    ColorTransform halfRed;
    halfRed.flags = ColorTransform::kHasMultipliers;
    halfRed.redMultiplier = 128;
    TextRunCanvas canvas;
    canvas.rasterScale = kScale;
    canvas.colourTransform = &halfRed;
    device->setCanvas(&canvas);
    struct Ink {
        int64_t count = 0;
        double x = 0, y = 0;
        uint32_t solid = 0; // a pixel the glyph covers whole
    };
    const auto draw = [&](uint32_t format, const SRECT& clip, int32_t rotation, int32_t ownTurn) {
        MemoryPixelSurface target(nullptr, nullptr, 64, 64, format);
        target.lock(nullptr);
        target.clearRect(nullptr);
        LineRunKey key;
        key.font = device->engineFont();
        key.formatSize = 16 * 2048;
        key.deviceFont = true;
        key.argb = 0xFFFF0000;
        key.rotation = ownTurn;
        device->deviceDrawGlyphRun(&target, matrix, clip, key, rotation, &glyph, 1);
        Ink ink;
        for (int32_t y = 0; format == kSurface32Premultiplied && y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const uint32_t p = reinterpret_cast<const uint32_t*>(
                    target.getPixels() + size_t(y) * target.getRowBytes())[x];
                if (p >> 24 > 128) {
                    ++ink.count;
                    ink.x += x;
                    ink.y += y;
                }
                if (p >> 24 == 255)
                    ink.solid = p;
            }
        if (format != kSurface32Premultiplied)
            for (int32_t y = 0; y < 64; ++y)
                for (int32_t x = 0; x < 64; ++x)
                    ink.count += reinterpret_cast<const uint16_t*>(
                                     target.getPixels() + size_t(y) * target.getRowBytes())[x]
                        != 0;
        target.unlock();
        if (ink.count) {
            ink.x /= double(ink.count);
            ink.y /= double(ink.count);
        }
        return ink;
    };
    const SRECT whole { 0, 64, 0, 64 };
    const Ink upright = draw(kSurface32Premultiplied, whole, 0, 0);
    ASSERT_GT(upright.count, 10);
    EXPECT_GT(upright.x, 32) << "an upright L lies right of its pen";
    EXPECT_LT(upright.y, 32) << "and above the baseline";
    EXPECT_EQ(upright.solid, 0xFF7F0000u) << "red, halved by the colour transform";
    // Cut at x 35, through the L's stem: nothing right of it.
    const Ink cut = draw(kSurface32Premultiplied, SRECT { 0, 35, 0, 64 }, 0, 0);
    EXPECT_GT(cut.count, 0);
    EXPECT_LT(cut.count, upright.count);
    EXPECT_LT(cut.x, 35);
    // A half turn from the line and one from the run: a whole turn, upright.
    const Ink turned = draw(kSurface32Premultiplied, whole, 1, 1);
    EXPECT_GT(turned.x, 0);
    EXPECT_LT(turned.x, 32) << "turned twice, the L lies left of its pen";
    EXPECT_GT(turned.y, 32) << "and below it";
    EXPECT_EQ(draw(kSurface16Opaque, whole, 0, 0).count, 0);
    device->setCanvas(nullptr);
}

TEST_F(DeviceFontsTest, DejaVuSansLinesMeasureLikeFreeType)
{
    const std::u16string line = u"Two scoops of mint chip, extra sprinkles and a cherry on top";
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
    for (int pixels : { 12, 30 }) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
        // FreeType's linear advances, the pen snapped after each space as
        // device text snaps it (the rule is ours; the advances are the
        // oracle's).
        double reference = 0;
        for (char16_t c : line) {
            ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_NO_HINTING), 0);
            const double advance = face->glyph->linearHoriAdvance / 65536.0;
            reference = c == u' ' ? std::ceil(reference + std::nearbyint(advance)) : reference + advance;
        }
        auto device = context("DejaVu Sans", pixels);
        const int32_t width = device->measureText(run(line), int32_t(line.size()), 10);
        EXPECT_NEAR(width, reference, 1.0) << pixels;
        const std::u16string noSpaces = u"Twoscoopsofmintchip,extrasprinklesandacherryontop";
        double plain = 0;
        for (char16_t c : noSpaces) {
            ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_NO_HINTING), 0);
            plain += face->glyph->linearHoriAdvance / 65536.0;
        }
        EXPECT_NEAR(device->measureText(run(noSpaces), int32_t(noSpaces.size()), 10), plain, 1.0) << pixels;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

} // namespace

namespace {

// The bundle's own fonts: the descriptor's Info.plist additions name them,
// and the families then list them among the installed ones.
TEST_F(DeviceFontsTest, TheBundlesApplicationFontsAreAmongTheFamilies)
{
    const std::filesystem::path bundle
        = std::filesystem::temp_directory_path() / ("vh-bundle-fonts-" + std::to_string(getpid()));
    std::filesystem::create_directories(bundle / "fonts");
    std::filesystem::copy_file(
        "/usr/share/fonts/opentype/freefont/FreeSerif.otf", bundle / "fonts" / "FreeSerif.otf");
    CTAppDescriptor descriptor;
    descriptor.makeRoot("application")
        .add("iPhone")
        .add("InfoAdditions",
            "<key>UIDeviceFamily</key><array><string>1</string></array>\n"
            "<key>UIAppFonts</key>\n<array>\n<string>fonts/FreeSerif.otf</string>\n"
            "<string>../outside.ttf</string>\n</array>");
    EXPECT_EQ(applicationFontFiles(&descriptor),
        (std::vector<std::string> { "fonts/FreeSerif.otf", "../outside.ttf" }));
    EXPECT_EQ(UIFont::registerApplicationFonts(bundle.string(), { "../outside.ttf", "/etc/passwd" }), 0)
        << "nothing outside the bundle";
    const std::vector<std::string> before = enumerateDeviceFontFamilies();
    EXPECT_EQ(std::count(before.begin(), before.end(), "FreeSerif"), 0);
    CTAppDescriptor::setActive(&descriptor);
    CTFileManager::setBundlePath(bundle.c_str());
    const std::vector<std::string> families = enumerateDeviceFontFamilies();
    CTAppDescriptor::setActive(nullptr);
    CTFileManager::setBundlePath(nullptr);
    EXPECT_EQ(std::count(families.begin(), families.end(), "FreeSerif"), 1);
    EXPECT_EQ(std::count(families.begin(), families.end(), "DejaVu Sans"), 1);
    for (const std::string& family : families)
        EXPECT_NE(family[0], '.') << family;
    UIFont* font = UIFont::fontWithName("FreeSerif", 12);
    ASSERT_NE(font, nullptr) << "a bundle font is found by name";
    font->release();
    std::filesystem::remove_all(bundle);
}

} // namespace

namespace {

// The context as the GPU's device-text cache draws through it: a run
// rendered into a surface of memory, its width and its font.
TEST_F(DeviceFontsTest, TheTextureCachesDrawerRendersRunsIntoASurface)
{
    auto device = context("DejaVu Sans", 20, ECharFormat::kBold);
    MemoryPixelSurface surface(nullptr, nullptr, 80, 30, kSurface32Premultiplied);
    const std::u16string text = u"Cone";
    const auto* chars = reinterpret_cast<const uint16_t*>(text.data());
    device->renderRun(surface, chars, 4, 0xFFFFFFFF, 10, 2, 22);
    ASSERT_TRUE(surface.lock(nullptr));
    int64_t ink = 0;
    int32_t right = -1;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            const uint32_t pixel = reinterpret_cast<const uint32_t*>(
                surface.getPixels() + int64_t(y) * surface.getRowBytes())[x];
            if (pixel >> 24 > 128) {
                ++ink;
                right = std::max(right, x);
            }
        }
    surface.unlock();
    EXPECT_GT(ink, 100);
    EXPECT_NEAR(right, 2 + device->measureRun(chars, 4, 10), 3) << "as wide as it measures";
    const GlyphFontSettings* font = device->fontSettings();
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->name, "DejaVu Sans");
    EXPECT_EQ(font->style, ECharFormat::kBold);
    EXPECT_EQ(font->size, 20);
    EXPECT_EQ(device->colorTransform(), ColorTransform {});
}

} // namespace

namespace {

// A native text view's glyphs stand upright: the bar of a "T" is at the
// top of its ink, and an "L"'s foot at the bottom.
TEST_F(DeviceFontsTest, ANativeTextViewsGlyphsStandUpright)
{
    NativeTextView view(false);
    view.frame = { 0, 0, 40, 40 };
    view.fontName = "Helvetica";
    view.fontSize = 30;
    view.backgroundColor = 0xFFFFFFFF;
    for (const char16_t* letter : { u"T", u"L" }) {
        view.setText(letter);
        std::vector<uint32_t> pixels(40 * 40, 0);
        NativeViewCanvas canvas { reinterpret_cast<uint8_t*>(pixels.data()), 40, 40, 40 * 4, 1, 1 };
        ASSERT_TRUE(view.renderInContext(canvas));
        // The ink of each row, and the rows that have any.
        std::vector<int32_t> ink(40, 0);
        int32_t top = 40, bottom = -1;
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 40; ++x)
                ink[size_t(y)] += (pixels[size_t(y) * 40 + size_t(x)] & 0xFF) < 128;
            if (ink[size_t(y)] > 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        ASSERT_LT(top, bottom);
        const bool wideAtTop = ink[size_t(top + 1)] > ink[size_t(bottom - 1)];
        EXPECT_EQ(wideAtTop, letter[0] == u'T') << char(letter[0]);
    }
}

// A native text view's layer in device fonts: its background, its text at
// its alignment, bullets for a secure view; hidden views draw too.
TEST_F(DeviceFontsTest, ANativeTextViewDrawsItsTextInItsFont)
{
    NativeTextView view(false);
    view.frame = { 0, 0, 100, 30 };
    view.fontName = "Helvetica";
    view.fontSize = 20;
    view.textAlignment = 2; // right
    view.backgroundColor = 0xFFFFFFFF;
    view.setText(u"Mint");
    view.hidden = true;
    auto drawn = [&](double scale) {
        std::vector<uint32_t> pixels(size_t(100 * scale) * size_t(30 * scale), 0);
        NativeViewCanvas canvas { reinterpret_cast<uint8_t*>(pixels.data()), int32_t(100 * scale),
            int32_t(30 * scale), int32_t(100 * scale) * 4, scale, scale };
        EXPECT_TRUE(view.renderInContext(canvas));
        return pixels;
    };
    auto inkBox = [](const std::vector<uint32_t>& pixels, int32_t width) {
        int32_t left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
        for (size_t i = 0; i < pixels.size(); ++i)
            if ((pixels[i] & 0xFF) < 128) { // dark on the white background
                const int32_t x = int32_t(i % size_t(width)), y = int32_t(i / size_t(width));
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        return std::array<int32_t, 4> { left, right, top, bottom };
    };
    const std::vector<uint32_t> plain = drawn(1);
    EXPECT_EQ(plain[0], 0xFFFFFFFFu) << "the background";
    const auto box = inkBox(plain, 100);
    EXPECT_GT(box[0], 50) << "right-aligned";
    EXPECT_GE(box[1], 94);
    EXPECT_GT(box[2], 3) << "vertically centred";
    EXPECT_LT(box[3], 27);
    EXPECT_TRUE(view.hidden);
    // Twice the scale: the same text twice as large.
    const auto doubled = inkBox(drawn(2), 200);
    EXPECT_NEAR(doubled[3] - doubled[2], 2 * (box[3] - box[2]), 3);
    view.secureTextEntry = true;
    const auto secure = inkBox(drawn(1), 100);
    EXPECT_LT(secure[3] - secure[2], box[3] - box[2]) << "bullets are lower than capitals";
}

// A multi-line view's text moves up as it scrolls, a line at a time past
// its resting offset; its line height is its font's.
TEST_F(DeviceFontsTest, AScrolledTextViewShowsItsLaterLines)
{
    NativeTextView view(true);
    view.frame = { 0, 0, 60, 18 };
    view.fontName = "Helvetica";
    view.fontSize = 16;
    view.backgroundColor = 0xFFFFFFFF;
    view.setText(u"I\nMMMM");
    view.contentInset = { -7, 1, 0, 0 };
    const double line = view.lineHeight();
    EXPECT_GT(line, 12);
    EXPECT_LT(line, 24);
    // The widest row of ink in the view's top half: a lone "I", or four Ms.
    auto widest = [&](NativePoint offset) {
        view.setContentOffset(offset);
        std::vector<uint32_t> pixels(60 * 18, 0);
        NativeViewCanvas canvas { reinterpret_cast<uint8_t*>(pixels.data()), 60, 18, 60 * 4, 1, 1 };
        EXPECT_TRUE(view.renderInContext(canvas));
        int32_t most = 0;
        for (int32_t y = 0; y < 9; ++y) {
            int32_t ink = 0;
            for (int32_t x = 0; x < 60; ++x)
                ink += (pixels[size_t(y) * 60 + size_t(x)] & 0xFF) < 128;
            most = std::max(most, ink);
        }
        return most;
    };
    const int32_t resting = widest({ -1, 7 });
    const int32_t scrolled = widest({ -1, 7 + line });
    EXPECT_GT(resting, 0);
    EXPECT_GT(scrolled, 3 * resting) << "the second line at the top";
}

} // namespace

namespace {

// The probe answers from the installed fonts: a family by its face, a face
// by its own name; a name that is not installed, or no UTF-8, is absent
// even though the font choice would show the system font for it.
TEST_F(DeviceFontsTest, TheProbeFindsOnlyInstalledFonts)
{
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        { "DejaVu Sans", true },
        { "Helvetica", true },
        { "Parlour Script Not Installed", false },
        { "\xFF\xFE", false },
        { "", false },
        { nullptr, false },
    };
    const CTDeviceFontProbe probe;
    for (const auto& c : cases)
        EXPECT_EQ(probe.fontExists(c.name), c.exists) << (c.name ? c.name : "(null)");
    UIFont* standIn = createDeviceUIFont("Parlour Script Not Installed", 0, 12);
    ASSERT_NE(standIn, nullptr) << "the choice stands in";
    standIn->release();
}

// Inside the bracket only the rectangle (the surface's own coordinates,
// its origin taken off) is drawn; once it goes the whole surface is again.
TEST_F(DeviceFontsTest, ASurfaceClipBracketsTheRectangleAndRestores)
{
    std::vector<uint32_t> pixels(40 * 30, 0);
    CGContext cg(reinterpret_cast<uint8_t*>(pixels.data()), 40, 30, 40 * 4);
    cg.setRGBFillColor(1, 0, 0, 1);
    SRECT rect;
    rect.xmin = 110;
    rect.xmax = 120;
    rect.ymin = 205;
    rect.ymax = 215;
    {
        const auto clip = newSurfaceClip(CGSurface { &cg, 100, 200 }, &rect);
        EXPECT_EQ(clip->clip.xmin, 110);
        cg.fillRect(0, 0, 40, 30);
    }
    const auto inked = [&] {
        int32_t count = 0, left = 40, top = 30;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                if (cg.pixelAt(x, y)) {
                    ++count;
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
        return std::array<int32_t, 3> { count, left, top };
    };
    EXPECT_EQ(inked(), (std::array<int32_t, 3> { 100, 10, 5 }));
    {
        const auto whole = newSurfaceClip(CGSurface { &cg });
        EXPECT_EQ(whole->clip.xmax, 40);
        EXPECT_EQ(whole->clip.ymax, 30);
        cg.fillRect(0, 0, 40, 30);
    }
    EXPECT_EQ(inked()[0], 40 * 30);
    // No context: nothing to save or clip, and nothing breaks.
    const auto none = newSurfaceClip(CGSurface {}, nullptr);
    EXPECT_EQ(none->clip.xmax, SRECT::kEmpty) << "an empty rectangle";
}

} // namespace
