// runtime/vm/exec/MethodInfo.cpp
#include "runtime/vm/exec/MethodInfo.h"

#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

MethodInfo* MethodInfo::create(VHgc::GC* gc, String* printableName, uint32_t flags, uint8_t furtherFlags)
{
    MethodInfo* method =
        new (gc, VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized) MethodInfo(flags, furtherFlags);
    storeCountedField(gc, method, &method->m_name, printableName);
    return method;
}

MethodInfo::~MethodInfo() { releaseFieldOfDying(this, &m_name); }

} // namespace tvmplus
