// Contexts over the system's driver, headless: each API can be made and
// refused, current contexts are per thread, and a layer's renderbuffer
// takes storage at the layer's size and keeps what was presented; a
// present of bands of rows reads back only those rows.
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/gl/GLTestTables.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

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
            GLuint framebuffer = 0;
            GLuint renderbuffer = 0;
            gl().glGenFramebuffers(1, &framebuffer);
            gl().glGenRenderbuffers(1, &renderbuffer);
            gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            gl().glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
            gl().glFramebufferRenderbuffer(
                GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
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
            EXPECT_EQ(GLuint(bound), framebuffer) << "the caller's binding is kept";
            gl().glDeleteRenderbuffers(1, &renderbuffer);
            gl().glDeleteFramebuffers(1, &framebuffer);
        }
    }
}

// Bands of a present: over the image the layer keeps, only their rows are
// read back, clamped, in any order; no bands read nothing, and a present
// without bands, or one after new storage, reads whole.
TEST_F(EAGLContextTest, APresentOfBandsReadsBackOnlyTheirRows)
{
    std::unique_ptr<EAGLContext> context = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(EAGLContext::setCurrentContext(context.get()));
    constexpr int32_t kHeight = 10;
    EAGLLayer layer(4, kHeight);
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glGenRenderbuffers(1, &renderbuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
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
    using Band = EAGLContext::RowBand;
    const struct {
        const char* name;
        std::vector<Band> bands;
        const char* read;
    } cases[] = {
        { "two bands", { { 1, 3 }, { 6, 7 } }, ".rr...r..." },
        { "in any order", { { 8, 10 }, { 0, 1 } }, "r.......rr" },
        { "overlapping", { { 2, 5 }, { 4, 6 } }, "..rrrr...." },
        { "clamped", { { -5, 1 }, { 9, 40 }, { 20, 30 } }, "r........r" },
        { "empty bands", { { 5, 5 }, { 7, 3 } }, ".........." },
        { "no bands", {}, ".........." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearTo(0, 1);
        ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        ASSERT_EQ(redRows(), "..........");
        clearTo(1, 0);
        // Bands given, none of them: a null pointer would ask for all.
        const Band none {};
        const Band* bands = c.bands.empty() ? &none : c.bands.data();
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
    const Band one { 0, 1 };
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER, &one, 1));
    EXPECT_EQ(redRows(), std::string(kHeight, 'r')) << "after new storage";
    gl().glDeleteRenderbuffers(1, &renderbuffer);
    gl().glDeleteFramebuffers(1, &framebuffer);
}

} // namespace
