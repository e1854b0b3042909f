// runtime/vm/exec/FunctionObjects.cpp
#include "runtime/vm/exec/FunctionObjects.h"

#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"

namespace tvmplus {

// The test is for a subtype, not equality, so instances of classes derived from the builtin
// Function pass too. While the core has no Function traits, every object answers false.
bool isFunctionObject(const ScriptObject* object)
{
    if (!object)
        return false;
    const Traits* function = object->traits()->core()->functionTraits();
    return function && object->traits()->isSubtype(function);
}

CodeContext* functionCodeContext(ScriptObject* object)
{
    if (!isFunctionObject(object))
        return nullptr;
    // The hook is asked only once the type test has passed.
    ScopeChain* scope = object->functionScopeHook();
    PoolEnv* poolEnv = scope ? scope->poolEnv() : nullptr;
    return poolEnv ? poolEnv->codeContext() : nullptr;
}

} // namespace tvmplus
