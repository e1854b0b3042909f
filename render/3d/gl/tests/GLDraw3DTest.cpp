// The draw path on the system's driver: clears and draws read back from the
// back buffer (depth test, blending, scissor, culling), and the GL calls a
// draw sends once its state is known (blending off, constant runs, a
// switched context sending everything again).
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLTestTables.h"
#include "render/3d/gl/GLBackBuffer.h"
#include "render/3d/gl/GLBuffers3D.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/GLContextScope.h"
#include "render/3d/gl/GLProgram3D.h"
#include "render/3d/gl/GLTextures3D.h"
#include "render/3d/gl/Stage3DGLDevice.h"
#include "render/3d/kgal/KGALTranslator.h"
#include "render/3d/kgal/KGALValidationResult.h"
#include "render/bitmap/core/PixelSurface.h"
#include "tools/kgal/KGALAssembler.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace drawtest {

constexpr uint32_t kFloat3 = 48;
constexpr uint32_t kFloat4 = 64;
constexpr int32_t kSize = 64;

std::vector<uint8_t> assembled(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(kgal::assembleKGAL(text, bytes, error)) << error;
    return bytes;
}

// A GL ES context (2 unless asked) on the system's driver with a 64 x 64 back buffer and
// a program that places each vertex (x, y, z) and gives it its colour.
struct Scene {
    explicit Scene(EAGLContext::API api = EAGLContext::kAPI2)
    {
        kgal::installKGALTranslation();
        gles = EAGLContext::create(api);
        if (!gles || !EAGLContext::setCurrentContext(gles.get()))
            return;
        context = std::make_unique<GLContext3D>(new Stage3DGLDevice(nullptr), -1);
        if (!context->init() || !context->configureBackBuffer(kSize, kSize, 0, true, { 1, 1, 1 }))
            return;
        program = upload("vertex 1\nmov o0, a0\nmov v0, a1\n", "fragment 1\nmov o0, v0\n");
        ready = program != nullptr;
    }
    ~Scene()
    {
        for (Context3DResource* r : made)
            r->release();
        context.reset();
        EAGLContext::setCurrentContext(nullptr);
    }
    GLProgram3D* upload(const std::string& vertex, const std::string& fragment)
    {
        auto* p = static_cast<GLProgram3D*>(context->createProgram());
        made.push_back(p);
        const auto v = assembled(vertex);
        const auto f = assembled(fragment);
        kgal::KGALValidationResult result;
        return p->upload(v.data(), v.size(), f.data(), f.size(), nullptr, result) ? p : nullptr;
    }
    // Triangles of vertices (x, y, z, r, g, b, a), indices 0, 1, 2, ...
    GLIndexBuffer3D* triangles(const std::vector<std::array<double, 7>>& vertices)
    {
        auto* vb
            = static_cast<GLVertexBuffer3D*>(context->createVertexBuffer(int32_t(vertices.size()), 7, 0, 0));
        made.push_back(vb);
        std::vector<double> numbers;
        for (const auto& v : vertices)
            numbers.insert(numbers.end(), v.begin(), v.end());
        EXPECT_TRUE(vb->uploadNumbers(numbers.data(), 0, int32_t(vertices.size())));
        vb->uploads.markUploaded(0, vb->numVertices);
        auto* ib = static_cast<GLIndexBuffer3D*>(context->createIndexBuffer(int32_t(vertices.size()), 0));
        made.push_back(ib);
        std::vector<uint32_t> indices;
        for (uint32_t i = 0; i < vertices.size(); ++i)
            indices.push_back(i);
        EXPECT_TRUE(ib->uploadNumbers(indices.data(), 0, int32_t(indices.size())));
        ib->copyIndicesFrom32(indices.data(), nullptr, int32_t(indices.size()));
        ib->uploads.markUploaded(0, ib->numIndices);
        context->setVertexBufferAt(0, vb, 0, kFloat3, nullptr);
        context->setVertexBufferAt(1, vb, 3, kFloat4, nullptr);
        return ib;
    }
    // The back buffer as BGRA rows, the top row first.
    std::vector<uint8_t> pixels()
    {
        std::vector<uint8_t> rows(kSize * kSize * 4);
        GLContextScope scope(context->device(), GLContextOwnership::kResource, context.get(),
            GLContextOwnership::kDraw, context.get());
        context->backBuffer()->readPixels(rows.data(), kSize, kSize, kSize * 4, false);
        return rows;
    }
    static std::array<uint8_t, 4> at(const std::vector<uint8_t>& rows, int32_t x, int32_t y)
    {
        const size_t i = size_t(y * kSize + x) * 4;
        return { rows[i], rows[i + 1], rows[i + 2], rows[i + 3] };
    }

