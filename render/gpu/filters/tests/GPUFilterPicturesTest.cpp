// Pictures: each filter run on the system's driver beside the software
// filter on the same image. Colour matrix, convolution and displacement
// map agree within 2 per channel; the blur and the shadow family within
// the tolerance each case states, since the GPU blur halves wide images
// and merges pairs of taps into one linear fetch where the software runs
// exact box passes: 24 per channel, 40 for the gradient kinds, whose ramps
// magnify it.
#include "render/bitmap/filters/DisplacementMap.h"
#include "render/bitmap/filters/FilterGeometry.h"
#include "render/bitmap/filters/tests/FilterFixture.h"
#include "render/gpu/filters/GPUFilters.h"
#include "render/gpu/filters/tests/PaintedMap.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>

namespace rendertest {
namespace {

// Draws the same small image through the GPU filter chain and through the software filters, and
// compares the results channel by channel. testImage supplies the pixels, software runs a record's
// own apply, gpu runs the chain into a cleared window, and worst lines the two up and returns the
// largest difference with the place where it occurs. Most tests need only worst and a tolerance;
// the others call gpu or the renderer directly to check targets, records or a partly redrawn
// frame. Each test gets a new context, window and renderer.
constexpr int32_t kImageWidth = 48;
constexpr int32_t kImageHeight = 40;
constexpr int32_t kWindow = 128;
// Where the image's top-left corner goes in the window.
constexpr int32_t kAt = 40;

// Smooth colours in a rounded block, translucent at one end, transparent
// around it: edges for the shadows, slopes for the displacement.
std::vector<uint32_t> testImage()
{
    std::vector<uint32_t> px(size_t(kImageWidth) * kImageHeight, 0);
    for (int32_t y = 8; y < 32; ++y)
        for (int32_t x = 10; x < 38; ++x) {
            const uint32_t a = x < 30 ? 255 : 160;
            // Colours are premultiplied, so no channel may exceed alpha. At x = 30 the red is 180
            // x 160 / 255 = 112, below the alpha of 160.
            const uint32_t r = uint32_t(x * 6) * a / 255;
            const uint32_t g = uint32_t(y * 7) * a / 255;
            const uint32_t b = 120 * a / 255;
            px[size_t(y) * kImageWidth + x] = a << 24 | r << 16 | g << 8 | b;
        }
    return px;
}

// The software output and its place relative to the image's top-left corner; generated starts
// below 0 when the filter reaches out to the left or above.
struct Software {
    SurfaceRect generated;
    filterref::Image out;
};

Software software(const SBitmapFilter& filter, const std::vector<uint32_t>& image)
{
    auto src = filtertest::surface(kImageWidth, kImageHeight);
    filterref::writeSurface(*src, { kImageWidth, kImageHeight, image });
    const SurfaceRect all { 0, kImageWidth, 0, kImageHeight };
    // The output can be larger than the image, so the destination surface is sized from the
    // filter's own placement and not from the input.
    const filtertest::OutputPlacement p = filtertest::placeOutput(filter, all, all);
    auto dst = filtertest::surface(p.width, p.height);
    EXPECT_TRUE(filter.apply(src.get(), all, dst.get(), p.dstRect, all, {}, {}));
    return { p.generated, filterref::readSurface(*dst) };
}

class GPUFilterPicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing driver fails the test here, before anything tries to use the context.
        ASSERT_TRUE(context.driverPresent) << "no headless GL ES 2 context on this host";
        window = std::make_unique<PixelTarget>(kWindow, kWindow);
        ASSERT_TRUE(window->complete);
        context.target = window.get();
        renderer = std::make_unique<GPURenderer2D>(&context);
        ASSERT_TRUE(renderer->initialize());
        installGPUFilters();
    }
    void TearDown() override
    {
        // Textures and targets are released while the context is still current; it is given up
        // last.
        source.reset();
        renderer.reset();
        window.reset();
        EAGLContext::setCurrentContext(nullptr);
    }

