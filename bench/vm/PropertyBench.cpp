// bench/vm/PropertyBench.cpp
//
// Property access and method calls as compiled code performs them, beside
// the same operations on a Lua 5.4 table through its C interface, in one
// run. Pairs:
//   GetByName / SetByName      a declared slot reached through the bindings
//                              (aotGetProperty / aotSetProperty)  vs
//                              t.x through a pre-interned key (rawget/rawset)
//   GetDynamic / SetDynamic    a dynamic property of a dynamic object  vs
//                              the same t.x
//   SetDynamicString           the dynamic store of two strings in turn
//     / SetByNameString        (a counted value over another: the full
//                              barrier)  vs  t.x of two strings in turn
//   GetBySlot / SetBySlot      the slot by number (getSlotAtom /
//                              coerceAndSetSlot)  vs  t[1] (rawgeti/rawseti)
//   CallMethod                 aotCallProperty of a method binding, the
//                              method a C++ function that answers its
//                              receiver  vs  t:m() with m a C function
// Ratios: divide the VM's time per iteration by Lua's.
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include <memory>
#include <vector>

#include "bench/vm/BenchCore.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/AotCalls.h"
#include "runtime/vm/exec/AotProperties.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {
namespace {

class BenchToplevel final : public Toplevel {
public:
    using Toplevel::Toplevel;
    ClassClosure* workerClass() override { return nullptr; }
    ClassClosure* workerDomainClass() override { return nullptr; }
};

// The method "runs" as a C++ function answering its receiver: the cost
// measured is the dispatch, not a body.
class DirectManager final : public ExecutionManager {
public:
    Atom invoke(MethodEnv*, int32_t, Atom* argv) override { return argv[0]; }
};

class UnusedCallPath final : public MethodCallPath {
public:
    Atom callMethod(VTable* v, uint32_t id, int32_t argc, Atom* argv) override
    {
        return ExecutionManager::current()->invoke(v->methodEnv(id), argc, argv);
    }
    Atom makeMethodClosure(VTable*, uint32_t, Atom) override { return kNullObjectAtom; }
};

// A pool with one class Point { var x; function m(); } (dynamic), its
// resolved VTable on a toplevel, and the frame of Point's method running.
struct VmWorld {
    VmWorld()
    {
        TvmCore* core = bench.core.get();
        VHgc::GC* gc = bench.gc.get();
        bytes.reserve(256);
        pool = PoolObject::create(core, bytes.data(), bytes.capacity(), 0);
        pool->setMultinameCount(5);
        pool->setMethodCount(1);
        Namespace* pub = core->publicNamespace();
        x = Multiname(pub, core->internStringLatin1("x"));
        m = Multiname(pub, core->internStringLatin1("m"));
        pool->setMultiname(1, Multiname(pub, core->internStringLatin1("Point")));
        pool->setMultiname(2, x);
        pool->setMultiname(3, m);
        pool->setMultiname(4, Multiname(pub, core->internStringLatin1("Object")));

        // The method's signature: no parameters, any result.
        const size_t signature = bytes.size();
        bytes.insert(bytes.end(), { 0, 0 });
        MethodInfo* method = MethodInfo::create(gc, 0, pool, bytes.data() + signature, 0, nullptr);
        pool->setMethod(0, method);
        // The instance record: name, no base name, flags, no interfaces, no
        // initialiser, two traits (slot x id 1 of any type; method m).
        const size_t objectRecord = bytes.size();
        bytes.insert(bytes.end(), { 4, 0, 0, 0, 0, 0 });
        const size_t record = bytes.size();
        bytes.insert(bytes.end(), { 1, 0, 0, 0, 0, 2, 2, 0, 1, 0, 0, 3, 1, 0, 0 });
        top = new (gc, Toplevel::kToplevelFlags) BenchToplevel(core);
        top->setMethodCallPath(&callPath);
        Traits* objectTraits = Traits::newTraits(
            gc, pool, nullptr, 32, 0, bytes.data() + objectRecord, TraitsKind::Instance, nullptr, 0);
        objectTraits->setNames(pub, core->internStringLatin1("Object"), nullptr);
        objectTraits->setBuiltinType(kBuiltinObject);
        traits = Traits::newTraits(
            gc, pool, objectTraits, 32, 0, bytes.data() + record, TraitsKind::Instance, nullptr, 0);
        traits->setNames(pub, core->internStringLatin1("Point"), nullptr);
        traits->setFlag(Traits::kDynamic);
        traits->resolveWithBases(top);
        method->makeMethodOf(traits);

        previous = ExecutionManager::install(&manager);
        PoolEnv* poolEnv = PoolEnv::create(gc, pool, nullptr);
        vtable = VTable::create(gc, traits, nullptr, top);
        const ScopeTraitsChain* types
            = ScopeTraitsChain::create(gc, traits, nullptr, nullptr, 0, nullptr, traits);
        vtable->resolve(ScopeChain::create(gc, vtable, poolEnv, types, nullptr, nullptr));
        object = ScriptObject::create(vtable, nullptr);
        object->setAtomProperty(core->internStringLatin1("y")->toAtom(), intToAtom(1));
        y = Multiname(pub, core->internStringLatin1("y"));
        xSlot = bindingId(top->getBinding(traits, &x));
        frame.previous = nullptr;
        frame.envWord = reinterpret_cast<uintptr_t>(vtable->methodEnv(0));
        held[0] = pool;
        held[1] = top;
        held[2] = traits;
        held[3] = vtable;
        held[4] = object;
        held[5] = poolEnv;
        root = std::make_unique<VHgc::GCRoot>(gc, held, sizeof held);
    }
    ~VmWorld()
    {
        ExecutionManager::install(previous);
        root.reset();
    }

