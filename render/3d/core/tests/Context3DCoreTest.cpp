// render/3d/core/tests/Context3DCoreTest.cpp: the core's back buffer,
// limits, registry, constants and draw rules, on the recording back end
// and on the inert core a disposed Context3D keeps.
#include "render/3d/core/EmptyContext3D.h"
#include "render/3d/core/tests/RecordingContext3D.h"
#include "tools/telemetry/TelemetryMetrics.h"
#include "tools/telemetry/tests/TlmTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace core3dtest;

// A configured back buffer with a colour clear, a program, an index
// buffer of 6 indices and a vertex buffer of 6 vertices on stream 0.
struct Frame {
    // Leaves the core ready for a draw without an error, so that a test can break one rule at a
    // time. The mask 7 clears colour, depth and stencil together, and the largest index, 5, just
    // fits the 6 vertices.
    explicit Frame(RecordingContext3D& core, bool depth = false, bool sampled = false)
        : core(core)
    {
        EXPECT_TRUE(core.configureBackBuffer(64, 64, 0, depth, {}));
        core.setProgram(program(core, held, sampled));
        ib = indices(core, held, 6, 5);
        vb = vertices(core, held, 6);
        core.setVertexBufferAt(0, vb, 0, 64, nullptr);
        core.clear(0, 7, false, 0, 0, 0, 1, 1);
    }
    // The body runs before held is destroyed, so the core lets go of its bindings while the
    // resources still exist. The index buffer is passed with each draw and has no setter here,
    // hence the draw with a null one.
    ~Frame()
    {
        // The record's bindings go before the test's references.
        core.setProgram(nullptr);
        core.setVertexBufferAt(0, nullptr, 0, 0, nullptr);
        core.draw(nullptr, 0, 0, false, 0, false);
        for (uint32_t s = 0; s < 16; ++s)
            core.setTextureAt(s, nullptr, nullptr);
        for (int32_t slot = 0; slot < 4; ++slot)
            core.setRenderToTexture(nullptr, false, 0, 0, slot);
    }
    // Issues a draw of the whole index buffer and returns the id of the error found in the
    // resulting state, 0 for none. It reads ib at each call, so a test may put another buffer
    // there first.
    int32_t drawError()
    {
        core.draw(ib, -1, 0, false, 0, false);
        return core.findDrawStateError(core.state()).id;
    }
    // A reference, so the core has to be declared before the Frame and outlive it.
    RecordingContext3D& core;
    Held held;
    IndexBuffer3DResource* ib = nullptr;
    VertexBuffer3DResource* vb = nullptr;
};

TEST(Context3DCoreTest, BackBufferLimits)
{
    RecordingContext3D core(1, 4096);
    EXPECT_EQ(core.maxBackBufferWidth(), 4096u) << "the device's maximum";
    core.setMaxBackBufferWidth(10);
    // Requests are clamped at both ends: 10 rises to 32 and 100000 falls to the device's 4096.
    EXPECT_EQ(core.maxBackBufferWidth(), 32u);
    core.setMaxBackBufferWidth(100000);
    EXPECT_EQ(core.maxBackBufferWidth(), 4096u);
    RecordingContext3D large(1, 40000);
    large.setMaxBackBufferHeight(100000);
    // A device that reports 40000 is still held to 16384, in both directions.
    EXPECT_EQ(large.maxBackBufferHeight(), 16384u);
    EXPECT_EQ(large.maxBackBufferWidth(), 16384u);
    EXPECT_TRUE(core.isBackBufferWidthValid(32));
    EXPECT_FALSE(core.isBackBufferHeightValid(31));
}

TEST(Context3DCoreTest, ConfigureBackBuffer)
{
    RecordingContext3D core;
    EXPECT_FALSE(core.configureBackBuffer(31, 64, 0, false, {}));
    EXPECT_EQ(core.backBufferWidth(), 0u);
    // The refused size left no back buffer behind, and a draw without one is error 3698. The
    // refused antiAlias value below ends the same way.
    EXPECT_EQ(core.findDrawStateError(core.state()).id, 3698);
    EXPECT_FALSE(core.configureBackBuffer(64, 64, 9, false, {})) << "antiAlias 9";
    EXPECT_EQ(core.findDrawStateError(core.state()).id, 3698);

    ASSERT_TRUE(core.configureBackBuffer(64, 48, 2, true, {}));
    EXPECT_EQ(core.state().target.height, 48u);
    core.clear(0, 7, false, 0, 0, 0, 1, 1);
    EXPECT_EQ(core.clearedBackBuffer(), 7u);
    // Repeating the configuration must keep the clear mask, or a caller that configures again with
    // equal values would have to clear again.
    ASSERT_TRUE(core.configureBackBuffer(64, 48, 2, true, {}));
    EXPECT_EQ(core.clearedBackBuffer(), 7u) << "the same parameters change nothing";
    ASSERT_TRUE(core.configureBackBuffer(128, 48, 2, true, {}));
    EXPECT_EQ(core.clearedBackBuffer(), 0u) << "a new size resets the clears";
}

