// bench/vm/InterpreterBench.cpp
//
// Interpreted bytecode beside the same program in the Lua 5.4 interpreter,
// in one run. The bytecode comes from the interpreter's test block
// (runtime/vm/exec/tests/interpreter_blocks.py), loaded as a core's library
// and verified on its first call; each call goes through the method's atom
// entry, as every caller's does.
//
//   NestedLoops   s = s + (i ^ j) over i, j in [0, n), int arithmetic
//   Fib           fib(27), recursive, int arithmetic, calls through callstatic
//   PropertyLoop  o.x = o.x + i over i in [0, n), by name on a dynamic object
//   PropertyGet   s = s + o.x, by name, x a declared variable of a sealed class
//   PropertySet   o.x = i, the same variable
//   MethodCall    s = o.step(s), a method of a sealed class called by name
//                 (Lua: a method of a class table through its metatable)
//   GlobalCall    s = successor(s), a script function found and called by
//                 name (Lua: a global function)
//   Concatenation s = s + "ab" over i in [0, n), from "" (Lua: s .. "ab");
//                 both answer the string, checked by its length
//
// Each benchmark round times the interpreter, then Lua on the same n (Lua
// outside the benchmark's own timing), checks that both computed the same,
// and reports the counter "vs_lua": the interpreter's time divided by
// Lua's.
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "bench/BenchSmoke.h"
#include "bench/vm/BenchCore.h"
#include "gen/vmtest/TestBlocks.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/BuiltinErrorRaise.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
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

// The interpreter's test block as the core's library, with its entry
// script's scope, so that its functions can be bound and called.
struct InterpreterWorld {
    InterpreterWorld()
    {
        for (const testblocks::TestBlock& b : testblocks::kTestBlocks)
            if (std::string_view(b.name) == "interpreter_library") {
                descriptor.block = b.bytes;
                descriptor.blockLength = b.size;
            }
        TvmCore* core = bench.core.get();
        VHgc::GC* gc = bench.gc.get();
        core->initBuiltinPool(0, BuiltinLibrary { &descriptor, nullptr, nullptr, nullptr });
        pool = core->builtinPool();
        toplevel = new (gc, Toplevel::kToplevelFlags) BenchToplevel(core);
        poolEnv = PoolEnv::create(gc, pool, nullptr);
        Traits* script = pool->getScriptTraits(pool->scriptCount() - 1);
        const ScopeTraitsChain* types
            = ScopeTraitsChain::create(gc, script, nullptr, nullptr, 0, script, nullptr);
        script->setDeclaringScope(types);
        vtable = VTable::create(gc, script, nullptr, toplevel);
        scope = ScopeChain::create(gc, vtable, poolEnv, types, nullptr, nullptr);
        vtable->resolve(scope);
        global = ScriptObject::create(vtable, nullptr);
        held[0] = toplevel;
        held[1] = poolEnv;
        held[2] = vtable;
        held[3] = scope;
        held[5] = global;
        root = std::make_unique<VHgc::GCRoot>(gc, held, sizeof held);
    }

    // A new object of the block's class of that name (its initialiser not
    // run).
    ScriptObject* newObject(std::string_view className)
    {
        for (uint32_t i = 0; i < pool->classCount(); ++i) {
            Traits* traits = pool->getClassTraits(i)->instanceTraits();
            if (textOf(traits->name()) != className)
                continue;
            VHgc::GC* gc = bench.gc.get();
            traits->resolveWithBases(toplevel);
            VTable* bagVTable = VTable::create(gc, traits, nullptr, toplevel);
            const ScopeTraitsChain* types
                = ScopeTraitsChain::create(gc, traits, nullptr, nullptr, 0, nullptr, traits);
            // The class's methods are verified against this scope.
            traits->setDeclaringScope(types);
            bagVTable->resolve(ScopeChain::create(gc, bagVTable, poolEnv, types, nullptr, nullptr));
            ScriptObject* bag = ScriptObject::create(bagVTable, nullptr);
            held[6] = bag;
            return bag;
        }
        return nullptr;
    }
    ~InterpreterWorld() { root.reset(); }

    // An environment of the script function of that name, interruptible
    // as content is (the library's methods are marked builtin).
    MethodEnv* function(std::string_view name)
    {
        for (uint32_t i = 0; i < pool->methodCount(); ++i) {
            MethodInfo* m = pool->getMethodInfo(i);
            String* text = m ? m->getMethodName() : nullptr;
            if (text && textOf(text).ends_with(std::string("/").append(name))) {
                m->clearFlag(MethodInfo::kBuiltin);
                MethodEnv* env = MethodEnv::create(bench.gc.get(), m, scope);
                held[4] = env;
                return env;
            }
        }
        return nullptr;
    }

    // Descriptors outlive the collector: a pool leaves its descriptor's
    // list when it dies.
    static inline std::deque<CompiledBlockDescriptor> descriptors;
    CompiledBlockDescriptor& descriptor = descriptors.emplace_back();
    BenchCore bench;
    PoolObject* pool = nullptr;
    Toplevel* toplevel = nullptr;
    PoolEnv* poolEnv = nullptr;
    VTable* vtable = nullptr;
    ScopeChain* scope = nullptr;
    ScriptObject* global = nullptr;
    void* held[7] = {};
    std::unique_ptr<VHgc::GCRoot> root;
};

// A Lua state with one compiled chunk, called with one integer argument.
struct LuaProgram {
    explicit LuaProgram(const char* source)
        : L(luaL_newstate())
    {
        luaL_openlibs(L);
        luaL_loadstring(L, source);
    }
    ~LuaProgram() { lua_close(L); }
    lua_Integer run(lua_Integer n)
    {
        lua_pushvalue(L, 1);
        lua_pushinteger(L, n);
        lua_call(L, 1, 1);
        // A string answer is compared by its length.
        const lua_Integer result
            = lua_type(L, -1) == LUA_TSTRING ? lua_Integer(lua_rawlen(L, -1)) : lua_tointeger(L, -1);
        lua_pop(L, 1);
        return result;
    }
    lua_State* L;
};

