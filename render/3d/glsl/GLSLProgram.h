// render/3d/glsl/GLSLProgram.h
//
// GLSLProgram: a compiled and linked GL program with its uniform setters.
// Every setter finds the uniform's location through a small cache keyed by
// the address of the name text (so names must keep their address, as
// string literals do) and answers false, setting nothing, when the program
// has no such uniform. Made by GLSLProgramBuilder::link; destroyed on the
// thread that owns its GL context.
//
// Invariants:
//  1. The cache holds at most kMaxCachedLocations entries, sorted by name
//     address, each with a location of 0 or more; entries are never
//     replaced or evicted.
//  2. With caching disabled the cache is empty.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/glsl/ShaderProgram.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GLSLProgram : public ShaderProgram {
public:
    static constexpr int32_t kMaxCachedLocations = 64;

    struct AttributeBinding {
        GLuint index;
        std::string name;
    };

    GLSLProgram() = default;
    ~GLSLProgram() override;
    GLSLProgram(const GLSLProgram&) = delete;
    GLSLProgram& operator=(const GLSLProgram&) = delete;

    bool setUniform1fv(const char* name, const float* values, GLsizei count);
    bool setUniform2fv(const char* name, const float* values, GLsizei count);
    bool setUniform3fv(const char* name, const float* values, GLsizei count);
    bool setUniform4fv(const char* name, const float* values, GLsizei count);
    // Asks GL directly, not through the cache.
    bool hasUniform(const char* name) const;
    bool setUniformMatrix3fv(const char* name, const float* values, GLsizei count);
    bool setUniformMatrix4fv(const char* name, const float* values, GLsizei count);
    bool setUniform1f(const char* name, float x);
    bool setUniform2f(const char* name, float x, float y);
    bool setUniform3f(const char* name, float x, float y, float z);
    bool setUniform1i(const char* name, GLint value);
    void use() const;
    void unuse() const;
    // Disabling also empties the cache.
    void setLocationCaching(bool enabled);

    // One vec4 uniform array: the upload every constant setter reaches.
    bool setConstants(Location location, const float* data, int32_t vec4Count) override;

    // Compiles the fragment and then the vertex source (those present),
    // binds the attributes in order and links. False when a present source
    // does not compile, the program cannot be made or does not link.
    bool compileAndLink(const std::vector<AttributeBinding>& attributes);

    // The locations a KGAL program's constants upload to: 0 "vcarrr"; 1 the
    // highest fragment constant with a location (-1: none); 2 + n fcn; 202
    // the highest vertex constant; 203 + n vcn (or vcarrr[n] when 0 is not
    // -1); 453 "yflip". Empty for programs without a KGAL section.
    static constexpr int32_t kKGALUniformCount = 454;
    const std::vector<GLint>& kgalUniforms() const { return m_kgalUniforms; }
    // The last values the 3D back end uploaded, all zero at first.
    struct UploadedConstants {
        float fragment[200][4] = {};
        float vertex[250][4] = {};
        float flip = 0;
    };
    UploadedConstants& lastUploaded() { return *m_uploaded; }

    GLuint programName() const { return m_program; }
    const std::string& vertexSource() const { return m_vertexSource; }
    const std::string& fragmentSource() const { return m_fragmentSource; }
    int32_t cachedLocationCount() const { return int32_t(m_cache.size()); }
    // What the driver said of a source that did not compile or a program
    // that did not link.
    const std::string& driverLog() const { return m_log; }

private:
    friend class GLSLProgramBuilder;

    struct CachedLocation {
        const char* name;
        GLint location;
    };
    // -1 when the program has no such uniform.
    GLint locationOf(const char* name);
    void buildKGALUniformTable();

    GLuint m_vertexShader = 0;
    GLuint m_fragmentShader = 0;
    GLuint m_program = 0;
    std::vector<CachedLocation> m_cache;
    bool m_cachingDisabled = false;
    std::string m_vertexSource;
    std::string m_fragmentSource;
    std::vector<GLint> m_kgalUniforms;
    std::string m_log;
    std::unique_ptr<UploadedConstants> m_uploaded = std::make_unique<UploadedConstants>();
};
