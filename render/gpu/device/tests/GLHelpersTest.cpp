// The GL helpers: the extension match, the error drain's one report per
// player, the render texture's sizes and the quad draw's uniform caches.
#include "render/gpu/device/GLHelpers.h"
#include "platform/ios/gl/GLTestTables.h"
#include "player/core/CorePlayer.h"
#include "render/gpu/device/BlitProgramSet.h"
#include "render/gpu/device/GLRenderTexture.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(GLHelpersTest, ExtensionNamesMatchOnTheirEnd)
{
    const char* const list = "GL_EXT_blend_minmax GL_OES_depth24 GL_EXT_discard_framebuffer";
    const struct {
        const char* list;
        const char* name;
        bool found;
    } cases[] = {
        { list, "GL_EXT_blend_minmax", true }, // followed by a blank
        { list, "GL_EXT_discard_framebuffer", true }, // ends the list
        { list, "GL_OES_depth", false }, // the start of a longer entry
        { list, "GL_OES_depth24 GL", false }, // runs into the next entry
        { list, "depth24", true }, // the start is not examined
        { list, "", true }, // the list has a blank
        { "GL_OES_depth24", "", true }, // the empty name ends the list
        { "", "GL_OES_depth24", false }, { nullptr, "GL_OES_depth24", false }, { list, nullptr, false },
        { "GL_OES_depth GL_OES_depth24", "GL_OES_depth24", true },
        { "GL_OES_depth24x GL_OES_depth24", "GL_OES_depth24", true }, // a later occurrence counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(hasGLExtension(c.list, c.name), c.found) << (c.list ? c.list : "(null)");
    }
}

TEST(GLHelpersTest, ErrorDrainReportsOutOfMemoryOncePerPlayer)
{
    VHgc::CollectorHost host;
    auto player = std::make_unique<CorePlayer>(host.gc());
    GLFakeDevice fake;

    fake.errors = { GL_INVALID_ENUM, GL_OUT_OF_MEMORY, GL_INVALID_VALUE };
    EXPECT_EQ(drainGLErrors(nullptr), GLenum(GL_INVALID_VALUE));
    EXPECT_TRUE(fake.errors.empty());
    EXPECT_FALSE(player->gpuOutOfMemoryFlag());
    EXPECT_TRUE(isGLErrorFree());

    fake.errors = { GL_OUT_OF_MEMORY, GL_OUT_OF_MEMORY };
    EXPECT_EQ(drainGLErrors(player.get()), GLenum(GL_OUT_OF_MEMORY));
    EXPECT_TRUE(player->gpuOutOfMemoryFlag());
    EXPECT_TRUE(player->outOfMemoryAbortRequested());

    // Once reported, the report is not made again: another player's is.
    auto other = std::make_unique<CorePlayer>(host.gc());
    fake.errors = { GL_OUT_OF_MEMORY };
    EXPECT_EQ(drainGLErrors(other.get()), GLenum(GL_OUT_OF_MEMORY));
    EXPECT_TRUE(other->outOfMemoryAbortRequested());
    fake.errors = { GL_OUT_OF_MEMORY };
    drainGLErrors(player.get());
    EXPECT_TRUE(player->gpuOutOfMemoryFlag());
}

class RenderTextureTest : public ::testing::Test {
protected:
    GLFakeDevice fake;
    GLRenderTexture target;
};

