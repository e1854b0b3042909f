// bench/vm/AtomAddBench.cpp
//
// The + operator on atoms: the number cases that both forms test before
// anything that calls out (compiled code's double sum, the interpreter's
// exact int sum), and the general path of an operand that needs ToPrimitive.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/vm/BenchCore.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/exec/AotArithmetic.h"

namespace tvmplus {
namespace {

// Operands: two ints, an int and a boxed double, an int and true (the
// general path: booleans are not numbers). The box stays alive through a
// root while the loop allocates.
struct Operands {
    explicit Operands(BenchCore& bench)
    {
        half = bench.core->doubleToAtom(0.5);
        root = std::make_unique<VHgc::GCRoot>(bench.gc.get(), &half, sizeof half);
    }
    Atom half;
    std::unique_ptr<VHgc::GCRoot> root;
};

template <Atom (*Add)(TvmCore*, Atom, Atom)> void BM_AtomAdd(benchmark::State& state)
{
    BenchCore bench;
    Operands operands(bench);
    const Atom rights[] = { intToAtom(2), operands.half, kTrueAtom };
    const Atom right = rights[state.range(0)];
    const Atom left = intToAtom(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Add(bench.core.get(), left, right));
        benchmark::ClobberMemory();
    }
}

BENCHMARK_TEMPLATE(BM_AtomAdd, aotAdd)->ArgName("right_int_double_boolean")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_TEMPLATE(BM_AtomAdd, addAtoms)->ArgName("right_int_double_boolean")->Arg(0)->Arg(1)->Arg(2);

} // namespace
} // namespace tvmplus
