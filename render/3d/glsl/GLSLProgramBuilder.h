// render/3d/glsl/GLSLProgramBuilder.h
//
// GLSLProgramBuilder: collects a vertex and a fragment shader, each as a
// declarations text and a body text, with the attribute bindings and the
// sampler units, and links them into a GLSLProgram. Each assembled section
// becomes: declarations, "void main() {\n", body, "}". A short-lived object:
// made, filled, linked, dropped.
#pragma once

#include "render/3d/glsl/GLSLProgram.h"
#include "render/3d/glsl/ShaderProgramBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GLSLProgramBuilder : public ShaderProgramBuilder {
public:
    enum Section : int32_t { kVertex = 0, kFragment = 1 };
    // Longer attribute and sampler names are cut to this many characters.
    static constexpr size_t kMaxNameLength = 63;

    GLSLProgramBuilder() = default;
    ~GLSLProgramBuilder() override = default;

    void resetSections() override { reset(); }
    // Empties both sections' texts (their capacity stays) and marks them
    // empty.
    void reset();

    void addAttributeBinding(GLuint index, const char* name);
    // fragment 1: the fragment list; 0: the vertex list; others ignored.
    void addSamplerBinding(GLint unit, const char* name, int32_t fragment);
    // An empty section becomes assembled. A section index other than 0 or
    // 1 is ignored.
    void appendDeclarations(int32_t section, const char* text);
    void appendBody(int32_t section, const char* text);

    // The program, or null when a source does not compile or the program
    // does not link. Empties the binding lists either way.
    std::unique_ptr<GLSLProgram> link();

    // The source an assembled section gives ("" for an empty one).
    std::string sourceOf(int32_t section) const;

private:
    enum class Mode { kEmpty, kAssembled };
    struct SectionText {
        std::string declarations;
        std::string body;
        Mode mode = Mode::kEmpty;
    };
    struct SamplerBinding {
        GLint unit;
        std::string name;
    };

    SectionText* sectionAt(int32_t section);

    SectionText m_sections[2];
    std::vector<GLSLProgram::AttributeBinding> m_attributes;
    std::vector<SamplerBinding> m_fragmentSamplers;
    std::vector<SamplerBinding> m_vertexSamplers;
};
