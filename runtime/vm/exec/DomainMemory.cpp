// runtime/vm/exec/DomainMemory.cpp
#include "runtime/vm/exec/DomainMemory.h"

#include "runtime/vm/exec/EntryPointErrors.h"

namespace tvmplus {

void domainMemoryRangeError(MethodEnv*)
{
    raiseInvalidRange();
}

} // namespace tvmplus
