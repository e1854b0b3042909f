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

std::vector<uint8_t> assembled(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(kgal::assembleKGAL(text, bytes, error)) << error;
    return bytes;
}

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
        GLContext3D context(new Stage3DGLDevice(nullptr), -1);
        ASSERT_TRUE(context.init());
        auto* program = static_cast<GLProgram3D*>(context.createProgram());
        kgal::KGALValidationResult result;
        ASSERT_TRUE(upload(*program, assembled("fragment 1\nmov o0, v0\n"), result)) << result.stringArgument;
        EXPECT_TRUE(program->isAllocated());
        EXPECT_TRUE(program->isValid());
        // Reads a varying the vertex program never writes: no program.
        kgal::KGALValidationResult refused;
        EXPECT_FALSE(upload(*program, assembled("fragment 1\nmov o0, v1\n"), refused));
        EXPECT_FALSE(program->isAllocated());
        EXPECT_NE(refused.id, 0);
        EXPECT_NE(refused.id, GLProgram3D::kNativeCompileError);
        program->release();
    }
    EAGLContext::setCurrentContext(nullptr);
}

TEST(GLProgram3DTest, ARefusedLinkIsTheNativeCompileErrorWithTheLog)
{
    kgal::installKGALTranslation();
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
    EXPECT_FALSE(upload(*program, assembled("fragment 1\nmov o0, v0\n"), result));
    EXPECT_EQ(result.id, GLProgram3D::kNativeCompileError);
    EXPECT_EQ(result.kind, kgal::kTextOnly);
    EXPECT_FALSE(program->isAllocated());
    program->release();
}