// Whether the interpreter's answer is Lua's integer (a string's: its
// length).
bool sameResult(Atom result, lua_Integer expected)
{
    if (atomIsString(result))
        return atomPointer<String>(result)->length() == expected;
    if (atomIsInt(result))
        return atomIntValue(result) == expected;
    return atomIsDouble(result) && atomDoubleValue(result) == double(expected);
}

// Runs the interpreted function and the Lua chunk in turns, once each per
// round of the benchmark's loop; reports the ratio of their times. The function
// takes n, or a new object of className and n when a class is named (Lua
// makes its own table).
void compareWithLua(
    benchmark::State& state, const char* function, const char* luaSource, int32_t n, const char* className)
{
    InterpreterWorld world;
    MethodEnv* env = world.function(function);
    ScriptObject* bag = className ? world.newObject(className) : nullptr;
    if (!env || (className && !bag)) {
        state.SkipWithError("no such function or class in the block");
        return;
    }
    // Each round runs the interpreter, then Lua (outside the benchmark's
    // own timing), so that the machine's drift falls on both alike.
    LuaProgram lua(luaSource);
    lua_Integer luaResult = 0;
    double vmSeconds = 0;
    double luaSeconds = 0;
    Atom result = kUndefinedAtom;
    for (auto _ : state) {
        Atom argv[3] = { world.global->toAtom(), bag ? bag->toAtom() : intToAtom(n), intToAtom(n) };
        const auto start = Clock::now();
        try {
            result = callAtoms(env, bag ? 2 : 1, argv);
        } catch (const BuiltinErrorThrown& e) {
            const std::string text = "the program raised error " + std::to_string(e.errorId) + " " + e.arg1;
            state.SkipWithError(text.c_str());
            return;
        }
        const auto vmEnd = Clock::now();
        state.PauseTiming();
        const auto luaStart = Clock::now();
        luaResult = lua.run(n);
        luaSeconds += std::chrono::duration<double>(Clock::now() - luaStart).count();
        state.ResumeTiming();
        vmSeconds += std::chrono::duration<double>(vmEnd - start).count();
    }
    if (!sameResult(result, luaResult)) {
        state.SkipWithError("the interpreter and Lua disagree");
        return;
    }
    state.counters["vs_lua"] = luaSeconds > 0 ? vmSeconds / luaSeconds : 0;
}

// The programs: the block's function, the same program in Lua, n in a
// measuring run and in a smoke run, and the class of the object the
// function takes (null: none).
struct LuaComparison {
    const char* name;
    const char* function;
    const char* luaSource;
    int32_t n;
    int32_t smokeN;
    const char* className;
};

const LuaComparison kComparisons[] = {
    { "BM_InterpretNestedLoops", "nestedLoops",
        "local n = ...\n"
        "local s = 0\n"
        "for i = 0, n - 1 do\n"
        "  for j = 0, n - 1 do s = s + (i ~ j) end\n"
        "end\n"
        "return s\n",
        300, 10, nullptr },
    { "BM_InterpretFib", "fib",
        "local n = ...\n"
        "local function fib(k) if k < 2 then return k end return fib(k - 1) + fib(k - 2) end\n"
        "return fib(n)\n",
        27, 10, nullptr },
    { "BM_InterpretPropertyLoop", "propertyLoop",
        "local n = ...\n"
        "local t = { x = 0 }\n"
        "for i = 0, n - 1 do t.x = t.x + i end\n"
        "return t.x\n",
        100000, 100, "Bag" },
    { "BM_InterpretPropertyGet", "propertyGet",
        "local n = ...\n"
        "local t = { x = 0 }\n"
        "t.x = 1\n"
        "local s = 0\n"
        "for i = 0, n - 1 do s = s + t.x end\n"
        "return s\n",
        100000, 100, "Point" },
    { "BM_InterpretPropertySet", "propertySet",
        "local n = ...\n"
        "local t = { x = 0 }\n"
        "for i = 0, n - 1 do t.x = i end\n"
        "return t.x\n",
        100000, 100, "Point" },
    { "BM_InterpretMethodCall", "methodCall",
        "local n = ...\n"
        "local Counter = {}\n"
        "Counter.__index = Counter\n"
        "function Counter.step(self, k) return k + 1 end\n"
        "local o = setmetatable({}, Counter)\n"
        "local s = 0\n"
        "for i = 0, n - 1 do s = o:step(s) end\n"
        "return s\n",
        100000, 100, "Counter" },
    { "BM_InterpretGlobalCall", "globalCall",
        "local n = ...\n"
        "function successor(k) return k + 1 end\n"
        "local s = 0\n"
        "for i = 0, n - 1 do s = successor(s) end\n"
        "return s\n",
        100000, 100, nullptr },
    // n is kept small: Lua copies the whole string at every step, where
    // the interpreter appends in place.
    { "BM_InterpretConcatenation", "concatLoop",
        "local n = ...\n"
        "local s = \"\"\n"
        "for i = 0, n - 1 do s = s .. \"ab\" end\n"
        "return s\n",
        256, 16, nullptr },
};

const bool kRegistered = [] {
    for (const LuaComparison& c : kComparisons)
        benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& state) {
            compareWithLua(
                state, c.function, c.luaSource, int32_t(vhbench::smokeOr(c.n, c.smokeN)), c.className);
        })->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
} // namespace tvmplus