    std::unique_ptr<EAGLContext> gles;
    std::unique_ptr<GLContext3D> context;
    GLProgram3D* program = nullptr;
    std::vector<Context3DResource*> made;
    bool ready = false;
};

// Two triangles covering the left half (x < 0) of clip space in one colour.
std::vector<std::array<double, 7>> leftHalf(double z, double r, double g, double b, double a)
{
    return { { -1, -1, z, r, g, b, a }, { 0, -1, z, r, g, b, a }, { 0, 1, z, r, g, b, a },
        { -1, -1, z, r, g, b, a }, { 0, 1, z, r, g, b, a }, { -1, 1, z, r, g, b, a } };
}

using Pixel = std::array<uint8_t, 4>;

} // namespace drawtest

TEST(GLDraw3DTest, ClearsAndDrawsWithDepthBlendAndScissor)
{
    drawtest::Scene s;
    if (!s.gles)
        GTEST_SKIP() << "no GL ES 2 driver";
    ASSERT_TRUE(s.ready);
    GLContext3D& c = *s.context;
    // Clear to blue, depth 1.
    ASSERT_TRUE(c.clear(0, kClearColor | kClearDepth | kClearStencil, true, 0, 0, 1, 1, 1));
    EXPECT_EQ(c.clearedBackBuffer(), kClearColor | kClearDepth | kClearStencil);
    EXPECT_EQ(drawtest::Scene::at(s.pixels(), 40, 40), (drawtest::Pixel { 255, 0, 0, 255 }));
    ASSERT_TRUE(c.setProgram(s.program));
    ASSERT_TRUE(c.setDepthTest(true, 2)); // less, writing
    // Red at depth 0.5 on the left half; then green at 0.8 (behind it) over
    // the whole buffer.
    IndexBuffer3DResource* red = s.triangles(drawtest::leftHalf(0.5, 1, 0, 0, 1));
    ASSERT_TRUE(c.draw(red, -1, 0, true, 0, false));
    std::vector<std::array<double, 7>> whole = drawtest::leftHalf(0.8, 0, 1, 0, 1);
    for (auto& v : whole)
        v[0] = v[0] * 2 + 1;
    IndexBuffer3DResource* green = s.triangles(whole);
    ASSERT_TRUE(c.draw(green, -1, 0, true, 0, false));
    std::vector<uint8_t> rows = s.pixels();
    EXPECT_EQ(drawtest::Scene::at(rows, 10, 10), (drawtest::Pixel { 0, 0, 255, 255 }))
        << "red stays in front";
    EXPECT_EQ(drawtest::Scene::at(rows, 50, 50), (drawtest::Pixel { 0, 255, 0, 255 }))
        << "green where nothing was nearer";

    // Half-transparent white blended over, inside a scissor box of the top
    // left quarter only.
    ASSERT_TRUE(c.setDepthTest(false, 0)); // always, not writing
    ASSERT_TRUE(c.setBlendFactors(3, 4)); // sourceAlpha, oneMinusSourceAlpha
    ASSERT_TRUE(c.setScissorRectangle(0, 0, 32, 32));
    std::vector<std::array<double, 7>> veil = drawtest::leftHalf(0.1, 1, 1, 1, 0.5);
    for (auto& v : veil)
        v[0] = v[0] * 2 + 1;
    IndexBuffer3DResource* white = s.triangles(veil);
    ASSERT_TRUE(c.draw(white, -1, 0, true, 0, false));
    rows = s.pixels();
    const drawtest::Pixel blended = drawtest::Scene::at(rows, 10, 10);
    EXPECT_NEAR(blended[0], 128, 2);
    EXPECT_NEAR(blended[1], 128, 2);
    EXPECT_NEAR(blended[2], 255, 1);
    EXPECT_EQ(drawtest::Scene::at(rows, 10, 50), (drawtest::Pixel { 0, 0, 255, 255 }))
        << "below the scissor box";
    EXPECT_EQ(drawtest::Scene::at(rows, 50, 10), (drawtest::Pixel { 0, 255, 0, 255 }))
        << "right of the scissor box";
}

