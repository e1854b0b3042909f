// runtime/vm/exec/tests/CompiledCallFixture.h
//
// The "compiled_calls" block with its free functions bound to hand-written
// C++ bodies and per-signature invokers written the way the library
// generator writes them, a toplevel, and the script's scope, so that tests
// call the methods through the VM's entries.
#pragma once

#include <string>
#include <vector>

#include "runtime/vm/core/BuiltinTypeBinding.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"
#include "runtime/vm/exec/CompiledInvoker.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VTable.h"
#include "runtime/vm/exec/tests/ParserFixture.h"

namespace tvmplus::invoke_test {

// Method indices of the block.
enum Method : uint32_t {
    // These values serve both as positions in the tables the fixture fills and as method indices
    // in the parsed pool, so they must follow the block's method order.
    kSum9 = 12,
    kMixed = 13,
    kDefaults = 14,
    kUntyped = 15,
    kRest = 16,
    kArgs = 17,
    // No body is bound at this index, so its table entries stay null and the method is not
    // compiled.
    kInterpreted = 18,
    // Length of the three parallel tables, also given to the descriptor as its method count. It
    // must stay above the highest index bound.
    kTableSize = 64,
};

// What the bodies saw.
struct Seen {
    int32_t i = 0;
    uint32_t u = 0;
    bool flag = false;
    std::string text;
    // Tells a null String from an empty one, as both leave text empty.
    bool textIsNull = false;
    Atom object = 0;
    Atom untyped = 0;
    Atom receiver = 0;
    std::vector<Atom> vector;
    uintptr_t frame = 0; // where untyped's frame lay on the native stack
    // The core's current frame in untyped: its environment and the frame
    // before it (read there: the frame is gone once untyped returns).
    MethodEnv* frameEnv = nullptr;
    MethodFrame* framePrevious = nullptr;
};
// The bodies are free functions and have no fixture to write to, so they report here. Fields keep
// their values between calls, so a test that makes several calls resets it where an old value
// could pass for a new one.
inline Seen gSeen;

inline std::string textOrNull(String* s)
{
    gSeen.textIsNull = s == nullptr;
    return s ? textOf(s) : std::string();
}

// --- Bodies --------------------------------------------------------------------

inline double sum9(Atom, double a, double b, double c, double d, double e, double f, double g, double h,
    double i, MethodEnv*)
{
    // Weighted, so that a misplaced argument shows.
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i;
}

// The last three ints come back as decimal digits, so 1, 2, 3 return 123 and a swapped or lost
// trailing argument changes the result. The other arguments are checked through gSeen.
inline int32_t mixed(Atom, int32_t a, uint32_t b, bool c, String* s, Atom o, Atom u, int32_t x, int32_t y,
    int32_t z, MethodEnv*)
{
    gSeen.i = a;
    gSeen.u = b;
    gSeen.flag = c;
    gSeen.text = textOrNull(s);
    gSeen.object = o;
    gSeen.untyped = u;
    return x * 100 + y * 10 + z;
}

inline int32_t defaults(Atom, int32_t a, int32_t b, String* c, Atom d, MethodEnv*)
{
    gSeen.i = b;
    gSeen.text = textOrNull(c);
    gSeen.object = d;
    return a;
}

// Returns its second argument and ignores the first, so a caller can tell a missing argument,
// which arrives as undefined, from one that was passed.
inline Atom untyped(Atom self, Atom, Atom b, MethodEnv* env)
{
    gSeen.receiver = self;
    gSeen.frame = uintptr_t(__builtin_frame_address(0));
    if (MethodFrame* frame = env->method()->pool()->core()->currentMethodFrame()) {
        gSeen.frameEnv = frame->env();
        gSeen.framePrevious = frame->previous;
    }
    return b;
}

// Here argv starts at the first rest argument and argc counts only those: a = 10 with two more
// arguments returns 12.
inline int32_t rest(Atom, int32_t a, const Atom* argv, uint32_t argc, MethodEnv*)
{
    gSeen.vector.assign(argv, argv + argc);
    return a + int32_t(argc);
}

inline int32_t args(Atom, int32_t a, const Atom* argv, uint32_t argc, MethodEnv*)
{
    // One more than argc, because element 0 is the receiver, which argc does not count. Two
    // arguments give three atoms.
    gSeen.vector.assign(argv, argv + argc + 1);
    return a;
}

// --- Invokers, as the generator writes them --------------------------------------

template <class T> T cellAs(const uint64_t* cell)
{
    // Copying bytes avoids reading the cell through a pointer of another type. A type narrower
    // than the cell takes its first bytes, so the writer must have stored the value from the
    // cell's start.
    T value;
    std::memcpy(&value, cell, sizeof(T));
    return value;
}

// Cell 0 holds the receiver and cells 1 to 9 the arguments. A double result needs an invoker type
// of its own, as the others return an integer word.
inline double invokeSum9(MethodEnv* env, int32_t, uint64_t* c)
{
    using Body = decltype(&sum9);
    // The address comes from the environment, so the call reaches the body bound in the block's
    // table. The named function supplies only the signature, which must match that body exactly.
    Body body = reinterpret_cast<Body>(compiledEntryOf(env));
    return body(cellAs<Atom>(c), cellAs<double>(c + 1), cellAs<double>(c + 2), cellAs<double>(c + 3),
        cellAs<double>(c + 4), cellAs<double>(c + 5), cellAs<double>(c + 6), cellAs<double>(c + 7),
        cellAs<double>(c + 8), cellAs<double>(c + 9), env);
}

inline uintptr_t invokeMixed(MethodEnv* env, int32_t, uint64_t* c)
{
    using Body = decltype(&mixed);
    Body body = reinterpret_cast<Body>(compiledEntryOf(env));
    // Going through uint32_t clears the upper half of the word: a result of -1 becomes 0xFFFFFFFF
    // instead of being sign-extended to 64 bits.
    return uintptr_t(uint32_t(body(cellAs<Atom>(c), cellAs<int32_t>(c + 1), cellAs<uint32_t>(c + 2),
        cellAs<int32_t>(c + 3) != 0, cellAs<String*>(c + 4), cellAs<Atom>(c + 5), cellAs<Atom>(c + 6),
        cellAs<int32_t>(c + 7), cellAs<int32_t>(c + 8), cellAs<int32_t>(c + 9), env)));
}

inline uintptr_t invokeDefaults(MethodEnv* env, int32_t, uint64_t* c)
{
    using Body = decltype(&defaults);
    Body body = reinterpret_cast<Body>(compiledEntryOf(env));
    return uintptr_t(uint32_t(body(cellAs<Atom>(c), cellAs<int32_t>(c + 1), cellAs<int32_t>(c + 2),
        cellAs<String*>(c + 3), cellAs<Atom>(c + 4), env)));
}

inline uintptr_t invokeUntyped(MethodEnv* env, int32_t, uint64_t* c)
{
    using Body = decltype(&untyped);
    Body body = reinterpret_cast<Body>(compiledEntryOf(env));
    return uintptr_t(body(cellAs<Atom>(c), cellAs<Atom>(c + 1), cellAs<Atom>(c + 2), env));
}

inline uintptr_t invokeRest(MethodEnv* env, int32_t argc, uint64_t* c)
{
    using Body = decltype(&rest);
    Body body = reinterpret_cast<Body>(compiledEntryOf(env));
    // The rest atoms already lie in consecutive cells after a, so they are passed in place. argc
    // still counts a: 3 arguments make 2 rest elements. Without the test, an argc of 0 would turn
    // into 4294967295.
    return uintptr_t(uint32_t(body(cellAs<Atom>(c), cellAs<int32_t>(c + 1),
        reinterpret_cast<const Atom*>(c + 2), argc > 1 ? uint32_t(argc - 1) : 0, env)));
}

inline uintptr_t invokeArgs(MethodEnv* env, int32_t argc, uint64_t* c)
{
    using Body = decltype(&args);
    Body body = reinterpret_cast<Body>(compiledEntryOf(env));
    // Declared parameters sit in their cells in native form, so the cells cannot serve as atoms
    // themselves. argumentsVector supplies the receiver and arguments as atoms, and a is passed
    // natively besides.
    return uintptr_t(uint32_t(
        body(cellAs<Atom>(c), cellAs<int32_t>(c + 1), argumentsVector(env, argc, c), uint32_t(argc), env)));
}

template <class F> CompiledMethodProc procOf(F* f)
{
    // The pointer may be called only after a cast back to its real type, which is what each
    // invoker does with Body.
    return reinterpret_cast<CompiledMethodProc>(f);
}
template <class F> NativeThunk thunkOf(F* f)
{
    return reinterpret_cast<NativeThunk>(reinterpret_cast<void (*)()>(f));
}

class CompiledCallFixture : public ParserFixture {
protected:
    CompiledCallFixture()
    {
        // Googletest constructs a fixture for each test, so no test starts with what an earlier
        // one recorded.
        gSeen = Seen();
        // Static, because the descriptor keeps pointers to the tables, and therefore zeroed: an
        // index that is never bound has a null body, a null invoker and no flags.
        static CompiledMethodProc methods[kTableSize];
        static NativeThunk invokers[kTableSize];
        static int32_t flags[kTableSize];
        const auto bind = [](uint32_t i, CompiledMethodProc m, NativeThunk t) {
            methods[i] = m;
            invokers[i] = t;
        };
        bind(kSum9, procOf(&sum9), thunkOf(&invokeSum9));
        bind(kMixed, procOf(&mixed), thunkOf(&invokeMixed));
        bind(kDefaults, procOf(&defaults), thunkOf(&invokeDefaults));
        bind(kUntyped, procOf(&untyped), thunkOf(&invokeUntyped));
        bind(kRest, procOf(&rest), thunkOf(&invokeRest));
        bind(kArgs, procOf(&args), thunkOf(&invokeArgs));
        // Marks the one body that takes the receiver and all arguments as a vector. The rest
        // function has no flag, although its C++ signature is the same.
        flags[kArgs] = 1;
        const BlockBytes b = testBlock("compiled_calls");
        CompiledBlockDescriptor* d = descriptorFor(b.bytes, b.size);
        // The tables must be in the descriptor before parse, which binds the compiled methods
        // while it reads the block.
        d->compiledMethods = methods;
        d->compiledInvokers = invokers;
        d->methodFlags = flags;
        d->methodCount = kTableSize;
        pool = parse(b.bytes, b.size, d);
        assignBuiltinTypes(pool);
        toplevel = m_errorToplevel.get();
        poolEnv = PoolEnv::create(gc(), pool, nullptr);
        Traits* script = pool->getScriptTraits(0);
        // The scope is created from these same types, and envOf binds functions to them, so a
        // method's declared scope and the scope of its environment agree.
        types = ScopeTraitsChain::create(gc(), script, nullptr, nullptr, 0, script, nullptr);
        scriptVTable = VTable::create(gc(), script, nullptr, toplevel);
        scope = ScopeChain::create(gc(), scriptVTable, poolEnv, types, nullptr, nullptr);
    }

