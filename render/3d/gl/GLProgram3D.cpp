// render/3d/gl/GLProgram3D.cpp
#include "render/3d/gl/GLProgram3D.h"

#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/GLContextScope.h"
#include "render/3d/gl/Stage3DGLDevice.h"
#include "render/3d/glsl/GLSLProgram.h"
#include "render/3d/glsl/GLSLProgramBuilder.h"
#include "render/3d/glsl/NativeShaderLimits.h"
#include "render/3d/kgal/KGALProgramBuilder.h"

#include <string>

namespace {

// The limit check's refusal, kept in the upload's error record.
class UploadLimitReporter final : public Stage3DErrorReporter {
public:
    explicit UploadLimitReporter(kgal::KGALValidationResult& result)
        : m_result(result)
    {
    }
    void report(int32_t error, int32_t supported, int32_t detected, const char* programKind) override
    {
        kgal::setNativeLimitError(m_result, error, supported, detected, std::string(programKind) == "vertex");
    }

private:
    kgal::KGALValidationResult& m_result;
};

} // namespace

bool GLProgram3D::fitsNativeLimits(const uint8_t* vertexCode, size_t vertexLength,
    const uint8_t* fragmentCode, size_t fragmentLength, bool constrained,
    kgal::KGALValidationResult& result) const
{
    // The build rewrites and re-analyses what it reads: copies, so the
    // GLSL translation and the draws see what validation found.
    kgal::KGALProgramUsage vertex = vertexUsage;
    kgal::KGALProgramUsage fragment = fragmentUsage;
    kgal::KGALProgramBuilder builder(constrained);
    UploadLimitReporter reporter(result);
    // A program the build cannot express is not held to the limits.
    if (!builder.build(0, vertexCode, vertexLength, vertex))
        return true;
    if (!checkNativeShaderLimits(builder.stats(), reporter, false))
        return false;
    if (!builder.build(1, fragmentCode, fragmentLength, fragment))
        return true;
    return checkNativeShaderLimits(builder.stats(), reporter, true);
}

GLProgram3D::GLProgram3D(GLContext3D* context)
    : Program3DResource(context)
{
}

GLProgram3D::~GLProgram3D()
{
    releaseLinked();
}

void GLProgram3D::orphan()
{
    releaseLinked();
    Program3DResource::orphan();
}

void GLProgram3D::releaseLinked()
{
    if (!m_linked)
        return;
    auto* context = static_cast<GLContext3D*>(this->context());
    if (context) {
        // The program object deletes its GL program while the context is ours.
        GLContextScope scope(
            context->device(), GLContextOwnership::kResource, context, GLContextOwnership::kDraw, context);
        m_linked.reset();
    }
    m_linked.reset();
}

bool GLProgram3D::upload(const uint8_t* vertexCode, size_t vertexLength, const uint8_t* fragmentCode,
    size_t fragmentLength, tvmplus::Toplevel*, kgal::KGALValidationResult& result)
{
    releaseLinked();
    setValid(false);
    auto* context = static_cast<GLContext3D*>(this->context());
    if (!context)
        return false;
    GLContextScope scope(
        context->device(), GLContextOwnership::kResource, context, GLContextOwnership::kDraw, context);
    if (scope.beginFailed())
        return false;
    if (!validateAndAnalyze(
            fragmentCode, fragmentLength, vertexCode, vertexLength, context->programShaderLevel(), result))
        return false;
    // The two smallest profiles hold programs to the native limits of
    // their shader models, so content is refused alike everywhere.
    const int32_t profile = context->profile();
    if ((profile == 0 || profile == 1)
        && !fitsNativeLimits(vertexCode, vertexLength, fragmentCode, fragmentLength, profile == 0, result))
        return false;
    auto text = [](GLenum name) {
        const char* s = reinterpret_cast<const char*>(gl().glGetString(name));
        return std::string(s ? s : "");
    };
    const std::string vendor = text(GL_VENDOR);
    const std::string renderer = text(GL_RENDERER);
    // Colour and alpha in two textures (never chosen here, but the
    // translation asks).
    const bool alphaTextures = (context->compressedFormatMask() & 0x20) != 0;
    GLSLProgramBuilder builder;
    const bool translated
        = builder.translateKGAL(GLSLProgramBuilder::kVertex, vertexCode, vertexLength, vertexUsage,
              vendor.c_str(), renderer.c_str(), alphaTextures, context->majorVersion())
        && builder.translateKGAL(GLSLProgramBuilder::kFragment, fragmentCode, fragmentLength, fragmentUsage,
            vendor.c_str(), renderer.c_str(), alphaTextures, context->majorVersion());
    if (translated)
        m_linked = builder.link();
    // Linking made the new program current behind the draw path's back.
    context->stateCache().program = -1;
    if (!m_linked) {
        kgal::setNativeCompileError(result, kNativeCompileError, builder.diagnosticText());
        return false;
    }
    setValid(true);
    return true;
}