    // The filter's output on the GPU over a transparent window, or empty
    // when the chain failed.
    std::vector<uint32_t> gpu(SBitmapFilter& filter, const std::vector<uint32_t>& image)
    {
        const SRECT all { 0, kWindow, 0, kWindow };
        EXPECT_TRUE(renderer->beginFrame(nullptr, &all, 1, 0x00000000));
        // Held by the fixture and not by this function, so the source outlives the frame that
        // draws from it.
        source = std::make_unique<TestOffscreenTarget>();
        EXPECT_TRUE(source->upload(kImageWidth, kImageHeight, image));
        const bool ran = renderer->applyFilterChain(source.get(), { 0, kImageWidth, 0, kImageHeight },
            { kAt, kAt + kImageWidth, kAt, kAt + kImageHeight }, &filter, nullptr, 1, 1);
        // The frame is ended before the pixels are read, whether or not the chain succeeded.
        renderer->endFrame(nullptr);
        EXPECT_TRUE(ran);
        return ran ? window->pixels() : std::vector<uint32_t>();
    }

    // The worst channel difference between the GPU window and the software
    // output placed at the same spot (transparent elsewhere).
    int worst(SBitmapFilter& filter, std::string* where)
    {
        const std::vector<uint32_t> image = testImage();
        const Software soft = software(filter, image);
        const std::vector<uint32_t> drawn = gpu(filter, image);
        if (drawn.empty()) {
            *where = "chain failed";
            // One more than two 8-bit channels can differ, so a failed chain is over any
            // tolerance.
            return 256;
        }
        int result = 0;
        for (int32_t y = 0; y < kWindow; ++y)
            for (int32_t x = 0; x < kWindow; ++x) {
                // Window position to software output position. With generated.xmin at -2, window
                // column 38 is 38 - 40 + 2 = 0, the first column of the output.
                const int32_t sx = x - kAt - soft.generated.xmin;
                const int32_t sy = y - kAt - soft.generated.ymin;
                const bool inside = sx >= 0 && sy >= 0 && sx < soft.out.w && sy < soft.out.h;
                // Outside the software output the window must have stayed transparent, so stray
                // GPU pixels count as differences too.
                const uint32_t expected = inside ? soft.out.at(sx, sy) : 0;
                const uint32_t got = drawn[size_t(y) * kWindow + x];
                for (int s = 0; s < 32; s += 8) {
                    const int d = std::abs(int((got >> s) & 0xff) - int((expected >> s) & 0xff));
                    // Strictly greater, so the text names the first pixel with the worst
                    // difference, and where stays empty when the images are equal.
                    if (d > result) {
                        result = d;
                        std::ostringstream text;
                        text << "(" << x - kAt << ", " << y - kAt << ") gpu " << std::hex << got
                             << " software " << expected;
                        *where = text.str();
                    }
                }
            }
        return result;
    }

    TestDisplayContext context;
    std::unique_ptr<PixelTarget> window;
    std::unique_ptr<GPURenderer2D> renderer;
    std::unique_ptr<TestOffscreenTarget> source;
};

TEST_F(GPUFilterPicturesTest, ColourMatrices)
{
    // Each row of five makes one output channel from red, green, blue, alpha and a constant, so
    // this one takes red from blue and blue from red.
    const float swapRedBlue[20] = { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0 };
    const float greyAndFade[20]
        = { 0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0, 0, 0, 0, 0.5f, 0 };
    const float offsets[20] = { 1, 0, 0, 0, 40, 0, 0.5f, 0, 0, -20, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0 };
    for (const float* m : { swapRedBlue, greyAndFade, offsets }) {
        SColorMatrixFilter filter;
        std::copy(m, m + 20, filter.matrix);
        filter.prepareColorMatrix();
        std::string where;
        EXPECT_LE(worst(filter, &where), 2) << where;
    }
}

TEST_F(GPUFilterPicturesTest, ALoneColourMatrixDrawsStraightIntoTheTarget)
{
    SColorMatrixFilter filter;
    std::string where;
    EXPECT_LE(worst(filter, &where), 2) << where;
    // The chain leaves the GPU object on the filter record, which is how the test can look at its
    // last run.
    const auto* object = static_cast<const GPUFilterObject*>(filter.gpuObject.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->lastRun().size(), 1u);
    // No intermediate target was ever needed.
    EXPECT_EQ(context.offscreenMade, 0);
}

