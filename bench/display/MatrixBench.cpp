// bench/display/MatrixBench.cpp
//
// The display matrices on their hot paths (concat, transformPoint, invert):
// the fixed 16.16 form beside pixman's 16.16 transforms, the float form
// beside cairo's matrix functions, over the same 1024 random matrices and
// points. Each benchmark times ours as its loop, then the peer over as many
// rounds outside it; the counter "ratio" is our time / the peer's.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pixman.h>

#include <chrono>
#include <random>
#include <vector>

#include "player/display/DisplayGeometry.h"

namespace {

// Draws random 2D matrices and points once, stores each matrix in four forms, and times concat,
// point transform and invert on each form against the library that shares its number format. The
// benchmarks differ only in the two lambdas they hand to compareWithPeer, which calls each with an
// index below kInputs. Results go through DoNotOptimize, since otherwise the compiler could drop
// work nobody reads.
constexpr size_t kInputs = 1024;

// Parallel arrays: index i names one matrix in all four forms, plus the point it is applied to.
struct Inputs {
    std::vector<MATRIX> fixed;
    std::vector<MATRIX> floating;
    std::vector<pixman_transform_t> pixman;
    std::vector<cairo_matrix_t> cairo;
    std::vector<SPOINT> points;
};

const Inputs& inputs()
{
    static const Inputs data = [] {
        Inputs in;
        std::mt19937 random(9101);
        std::uniform_real_distribution<double> scale(-4.0, 4.0);
        // Within pixman's 16.16 integer range, so both sides do the same work.
        std::uniform_int_distribution<int32_t> twips(-30000, 30000);
        for (size_t i = 0; i < kInputs; ++i) {
            const double a = scale(random), b = scale(random), c = scale(random), d = scale(random);
            const int32_t tx = twips(random), ty = twips(random);
            MATRIX m;
            m.set(tx, ty, a, b, c, d);
            in.fixed.push_back(m);
            // The float form is converted from the fixed one, not set from the doubles, so it
            // starts from values already rounded to 16.16.
            MATRIX f = m;
            f.toFloat();
            in.floating.push_back(f);
            pixman_transform_t p;
            // Supplies the bottom row 0, 0, 1; the six assignments below fill only the affine
            // part.
            pixman_transform_init_identity(&p);
            // The linear terms are already raw 16.16 and are copied unscaled. pixman indexes by
            // row then column, so b lands in row 1 and c in row 0: x' = a*x + c*y + tx.
            p.matrix[0][0] = m.a;
            p.matrix[1][0] = m.b;
            p.matrix[0][1] = m.c;
            p.matrix[1][1] = m.d;
            // Translations are whole twips and need the shift to 16.16: 30000 becomes
            // 1,966,080,000, still below 2^31, whereas 32768 would not fit.
            p.matrix[0][2] = pixman_int_to_fixed(tx);
            p.matrix[1][2] = pixman_int_to_fixed(ty);
            in.pixman.push_back(p);
            cairo_matrix_t cm;
            // cairo takes its terms as xx, yx, xy, yy, which is the order a, b, c, d. They are
            // read back from the float form, so cairo gets the rounded values too.
            cairo_matrix_init(&cm, f.fa(), f.fb(), f.fc(), f.fd(), tx, ty);
            in.cairo.push_back(cm);
            in.points.push_back(SPOINT { twips(random), twips(random) });
        }
        return in;
    }();
    return data;
}

using Clock = std::chrono::steady_clock;

// Ours over every input as the benchmark's loop, then the peer over as many
// rounds; both bodies take an input index.
template <class Ours, class Peer> void compareWithPeer(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    // The library picks the number of iterations, so it is counted here for the peer to repeat.
    // With 100 rounds, each side makes 102,400 calls.
    int64_t rounds = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (size_t i = 0; i < kInputs; ++i)
            ours(i);
        ++rounds;
    }
    const double ourSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The benchmark's own timer stops when the range-for ends, so the peer's run adds nothing to
    // the reported time and needs this separate clock.
    const auto peerStart = Clock::now();
    for (int64_t r = 0; r < rounds; ++r)
        for (size_t i = 0; i < kInputs; ++i)
            peer(i);
    const double peerSeconds = std::chrono::duration<double>(Clock::now() - peerStart).count();
    state.SetItemsProcessed(rounds * int64_t(kInputs));
    // Both totals cover the same number of calls, so they divide directly; the test avoids
    // dividing by zero when the clock sees no time pass.
    state.counters["ratio"] = peerSeconds > 0 ? ourSeconds / peerSeconds : 0;
}