TEST_F(RenderTextureTest, SizesAreAlignedTo32AndKeptWhileTheyFit)
{
    // Clean: nothing to do.
    EXPECT_TRUE(drawIntoTexture(target, nullptr, 33, 1, 0, nullptr, 0, 1, 1));
    EXPECT_EQ(target.texture, 0u);

    target.dirty = true;
    ASSERT_TRUE(drawIntoTexture(target, nullptr, 33, 1, 0, nullptr, 0, 1, 1));
    ASSERT_EQ(fake.textureImages().size(), 1u);
    EXPECT_EQ(fake.textureImages()[0].width, 64);
    EXPECT_EQ(fake.textureImages()[0].height, 32);
    EXPECT_EQ(target.alignedWidth, 64);
    EXPECT_EQ(target.alignedHeight, 32);
    EXPECT_FALSE(target.dirty);
    EXPECT_NE(target.framebuffer, 0u);

    // The same size draws again into the same texture.
    target.dirty = true;
    ASSERT_TRUE(drawIntoTexture(target, nullptr, 33, 1, 0, nullptr, 0, 1, 1));
    EXPECT_EQ(fake.textureImages().size(), 1u);

    // A new size makes a new texture, and a new framebuffer holding it.
    const GLuint oldFramebuffer = target.framebuffer;
    target.dirty = true;
    ASSERT_TRUE(drawIntoTexture(target, nullptr, 65, 40, 0, nullptr, 0, 1, 1));
    ASSERT_EQ(fake.textureImages().size(), 2u);
    EXPECT_EQ(fake.textureImages()[1].width, 96);
    EXPECT_EQ(fake.textureImages()[1].height, 64);
    EXPECT_NE(target.framebuffer, oldFramebuffer);

    target.dirty = true;
    EXPECT_FALSE(drawIntoTexture(target, nullptr, 0, 10, 0, nullptr, 0, 1, 1));
    EXPECT_FALSE(target.dirty);

    target.releaseGL();
    EXPECT_EQ(target.texture, 0u);
    EXPECT_EQ(target.width, 0);
    EXPECT_EQ(fake.liveNames(), 0u);
}

TEST(BlitQuadTest, RepeatedDrawsUploadNoUniformAgain)
{
    GLFakeDevice fake;
    BlitProgramSet set;
    const float projection[4] = { 0.5f, -0.5f, -1, 1 };
    const BlitVertex vertices[4] = { { 0, 0, 0, 0 }, { 4, 0, 1, 0 }, { 0, 4, 0, 1 }, { 4, 4, 1, 1 } };
    BlitColourMatrix matrix;
    matrix.values[0] = matrix.values[4] = matrix.values[8] = 1;

    GLCallRecorder calls;
    drawBlitQuad(set, projection, vertices, &matrix, false, 13, 16);
    EXPECT_EQ(calls.count(GLCall::glUniform4fv), 1);
    EXPECT_EQ(calls.count(GLCall::glUniformMatrix4fv), 1);
    EXPECT_EQ(calls.count(GLCall::glUniform1i), 1);
    EXPECT_EQ(calls.count(GLCall::glDrawElements), 1);
    const int64_t lookups = calls.count(GLCall::glGetUniformLocation);

    drawBlitQuad(set, projection, vertices, &matrix, true, 13, 16);
    EXPECT_EQ(calls.count(GLCall::glUniform4fv), 1);
    EXPECT_EQ(calls.count(GLCall::glUniformMatrix4fv), 1);
    EXPECT_EQ(calls.count(GLCall::glUniform1i), 1);
    EXPECT_EQ(calls.count(GLCall::glGetUniformLocation), lookups);
    EXPECT_EQ(calls.count(GLCall::glDrawElements), 2);
    EXPECT_EQ(calls.count(GLCall::glLinkProgram), 1);

    // A changed value is uploaded, and only that one.
    matrix.values[15] = 2; // outside the nine, still part of the record
    drawBlitQuad(set, projection, vertices, &matrix, false, 13, 16);
    EXPECT_EQ(calls.count(GLCall::glUniform4fv), 1);
    EXPECT_EQ(calls.count(GLCall::glUniformMatrix4fv), 2);
    const float moved[4] = { 0.5f, -0.5f, -1, 0 };
    drawBlitQuad(set, moved, vertices, &matrix, false, 13, 16);
    EXPECT_EQ(calls.count(GLCall::glUniform4fv), 2);
    // The luma offset goes into the matrix: a new one alone uploads it.
    drawBlitQuad(set, moved, vertices, &matrix, false, 13, 32);
    EXPECT_EQ(calls.count(GLCall::glUniformMatrix4fv), 3);

    // A kind without a program draws nothing.
    drawBlitQuad(set, projection, vertices, nullptr, false, 5, 0);
    EXPECT_EQ(calls.count(GLCall::glDrawElements), 5);
}

} // namespace