TEST(Context3DCoreTest, DrawsAndClears)
{
    RecordingContext3D core;
    Frame frame(core, true);
    EXPECT_EQ(frame.drawError(), 0);
    EXPECT_EQ(core.state().triangleCount, 2) << "-1 draws index count / 3";
    // Setting the program, the buffers and the back buffer adds no command; the list holds just
    // the clear made by Frame and the draw.
    EXPECT_EQ(core.commands, (std::vector<uint32_t> { kCommandClear, kCommandDraw }));
    EXPECT_FALSE(core.isExecuting()) << "current restored";
    EXPECT_EQ(core.executing(), nullptr);

    // A colour-only clear of a depth-and-stencil back buffer.
    bool first = false;
    core.present(false, nullptr, first);
    EXPECT_EQ(core.presentCount(), 0u) << "nothing without a toplevel";
    core.setRenderToTexture(nullptr, false, 0, 0, 0);
    RecordingContext3D other;
    Frame colourOnly(other, true);
    // The toplevel only has to be non-null here; address 1 is no object and must not be
    // dereferenced.
    other.present(false, reinterpret_cast<tvmplus::Toplevel*>(1), first);
    EXPECT_TRUE(first);
    // The present ended the earlier clear's effect. Mask 1 covers colour alone, so depth and
    // stencil are still uncleared and the draw is error 3692; mask 6 then adds the two missing
    // parts, 1 + 6 = 7.
    other.clear(0, 1, false, 0, 0, 0, 1, 1);
    EXPECT_EQ(colourOnly.drawError(), 3692);
    other.clear(0, 6, false, 0, 0, 0, 1, 1);
    EXPECT_EQ(colourOnly.drawError(), 0);
}

TEST(Context3DCoreTest, DrawRuleOrder)
{
    // Each block breaks one rule, checks its error id and puts the state back before the next. A
    // step that is not undone would let its own error show up in a later check.
    RecordingContext3D core;
    Frame frame(core, false, true);
    Texture2DResource* t = frame.held(core.createTexture(64, 64, 1, false, 0));
    // markLevelUploaded takes no argument, so the level is named through uploadLevel beforehand.
    t->uploadLevel = 0;
    t->markLevelUploaded();
    core.setTextureAt(0, t, nullptr);
    EXPECT_EQ(frame.drawError(), 0);

    // The texture as target and on sampler 3 as well.
    Texture2DResource* target = frame.held(core.createTexture(64, 64, 1, true, 0));
    ASSERT_TRUE(core.setRenderToTexture(target, false, 0, 0, 0));
    // The new target gets its own clear, so that the check below meets the sampler conflict and
    // not a missing clear.
    core.clear(0, 7, false, 0, 0, 0, 1, 1);
    core.setTextureAt(3, target, nullptr);
    EXPECT_EQ(frame.drawError(), 3604);
    // The error's first argument names the sampler that holds the target.
    EXPECT_EQ(core.findDrawStateError(core.state()).args[0], "3");
    core.setTextureAt(3, nullptr, nullptr);
    core.setRenderToTexture(nullptr, false, 0, 0, 0);

    // A bound texture no program reads.
    core.setTextureAt(5, t, nullptr);
    EXPECT_EQ(frame.drawError(), 3697);
    core.setTextureAt(5, nullptr, nullptr);

    // Index ranges.
    core.draw(frame.ib, 3, 0, false, 0, false);
    EXPECT_EQ(core.findDrawStateError(core.state()).id, 3603);
    core.draw(frame.ib, 0x1000000, 0, false, 0, false);
    EXPECT_EQ(core.findDrawStateError(core.state()).id, 3602);

    // A stream the program does not read.
    VertexBuffer3DResource* extra = vertices(core, frame.held, 6);
    core.setVertexBufferAt(1, extra, 0, 64, nullptr);
    EXPECT_EQ(frame.drawError(), 3607);
    core.setVertexBufferAt(1, nullptr, 0, 0, nullptr);

    // An offset past the vertex.
    core.setVertexBufferAt(0, frame.vb, 1, 64, nullptr);
    // The comma expression draws first and then asks for the error, so the whole error is at hand
    // and its class can be checked besides its id.
    const Context3DError offset
        = (core.draw(frame.ib, -1, 0, false, 0, false), core.findDrawStateError(core.state()));
    EXPECT_EQ(offset.id, 3610);
    EXPECT_EQ(offset.errorClass, tvmplus::ScriptErrorClass::RangeError);
    core.setVertexBufferAt(0, frame.vb, 0, 64, nullptr);

    // A scissor outside the target.
    core.setScissorRectangle(64, 0, 10, 10);
    EXPECT_EQ(frame.drawError(), 3706);
    core.setScissorRectangle(0, 0, 0, 0);
    // Ends with a draw that succeeds after the scissor is set to zeros, which also shows that the
    // earlier blocks left nothing behind.
    EXPECT_EQ(frame.drawError(), 0);
}

