// render/3d/core/tests/RecordingContext3D.h: a back end of the tests that
// records what the core hands it (each executed record's command, the
// render target it selected) and makes render-target objects that log
// their attachments, with helpers for programs, buffers and a ready frame.
#pragma once

#include "render/3d/core/Context3DCore.h"
#include "render/3d/core/CubeTextureResource.h"
#include "render/3d/core/IndexBuffer3DResource.h"
#include "render/3d/core/Program3DResource.h"
#include "render/3d/core/RenderTarget3D.h"
#include "render/3d/core/Texture2DResource.h"
#include "render/3d/core/VertexBuffer3DResource.h"
#include "tools/kgal/KGALAssembler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace core3dtest {

// One log is shared by reference between the back buffer's target and the targets
// createRenderTarget makes, so the counts and events run across those objects in call order. The
// back buffer's target counts in configured but not in made.
struct TargetLog {
    int32_t made = 0;
    int32_t deleted = 0;
    int32_t configured = 0;
    // An entry reads "attach0 #1 w32": the operation with its slot, the target's number, then the
    // texture's width at the time of the call.
    std::vector<std::string> events;
};

class LoggingTarget final : public RenderTarget3D {
public:
    // Number 0 is the back buffer's target; those from createRenderTarget count from 1. The log is
    // held by reference and must outlive the target, since the destructor still writes to it.
    LoggingTarget(TargetLog& log, int32_t number)
        : number(number)
        , m_log(log)
    {
    }
    ~LoggingTarget() override { ++m_log.deleted; }
    // False until the first configure, so the zero fields of a fresh object can't pass for a real
    // configuration. The last two arguments take no part in the comparison.
    bool matches(
        uint32_t w, uint32_t h, uint32_t aa, bool ds, uint32_t format, bool opt, int32_t, int32_t) override
    {
        return configuredOnce && w == width && h == height && aa == antiAlias && ds == depth && format == fmt
            && opt == optimize;
    }
    // Overwrites the whole configuration, so an object can be configured again for another size,
    // as the cache does when its sixteen entries are full. It succeeds for whatever it is given,
    // and the last argument is ignored.
    bool configure(uint32_t w, uint32_t h, uint32_t aa, bool ds, uint32_t format, bool opt, bool) override
    {
        ++m_log.configured;
        configuredOnce = true;
        width = w;
        height = h;
        antiAlias = aa;
        depth = ds;
        fmt = format;
        optimize = opt;
        return true;
    }
    void attachColor0(TextureResource* t, int32_t) override { log("attach0", t); }
    void detachColor0(TextureResource* t, int32_t) override { log("detach0", t); }
    void attachColor(TextureResource* t, int32_t, int32_t slot) override
    {
        log("attach" + std::to_string(slot), t);
    }
    void detachColor(TextureResource* t, int32_t, int32_t slot) override
    {
        log("detach" + std::to_string(slot), t);
    }

    int32_t number;
    bool configuredOnce = false;
    uint32_t width = 0, height = 0, antiAlias = 0, fmt = 0;
    bool depth = false, optimize = false;

private:
    // Reads the width through t, so a null texture must not reach the attach and detach methods.
    void log(const std::string& what, TextureResource* t)
    {
        m_log.events.push_back(what + " #" + std::to_string(number) + " w" + std::to_string(t->width));
    }
    TargetLog& m_log;
};

class RecordingContext3D final : public Context3DCore {
public:
    explicit RecordingContext3D(int32_t profile = 1, int32_t deviceMax = 4096)
        : Context3DCore(profile)
        , m_deviceMax(deviceMax)
        , m_backBuffer(log, 0)
    {
        // Set in the body because m_backBuffer does not exist yet while the base class is being
        // constructed.
        setBackBufferTarget(&m_backBuffer);
    }
    // The cached targets are deleted here, while log is still alive: their destructors count into
    // it, and the members are gone by the time the base destructor runs.
    ~RecordingContext3D() override { clearRenderTargetCache(); }

