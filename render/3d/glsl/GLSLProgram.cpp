// render/3d/glsl/GLSLProgram.cpp
#include "render/3d/glsl/GLSLProgram.h"

#include <algorithm>
#include <functional>

namespace {

// The driver's log of a shader or program object.
template <class Read> std::string logOf(GLuint object, Read read)
{
    char text[2048] = {};
    GLsizei length = 0;
    // One byte less than the buffer is offered, so the zero-filled text keeps a terminator even
    // when the log is cut.
    read(object, GLsizei(sizeof text - 1), &length, text);
    // The length the driver reports is held to 0..2047 and so can't reach outside the buffer,
    // whatever the call wrote there.
    return std::string(text, size_t(std::clamp<GLsizei>(length, 0, GLsizei(sizeof text - 1))));
}

// A shader object of the given kind from source, or 0 when it does not
// compile (the object is then deleted again, its log kept in log).
GLuint compileShader(GLenum kind, const std::string& source, std::string& log)
{
    // A zero name means no object was made; the caller then sees a failure with nothing added to
    // the log.
    const GLuint shader = gl().glCreateShader(kind);
    if (!shader)
        return 0;
    // The length excludes trailing NUL bytes.
    size_t length = source.size();
    // GL receives an explicit length, so the text needs no terminator. A source of NUL bytes alone
    // shrinks to length 0 and is still handed to the compiler.
    while (length > 0 && source[length - 1] == 0)
        --length;
    const GLchar* text = source.data();
    const GLint textLength = GLint(length);
    gl().glShaderSource(shader, 1, &text, &textLength);
    gl().glCompileShader(shader);
    GLint compiled = 0;
    gl().glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        // The log belongs to the shader object and has to be read before the object is deleted.
        log += logOf(shader, gl().glGetShaderInfoLog);
        gl().glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// Also cleans up after a compileAndLink that stopped halfway, which is why each name is tested for
// 0. GL keeps a deleted shader alive while it is attached to a program, so each one is detached
// first.
GLSLProgram::~GLSLProgram()
{
    for (GLuint* shader : { &m_vertexShader, &m_fragmentShader }) {
        if (*shader) {
            if (m_program)
                gl().glDetachShader(m_program, *shader);
            gl().glDeleteShader(*shader);
            *shader = 0;
        }
    }
    if (m_program)
        gl().glDeleteProgram(m_program);
}

// Binary search by the address of the name, with the driver asked on a miss. The same text at two
// addresses takes two entries, both holding the same location.
GLint GLSLProgram::locationOf(const char* name)
{
    // std::less orders pointers to unrelated objects consistently; the built-in < does not promise
    // that.
    const auto byAddress = [](const CachedLocation& entry, const char* key) {
        return std::less<const char*>()(entry.name, key);
    };
    const auto at = std::lower_bound(m_cache.begin(), m_cache.end(), name, byAddress);
    if (at != m_cache.end() && at->name == name)
        return at->location;
    const GLint location = m_program ? gl().glGetUniformLocation(m_program, name) : -1;
    // A missing uniform is not remembered, so asking for it goes to the driver each time, as does
    // any new name once the cache is full. Inserting at the search position keeps the entries
    // sorted.
    if (location >= 0 && !m_cachingDisabled && int32_t(m_cache.size()) < kMaxCachedLocations)
        m_cache.insert(at, CachedLocation { name, location });
    return location;
}

// Like the other setters, this writes to whichever program GL has in use, so use() must come
// first. count is in array elements, not floats: for the 2, 3 and 4 component forms, values holds
// count times that many floats.
bool GLSLProgram::setUniform1fv(const char* name, const float* values, GLsizei count)
{
    const GLint location = locationOf(name);
    if (location < 0)
        return false;
    gl().glUniform1fv(location, count, values);
    return true;
}

bool GLSLProgram::setUniform2fv(const char* name, const float* values, GLsizei count)
{
    const GLint location = locationOf(name);
    if (location < 0)
        return false;
    gl().glUniform2fv(location, count, values);
    return true;
}

bool GLSLProgram::setUniform3fv(const char* name, const float* values, GLsizei count)
{
    const GLint location = locationOf(name);
    if (location < 0)
        return false;
    gl().glUniform3fv(location, count, values);
    return true;
}

bool GLSLProgram::setUniform4fv(const char* name, const float* values, GLsizei count)
{
    const GLint location = locationOf(name);
    if (location < 0)
        return false;
    gl().glUniform4fv(location, count, values);
    return true;
}

bool GLSLProgram::hasUniform(const char* name) const
{
    return m_program && gl().glGetUniformLocation(m_program, name) >= 0;
}

bool GLSLProgram::setUniformMatrix3fv(const char* name, const float* values, GLsizei count)
{
    const GLint location = locationOf(name);
    if (location < 0)
        return false;
    // GL_FALSE means values are in column order; ES 2 accepts nothing else here.
    gl().glUniformMatrix3fv(location, count, GL_FALSE, values);
    return true;
}

bool GLSLProgram::setUniformMatrix4fv(const char* name, const float* values, GLsizei count)
{
    const GLint location = locationOf(name);
    if (location < 0)
        return false;
    gl().glUniformMatrix4fv(location, count, GL_FALSE, values);
    return true;
}

bool GLSLProgram::setUniform1f(const char* name, float x)
{
    const GLint location = locationOf(name);
    if (location < 0)
        return false;
    gl().glUniform1f(location, x);
    return true;
}

bool GLSLProgram::setUniform2f(const char* name, float x, float y)
{
    const GLint location = locationOf(name);
    if (location < 0)
        return false;
    gl().glUniform2f(location, x, y);
    return true;
}

bool GLSLProgram::setUniform3f(const char* name, float x, float y, float z)
{
    const GLint location = locationOf(name);
    if (location < 0)
        return false;
    gl().glUniform3f(location, x, y, z);
    return true;
}

bool GLSLProgram::setUniform1i(const char* name, GLint value)
{
    const GLint location = locationOf(name);
    if (location < 0)
        return false;
    gl().glUniform1i(location, value);
    return true;
}

void GLSLProgram::use() const
{
    gl().glUseProgram(m_program);
}

void GLSLProgram::unuse() const
{
    gl().glUseProgram(0);
}

// Caching switched on again starts from an empty cache.
void GLSLProgram::setLocationCaching(bool enabled)
{
    m_cachingDisabled = !enabled;
    if (!enabled)
        m_cache.clear();
}

// The location is handed on as the uniform's name, so it follows the same address rule as the
// names of the other setters.
bool GLSLProgram::setConstants(Location location, const float* data, int32_t vec4Count)
{
    return setUniform4fv(location, data, vec4Count);
}

// Meant to run once on a fresh program, since it overwrites the stored object names. On failure
// the objects made so far stay in the members for the destructor. If the fragment source fails,
// the vertex source is not compiled, so the log covers only the first failure.
bool GLSLProgram::compileAndLink(const std::vector<AttributeBinding>& attributes)
{
    if (!m_fragmentSource.empty()) {
        m_fragmentShader = compileShader(GL_FRAGMENT_SHADER, m_fragmentSource, m_log);
        if (!m_fragmentShader)
            return false;
    }
    if (!m_vertexSource.empty()) {
        m_vertexShader = compileShader(GL_VERTEX_SHADER, m_vertexSource, m_log);
        if (!m_vertexShader)
            return false;
    }
    m_program = gl().glCreateProgram();
    if (!m_program)
        return false;
    if (m_vertexShader)
        gl().glAttachShader(m_program, m_vertexShader);
    if (m_fragmentShader)
        gl().glAttachShader(m_program, m_fragmentShader);
    // Attribute indices take effect at the next link, so they must be bound before it.
    for (const AttributeBinding& binding : attributes)
        gl().glBindAttribLocation(m_program, binding.index, binding.name.c_str());
    gl().glLinkProgram(m_program);
    GLint linked = 0;
    gl().glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked)
        m_log += logOf(m_program, gl().glGetProgramInfoLog);
    return linked != 0;
}

// Needs a linked program, as uniform locations don't exist earlier.
void GLSLProgram::buildKGALUniformTable()
{
    m_kgalUniforms.assign(kKGALUniformCount, -1);
    const auto find
        = [this](const std::string& name) { return gl().glGetUniformLocation(m_program, name.c_str()); };
    m_kgalUniforms[0] = find("vcarrr");
    for (int32_t n = 0; n < 200; ++n) {
        m_kgalUniforms[2 + n] = find("fc" + std::to_string(n));
        // n only rises, so the last hit is the highest: with fc0 and fc5 present, slot 1 ends as
        // 5. Slots 2 to 201 hold the fragment constants.
        if (m_kgalUniforms[2 + n] >= 0)
            m_kgalUniforms[1] = n;
    }
    // Finding the array's own name decides how all the vertex constants are looked up.
    const bool array = m_kgalUniforms[0] != -1;
    for (int32_t n = 0; n < 250; ++n) {
        // For n = 3, slot 206 gets the location of "vcarrr[3]" in an array program and of "vc3"
        // otherwise. The last, n = 249, fills slot 452, just below the flip's.
        m_kgalUniforms[203 + n]
            = find(array ? "vcarrr[" + std::to_string(n) + "]" : "vc" + std::to_string(n));
        if (m_kgalUniforms[203 + n] >= 0)
            m_kgalUniforms[202] = n;
    }
    m_kgalUniforms[453] = find("yflip");
}
