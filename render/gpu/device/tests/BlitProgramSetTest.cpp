// Blit programs: which kinds have programs, the shared sampler counts,
// the caches after forgetGL and releaseGL (on the faked table), and the
// pixels each family of programs draws (on the system's driver).
#include "render/gpu/device/BlitProgramSet.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLTestTables.h"
#include "render/gpu/device/GLHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

bool hasText(int32_t kind)
{
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
    case 12:
    case 13:
    case 14:
        return true;
    default:
        return false;
    }
}

TEST(BlitProgramSetTest, KindsWithoutTextMakeNoGLCall)
{
    GLFakeDevice fake;
    BlitProgramSet set;
    GLCallRecorder calls;
    for (int32_t kind : { 5, 6, 7, 8, 10, 11, 15, -1, 16 })
        EXPECT_EQ(set.ensureProgram(kind), 0u) << kind;
    for (int32_t c = 0; c < int32_t(GLCall::kCount); ++c)
        EXPECT_EQ(calls.count(GLCall(c)), 0) << GLEntryPoints::nameOf(GLCall(c));
}

TEST(BlitProgramSetTest, PlainKindsShareSamplerCountsNotPrograms)
{
    GLFakeDevice fake;
    BlitProgramSet set;
    const GLuint three = set.ensureProgram(3);
    ASSERT_NE(three, 0u);
    EXPECT_EQ(set.samplerCounts[0], 1);
    EXPECT_EQ(set.samplerCounts[3], 1);
    EXPECT_EQ(set.samplerCounts[4], 1);
    EXPECT_EQ(set.programs[0], 0u);
    EXPECT_EQ(set.programs[4], 0u);
    EXPECT_EQ(set.ensureProgram(3), three);
    const GLuint zero = set.ensureProgram(0);
    EXPECT_NE(zero, 0u);
    EXPECT_NE(zero, three);
    ASSERT_NE(set.ensureProgram(12), 0u);
    EXPECT_EQ(set.samplerCounts[12], 3);

    // A program that does not link is not kept, and is tried again.
    fake.linkStatus = GL_FALSE;
    GLCallRecorder calls;
    EXPECT_EQ(set.ensureProgram(9), 0u);
    EXPECT_EQ(set.ensureProgram(9), 0u);
    EXPECT_EQ(calls.count(GLCall::glLinkProgram), 2);
    fake.linkStatus = GL_TRUE;
    set.releaseGL();
    EXPECT_EQ(fake.liveNames(), 0u);
}

TEST(BlitProgramSetTest, ForgetCompilesAgainReleaseResetsEveryCache)
{
    GLFakeDevice fake;
    BlitProgramSet set;
    const float projection[4] = { 1, 1, 0, 0 };
    const BlitVertex vertices[4] = {};
    BlitColourMatrix matrix;
    matrix.values[0] = 1;
    drawBlitQuad(set, projection, vertices, &matrix, false, 13, 0);
    const GLuint first = set.programs[13];
    ASSERT_NE(first, 0u);
    EXPECT_GE(set.projLocations[13], 0);

    // Lost context: the old name is forgotten, not deleted.
    GLCallRecorder calls;
    EXPECT_TRUE(set.forgetGL());
    EXPECT_EQ(set.programs[13], 0u);
    EXPECT_EQ(calls.count(GLCall::glDeleteProgram), 0);
    drawBlitQuad(set, projection, vertices, &matrix, false, 13, 0);
    EXPECT_NE(set.programs[13], 0u);
    EXPECT_NE(set.programs[13], first);
    // The new program gets its uniforms, though they equal the old ones.
    EXPECT_EQ(calls.count(GLCall::glUniform4fv), 1);
    EXPECT_EQ(calls.count(GLCall::glUniformMatrix4fv), 1);

    set.releaseGL();
    EXPECT_EQ(calls.count(GLCall::glDeleteProgram), 1);
    for (int32_t k = 0; k < BlitProgramSet::kKinds; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(set.programs[k], 0u);
        EXPECT_EQ(set.posLocations[k], -2);
        EXPECT_EQ(set.tex0Locations[k], -2);
        EXPECT_EQ(set.projLocations[k], -2);
        EXPECT_EQ(set.matLocations[k], -2);
        EXPECT_EQ(set.lastSamplerValues[k], -2);
        for (GLint location : set.samplerLocations[k])
            EXPECT_EQ(location, -2);
        EXPECT_EQ(set.cachedProjections[k][0], 0.0f);
        EXPECT_EQ(set.cachedMatrices[k][0], 0.0f);
    }
}

// --- On the driver -------------------------------------------------------------------------

class BlitProgramDriverTest : public ::testing::Test {
protected:
    static constexpr int32_t kSize = 4;

