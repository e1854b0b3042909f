// Contexts over the system's driver, headless: each API can be made and
// refused, current contexts are per thread, and a layer's renderbuffer
// takes storage at the layer's size and keeps what was presented; a
// present of bands of rows reads back only those rows, and one of
// rectangles only their pixels.
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/gl/GLTestTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A framebuffer with one renderbuffer attached, made and bound for a
// test's presents and deleted when the test leaves, asserts included.
struct BoundRenderbuffer {
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    BoundRenderbuffer()
    {
        gl().glGenFramebuffers(1, &framebuffer);
        gl().glGenRenderbuffers(1, &renderbuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl().glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    }
    ~BoundRenderbuffer()
    {
        gl().glDeleteRenderbuffers(1, &renderbuffer);
        gl().glDeleteFramebuffers(1, &framebuffer);
    }
    BoundRenderbuffer(const BoundRenderbuffer&) = delete;
    BoundRenderbuffer& operator=(const BoundRenderbuffer&) = delete;
};

class EAGLContextTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EAGLContext::setCurrentContext(nullptr);
        EAGLContext::setRefusedAPIs(0);
    }
};

TEST_F(EAGLContextTest, EachAPIIsMadeUnlessRefused)
{
    for (int32_t api : { 1, 2, 3 }) {
        SCOPED_TRACE(api);
        std::unique_ptr<EAGLContext> context = EAGLContext::create(api);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->api(), api);
        ASSERT_TRUE(EAGLContext::setCurrentContext(context.get()));
        EXPECT_EQ(EAGLContext::currentContext(), context.get());
        const char* version = reinterpret_cast<const char*>(gl().glGetString(GL_VERSION));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(std::string(version).rfind(api == 1 ? "OpenGL ES-CM 1." : "OpenGL ES ", 0), 0u) << version;
        EXPECT_TRUE(EAGLContext::setCurrentContext(nullptr));
        EXPECT_EQ(EAGLContext::currentContext(), nullptr);

        EAGLContext::setRefusedAPIs(1u << api);
        EXPECT_EQ(EAGLContext::create(api), nullptr);
        EAGLContext::setRefusedAPIs(0);
    }
    EXPECT_EQ(EAGLContext::create(0), nullptr);
    EXPECT_EQ(EAGLContext::create(4), nullptr);
}

TEST_F(EAGLContextTest, TheCurrentContextIsPerThreadAndASharegroupIsShared)
{
    std::unique_ptr<EAGLContext> main = EAGLContext::create(2);
    ASSERT_NE(main, nullptr);
    std::unique_ptr<EAGLContext> shared = EAGLContext::create(2, main->sharegroup());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->sharegroup(), main->sharegroup());
    ASSERT_TRUE(EAGLContext::setCurrentContext(main.get()));
    EAGLContext* seen = main.get();
    std::thread other([&] {
        seen = EAGLContext::currentContext();
        EAGLContext::setCurrentContext(shared.get());
        EAGLContext::setCurrentContext(nullptr);
    });
    other.join();
    EXPECT_EQ(seen, nullptr) << "another thread starts without one";
    EXPECT_EQ(EAGLContext::currentContext(), main.get());
}

