// runtime/vm/exec/DomainMemory.cpp
#include "runtime/vm/exec/DomainMemory.h"

#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/exec/EntryPointErrors.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

// Finds the core and toplevel for the error from the method environment, the one thing its caller
// passes.
void domainMemoryRangeError(MethodEnv* env)
{
    raiseInvalidRange(env->method()->pool()->core(), env->toplevel());
}

} // namespace tvmplus
