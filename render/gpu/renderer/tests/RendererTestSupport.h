// render/gpu/renderer/tests/RendererTestSupport.h
//
// What the renderer's tests stand on: a test display context (the
// renderer's display-context face over a headless API 2 context of the
// system's driver, with scissor bookkeeping of its own), a target of a
// chosen size, and a GL table that logs the calls the renderer makes before
// passing them on to the driver.
#pragma once

#include "platform/ios/gl/EAGLContext.h"
#include "render/3d/glsl/GLSLProgram.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTargetState.h"
#include "render/gpu/renderer/OffscreenTarget.h"
#include "render/gpu/renderer/RendererDisplayContext.h"
#include "render/software/surfaces/DisplayGPULock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace rendertest {

struct GLEvent {
    GLCall call;
    std::vector<double> args;
};

// Logs every GL call with its numeric arguments, in order.
class GLCallLog {
public:
    GLCallLog();
    ~GLCallLog();
    GLCallLog(const GLCallLog&) = delete;
    GLCallLog& operator=(const GLCallLog&) = delete;

    const std::vector<GLEvent>& events() const { return m_events; }
    void clear() { m_events.clear(); }
    std::vector<GLEvent> of(GLCall call) const;
    int32_t count(GLCall call) const { return int32_t(of(call).size()); }
    // Enable or disable calls for one capability.
    int32_t switches(GLCall call, GLenum cap) const;
    // The values last set for a uniform of program (empty: never set).
    // Only calls made while this log was in force count; programs bind
    // the same location for a name in every use.
    std::vector<double> uniform(GLSLProgram* program, const char* name) const;

    static GLCallLog* active() { return s_active; }
    const GLEntryPoints& inner() const { return *m_inner; }
    void note(GLCall call, std::vector<double> args) { m_events.push_back({ call, std::move(args) }); }

private:
    static GLCallLog* s_active;
    GLEntryPoints m_table;
    const GLEntryPoints* m_inner;
    const GLEntryPoints* m_replaced;
    std::vector<GLEvent> m_events;
};

class TestTarget : public GPUTargetState {
public:
    TestTarget(int32_t width, int32_t height, bool coversWhole)
        : m_width(width)
        , m_height(height)
        , m_covers(coversWhole)
    {
    }
    bool bind(GPURenderer2D& renderer) override
    {
        ++binds;
        return !bindFails && GPUTargetState::bind(renderer);
    }
    bool end(GPURenderer2D&) override
    {
        ++ends;
        return true;
    }
    int32_t getWidth() override { return m_width; }
    int32_t getHeight() override { return m_height; }
    bool coversWholeSurface() override { return m_covers; }

    bool bindFails = false;
    int32_t binds = 0;
    int32_t ends = 0;

private:
    int32_t m_width;
    int32_t m_height;
    bool m_covers;
};

// A target over an RGBA8 renderbuffer of the system's driver, with a
// packed depth and stencil buffer beside it, that the tests read back.
class PixelTarget : public TestTarget {
public:
    PixelTarget(int32_t width, int32_t height);
    ~PixelTarget() override;
    bool bind(GPURenderer2D& renderer) override;
    // Premultiplied 0xAARRGGBB words, top row first (the renderer flips y).
    std::vector<uint32_t> pixels();

    bool complete = false;

private:
    int32_t m_width;
    int32_t m_height;
    GLuint m_framebuffer = 0;
    GLuint m_renderbuffer = 0;
    GLuint m_depthStencil = 0;
};

// An offscreen target over a GL framebuffer with an RGBA texture and a
// packed depth and stencil buffer of the system's driver, rebuilt when its
// size changes; it never multisamples.
class TestOffscreenTarget final : public OffscreenTarget {
public:
    TestOffscreenTarget() = default;
    ~TestOffscreenTarget() override;

