// Compressed texture blocks decoded by the system's GL driver as a device
// decodes them: the blocks are a compressed texture sampled one texel per
// pixel (nearest) into an RGBA target, which is read back. Rows come back
// bottom first, which is the texture's first row. Needs a current context.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"

#include <cstdint>
#include <vector>

namespace driverdecode {

inline GLuint compiledShader(GLenum type, const char* source)
{
    const GLuint shader = gl().glCreateShader(type);
    gl().glShaderSource(shader, 1, &source, nullptr);
    gl().glCompileShader(shader);
    return shader;
}

// The RGBA rows of the blocks, or empty when the driver cannot decode them.
inline std::vector<uint8_t> decodeBlocks(
    GLenum format, const std::vector<uint8_t>& blocks, int32_t w, int32_t h)
{
    GLuint textures[2] = {}, framebuffer = 0;
    gl().glGenTextures(2, textures);
    gl().glBindTexture(GL_TEXTURE_2D, textures[1]);
    gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
    gl().glBindTexture(GL_TEXTURE_2D, textures[0]);
    gl().glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, GLsizei(blocks.size()), blocks.data());
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    const GLuint program = gl().glCreateProgram();
    const GLuint vs = compiledShader(GL_VERTEX_SHADER,
        "attribute vec2 a_position;\nvarying vec2 v_uv;\n"
        "void main() { v_uv = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); }\n");
    const GLuint fs = compiledShader(GL_FRAGMENT_SHADER,
        "precision highp float;\nvarying vec2 v_uv;\nuniform sampler2D u_blocks;\n"
        "void main() { gl_FragColor = texture2D(u_blocks, v_uv); }\n");
    gl().glAttachShader(program, vs);
    gl().glAttachShader(program, fs);
    gl().glBindAttribLocation(program, 0, "a_position");
    gl().glLinkProgram(program);
    gl().glUseProgram(program);
    gl().glUniform1i(gl().glGetUniformLocation(program, "u_blocks"), 0);
    const GLfloat corners[8] = { -1, -1, 1, -1, -1, 1, 1, 1 };
    gl().glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    gl().glEnableVertexAttribArray(0);
    gl().glViewport(0, 0, w, h);
    gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    gl().glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const bool drawn = gl().glGetError() == GL_NO_ERROR
        && gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl().glDisableVertexAttribArray(0);
    gl().glUseProgram(0);
    gl().glDeleteProgram(program);
    gl().glDeleteShader(vs);
    gl().glDeleteShader(fs);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().glDeleteFramebuffers(1, &framebuffer);
    gl().glDeleteTextures(2, textures);
    return drawn ? rgba : std::vector<uint8_t>();
}

} // namespace driverdecode