TEST(GLDraw3DTest, ReadBackFillsASurfaceTopRowFirst)
{
    drawtest::Scene s;
    if (!s.gles)
        GTEST_SKIP() << "no GL ES 2 driver";
    ASSERT_TRUE(s.ready);
    GLContext3D& c = *s.context;
    ASSERT_TRUE(c.clear(0, kClearColor | kClearDepth | kClearStencil, true, 0, 0, 1, 1, 1));
    ASSERT_TRUE(c.setProgram(s.program));
    // Red over the top half of clip space (y > 0).
    std::vector<std::array<double, 7>> top = drawtest::leftHalf(0.5, 1, 0, 0, 1);
    for (auto& v : top) {
        v[0] = v[0] * 2 + 1;
        v[1] = (v[1] + 1) / 2;
    }
    ASSERT_TRUE(c.draw(s.triangles(top), -1, 0, true, 0, false));
    MemoryPixelSurface surface(nullptr, nullptr, drawtest::kSize, drawtest::kSize, 1);
    ASSERT_TRUE(c.readBack(&surface));
    ASSERT_TRUE(surface.lock(nullptr));
    auto at = [&](int32_t x, int32_t y) {
        const uint8_t* p = surface.getPixels() + y * surface.getRowBytes() + x * 4;
        return drawtest::Pixel { p[0], p[1], p[2], p[3] };
    };
    EXPECT_EQ(at(32, 10), (drawtest::Pixel { 0, 0, 255, 255 })) << "the top is red";
    EXPECT_EQ(at(32, 50), (drawtest::Pixel { 255, 0, 0, 255 })) << "the bottom keeps the blue clear";
    surface.unlock();
}

TEST(GLDraw3DTest, CullingFollowsTheTargetsOrientation)
{
    drawtest::Scene s;
    if (!s.gles)
        GTEST_SKIP() << "no GL ES 2 driver";
    ASSERT_TRUE(s.ready);
    GLContext3D& c = *s.context;
    // The left half wound one way, the right half (the same triangles
    // mirrored) the other.
    std::vector<std::array<double, 7>> both = drawtest::leftHalf(0, 1, 0, 0, 1);
    for (const auto& v : drawtest::leftHalf(0, 1, 0, 0, 1))
        both.push_back({ -v[0], v[1], v[2], 0, 1, 0, 1 });
    IndexBuffer3DResource* ib = s.triangles(both);
    ASSERT_TRUE(c.setProgram(s.program));
    uint32_t lastFace = 99;
    std::vector<bool> leftShown;
    for (uint32_t face : { 0u, 1u, 2u }) {
        SCOPED_TRACE(face);
        ASSERT_TRUE(c.clear(0, kClearColor | kClearDepth | kClearStencil, true, 0, 0, 0, 1, 1));
        ASSERT_TRUE(c.setCulling(face));
        ASSERT_TRUE(c.draw(ib, -1, 0, true, 0, false));
        const std::vector<uint8_t> rows = s.pixels();
        const bool left = drawtest::Scene::at(rows, 10, 32)[2] == 255;
        const bool right = drawtest::Scene::at(rows, 50, 32)[1] == 255;
        if (face == 0) {
            EXPECT_TRUE(left && right);
        } else {
            // front and back each cull exactly one of the two windings.
            EXPECT_NE(left, right);
            leftShown.push_back(left);
        }
        lastFace = face;
    }
    EXPECT_EQ(lastFace, 2u);
    ASSERT_EQ(leftShown.size(), 2u);
    EXPECT_NE(leftShown[0], leftShown[1]);
}