TEST(Context3DCoreTest, LargestIndexAgainstTheVertexCount)
{
    // Indices count from 0, so 5 is the last valid one for 6 vertices and 6 is the first error;
    // both sides of the boundary are tried.
    for (const auto& [largest, expected] : { std::pair { 6, 3609 }, std::pair { 5, 0 } }) {
        RecordingContext3D core;
        Frame frame(core);
        // Takes the place of the index buffer Frame made; drawError uses whatever ib points to.
        frame.ib = indices(core, frame.held, 6, uint16_t(largest));
        EXPECT_EQ(frame.drawError(), expected) << "largest index " << largest << " of 6 vertices";
    }
}

TEST(Context3DCoreTest, DrawCallBudget)
{
    RecordingContext3D core;
    // ASSERT ends the test at the first refusal, which avoids a failure message for each of the
    // remaining draws.
    for (uint32_t i = 0; i < Context3DCore::kMaxDrawCalls; ++i)
        ASSERT_TRUE(core.countDrawCall());
    EXPECT_FALSE(core.countDrawCall()) << "the 32769th draw between presents";
    core.configureBackBuffer(32, 32, 0, false, {});
    core.clear(0, 1, false, 0, 0, 0, 1, 1);
    bool first = false;
    core.present(true, reinterpret_cast<tvmplus::Toplevel*>(1), first);
    EXPECT_TRUE(core.countDrawCall()) << "a present resets the count";
}

TEST(Context3DCoreTest, ProgramConstantRanges)
{
    RecordingContext3D core;
    std::vector<double> v(16, 0.5);
    // Three registers from 248 would end at 251, one past the 250 vertex registers; from 247 they
    // end exactly at 250.
    EXPECT_FALSE(core.setProgramConstantsFromDoubles(0, 248, v.data(), 3, nullptr));
    EXPECT_TRUE(core.setProgramConstantsFromDoubles(0, 247, v.data(), 3, nullptr));
    // Element 999, the last component of the last register, shows that the copy reached the very
    // end.
    EXPECT_FLOAT_EQ(core.state().vertexConstants[249 * 4 + 3], 0.5f);
    // The fragment range has 200 registers: 197 + 3 fits, 198 + 3 does not.
    EXPECT_TRUE(core.setProgramConstantsFromDoubles(1, 197, v.data(), 3, nullptr));
    EXPECT_FALSE(core.setProgramConstantsFromDoubles(1, 198, v.data(), 3, nullptr));
    EXPECT_FALSE(core.setProgramConstantsFromDoubles(1, -1, v.data(), 1, nullptr));
    EXPECT_FALSE(core.setProgramConstantsFromDoubles(2, 0, v.data(), 1, nullptr)) << "no such program type";
    const std::vector<float> f(8, 2.0f);
    EXPECT_TRUE(core.setProgramConstantsFromFloats(1, 0, f.data(), 2, nullptr));
    // Two registers of four floats fill elements 0 to 7, so this is the last one written.
    EXPECT_FLOAT_EQ(core.state().fragmentConstants[7], 2.0f);
}

