// bench/vm/StringMethodCallBench.cpp
//
// A method call on a string receiver as compiled code makes it: the caller's
// method frame (MethodFrameGuard, with its native-stack check), the callee
// found through aotStringMethodEnv (String's instance VTable of the
// running toplevel) and called through its typed entry with argument cells,
// here String.substring(1, 2) of the booted builtin library. Beside it, in
// one run: the same call under a frame pushed without the stack check, and
// Lua 5.4's s:sub(2, 2) over as many calls. Counters: "vs_lua" (time of the
// call / Lua's) and "check_cost" (time with the check / without, minus 1).
#include <benchmark/benchmark.h>
#include <lua5.4/lua.hpp>

#include <chrono>
#include <cstring>
#include <memory>

#include "bench/vm/BenchCore.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/String.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/BuiltinClassTable.h"
#include "runtime/builtins/classes/BuiltinObjectCreators.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/CodeContextFactory.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/AotMethodLookup.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {
namespace {

using Clock = std::chrono::steady_clock;

class BenchToplevel final : public Toplevel {
public:
    using Toplevel::Toplevel;
    ClassClosure* workerClass() override { return nullptr; }
    ClassClosure* workerDomainClass() override { return nullptr; }
};

class LibraryCore final : public BenchHostCore {
public:
    using BenchHostCore::BenchHostCore;
    Toplevel* createToplevel(PoolEnv*) override
    {
        auto* toplevel = new (gc(), Toplevel::kToplevelFlags) BenchToplevel(this);
        toplevel->setBuiltinClassSource(&m_classes);
        toplevel->setMethodCallPath(vtableMethodCallPath());
        return toplevel;
    }

private:
    BuiltinClassTable m_classes;
};

class NoCodeContexts final : public CodeContextFactory {
public:
    CodeContext* createCodeContext(DomainEnv*, CompatibilityFlags*) override { return nullptr; }
};

// The booted builtin library, a caller (String's initialiser stands in for
// a compiled method of the toplevel) and the receiver.
struct StringWorld {
    StringWorld()
    {
        VHgc::GCHeap::create(VHgc::GCHeapSettings());
        frame = std::make_unique<VHgc::EnterFrame>();
        VHgc::GCInitialSettings settings;
        gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        core = std::make_unique<LibraryCore>(gc.get());
        installBuiltinClasses(core.get());
        ExecutionManager::install(nullptr);
        BuiltinObjectCreators::instance().registerNativeClasses(
            &builtinlib::descriptor, builtinlib::nativeClasses);
        const BuiltinLibrary library { &builtinlib::descriptor, builtinlib::nativeMethods,
            builtinlib::nativeClasses, builtinlib::packageNames };
        core->initBuiltinPool(0, library);
        NoCodeContexts contexts;
        Toplevel* toplevel = core->initToplevel(contexts);
        caller = toplevel->builtinClass(kClassString)->ivtable()->init();
        receiver = core->internStringLatin1("hello");
    }
    ~StringWorld()
    {
        core.reset();
        ObjectCreators::install(nullptr);
        gc.reset();
        frame.reset();
        VHgc::GCHeap::destroy();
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

    std::unique_ptr<VHgc::EnterFrame> frame;
    std::unique_ptr<VHgc::GC> gc;
    std::unique_ptr<LibraryCore> core;
    MethodEnv* caller = nullptr;
    String* receiver = nullptr;
};

// The frame as compiled methods pushed it before they checked the stack.
struct UncheckedFrame {
    UncheckedFrame(TvmCore* core, MethodEnv* env)
        : core(core)
    {
        frame.previous = core->currentMethodFrame();
        frame.envWord = reinterpret_cast<uintptr_t>(env);
        core->setCurrentMethodFrame(&frame);
    }
    ~UncheckedFrame() { core->setCurrentMethodFrame(frame.previous); }
    TvmCore* core;
    MethodFrame frame;
};

void BM_StringMethodCall(benchmark::State& state)
{
    StringWorld world;
    TvmCore* core = world.core.get();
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

    const auto uncheckedStart = Clock::now();
    for (int64_t i = 0; i < calls; ++i) {
        UncheckedFrame frame(core, world.caller);
        benchmark::DoNotOptimize(world.call(&frame.frame));
    }
    const double uncheckedSeconds = std::chrono::duration<double>(Clock::now() - uncheckedStart).count();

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
    state.counters["check_cost"] = uncheckedSeconds > 0 ? checkedSeconds / uncheckedSeconds - 1 : 0;
}
BENCHMARK(BM_StringMethodCall);

} // namespace
} // namespace tvmplus