TEST_F(GPUFilterPicturesTest, TwoColourMatricesChainThroughThePingPongTarget)
{
    SColorMatrixFilter first;
    const float swap[20] = { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0 };
    std::copy(swap, swap + 20, first.matrix);
    SColorMatrixFilter second;
    const float fade[20] = { 1, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.75f, 0 };
    std::copy(fade, fade + 20, second.matrix);
    first.nextFilter = &second;
    const std::vector<uint32_t> image = testImage();
    const std::vector<uint32_t> drawn = gpu(first, image);
    // The link goes before the software runs each filter by itself, and before second, declared
    // later and so destroyed first, would leave it dangling.
    first.nextFilter = nullptr;
    ASSERT_FALSE(drawn.empty());
    // The first drew into the ping-pong target, the second from it into
    // the window.
    EXPECT_EQ(context.offscreenMade, 1);
    // The software filters one after the other.
    auto a = filtertest::surface(kImageWidth, kImageHeight);
    auto b = filtertest::surface(kImageWidth, kImageHeight);
    auto c = filtertest::surface(kImageWidth, kImageHeight);
    filterref::writeSurface(*a, { kImageWidth, kImageHeight, image });
    const SurfaceRect all { 0, kImageWidth, 0, kImageHeight };
    // A colour matrix reads no neighbours, so its output has the size of its input and one
    // rectangle serves for both steps.
    ASSERT_TRUE(first.apply(a.get(), all, b.get(), all, all, {}, {}));
    ASSERT_TRUE(second.apply(b.get(), all, c.get(), all, all, {}, {}));
    const filterref::Image expected = filterref::readSurface(*c);
    int most = 0;
    for (int32_t y = 0; y < kImageHeight; ++y)
        for (int32_t x = 0; x < kImageWidth; ++x) {
            // The output did not grow either, so image pixel (0, 0) is found at (kAt, kAt) in the
            // window.
            const uint32_t got = drawn[size_t(y + kAt) * kWindow + size_t(x + kAt)];
            for (int s = 0; s < 32; s += 8)
                most
                    = std::max(most, std::abs(int((got >> s) & 0xff) - int((expected.at(x, y) >> s) & 0xff)));
        }
    EXPECT_LE(most, 2);
}

TEST_F(GPUFilterPicturesTest, Convolutions)
{
    struct Case {
        const char* name;
        int32_t x, y;
        std::vector<float> kernel;
        float divisor, bias;
        uint8_t clamp, preserveAlpha;
        uint32_t color;
    };
    // The box and the column divide by the sum of their weights. The sharpening kernel adds up to
    // 2 - 4 x 0.25 = 1, so flat areas keep their colour. The last case turns clamp off, which
    // brings the opaque edge colour into the top and bottom rows.
    const Case cases[] = {
        { "3x3 box, clamped", 3, 3, { 1, 1, 1, 1, 1, 1, 1, 1, 1 }, 9, 0, 1, 0, 0 },
        { "3x3 sharpen, alpha kept", 3, 3, { 0, -0.25f, 0, -0.25f, 2, -0.25f, 0, -0.25f, 0 }, 1, 0, 1, 1, 0 },
        { "3x1 shift with bias", 3, 1, { 0, 0, 1 }, 1, 30, 1, 1, 0 },
        { "1x3 edge colour", 1, 3, { 1, 1, 1 }, 3, 0, 0, 0, 0xFF20C040 },
    };
    for (const Case& c : cases) {
        SConvolutionFilter filter;
        // The matrix gets its size before the kernel is copied, since std::copy writes x * y
        // values without making room for them.
        filter.resizeConvolutionMatrix(c.x, c.y);
        filter.matrixX = c.x;
        filter.matrixY = c.y;
        std::copy(c.kernel.begin(), c.kernel.end(), filter.matrix.begin());
        filter.divisor = c.divisor;
        filter.bias = c.bias;
        filter.clamp = c.clamp;
        filter.preserveAlpha = c.preserveAlpha;
        filter.color = c.color;
        std::string where;
        EXPECT_LE(worst(filter, &where), 2) << c.name << " " << where;
    }
}