    BenchCore bench;
    std::vector<uint8_t> bytes;
    PoolObject* pool = nullptr;
    BenchToplevel* top = nullptr;
    Traits* traits = nullptr;
    VTable* vtable = nullptr;
    ScriptObject* object = nullptr;
    Multiname x, y, m;
    uint32_t xSlot = 0;
    MethodFrame frame {};
    DirectManager manager;
    UnusedCallPath callPath;
    ExecutionManager* previous = nullptr;
    void* held[6] = {};
    std::unique_ptr<VHgc::GCRoot> root;
};

// A Lua state with t = {x = 1, [1] = 1, m = <C function answering self>} on
// the stack (index 1) and the key "x" pre-interned (index 2), "m" (index 3).
struct LuaWorld {
    static int answerSelf(lua_State* L)
    {
        lua_settop(L, 1);
        return 1;
    }
    LuaWorld()
        : L(luaL_newstate())
    {
        lua_createtable(L, 1, 2);
        lua_pushinteger(L, 1);
        lua_setfield(L, 1, "x");
        lua_pushinteger(L, 1);
        lua_rawseti(L, 1, 1);
        lua_pushcfunction(L, answerSelf);
        lua_setfield(L, 1, "m");
        lua_pushliteral(L, "x");
        lua_pushliteral(L, "m");
    }
    ~LuaWorld() { lua_close(L); }
    lua_State* L;
};

void VmGetByName(benchmark::State& state)
{
    VmWorld w;
    const Atom o = w.object->toAtom();
    aotSetProperty(&w.frame, &w.x, o, intToAtom(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(aotGetProperty(&w.frame, &w.x, o));
}
BENCHMARK(VmGetByName);

void LuaGetByName(benchmark::State& state)
{
    LuaWorld w;
    for (auto _ : state) {
        lua_pushvalue(w.L, 2);
        lua_rawget(w.L, 1);
        benchmark::DoNotOptimize(lua_tointeger(w.L, -1));
        lua_pop(w.L, 1);
    }
}
BENCHMARK(LuaGetByName);

void VmSetByName(benchmark::State& state)
{
    VmWorld w;
    const Atom o = w.object->toAtom();
    int32_t i = 0;
    for (auto _ : state)
        aotSetProperty(&w.frame, &w.x, o, intToAtom(i++ & 0xFFFF));
}
BENCHMARK(VmSetByName);

void LuaSetByName(benchmark::State& state)
{
    LuaWorld w;
    lua_Integer i = 0;
    for (auto _ : state) {
        lua_pushvalue(w.L, 2);
        lua_pushinteger(w.L, i++ & 0xFFFF);
        lua_rawset(w.L, 1);
    }
}
BENCHMARK(LuaSetByName);

void VmGetDynamic(benchmark::State& state)
{
    VmWorld w;
    const Atom o = w.object->toAtom();
    for (auto _ : state)
        benchmark::DoNotOptimize(aotGetProperty(&w.frame, &w.y, o));
}
BENCHMARK(VmGetDynamic);

void VmSetDynamic(benchmark::State& state)
{
    VmWorld w;
    const Atom o = w.object->toAtom();
    int32_t i = 0;
    for (auto _ : state)
        aotSetProperty(&w.frame, &w.y, o, intToAtom(i++ & 0xFFFF));
}
BENCHMARK(VmSetDynamic);

void VmSetDynamicString(benchmark::State& state)
{
    VmWorld w;
    const Atom o = w.object->toAtom();
    const Atom values[2] = { w.bench.core->internStringLatin1("p")->toAtom(),
        w.bench.core->internStringLatin1("q")->toAtom() };
    uint32_t i = 0;
    for (auto _ : state)
        aotSetProperty(&w.frame, &w.y, o, values[i++ & 1]);
}
BENCHMARK(VmSetDynamicString);

void LuaSetByNameString(benchmark::State& state)
{
    LuaWorld w;
    lua_pushliteral(w.L, "p");
    lua_pushliteral(w.L, "q");
    uint32_t i = 0;
    for (auto _ : state) {
        lua_pushvalue(w.L, 2);
        lua_pushvalue(w.L, 4 + int(i++ & 1));
        lua_rawset(w.L, 1);
    }
}
BENCHMARK(LuaSetByNameString);

void VmGetBySlot(benchmark::State& state)
{
    VmWorld w;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.object->getSlotAtom(w.xSlot));
}
BENCHMARK(VmGetBySlot);

void LuaGetBySlot(benchmark::State& state)
{
    LuaWorld w;
    for (auto _ : state) {
        lua_rawgeti(w.L, 1, 1);
        benchmark::DoNotOptimize(lua_tointeger(w.L, -1));
        lua_pop(w.L, 1);
    }
}
BENCHMARK(LuaGetBySlot);

void VmSetBySlot(benchmark::State& state)
{
    VmWorld w;
    int32_t i = 0;
    for (auto _ : state)
        w.object->coerceAndSetSlot(w.xSlot, intToAtom(i++ & 0xFFFF));
}
BENCHMARK(VmSetBySlot);

void LuaSetBySlot(benchmark::State& state)
{
    LuaWorld w;
    lua_Integer i = 0;
    for (auto _ : state) {
        lua_pushinteger(w.L, i++ & 0xFFFF);
        lua_rawseti(w.L, 1, 1);
    }
}
BENCHMARK(LuaSetBySlot);

void VmCallMethod(benchmark::State& state)
{
    VmWorld w;
    const Atom o = w.object->toAtom();
    for (auto _ : state) {
        Atom argv[1] = { o };
        benchmark::DoNotOptimize(aotCallProperty(&w.frame, &w.m, 1, argv));
    }
}
BENCHMARK(VmCallMethod);

void LuaCallMethod(benchmark::State& state)
{
    LuaWorld w;
    for (auto _ : state) {
        lua_pushvalue(w.L, 3);
        lua_rawget(w.L, 1);
        lua_pushvalue(w.L, 1);
        lua_call(w.L, 1, 1);
        benchmark::DoNotOptimize(lua_topointer(w.L, -1));
        lua_pop(w.L, 1);
    }
}
BENCHMARK(LuaCallMethod);

} // namespace
} // namespace tvmplus
