// bench/vm/InvokeBench.cpp
//
// The cost of calling a compiled method through the generic invoker (from
// argument cells, through the generated per-signature invoker) and through
// its atom entry (unbox, call, box), beside a direct C++ call of the same
// body.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/vm/BenchCore.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/exec/CompiledInvoker.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {
namespace {

// function add(a, b): the body, and its invoker as the generator writes it.
__attribute__((noinline)) Atom addBody(Atom, Atom a, Atom b, MethodEnv*)
{
    return int53ToAtom(atomIntValue(a) + atomIntValue(b));
}

uintptr_t addInvoker(MethodEnv* env, int32_t, uint64_t* cells)
{
    using Body = Atom (*)(Atom, Atom, Atom, MethodEnv*);
    Body body = reinterpret_cast<Body>(compiledEntryOf(env));
    return uintptr_t(body(Atom(cells[0]), Atom(cells[1]), Atom(cells[2]), env));
}

// A pool of one untyped method of two parameters, bound to the body.
struct InvokeWorld {
    InvokeWorld()
    {
        TvmCore* core = bench.core.get();
        VHgc::GC* gc = bench.gc.get();
        bytes = { 2, 0, 0, 0, 0, 0 }; // two untyped parameters, untyped result, no name, no flags
        pool = PoolObject::create(core, bytes.data(), bytes.size(), 0);
        pool->setMethodCount(1);
        MethodInfo* method = MethodInfo::create(gc, 0, pool, bytes.data(), 0, nullptr);
        pool->setMethod(0, method);
        method->setCompiled(
            reinterpret_cast<CompiledMethodProc>(&addBody), reinterpret_cast<NativeThunk>(&addInvoker));
        method->resolveSignature(nullptr);
        env = MethodEnv::create(gc, method, nullptr);
        held[0] = pool;
        held[1] = env;
        root = std::make_unique<VHgc::GCRoot>(gc, held, sizeof held);
    }

    BenchCore bench;
    std::vector<uint8_t> bytes;
    PoolObject* pool = nullptr;
    MethodEnv* env = nullptr;
    void* held[2] = {};
    std::unique_ptr<VHgc::GCRoot> root;
};

void BM_DirectCall(benchmark::State& state)
{
    InvokeWorld world;
    Atom a = intToAtom(1);
    for (auto _ : state) {
        a = addBody(kUndefinedAtom, a, intToAtom(1), world.env);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_DirectCall);

void BM_GenericInvoker(benchmark::State& state)
{
    InvokeWorld world;
    uint64_t cells[3] = { kUndefinedAtom, intToAtom(1), intToAtom(1) };
    for (auto _ : state) {
        cells[1] = callTyped(world.env, 2, cells);
        benchmark::DoNotOptimize(cells[1]);
    }
}
BENCHMARK(BM_GenericInvoker);

void BM_AtomEntry(benchmark::State& state)
{
    InvokeWorld world;
    Atom argv[3] = { kUndefinedAtom, intToAtom(1), intToAtom(1) };
    for (auto _ : state) {
        argv[1] = callAtoms(world.env, 2, argv);
        benchmark::DoNotOptimize(argv[1]);
    }
}
BENCHMARK(BM_AtomEntry);

} // namespace
} // namespace tvmplus