TEST_F(GPUFilterPicturesTest, DisplacementMaps)
{
    struct Case {
        const char* name;
        int32_t mode;
        int32_t componentX, componentY;
        float scaleX, scaleY;
        std::function<uint32_t(int32_t, int32_t)> map;
    };
    // Channel value 0 displaces by half the scale on both sides exactly
    // (the GPU reads value / 255 - 0.5, the software (value - 128) / 256),
    // so whole-pixel scales sample whole pixels on both.
    const auto black = [](int32_t, int32_t) { return 0xFF000000u; };
    // A scale of 8 with channel value 0 gives 8 x -0.5 = -4, a read from 4 pixels to the left. The
    // last case takes y from the alpha channel, so its map needs alpha 0 as well; opaque black
    // would supply 255 there.
    const Case cases[] = {
        { "clamp, from 4 left", SDisplacementMapFilter::kClamp, 1, 2, 8, 0, black },
        { "wrap, from 2 above", SDisplacementMapFilter::kWrap, 1, 2, 0, 4, black },
        { "ignore, from 12 left", SDisplacementMapFilter::kIgnore, 4, 0, 24, 0, black },
        { "colour, from 3 above", SDisplacementMapFilter::kColor, 0, 2, 0, 6, black },
        { "colour, from 2 left and 3 above", SDisplacementMapFilter::kColor, 1, 8, 4, 6,
            [](int32_t, int32_t) { return 0x00000000u; } },
    };
    for (const Case& c : cases) {
        SDisplacementMapFilter filter;
        filter.mapBitmap = std::make_shared<PaintedMap>(kImageWidth, kImageHeight, c.map);
        filter.mode = c.mode;
        filter.componentX = c.componentX;
        filter.componentY = c.componentY;
        filter.scaleX = c.scaleX;
        filter.scaleY = c.scaleY;
        // Set for every case, although it matters only in colour mode, where it fills reads that
        // fall outside the image.
        filter.color = 0x80FF0000;
        std::string where;
        EXPECT_LE(worst(filter, &where), 2) << c.name << " " << where;
    }
}

TEST_F(GPUFilterPicturesTest, BlursAndShadows)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SBitmapFilter>()> make;
        int tolerance;
    };
    const auto blur = [](double x, double y, int32_t quality) {
        auto f = std::make_unique<SBlurFilter>();
        f->blurX = x;
        f->blurY = y;
        f->quality = quality;
        return f;
    };
    // Glow and bevel records derive from the drop shadow's, so one helper can set the flags of all
    // three.
    const auto shadow = [](std::unique_ptr<SDropShadowFilter> f, uint8_t inner, uint8_t knockout) {
        f->inner = inner;
        f->knockout = knockout;
        return f;
    };
    const auto gradient = [](bool bevel) {
        auto f = std::make_unique<SGradientFilter>(bevel);
        f->inner = 0;
        // Transparent where the effect is 0 (the middle of a bevel's ramp).
        f->gradientCount = 3;
        f->ratios[0] = 0;
        // A bevel's ramp runs from one side's colour to the other's, with no effect at its middle,
        // 128. A glow's ramp has no effect at 0, so there the first stop is the transparent one.
        f->ratios[1] = bevel ? 128 : 60;
        f->ratios[2] = 255;
        f->gradientColors[0] = bevel ? 0xFFFF0000 : 0x000000FF;
        f->gradientColors[1] = bevel ? 0x00000000 : 0x8000FF00;
        f->gradientColors[2] = 0xFFFFFF00;
        // Comes after the stops are set, because the software filter draws from the ramp built
        // here. The GPU filter reads ratios and colours from the record itself.
        f->buildRamp();
        return f;
    };
    // Quality 0 only copies, so that case keeps the tight tolerance of 2. The wide blur has radius
    // 12 in x, halved twice to 3, and radius 3 in y, not halved at all, so it tests axes with
    // different factors.
    const Case cases[] = {
        { "copy blur", [&] { return blur(8, 8, 0); }, 2 },
        { "box blur 4", [&] { return blur(4, 4, 1); }, 24 },
        { "wide box blur", [&] { return blur(24, 6, 1); }, 24 },
        { "drop shadow", [&] { return shadow(std::make_unique<SDropShadowFilter>(), 0, 0); }, 24 },
        { "knocked-out glow", [&] { return shadow(std::make_unique<SGlowFilter>(), 0, 1); }, 24 },
        { "inner glow", [&] { return shadow(std::make_unique<SGlowFilter>(), 1, 0); }, 24 },
        { "bevel", [&] { return shadow(std::make_unique<SBevelFilter>(), 1, 0); }, 24 },
        // The ramp's slope magnifies the blur's difference.
        { "gradient glow", [&] { return gradient(false); }, 40 },
        { "gradient bevel", [&] { return gradient(true); }, 40 },
    };
    for (const Case& c : cases) {
        // Each case makes a new record, so no GPU object or changed field carries over from the
        // one before.
        std::unique_ptr<SBitmapFilter> filter = c.make();
        std::string where;
        const int difference = worst(*filter, &where);
        EXPECT_LE(difference, c.tolerance) << c.name << " " << where;
    }
}

