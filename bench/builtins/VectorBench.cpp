// bench/builtins/VectorBench.cpp
//
// Vector.<int> and Vector.<Number> through the entries compiled code calls
// (aotIntVectorGet and its twins): indexed read, indexed write and push of
// 10^6 elements, beside std::vector doing the same. The counter "ratio" is
// vector time / std::vector time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/AotVectorElements.h"
#include "runtime/builtins/tests/LibraryHost.h"

namespace tvmplus {
namespace {

uint32_t count()
{
    return uint32_t(vhbench::smokeOr(1000000, 1000));
}

template <class Obj> Obj* newVector(library_host::LibraryHost& host, uint32_t classNumber, uint32_t length)
{
    auto* cls = static_cast<BaseVectorClass*>(host.toplevel()->builtinClass(classNumber));
    return static_cast<Obj*>(cls->newVectorObject(length, false));
}

// --- Vector.<int> ---------------------------------------------------------------------

void BM_IntVectorRead(benchmark::State& state)
{
    library_host::LibraryHost host;
    const uint32_t n = count();
    auto* v = newVector<IntVectorObject>(host, builtinlib::classes::Vector_int, n);
    std::vector<int32_t> peer(n);
    vhbench::compareWithPeer(
        state, n,
        [&] {
            int32_t sum = 0;
            for (int32_t i = 0; i < int32_t(n); ++i)
                sum += aotIntVectorGet(nullptr, i, v);
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            int32_t sum = 0;
            for (int32_t i = 0; i < int32_t(n); ++i)
                sum += peer.at(size_t(i));
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_IntVectorRead);

void BM_IntVectorWrite(benchmark::State& state)
{
    library_host::LibraryHost host;
    const uint32_t n = count();
    auto* v = newVector<IntVectorObject>(host, builtinlib::classes::Vector_int, n);
    std::vector<int32_t> peer(n);
    vhbench::compareWithPeer(
        state, n,
        [&] {
            for (int32_t i = 0; i < int32_t(n); ++i)
                aotIntVectorSet(nullptr, i, v, i);
            benchmark::ClobberMemory();
        },
        [&] {
            for (int32_t i = 0; i < int32_t(n); ++i)
                peer.at(size_t(i)) = i;
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_IntVectorWrite);

// Appending by a write at the length, as compiled code does v[v.length] = x.
void BM_IntVectorPush(benchmark::State& state)
{
    library_host::LibraryHost host;
    const uint32_t n = count();
    vhbench::compareWithPeer(
        state, n,
        [&] {
            auto* v = newVector<IntVectorObject>(host, builtinlib::classes::Vector_int, 0);
            for (uint32_t i = 0; i < n; ++i)
                aotIntVectorSetUint(nullptr, i, v, int32_t(i));
            benchmark::DoNotOptimize(v);
        },
        [&] {
            std::vector<int32_t> peer;
            for (uint32_t i = 0; i < n; ++i)
                peer.push_back(int32_t(i));
            benchmark::DoNotOptimize(peer.data());
        });
}
BENCHMARK(BM_IntVectorPush);

// --- Vector.<Number> ------------------------------------------------------------------

void BM_DoubleVectorRead(benchmark::State& state)
{
    library_host::LibraryHost host;
    const uint32_t n = count();
    auto* v = newVector<DoubleVectorObject>(host, builtinlib::classes::Vector_double, n);
    std::vector<double> peer(n);
    vhbench::compareWithPeer(
        state, n,
        [&] {
            double sum = 0;
            for (int32_t i = 0; i < int32_t(n); ++i)
                sum += aotDoubleVectorGet(nullptr, i, v);
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            double sum = 0;
            for (int32_t i = 0; i < int32_t(n); ++i)
                sum += peer.at(size_t(i));
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_DoubleVectorRead);

void BM_DoubleVectorWrite(benchmark::State& state)
{
    library_host::LibraryHost host;
    const uint32_t n = count();
    auto* v = newVector<DoubleVectorObject>(host, builtinlib::classes::Vector_double, n);
    std::vector<double> peer(n);
    vhbench::compareWithPeer(
        state, n,
        [&] {
            for (int32_t i = 0; i < int32_t(n); ++i)
                aotDoubleVectorSet(nullptr, i, v, double(i) * 0.5);
            benchmark::ClobberMemory();
        },
        [&] {
            for (int32_t i = 0; i < int32_t(n); ++i)
                peer.at(size_t(i)) = double(i) * 0.5;
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_DoubleVectorWrite);

void BM_DoubleVectorPush(benchmark::State& state)
{
    library_host::LibraryHost host;
    const uint32_t n = count();
    vhbench::compareWithPeer(
        state, n,
        [&] {
            auto* v = newVector<DoubleVectorObject>(host, builtinlib::classes::Vector_double, 0);
            for (uint32_t i = 0; i < n; ++i)
                aotDoubleVectorSetUint(nullptr, i, v, double(i));
            benchmark::DoNotOptimize(v);
        },
        [&] {
            std::vector<double> peer;
            for (uint32_t i = 0; i < n; ++i)
                peer.push_back(double(i));
            benchmark::DoNotOptimize(peer.data());
        });
}
BENCHMARK(BM_DoubleVectorPush);

} // namespace
} // namespace tvmplus
