// The entry-point table: a recorder counts each call and passes it on to
// the table under it; a fake answers as the device it stands for; both
// give the old table back when they go.
#include "platform/ios/gl/GLTestTables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GLTablesTest, ARecorderCountsCallsAndPassesThemOnToTheFake)
{
    const GLEntryPoints* before = &gl();
    {
        GLFakeDevice fake;
        fake.integers[GL_MAX_TEXTURE_SIZE] = 4096;
        fake.errors = { GL_OUT_OF_MEMORY };
        GLCallRecorder recorder;
        GLuint names[2] = {};
        gl().glGenTextures(2, names);
        gl().glBindTexture(GL_TEXTURE_2D, names[1]);
        gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 32, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
        GLint limit = 0;
        gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        EXPECT_EQ(limit, 4096);
        EXPECT_EQ(gl().glGetError(), GLenum(GL_OUT_OF_MEMORY));
        EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_STREQ(reinterpret_cast<const char*>(gl().glGetString(GL_VERSION)), fake.version.c_str());
        gl().glFinish(); // not faked: the inert entry

        EXPECT_EQ(recorder.count(GLCall::glGenTextures), 1);
        EXPECT_EQ(recorder.count(GLCall::glGetError), 2);
        EXPECT_EQ(recorder.count(GLCall::glFinish), 1);
        EXPECT_EQ(recorder.count(GLCall::glDrawArrays), 0);
        ASSERT_EQ(fake.textureImages().size(), 1u);
        EXPECT_EQ(fake.textureImages()[0].texture, names[1]);
        EXPECT_EQ(fake.textureImages()[0].width, 64);
        EXPECT_EQ(fake.liveNames(), 2u);
        EXPECT_STREQ(GLEntryPoints::nameOf(GLCall::glTexImage2D), "glTexImage2D");
    }
    EXPECT_EQ(&gl(), before) << "the old table is back";
}

TEST(GLTablesTest, TheInertTableAnswersZero)
{
    const GLEntryPoints* old = setGLEntryPoints(&GLEntryPoints::inert());
    EXPECT_EQ(gl().glGetString(GL_VERSION), nullptr);
    EXPECT_EQ(gl().glGetError(), GLenum(0));
    EXPECT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(0));
    setGLEntryPoints(old);
}

} // namespace
