// runtime/vm/exec/tests/TracedStructuresTest.cpp
//
// Methods, their environments, scope chains, scope type chains and VTables
// are traced exactly: the marker reads only the fields their trace reports.
// Each case makes a holder whose one field is the only reference to a fresh
// target; a collection that reaches the holder through a root alone (no
// stack) must keep the target. A field the trace forgot, a tag left on a
// word or a step never taken loses it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "runtime/gc/GCRoot.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/WeakKeyHashtable.h"
#include "runtime/vm/exec/HandlerTable.h"
#include "runtime/vm/exec/tests/EnvFixture.h"

namespace tvmplus {
namespace {

class TracedStructuresTest : public EnvFixture {
public:
    // The cases below make their objects through these.
    using EnvFixture::core;
    using EnvFixture::gc;
    using EnvFixture::instanceTraits;
    using EnvFixture::pool;
    using EnvFixture::poolEnv;

    // Objects nothing else holds.
    Traits* freshTraits()
    {
        return Traits::newTraits(gc(), pool, nullptr, 32, 0, nullptr, TraitsKind::Activation);
    }
    const ScopeTraitsChain* freshTypes(uint32_t levels = 1)
    {
        std::vector<Traits*> types(levels, freshTraits());
        return ScopeTraitsChain::fromTraitsArray(
            gc(), freshTraits(), nullptr, types.data(), levels, 0, nullptr, nullptr);
    }
    VTable* freshVTable() { return VTable::createSharing(gc(), freshTraits(), nullptr, nullptr); }
    MethodInfo* freshMethod() { return MethodInfo::create(gc(), core()->newStringLatin1("fresh")); }
    MethodEnv* freshEnv() { return MethodEnv::create(gc(), freshMethod(), nullptr); }
    ScopeChain* freshScope(uint32_t levels = 1)
    {
        return ScopeChain::create(gc(), nullptr, poolEnv, freshTypes(levels), nullptr, nullptr);
    }
};

// holder: the traced object, rooted for the collection; target: what it
// alone holds.
struct Held {
    const void* holder;
    const void* target;
};

struct TraceCase {
    const char* name;
    std::function<Held(TracedStructuresTest&)> make;
};

const TraceCase kTraceCases[] = {
    { "method: printable name",
        [](TracedStructuresTest& t) {
            String* name = t.core()->newStringLatin1("only the method holds this name");
            return Held { MethodInfo::create(t.gc(), name), name };
        } },
    { "method: declaring Traits",
        [](TracedStructuresTest& t) {
            MethodInfo* m = t.freshMethod();
            Traits* declaring = t.freshTraits();
            m->makeMethodOf(declaring);
            return Held { m, declaring };
        } },
    { "method: activation Traits",
        [](TracedStructuresTest& t) {
            MethodInfo* m = t.freshMethod();
            Traits* activation = t.freshTraits();
            m->setActivationTraits(activation);
            return Held { m, activation };
        } },
    { "method: activation scope types (tagged word)",
        [](TracedStructuresTest& t) {
            MethodInfo* m = t.freshMethod();
            const ScopeTraitsChain* types = t.freshTypes();
            m->setActivationScope(types);
            return Held { m, types };
        } },
    { "method: handler table of a bytecode method",
        [](TracedStructuresTest& t) {
            MethodInfo* m = t.freshMethod();
            HandlerTable* table = HandlerTable::create(t.gc(), 1);
            m->setHandlerTable(table);
            return Held { m, table };
        } },
    { "environment: method",
        [](TracedStructuresTest& t) {
            MethodInfo* m = t.freshMethod();
            return Held { MethodEnv::create(t.gc(), m, nullptr), m };
        } },
    { "environment: scope",
        [](TracedStructuresTest& t) {
            ScopeChain* scope = t.freshScope();
            return Held { MethodEnv::create(t.gc(), t.freshMethod(), scope), scope };
        } },
    { "environment: closure cache (tagged word)",
        [](TracedStructuresTest& t) {
            MethodEnv* env = t.freshEnv();
            return Held { env, env->closureCache() };
        } },
    { "scope: VTable",
        [](TracedStructuresTest& t) {
            VTable* vtable = t.freshVTable();
            return Held { ScopeChain::create(t.gc(), vtable, t.poolEnv, t.freshTypes(), nullptr, nullptr),
                vtable };
        } },
    { "scope: type chain",
        [](TracedStructuresTest& t) {
            ScopeChain* scope = t.freshScope();
            return Held { scope, scope->scopeTraits() };
        } },
    { "scope: a value",
        [](TracedStructuresTest& t) {
            ScopeChain* scope = t.freshScope();
            String* value = t.core()->newStringLatin1("only the scope holds this value");
            scope->setScope(t.gc(), 0, value->toAtom());
            return Held { scope, value };
        } },
    { "scope: the last value of 300 (traced in steps)",
        [](TracedStructuresTest& t) {
            ScopeChain* scope = t.freshScope(300);
            String* value = t.core()->newStringLatin1("only the deepest level holds this");
            scope->setScope(t.gc(), 299, value->toAtom());
            return Held { scope, value };
        } },
    { "types: own Traits",
        [](TracedStructuresTest& t) {
            Traits* own = t.freshTraits();
            return Held { ScopeTraitsChain::create(t.gc(), own, nullptr, nullptr, 0, nullptr, nullptr), own };
        } },
    { "types: an entry",
        [](TracedStructuresTest& t) {
            Traits* entry = t.freshTraits();
            return Held {
                ScopeTraitsChain::create(t.gc(), t.freshTraits(), nullptr, nullptr, 0, entry, nullptr), entry
            };
        } },
    { "types: a with-scope entry (tagged word)",
        [](TracedStructuresTest& t) {
            Traits* entry = t.freshTraits();
            Traits* const types[] = { entry };
            return Held { ScopeTraitsChain::fromTraitsArray(
                              t.gc(), t.freshTraits(), nullptr, types, 1, 1, nullptr, nullptr),
                entry };
        } },
    { "types: the own-object entry past the counted ones",
        [](TracedStructuresTest& t) {
            Traits* ownObject = t.freshTraits();
            return Held { ScopeTraitsChain::create(
                              t.gc(), t.freshTraits(), nullptr, nullptr, 0, nullptr, ownObject),
                ownObject };
        } },
    { "types: the last entry of 300 (traced in steps)",
        [](TracedStructuresTest& t) {
            std::vector<Traits*> types(300, t.freshTraits());
            types.back() = t.freshTraits();
            return Held { ScopeTraitsChain::fromTraitsArray(
                              t.gc(), t.freshTraits(), nullptr, types.data(), 300, 0, nullptr, nullptr),
                types.back() };
        } },
    { "VTable: Traits",
        [](TracedStructuresTest& t) {
            Traits* traits = t.freshTraits();
            return Held { VTable::createSharing(t.gc(), traits, nullptr, nullptr), traits };
        } },
    { "VTable: base",
        [](TracedStructuresTest& t) {
            VTable* base = t.freshVTable();
            return Held { VTable::create(t.gc(), t.instanceTraits(kClassBase), base, nullptr), base };
        } },
    { "VTable: instance VTable",
        [](TracedStructuresTest& t) {
            VTable* v = t.freshVTable();
            VTable* instances = t.freshVTable();
            v->setIvtable(instances);
            return Held { v, instances };
        } },
    { "VTable: the last method slot",
        [](TracedStructuresTest& t) {
            // Resolved over a pool environment of its own: the environments
            // it registers are reached through the table alone.
            Traits* base = t.instanceTraits(kClassBase);
            VTable* v = VTable::create(t.gc(), base, nullptr, nullptr);
            const ScopeTraitsChain* types
                = ScopeTraitsChain::create(t.gc(), base, nullptr, nullptr, 0, nullptr, base);
            v->resolve(ScopeChain::create(
                t.gc(), v, PoolEnv::create(t.gc(), t.pool, nullptr), types, nullptr, nullptr));
            const MethodEnv* last = nullptr;
            for (uint32_t i = 0; i < v->methodCount(); ++i)
                last = v->methodEnv(i) ? v->methodEnv(i) : last;
            return Held { v, last };
        } },
    { "VTable: an interface bucket",
        [](TracedStructuresTest& t) {
            VTable* v = t.freshVTable();
            MethodEnv* env = t.freshEnv();
            v->setInterfaceBucket(VTable::kInterfaceBucketCount - 1, reinterpret_cast<uintptr_t>(env));
            return Held { v, env };
        } },
};

TEST_F(TracedStructuresTest, EachFieldKeepsWhatOnlyItHolds)
{
    load();
    for (const TraceCase& c : kTraceCases) {
        SCOPED_TRACE(c.name);
        // The pool and its environment stay; the stack is not scanned, so
        // only the root reaches the holder.
        const void* rooted[5] = { pool, poolEnv };
        VHgc::GCRoot root(gc(), rooted, sizeof rooted);
        const Held held = c.make(*this);
        rooted[2] = held.holder;
        rooted[3] = VHgc::GC::getWeakRef(held.target);
        // A control: the same kind of object held by nothing goes.
        rooted[4] = VHgc::GC::getWeakRef(freshTraits());
        collect();
        EXPECT_NE(static_cast<const VHgc::GCWeakRef*>(rooted[3])->get(), nullptr);
        EXPECT_EQ(static_cast<const VHgc::GCWeakRef*>(rooted[4])->get(), nullptr);
    }
}

// An interface bucket is built on the first call through it, possibly once
// marking has already scanned the table: the new value, which may be held by
// the bucket alone (a new conflict table; here a fresh environment), must
// still be found.
TEST_F(TracedStructuresTest, ABucketFilledAfterItsTableWasMarkedKeepsItsValue)
{
    load();
    VTable* v = freshVTable();
    const void* rooted[4] = { pool, poolEnv, v };
    VHgc::GCRoot root(gc(), rooted, sizeof rooted);
    gc()->startIncrementalMark(false);
    gc()->markRoots(false, 0);
    gc()->drainMarkStack();
    ASSERT_TRUE(VHgc::GC::isMarked(v));
    MethodEnv* env = freshEnv();
    v->setInterfaceBucket(0, reinterpret_cast<uintptr_t>(env));
    rooted[3] = VHgc::GC::getWeakRef(env);
    env = nullptr;
    gc()->finishIncrementalMark(false, true);
    EXPECT_NE(static_cast<const VHgc::GCWeakRef*>(rooted[3])->get(), nullptr);
}

} // namespace
} // namespace tvmplus