    void SetUp() override
    {
        m_context = EAGLContext::create(EAGLContext::kAPI3);
        ASSERT_NE(m_context, nullptr);
        ASSERT_TRUE(EAGLContext::setCurrentContext(m_context.get()));
        gl().glGenTextures(1, &m_target);
        gl().glBindTexture(GL_TEXTURE_2D, m_target);
        gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl().glGenFramebuffers(1, &m_framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_target, 0);
        ASSERT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl().glViewport(0, 0, kSize, kSize);
    }
    void TearDown() override
    {
        m_set.releaseGL();
        gl().glDeleteFramebuffers(1, &m_framebuffer);
        gl().glDeleteTextures(1, &m_target);
        for (GLuint texture : m_sources)
            gl().glDeleteTextures(1, &texture);
        EAGLContext::setCurrentContext(nullptr);
    }
    // A 1 x 1 texture of the given format on unit.
    void source(int32_t unit, GLenum format, std::vector<uint8_t> texel)
    {
        GLuint texture = 0;
        gl().glGenTextures(1, &texture);
        m_sources.push_back(texture);
        gl().glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        gl().glBindTexture(GL_TEXTURE_2D, texture);
        gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl().glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), 1, 1, 0, format, GL_UNSIGNED_BYTE, texel.data());
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl().glActiveTexture(GL_TEXTURE0);
    }
    // Draws the whole target with kind and reads its centre.
    std::vector<int> draw(int32_t kind, const BlitColourMatrix* matrix, float luma)
    {
        const float s = float(kSize);
        const float projection[4] = { 2 / s, 2 / s, -1, -1 };
        const BlitVertex vertices[4] = { { 0, 0, 0, 0 }, { s, 0, 1, 0 }, { 0, s, 0, 1 }, { s, s, 1, 1 } };
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl().glClearColor(0, 0, 0, 0);
        gl().glClear(GL_COLOR_BUFFER_BIT);
        drawBlitQuad(m_set, projection, vertices, matrix, false, kind, luma);
        uint8_t pixel[4] = {};
        gl().glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return { pixel[0], pixel[1], pixel[2], pixel[3] };
    }
    static void expectNear(const std::vector<int>& got, const std::vector<int>& expected)
    {
        for (size_t i = 0; i < 4; ++i)
            EXPECT_LE(std::abs(got[i] - expected[i]), 3)
                << "channel " << i << ": " << got[i] << " vs " << expected[i];
    }

    BlitProgramSet m_set;

private:
    std::unique_ptr<EAGLContext> m_context;
    GLuint m_target = 0;
    GLuint m_framebuffer = 0;
    std::vector<GLuint> m_sources;
};

TEST_F(BlitProgramDriverTest, EveryKindCompilesOrYieldsZero)
{
    for (int32_t kind = 0; kind < BlitProgramSet::kKinds; ++kind) {
        SCOPED_TRACE(kind);
        const GLuint program = m_set.ensureProgram(kind);
        // The rectangle and external-image kinds depend on the driver;
        // the others are plain GLSL ES and must link.
        if (!hasText(kind)) {
            EXPECT_EQ(program, 0u);
        } else if (kind != 2 && kind != 14) {
            EXPECT_NE(program, 0u);
        }
    }
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BlitProgramDriverTest, QuadsDrawTheExpectedPixels)
{
    source(0, GL_RGBA, { 200, 100, 50, 255 });
    expectNear(draw(0, nullptr, 0), { 200, 100, 50, 255 });
    expectNear(draw(1, nullptr, 0), { 50, 100, 200, 255 }); // BGRA swizzle

    // Colour matrix on RGBA: (r, b, g) after the offsets (-luma/256,
    // -0.5, -0.5) weighted by the rows of the matrix; alpha becomes 0.
    source(0, GL_RGBA, { 204, 191, 64, 255 });
    BlitColourMatrix swap;
    swap.values[0] = 1; // red   = r
    swap.values[5] = 2; // green = 2 (g - 0.5)
    swap.values[7] = -2; // blue  = -2 (b - 0.5)
    expectNear(draw(13, &swap, 0), { 204, 128, 128, 0 });
    expectNear(draw(13, &swap, 51.2f), { 153, 128, 128, 0 }); // red less 0.2

    // Two-plane YUV: luma in s0's red, U and V in s1's luminance and alpha.
    source(0, GL_RGBA, { 128, 0, 0, 255 });
    source(1, GL_LUMINANCE_ALPHA, { 128, 192 });
    BlitColourMatrix yuv; // rows over (Y, V, U)
    const float rows[9] = { 1, 1.402f, 0, 1, -0.714f, -0.344f, 1, 0, 1.772f };
    std::copy(rows, rows + 9, yuv.values);
    expectNear(draw(9, &yuv, 0), { 218, 82, 128, 0 });
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