    // Executes like a device would: selects the target, notes clears.
    bool execute() override
    {
        // Needs a record in execution, as executing() is dereferenced at once.
        const Context3DState& record = *executing();
        commands.push_back(record.command);
        EXPECT_TRUE(isExecuting());
        bool changed = false;
        // Selecting is what attaches and detaches textures on the logging targets. One entry is
        // added per execute, so selected and commands stay in step: selected[i] is the target of
        // commands[i].
        selected.push_back(selectRenderTarget(changed));
        if (record.command == kCommandClear)
            noteCleared(record);
        return true;
    }
    void setReadbackSource(int32_t, int32_t, int32_t, int32_t) override { }
    void setReadbackDestination(int32_t, int32_t) override { }
    Texture2DResource* createTexture(
        uint32_t width, uint32_t height, uint32_t format, bool optimize, int32_t streamingLevels) override
    {
        // The new texture is filled in, registered with addResource and returned; the test gives
        // up its own reference later, usually through Held.
        auto* t = new Texture2DResource(this);
        t->width = width;
        t->height = height;
        t->format = t->requestedFormat = format;
        t->optimizeForRenderToTexture = optimize;
        t->streamingLevels = streamingLevels;
        t->initLevels();
        addResource(t);
        return t;
    }
    CubeTextureResource* createCubeTexture(
        uint32_t size, uint32_t format, bool optimize, int32_t streaming) override
    {
        auto* t = new CubeTextureResource(this);
        t->width = t->height = size;
        t->format = format;
        t->optimizeForRenderToTexture = optimize;
        t->streamingLevels = streaming;
        t->initLevels();
        addResource(t);
        return t;
    }
    TextureResource* createRectangleTexture(uint32_t, uint32_t, uint32_t, bool) override { return nullptr; }
    Program3DResource* createProgram() override
    {
        auto* p = new Program3DResource(this);
        addResource(p);
        return p;
    }
    IndexBuffer3DResource* createIndexBuffer(int32_t numIndices, int32_t) override
    {
        auto* b = new IndexBuffer3DResource(this, numIndices);
        addResource(b);
        return b;
    }
    VertexBuffer3DResource* createVertexBuffer(int32_t n, int32_t dwords, int32_t, int32_t instances) override
    {
        auto* b = new VertexBuffer3DResource(this, n, dwords, instances);
        addResource(b);
        return b;
    }
    bool presentsOnScreen(void*) override { return true; }
    bool readBack(void*) override { return false; }
    int32_t driverKind() const override { return 4; }
    const char* driverInfo() const override { return "Recording"; }
    bool isLost() const override { return false; }
    int32_t deviceMaxBackBufferSize() const override { return m_deviceMax; }
    int32_t compressedFormatMask() const override { return 0; }
    RenderTarget3D* createRenderTarget(bool) override
    {
        // Counted before the object is made, so the first target gets number 1 and made equals the
        // number of the newest one.
        ++log.made;
        return new LoggingTarget(log, log.made);
    }

    // Declared ahead of m_backBuffer on purpose: members are destroyed in reverse order, and that
    // target's destructor still increments deleted in this log.
    TargetLog log;
    std::vector<uint32_t> commands;
    // Plain pointers that own nothing. An entry stays here after the cache has deleted its target,
    // so older ones are fit for counting, not for dereferencing.
    std::vector<RenderTarget3D*> selected;

private:
    int32_t m_deviceMax;
    LoggingTarget m_backBuffer;
};

// A text that does not assemble fails the test with the assembler's message but does not stop it;
// the caller still gets the bytes as they stand.
inline std::vector<uint8_t> assemble(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(kgal::assembleKGAL(text, bytes, error)) << error;
    return bytes;
}

// Releases what a test made when it ends (the script objects' references).
struct Held {
    std::vector<Context3DResource*> resources;
    // Returns its argument with its type kept, so a create call can be wrapped in place. Each
    // entry stands for one reference, so adding the same pointer twice would release it twice.
    // Null must not be added, as the destructor calls through each pointer.
    template <typename R> R* operator()(R* r)
    {
        resources.push_back(r);
        return r;
    }
    ~Held()
    {
        for (Context3DResource* r : resources)
            r->release();
    }
};

// A program pair that reads stream 0 and writes colour output 0, the
// fragment program sampling s0 when sampled.
inline Program3DResource* program(
    Context3DCore& core, Held& held, bool sampled = false, int32_t profileVersion = 1)
{
    Program3DResource* p = held(core.createProgram());
    // a0 goes out both as the position and as v0, which the fragment program uses as its colour
    // or, when sampled, as its texture coordinate.
    const std::vector<uint8_t> vertex
        = assemble("vertex " + std::to_string(profileVersion) + "\nmov o0, a0\nmov v0, a0\n");
    const std::vector<uint8_t> fragment = assemble("fragment " + std::to_string(profileVersion) + "\n"
        + (sampled ? "tex t0, v0, s0<dim=2d,wrap=clamp,filter=linear,mip=none>\nmov o0, t0\n"
                   : "mov o0, v0\n"));
    EXPECT_TRUE(p->uploadChecked(vertex.data(), vertex.size(), fragment.data(), fragment.size(), nullptr));
    return p;
}

// An index buffer of count indices 0, 1, 2, ... (largest count - 1).
inline IndexBuffer3DResource* indices(Context3DCore& core, Held& held, int32_t count, uint16_t largest)
{
    IndexBuffer3DResource* b = held(core.createIndexBuffer(count, 0));
    // The values are zeros except the last, which is largest: count 6 and largest 3 give 0, 0, 0,
    // 0, 0, 3. count must be at least 1, since back() needs an element.
    std::vector<uint16_t> values(size_t(count), 0);
    values.back() = largest;
    b->copyIndices(values.data(), nullptr, count);
    // Marks the whole range as uploaded, since this back end has no device buffer to fill.
    b->uploads.markUploaded(0, count);
    return b;
}

// Four dwords per vertex and no data copied: the range is only marked as uploaded, so tests get a
// buffer that counts as filled without caring about its contents.
inline VertexBuffer3DResource* vertices(Context3DCore& core, Held& held, int32_t count)
{
    VertexBuffer3DResource* b = held(core.createVertexBuffer(count, 4, 0, 0));
    b->uploads.markUploaded(0, count);
    return b;
}

} // namespace core3dtest
