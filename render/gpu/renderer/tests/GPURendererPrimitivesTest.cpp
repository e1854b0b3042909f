// Draw primitives: the attribute cache, one GL draw per primitive, the
// extra attributes switched off after use, culling, buffer objects and
// the recycling of their names, and silence while the scissor is empty.
#include "render/gpu/renderer/GPUBufferObject.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"

#include <functional>

namespace rendertest {
namespace {

// Records the GL calls behind each drawing method and checks their number, order and arguments.
// SetUp opens a frame over one 100 by 50 rectangle and TearDown closes it, so every test body runs
// inside a frame. A test starts its GLCallLog just before the calls it measures, which keeps the
// frame's own calls out of the counts. The attribute cache lives in the renderer and carries over
// from one draw to the next, so the order of draws within a test is part of what it expects.
class GPURendererPrimitivesTest : public RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        const SRECT all { 0, 100, 0, 50 };
        // A fatal failure here makes the test framework skip the test body, so no test draws
        // without an open frame.
        ASSERT_TRUE(renderer->beginFrame(nullptr, &all, 1, 0xFF000000));
    }
    void TearDown() override
    {
        renderer->endFrame(nullptr);
        RendererFixture::TearDown();
    }
    int32_t draws(const GLCallLog& log) const
    {
        // Both kinds of draw are added up, so a test can ask for one draw without knowing whether
        // the primitive uses indices.
        return log.count(GLCall::glDrawArrays) + log.count(GLCall::glDrawElements);
    }
};

TEST_F(GPURendererPrimitivesTest, TheUnitQuadSetsItsPointerOnce)
{
    GLCallLog log;
    renderer->drawUnitQuad();
    renderer->drawUnitQuad();
    const std::vector<GLEvent> pointers = log.of(GLCall::glVertexAttribPointer);
    // Two quads but one pointer call: the second finds location 0 already set up as it needs.
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_EQ(pointers[0].args[0], double(kAttributePosition));
    EXPECT_EQ(log.count(GLCall::glEnableVertexAttribArray), 1);
    EXPECT_EQ(draws(log), 2);
    // Another layout of location 0 is set again; resetState forgets all.
    const float positions[8] = {};
    renderer->drawTriangles4(positions, 2);
    // The log is not cleared in between, so the counts add up: 1 from the quads and 1 from the
    // triangles make 2, and the quad after resetState makes 3.
    EXPECT_EQ(log.count(GLCall::glVertexAttribPointer), 2);
    renderer->resetState();
    renderer->drawUnitQuad();
    EXPECT_EQ(log.count(GLCall::glVertexAttribPointer), 3);
}

