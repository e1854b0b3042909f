// render/3d/glsl/GLSLProgramBuilder.cpp
#include "render/3d/glsl/GLSLProgramBuilder.h"

#include <cstring>

namespace {

// Stops at the terminator or after 63 characters, whichever comes first, so a 70-character name
// keeps its first 63. The name is used in its cut form from then on, for binding and lookup alike.
std::string cutName(const char* name)
{
    return std::string(name, strnlen(name, GLSLProgramBuilder::kMaxNameLength));
}

// One hook shared by every builder in the process; null until a translation is registered.
GLSLProgramBuilder::KGALTranslation s_translation = nullptr;

} // namespace

void GLSLProgramBuilder::setKGALTranslation(KGALTranslation translation)
{
    s_translation = translation;
}

GLSLProgramBuilder::KGALTranslation GLSLProgramBuilder::kgalTranslation()
{
    return s_translation;
}

bool GLSLProgramBuilder::translateKGAL(int32_t shader, const uint8_t* program, size_t length,
    kgal::KGALProgramUsage& usage, const char* vendor, const char* renderer, bool alphaTextures,
    int32_t esLevel)
{
    // With no hook installed the result is false and usage is left as it was.
    return s_translation
        && s_translation(*this, shader, program, length, usage, vendor, renderer, alphaTextures, esLevel);
}

bool GLSLProgramBuilder::translateKGALDefault(
    int32_t shader, const uint8_t* program, size_t length, kgal::KGALProgramUsage& usage)
{
    return translateKGAL(shader, program, length, usage, nullptr, nullptr, false, 2);
}

// The mark survives later appends, because sectionAt changes the mode of empty sections only.
void GLSLProgramBuilder::markKGALSection(int32_t section)
{
    if (section == kVertex || section == kFragment)
        m_sections[section].mode = Mode::kKGAL;
}

bool GLSLProgramBuilder::isKGALSection(int32_t section) const
{
    return (section == kVertex || section == kFragment) && m_sections[section].mode == Mode::kKGAL;
}

void GLSLProgramBuilder::addNamedValue(int32_t value, const char* name, int32_t list)
{
    // The list number is checked because it indexes a two-element array; a null name is recorded
    // as empty text.
    if (list == 0 || list == 1)
        m_namedValues[list].push_back({ value, name ? name : "" });
}

// Bindings, named values, the KGAL switches and the diagnostic text are not touched, so they carry
// over to whatever is assembled next.
void GLSLProgramBuilder::reset()
{
    for (SectionText& section : m_sections) {
        section.declarations.clear();
        section.body.clear();
        section.mode = Mode::kEmpty;
    }
}

void GLSLProgramBuilder::addAttributeBinding(GLuint index, const char* name)
{
    m_attributes.push_back({ index, cutName(name) });
}

void GLSLProgramBuilder::addSamplerBinding(GLint unit, const char* name, int32_t fragment)
{
    if (fragment == 1)
        m_fragmentSamplers.push_back({ unit, cutName(name) });
    else if (fragment == 0)
        m_vertexSamplers.push_back({ unit, cutName(name) });
}

GLSLProgramBuilder::SectionText* GLSLProgramBuilder::sectionAt(int32_t section)
{
    if (section != kVertex && section != kFragment)
        return nullptr;
    SectionText& text = m_sections[section];
    // Asking for a section to write to is what makes it count as present, even if the appended
    // text is empty.
    if (text.mode == Mode::kEmpty)
        text.mode = Mode::kAssembled;
    return &text;
}

void GLSLProgramBuilder::appendDeclarations(int32_t section, const char* text)
{
    if (SectionText* target = sectionAt(section))
        target->declarations += text;
}

void GLSLProgramBuilder::appendBody(int32_t section, const char* text)
{
    if (SectionText* target = sectionAt(section))
        target->body += text;
}

// An empty section yields no text, which compileAndLink takes as no shader of that kind. A section
// in use always yields at least an empty main.
std::string GLSLProgramBuilder::sourceOf(int32_t section) const
{
    if (section != kVertex && section != kFragment)
        return {};
    const SectionText& text = m_sections[section];
    if (text.mode == Mode::kEmpty)
        return {};
    return text.declarations + "void main() {\n" + text.body + "}";
}

std::unique_ptr<GLSLProgram> GLSLProgramBuilder::link()
{
    auto program = std::make_unique<GLSLProgram>();
    const bool kgalSections = isKGALSection(kVertex) || isKGALSection(kFragment);
    // Has to happen before any setter runs, so that no address from a reused name buffer enters
    // the cache.
    if (kgalSections)
        program->setLocationCaching(false);
    program->m_vertexSource = sourceOf(kVertex);
    program->m_fragmentSource = sourceOf(kFragment);

    // The lists serve one link only, whatever its outcome.
    std::vector<GLSLProgram::AttributeBinding> attributes;
    // Swapping with a fresh local list empties the member before any of the returns below. The
    // section texts stay until reset.
    attributes.swap(m_attributes);
    std::vector<SamplerBinding> fragmentSamplers;
    fragmentSamplers.swap(m_fragmentSamplers);
    std::vector<SamplerBinding> vertexSamplers;
    vertexSamplers.swap(m_vertexSamplers);

    // With no sections the result is a program object without a GL program: not null, but its
    // uniform lookups answer -1.
    if (program->m_vertexSource.empty() && program->m_fragmentSource.empty())
        return program;
    if (!program->compileAndLink(attributes)) {
        // The 3D back end reports it with the failure.
        m_diagnostic = program->driverLog();
        // The log was copied just before, as returning destroys the program and its GL objects.
        return nullptr;
    }

    // Samplers get their units once, straight through GL: the cache is
    // for the names callers keep.
    program->use();
    for (const auto* list : { &fragmentSamplers, &vertexSamplers }) {
        for (const SamplerBinding& sampler : *list) {
            // A sampler the linker dropped has location -1, which glUniform1i ignores without an
            // error. The call sets the program in use, hence use() above, and that program is
            // still in use when link returns.
            const GLint location = gl().glGetUniformLocation(program->programName(), sampler.name.c_str());
            gl().glUniform1i(location, sampler.unit);
        }
    }
    if (kgalSections)
        program->buildKGALUniformTable();
    return program;
}
