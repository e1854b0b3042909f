// render/3d/kgal/tests/KGALPixelsTest.cpp: translated programs drawn by the
// system's driver into a 4 x 4 target, each pixel equal to the same
// arithmetic done here (within 1 per channel): the vertex program passes
// two fixed attribute vectors on as varyings, the fragment program applies
// one opcode to them.
#include "platform/ios/gl/EAGLContext.h"
#include "render/3d/kgal/KGALTranslator.h"
#include "render/3d/kgal/tests/KGALTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

using Vec4 = std::array<float, 4>;

// Every component is above zero, so the division, the logarithm and the power below stay finite.
// Only x has kA below kB, so sge gives 0, 1, 1, 1 and slt gives 1, 0, 0, 0; no component is equal
// in both, so sne gives 1 throughout.
constexpr Vec4 kA = { 0.25f, 0.5f, 0.75f, 1.0f };
constexpr Vec4 kB = { 0.5f, 0.25f, 0.125f, 0.75f };
// Uploaded as the fragment program's c0. The z of 2 takes the mul case past the target's range:
// 0.75 * 2 = 1.5, which is compared as 1.
constexpr Vec4 kC0 = { 0.5f, 0.5f, 2.0f, 1.0f };
constexpr int32_t kSide = 4;

// Applies f to each component pair, kA's value first and kB's second. The order is fixed, so a
// case that reads v1 before v0, such as div, has to swap the two inside its own function.
Vec4 each(const std::function<float(float, float)>& f)
{
    Vec4 out {};
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = f(kA[size_t(i)], kB[size_t(i)]);
    return out;
}

float dot(int n, const Vec4& a, const Vec4& b)
{
    float sum = 0;
    for (int i = 0; i < n; ++i)
        sum += a[size_t(i)] * b[size_t(i)];
    return sum;
}

// Holds one ES 2 context and one small renderbuffer for a whole test; draw() can run many times on
// them because it clears the target and sets its own attributes and uniforms each time.
class KGALPixelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Through the builder, as the 3D back end reaches the translation.
        kgal::installKGALTranslation();
        m_context = EAGLContext::create(EAGLContext::kAPI2);
        ASSERT_NE(m_context, nullptr);
        // The GL calls below act on the current context, so this has to come before them.
        ASSERT_TRUE(EAGLContext::setCurrentContext(m_context.get()));
        gl().glGenFramebuffers(1, &m_framebuffer);
        gl().glGenRenderbuffers(1, &m_renderbuffer);
        gl().glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        // Eight bits a channel, so one step in the pixels read back is 1/255.
        gl().glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kSide, kSide);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffer);
        // Drawing to an incomplete framebuffer is a GL error and leaves no pixels to compare, so
        // the test stops here instead.
        ASSERT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    }
    void TearDown() override
    {
        // The GL objects are deleted while their context is still current; the context itself goes
        // later, with the fixture.
        gl().glDeleteFramebuffers(1, &m_framebuffer);
        gl().glDeleteRenderbuffers(1, &m_renderbuffer);
        EAGLContext::setCurrentContext(nullptr);
    }

    // The 16 pixels the fragment program draws over the whole target.
    std::vector<uint8_t> draw(const std::string& fragment)
    {
        GLSLProgramBuilder builder;
        // Both stages go into one builder, to be linked as a pair. The vertex program takes its
        // position from a0 and hands a1 and a2 on, so v0 carries kA and v1 carries kB.
        for (const std::string& text :
            { std::string("vertex 1\nmov o0, a0\nmov v0, a1\nmov v1, a2\n"), fragment }) {
            const std::vector<uint8_t> bytes = kgaltest::program(text);
            kgal::KGALProgramUsage usage;
            kgal::analyzeProgram(bytes.data(), bytes.size(), usage);
            // Byte 6 of the program names its stage, 0 for vertex and 1 for fragment.
            EXPECT_TRUE(builder.translateKGALDefault(bytes[6], bytes.data(), bytes.size(), usage));
        }
        std::unique_ptr<GLSLProgram> program = builder.link();
        // The empty vector returned here fails the caller's size check, so a refused program is
        // reported with the driver's log and no pixel is indexed.
        if (!program) {
            ADD_FAILURE() << builder.diagnosticText();
            return {};
        }
        program->use();
        const std::vector<GLint>& table = program->kgalUniforms();
        // The translated vertex program multiplies the position's y by yflip. A uniform is 0 until
        // it is set, which would flatten both triangles to a line and leave nothing drawn; 1 keeps
        // y as given.
        gl().glUniform1f(table[453], 1.0f);
        // Entry 2 is the location of the fragment c0, and is negative for the programs that do not
        // read it.
        if (table[2] >= 0)
            gl().glUniform4fv(table[2], 1, kC0.data());
        // Two triangles over the clip space; the attributes are the same at
        // every corner.
        const float corners[]
            = { -1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1, 1, 1, 0, 1, -1, 1, 0, 1 };
        // Six corners of four floats each, filled below with the same vector, so that
        // interpolation gives that vector at every pixel.
        std::vector<float> a(24), b(24);
        for (int v = 0; v < 6; ++v)
            for (int i = 0; i < 4; ++i) {
                a[size_t(v * 4 + i)] = kA[size_t(i)];
                b[size_t(v * 4 + i)] = kB[size_t(i)];
            }
        const float* attributes[] = { corners, a.data(), b.data() };
        // With no buffer bound, the pointers below are addresses in this function's own arrays. GL
        // reads them at the draw call, so the arrays have to live until then.
        gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Index n feeds register an: corners to a0, kA to a1, kB to a2.
        for (GLuint index = 0; index < 3; ++index) {
            gl().glEnableVertexAttribArray(index);
            gl().glVertexAttribPointer(index, 4, GL_FLOAT, GL_FALSE, 0, attributes[index]);
        }
        gl().glViewport(0, 0, kSide, kSide);
        gl().glClearColor(0, 0, 0, 0);
        // The zeros stay wherever the fragment program discards, which is what the last case
        // expects.
        gl().glClear(GL_COLOR_BUFFER_BIT);
        // The corners have z 0 and w 1, and the vertex program ends with z * 2 - w, so they land
        // at -1: on the near plane, which is not clipped away.
        gl().glDrawArrays(GL_TRIANGLES, 0, 6);
        for (GLuint index = 0; index < 3; ++index)
            gl().glDisableVertexAttribArray(index);
        // 4 * 4 pixels of 4 bytes, 64 in all. A row is 16 bytes, a multiple of GL's default pack
        // alignment of 4, so there is no padding between rows.
        std::vector<uint8_t> rgba(size_t(kSide * kSide * 4));
        gl().glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        program->unuse();
        return rgba;
    }

    std::unique_ptr<EAGLContext> m_context;
    GLuint m_framebuffer = 0;
    GLuint m_renderbuffer = 0;
};

