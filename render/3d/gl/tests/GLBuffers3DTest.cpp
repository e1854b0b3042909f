// Vertex and index buffers on devices the faked GL tables describe: the
// shadow of small buffers and its single flush, the size that gets one,
// direct uploads, plain memory without buffer objects, and bad ranges.
#include "render/3d/gl/GLBuffers3D.h"

#include "platform/ios/gl/GLTestTables.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/Stage3DGLDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Runs vertex and index buffers on a headless context whose faked vendor and renderer strings
// decide how a buffer stores its data: shadowed in memory, sent straight to GL, or held without a
// buffer object. Device sets those strings and the limits before init, which picks the workarounds
// from them. A test then uploads data and compares the fake's log of buffer uploads, and gives
// each buffer back with release before Device goes away.
struct Device {
    explicit Device(const char* vendor, const char* renderer)
    {
        fake.version = "OpenGL ES 2.0 fake";
        fake.vendor = vendor;
        fake.renderer = renderer;
        fake.integers[GL_MAX_TEXTURE_SIZE] = 4096;
        fake.integers[GL_MAX_RENDERBUFFER_SIZE] = 4096;
        fake.integerLists[GL_MAX_VIEWPORT_DIMS] = { 4096, 4096 };
        context = std::make_unique<GLContext3D>(new Stage3DGLDevice(nullptr), -1);
        EXPECT_TRUE(context->init());
    }
    GLVertexBuffer3D* vertices(int32_t count, int32_t data32)
    {
        // data32 is the number of 32-bit values per vertex, so 3 gives a stride of 12 bytes. A
        // null from a refused creation passes through the cast unchanged.
        return static_cast<GLVertexBuffer3D*>(context->createVertexBuffer(count, data32, 0, 0));
    }
    GLFakeDevice fake;
    std::unique_ptr<GLContext3D> context;
};

using Upload = GLFakeDevice::BufferUpload;

} // namespace

TEST(GLBuffers3DTest, ShadowedUploadsFlushAsOnePrefix)
{
    Device d("Imagination Technologies", "PowerVR SGX 543");
    GLVertexBuffer3D* buffer = d.vertices(100, 3);
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(buffer->storage().hasShadow());
    // Creating the buffer may itself log uploads, so later counts are taken relative to this one.
    const size_t allocation = d.fake.bufferUploads().size();
    const std::vector<uint8_t> data(10 * 12, 7);
    for (int32_t start : { 0, 50, 20 })
        ASSERT_TRUE(buffer->uploadBytes(data.data(), 12, start, 10));
    EXPECT_EQ(d.fake.bufferUploads().size(), allocation);
    buffer->flushPending();
    // The first flush leaves nothing pending, so this one must not add an upload.
    buffer->flushPending();
    ASSERT_EQ(d.fake.bufferUploads().size(), allocation + 1);
    // The three uploads end at vertices 10, 60 and 30. One upload covers everything from 0 to the
    // highest end, 60 x 12 = 720 bytes, including the vertices in between that were not written.
    EXPECT_EQ(d.fake.bufferUploads().back(), (Upload { GL_ARRAY_BUFFER, 0, 60 * 12, false }));
    // Numbers land in the shadow as floats.
    const double numbers[3] = { 1.5, -2, 3 };
    ASSERT_TRUE(buffer->uploadNumbers(numbers, 99, 1));
    // Vertex 99 is the last of 100 and begins 99 x 3 floats into the shadow.
    const float* last = reinterpret_cast<const float*>(buffer->storage().memory()) + 99 * 3;
    EXPECT_EQ(last[0], 1.5f);
    EXPECT_EQ(last[1], -2.0f);
    buffer->flushPending();
    // Writing vertex 99 stretches the prefix to all 1200 bytes. In these expectations the last
    // field is true just where an upload covers the whole buffer.
    EXPECT_EQ(d.fake.bufferUploads().back(), (Upload { GL_ARRAY_BUFFER, 0, 100 * 12, true }));
    buffer->release();
}

TEST(GLBuffers3DTest, OnlyBuffersUnder32KBGetAShadow)
{
    Device d("Imagination Technologies", "PowerVR SGX 543");
    struct Case {
        int32_t vertices;
        int32_t data32;
        bool shadow;
    };
    // The limit is on bytes: 8191 x 4 = 32764 stays under 32768, while 8192 x 4 and 2048 x 16 both
    // reach it exactly and get no shadow.
    for (const Case& c : { Case { 8191, 1, true }, Case { 8192, 1, false }, Case { 2048, 4, false } }) {
        SCOPED_TRACE(c.vertices);
        GLVertexBuffer3D* buffer = d.vertices(c.vertices, c.data32);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->storage().hasShadow(), c.shadow);
        buffer->release();
    }
    // Indices take 2 bytes each, so 16383 of them make 32766 bytes and 16384 make 32768.
    auto* indices = static_cast<GLIndexBuffer3D*>(d.context->createIndexBuffer(16383, 0));
    EXPECT_TRUE(indices->storage().hasShadow());
    indices->release();
    indices = static_cast<GLIndexBuffer3D*>(d.context->createIndexBuffer(16384, 0));
    EXPECT_FALSE(indices->storage().hasShadow());
    indices->release();
}

