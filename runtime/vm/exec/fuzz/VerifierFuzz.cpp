// runtime/vm/exec/fuzz/VerifierFuzz.cpp
//
// libFuzzer target of the bytecode verifier: each input is parsed as the
// builtin library of a core of its own (so its classes take the builtin
// type numbers by name), its entry script gets its scope types and
// environment, and every method with a bytecode body is verified. A refusal
// is a script error (a VerifyError, or an error of a type lookup); anything
// else (a crash, a sanitizer report, a hang) is a fault.
//
// Run: scripts/fuzz.sh Verifier [seconds]. Seeds: the generated test blocks
// (gen/vmtest/corpus), the verifier's assembled bodies among them; the test
// build replays them as vm.Fuzz.Verifier.
#include <cstdint>
#include <vector>

#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/BytecodeVerifier.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/PoolEnv.h"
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

template <class Body> void refusalsAllowed(Body&& body)
{
    try {
        body();
    } catch (const ScriptException&) {
    } catch (const ScriptErrorRaised&) {
    }
}

void verifyEveryMethod(FuzzCore& core, FuzzInput& input)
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
    PoolEnv* poolEnv = PoolEnv::create(gc, pool, nullptr);
    if (pool->scriptCount() > 0) {
        refusalsAllowed([&] {
            Traits* script = pool->getScriptTraits(pool->scriptCount() - 1);
            const ScopeTraitsChain* types
                = ScopeTraitsChain::create(gc, script, nullptr, nullptr, 0, script, nullptr);
            script->setDeclaringScope(types);
            VTable* vtable = VTable::create(gc, script, nullptr, toplevel);
            vtable->resolve(ScopeChain::create(gc, vtable, poolEnv, types, nullptr, nullptr));
        });
    }
    for (uint32_t i = 0; i < pool->methodCount(); ++i) {
        MethodInfo* method = pool->getMethodInfo(i);
        if (!method || !method->bodyPosition())
            continue;
        refusalsAllowed([&] {
            method->resolveSignature(toplevel);
            BytecodeVerifier verifier(method, method->getSignature(), toplevel, poolEnv);
            VerifiedCodeWriter writer;
            verifier.run(writer);
        });
    }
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
    FuzzCore core(input.gc());
    verifyEveryMethod(core, input);
    return 0;
}
