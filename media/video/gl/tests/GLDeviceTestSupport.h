// media/video/gl/tests/GLDeviceTestSupport.h
//
// What the device and chain tests stand on: an owner whose description
// the test sets, a device over the GL table in force (the faked device or
// the system's driver) whose limits the test chooses, and a render
// surface that binds straight through GL, with a framebuffer of its own
// standing for the window's.
#pragma once

#include "media/video/gl/GLDeviceBase.h"
#include "media/video/gl/GLFramebufferChain.h"
#include "media/video/gl/GLRenderSurface.h"
#include "platform/ios/gl/GLTestTables.h"

#include <vector>

namespace gldevicetest {

// A faked ES 3.0 device with 4096 texture limits and the BGRA format.
inline void makeES3Device(GLFakeDevice& fake, GLint maxRenderbufferSize = 4096)
{
    fake.version = "OpenGL ES 3.0 test";
    fake.extensions = "GL_EXT_texture_format_BGRA8888";
    fake.integers[GL_MAX_TEXTURE_SIZE] = 4096;
    fake.integers[GL_MAX_RENDERBUFFER_SIZE] = maxRenderbufferSize;
}

class TestOwner : public GLDeviceOwner {
public:
    bool describeSurface(GLSurfaceDescription& description) override
    {
        ++describes;
        if (!describable)
            return false;
        description = surface;
        return true;
    }
    GLSurfaceDescription surface { 1, 2, 100, 50 };
    bool describable = true;
    int32_t describes = 0;
};

class TestDevice : public GLDeviceBase {
public:
    explicit TestDevice(GLDeviceOwner* owner)
        : GLDeviceBase(owner)
    {
    }
    void makeCurrent() override { }
    bool presentDrawable() override { return true; }
    void attachTarget(GLFramebufferChain*) override { }
    bool ensureStorage() override { return true; }
    void releaseStorage() override { ++releases; }
    bool getDrawableSize(int32_t& width, int32_t& height) override
    {
        width = drawableWidth;
        height = drawableHeight;
        return drawableWidth > 0;
    }
    bool attachToLayer() override { return true; }
    bool adjustCapabilities() override
    {
        m_maxQuality = maxQualityAfterAdjust;
        if (!multisampleOffscreen)
            m_options.multisampleOffscreen = false;
        m_options.supersampleFallback = supersampleFallback;
        m_options.renderIntoTextures = renderIntoTextures;
        m_options.limitedNPOT = limitedNPOT;
        if (maxTextureSizeOverride)
            m_maxTextureSize = maxTextureSizeOverride;
        if (noBlit)
            m_entries.blit = nullptr;
        if (noResolve)
            m_entries.resolveAPPLE = nullptr;
        return true;
    }
    const void* getProcAddress(const char* name) override { return GLEntryPoints::entryNamed(gl(), name); }

    // A chosen entry of the anti-aliasing table.
    void setConfig(int32_t kind, int32_t qualityClass, const SampleConfig& config)
    {
        m_aaTable[kind][qualityClass] = config;
    }

    int32_t maxQualityAfterAdjust = 1;
    bool multisampleOffscreen = true;
    bool supersampleFallback = false;
    bool renderIntoTextures = true;
    bool limitedNPOT = false;
    bool noBlit = false;
    bool noResolve = false;
    int32_t maxTextureSizeOverride = 0;
    int32_t drawableWidth = 0;
    int32_t drawableHeight = 0;
    int32_t releases = 0;
};

class TestSurface : public GLRenderSurface {
public:
    explicit TestSurface(GLDeviceBase* device)
        : m_device(device)
    {
    }
    GLDeviceBase* device() override { return m_device; }
    void markChanged(uint32_t bits) override
    {
        flags |= bits;
        if (bits == kChainRebuilt)
            ++rebuilds;
    }
    void bindFramebuffer(GLenum target, GLuint framebuffer, bool) override
    {
        gl().glBindFramebuffer(target, framebuffer ? framebuffer : windowFramebuffer);
    }
    void framebufferDeleted(GLuint) override { ++deletedFramebuffers; }
    void setViewport(const SRECT& rect) override
    {
        gl().glViewport(rect.xmin, rect.ymin, rect.xmax - rect.xmin, rect.ymax - rect.ymin);
    }
    void setViewportSize(int32_t width, int32_t height, float scale) override
    {
        gl().glViewport(0, 0, int32_t(float(width) * scale), int32_t(float(height) * scale));
    }
    void adoptChain(GLFramebufferChain* chain) override { chains.push_back(chain); }
    void removeChain(GLFramebufferChain* chain) override { std::erase(chains, chain); }

    // Stands for the window's framebuffer (name 0 of the chain).
    GLuint windowFramebuffer = 0;
    uint32_t flags = 0;
    int32_t rebuilds = 0;
    int32_t deletedFramebuffers = 0;
    std::vector<GLFramebufferChain*> chains;

private:
    GLDeviceBase* m_device;
};

} // namespace gldevicetest
