// runtime/vm/exec/tests/AccessFixture.h
//
// A class pair Base <- Derived with resolved VTables on a real toplevel, a
// method of Derived running (its MethodFrame pushed as compiled code would),
// an execution manager that records calls and answers the receiver it was
// given, and creators that make a bound-method probe for every method read
// (the builtin library's tests swap in real method closures). The entry
// points under test are called as a compiled method of Derived would call
// them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/tests/ObjectModelFixture.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"

namespace tvmplus::access_test {

// Runs nothing: records the environment and receiver of every call and
// answers the receiver.
class ReceiverEchoManager final : public ExecutionManager {
public:
    struct Call {
        MethodEnv* env;
        int32_t argc;
        Atom receiver;
    };
    Atom invoke(MethodEnv* env, int32_t argc, Atom* argv) override
    {
        calls.push_back({ env, argc, argv[0] });
        return argv[0];
    }
    std::vector<Call> calls;
};

// What the VM asked a method read to bind: an object of the fixture's
// closure class holding the environment and the receiver. Calling it runs
// the environment on the bound receiver.
class BoundMethodProbe final : public ScriptObject {
public:
    BoundMethodProbe(VTable* vtable, MethodEnv* env, Atom receiver)
        : ScriptObject(vtable, nullptr)
    {
        gc()->writeBarrier(this, &m_env, env);
        TvmCore::atomWriteBarrier(gc(), this, &m_receiver, receiver);
    }
    bool gcTrace(VHgc::GC* gc, size_t cursor) override
    {
        ScriptObject::gcTrace(gc, cursor);
        gc->traceObjectPointer(m_env);
        gc->traceAtom(m_receiver);
        return false;
    }
    Atom call(int32_t argc, Atom* argv) override
    {
        argv[0] = m_receiver;
        return ExecutionManager::current()->invoke(m_env, argc, argv);
    }
    ScriptObject* asCallable() override { return this; }
    MethodEnv* env() const { return m_env; }
    Atom receiver() const { return m_receiver; }

private:
    MethodEnv* m_env = nullptr;
    Atom m_receiver = 0;
};

// Bound methods of the fixture's closure class (a probe unless a test sets
// makeClosure), plain objects of the fixture's dynamic class.
class ClosureCreators final : public ObjectCreators {
public:
    using MakeClosure = Atom (*)(VTable* closureVTable, MethodEnv* env, Atom receiver);
    Atom makeMethodClosure(MethodEnv* env, Atom receiver) override
    {
        if (makeClosure)
            return makeClosure(closureVTable, env, receiver);
        auto* probe = new (closureVTable->traits()->core()->gc(), ScriptObject::kObjectFlags)
            BoundMethodProbe(closureVTable, env, receiver);
        return probe->toAtom();
    }
    ScriptObject* newObject(Toplevel*) override { return ScriptObject::create(objectVTable, nullptr); }
    VTable* closureVTable = nullptr;
    VTable* objectVTable = nullptr;
    MakeClosure makeClosure = nullptr;
};

// The toplevel's call path over the VTables' environments: method reads
// make closures as the builtin library will.
class EnvCallPath final : public MethodCallPath {
public:
    Atom callMethod(VTable* vtable, uint32_t id, int32_t argc, Atom* argv) override
    {
        return ExecutionManager::current()->invoke(vtable->methodEnv(id), argc, argv);
    }
    Atom makeMethodClosure(VTable* vtable, uint32_t id, Atom receiver) override
    {
        return ObjectCreators::current()->makeMethodClosure(vtable->methodEnv(id), receiver);
    }
};

// A callable object that records the receiver and argument count it was
// called with.
class CallProbe : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    Atom call(int32_t argc, Atom* argv) override
    {
        lastReceiver = argv[0];
        lastArgc = argc;
        return intToAtom(77);
    }
    Atom lastReceiver = 0;
    int32_t lastArgc = -1;
};

// Records which indexed operation a write took: by index or by name.
class IndexProbe : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    void setUintProperty(uint32_t index, Atom) override { last = "index " + std::to_string(index); }
    void setAtomProperty(Atom name, Atom) override { last = "name " + textOf(String::fromAtom(name)); }
    Atom getUintProperty(uint32_t index) override
    {
        last = "index " + std::to_string(index);
        return kUndefinedAtom;
    }
    Atom getAtomProperty(Atom name) override
    {
        last = "name " + textOf(String::fromAtom(name));
        return kUndefinedAtom;
    }
    std::string last;
};