    GPUTargetState* targetState() override { return &m_state; }
    void setSize(int32_t width, int32_t height) override;
    // Draws into the named texture (not owned) without depth or stencil.
    void attachTexture(uint32_t name, int32_t width, int32_t height) override;
    int32_t wantedWidth() const override { return m_wantedWidth; }
    int32_t wantedHeight() const override { return m_wantedHeight; }
    void setMultisampleLevel(int32_t level) override { multisampleLevel = level; }
    bool beginAs(GPURenderer2D& renderer, int32_t k) override;
    bool bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t lodBias, int32_t filter) override;
    void unbindTexture(GPURenderer2D& renderer, int32_t unit) override;
    void releaseTexture(GPURenderer2D& renderer, bool keep) override;
    int32_t width() override { return m_builtWidth; }
    int32_t height() override { return m_builtHeight; }
    uint32_t flags(GPURenderer2D&) override { return kTranslucent; }
    // Premultiplied 0xAARRGGBB words of the texture, top row first.
    std::vector<uint32_t> pixels();
    // Sizes the target to the image and fills it, top row first, as if it
    // had been drawn there (the top row at the target's top).
    bool upload(int32_t width, int32_t height, const std::vector<uint32_t>& topFirst);

    bool bindFails = false;
    int32_t multisampleLevel = -1;
    int32_t binds = 0;
    int32_t ends = 0;

private:
    class State final : public GPUTargetState {
    public:
        explicit State(TestOffscreenTarget& owner)
            : m_owner(owner)
        {
        }
        bool bind(GPURenderer2D& renderer) override;
        bool end(GPURenderer2D&) override
        {
            ++m_owner.ends;
            return true;
        }
        int32_t getWidth() override { return m_owner.m_wantedWidth; }
        int32_t getHeight() override { return m_owner.m_wantedHeight; }
        bool coversWholeSurface() override { return false; }

    private:
        TestOffscreenTarget& m_owner;
    };
    bool build();
    bool buildOnAttached();

    State m_state { *this };
    GLuint m_attached = 0;
    GLuint m_attachedFramebuffer = 0;
    int32_t m_wantedWidth = 0;
    int32_t m_wantedHeight = 0;
    int32_t m_builtWidth = 0;
    int32_t m_builtHeight = 0;
    GLuint m_framebuffer = 0;
    GLuint m_texture = 0;
    GLuint m_depthStencil = 0;
};

class TestDisplayContext : public RendererDisplayContext {
public:
    TestDisplayContext();

    void makeCurrent() override;
    DisplayGPULock& gpuLock() override { return m_lock; }
    const RendererDeviceCaps& deviceCaps() override { return caps; }
    GPUTargetState* targetOfSurface(PixelSurface*) override { return target; }
    void clearBuffers(const float rgba[4], bool depthAndStencil) override;
    void setScissor(const SRECT& rect) override;
    void disableScissor() override;
    bool scissorEnabled() override { return m_scissorOn; }
    bool scissorEmpty() override { return m_scissorOn && m_scissorEmpty; }
    SRECT scissorRect() override { return m_scissor; }
    void setReferenceSize(int32_t width, int32_t height, bool) override
    {
        referenceWidth = width;
        referenceHeight = height;
    }
    void invalidateGLStateCache() override { ++invalidations; }
    void setAntiAliasLevel(int32_t factor) override { antiAliasLevel = factor; }
    // A TestOffscreenTarget, unless offscreenRefused; counted in
    // offscreenMade.
    OffscreenTarget* createOffscreenTarget() override;

    // Whether the frame still holds a level of the GPU lock: the lock takes
    // 32 levels at most, so a held level shows as a refused 32nd.
    bool lockHeld();

    RendererDeviceCaps caps;
    GPUTargetState* target = nullptr;
    int32_t makeCurrentCalls = 0;
    int32_t invalidations = 0;
    int32_t antiAliasLevel = 0;
    int32_t referenceWidth = 0;
    int32_t referenceHeight = 0;
    bool driverPresent = false;
    bool offscreenRefused = false;
    int32_t offscreenMade = 0;

private:
    std::unique_ptr<EAGLContext> m_eagl;
    DisplayGPULock m_lock { nullptr };
    bool m_scissorOn = false;
    bool m_scissorEmpty = false;
    SRECT m_scissor;
};

// A renderer over a test display context with a 100 x 50 window target,
// which does not cover the whole surface unless a test says so.
class RendererFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes the renderer anew after a test changed the capabilities.
    void remake();

    TestDisplayContext context;
    TestTarget window { 100, 50, false };
    std::unique_ptr<GPURenderer2D> renderer;
};

} // namespace rendertest
