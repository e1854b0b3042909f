// bench/display/Matrix3DBench.cpp
//
// The 3D nodes' 4 x 4 routines (append, invert, decompose) beside GLM's
// single-precision mat4 on the same 1024 random affine matrices. Both sides
// take column-major floats, so each pair of inputs holds the same numbers.
// The counter "ratio" is our time / GLM's.
#include <benchmark/benchmark.h>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <glm/mat4x4.hpp>

#include <random>
#include <vector>

#include "bench/BenchPeer.h"
#include "player/display/Matrix3D.h"

namespace matrix3d_bench {

// Builds one set of translate-rotate-scale matrices in both libraries' types, then times append,
// invert and decompose over that whole set. Each benchmark fetches inputs() before it starts the
// comparison, so generating the matrices stays out of the timings. A round on either side visits
// all kInputs entries, and the same number is passed as the item count, so loop bound and count
// must change together.
constexpr size_t kInputs = 1024;

struct Inputs {
    std::vector<Matrix3D> ours;
    std::vector<glm::mat4> peer;
};

const Inputs& inputs()
{
    static const Inputs data = [] {
        Inputs in;
        std::mt19937 random(9166);
        std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
        // No factor reaches zero: the determinant, the product of three scales, runs from 0.25
        // cubed (about 0.016) to 64, so invert and decompose get no singular input.
        std::uniform_real_distribution<float> scale(0.25f, 4.0f);
        std::uniform_real_distribution<float> offset(-500.0f, 500.0f);
        for (size_t i = 0; i < kInputs; ++i) {
            // C++ leaves the order of these argument calls open, so another compiler may deal the
            // same draws to different axes.
            Matrix3D m = Matrix3D::translation(offset(random), offset(random), offset(random));
            m.prepend(Matrix3D::rotationZ(angle(random)));
            m.prepend(Matrix3D::rotationY(angle(random)));
            m.prepend(Matrix3D::rotationX(angle(random)));
            m.prepend(Matrix3D::scaling(scale(random), scale(random), scale(random)));
            in.ours.push_back(m);
            // Copied from the finished matrix rather than composed again with GLM, so differences
            // in rounding or draw order can't separate the two sides.
            in.peer.push_back(glm::make_mat4(m.m.data()));
        }
        return in;
    }();
    return data;
}

size_t next(size_t i)
{
    // Wraps at the end: 1023 is paired with 0.
    return (i + 1) % kInputs;
}

void BM_Matrix3DAppend_vsGLM(benchmark::State& state)
{
    const Inputs& in = inputs();
    vhbench::compareWithPeer(
        state, kInputs,
        [&] {
            for (size_t i = 0; i < kInputs; ++i) {
                Matrix3D m = in.ours[i];
                m.append(in.ours[next(i)]);
                benchmark::DoNotOptimize(m);
            }
        },
        [&] {
            for (size_t i = 0; i < kInputs; ++i) {
                // GLM applies the right-hand operand first, so matrix i comes before its
                // neighbour, matching the append above.
                const glm::mat4 m = in.peer[next(i)] * in.peer[i];
                benchmark::DoNotOptimize(m);
            }
        });
}
BENCHMARK(BM_Matrix3DAppend_vsGLM);

void BM_Matrix3DInvert_vsGLM(benchmark::State& state)
{
    const Inputs& in = inputs();
    vhbench::compareWithPeer(
        state, kInputs,
        [&] {
            for (size_t i = 0; i < kInputs; ++i) {
                // Invert works in place and the inputs are shared by all rounds, so it gets a
                // copy; that copy is part of our time.
                Matrix3D m = in.ours[i];
                benchmark::DoNotOptimize(m.invert());
                benchmark::DoNotOptimize(m);
            }
        },
        [&] {
            for (size_t i = 0; i < kInputs; ++i) {
                const glm::mat4 m = glm::inverse(in.peer[i]);
                benchmark::DoNotOptimize(m);
            }
        });
}
BENCHMARK(BM_Matrix3DInvert_vsGLM);

void BM_Matrix3DDecompose_vsGLM(benchmark::State& state)
{
    const Inputs& in = inputs();
    vhbench::compareWithPeer(
        state, kInputs,
        [&] {
            for (size_t i = 0; i < kInputs; ++i) {
                Matrix3D::Decomposition d;
                benchmark::DoNotOptimize(in.ours[i].decompose(d));
                // GLM's decompose yields a quaternion, so both sides also convert their rotation
                // to Euler angles inside the timed loop.
                const Vector4 angles = Matrix3D::eulerAngles(d);
                benchmark::DoNotOptimize(angles);
                benchmark::DoNotOptimize(d);
            }
        },
        [&] {
            for (size_t i = 0; i < kInputs; ++i) {
                glm::vec3 scale, translation, skew;
                glm::vec4 perspective;
                glm::quat orientation;
                benchmark::DoNotOptimize(
                    glm::decompose(in.peer[i], scale, orientation, translation, skew, perspective));
                const glm::vec3 angles = glm::eulerAngles(orientation);
                benchmark::DoNotOptimize(angles);
                benchmark::DoNotOptimize(scale);
            }
        });
}
BENCHMARK(BM_Matrix3DDecompose_vsGLM);

} // namespace matrix3d_bench