TEST_F(KGALPixelsTest, EachOpcodeDrawsWhatTheSameArithmeticGives)
{
    // The clear colour. In the last case t0.x is 0.25 - 0.5 = -0.25 and kil drops the pixel; in
    // the one before, v0.x is 0.25 and the pixel is kept.
    const Vec4 kNone = { 0, 0, 0, 0 };
    const struct {
        const char* fragment;
        Vec4 expected;
    } cases[] = {
        { "mov o0, v0", kA },
        { "add o0, v0, v1", each([](float a, float b) { return a + b; }) },
        { "sub o0, v0, v1", each([](float a, float b) { return a - b; }) },
        { "mul o0, v0, c0", { kA[0] * kC0[0], kA[1] * kC0[1], kA[2] * kC0[2], kA[3] * kC0[3] } },
        { "div o0, v1, v0", each([](float a, float b) { return b / a; }) },
        { "min o0, v0, v1", each([](float a, float b) { return std::min(a, b); }) },
        { "max o0, v0, v1", each([](float a, float b) { return std::max(a, b); }) },
        { "add t0, v0, v0\nfrc o0, t0", each([](float a, float) { return (a + a) - std::floor(a + a); }) },
        { "sqt t0, v1\nmov o0, t0", each([](float, float b) { return std::sqrt(b); }) },
        { "add t0, v0, v0\nrcp t1, t0\nmov o0, t1", each([](float a, float) { return 1 / (a + a); }) },
        { "pow o0, v0, v1", each([](float a, float b) { return std::pow(a, b); }) },
        { "add t0, v0, v0\nlog o0, t0", each([](float a, float) { return std::log2(a + a); }) },
        { "neg t0, v1\nexp o0, t0", each([](float, float b) { return std::exp2(-b); }) },
        { "sin o0, v0", each([](float a, float) { return std::sin(a); }) },
        { "cos o0, v1", each([](float, float b) { return std::cos(b); }) },
        { "dp3 o0, v0, v1", { dot(3, kA, kB), dot(3, kA, kB), dot(3, kA, kB), dot(3, kA, kB) } },
        { "dp4 t0, v0, v1\nmul o0, t0, v1", each([](float, float b) { return dot(4, kA, kB) * b; }) },
        { "sub t0, v1, v0\nabs o0, t0", each([](float a, float b) { return std::fabs(b - a); }) },
        { "add t0, v0, v1\nsat o0, t0", each([](float a, float b) { return std::min(a + b, 1.0f); }) },
        { "sge o0, v0, v1", each([](float a, float b) { return a >= b ? 1.0f : 0.0f; }) },
        { "slt o0, v0, v1", each([](float a, float b) { return a < b ? 1.0f : 0.0f; }) },
        { "seq o0, v0, v0", { 1, 1, 1, 1 } },
        { "sne o0, v0, v1", { 1, 1, 1, 1 } },
        { "nrm t0.xyz, v0\nmov t0.w, v1\nmov o0, t0",
            { kA[0] / std::sqrt(dot(3, kA, kA)), kA[1] / std::sqrt(dot(3, kA, kA)),
                kA[2] / std::sqrt(dot(3, kA, kA)), kB[3] } },
        { "kil v0.x\nmov o0, v0", kA },
        { "sub t0, v0, v1\nkil t0.x\nmov o0, v0", kNone },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        const std::vector<uint8_t> rgba = draw(std::string("fragment 1\n") + c.fragment + "\n");
        // Also catches the empty result of a failed link before the loops below index into it.
        ASSERT_EQ(rgba.size(), size_t(kSide * kSide * 4));
        for (int channel = 0; channel < 4; ++channel) {
            // The target stores 0 to 1 only, so the expected value is cut the same way: sub gives
            // -0.25 in x and is compared as 0, add gives 1.75 in w and is compared as 1.
            const float value = std::clamp(c.expected[size_t(channel)], 0.0f, 1.0f);
            // For dp3, 0.34375 * 255 = 87.66 rounds to 88, and 87 to 89 pass.
            const int expected = int(std::lround(value * 255));
            for (int pixel = 0; pixel < kSide * kSide; ++pixel)
                ASSERT_NEAR(int(rgba[size_t(pixel * 4 + channel)]), expected, 1)
                    << "channel " << channel << " pixel " << pixel;
        }
    }
}

} // namespace