TEST_F(GPUFilterPicturesTest, AGradientGlowWithoutColoursDrawsOneTransparentStop)
{
    SGradientFilter filter(false);
    filter.inner = 0;
    ASSERT_EQ(filter.gradientCount, 0);
    const std::vector<uint32_t> drawn = gpu(filter, testImage());
    ASSERT_FALSE(drawn.empty());
    // Binding the final pass replaced the empty gradient in the record itself with a single stop.
    EXPECT_EQ(filter.gradientCount, 1);
    EXPECT_EQ(filter.ratios[0], 255);
    EXPECT_EQ(filter.gradientColors[0], 0u);
    // The glow is transparent: only the object shows.
    const std::vector<uint32_t> image = testImage();
    for (int32_t y = 0; y < kImageHeight; ++y)
        for (int32_t x = 0; x < kImageWidth; ++x) {
            const uint32_t got = drawn[size_t(y + kAt) * kWindow + size_t(x + kAt)];
            const uint32_t want = image[size_t(y) * kImageWidth + size_t(x)];
            // The object must come through unchanged, so the drawn pixels are compared with the
            // input image and not with a software result.
            for (int s = 0; s < 32; s += 8)
                ASSERT_LE(std::abs(int((got >> s) & 0xff) - int((want >> s) & 0xff)), 2) << x << ", " << y;
        }
}

TEST_F(GPUFilterPicturesTest, OutsizedParametersFailOrDrawButNeverOverflow)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SBitmapFilter>()> make;
    };
    const Case cases[] = {
        { "blur of 1e30",
            [] {
                // 1e30 still fits in a float but is far beyond any int32_t pixel position, so it
                // tests the step from one to the other.
                auto f = std::make_unique<SBlurFilter>();
                f->blurX = 1e30;
                f->quality = 15;
                return f;
            } },
        { "shadow 1e30 away",
            [] {
                auto f = std::make_unique<SDropShadowFilter>();
                f->distance = 1e30;
                return f;
            } },
        { "shadow at a NaN angle",
            [] {
                auto f = std::make_unique<SDropShadowFilter>();
                // planPasses takes a NaN angle or distance as 0, which puts the shadow right under
                // the object.
                f->angle = std::nan("");
                f->distance = std::nan("");
                return f;
            } },
        { "displacement scaled by 1e30",
            [] {
                auto f = std::make_unique<SDisplacementMapFilter>();
                f->mapBitmap
                    = std::make_shared<PaintedMap>(8, 8, [](int32_t, int32_t) { return 0xFF000000u; });
                // Red is 0 all over the map, so the displacement is half the scale, 5e29 pixels.
                f->componentX = 1;
                f->scaleX = 1e30f;
                f->mode = SDisplacementMapFilter::kColor;
                return f;
            } },
        { "convolution divisor 0 and NaN bias",
            [] {
                auto f = std::make_unique<SConvolutionFilter>();
                f->resizeConvolutionMatrix(3, 3);
                f->matrixX = f->matrixY = 3;
                f->divisor = 0;
                f->bias = std::nanf("");
                return f;
            } },
    };
    // These cases bypass the gpu helper, because it expects the chain to succeed.
    for (const Case& c : cases) {
        std::unique_ptr<SBitmapFilter> filter = c.make();
        const SRECT all { 0, kWindow, 0, kWindow };
        ASSERT_TRUE(renderer->beginFrame(nullptr, &all, 1, 0x00000000));
        source = std::make_unique<TestOffscreenTarget>();
        ASSERT_TRUE(source->upload(kImageWidth, kImageHeight, testImage()));
        // Either result: what matters is a balanced target stack after it.
        renderer->applyFilterChain(source.get(), { 0, kImageWidth, 0, kImageHeight },
            { kAt, kAt + kImageWidth, kAt, kAt + kImageHeight }, filter.get(), nullptr, 1, 1);
        // Whatever targets the chain pushed on its way must be popped again, also when it gave up
        // in the middle.
        EXPECT_EQ(renderer->currentTarget(), window.get()) << c.name;
        renderer->endFrame(nullptr);
    }
}