    // An environment of a free function of the script (bound as a function
    // to the script's scope types on first use).
    MethodEnv* envOf(uint32_t index)
    {
        MethodInfo* method = pool->getMethodInfo(index);
        // The MethodInfo belongs to the pool and is bound once, while every call creates another
        // environment for it. Asking for the same index twice is therefore fine.
        if (!method->declaringScope())
            method->makeFunction(toplevel, types);
        return MethodEnv::create(gc(), method, scope);
    }
    Atom str(const char* text) { return stringToAtom(core()->internStringLatin1(text)); }
    Atom number(double d) { return core()->doubleToAtom(d); }

    // The error a call raised through the toplevel: {id, message}, or
    // {0, ""}.
    template <class F> std::pair<int32_t, std::string> errorOf(F&& f)
    {
        const error_test::RaisedScriptError e = error_test::raisedErrorOf(f);
        return { e.id, e.message };
    }

private:
    // Owns what toplevel points to. It is built from core(), which the base class has ready by
    // then, and before the constructor body that reads it.
    error_test::ErrorToplevel m_errorToplevel { core() };

protected:
    PoolObject* pool = nullptr;
    Toplevel* toplevel = nullptr;
    PoolEnv* poolEnv = nullptr;
    const ScopeTraitsChain* types = nullptr;
    VTable* scriptVTable = nullptr;
    ScopeChain* scope = nullptr;
};

} // namespace tvmplus::invoke_test
