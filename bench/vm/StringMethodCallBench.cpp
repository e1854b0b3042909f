// bench/vm/StringMethodCallBench.cpp
//
// A method call on a string receiver as compiled code makes it: the caller's
// method frame (MethodFrameGuard, with its native-stack check), the callee
// found through aotStringMethodEnv (String's instance VTable of the
// running toplevel) and called through its typed entry with argument cells,
// here String.substring(1, 2) of the booted builtin library. Beside it, in
// one run: the same call under a frame pushed without the stack check, and
// Lua 5.4's s:sub(2, 2) over as many calls. Counters: "vs_lua" (time of the
// call / Lua's) and "check_cost" (time with the check / without, minus 1,
// from alternating batches of both).
#include <benchmark/benchmark.h>
#include <lua5.4/lua.hpp>

#include <chrono>
#include <cstring>
#include <memory>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/String.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/BuiltinClassTable.h"
#include "runtime/builtins/classes/BuiltinObjectCreators.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/CodeContextFactory.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/AotMethodLookup.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {
namespace {

using Clock = std::chrono::steady_clock;

// The booted builtin library, a caller (String's initialiser stands in for
// a compiled method of the toplevel) and the receiver.
struct StringWorld {
    StringWorld()
    {
        caller = host.toplevel()->builtinClass(kClassString)->ivtable()->init();
        receiver = host.core()->internStringLatin1("hello");
    }

    // One call of receiver.substring(1, 2): callee by dispatch id, typed
    // entry with the receiver and two Number cells.
    String* call(MethodFrame* callerFrame)
    {
        MethodEnv* callee = aotStringMethodEnv(callerFrame, builtinlib::StringDispatch::substring, receiver);
        uint64_t cells[3] = { uint64_t(uintptr_t(receiver)), 0, 0 };
        const double start = 1;
        const double end = 2;
        std::memcpy(&cells[1], &start, sizeof start);
        std::memcpy(&cells[2], &end, sizeof end);
        return reinterpret_cast<String*>(callTyped(callee, 2, cells));
    }

    library_host::LibraryHost host;
    MethodEnv* caller = nullptr;
    String* receiver = nullptr;
};

// MethodFrameGuard without its stack check: the frame as compiled methods
// pushed it before they checked the stack.
struct UncheckedFrame {
    UncheckedFrame(TvmCore*, MethodEnv* env)
        : core(env->method()->pool()->core())
    {
        frame.previous = core->currentMethodFrame();
        frame.envWord = reinterpret_cast<uintptr_t>(env);
        frame.dxnsWord = nullptr;
        core->setCurrentMethodFrame(&frame);
    }
    ~UncheckedFrame() { core->setCurrentMethodFrame(frame.previous); }
    TvmCore* core;
    MethodFrameWithDxns frame;
};

void BM_StringMethodCall(benchmark::State& state)
{
    StringWorld world;
    TvmCore* core = world.host.core();
    int64_t calls = 0;
    String* result = nullptr;
    const auto start = Clock::now();
    for (auto _ : state) {
        MethodFrameGuard frame(world.caller);
        result = world.call(frame.frame());
        benchmark::DoNotOptimize(result);
        ++calls;
    }
    const double checkedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!result || !result->equalsLatin1("e")) {
        state.SkipWithError("substring(1, 2) of hello is not e");
        return;
    }

    // The check's cost: the same calls under both frames, timed in
    // alternating batches, so that the machine's drift falls on both alike.
    constexpr int64_t kBatch = 1000;
    double checkedBatches = 0;
    double uncheckedBatches = 0;
    for (int64_t done = 0; done < calls; done += kBatch) {
        const auto t0 = Clock::now();
        for (int64_t i = 0; i < kBatch; ++i) {
            MethodFrameGuard frame(world.caller);
            benchmark::DoNotOptimize(world.call(frame.frame()));
        }
        const auto t1 = Clock::now();
        for (int64_t i = 0; i < kBatch; ++i) {
            UncheckedFrame frame(core, world.caller);
            benchmark::DoNotOptimize(world.call(&frame.frame));
        }
        const auto t2 = Clock::now();
        checkedBatches += std::chrono::duration<double>(t1 - t0).count();
        uncheckedBatches += std::chrono::duration<double>(t2 - t1).count();
    }

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_loadstring(L, "local s, n = ... local r for i = 1, n do r = s:sub(2, 2) end return r");
    lua_pushstring(L, "hello");
    lua_pushinteger(L, lua_Integer(calls));
    const auto luaStart = Clock::now();
    lua_call(L, 2, 1);
    const double luaSeconds = std::chrono::duration<double>(Clock::now() - luaStart).count();
    const bool same = std::strcmp(lua_tostring(L, -1), "e") == 0;
    lua_close(L);
    if (!same) {
        state.SkipWithError("Lua's s:sub(2, 2) of hello is not e");
        return;
    }

    state.SetItemsProcessed(calls);
    state.counters["vs_lua"] = luaSeconds > 0 ? checkedSeconds / luaSeconds : 0;
    state.counters["check_cost"] = uncheckedBatches > 0 ? checkedBatches / uncheckedBatches - 1 : 0;
}
BENCHMARK(BM_StringMethodCall);

} // namespace
} // namespace tvmplus