class AccessFixture : public ObjectModelFixture {
protected:
    AccessFixture()
    {
        m_previousManager = ExecutionManager::install(&manager);
        m_previousCreators = ObjectCreators::install(&creators);
        top->setMethodCallPath(&envCallPath);

        base = declaringMethods([&] {
            return newClass("Base",
                { methodDecl(kTraitMethod, "run"), methodDecl(kTraitMethod, "stop"),
                    methodDecl(kTraitGetter, "size"), { kTraitSlot, "count", "int", 0, 1 } });
        });
        derived = declaringMethods([&] {
            return newClass(
                "Derived", { methodDecl(kTraitMethod, "run", TraitRecord::kOverride) }, false, base);
        });
        bag = declaringMethods([&] { return newClass("Bag", { methodDecl(kTraitMethod, "go") }, true); });
        Traits* closureTraits = newClass("MethodClosure");
        closureTraits->setBuiltinType(kBuiltinMethodClosure);
        xmlList = newClass("XMLList");
        xmlList->setBuiltinType(kBuiltinXMLList);

        poolEnv = PoolEnv::create(gc(), pool(), nullptr);
        baseVTable = resolved(base, nullptr);
        derivedVTable = resolved(derived, baseVTable);
        bagVTable = resolved(bag, nullptr);
        creators.closureVTable = resolved(closureTraits, nullptr);
        creators.objectVTable = bagVTable;
        held.assign({ poolEnv, baseVTable, derivedVTable, bagVTable, creators.closureVTable });
        rootAll();
        m_heldRoot = std::make_unique<VHgc::GCRoot>(gc(), held.data(), held.size() * sizeof(void*));

        // A method of Derived is running.
        running = derivedVTable->methodEnv(dispatchId(derived, "run"));
        m_frame.previous = nullptr;
        m_frame.envWord = reinterpret_cast<uintptr_t>(running);
    }
    ~AccessFixture() override
    {
        m_heldRoot.reset();
        ExecutionManager::install(m_previousManager);
        ObjectCreators::install(m_previousCreators);
    }

    // A method returning int: a method with a signature belongs to the pool.
    static Decl methodDecl(TraitKind kind, const char* name, uint8_t attributes = 0)
    {
        return { .kind = kind, .name = name, .attributes = attributes, .returnType = "int" };
    }
    // The class make() answers, owning the methods it declared (as the
    // block parser makes them).
    template <class Make> Traits* declaringMethods(Make&& make)
    {
        const uint32_t first = methodsMade();
        Traits* t = make();
        for (uint32_t i = first; i < methodsMade(); ++i)
            method(i)->makeMethodOf(t);
        return t;
    }
    VTable* resolved(Traits* t, VTable* baseOfIt)
    {
        VTable* v = VTable::create(gc(), t, baseOfIt, top);
        const ScopeTraitsChain* types = ScopeTraitsChain::create(gc(), t, nullptr, nullptr, 0, nullptr, t);
        v->resolve(ScopeChain::create(gc(), v, poolEnv, types, nullptr, nullptr));
        return v;
    }
    uint32_t dispatchId(Traits* t, const char* name) { return bindingId(bindingOf(t, name)); }

    MethodFrame* frame() { return &m_frame; }
    std::string text(Atom a) { return atomIsString(a) ? textOf(String::fromAtom(a)) : "<not a string>"; }
    Atom object(VTable* v) { return ScriptObject::create(v, nullptr)->toAtom(); }
    template <class T> T* probe(VTable* v) { return new (gc(), ScriptObject::kObjectFlags) T(v, nullptr); }

    ReceiverEchoManager manager;
    ClosureCreators creators;
    EnvCallPath envCallPath;
    Traits* base = nullptr;
    Traits* derived = nullptr;
    Traits* bag = nullptr;
    Traits* xmlList = nullptr;
    PoolEnv* poolEnv = nullptr;
    VTable* baseVTable = nullptr;
    VTable* derivedVTable = nullptr;
    VTable* bagVTable = nullptr;
    MethodEnv* running = nullptr;
    std::vector<void*> held;

private:
    ExecutionManager* m_previousManager = nullptr;
    ObjectCreators* m_previousCreators = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_heldRoot;
    MethodFrame m_frame {};
};

} // namespace tvmplus::access_test