TEST(GLDraw3DTest, KnownStateIsNotSentAgainUntilTheContextIsSwitched)
{
    drawtest::Scene s;
    if (!s.gles)
        GTEST_SKIP() << "no GL ES 2 driver";
    ASSERT_TRUE(s.ready);
    GLContext3D& c = *s.context;
    // Reads c3 through c[t0.x+3], so every vertex constant is one array.
    GLProgram3D* indirect = s.upload(
        "vertex 1\nmov t0, c0\nadd t1, a0, c[t0.x+3]\nmov o0, t1\nmov v0, a1\n", "fragment 1\nmov o0, v0\n");
    ASSERT_NE(indirect, nullptr);
    IndexBuffer3DResource* ib = s.triangles(drawtest::leftHalf(0, 1, 0, 0, 1));
    ASSERT_TRUE(c.clear(0, kClearColor | kClearDepth | kClearStencil, true, 0, 0, 0, 1, 1));
    ASSERT_TRUE(c.setProgram(indirect));
    ASSERT_TRUE(c.draw(ib, -1, 0, true, 0, false));

    GLCallRecorder calls;
    std::array<float, 20> registers {};
    registers.fill(0.25f);
    // Registers 3, 4 and 7 change; 5 and 6 are sent with their old zeros.
    ASSERT_TRUE(c.setProgramConstantsFromFloats(0, 3, registers.data(), 2, nullptr));
    ASSERT_TRUE(c.setProgramConstantsFromFloats(0, 7, registers.data(), 1, nullptr));
    ASSERT_TRUE(c.draw(ib, -1, 0, true, 0, false));
    EXPECT_EQ(calls.count(GLCall::glUniform4fv), 2) << "registers 3 to 4, then 7";
    EXPECT_EQ(calls.count(GLCall::glBlendFunc), 0) << "(one, zero) disables blending";
    EXPECT_EQ(calls.count(GLCall::glVertexAttribPointer), 0);
    EXPECT_EQ(calls.count(GLCall::glUseProgram), 0);
    EXPECT_EQ(calls.count(GLCall::glDrawElements), 1);

    // Another user of the GL context in between: everything goes again.
    {
        GLContextScope other(c.device(), GLContextOwnership::kResource, &calls, 0, nullptr);
    }
    calls.reset();
    ASSERT_TRUE(c.draw(ib, -1, 0, true, 0, false));
    EXPECT_EQ(calls.count(GLCall::glVertexAttribPointer), 2);
    EXPECT_EQ(calls.count(GLCall::glUseProgram), 1);
    EXPECT_GE(calls.count(GLCall::glDisable), 3) << "blend, cull, depth test";
    EXPECT_EQ(calls.count(GLCall::glColorMask), 1);
}

