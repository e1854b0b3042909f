// bench/builtins/VectorBench.cpp
//
// Vector.<int> and Vector.<Number> through the entries compiled code calls
// (aotIntVectorGet and its twins): indexed read, indexed write and push of
// 10^6 elements, beside std::vector doing the same. The counter "ratio" is
// vector time / std::vector time. Each run checks that both sides hold (or
// summed) the same elements.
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

uint32_t vectorLength()
{
    return uint32_t(vhbench::smokeOr(1000000, 1000));
}

template <class Obj> Obj* newVector(library_host::LibraryHost& host, uint32_t classNumber, uint32_t length)
{
    auto* cls = static_cast<BaseVectorClass*>(host.toplevel()->builtinClass(classNumber));
    return static_cast<Obj*>(cls->newVectorObject(length, false));
}

// --- The element kinds -----------------------------------------------------------------

// Vector.<int>: its compiled-code entries and the values the runs store.
struct IntElements {
    using Object = IntVectorObject;
    using Element = int32_t;
    static constexpr auto kClass = builtinlib::classes::Vector_int;
    static Element get(int32_t i, Object* v) { return aotIntVectorGet(nullptr, i, v); }
    static void set(int32_t i, Object* v, Element x) { aotIntVectorSet(nullptr, i, v, x); }
    static void setAtLength(uint32_t i, Object* v, Element x) { aotIntVectorSetUint(nullptr, i, v, x); }
    static Element written(int32_t i) { return i; }
    static Element pushed(uint32_t i) { return int32_t(i); }
};

// Vector.<Number>: the same for doubles.
struct DoubleElements {
    using Object = DoubleVectorObject;
    using Element = double;
    static constexpr auto kClass = builtinlib::classes::Vector_double;
    static Element get(int32_t i, Object* v) { return aotDoubleVectorGet(nullptr, i, v); }
    static void set(int32_t i, Object* v, Element x) { aotDoubleVectorSet(nullptr, i, v, x); }
    static void setAtLength(uint32_t i, Object* v, Element x) { aotDoubleVectorSetUint(nullptr, i, v, x); }
    static Element written(int32_t i) { return double(i) * 0.5; }
    static Element pushed(uint32_t i) { return double(i); }
};

// --- The runs, one body per kind --------------------------------------------------------

// Whether the vector holds the peer's elements.
template <class Kind>
bool sameElements(typename Kind::Object* v, const std::vector<typename Kind::Element>& peer)
{
    if (v->elementCount() != peer.size())
        return false;
    for (uint32_t i = 0; i < uint32_t(peer.size()); ++i)
        if (Kind::get(int32_t(i), v) != peer[i])
            return false;
    return true;
}

template <class Kind> void vectorRead(benchmark::State& state)
{
    using Element = typename Kind::Element;
    library_host::LibraryHost host;
    const uint32_t n = vectorLength();
    auto* v = newVector<typename Kind::Object>(host, Kind::kClass, n);
    std::vector<Element> peer(n);
    // Small values, so that an int sum of 10^6 of them cannot overflow.
    for (uint32_t i = 0; i < n; ++i) {
        Kind::set(int32_t(i), v, Element(i & 7));
        peer[i] = Element(i & 7);
    }
    Element vectorSum = 0;
    Element peerSum = 0;
    vhbench::compareWithPeer(
        state, n,
        [&] {
            Element sum = 0;
            for (int32_t i = 0; i < int32_t(n); ++i)
                sum += Kind::get(i, v);
            benchmark::DoNotOptimize(sum);
            vectorSum = sum;
        },
        [&] {
            Element sum = 0;
            for (int32_t i = 0; i < int32_t(n); ++i)
                sum += peer.at(size_t(i));
            benchmark::DoNotOptimize(sum);
            peerSum = sum;
        });
    if (vectorSum != peerSum)
        state.SkipWithError("the vector and std::vector summed differently");
}

template <class Kind> void vectorWrite(benchmark::State& state)
{
    library_host::LibraryHost host;
    const uint32_t n = vectorLength();
    auto* v = newVector<typename Kind::Object>(host, Kind::kClass, n);
    std::vector<typename Kind::Element> peer(n);
    vhbench::compareWithPeer(
        state, n,
        [&] {
            for (int32_t i = 0; i < int32_t(n); ++i)
                Kind::set(i, v, Kind::written(i));
            benchmark::ClobberMemory();
        },
        [&] {
            for (int32_t i = 0; i < int32_t(n); ++i)
                peer.at(size_t(i)) = Kind::written(i);
            benchmark::ClobberMemory();
        });
    if (!sameElements<Kind>(v, peer))
        state.SkipWithError("the vector and std::vector hold different elements");
}

// Appending by a write at the length, as compiled code does v[v.length] = x.
template <class Kind> void vectorPush(benchmark::State& state)
{
    library_host::LibraryHost host;
    const uint32_t n = vectorLength();
    auto pushVector = [&] {
        auto* v = newVector<typename Kind::Object>(host, Kind::kClass, 0);
        for (uint32_t i = 0; i < n; ++i)
            Kind::setAtLength(i, v, Kind::pushed(i));
        return v;
    };
    auto pushPeer = [&] {
        std::vector<typename Kind::Element> peer;
        for (uint32_t i = 0; i < n; ++i)
            peer.push_back(Kind::pushed(i));
        return peer;
    };
    if (!sameElements<Kind>(pushVector(), pushPeer())) {
        state.SkipWithError("the vector and std::vector hold different elements");
        return;
    }
    vhbench::compareWithPeer(
        state, n, [&] { benchmark::DoNotOptimize(pushVector()); },
        [&] {
            const auto peer = pushPeer();
            benchmark::DoNotOptimize(peer.data());
        });
}

// Registered under the names the runs have always reported.
BENCHMARK_TEMPLATE(vectorRead, IntElements)->Name("BM_IntVectorRead");
BENCHMARK_TEMPLATE(vectorWrite, IntElements)->Name("BM_IntVectorWrite");
BENCHMARK_TEMPLATE(vectorPush, IntElements)->Name("BM_IntVectorPush");
BENCHMARK_TEMPLATE(vectorRead, DoubleElements)->Name("BM_DoubleVectorRead");
BENCHMARK_TEMPLATE(vectorWrite, DoubleElements)->Name("BM_DoubleVectorWrite");
BENCHMARK_TEMPLATE(vectorPush, DoubleElements)->Name("BM_DoubleVectorPush");

} // namespace
} // namespace tvmplus
