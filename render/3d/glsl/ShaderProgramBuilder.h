// render/3d/glsl/ShaderProgramBuilder.h
//
// ShaderProgramBuilder: the abstract base of the objects that turn shader
// text into GPU programs (the GLSL builder here; the 3D API's translators
// later). Only derived destructors may run: the base's is pure.
#pragma once

class ShaderProgramBuilder {
public:
    virtual ~ShaderProgramBuilder() = 0;

    ShaderProgramBuilder* self() { return this; }
    // Empties every section so the builder can be filled again.
    virtual void resetSections() = 0;

protected:
    ShaderProgramBuilder() = default;
};

inline ShaderProgramBuilder::~ShaderProgramBuilder() = default;