// A video texture samples the newest delivered picture at each draw: none
// before the first, a new size specified afresh, a picture delivered
// after a draw only at the next one; it never becomes a render target.
TEST(GLDraw3DTest, AVideoTextureSamplesTheNewestPictureAtEachDraw)
{
    drawtest::Scene s;
    if (!s.gles)
        GTEST_SKIP() << "no GL ES 2 driver";
    ASSERT_TRUE(s.ready);
    GLContext3D& c = *s.context;
    GLProgram3D* sampled = s.upload("vertex 1\nmov o0, a0\nmov v0, a1\n",
        "fragment 1\ntex t0, v0, s0<dim=2d,wrap=clamp,mip=none,filter=nearest>\nmov o0, t0\n");
    ASSERT_NE(sampled, nullptr);
    auto* video = static_cast<GLVideoTexture3D*>(c.createVideoTexture());
    ASSERT_NE(video, nullptr);
    s.made.push_back(video);
    EXPECT_FALSE(video->prepareRenderTarget(1, 0, 0, 0, 0));
    // The whole buffer, its corners sampling (0, 0) at the top left to
    // (1, 1) at the bottom right.
    std::vector<std::array<double, 7>> quad
        = { { -1, 1, 0.5, 0, 0, 0, 0 }, { 1, 1, 0.5, 1, 0, 0, 0 }, { 1, -1, 0.5, 1, 1, 0, 0 },
              { -1, 1, 0.5, 0, 0, 0, 0 }, { 1, -1, 0.5, 1, 1, 0, 0 }, { -1, -1, 0.5, 0, 1, 0, 0 } };
    IndexBuffer3DResource* ib = s.triangles(quad);
    ASSERT_TRUE(c.setProgram(sampled));
    ASSERT_TRUE(c.setTextureAt(0, video, nullptr));
    auto drawn = [&] {
        EXPECT_TRUE(c.clear(0, kClearColor | kClearDepth | kClearStencil, true, 0.5, 0.5, 0.5, 1, 1));
        EXPECT_TRUE(c.draw(ib, -1, 0, true, 0, false));
        return s.pixels();
    };
    using drawtest::Pixel;
    using drawtest::Scene;
    // Nothing delivered: nothing to sample, the draw still goes.
    EXPECT_FALSE(video->hasFrame());
    EXPECT_EQ(Scene::at(drawn(), 32, 32)[3], 255);
    // 2 x 2 BGRA: blue, green / red, white.
    const uint8_t square[16] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
    ASSERT_TRUE(video->deliverFrame(square, 8, 2, 2));
    EXPECT_TRUE(video->takeFrameUpdated());
    EXPECT_FALSE(video->takeFrameUpdated()) << "once a picture";
    std::vector<uint8_t> rows = drawn();
    EXPECT_EQ(Scene::at(rows, 10, 10), (Pixel { 255, 0, 0, 255 }));
    EXPECT_EQ(Scene::at(rows, 50, 10), (Pixel { 0, 255, 0, 255 }));
    EXPECT_EQ(Scene::at(rows, 10, 50), (Pixel { 0, 0, 255, 255 }));
    EXPECT_EQ(Scene::at(rows, 50, 50), (Pixel { 255, 255, 255, 255 }));
    EXPECT_EQ(video->videoWidth, 2u);
    // A picture of another size, 4 x 1, rows 20 bytes apart.
    const uint8_t strip[20]
        = { 0, 0, 0, 255, 80, 80, 80, 255, 160, 160, 160, 255, 240, 240, 240, 255, 9, 9, 9, 9 };
    ASSERT_TRUE(video->deliverFrame(strip, 20, 4, 1));
    rows = drawn();
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Scene::at(rows, 8 + 16 * i, 40),
            (Pixel { uint8_t(80 * i), uint8_t(80 * i), uint8_t(80 * i), 255 }))
            << i;
    EXPECT_EQ(video->videoWidth, 4u);
    EXPECT_EQ(video->videoHeight, 1u);
    // Out of range: refused, the last picture stays.
    EXPECT_FALSE(video->deliverFrame(strip, 20, 0, 1));
    EXPECT_FALSE(video->deliverFrame(strip, 8, 4, 1)) << "rows shorter than the width";
    EXPECT_EQ(Scene::at(drawn(), 56, 40), (Pixel { 240, 240, 240, 255 }));
}