TEST_F(GPURendererPrimitivesTest, EachPrimitiveIsOneDrawAndSwitchesOffItsExtraAttributes)
{
    const float p0[2] = { 1, 2 };
    const float p1[2] = { 5, 2 };
    const float positions[12] = {};
    const float texCoords[12] = {};
    const uint32_t colours[6] = {};
    const uint16_t indices[6] = { 0, 1, 2, 3, 4, 5 };
    const float uvt[15] = {};
    // The disabled list names the attribute locations in the order they must be switched off.
    // Location 0 is in none of the lists: the position stays enabled from one primitive to the
    // next.
    struct Case {
        const char* name;
        std::function<void()> draw;
        GLenum mode;
        std::vector<double> disabled;
    };
    // The hairline flag changes the primitive itself: thin outlines are GL lines that need only
    // the position, wide ones are triangle strips with an extra attribute at location 1.
    const Case cases[] = {
        { "fillRect", [&] { renderer->fillRect(0, 0, 10, 10); }, GL_TRIANGLE_STRIP, {} },
        { "strokeRect hairline", [&] { renderer->strokeRect(true, 0, 0, 10, 10); }, GL_LINE_LOOP, {} },
        { "strokeRect", [&] { renderer->strokeRect(false, 0, 0, 10, 10); }, GL_TRIANGLE_STRIP, { 1 } },
        { "drawLine hairline", [&] { renderer->drawLine(p0, p1, true); }, GL_LINES, {} },
        { "drawLine", [&] { renderer->drawLine(p0, p1, false); }, GL_TRIANGLE_STRIP, { 1 } },
        { "drawIndexedLines", [&] { renderer->drawIndexedLines(positions, indices, 6); }, GL_LINES, {} },
        { "drawIndexedTriangles", [&] { renderer->drawIndexedTriangles(positions, positions, indices, 6); },
            GL_TRIANGLES, { 1 } },
        { "drawTexturedTriangles",
            [&] { renderer->drawTexturedTriangles(positions, texCoords, colours, indices, 6); }, GL_TRIANGLES,
            { 2, 3 } },
        { "drawTrianglesUVT", [&] { renderer->drawTrianglesUVT(uvt, 3, nullptr, 0, 0); }, GL_TRIANGLES,
            { 2 } },
    };
    for (const Case& c : cases) {
        GLCallLog log;
        c.draw();
        // This must stop the test on failure, because the next statement reads element 0 of
        // whichever list it picks.
        ASSERT_EQ(draws(log), 1) << c.name;
        // The mode is the first argument of both GL calls, so one comparison serves either kind of
        // draw.
        const GLEvent draw = log.count(GLCall::glDrawArrays) ? log.of(GLCall::glDrawArrays)[0]
                                                             : log.of(GLCall::glDrawElements)[0];
        EXPECT_EQ(draw.args[0], double(c.mode)) << c.name;
        std::vector<double> disabled;
        for (const GLEvent& e : log.of(GLCall::glDisableVertexAttribArray))
            disabled.push_back(e.args[0]);
        EXPECT_EQ(disabled, c.disabled) << c.name;
    }
    GLCallLog outline;
    renderer->strokeRect(false, 0, 0, 10, 10);
    // The arguments are mode, first and count, so index 2 is the vertex count.
    EXPECT_EQ(outline.of(GLCall::glDrawArrays)[0].args[2], 18) << "the outline strip has 18 vertices";
}

TEST_F(GPURendererPrimitivesTest, CullingPicksTheFaceBySign)
{
    const float uvt[15] = {};
    struct Case {
        int32_t culling;
        int32_t faces;
        GLenum face;
    };
    // A negative sign culls front faces, a positive one back faces, and 0 must not call glCullFace
    // at all. The face in the last row is never compared.
    const Case cases[] = { { -1, 1, GL_FRONT }, { 1, 1, GL_BACK }, { 0, 0, 0 } };
    for (const Case& c : cases) {
        GLCallLog log;
        EXPECT_TRUE(renderer->drawTrianglesUVT(uvt, 3, nullptr, 0, c.culling));
        ASSERT_EQ(log.count(GLCall::glCullFace), c.faces) << c.culling;
        if (c.faces) {
            EXPECT_EQ(log.of(GLCall::glCullFace)[0].args[0], double(c.face));
            EXPECT_EQ(log.switches(GLCall::glEnable, GL_CULL_FACE), 1);
            EXPECT_EQ(log.switches(GLCall::glDisable, GL_CULL_FACE), 1) << "off again after the draw";
        }
    }
}