TEST(GLBuffers3DTest, DirectUploadsAndRefusedArguments)
{
    Device d("Mesa", "llvmpipe");
    GLVertexBuffer3D* buffer = d.vertices(100, 2);
    ASSERT_FALSE(buffer->storage().hasShadow());
    ASSERT_NE(buffer->storage().bufferName(), 0u);
    std::vector<uint8_t> data(100 * 16, 1);
    // A wider source stride is packed to the buffer's own.
    ASSERT_TRUE(buffer->uploadBytes(data.data(), 16, 10, 5));
    // The buffer's own stride is 8, so vertex 10 begins at byte 80 and 5 vertices take 40 bytes,
    // whatever the source stride of 16.
    EXPECT_EQ(d.fake.bufferUploads().back(), (Upload { GL_ARRAY_BUFFER, 80, 40, false }));
    ASSERT_TRUE(buffer->uploadBytes(data.data(), 8, 0, 100));
    EXPECT_EQ(d.fake.bufferUploads().back(), (Upload { GL_ARRAY_BUFFER, 0, 800, true }));

    // None of the refused calls below may reach GL, so the log must keep this length.
    const size_t sent = d.fake.bufferUploads().size();
    EXPECT_FALSE(buffer->uploadBytes(data.data(), 4, 0, 1)); // stride below 2 x 4 bytes
    // 95 + 6 = 101, one vertex more than the buffer holds.
    EXPECT_FALSE(buffer->uploadBytes(data.data(), 8, 95, 6)); // past the end
    EXPECT_FALSE(buffer->uploadBytes(nullptr, 8, 0, 1));
    EXPECT_FALSE(buffer->uploadNumbers(nullptr, 0, 1));
    EXPECT_EQ(d.fake.bufferUploads().size(), sent);
    buffer->release();
    EXPECT_EQ(d.context->createVertexBuffer(0, 2, 0, 0), nullptr);

    auto* indices = static_cast<GLIndexBuffer3D*>(d.context->createIndexBuffer(6, 0));
    const uint16_t triangle[3] = { 4, 9, 2 };
    ASSERT_TRUE(indices->uploadBytes(triangle, 3, 3));
    // Three indices from position 3 begin at byte 6 and take 6 bytes.
    EXPECT_EQ(d.fake.bufferUploads().back(), (Upload { GL_ELEMENT_ARRAY_BUFFER, 6, 6, false }));
    EXPECT_EQ(indices->minIndex, 0);
    EXPECT_EQ(indices->maxIndex, 9);
    // 4 + 3 = 7 goes past the 6 indices of the buffer.
    EXPECT_FALSE(indices->uploadBytes(triangle, 4, 3));
    indices->release();
}

TEST(GLBuffers3DTest, PlainMemoryWithoutBufferObjects)
{
    Device d("Qualcomm", "Adreno (TM) 320");
    ASSERT_FALSE(d.context->useBufferObjects());
    GLVertexBuffer3D* buffer = d.vertices(4, 1);
    ASSERT_FALSE(buffer->storage().usesBufferObject());
    const double values[4] = { 1, 2, 3, 4 };
    ASSERT_TRUE(buffer->uploadNumbers(values, 0, 4));
    EXPECT_EQ(reinterpret_cast<const float*>(buffer->storage().memory())[3], 4.0f);
    // The data stays in plain memory, so even a whole-buffer upload logs nothing.
    EXPECT_TRUE(d.fake.bufferUploads().empty());
    buffer->release();
}

// Disposed buffers give their bytes back to the context's totals (else
// creating and disposing buffers would soon hit the resource limit), and
// an instanced one resets the divisor of all 16 attribute locations.
TEST(GLBuffers3DTest, DisposalGivesTheBytesBackAndResetsDivisors)
{
    Device d("test vendor", "test renderer");
    GLContext3D& c = *d.context;
    for (const int32_t instances : { 0, 2 }) {
        SCOPED_TRACE(instances);
        // The reservation is made by hand ahead of creation, 100 x 3 x 4 = 1200 bytes, and release
        // must return the same amount.
        ASSERT_TRUE(c.reserveResource(kResourceVertexBuffer, 100 * 3 * 4));
        ASSERT_TRUE(c.reserveResource(kResourceIndexBuffer, 30 * 2));
        EXPECT_EQ(c.memoryUsed(kResourceVertexBuffer), 1200u);
        Context3DResource* vb = c.createVertexBuffer(100, 3, 0, instances);
        Context3DResource* ib = c.createIndexBuffer(30, 0);
        // Created after both buffers, so it counts only what disposal sends.
        GLCallRecorder calls;
        vb->release();
        ib->release();
        EXPECT_EQ(c.memoryUsed(kResourceVertexBuffer), 0u);
        EXPECT_EQ(c.memoryUsed(kResourceIndexBuffer), 0u);
        EXPECT_EQ(calls.count(GLCall::glVertexAttribDivisor), instances ? 16 : 0);
        EXPECT_EQ(calls.count(GLCall::glDeleteBuffers), 2);
    }
}