// A texture drawn into (top-left quarter green on red, depth-tested) and
// then sampled on the back buffer: right way up at full size, and through
// its mipmaps, made again because it was drawn into, when drawn small.
TEST(GLDraw3DTest, ATextureDrawnIntoIsSampledWithItsMipmapsMadeAgain)
{
    drawtest::Scene s;
    if (!s.gles)
        GTEST_SKIP() << "no GL ES 2 driver";
    ASSERT_TRUE(s.ready);
    GLContext3D& c = *s.context;
    using drawtest::Pixel;
    using drawtest::Scene;
    auto* texture = static_cast<GLTexture3D*>(c.createTexture(32, 32, 1, true, 0));
    ASSERT_NE(texture, nullptr);
    s.made.push_back(texture);
    ASSERT_TRUE(c.setRenderToTexture(texture, true, 0, 0, 0));
    ASSERT_TRUE(c.clear(0, kClearColor | kClearDepth | kClearStencil, true, 1, 0, 0, 1, 1));
    ASSERT_TRUE(c.setProgram(s.program));
    ASSERT_TRUE(c.setDepthTest(true, 2));
    // Green over the top-left quarter at depth 0.5, then blue behind it
    // (0.8) over the whole left half: only the bottom-left quarter turns blue.
    std::vector<std::array<double, 7>> quarter = drawtest::leftHalf(0.5, 0, 1, 0, 1);
    for (auto& v : quarter)
        v[1] = (v[1] + 1) / 2;
    ASSERT_TRUE(c.draw(s.triangles(quarter), -1, 0, true, 0, false));
    ASSERT_TRUE(c.draw(s.triangles(drawtest::leftHalf(0.8, 0, 0, 1, 1)), -1, 0, true, 0, false));
    auto* backBuffer = c.backBuffer();
    ASSERT_TRUE(c.setRenderToTexture(nullptr, false, 0, 0, 0));

    GLProgram3D* sampled = s.upload("vertex 1\nmov o0, a0\nmov v0, a1\n",
        "fragment 1\ntex t0, v0, s0<dim=2d,wrap=clamp,mip=nearest,filter=nearest>\nmov o0, t0\n");
    ASSERT_NE(sampled, nullptr);
    ASSERT_TRUE(c.setDepthTest(false, 0));
    ASSERT_TRUE(c.setProgram(sampled));
    ASSERT_TRUE(c.setTextureAt(0, texture, nullptr));
    // A quad from (x0, y0) to (x1, y1) in clip space sampling the whole texture.
    auto quad = [](double x0, double y0, double x1, double y1) {
        return std::vector<std::array<double, 7>> { { x0, y0, 0.5, 0, 0, 0, 0 }, { x1, y0, 0.5, 1, 0, 0, 0 },
            { x1, y1, 0.5, 1, 1, 0, 0 }, { x0, y0, 0.5, 0, 0, 0, 0 }, { x1, y1, 0.5, 1, 1, 0, 0 },
            { x0, y1, 0.5, 0, 1, 0, 0 } };
    };
    ASSERT_TRUE(c.clear(0, kClearColor | kClearDepth | kClearStencil, true, 0.5, 0.5, 0.5, 1, 1));
    EXPECT_NE(texture->rendered, 0u) << "drawn into since its mipmaps were made";
    ASSERT_TRUE(c.draw(s.triangles(quad(-1, 1, 1, -1)), -1, 0, true, 0, false));
    EXPECT_EQ(texture->rendered, 0u);
    std::vector<uint8_t> rows = s.pixels();
    EXPECT_EQ(Scene::at(rows, 10, 10), (Pixel { 0, 255, 0, 255 })) << "top left: green";
    EXPECT_EQ(Scene::at(rows, 10, 50), (Pixel { 255, 0, 0, 255 })) << "bottom left: blue behind green";
    EXPECT_EQ(Scene::at(rows, 50, 10), (Pixel { 0, 0, 255, 255 })) << "right: the red clear";
    EXPECT_EQ(Scene::at(rows, 50, 50), (Pixel { 0, 0, 255, 255 }));
    // 8 x 8 pixels at the top left sample level 2 (8 x 8), made from level 0.
    ASSERT_TRUE(c.setRenderToTexture(texture, false, 0, 0, 0));
    ASSERT_TRUE(c.clear(0, kClearColor, true, 1, 1, 0, 1, 1));
    ASSERT_TRUE(c.setRenderToTexture(nullptr, false, 0, 0, 0));
    ASSERT_TRUE(c.clear(0, kClearColor | kClearDepth | kClearStencil, true, 0.5, 0.5, 0.5, 1, 1));
    ASSERT_TRUE(c.draw(s.triangles(quad(-1, 1, -0.75, 0.75)), -1, 0, true, 0, false));
    rows = s.pixels();
    EXPECT_EQ(Scene::at(rows, 3, 3), (Pixel { 0, 255, 255, 255 })) << "the yellow clear, mipmapped";
    EXPECT_EQ(Scene::at(rows, 20, 20), (Pixel { 128, 128, 128, 255 }));
    EXPECT_EQ(backBuffer, c.backBuffer());
}

