// bench/builtins/ArrayBench.cpp
//
// Array storage and sorting on 10^6 numbers: push, indexed read, for-in
// iteration and sort (default text order and NUMERIC) of an Array of the
// booted builtin library, beside std::vector / std::sort and Lua 5.4 tables
// with table.sort. Each benchmark times the Array in its loop, then both
// peers over as many rounds outside it, and reports the ratios
// Array / peer as the counters "vs_vector" and "vs_lua".
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSmoke.h"
#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArraySort.h"
#include "runtime/builtins/classes/BuiltinClassTable.h"
#include "runtime/builtins/classes/BuiltinObjectCreators.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/CodeContextFactory.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ExecutionPolicy.h"

namespace tvmplus {
namespace {

// --- A booted builtin library -----------------------------------------------------

struct Library {
    library_host::LibraryHost host;
    Toplevel* toplevel = host.toplevel();
    ArrayClass* arrays = arrayClassOf(toplevel);
};

// --- Inputs and timing ------------------------------------------------------------------

size_t count()
{
    return size_t(vhbench::smokeOr(1000000, 1000));
}

const std::vector<int32_t>& numbers()
{
    static const std::vector<int32_t> values = [] {
        std::mt19937 random(7);
        std::vector<int32_t> v(count());
        for (int32_t& x : v)
            x = int32_t(random() % 1000000000);
        return v;
    }();
    return values;
}

using Clock = std::chrono::steady_clock;

// The seconds of `rounds` runs of body, each after an untimed setup.
template <class Setup, class Body> double seconds(int64_t rounds, Setup&& setup, Body&& body)
{
    double total = 0;
    for (int64_t r = 0; r < rounds; ++r) {
        setup();
        const auto start = Clock::now();
        body();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    return total;
}

const auto nothing = [] {};

struct LuaTable {
    LuaTable()
        : L(luaL_newstate())
    {
        luaL_openlibs(L);
    }
    ~LuaTable() { lua_close(L); }
    // A new table on the stack top with the numbers (as texts when asked).
    void fill(bool asText)
    {
        lua_settop(L, 0);
        lua_createtable(L, int(count()), 0);
        lua_Integer i = 1;
        for (int32_t x : numbers()) {
            if (asText)
                lua_pushstring(L, std::to_string(x).c_str());
            else
                lua_pushinteger(L, x);
            lua_rawseti(L, 1, i++);
        }
    }
    void sort()
    {
        lua_getglobal(L, "table");
        lua_getfield(L, -1, "sort");
        lua_pushvalue(L, 1);
        lua_call(L, 1, 0);
        lua_pop(L, 1);
    }
    lua_State* L;
};

// The Array body's seconds over `rounds` (measured by the caller) against
// both peers' over as many rounds (their set-ups untimed).
template <class VectorSetup, class Vector, class LuaSetup, class Lua>
void report(benchmark::State& state, double arraySeconds, int64_t rounds, VectorSetup&& vectorSetup,
    Vector&& vector, LuaSetup&& luaSetup, Lua&& lua)
{
    const double vectorSeconds = seconds(rounds, vectorSetup, vector);
    const double luaSeconds = seconds(rounds, luaSetup, lua);
    state.SetItemsProcessed(rounds * int64_t(count()));
    state.counters["vs_vector"] = vectorSeconds > 0 ? arraySeconds / vectorSeconds : 0;
    state.counters["vs_lua"] = luaSeconds > 0 ? arraySeconds / luaSeconds : 0;
}

// Times body once per benchmark iteration, with set-up outside the clock.
template <class Setup, class Body>
double timeLoop(benchmark::State& state, int64_t& rounds, Setup&& setup, Body&& body)
{
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup();
        state.ResumeTiming();
        const auto start = Clock::now();
        body();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        ++rounds;
    }
    return total;
}

ArrayObject* filledArray(Library& lib)
{
    ArrayObject* a = lib.arrays->newArray(0);
    for (int32_t x : numbers())
        a->push(intToAtom(x));
    return a;
}

// --- Benchmarks ------------------------------------------------------------------------------

void BM_ArrayPush(benchmark::State& state)
{
    Library lib;
    int64_t rounds = 0;
    const double t = timeLoop(
        state, rounds, [] {}, [&] { benchmark::DoNotOptimize(filledArray(lib)); });
    LuaTable lua;
    report(
        state, t, rounds, nothing,
        [] {
            std::vector<int32_t> v;
            for (int32_t x : numbers())
                v.push_back(x);
            benchmark::DoNotOptimize(v.data());
        },
        nothing, [&] { lua.fill(false); });
}
BENCHMARK(BM_ArrayPush)->Unit(benchmark::kMillisecond);

void BM_ArrayIndexedRead(benchmark::State& state)
{
    Library lib;
    ArrayObject* a = filledArray(lib);
    const uint32_t n = uint32_t(count());
    int64_t rounds = 0;
    const double t = timeLoop(
        state, rounds, [] {},
        [&] {
            int64_t sum = 0;
            for (uint32_t i = 0; i < n; ++i)
                sum += atomIntValue(a->element(i));
            benchmark::DoNotOptimize(sum);
        });
    const std::vector<int32_t> v = numbers();
    LuaTable lua;
    lua.fill(false);
    report(
        state, t, rounds, nothing,
        [&] {
            int64_t sum = 0;
            for (uint32_t i = 0; i < n; ++i)
                sum += v[i];
            benchmark::DoNotOptimize(sum);
        },
        nothing,
        [&] {
            lua_Integer sum = 0;
            for (lua_Integer i = 1; i <= lua_Integer(n); ++i) {
                lua_rawgeti(lua.L, 1, i);
                sum += lua_tointeger(lua.L, -1);
                lua_pop(lua.L, 1);
            }
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_ArrayIndexedRead)->Unit(benchmark::kMillisecond);

// for-in with values: the enumeration protocol over the dense part.
void BM_ArrayIteration(benchmark::State& state)
{
    Library lib;
    ArrayObject* a = filledArray(lib);
    int64_t rounds = 0;
    const double t = timeLoop(
        state, rounds, [] {},
        [&] {
            int64_t sum = 0;
            for (int32_t i = a->nextNameIndex(0); i > 0; i = a->nextNameIndex(i))
                sum += atomIntValue(a->nextValue(i));
            benchmark::DoNotOptimize(sum);
        });
    const std::vector<int32_t> v = numbers();
    LuaTable lua;
    lua.fill(false);
    report(
        state, t, rounds, nothing,
        [&] {
            int64_t sum = 0;
            for (int32_t x : v)
                sum += x;
            benchmark::DoNotOptimize(sum);
        },
        nothing,
        [&] {
            lua_Integer sum = 0;
            lua_pushnil(lua.L);
            while (lua_next(lua.L, 1)) {
                sum += lua_tointeger(lua.L, -1);
                lua_pop(lua.L, 1);
            }
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_ArrayIteration)->Unit(benchmark::kMillisecond);

// sort(Array.NUMERIC) against std::sort of ints and table.sort of numbers.
void BM_ArraySortNumeric(benchmark::State& state)
{
    Library lib;
    ArrayObject* a = nullptr;
    ArrayObject* args = lib.arrays->newArray(1);
    args->push(intToAtom(ArraySort::kNumeric));
    int64_t rounds = 0;
    const double t = timeLoop(
        state, rounds, [&] { a = filledArray(lib); },
        [&] { benchmark::DoNotOptimize(ArraySort::sort(lib.toplevel, a->toAtom(), args)); });
    LuaTable lua;
    std::vector<int32_t> v;
    report(
        state, t, rounds, [&] { v = numbers(); },
        [&] {
            std::sort(v.begin(), v.end());
            benchmark::DoNotOptimize(v.data());
        },
        [&] { lua.fill(false); }, [&] { lua.sort(); });
}
BENCHMARK(BM_ArraySortNumeric)->Unit(benchmark::kMillisecond);

// sort() in text order against std::sort and table.sort of the numbers'
// texts (the peers start from texts; the Array converts its numbers).
void BM_ArraySortDefault(benchmark::State& state)
{
    Library lib;
    ArrayObject* a = nullptr;
    int64_t rounds = 0;
    const double t = timeLoop(
        state, rounds, [&] { a = filledArray(lib); },
        [&] { benchmark::DoNotOptimize(ArraySort::sort(lib.toplevel, a->toAtom(), nullptr)); });
    LuaTable lua;
    std::vector<std::string> v;
    report(
        state, t, rounds,
        [&] {
            v.clear();
            for (int32_t x : numbers())
                v.push_back(std::to_string(x));
        },
        [&] {
            std::sort(v.begin(), v.end());
            benchmark::DoNotOptimize(v.data());
        },
        [&] { lua.fill(true); }, [&] { lua.sort(); });
}
BENCHMARK(BM_ArraySortDefault)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tvmplus
