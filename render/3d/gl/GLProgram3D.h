// render/3d/gl/GLProgram3D.h
//
// GLProgram3D: the GL half of a Program3D. An upload validates the pair
// (the core's check), holds it to the native limits on the two smallest
// profiles, has both programs translated to GLSL and linked; a
// failed compile or link is reported as the native compile error with the
// driver's log. The linked program replaces the previous one only on
// success; a failed upload leaves the program without one.
#pragma once

#include "render/3d/core/Program3DResource.h"

#include <memory>

class GLContext3D;
class GLSLProgram;

class GLProgram3D final : public Program3DResource {
public:
    static constexpr int32_t kNativeCompileError = 3614;

    explicit GLProgram3D(GLContext3D* context);
    ~GLProgram3D() override;

    bool isAllocated() const { return m_linked != nullptr; }
    bool upload(const uint8_t* vertexCode, size_t vertexLength, const uint8_t* fragmentCode,
        size_t fragmentLength, tvmplus::Toplevel* toplevel, kgal::KGALValidationResult& result) override;
    void orphan() override;
    GLSLProgram* linkedProgram() const { return m_linked.get(); }

private:
    void releaseLinked();
    // False (the error in result) when a program exceeds a native limit.
    bool fitsNativeLimits(const uint8_t* vertexCode, size_t vertexLength, const uint8_t* fragmentCode,
        size_t fragmentLength, bool constrained, kgal::KGALValidationResult& result) const;

    std::unique_ptr<GLSLProgram> m_linked;
};
