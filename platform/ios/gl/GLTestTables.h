// platform/ios/gl/GLTestTables.h
//
// Tables that tests put in place of the driver's (setGLEntryPoints):
//  - GLCallRecorder counts every call and passes it on to the table that
//    was in force when it was made (the driver's, or a fake);
//  - GLFakeDevice answers like a device of the test's choosing (version,
//    vendor, renderer and extension strings, integer limits, queued
//    errors), hands out names, and keeps what was allocated and uploaded.
// Each puts itself in force while it lives and restores the old table
// when it goes; they nest (a recorder over a fake). One thread at a time.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

class GLCallRecorder {
public:
    GLCallRecorder();
    ~GLCallRecorder();
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    int64_t count(GLCall call) const { return m_counts[size_t(call)]; }
    void reset() { m_counts.fill(0); }

    // For the recording table's entries.
    static GLCallRecorder* active() { return s_active; }
    const GLEntryPoints& inner() const { return *m_inner; }
    void note(GLCall call) { ++m_counts[size_t(call)]; }

private:
    static GLCallRecorder* s_active;
    GLCallRecorder* m_outer;
    const GLEntryPoints* m_inner;
    const GLEntryPoints* m_replaced;
    std::array<int64_t, size_t(GLCall::kCount)> m_counts {};
};

class GLFakeDevice {
public:
    GLFakeDevice();
    ~GLFakeDevice();
    GLFakeDevice(const GLFakeDevice&) = delete;
    GLFakeDevice& operator=(const GLFakeDevice&) = delete;

    // What the device says of itself.
    std::string version = "OpenGL ES-CM 1.1 fake";
    std::string vendor = "test vendor";
    std::string renderer = "test renderer";
    std::string extensions = "GL_EXT_texture_format_BGRA8888 GL_EXT_discard_framebuffer";
    std::map<GLenum, GLint> integers;
    // Queries that answer several values (GL_MAX_VIEWPORT_DIMS).
    std::map<GLenum, std::vector<GLint>> integerLists;
    // Answered by glGetError in order, then GL_NO_ERROR.
    std::deque<GLenum> errors;
    // Multisample storage with a colour sample count not in this set
    // raises GL_INVALID_OPERATION (empty: every count is accepted).
    std::set<GLsizei> acceptedSamples;
    // Renderbuffer storage of these formats raises GL_INVALID_ENUM.
    std::set<GLenum> refusedFormats;
    // What glCheckFramebufferStatus and GL_LINK_STATUS answer.
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    GLint linkStatus = GL_TRUE;
    // Raised by every glGen* call while set (a device out of names).
    GLenum genError = GL_NO_ERROR;

    // A texture image allocation or a sub-image upload.
    struct TextureImage {
        GLuint texture;
        GLint x, y;
        GLsizei width, height;
        GLint internalFormat;
        GLenum format;
    };
    const std::vector<TextureImage>& textureImages() const { return m_images; }
    const std::vector<TextureImage>& textureUploads() const { return m_uploads; }
    // A renderbuffer storage, plain (samples 0) or multisampled.
    struct RenderbufferImage {
        GLuint renderbuffer;
        GLsizei width, height;
        GLsizei samples, coverageSamples;
        GLenum format;
    };
    const std::vector<RenderbufferImage>& renderbufferImages() const { return m_renderbufferImages; }
    // A buffer's storage (whole: glBufferData) or a part of it.
    struct BufferUpload {
        GLenum target;
        GLintptr offset;
        GLsizeiptr size;
        bool whole;
        bool operator==(const BufferUpload&) const = default;
    };
    const std::vector<BufferUpload>& bufferUploads() const { return m_bufferUploads; }
    // Locations are handed out per name, the same in every program.
    GLint locationOf(const std::string& name);
    // The size of the last renderbuffer storage.
    GLsizei renderbufferWidth() const { return m_rbWidth; }
    GLsizei renderbufferHeight() const { return m_rbHeight; }
    GLuint boundTexture() const { return m_boundTexture; }
    GLuint boundFramebuffer() const { return m_boundFramebuffer; }
    GLuint boundRenderbuffer() const { return m_boundRenderbuffer; }
    // Names handed out and not deleted.
    size_t liveNames() const { return m_live.size(); }

    static GLFakeDevice* active() { return s_active; }

private:
    static const GLEntryPoints& table();
    static GLFakeDevice* s_active;
    friend struct GLFakeEntries;

    GLFakeDevice* m_outer;
    const GLEntryPoints* m_replaced;
    GLuint m_nextName = 1;
    std::map<GLuint, bool> m_live;
    std::vector<TextureImage> m_images;
    std::vector<TextureImage> m_uploads;
    std::vector<RenderbufferImage> m_renderbufferImages;
    std::vector<BufferUpload> m_bufferUploads;
    std::map<std::string, GLint> m_locations;
    GLsizei m_rbWidth = 0;
    GLsizei m_rbHeight = 0;
    GLuint m_boundTexture = 0;
    GLuint m_boundFramebuffer = 0;
    GLuint m_boundRenderbuffer = 0;
};
