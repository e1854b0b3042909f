// runtime/vm/core/CompiledRegExpHolder.h
//
// CompiledRegExpHolder: the collected, counted owner of one CompiledRegExp.
// RegExp objects made from one another and the core's regular-expression
// cache share a holder; the program is freed when the last of them lets go
// and the holder is collected.
#pragma once

#include "runtime/vm/core/CompiledRegExp.h"
#include "runtime/vm/core/CountedRefs.h"

namespace tvmplus {

class CompiledRegExpHolder final : public CountedObject {
public:
    // A holder whose program has compiled nothing yet.
    static CompiledRegExpHolder* create(VHgc::GC* gc);

    CompiledRegExp& program() { return m_program; }

private:
    CompiledRegExpHolder() = default;
    CompiledRegExp m_program;
};

} // namespace tvmplus