// A renderbuffer of a layer: storage at the layer's size in its colour
// format, and each present keeps the image, top row first.
TEST_F(EAGLContextTest, ALayersRenderbufferTakesItsSizeAndKeepsThePresentedImage)
{
    for (int32_t api : { 1, 2 }) {
        for (EAGLLayer::ColorFormat format : { EAGLLayer::kRGBA8, EAGLLayer::kRGB565 }) {
            SCOPED_TRACE(api);
            SCOPED_TRACE(format);
            std::unique_ptr<EAGLContext> context = EAGLContext::create(api);
            ASSERT_NE(context, nullptr);
            ASSERT_TRUE(EAGLContext::setCurrentContext(context.get()));
            EAGLLayer layer(6, 4);
            layer.drawableProperties.colorFormat = format;
            const BoundRenderbuffer target;
            EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER)) << "no storage from a layer yet";
            ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &layer));
            GLint width = 0;
            GLint height = 0;
            GLint internal = 0;
            gl().glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
            gl().glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
            gl().glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internal);
            EXPECT_EQ(width, 6);
            EXPECT_EQ(height, 4);
            EXPECT_EQ(internal, format == EAGLLayer::kRGB565 ? GL_RGB565 : GL_RGBA8_OES);
            EXPECT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

            gl().glViewport(0, 0, 6, 4);
            gl().glClearColor(0, 0, 1, 1);
            gl().glClear(GL_COLOR_BUFFER_BIT);
            ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
            EXPECT_EQ(layer.presents(), 1);
            ASSERT_EQ(layer.presentedWidth(), 6);
            ASSERT_EQ(layer.presentedHeight(), 4);
            for (uint32_t pixel : layer.presentedImage())
                EXPECT_EQ(pixel, 0xFF0000FFu);
            GLint bound = 0;
            gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            EXPECT_EQ(GLuint(bound), target.framebuffer) << "the caller's binding is kept";
        }
    }
}

// Bands of whole rows, as rectangles the width of the layer: over the
// image the layer keeps, only their rows are read back, clamped, in any
// order; no bands read nothing, and a present without bands, or one after
// new storage, reads whole.
TEST_F(EAGLContextTest, APresentOfBandsReadsBackOnlyTheirRows)
{
    std::unique_ptr<EAGLContext> context = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(EAGLContext::setCurrentContext(context.get()));
    constexpr int32_t kHeight = 10;
    EAGLLayer layer(4, kHeight);
    const BoundRenderbuffer target;
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &layer));
    gl().glViewport(0, 0, 4, kHeight);
    // The renderbuffer cleared to blue is presented whole, then cleared to
    // red: the rows read back are those the layer shows red.
    const auto clearTo = [](GLfloat red, GLfloat blue) {
        gl().glClearColor(red, 0, blue, 1);
        gl().glClear(GL_COLOR_BUFFER_BIT);
    };
    const auto redRows = [&] {
        std::string rows;
        for (int32_t y = 0; y < layer.presentedHeight(); ++y)
            rows += layer.presentedImage()[size_t(y) * 4] == 0xFFFF0000u ? 'r' : '.';
        return rows;
    };
    using Rect = EAGLContext::Rect;
    // Rows top to bottom across the layer's width (and past it, clamped).
    const auto band = [](int32_t top, int32_t bottom) { return Rect { 0, top, 40, bottom }; };
    const struct {
        const char* name;
        std::vector<Rect> bands;
        const char* read;
    } cases[] = {
        { "two bands", { band(1, 3), band(6, 7) }, ".rr...r..." },
        { "in any order", { band(8, 10), band(0, 1) }, "r.......rr" },
        { "overlapping", { band(2, 5), band(4, 6) }, "..rrrr...." },
        { "clamped", { band(-5, 1), band(9, 40), band(20, 30) }, "r........r" },
        { "empty bands", { band(5, 5), band(7, 3) }, ".........." },
        { "no bands", {}, ".........." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearTo(0, 1);
        ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        ASSERT_EQ(redRows(), "..........");
        clearTo(1, 0);
        // Bands given, none of them: a null pointer would ask for all.
        const Rect none {};
        const Rect* bands = c.bands.empty() ? &none : c.bands.data();
        ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER, bands, int32_t(c.bands.size())));
        EXPECT_EQ(redRows(), c.read);
    }
    clearTo(0, 1);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    clearTo(1, 0);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER, nullptr, 3));
    EXPECT_EQ(redRows(), std::string(kHeight, 'r')) << "bands null: whole";

    // New storage: the kept image is not this storage's, so it is read whole.
    clearTo(0, 1);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &layer));
    clearTo(1, 0);
    const Rect one = band(0, 1);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER, &one, 1));
    EXPECT_EQ(redRows(), std::string(kHeight, 'r')) << "after new storage";
}

