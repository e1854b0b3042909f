// runtime/vm/exec/fuzz/VerifierFuzz.cpp
//
// libFuzzer target of the bytecode verifier: each input is parsed as the
// builtin library of a core of its own (so its classes take the builtin
// type numbers by name), its entry script gets its scope types and
// environment, and every method with a bytecode body is verified. A refusal
// is a script error (a VerifyError, or an error of a type lookup); anything
// else (a crash, a sanitizer report, a hang) is a fault.
//
// Then each script function that verified runs once in the interpreter, on
// the script's global object with undefined arguments: the interpreter must
// rely only on what the verifier proved. A watchdog thread raises a script
// timeout when a run takes longer than kRunBudget; that, a stack overflow
// and any script error are answers.
//
// Run: scripts/fuzz.sh Verifier [seconds]. Seeds: the generated test blocks
// (gen/vmtest/corpus), the verifier's assembled bodies among them; the test
// build replays them as vm.Fuzz.Verifier.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/BytecodeVerifier.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VTable.h"
#include "runtime/vm/exec/VerifiedCodeWriter.h"
#include "runtime/vm/exec/fuzz/FuzzHost.h"

namespace {

using namespace tvmplus;
using fuzz::FuzzCore;
using fuzz::FuzzInput;

// Errors leave it as script exceptions carrying their number: it has no
// error classes.
class FuzzToplevel : public Toplevel {
public:
    using Toplevel::Toplevel;
    ClassClosure* workerClass() override { return nullptr; }
    ClassClosure* workerDomainClass() override { return nullptr; }
};

// Stack overflows and timeouts end a run with an error.
class RunningCore final : public FuzzCore {
public:
    explicit RunningCore(VHgc::GC* gc)
        : FuzzCore(gc)
    {
        setMemory(this, sizeof(*this)); // the core's root, widened to toplevel
    }
    void interrupt(MethodEnv*, int32_t) override { toplevel->throwError(1502); }
    void stackOverflow(MethodEnv*) override { toplevel->throwError(1023); }
    Toplevel* toplevel = nullptr;
};

constexpr auto kRunBudget = std::chrono::milliseconds(20);

// One thread for the process: raises a timeout on the running core once its
// deadline has passed. The core is set and cleared under the lock, so it is
// never raised on after the run ends.
class Watchdog {
public:
    void arm(TvmCore* core)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_core = core;
        m_deadline = std::chrono::steady_clock::now() + kRunBudget;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { watch(); });
    }
    void disarm()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_core = nullptr;
    }

private:
    [[noreturn]] void watch()
    {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_core && std::chrono::steady_clock::now() > m_deadline)
                m_core->raiseInterrupt(kScriptTimeout);
        }
    }

    std::mutex m_lock;
    TvmCore* m_core = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread; // detached at exit by the process's end
};

Watchdog& watchdog()
{
    static Watchdog* dog = new Watchdog(); // never destroyed: its thread runs until exit
    return *dog;
}

template <class Body> void refusalsAllowed(Body&& body)
{
    try {
        body();
    } catch (const ScriptException&) {
    }
}

// Runs a script function of the entry script: a method whose receiver the
// verifier took to be the global object.
void runOnce(RunningCore& core, MethodEnv* env, ScriptObject* global)
{
    MethodInfo* method = env->method();
    const int32_t argc = method->getSignature()->paramCount();
    std::vector<Atom> argv(size_t(argc) + 1, kUndefinedAtom);
    argv[0] = global->toAtom();
    core.clearInterrupt();
    watchdog().arm(&core);
    ExceptionFrame frame;
    frame.beginTry(&core, ExceptionFrame::kInternalCatch);
    try {
        callAtoms(env, argc, argv.data());
        frame.endTry();
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    watchdog().disarm();
    core.clearInterrupt();
}

void verifyEveryMethod(RunningCore& core, FuzzInput& input)
{
    const BuiltinLibrary library { &input.descriptor, nullptr, nullptr, nullptr };
    bool parsed = false;
    refusalsAllowed([&] {
        core.initBuiltinPool(0, library);
        parsed = true;
    });
    PoolObject* pool = core.builtinPool();
    if (!parsed || !pool)
        return;
    VHgc::GC* gc = core.gc();
    Toplevel* toplevel = new (gc, Toplevel::kToplevelFlags) FuzzToplevel(&core);
    core.toplevel = toplevel;
    // Methods read as values and called through their receiver's VTable
    // go the player's way; without the path the toplevel would abort.
    toplevel->setMethodCallPath(vtableMethodCallPath());
    PoolEnv* poolEnv = PoolEnv::create(gc, pool, nullptr);
    Traits* script = nullptr;
    ScopeChain* scope = nullptr;
    ScriptObject* global = nullptr;
    if (pool->scriptCount() > 0) {
        refusalsAllowed([&] {
            Traits* traits = pool->getScriptTraits(pool->scriptCount() - 1);
            const ScopeTraitsChain* types
                = ScopeTraitsChain::create(gc, traits, nullptr, nullptr, 0, traits, nullptr);
            traits->setDeclaringScope(types);
            VTable* vtable = VTable::create(gc, traits, nullptr, toplevel);
            ScopeChain* chain = ScopeChain::create(gc, vtable, poolEnv, types, nullptr, nullptr);
            vtable->resolve(chain);
            global = ScriptObject::create(vtable, nullptr);
            script = traits;
            scope = chain;
        });
    }
    std::vector<MethodInfo*> runnable;
    for (uint32_t i = 0; i < pool->methodCount(); ++i) {
        MethodInfo* method = pool->getMethodInfo(i);
        if (!method || !method->bodyPosition())
            continue;
        bool verified = false;
        refusalsAllowed([&] {
            method->resolveSignature(toplevel);
            BytecodeVerifier verifier(method, method->getSignature(), toplevel, poolEnv);
            VerifiedCodeWriter writer;
            verifier.run(writer);
            verified = true;
        });
        // Library methods take no interrupts; these must.
        method->clearFlag(MethodInfo::kBuiltin);
        if (verified && global && method->declaringTraits() == script
            && method->declaringScope() == script->declaringScope())
            runnable.push_back(method);
    }
    for (MethodInfo* method : runnable)
        runOnce(core, MethodEnv::create(gc, method, scope), global);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::createFuzzHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    RunningCore core(input.gc());
    char here = 0;
    core.setStackLimit(uintptr_t(&here) - 256 * 1024);
    verifyEveryMethod(core, input);
    return 0;
}
