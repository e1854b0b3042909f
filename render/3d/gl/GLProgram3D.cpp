// render/3d/gl/GLProgram3D.cpp
#include "render/3d/gl/GLProgram3D.h"

#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/GLContextScope.h"
#include "render/3d/gl/Stage3DGLDevice.h"
#include "render/3d/glsl/GLSLProgram.h"
#include "render/3d/glsl/GLSLProgramBuilder.h"

#include <string>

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
