// runtime/vm/exec/DomainMemory.cpp
#include "runtime/vm/exec/DomainMemory.h"

#include "runtime/vm/exec/EntryPointErrors.h"
#include "runtime/vm/exec/MethodEnv.h"

namespace tvmplus {

void domainMemoryRangeError(MethodEnv* env)
{
    raiseInvalidRange(env ? env->toplevel() : nullptr);
}

} // namespace tvmplus