TEST(Context3DCoreTest, ResourceIdsAccountingAndRegistry)
{
    RecordingContext3D core;
    EXPECT_EQ(core.nextResourceId(), 2u) << "the first id handed out";
    core.setNextResourceIdForTest(0xFFFFFFFE);
    // Near the top of the 32-bit range the counter starts over at 1, so 0 is not handed out here.
    EXPECT_EQ(core.nextResourceId(), 1u);

    // 0x20000000 bytes fill the budget exactly, and a single further byte is then refused.
    EXPECT_TRUE(core.reserveResource(kResourceTexture, 0x20000000));
    EXPECT_FALSE(core.reserveResource(kResourceTexture, 1)) << "512 MiB is the limit";
    core.releaseResource(kResourceTexture, 0x20000000);
    EXPECT_EQ(core.totalGPUMemory(), 0);
    EXPECT_TRUE(core.reserveResource(kResourceVideoTexture, 4));
    EXPECT_EQ(core.totalGPUMemory(), 0) << "video textures are not counted";
    EXPECT_FALSE(core.reserveResource(3, 0)) << "kind 3 has no room";

    // A resource that outlives its context is orphaned, not deleted.
    IndexBuffer3DResource* survivor = nullptr;
    {
        // The inner scope destroys the context while the buffer is still referenced.
        RecordingContext3D shortLived;
        survivor = shortLived.createIndexBuffer(3, 0);
        EXPECT_EQ(shortLived.resources().size(), 1u);
    }
    EXPECT_EQ(survivor->context(), nullptr);
    // Stamping needs a context to draw an id from; without one the id stays 0.
    survivor->stamp();
    EXPECT_EQ(survivor->id(), 0u);
    // The reference from createIndexBuffer belongs to the test, which gives it up here.
    survivor->release();
}

TEST(Context3DCoreTest, ResourceMetricsOnlyWhenChanged)
{
    RecordingTransport transport;
    ClockedTelemetry telemetry { transport };
    TelemetryMetrics metrics(telemetry);
    RecordingContext3D core;
    // Called before any metrics object is set: this has to be harmless.
    core.writeResourceMetrics();
    core.setTelemetryMetrics(&metrics);
    core.writeResourceMetrics();
    telemetry.open();
    telemetry.flush();
    const size_t opening = recordLines(transport.sent).size();
    EXPECT_EQ(opening, 3u) << "nothing while the stream was closed";

    size_t seen = opening;
    // Returns just the lines added since the last call. The transport keeps everything, so the
    // first seen lines are dropped and seen then moves on by the rest: with 3 opening lines and 22
    // in all it returns 19 and seen becomes 22.
    auto written = [&] {
        telemetry.flush();
        std::vector<std::string> lines = recordLines(transport.sent);
        lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(seen));
        seen += lines.size();
        return lines;
    };
    core.writeResourceMetrics();
    const std::vector<std::string> first = written();
    ASSERT_EQ(first.size(), 19u) << "each metric once, though all are 0";
    EXPECT_EQ(first.front(), ".value .3d.resource.drawCalls 0");
    EXPECT_EQ(first[1], ".value .3d.resource.count.texture 0");
    EXPECT_EQ(first.back(), ".value .3d.resource.mem.rectangletexture.compressed 0");
    core.writeResourceMetrics();
    EXPECT_TRUE(written().empty()) << "nothing changed";

    ASSERT_TRUE(core.reserveResource(kResourceIndexBuffer, 12));
    core.addCompressedTextureBytes(1, 96);
    ASSERT_TRUE(core.countDrawCall());
    core.writeResourceMetrics();
    // Three changes give five lines, since a resource moves both its count and its memory metric,
    // while the draw moves one. Unchanged metrics stay out of the list.
    EXPECT_EQ(written(),
        (std::vector<std::string> { ".value .3d.resource.drawCalls 1",
            ".value .3d.resource.count.indexbuffer 1", ".value .3d.resource.mem.indexbuffer 12",
            ".value .3d.resource.count.cubetexture.compressed 1",
            ".value .3d.resource.mem.cubetexture.compressed 96" }));
    // Gives back the same amounts that were reserved, so the core ends with its accounts at zero.
    core.releaseResource(kResourceIndexBuffer, 12);
    core.releaseCompressedTextureBytes(1, 96);
}