size_t next(size_t i)
{
    return (i + 1) % kInputs;
}

void BM_FixedConcat_vsPixman(benchmark::State& state)
{
    const Inputs& in = inputs();
    compareWithPeer(
        state,
        [&](size_t i) {
            // Both operands are copied to locals within our time, while pixman reads its inputs
            // through pointers.
            MATRIX m1 = in.fixed[i], m2 = in.fixed[next(i)], out;
            MATRIX::concat(m1, m2, &out);
            benchmark::DoNotOptimize(out);
        },
        [&](size_t i) {
            // pixman composes right to left: m1 first, then m2.
            pixman_transform_t out;
            benchmark::DoNotOptimize(pixman_transform_multiply(&out, &in.pixman[next(i)], &in.pixman[i]));
            benchmark::DoNotOptimize(out);
        });
}
BENCHMARK(BM_FixedConcat_vsPixman);

void BM_FixedTransformPoint_vsPixman(benchmark::State& state)
{
    const Inputs& in = inputs();
    compareWithPeer(
        state,
        [&](size_t i) {
            SPOINT out;
            in.fixed[i].transformPoint(in.points[i], &out);
            benchmark::DoNotOptimize(out);
        },
        [&](size_t i) {
            // pixman transforms homogeneous vectors in place, so a fresh one is built for each
            // call. The third component of 1 is what brings the translation column in.
            pixman_vector_t v { { pixman_int_to_fixed(in.points[i].x), pixman_int_to_fixed(in.points[i].y),
                pixman_fixed_1 } };
            benchmark::DoNotOptimize(pixman_transform_point(&in.pixman[i], &v));
            benchmark::DoNotOptimize(v);
        });
}
BENCHMARK(BM_FixedTransformPoint_vsPixman);

void BM_FixedInvert_vsPixman(benchmark::State& state)
{
    const Inputs& in = inputs();
    compareWithPeer(
        state,
        [&](size_t i) {
            MATRIX out;
            // Nothing keeps the four random terms from giving a determinant near zero, so the
            // returned result is kept as well as the matrix.
            benchmark::DoNotOptimize(in.fixed[i].invert(&out, nullptr));
            benchmark::DoNotOptimize(out);
        },
        [&](size_t i) {
            pixman_transform_t out;
            benchmark::DoNotOptimize(pixman_transform_invert(&out, &in.pixman[i]));
            benchmark::DoNotOptimize(out);
        });
}
BENCHMARK(BM_FixedInvert_vsPixman);

void BM_FloatConcat_vsCairo(benchmark::State& state)
{
    const Inputs& in = inputs();
    compareWithPeer(
        state,
        [&](size_t i) {
            MATRIX m1 = in.floating[i], m2 = in.floating[next(i)], out;
            MATRIX::concat(m1, m2, &out);
            benchmark::DoNotOptimize(out);
        },
        [&](size_t i) {
            // cairo's product applies its first operand first, as concat does.
            cairo_matrix_t out;
            cairo_matrix_multiply(&out, &in.cairo[i], &in.cairo[next(i)]);
            benchmark::DoNotOptimize(out);
        });
}
BENCHMARK(BM_FloatConcat_vsCairo);

void BM_FloatTransformPoint_vsCairo(benchmark::State& state)
{
    const Inputs& in = inputs();
    compareWithPeer(
        state,
        [&](size_t i) {
            SPOINT out;
            in.floating[i].transformPoint(in.points[i], &out);
            benchmark::DoNotOptimize(out);
        },
        [&](size_t i) {
            // cairo overwrites its coordinates, so they are loaded into doubles each time; the
            // integer conversion counts towards cairo's time.
            double x = in.points[i].x, y = in.points[i].y;
            cairo_matrix_transform_point(&in.cairo[i], &x, &y);
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
        });
}
BENCHMARK(BM_FloatTransformPoint_vsCairo);

void BM_FloatInvert_vsCairo(benchmark::State& state)
{
    const Inputs& in = inputs();
    compareWithPeer(
        state,
        [&](size_t i) {
            MATRIX out;
            benchmark::DoNotOptimize(in.floating[i].invert(&out, nullptr));
            benchmark::DoNotOptimize(out);
        },
        [&](size_t i) {
            // cairo inverts in place, so it works on a copy and leaves the shared input intact for
            // the next round; ours writes to a separate output.
            cairo_matrix_t m = in.cairo[i];
            benchmark::DoNotOptimize(cairo_matrix_invert(&m));
            benchmark::DoNotOptimize(m);
        });
}
BENCHMARK(BM_FloatInvert_vsCairo);

} // namespace
