// bench/render/ShaderInterpreterBench.cpp
//
// The pixel-shader interpreter over a 256 x 256 image of 8-bit pixels:
// a colour-matrix program (each output channel a weighted sum of the
// streamed input's four plus an offset) beside a plain C++ loop doing the
// same float arithmetic, and an OVER program (source + destination x (1 -
// source alpha), both streamed) beside pixman compositing the same pixels
// OVER. "ratio" is interpreter time / peer time; items are pixels.
#include "bench/BenchOutputHash.h"
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "render/software/drawing/ShaderInterpreter.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

// A namespace of its own: the benchmarks of this folder build as one unit.
namespace shaderbench {

using namespace tvmplus;

const int32_t kSide = int32_t(vhbench::smokeOr(256, 16));

// Pseudo-random premultiplied pixels, the same for the same seed, so hashes can be compared
// between runs.
std::vector<uint32_t> pattern(uint32_t seed)
{
    std::vector<uint32_t> px(size_t(kSide) * size_t(kSide));
    uint32_t s = seed;
    for (uint32_t& p : px) {
        s = s * 1664525u + 1013904223u;
        // Setting the low bit keeps alpha above zero, and scaling by alpha keeps colours no larger
        // than it: with a top byte of 128 alpha is 129, and a red byte of 200 becomes 200 * 129 /
        // 255 = 101.
        const uint32_t a = (s >> 24) | 1, r = ((s >> 16) & 255) * a / 255, g = ((s >> 8) & 255) * a / 255,
                       b = (s & 255) * a / 255;
        p = a << 24 | r << 16 | g << 8 | b;
    }
    return px;
}

// The descriptor points into the vector without copying, so the vector must outlive the run and
// keep its size. Rows are tightly packed, 1024 bytes at a side of 256.
ShaderImageDescriptor imageOf(std::vector<uint32_t>& px)
{
    ShaderImageDescriptor d;
    d.width = uint16_t(kSide);
    d.height = uint16_t(kSide);
    d.format = shaderFormat(kShaderBytes, 4, uint32_t(kSide) * 4);
    d.pixels = reinterpret_cast<uint8_t*>(px.data());
    return d;
}

ShaderInstruction constant(int32_t d, float v)
{
    int32_t raw;
    // The instruction carries an integer, so the float's bits are copied unchanged: 0.5f travels
    // as 0x3F000000, where a cast would give 0.
    std::memcpy(&raw, &v, sizeof raw);
    return shaderInstruction(kShaderConstant, d, 0, 0, raw);
}

std::vector<ShaderInstruction> withHeader(int32_t registers, std::vector<ShaderInstruction> body)
{
    // The length counts the header itself, hence the + 1, and is computed before the insertion.
    // The 59 instructions of the colour matrix are announced as 60.
    body.insert(body.begin(), shaderInstruction(kShaderHeader, int32_t(body.size() + 1), 4, registers));
    return body;
}

// Rows of the colour matrix: out_j = sum_k m[j][k] in_k + m[j][4].
const float kMatrix[4][5] = {
    { 0.5f, 0.3f, 0.1f, 0.0f, 0.05f },
    { 0.2f, 0.6f, 0.1f, 0.0f, 0.02f },
    { 0.1f, 0.2f, 0.6f, 0.0f, 0.01f },
    { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
};

// r0..r3 the streamed input, r4..r7 the output, r8.. the matrix, r28 a
// product.
std::vector<ShaderInstruction> colourMatrixProgram()
{
    std::vector<ShaderInstruction> body;
    // Row j, column k goes to register 8 + j * 5 + k, so the last one, the alpha offset, is r27
    // and r28 stays free for products.
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 5; ++k)
            body.push_back(constant(8 + j * 5 + k, kMatrix[j][k]));
    // The last argument is the input slot, 1 here, which is the slot the benchmark fills with the
    // image.
    body.push_back(shaderInstruction(kShaderSample, 0, 0, 0, 0, 0, 15, 1));
    for (int j = 0; j < 4; ++j) {
        // The sum starts from the row's offset, and the four products are then added one at a
        // time. Results go to r4..r7, so later rows still read the untouched input in r0..r3.
        body.push_back(shaderInstruction(kShaderMove, 4 + j, 8 + j * 5 + 4));
        for (int k = 0; k < 4; ++k) {
            body.push_back(shaderInstruction(kShaderMul, 28, 8 + j * 5 + k, k));
            body.push_back(shaderInstruction(kShaderAdd, 4 + j, 28, 4 + j));
        }
    }
    body.push_back(shaderInstruction(kShaderWriteOutput, 4, 0, 0, 0, 0, 15));
    body.push_back(shaderInstruction(kShaderAdvance));
    // Registers r0 to r28 are in use, so the count is 29. It has to grow if a higher register is
    // used.
    return withHeader(29, body);
}

// r0..r3 source, r4..r7 destination: out = src + dst x (1 - src alpha).
std::vector<ShaderInstruction> overProgram(int32_t n)
{
    const int32_t one = n + 124;
    std::vector<ShaderInstruction> body = {
        shaderInstruction(kShaderSample, 0, 0, 0, 0, 0, 15, 2),
        shaderInstruction(kShaderSample, 4, 0, 0, 0, 0, 15, 1),
        shaderInstruction(kShaderSub, 8, 3, one),
    };
    // Register r8 holds 1 - source alpha for the four channels, and the destination is updated in
    // place, so the product must come before the sum. With source alpha 0.25, source red 0.2 and
    // destination red 0.4, red becomes 0.4 * 0.75 + 0.2 = 0.5.
    for (int j = 0; j < 4; ++j) {
        body.push_back(shaderInstruction(kShaderMul, 4 + j, 8, 4 + j));
        body.push_back(shaderInstruction(kShaderAdd, 4 + j, j, 4 + j));
    }
    body.push_back(shaderInstruction(kShaderWriteOutput, 4, 0, 0, 0, 0, 15));
    body.push_back(shaderInstruction(kShaderAdvance));
    return withHeader(n, body);
}

void runOver(ShaderInterpreter* in, std::vector<uint32_t>& out, std::vector<uint32_t>& dst,
    std::vector<uint32_t>& src, int streamed)
{
    in->descriptor(0) = imageOf(out);
    // Slot 0 is the output, so inputs count from 1: the destination first, then the source,
    // matching the slots sampled by overProgram. With one streamed input src is ignored.
    for (int k = 1; k <= streamed; ++k)
        in->slot(k).flags = kSlotStreamed;
    in->descriptor(1) = imageOf(dst);
    if (streamed > 1)
        in->descriptor(2) = imageOf(src);
    in->run(kSide, kSide, 4);
}

void BM_ShaderColourMatrix(benchmark::State& state)
{
    std::vector<uint32_t> input = pattern(1), out(input.size()), plain(input.size());
    const auto program = colourMatrixProgram();
    ShaderInterpreter* in = createShaderInterpreters(nullptr, program.data(), program.size(), nullptr, false);
    const int64_t pixels = int64_t(kSide) * kSide;
    // Input and output are separate images, so repeated runs read the same pixels and the hash
    // doesn't depend on how many there were.
    auto ours = [&] {
        in->descriptor(0) = imageOf(out);
        in->descriptor(1) = imageOf(input);
        in->slot(1).flags = kSlotStreamed;
        in->run(kSide, kSide, 4);
        benchmark::DoNotOptimize(out.data());
    };
    ours();
    vhbench::recordOutputHash(state, vhbench::outputHash(out.data(), out.size() * 4));
    vhbench::compareWithPeer(state, pixels, ours, [&] {
        for (size_t i = 0; i < input.size(); ++i) {
            const uint32_t p = input[i];
            // Red, green, blue, alpha is the order of the matrix columns, while alpha sits in the
            // top byte of the packed pixel.
            const float c[4] = { float((p >> 16) & 255) / 255.0f, float((p >> 8) & 255) / 255.0f,
                float(p & 255) / 255.0f, float(p >> 24) / 255.0f };
            float o[4];
            for (int j = 0; j < 4; ++j) {
                // Starts from the offset and adds the products in the same order as the program,
                // since float sums depend on order.
                float v = kMatrix[j][4];
                for (int k = 0; k < 4; ++k)
                    v = kMatrix[j][k] * c[k] + v;
                o[j] = v;
            }
            // Alpha is clamped to 0..1 first, because the colours below are then clamped to it to
            // stay premultiplied.
            const float a = o[3] < 0 ? 0 : o[3] > 1 ? 1 : o[3];
            // Adding a half before the floor rounds to nearest: 0.5 gives 128. Opaque white turns
            // red into 0.95, stored as 242.
            uint32_t q = uint32_t(std::floor(a * 255.0f + 0.5f)) << 24;
            for (int j = 0; j < 3; ++j) {
                const float v = o[j] < 0 ? 0 : o[j] > a ? a : o[j];
                q |= uint32_t(std::floor(v * 255.0f + 0.5f)) << (16 - 8 * j);
            }
            plain[i] = q;
        }
        benchmark::DoNotOptimize(plain.data());
    });
    destroyShaderCache(in);
}
BENCHMARK(BM_ShaderColourMatrix)->Unit(benchmark::kMicrosecond);

void BM_ShaderOver(benchmark::State& state)
{
    // The peer gets its own copy of the destination, since pixman blends in place while the
    // interpreter writes to a third image and leaves dst unchanged.
    std::vector<uint32_t> src = pattern(2), dst = pattern(3), out(src.size()), peer = dst;
    // Nine registers suffice: four for the source, four for the destination and r8 for the shared
    // factor.
    const auto program = overProgram(9);
    ShaderInterpreter* in = createShaderInterpreters(nullptr, program.data(), program.size(), nullptr, false);
    const int stride = kSide * 4;
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, src.data(), stride);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, peer.data(), stride);
    auto ours = [&] {
        runOver(in, out, dst, src, 2);
        benchmark::DoNotOptimize(out.data());
    };
    ours();
    vhbench::recordOutputHash(state, vhbench::outputHash(out.data(), out.size() * 4));
    vhbench::compareWithPeer(state, int64_t(kSide) * kSide, ours, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(peer.data());
    });
    // The images wrap the vectors' memory without owning it, so they are dropped here while the
    // vectors are still alive.
    pixman_image_unref(s);
    pixman_image_unref(d);
    destroyShaderCache(in);
}
BENCHMARK(BM_ShaderOver)->Unit(benchmark::kMicrosecond);

} // namespace shaderbench
