// Program uploads: a valid pair translated and linked on the system's
// driver, a pair the core refuses, and a link the driver refuses reported
// as the native compile error with its log.
#include "render/3d/gl/GLProgram3D.h"

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLTestTables.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/Stage3DGLDevice.h"
#include "render/3d/kgal/KGALTranslator.h"
#include "render/3d/kgal/KGALValidationResult.h"
#include "tools/kgal/KGALAssembler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A failed assembly is a non-fatal failure here: the assembler's message is logged and whatever
// bytes it left are returned, so the calling test carries on and may fail again at the upload.
std::vector<uint8_t> assembled(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(kgal::assembleKGAL(text, bytes, error)) << error;
    return bytes;
}

// Assembled on the first call and kept for later ones. It writes v0 and no other varying, so a
// fragment program that reads v0 pairs with it and one that reads v1 does not.
const std::vector<uint8_t>& vertexProgram()
{
    static const std::vector<uint8_t> code = assembled("vertex 1\nmov o0, a0\nmov v0, a0\n");
    return code;
}

bool upload(GLProgram3D& program, const std::vector<uint8_t>& fragment, kgal::KGALValidationResult& result)
{
    return program.upload(
        vertexProgram().data(), vertexProgram().size(), fragment.data(), fragment.size(), nullptr, result);
}

} // namespace

TEST(GLProgram3DTest, LinksOnTheSystemDriverAndRefusesWhatTheCoreRefuses)
{
    kgal::installKGALTranslation();
    std::unique_ptr<EAGLContext> gles = EAGLContext::create(EAGLContext::kAPI2);
    if (!gles)
        GTEST_SKIP() << "no GL ES 2 driver";
    ASSERT_TRUE(EAGLContext::setCurrentContext(gles.get()));
    {
        // The inner block destroys this context while the EAGL context is still current; only
        // afterwards is the current context cleared, and gles goes last.
        GLContext3D context(new Stage3DGLDevice(nullptr), -1);
        ASSERT_TRUE(context.init());
        auto* program = static_cast<GLProgram3D*>(context.createProgram());
        kgal::KGALValidationResult result;
        ASSERT_TRUE(upload(*program, assembled("fragment 1\nmov o0, v0\n"), result)) << result.stringArgument;
        EXPECT_TRUE(program->isAllocated());
        EXPECT_TRUE(program->isValid());
        // Reads a varying the vertex program never writes: no program.
        kgal::KGALValidationResult refused;
        // The same object already holds the linked program from the upload above, so this also
        // shows that a refused upload leaves it without one.
        EXPECT_FALSE(upload(*program, assembled("fragment 1\nmov o0, v1\n"), refused));
        EXPECT_FALSE(program->isAllocated());
        EXPECT_NE(refused.id, 0);
        // Tells the two kinds of refusal apart: this id is kept for what the driver turns down,
        // and the pair here is turned down by the core.
        EXPECT_NE(refused.id, GLProgram3D::kNativeCompileError);
        program->release();
    }
    EAGLContext::setCurrentContext(nullptr);
}

TEST(GLProgram3DTest, ARefusedLinkIsTheNativeCompileErrorWithTheLog)
{
    kgal::installKGALTranslation();
    // Stands in for the driver, so this test needs no EAGL context and never skips. Its answers
    // are filled in before init() runs, and being declared first it outlives the context.
    GLFakeDevice fake;
    fake.version = "OpenGL ES 2.0 fake";
    fake.integers[GL_MAX_TEXTURE_SIZE] = 4096;
    fake.integers[GL_MAX_RENDERBUFFER_SIZE] = 4096;
    fake.integerLists[GL_MAX_VIEWPORT_DIMS] = { 4096, 4096 };
    fake.linkStatus = GL_FALSE;
    GLContext3D context(new Stage3DGLDevice(nullptr), -1);
    ASSERT_TRUE(context.init());
    auto* program = static_cast<GLProgram3D*>(context.createProgram());
    kgal::KGALValidationResult result;
    // The pair is the one that links in the test above, which leaves the fake's link status as the
    // cause of the failure.
    EXPECT_FALSE(upload(*program, assembled("fragment 1\nmov o0, v0\n"), result));
    EXPECT_EQ(result.id, GLProgram3D::kNativeCompileError);
    EXPECT_EQ(result.kind, kgal::kTextOnly);
    EXPECT_FALSE(program->isAllocated());
    program->release();
}

// A fragment program of 2401 native slots (60 sines of 40, one move): over the baseline
// profile's 2048, refused there before any GLSL is made; the standard
// profile builds it on the system's driver.
TEST(GLProgram3DTest, TheBaselineProfileHoldsProgramsToTheNativeLimits)
{
    kgal::installKGALTranslation();
    std::string text = "fragment 1\n";
    // Each sine overwrites t0, so only the slot count grows: 60 * 40 + 1 = 2401, which is 353 over
    // 2048.
    for (int i = 0; i < 60; ++i)
        text += "sin t0, v0\n";
    text += "mov o0, t0\n";
    const std::vector<uint8_t> fragment = assembled(text);
    const struct {
        const char* what;
        EAGLContext::API api;
        int32_t profile;
        // The expected result id, which also picks the outcome: 0 means the upload succeeds and
        // the program is allocated.
        int32_t error;
    } cases[] = {
        { "baseline", EAGLContext::kAPI2, 1, 3715 },
        { "standard", EAGLContext::kAPI3, 4, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<EAGLContext> gles = EAGLContext::create(c.api);
        // Skipping leaves the whole test, not just this case, but the cases before it have already
        // been checked.
        if (!gles)
            GTEST_SKIP() << "no GL ES driver for " << c.what;
        ASSERT_TRUE(EAGLContext::setCurrentContext(gles.get()));
        {
            GLContext3D context(new Stage3DGLDevice(nullptr), c.profile);
            ASSERT_TRUE(context.init());
            // The limit depends on the profile, so the upload means nothing unless the context
            // took the one asked for.
            ASSERT_EQ(context.profile(), c.profile);
            auto* program = static_cast<GLProgram3D*>(context.createProgram());
            kgal::KGALValidationResult result;
            EXPECT_EQ(upload(*program, fragment, result), c.error == 0) << result.stringArgument;
            EXPECT_EQ(result.id, c.error);
            EXPECT_EQ(program->isAllocated(), c.error == 0);
            if (c.error) {
                EXPECT_EQ(result.kind, kgal::kNativeLimit);
                // The arguments run stage, limit, then slots used.
                EXPECT_EQ(result.arguments(), (std::vector<std::string> { "fragment", "2048", "2401" }));
            }
            program->release();
        }
        // Cleared before gles is destroyed at the end of this pass; the next case makes its own
        // context current.
        EAGLContext::setCurrentContext(nullptr);
    }
}