TEST_F(GPURendererPrimitivesTest, ANewBufferObjectReusesAReleasedName)
{
    GPUBufferObject* first = renderer->createBufferObject();
    ASSERT_TRUE(first->isValid());
    // The name is kept aside because the object is gone before it is compared.
    const uint32_t name = first->name();
    delete first;
    // Deleting the object does not lose its GL name: it waits in the renderer's free list, where
    // the next createBufferObject finds it.
    EXPECT_EQ(renderer->freeBufferNameCount(), 1u);
    GLCallLog log;
    GPUBufferObject* second = renderer->createBufferObject();
    EXPECT_EQ(second->name(), name);
    EXPECT_EQ(log.count(GLCall::glGenBuffers), 0);

    // A mesh from buffers: offsets, then the whole cache forgotten.
    const float positions[6] = { 0, 0, 10, 0, 0, 10 };
    const uint16_t indices[3] = { 0, 1, 2 };
    // The six floats are 3 vertices of 2 coordinates each.
    second->setVertexData(3, 2, 4, positions);
    GPUBufferObject* index = renderer->createBufferObject();
    index->setIndexData(3, indices);
    EXPECT_EQ(index->kind(), GPUBufferObject::kIndexData);
    log.clear();
    renderer->drawBufferedMesh(second, nullptr, nullptr, index);
    ASSERT_EQ(log.count(GLCall::glDrawElements), 1);
    EXPECT_EQ(log.of(GLCall::glDrawElements)[0].args[1], 3);
    renderer->drawUnitQuad();
    // One call comes from the mesh and one from the quad. While a buffer is bound the pointer
    // argument is an offset into it, so a cached entry from the mesh says nothing about the quad's
    // own array.
    EXPECT_EQ(log.count(GLCall::glVertexAttribPointer), 2)
        << "the buffer offset is not reused for client memory";

    // Released and deleted later, an object leaves no dangling entry.
    second->releaseBuffer();
    delete second;
    delete index;
    log.clear();
    renderer->releaseAllResources();
    // The first and second objects shared one name and the index buffer has another, hence 2.
    // Releasing the second object before deleting it must not hand its name in twice.
    EXPECT_EQ(log.count(GLCall::glDeleteBuffers), 2);
    EXPECT_EQ(renderer->freeBufferNameCount(), 0u);
}

TEST_F(GPURendererPrimitivesTest, ReleasingResourcesClearsTheRenderDataCache)
{
    RenderDataCache* cache = renderer->getRenderDataCache();
    EXPECT_EQ(cache->budget(), 20971520u) << "set by the renderer";
    int32_t evicted = 0;
    auto* object = new RenderDataObject;
    // The callback reaches the counter only through the pointer passed with it, so the counter has
    // to outlive the object's stay in the cache.
    object->setEvictionCallback(
        [](void* count, RenderDataObject*) { ++*static_cast<int32_t*>(count); }, &evicted);
    cache->insert(object);
    renderer->releaseAllResources();
    EXPECT_EQ(evicted, 1);
    EXPECT_EQ(cache->head(), nullptr);
}

TEST_F(GPURendererPrimitivesTest, NothingReachesGLWhileTheScissorIsEmpty)
{
    context.setScissor(SRECT {});
    const float p[2] = { 0, 0 };
    const float positions[12] = {};
    const uint16_t indices[3] = { 0, 1, 2 };
    const float uvt[15] = {};
    // Created before the log starts, so that making its name does not count as a call.
    GPUBufferObject* buffer = renderer->createBufferObject();
    GLCallLog log;
    renderer->fillRect(0, 0, 1, 1);
    renderer->strokeRect(false, 0, 0, 1, 1);
    renderer->strokeRect(true, 0, 0, 1, 1);
    renderer->drawLine(p, p, false);
    renderer->drawIndexedLines(positions, indices, 3);
    renderer->drawUnitQuad();
    renderer->drawTriangles4(positions, 3);
    renderer->drawIndexedTriangles(positions, nullptr, indices, 3);
    renderer->drawBufferedMesh(buffer, nullptr, nullptr, buffer);
    renderer->drawTexturedTriangles(positions, positions, nullptr, indices, 3);
    // Skipping the draw counts as success: a false result would mean failure, not an empty
    // scissor.
    EXPECT_TRUE(renderer->drawTrianglesUVT(uvt, 3, indices, 3, -1));
    // The message is evaluated only when the check fails, so element 0 is read only if there is
    // one.
    EXPECT_TRUE(log.events().empty()) << GLEntryPoints::nameOf(log.events()[0].call);
    delete buffer;
}

} // namespace
} // namespace rendertest
