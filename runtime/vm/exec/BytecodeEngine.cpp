// runtime/vm/exec/BytecodeEngine.cpp
#include "runtime/vm/exec/BytecodeEngine.h"

#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/BytecodeVerifier.h"
#include "runtime/vm/exec/Interpreter.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

namespace {

// Runs the real verifier but has no way to execute what passed. It holds no state, so one shared
// instance serves every caller.
class VerifierOnlyEngine final : public BytecodeEngine {
public:
    void verify(MethodInfo* method, Toplevel* toplevel, PoolEnv* poolEnv, VerifiedCodeWriter& writer) override
    {
        // The verifier takes the resolved signature in its constructor, so resolution has to come
        // first; its errors go through the same toplevel.
        if (!method->isResolved())
            method->resolveSignature(toplevel);
        BytecodeVerifier verifier(method, method->getSignature(), toplevel, poolEnv);
        verifier.run(writer);
    }
    // Does not return: it raises Error 1001 with the method's name, or an empty text for a
    // nameless method.
    Atom interpret(MethodEnv* env, int32_t, Atom*) override
    {
        String* name = env->method()->getMethodName();
        raiseScriptError(env->toplevel(), ScriptErrorClass::Error, 1001, name ? textOf(name) : std::string());
    }
};

VerifierOnlyEngine gVerifierOnly;

} // namespace

BytecodeEngine* BytecodeEngine::standard()
{
    return Interpreter::instance();
}

BytecodeEngine* BytecodeEngine::verifierOnly()
{
    return &gVerifierOnly;
}

} // namespace tvmplus