TEST_F(GPUFilterPicturesTest, ABlurCutByTheDirtyAreaReadsTheNodesPixelsBeyondIt)
{
    SBlurFilter blur;
    blur.blurX = blur.blurY = 12;
    blur.quality = 1;
    // The node's layer rectangle, its block inside it; the frame's dirty
    // area ends in the middle of the block.
    const SRECT node { 24, 104, 24, 104 };
    const SRECT block { 40, 88, 40, 88 };
    const SRECT all { 0, kWindow, 0, kWindow };
    // xmax is exclusive: column 63 is the last one inside the dirty area and 64 the first one
    // outside.
    const SRECT dirty { 0, 64, 0, kWindow };
    const uint32_t untouched = 0xFF00FF00;
    // The background is cleared through the dirty area's scissor, not by
    // one clear of the whole window.
    context.caps.fullClearsAllowed = false;
    const auto draw = [&](const SRECT& area) {
        // A first frame paints the whole window green. The second draws only within area, so any
        // green left afterwards marks pixels it did not touch.
        EXPECT_TRUE(renderer->beginFrame(nullptr, &all, 1, untouched));
        renderer->endFrame(nullptr);
        EXPECT_TRUE(renderer->beginFrame(nullptr, &area, 1, 0xFFFFFFFF));
        EXPECT_TRUE(renderer->beginFilteredLayer(node));
        renderer->fillSolidRect(block, 0xFF2040C0);
        EXPECT_TRUE(renderer->endFilteredLayer(node, &blur, kBlendNormal, 1, 1));
        renderer->endFrame(nullptr);
        return window->pixels();
    };
    // The full redraw is the reference; the cut one must match it in every column left of the
    // dirty edge.
    const std::vector<uint32_t> whole = draw(all);
    const std::vector<uint32_t> cut = draw(dirty);
    int most = 0;
    for (int32_t y = 0; y < kWindow; ++y)
        for (int32_t x = 0; x < dirty.xmax; ++x) {
            const uint32_t a = whole[size_t(y) * kWindow + x];
            const uint32_t b = cut[size_t(y) * kWindow + x];
            for (int s = 0; s < 32; s += 8)
                most = std::max(most, std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff)));
        }
    // At the dirty edge the blur still reads the block on the other side.
    EXPECT_LE(most, 1);
    // A blur of 12 has radius 6, so column 63 reads about 57 to 69, all inside the block at 40 to
    // 88, and must keep the block's plain colour. If the layer had been cut at 64, the background
    // or empty pixels would show in it.
    const uint32_t atEdge = cut[size_t(64) * kWindow + 63];
    for (int s = 0; s < 32; s += 8)
        EXPECT_LE(std::abs(int((atEdge >> s) & 0xff) - int((0xFF2040C0u >> s) & 0xff)), 1)
            << std::hex << atEdge;
    // Beyond the dirty area the frame wrote nothing.
    EXPECT_EQ(cut[size_t(64) * kWindow + 64], untouched);
    EXPECT_EQ(cut[size_t(64) * kWindow + 100], untouched);
}

} // namespace
} // namespace rendertest
