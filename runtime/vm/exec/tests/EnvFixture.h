// runtime/vm/exec/tests/EnvFixture.h
//
// The parsed "functions" block with stand-ins for what the builtin classes
// and the execution manager will supply: fixture objects (counted objects
// that record their VTable, prototype, delegate, array values and hidden
// properties), creators that make them, and an execution manager that
// records every invocation. The code under test only passes object
// pointers around; the fixture's creators are the only ones that look
// inside them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VTable.h"
#include "runtime/vm/exec/tests/ParserFixture.h"

namespace tvmplus {

// Lets tests hand the runtime plain records where it expects script objects: the creators allocate
// a record, cast it to the opaque pointer type, and cast it back when asked for its VTable,
// prototype or delegate. Constructing EnvFixture installs the creators, the recording manager and
// the console sink, and destroying it removes them. A test calls load first, since the pool and
// pool environment it sets are read by the other helpers; makeScript then adds a global object and
// scope. What the runtime did is read back afterwards from the manager's lists and the records'
// fields.
struct FixtureObject : CountedObject {
    VTable* vtable = nullptr;
    FixtureObject* prototype = nullptr;
    FixtureObject* delegate = nullptr;
    std::vector<Atom> values;
    std::map<std::string, Atom> hidden;
    MethodEnv* env = nullptr; // function objects and closures
    Atom receiver = 0; // closures
};

// Valid only for pointers that came from scriptOf, since the cast checks nothing. Null converts to
// null in both directions, so an object without a delegate or prototype reports null.
inline FixtureObject* fixtureOf(ScriptObject* o)
{
    return reinterpret_cast<FixtureObject*>(o);
}
inline ScriptObject* scriptOf(FixtureObject* o)
{
    return reinterpret_cast<ScriptObject*>(o);
}
inline Atom atomOf(FixtureObject* o)
{
    return pointerToAtom(o, kObjectKind);
}

class FixtureCreators final : public ObjectCreators {
public:
    explicit FixtureCreators(VHgc::GC* gc)
        : m_gc(gc)
    {
    }

    FixtureObject* make(VTable* vtable = nullptr)
    {
        auto* o = new (m_gc, kCountedObjectFlags) FixtureObject();
        o->incrementRef(); // the fixture's reference: never reaped
        o->vtable = vtable;
        return o;
    }

    std::map<BuiltinType, FixtureObject*> builtins;

    // Answers from the map that makeBuiltinClass fills; a type not registered there gives null.
    // The toplevel is ignored, so one map serves them all.
    ScriptObject* builtinClassObject(Toplevel*, BuiltinType t) override
    {
        auto it = builtins.find(t);
        return it == builtins.end() ? nullptr : scriptOf(it->second);
    }
    VTable* vtableOf(ScriptObject* o) override { return fixtureOf(o)->vtable; }
    ScriptObject* createClassObject(Traits*, VTable* cvtable) override
    {
        FixtureObject* c = make(cvtable);
        // A class gets its prototype at once, as a bare object with no VTable. A function object
        // made below has none until setFunctionPrototype is called.
        c->prototype = make();
        return scriptOf(c);
    }
    ScriptObject* createFunctionObject(VTable* vtable, MethodEnv* env) override
    {
        FixtureObject* f = make(vtable);
        f->env = env;
        return scriptOf(f);
    }
    ScriptObject* createInstance(VTable* vtable, ScriptObject* delegate) override
    {
        FixtureObject* o = make(vtable);
        o->delegate = fixtureOf(delegate);
        return scriptOf(o);
    }
    ScriptObject* newObject(Toplevel*) override { return scriptOf(make()); }
    ScriptObject* newArray(Toplevel*, const Atom* values, uint32_t count) override
    {
        FixtureObject* a = make();
        // Copies the atoms, so the caller's buffer may go away afterwards; a count of 0 leaves the
        // list empty.
        a->values.assign(values, values + count);
        return scriptOf(a);
    }
    Atom makeMethodClosure(MethodEnv* env, Atom receiver) override
    {
        // Makes a new closure on every call, so two closures over the same env and receiver differ
        // as atoms. Compare their env and receiver fields instead.
        FixtureObject* c = make();
        c->env = env;
        c->receiver = receiver;
        return atomOf(c);
    }
    ScriptObject* prototypeOf(ScriptObject* o) override { return scriptOf(fixtureOf(o)->prototype); }
    void setFunctionPrototype(ScriptObject* f, ScriptObject* p) override
    {
        fixtureOf(f)->prototype = fixtureOf(p);
    }
    ScriptObject* delegateOf(ScriptObject* o) override { return scriptOf(fixtureOf(o)->delegate); }
    void setDelegate(ScriptObject* o, ScriptObject* d) override { fixtureOf(o)->delegate = fixtureOf(d); }
    void setHiddenProperty(ScriptObject* o, const char* name, Atom value) override
    {
        // Setting the same name again replaces the earlier value.
        fixtureOf(o)->hidden[name] = value;
    }

private:
    VHgc::GC* m_gc;
};

class RecordingExecutionManager final : public ExecutionManager {
public:
    struct Call {
        MethodEnv* env;
        int32_t argc;
        Atom receiver;
    };
    std::vector<Call> calls;
    std::vector<VTable*> resolved;