TEST(Context3DCoreTest, StencilAndWriteMasks)
{
    RecordingContext3D core;
    core.setColorMask(false, false, false, false);
    EXPECT_EQ(core.state().writeMask, 0x10u) << "depth write kept";
    // Turning the depth write off removes the last bit, 0x10, that the colour mask had left.
    core.setDepthTest(false, 4);
    EXPECT_EQ(core.state().writeMask, 0u);
    core.switches.unmaskedStencilReference = false;
    core.setStencilReferenceValue(0x1FF, 0x0F, 0xF0);
    // With the switch off the reference is stored already masked: 0x1FF & 0x0F = 0x0F.
    EXPECT_EQ(core.state().stencilReference, 0x0F);
    // Face 0 names no side of a triangle and is refused.
    EXPECT_FALSE(core.setStencilActions(0, 1, 1, 1, 1));
    core.setStencilActions(2, 7, 1, 0, 0);
    // The back buffer is configured with depth and stencil, so there is a stencil for the faces to
    // write.
    core.configureBackBuffer(32, 32, 0, true, {});
    EXPECT_EQ(core.stencilWriteFaces(core.state()), 3u) << "faces differ, no culling";
    core.setCulling(2);
    EXPECT_EQ(core.stencilWriteFaces(core.state()), 0u) << "back culled, the front writes nothing";
    // Colour and depth writes were switched off above, so once no visible face writes the stencil
    // the draw has no effect at all.
    EXPECT_TRUE(core.isNoOpDraw(core.state())) << "nothing written";
    core.setCulling(3);
    EXPECT_TRUE(core.isNoOpDraw(core.state()));
}

TEST(Context3DCoreTest, EmptyContextIsInert)
{
    EmptyContext3D empty(true, -1);
    EXPECT_TRUE(empty.init());
    EXPECT_EQ(empty.driverKind(), 23);
    EXPECT_STREQ(empty.driverInfo(), "Invalid");
    // The constructor's flag selects the driver text.
    EXPECT_STREQ(EmptyContext3D(false, -1).driverInfo(), "Empty");
    EXPECT_EQ(empty.maxBackBufferWidth(), 2048u);
    // A rectangle texture is answered with null, whereas createProgram below still returns an
    // object.
    EXPECT_EQ(empty.createRectangleTexture(4, 4, 1, false), nullptr);
    Held held;
    Program3DResource* p = held(empty.createProgram());
    // Valid without an upload, unlike a program of the recording core, which the next test shows
    // invalid after a refused one.
    EXPECT_TRUE(p->isValid());
    ASSERT_TRUE(empty.configureBackBuffer(64, 64, 0, false, {}));
    EXPECT_TRUE(empty.clear(0, 1, false, 0, 0, 0, 0, 0));
    EXPECT_EQ(empty.maxTextureSize(), 2048);
}

TEST(Context3DCoreTest, ProgramUploadValidatesAndLinks)
{
    RecordingContext3D core;
    Held held;
    Program3DResource* p = held(core.createProgram());
    const std::vector<uint8_t> vertex = assemble("vertex 1\nmov o0, a0\nmov v0, a0\n");
    const std::vector<uint8_t> reads = assemble("fragment 1\nmov o0, v1\n");
    // Both programs assemble, yet the pair is refused: the fragment program reads v1 while the
    // vertex program writes v0.
    EXPECT_FALSE(p->uploadChecked(vertex.data(), vertex.size(), reads.data(), reads.size(), nullptr))
        << "reads a varying the vertex program never writes";
    EXPECT_FALSE(p->isValid());
    const std::vector<uint8_t> bad = { 0xA0, 1, 0, 0, 0, 0xA1, 9 };
    EXPECT_FALSE(p->uploadChecked(vertex.data(), vertex.size(), bad.data(), bad.size(), nullptr));
    const std::vector<uint8_t> sampled
        = assemble("fragment 1\ntex t0, v0, s2<dim=2d,wrap=repeat,filter=linear,mip=linear>\nmov o0, t0\n");
    // Bound before the upload on purpose: the samplers in the core's state must follow a program
    // that changes while it is bound.
    core.setProgram(p);
    ASSERT_TRUE(p->uploadChecked(vertex.data(), vertex.size(), sampled.data(), sampled.size(), nullptr));
    EXPECT_EQ(sampler::registerType(core.state().samplers[2]), 5u)
        << "the bound program's samplers refreshed";
    EXPECT_EQ(sampler::wrap(core.state().samplers[2]), 1u);
    // Unbound before held goes out of scope, as the core was declared first and outlives it.
    core.setProgram(nullptr);
}

} // namespace
