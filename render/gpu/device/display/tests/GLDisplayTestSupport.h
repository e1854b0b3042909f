// render/gpu/device/display/tests/GLDisplayTestSupport.h
//
// What the display-context tests stand on: a platform context whose
// answers the test sets and whose calls it counts, a concrete display
// context over it (the GPU-mode and direct-mode contexts come later), and
// a resource node that counts its releases and restores.
#pragma once

#include "media/video/gl/tests/GLDeviceTestSupport.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLTestTables.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/device/display/GLDisplayContext.h"
#include "render/gpu/renderer/RendererDisplayContext.h"
#include "render/software/surfaces/DisplayGPULock.h"
#include "runtime/gc/TelemetrySpan.h"

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gldisplaytest {

// Answers a display context's platform calls from public fields and counts them, so a test sets
// fields, drives the context and reads the counters afterwards. TestContext takes ownership of a
// TestPlatform and makes protected steps of the context callable. DriverPlatform replaces
// makeCurrent with one that uses the system's driver. CountingNode joins a context's resource list
// to count releases and restores. RefusedTextureImages wraps whichever GL table is installed, so
// it must be made after the fake device and destroyed before it.
class TestPlatform : public GLPlatformContext {
public:
    TestPlatform()
        : m_device(&m_owner)
    {
    }

    GLDeviceBase* device() override { return &m_device; }
    const Capabilities& capabilities() const override { return caps; }
    uint32_t updateConfiguration(DrawableRequest& request) override
    {
        ++updates;
        // The caller's request is overwritten on every update, even when no answer is queued, so
        // flags a test set on it earlier are lost. Change requestAnswer to make them last.
        request = requestAnswer;
        if (answers.empty())
            return 0;
        const uint32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }
    const DrawableConfig* getConfigurations(int32_t mode, int32_t& count) override
    {
        ++tableQueries;
        lastMode = mode;
        count = int32_t(table.size());
        // An empty table gives null, which the context takes as having no configurations.
        // Otherwise the pointer leads into table itself and is good only until the test changes
        // that vector.
        return table.empty() ? nullptr : table.data();
    }
    bool selectConfiguration(int32_t mode, int32_t index) override
    {
        // Recorded before the result is given, so refused selections are listed too.
        selections.emplace_back(mode, index);
        return selectResult;
    }
    // Reading clears the flag, so one failure is reported once.
    bool takeFailureFlag() override { return std::exchange(failureFlag, false); }
    bool ensureStorage() override
    {
        ++storageTakes;
        return storageResult;
    }
    void releaseStorage() override { ++storageReleases; }
    bool makeCurrent() override
    {
        // Counts failed attempts as well as successful ones.
        ++makeCurrentCalls;
        return current;
    }
    bool getDrawableSize(int32_t& width, int32_t& height) override
    {
        width = drawableWidth;
        height = drawableHeight;
        return true;
    }
    bool presentDrawable() override
    {
        ++presents;
        return true;
    }
    bool isOffscreen() override { return offscreen; }
    bool attachTarget(GLFramebufferChain*) override { return true; }
    MultisampleDescription multisampleDescription(int32_t level) override
    {
        // The array covers levels 0 to 2, and a higher level answers 0.
        return { level < 3 ? descriptionLevels[level] : 0, false };
    }
    uint32_t defaultColour() override { return colour; }
    void requestSamples(int32_t samples) override { requestedSamples.push_back(samples); }

    Capabilities caps;
    DrawableRequest requestAnswer { true, false, 8, 8, 8, 8 };
    std::deque<uint32_t> answers;
    std::vector<DrawableConfig> table;
    std::vector<std::pair<int32_t, int32_t>> selections;
    std::vector<int32_t> requestedSamples;
    bool selectResult = true;
    bool failureFlag = false;
    bool storageResult = true;
    bool current = true;
    bool offscreen = false;
    int32_t descriptionLevels[3] = {};
    int32_t drawableWidth = 64;
    int32_t drawableHeight = 32;
    uint32_t colour = 0;
    int32_t updates = 0;
    int32_t tableQueries = 0;
    int32_t lastMode = -1;
    int32_t storageTakes = 0;
    int32_t storageReleases = 0;
    int32_t makeCurrentCalls = 0;
    int32_t presents = 0;

private:
    // Declared before m_device, which is given its address, so it is built first and destroyed
    // last.
    gldevicetest::TestOwner m_owner;
    gldevicetest::TestDevice m_device;
};

// A platform over a headless API 2 context of the system's driver:
// makeCurrent makes it current, and the device probes the driver.
class DriverPlatform : public TestPlatform {
public:
    DriverPlatform()
        : m_eagl(EAGLContext::create(EAGLContext::kAPI2))
    {
        // Made current at construction, so the device can be probed before any makeCurrent call.
        // It stays false when no context could be created, which lets a test skip.
        driverPresent = m_eagl && EAGLContext::setCurrentContext(m_eagl.get());
    }
    bool makeCurrent() override
    {
        ++makeCurrentCalls;
        return m_eagl && EAGLContext::setCurrentContext(m_eagl.get());
    }
    bool initialiseDevice()
    {
        GLSurfaceDescription description;
        // Probing needs a current context, so without a driver this returns false and leaves the
        // device untouched.
        return driverPresent && device()->initialise(description);
    }

    bool driverPresent = false;

private:
    std::unique_ptr<EAGLContext> m_eagl;
};

// The renderer's display-context face with nothing behind it, for
// renderers that only hand themselves to target states.
class StubRendererFace final : public RendererDisplayContext {
public:
    void makeCurrent() override { }
    DisplayGPULock& gpuLock() override { return m_lock; }
    const RendererDeviceCaps& deviceCaps() override { return m_caps; }
    GPUTargetState* targetOfSurface(PixelSurface*) override { return nullptr; }
    void clearBuffers(const float*, bool) override { }
    void setScissor(const SRECT&) override { }
    void disableScissor() override { }
    bool scissorEnabled() override { return false; }
    bool scissorEmpty() override { return false; }
    SRECT scissorRect() override { return {}; }
    void setReferenceSize(int32_t, int32_t, bool) override { }
    void invalidateGLStateCache() override { }
    void setAntiAliasLevel(int32_t) override { }

private:
    DisplayGPULock m_lock { nullptr };
    RendererDeviceCaps m_caps;
};

// While it lives, every texture allocation on the faked device raises
// GL_OUT_OF_MEMORY, as a device out of memory would.
class RefusedTextureImages {
public:
    // Starts from a copy of the installed table, so every entry but glTexImage2D behaves as
    // before.
    RefusedTextureImages()
        : m_table(gl())
    {
        // Held in a static because the replacement must be a plain function pointer, and a lambda
        // that captures cannot become one.
        s_inner = &gl();
        m_table.glTexImage2D = [](GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
                                   GLint border, GLenum format, GLenum type, const void* pixels) {
            // The call is forwarded first, so the fake still records the upload, and only then is
            // the error queued for the next glGetError.
            s_inner->glTexImage2D(target, level, internal, width, height, border, format, type, pixels);
            if (GLFakeDevice* fake = GLFakeDevice::active())
                fake->errors.push_back(GL_OUT_OF_MEMORY);
        };
        // Keeps the table that was installed before, which the destructor puts back.
        m_previous = setGLEntryPoints(&m_table);
    }
    ~RefusedTextureImages() { setGLEntryPoints(m_previous); }
    // Not copyable: the installed table is a member of this object, and a copy's destructor would
    // put the old table back too early.
    RefusedTextureImages(const RefusedTextureImages&) = delete;
    RefusedTextureImages& operator=(const RefusedTextureImages&) = delete;

private:
    // Shared by all instances, so only one may live at a time. A second made inside the first
    // would take the first's table as its inner one, and the first's function would then forward
    // to itself.
    static inline const GLEntryPoints* s_inner = nullptr;
    GLEntryPoints m_table;
    const GLEntryPoints* m_previous = nullptr;
};

// Records the names of the spans a telemetry session is given.
class SpanLog final : public VHgc::TelemetrySession {
public:
    // Recording has to be on for spans to be given to the session at all. The start value can be a
    // constant 0, since only names are kept.
    bool isRecording() const override { return true; }
    uint64_t spanStartValue() override { return 0; }
    void emitSpan(const char* name, uint64_t, uint64_t) override { names.emplace_back(name); }
    std::vector<std::string> names;
};

// A plain 8-8-8-8 record with depth and stencil 24/8 or none.
inline DrawableConfig config(int32_t id, int32_t depth, int32_t stencil, int32_t samples = 0)
{
    DrawableConfig c;
    c.red = c.green = c.blue = c.alpha = 8;
    c.colourBits = 32;
    c.depthBits = depth;
    c.stencilBits = stencil;
    c.samples = samples;
    c.id = id;
    return c;
}

class TestContext : public GLDisplayContext {
public:
    // Takes ownership of the platform, so pass one made with new and do not delete it.
    TestContext(View* view, TestPlatform* platform, int32_t kind = kGPU)
        : GLDisplayContext(view, std::unique_ptr<GLPlatformContext>(platform))
        , kind(kind)
    {
    }

    PixelSurface* getRootSurface() override { return root; }
    int32_t getContextKind() override { return kind; }
    // Uses the first size only. The second, unnamed one is ignored.
    bool resize(const int32_t viewSize[2], const int32_t[2]) override { return resizeDisplay(viewSize); }
    void beginPresent() override { ++beginPresents; }
    void presentContent() override { ++contentPresents; }

    // The cast holds because the constructor accepts nothing but a TestPlatform.
    TestPlatform& platform() { return *static_cast<TestPlatform*>(getPlatformContext()); }

    using GLDisplayContext::chooseConfigurations;
    using GLDisplayContext::reconfigure;

    PixelSurface* root = nullptr;
    int32_t kind;
    int32_t beginPresents = 0;
    int32_t contentPresents = 0;
};

class CountingNode final : public RenderResourceNode {
public:
    explicit CountingNode(RenderResourceList* owner)
        : RenderResourceNode(owner)
    {
    }
    void release() override { ++releases; }
    // Counts a restore and reports success, so a restore pass never fails because of this node.
    bool ready() override
    {
        ++restores;
        return true;
    }
    int32_t releases = 0;
    int32_t restores = 0;
};

} // namespace gldisplaytest