// Rectangles of a present: over the image the layer keeps, only their
// pixels are read back, clamped, in any order; no rectangles read nothing,
// and a present without them, or one after new storage, reads whole.
TEST_F(EAGLContextTest, APresentOfRectanglesReadsBackOnlyTheirPixels)
{
    std::unique_ptr<EAGLContext> context = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(EAGLContext::setCurrentContext(context.get()));
    constexpr int32_t kWidth = 5;
    constexpr int32_t kHeight = 6;
    EAGLLayer layer(kWidth, kHeight);
    const BoundRenderbuffer target;
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &layer));
    gl().glViewport(0, 0, kWidth, kHeight);
    // The renderbuffer is presented whole in a pattern no two pixels share,
    // then painted in another: the pixels read back are those the layer
    // shows in the second ('n', each in its place), every other one keeps
    // the first ('.').
    const auto paint = [](GLfloat red) {
        gl().glEnable(GL_SCISSOR_TEST);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                gl().glScissor(x, y, 1, 1);
                gl().glClearColor(red, GLfloat(x) / 8, GLfloat(y) / 8, 1);
                gl().glClear(GL_COLOR_BUFFER_BIT);
            }
        gl().glDisable(GL_SCISSOR_TEST);
    };
    const auto paintPattern = [&] { paint(0); };
    const auto paintNew = [&] { paint(1); };
    std::vector<uint32_t> pattern;
    std::vector<uint32_t> painted;
    // Rows from the top, one word of columns each.
    const auto picture = [&] {
        std::string rows;
        for (int32_t y = 0; y < layer.presentedHeight(); ++y) {
            if (y > 0)
                rows += ' ';
            for (int32_t x = 0; x < layer.presentedWidth(); ++x) {
                const size_t at = size_t(y) * size_t(kWidth) + size_t(x);
                const uint32_t pixel = layer.presentedImage()[at];
                rows += pixel == painted[at] ? 'n' : pixel == pattern[at] ? '.' : '?';
            }
        }
        return rows;
    };
    paintNew();
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    painted = layer.presentedImage();
    paintPattern();
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    pattern = layer.presentedImage();
    std::set<uint32_t> colours(pattern.begin(), pattern.end());
    colours.insert(painted.begin(), painted.end());
    ASSERT_EQ(colours.size(), pattern.size() * 2) << "no two pixels alike";

    using Rect = EAGLContext::Rect;
    const struct {
        const char* name;
        std::vector<Rect> rects;
        const char* read;
    } cases[] = {
        { "whole rows", { { 0, 1, 5, 3 } }, "..... nnnnn nnnnn ..... ..... ....." },
        { "two apart", { { 0, 0, 2, 2 }, { 3, 4, 5, 6 } }, "nn... nn... ..... ..... ...nn ...nn" },
        { "in any order", { { 3, 4, 5, 6 }, { 0, 0, 2, 2 } }, "nn... nn... ..... ..... ...nn ...nn" },
        { "overlapping", { { 1, 1, 4, 3 }, { 2, 2, 5, 4 } }, "..... .nnn. .nnnn ..nnn ..... ....." },
        { "one pixel", { { 2, 3, 3, 4 } }, "..... ..... ..... ..n.. ..... ....." },
        { "the right column", { { 4, 0, 5, 6 } }, "....n ....n ....n ....n ....n ....n" },
        { "clamped", { { -5, -5, 1, 1 }, { 4, 5, 40, 40 }, { 9, 0, 20, 3 } },
            "n.... ..... ..... ..... ..... ....n" },
        { "empty", { { 3, 3, 3, 5 }, { 4, 1, 2, 3 }, { 1, 4, 3, 4 } },
            "..... ..... ..... ..... ..... ....." },
        { "none", {}, "..... ..... ..... ..... ..... ....." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        paintPattern();
        ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        ASSERT_EQ(layer.presentedImage(), pattern);
        paintNew();
        // Rectangles given, none of them: a null pointer would ask for all.
        const Rect none {};
        const Rect* rects = c.rects.empty() ? &none : c.rects.data();
        ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER, rects, int32_t(c.rects.size())));
        EXPECT_EQ(picture(), c.read);
    }
    const std::string allNew = "nnnnn nnnnn nnnnn nnnnn nnnnn nnnnn";
    paintPattern();
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    paintNew();
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER, nullptr, 3));
    EXPECT_EQ(picture(), allNew) << "rectangles null: whole";

    // New storage: the kept image is not this storage's, so it is read whole.
    paintPattern();
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &layer));
    paintNew();
    const Rect one { 0, 0, 1, 1 };
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER, &one, 1));
    EXPECT_EQ(picture(), allNew) << "after new storage";
}