    void vtableResolved(VTable* v) override { resolved.push_back(v); }
    Atom invoke(MethodEnv* env, int32_t argc, Atom* argv) override
    {
        // Reads argv[0] as the receiver whatever argc is, so argv must hold at least one atom even
        // when argc is 0. The method is not run, and its result is undefined.
        calls.push_back({ env, argc, argv[0] });
        return kUndefinedAtom;
    }
};

struct ConsoleText : TextOutputStream {
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

// Method and class indices of the "functions" block.
enum FunctionsBlock : uint32_t {
    // Class indices go to classTraits or instanceTraits, method indices to method. Both take a
    // plain uint32_t, so the compiler does not catch a mix-up. The values must follow the order of
    // the parsed block; 11 and 12 have no name here.
    kClassObject = 0,
    kClassFunction = 1,
    kClassBase = 2,
    kClassDerived = 3,
    kMethodGetX = 4,
    kMethodRun = 5,
    kMethodStop = 6,
    kMethodMake = 7,
    kMethodBaseInit = 8,
    kMethodBaseCinit = 9,
    kMethodDerivedRun = 10,
    kMethodPair = 13,
    kMethodTyped = 14,
    kMethodAnonymous = 15,
    kMethodScriptInit = 16,
};

class EnvFixture : public ParserFixture {
protected:
    EnvFixture()
        : creators(gc())
    {
        // The installed pointers refer to members of this fixture, which are already constructed
        // when the constructor body runs.
        ObjectCreators::install(&creators);
        ExecutionManager::install(&manager);
        core()->setConsoleStream(&console);
    }
    ~EnvFixture() override
    {
        // Runs before the members are destroyed, so the runtime is not left pointing at a dead
        // creator, manager or stream.
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
        core()->setConsoleStream(nullptr);
    }

    void load()
    {
        pool = parse("functions");
        // A failed assertion returns from load only, leaving poolEnv null while the calling test
        // carries on.
        ASSERT_NE(pool, nullptr);
        poolEnv = PoolEnv::create(gc(), pool, nullptr);
    }
    MethodInfo* method(uint32_t i) { return pool->getMethodInfo(i); }
    Traits* classTraits(uint32_t i) { return pool->getClassTraits(i); }
    Traits* instanceTraits(uint32_t i) { return pool->getClassTraits(i)->instanceTraits(); }

    // A resolved VTable of t over base, on a chain of no levels owned by t.
    VTable* resolvedVTable(Traits* t, VTable* base)
    {
        VTable* v = VTable::create(gc(), t, base, nullptr);
        const ScopeTraitsChain* types = ScopeTraitsChain::create(gc(), t, nullptr, nullptr, 0, nullptr, t);
        // The chain names v as its VTable, so v has to exist before the chain that resolves it.
        v->resolve(ScopeChain::create(gc(), v, poolEnv, types, nullptr, nullptr));
        return v;
    }

    // The running script: its VTable, its one-level chain (the global
    // object) and the initialiser's environment.
    void makeScript()
    {
        Traits* script = pool->getScriptTraits(0);
        scriptTypes = ScopeTraitsChain::create(gc(), script, nullptr, nullptr, 0, script, nullptr);
        VTable* v = VTable::create(gc(), script, nullptr, nullptr);
        global = creators.make(v);
        scriptScope = ScopeChain::create(gc(), v, poolEnv, scriptTypes, nullptr, nullptr);
        // Level 0 is the chain's single level; it holds the global object as an atom.
        scriptScope->setScope(gc(), 0, atomOf(global));
        scriptEnv = MethodEnv::create(gc(), method(kMethodScriptInit), scriptScope);
    }

    // A builtin class object whose instances have ivtable.
    FixtureObject* makeBuiltinClass(BuiltinType type, VTable* ivtable)
    {
        // Object uses its own class traits; every other type borrows those of Function, whichever
        // builtin it stands for.
        VTable* cvtable = VTable::create(
            gc(), classTraits(type == kBuiltinObject ? kClassObject : kClassFunction), nullptr, nullptr);
        cvtable->setIvtable(ivtable);
        FixtureObject* c = creators.make(cvtable);
        c->prototype = creators.make();
        // From here on builtinClassObject finds this class; a second call for the same type
        // replaces the first.
        creators.builtins[type] = c;
        return c;
    }

    FixtureCreators creators;
    RecordingExecutionManager manager;
    ConsoleText console;
    PoolObject* pool = nullptr;
    PoolEnv* poolEnv = nullptr;
    // These stay null until makeScript runs.
    const ScopeTraitsChain* scriptTypes = nullptr;
    FixtureObject* global = nullptr;
    ScopeChain* scriptScope = nullptr;
    MethodEnv* scriptEnv = nullptr;
};

} // namespace tvmplus
