// bench/render3d/KtfDecodeBench.cpp
//
// 2048 x 2048 levels of random DXT1 and ETC1 blocks decoded into 32-bit
// pixels by the texture container's block decoders on the calling thread.
// DXT1 is measured beside libsquish's whole-image decompression of the same
// blocks. Both are also measured beside the system's GL driver decoding the
// same blocks as a device does: the level uploaded as a compressed texture,
// sampled one texel per pixel into an RGBA target and read back (the
// "ratio" counter of the `_Driver` runs is our decode's time over the
// driver's).
#include <benchmark/benchmark.h>

#include <squish.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchSmoke.h"
#include "platform/ios/gl/EAGLContext.h"
#include "render/3d/ktf/TextureBlockDecoders.h"

namespace {

uint32_t levelSide()
{
    // Either size is a multiple of 4, so the level divides into whole 4 x 4 blocks with no partial
    // edge. Buffers, viewport and block counts all derive from this one value and must agree on
    // it.
    return uint32_t(vhbench::smokeOr(2048, 64));
}

// One buffer serves both formats, since DXT1 and ETC1 each pack a 4 x 4 block into 8 bytes. At
// 2048 a side that is 512 x 512 x 8 = 2,097,152 bytes. It is filled on the first call and then
// shared by the benchmarks.
const std::vector<uint8_t>& randomBlocks()
{
    static const std::vector<uint8_t> made = [] {
        std::vector<uint8_t> out(size_t(levelSide() / 4) * (levelSide() / 4) * 8);
        // The fixed seed yields the same blocks in every run, so timings of different runs compare
        // the same work.
        std::mt19937 random(3);
        for (auto& b : out)
            b = uint8_t(random());
        return out;
    }();
    return made;
}

void BM_KtfDecode_Dxt1(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(levelSide()) * levelSide() * 4);
    for (auto _ : state) {
        decodeDxt1(randomBlocks().data(), out.data(), levelSide(), levelSide());
        benchmark::DoNotOptimize(out.data());
    }
    // The rate counts decoded pixels, not compressed input: 16,777,216 bytes a pass at 2048 a
    // side, eight times the block data.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_KtfDecode_Dxt1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KtfDecode_Dxt1_libsquish(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(levelSide()) * levelSide() * 4);
    for (auto _ : state) {
        squish::DecompressImage(
            out.data(), int(levelSide()), int(levelSide()), randomBlocks().data(), squish::kDxt1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
// Wall time sets the iteration count and the rates, so work done on threads other than the calling
// one would count too.
BENCHMARK(BM_KtfDecode_Dxt1_libsquish)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KtfDecode_Etc1(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(levelSide()) * levelSide() * 4);
    for (auto _ : state) {
        decodeEtc1(randomBlocks().data(), out.data(), levelSide(), levelSide(), false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_KtfDecode_Etc1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr GLenum kEtc1Rgb8 = 0x8D64;

// The driver's road for one level: a compressed texture drawn texel for
// pixel into an RGBA target, read back. Answers false when the driver
// takes no such blocks.
class DriverDecode {
public:
    // An early return leaves m_ready false, which makes decode() refuse before it touches GL.
    DriverDecode()
    {
        m_context = EAGLContext::create(EAGLContext::kAPI2);
        if (!m_context || !EAGLContext::setCurrentContext(m_context.get()))
            return;
        const GLuint vs = shader(GL_VERTEX_SHADER,
            "attribute vec2 a_position;\nvarying vec2 v_uv;\n"
            "void main() { v_uv = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); }\n");
        // Texel centres of a 2048 level lie at odd multiples of 1/4096, finer than the precision
        // mediump guarantees, hence highp.
        const GLuint fs = shader(GL_FRAGMENT_SHADER,
            "precision highp float;\nvarying vec2 v_uv;\nuniform sampler2D u_blocks;\n"
            "void main() { gl_FragColor = texture2D(u_blocks, v_uv); }\n");
        m_program = gl().glCreateProgram();
        gl().glAttachShader(m_program, vs);
        gl().glAttachShader(m_program, fs);
        // Attribute locations take effect at link time, so this has to come before glLinkProgram.
        gl().glBindAttribLocation(m_program, 0, "a_position");
        gl().glLinkProgram(m_program);
        gl().glUseProgram(m_program);
        gl().glUniform1i(gl().glGetUniformLocation(m_program, "u_blocks"), 0);
        gl().glGenTextures(2, m_textures);
        gl().glBindTexture(GL_TEXTURE_2D, m_textures[1]);
        // The null pointer allocates the target's storage without filling it; the draw covers
        // every pixel.
        gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(levelSide()), GLsizei(levelSide()), 0, GL_RGBA,
            GL_UNSIGNED_BYTE, nullptr);
        gl().glGenFramebuffers(1, &m_framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textures[1], 0);
        // Leaves the source texture bound for decode(). With the target still bound, the upload
        // would replace the storage the framebuffer draws into.
        gl().glBindTexture(GL_TEXTURE_2D, m_textures[0]);
        // Static because GL keeps only the pointer and reads the corners at each draw, long after
        // the constructor has returned.
        static const GLfloat corners[8] = { -1, -1, 1, -1, -1, 1, 1, 1 };
        gl().glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        gl().glEnableVertexAttribArray(0);
        gl().glViewport(0, 0, GLsizei(levelSide()), GLsizei(levelSide()));
        m_ready = gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~DriverDecode()
    {
        if (!m_context)
            return;
        gl().glDeleteFramebuffers(1, &m_framebuffer);
        gl().glDeleteTextures(2, m_textures);
        gl().glDeleteProgram(m_program);
        // Detaches the context before the member's own destructor releases it, which happens after
        // this body.
        EAGLContext::setCurrentContext(nullptr);
    }
    // The caller sizes rgba to side x side x 4 bytes, as glReadPixels writes that much without
    // knowing the vector's length.
    bool decode(GLenum format, const std::vector<uint8_t>& blocks, std::vector<uint8_t>& rgba)
    {
        if (!m_ready)
            return false;
        const GLsizei side = GLsizei(levelSide());
        gl().glCompressedTexImage2D(
            GL_TEXTURE_2D, 0, format, side, side, 0, GLsizei(blocks.size()), blocks.data());
        // The default minifying filter expects mipmaps. With level 0 alone the texture would be
        // incomplete and would not sample its blocks.
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Reading back waits for the draw to finish, so a caller's timing includes the GPU's work.
        gl().glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // GL errors stay recorded until asked for, so a format refused at the upload still shows
        // here after the draw and readback.
        return gl().glGetError() == GL_NO_ERROR;
    }

private:
    static GLuint shader(GLenum type, const char* source)
    {
        const GLuint made = gl().glCreateShader(type);
        gl().glShaderSource(made, 1, &source, nullptr);
        gl().glCompileShader(made);
        return made;
    }
    std::unique_ptr<EAGLContext> m_context;
    GLuint m_program = 0;
    GLuint m_textures[2] = {};
    GLuint m_framebuffer = 0;
    bool m_ready = false;
};

// Our decoder and the driver's in alternate timed passes over the same
// random blocks.
void decodeBesideDriver(benchmark::State& state, GLenum format, void (*ours)(std::vector<uint8_t>&))
{
    DriverDecode driver;
    std::vector<uint8_t> out(size_t(levelSide()) * levelSide() * 4);
    // This untimed pass finds out whether the driver takes the format, and also gets first-use
    // costs out of the way.
    if (!driver.decode(format, randomBlocks(), out)) {
        state.SkipWithError("the GL driver decodes no such blocks");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime {}, driverTime {};
    // Alternating the passes spreads clock speed changes and other load over both sides. Each
    // iteration's reported time holds both passes, so the ratio is the figure to read.
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        ours(out);
        benchmark::DoNotOptimize(out.data());
        const Clock::time_point middle = Clock::now();
        driver.decode(format, randomBlocks(), out);
        benchmark::DoNotOptimize(out.data());
        oursTime += middle - start;
        driverTime += Clock::now() - middle;
    }
    // Above 1 our decoder is the slower: 12 ms against 6 ms gives 2.0.
    state.counters["ratio"] = double(oursTime.count()) / double(driverTime.count());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_KtfDecode_Dxt1_Driver(benchmark::State& state)
{
    // The lambda captures nothing, which lets it convert to the plain function pointer the helper
    // takes.
    decodeBesideDriver(state, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, [](std::vector<uint8_t>& out) {
        decodeDxt1(randomBlocks().data(), out.data(), levelSide(), levelSide());
    });
}
BENCHMARK(BM_KtfDecode_Dxt1_Driver)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KtfDecode_Etc1_Driver(benchmark::State& state)
{
    decodeBesideDriver(state, kEtc1Rgb8, [](std::vector<uint8_t>& out) {
        decodeEtc1(randomBlocks().data(), out.data(), levelSide(), levelSide(), false);
    });
}
BENCHMARK(BM_KtfDecode_Etc1_Driver)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