// Every pixel read back is the word the renderbuffer holds there, 0xAARRGGBB
// with red and blue apart, upright: whole presents of even and odd row
// counts (the middle row stays in place), widths either side of the four
// pixels the conversion takes at a time, and whole rows and narrower
// rectangles read over the kept image.
TEST_F(EAGLContextTest, AReadBackKeepsEachPixelsWordInItsPlace)
{
    std::unique_ptr<EAGLContext> context = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(EAGLContext::setCurrentContext(context.get()));
    using Rect = EAGLContext::Rect;
    const struct {
        int32_t width;
        int32_t height;
        Rect rect;
    } cases[] = {
        { 1, 1, { 0, 0, 1, 1 } },
        { 3, 2, { 0, 1, 3, 2 } },
        { 5, 3, { 0, 0, 5, 3 } },
        { 9, 7, { 0, 2, 9, 5 } },
        { 9, 7, { 1, 1, 8, 6 } },
        { 4, 6, { 2, 0, 4, 5 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EAGLLayer layer(c.width, c.height);
        const BoundRenderbuffer target;
        ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &layer));
        gl().glViewport(0, 0, c.width, c.height);
        // Each pixel cleared to components that 8 bits hold exactly, red
        // and blue never alike; `from` moves them so a second present
        // changes every pixel.
        const auto expected = [&](int32_t x, int32_t y, uint32_t from) {
            const uint32_t red = from + uint32_t(x) * 16 + 1;
            const uint32_t blue = 200 - from - uint32_t(y) * 16;
            return 0xFF000000u | red << 16 | (uint32_t(x + y) * 8) << 8 | blue;
        };
        const auto paint = [&](uint32_t from) {
            gl().glEnable(GL_SCISSOR_TEST);
            for (int32_t y = 0; y < c.height; ++y)
                for (int32_t x = 0; x < c.width; ++x) {
                    const uint32_t word = expected(x, y, from);
                    // GL's rows from the bottom; the image's from the top.
                    gl().glScissor(x, c.height - 1 - y, 1, 1);
                    gl().glClearColor(GLfloat(word >> 16 & 0xFF) / 255, GLfloat(word >> 8 & 0xFF) / 255,
                        GLfloat(word & 0xFF) / 255, 1);
                    gl().glClear(GL_COLOR_BUFFER_BIT);
                }
            gl().glDisable(GL_SCISSOR_TEST);
        };
        paint(0);
        ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        ASSERT_EQ(layer.presentedImage().size(), size_t(c.width) * size_t(c.height));
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(layer.presentedImage()[size_t(y) * size_t(c.width) + size_t(x)], expected(x, y, 0))
                    << "whole, at " << x << ", " << y;
        paint(20);
        ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER, &c.rect, 1));
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                const bool inside
                    = x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
                ASSERT_EQ(layer.presentedImage()[size_t(y) * size_t(c.width) + size_t(x)],
                    expected(x, y, inside ? 20 : 0))
                    << "the rectangle's present, at " << x << ", " << y;
            }
    }
}

} // namespace
