// runtime/vm/core/CompiledRegExpHolder.cpp
#include "runtime/vm/core/CompiledRegExpHolder.h"

namespace tvmplus {

CompiledRegExpHolder* CompiledRegExpHolder::create(VHgc::GC* gc)
{
    return new (gc, kCountedObjectFlags) CompiledRegExpHolder();
}

} // namespace tvmplus
