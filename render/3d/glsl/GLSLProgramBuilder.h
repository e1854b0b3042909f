// render/3d/glsl/GLSLProgramBuilder.h
//
// GLSLProgramBuilder: collects a vertex and a fragment shader, each as a
// declarations text and a body text, with the attribute bindings and the
// sampler units, and links them into a GLSLProgram. Each assembled section
// becomes: declarations, "void main() {\n", body, "}". A short-lived object:
// made, filled, linked, dropped.
//
// A section the KGAL translation wrote is marked as such: linking it turns
// the program's location caching off (its names live in reused buffers) and
// builds the program's KGAL uniform table. The translation itself lives with
// the KGAL code above this folder and is reached through a hook it
// registers at start-up (setKGALTranslation); without one translateKGAL
// answers false.
#pragma once

#include "render/3d/glsl/GLSLProgram.h"
#include "render/3d/glsl/ShaderProgramBuilder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kgal {
struct KGALProgramUsage;
}

class GLSLProgramBuilder : public ShaderProgramBuilder {
public:
    enum Section : int32_t { kVertex = 0, kFragment = 1 };
    // What the vertex translation leaves for the fragment one.
    struct KGALSwitches {
        bool constantArray = false;
        bool multipleRenderTargets = false;
        bool adrenoNormalize = false;
    };
    using KGALTranslation = bool (*)(GLSLProgramBuilder& builder, int32_t shader, const uint8_t* program,
        size_t length, kgal::KGALProgramUsage& usage, const char* vendor, const char* renderer,
        bool alphaTextures, int32_t esLevel);
    static void setKGALTranslation(KGALTranslation translation);
    static KGALTranslation kgalTranslation();
    // Longer attribute and sampler names are cut to this many characters.
    static constexpr size_t kMaxNameLength = 63;

    GLSLProgramBuilder() = default;
    ~GLSLProgramBuilder() override = default;

    void resetSections() override { reset(); }
    // Empties both sections' texts (their capacity stays) and marks them
    // empty.
    void reset();

    struct SamplerBinding {
        GLint unit;
        std::string name;
    };

    void addAttributeBinding(GLuint index, const char* name);
    // fragment 1: the fragment list; 0: the vertex list; others ignored.
    void addSamplerBinding(GLint unit, const char* name, int32_t fragment);
    // The bindings the next link sets (fragment 1, vertex 0).
    const std::vector<SamplerBinding>& samplerBindings(int32_t fragment) const
    {
        return fragment == 1 ? m_fragmentSamplers : m_vertexSamplers;
    }
    // An empty section becomes assembled. A section index other than 0 or
    // 1 is ignored.
    void appendDeclarations(int32_t section, const char* text);
    void appendBody(int32_t section, const char* text);

    // The program, or null when a source does not compile or the program
    // does not link. Empties the binding lists either way.
    std::unique_ptr<GLSLProgram> link();

    // Writes a KGAL program into the shader's sections (0 vertex, 1
    // fragment); false when its rewriting fails or no translation is
    // installed. usage is replaced by the rewritten program's record.
    bool translateKGAL(int32_t shader, const uint8_t* program, size_t length, kgal::KGALProgramUsage& usage,
        const char* vendor, const char* renderer, bool alphaTextures, int32_t esLevel);
    // No vendor or renderer, no alpha textures, ES level 2.
    bool translateKGALDefault(
        int32_t shader, const uint8_t* program, size_t length, kgal::KGALProgramUsage& usage);
    // Marks a section as written by the KGAL translation.
    void markKGALSection(int32_t section);
    bool isKGALSection(int32_t section) const;
    KGALSwitches& kgalSwitches() { return m_switches; }

    // Values recorded by name for one of two lists (0 or 1; others are
    // ignored); link does not read them.
    struct NamedValue {
        int32_t value;
        std::string name;
    };
    void addNamedValue(int32_t value, const char* name, int32_t list);
    const std::vector<NamedValue>& namedValues(int32_t list) const
    {
        return m_namedValues[list == 1 ? 1 : 0];
    }
    // The text the 3D back end reports with a failed link: the driver's log
    // of the last link that failed.
    std::string& diagnosticText() { return m_diagnostic; }

    // The source an assembled section gives ("" for an empty one).
    std::string sourceOf(int32_t section) const;

private:
    enum class Mode { kEmpty, kAssembled, kKGAL };
    struct SectionText {
        std::string declarations;
        std::string body;
        Mode mode = Mode::kEmpty;
    };

    SectionText* sectionAt(int32_t section);

    SectionText m_sections[2];
    std::vector<GLSLProgram::AttributeBinding> m_attributes;
    std::vector<SamplerBinding> m_fragmentSamplers;
    std::vector<SamplerBinding> m_vertexSamplers;
    std::vector<NamedValue> m_namedValues[2];
    KGALSwitches m_switches;
    std::string m_diagnostic;
};