// A multisampled texture target on the system's driver: drawn into through
// its sampled storage and resolved into the texture when the draws go back
// to the back buffer, where sampling it shows what was drawn.
TEST(GLDraw3DTest, AMultisampledTextureTargetIsResolvedBeforeItIsSampled)
{
    drawtest::Scene s(EAGLContext::kAPI3);
    if (!s.gles)
        GTEST_SKIP() << "no GL ES 3 driver";
    ASSERT_TRUE(s.ready);
    GLContext3D& c = *s.context;
    using drawtest::Pixel;
    using drawtest::Scene;
    auto* texture = static_cast<GLTexture3D*>(c.createTexture(32, 32, 1, true, 0));
    ASSERT_NE(texture, nullptr);
    s.made.push_back(texture);
    ASSERT_TRUE(c.setRenderToTexture(texture, false, 0, 2, 0));
    ASSERT_TRUE(c.clear(0, kClearColor, true, 1, 1, 0, 1, 1));
    ASSERT_TRUE(c.setProgram(s.program));
    ASSERT_TRUE(c.draw(s.triangles(drawtest::leftHalf(0.5, 0, 1, 0, 1)), -1, 0, true, 0, false));
    GLCallRecorder calls;
    ASSERT_TRUE(c.setRenderToTexture(nullptr, false, 0, 0, 0));
    GLProgram3D* sampled = s.upload("vertex 1\nmov o0, a0\nmov v0, a1\n",
        "fragment 1\ntex t0, v0, s0<dim=2d,wrap=clamp,mip=none,filter=nearest>\nmov o0, t0\n");
    ASSERT_NE(sampled, nullptr);
    ASSERT_TRUE(c.setProgram(sampled));
    ASSERT_TRUE(c.setTextureAt(0, texture, nullptr));
    const std::vector<std::array<double, 7>> whole
        = { { -1, 1, 0.5, 0, 0, 0, 0 }, { 1, 1, 0.5, 1, 0, 0, 0 }, { 1, -1, 0.5, 1, 1, 0, 0 },
              { -1, 1, 0.5, 0, 0, 0, 0 }, { 1, -1, 0.5, 1, 1, 0, 0 }, { -1, -1, 0.5, 0, 1, 0, 0 } };
    ASSERT_TRUE(c.clear(0, kClearColor | kClearDepth | kClearStencil, true, 0.5, 0.5, 0.5, 1, 1));
    ASSERT_TRUE(c.draw(s.triangles(whole), -1, 0, true, 0, false));
    EXPECT_EQ(calls.count(GLCall::glBlitFramebuffer), 1) << "the samples resolved into the texture";
    const std::vector<uint8_t> rows = s.pixels();
    EXPECT_EQ(Scene::at(rows, 10, 30), (Pixel { 0, 255, 0, 255 })) << "left: the green draw";
    EXPECT_EQ(Scene::at(rows, 50, 30), (Pixel { 0, 255, 255, 255 })) << "right: the yellow clear";
}
