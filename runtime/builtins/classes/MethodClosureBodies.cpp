// runtime/builtins/classes/MethodClosureBodies.cpp: the script half of
// MethodClosure, written against the generated prototypes.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/MethodClosure.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// A bound method constructs nothing, so it has no prototype.
Atom MethodClosure_get_prototype(MethodClosure*, MethodEnv*)
{
    return kNullObjectAtom;
}

// Read-only: ReferenceError 1074 naming the property and the class.
void MethodClosure_set_prototype(MethodClosure*, Atom, MethodEnv* env)
{
    Toplevel* top = env->toplevel();
    TvmCore* core = top->core();
    top->raiseBuiltinError(builtinlib::classes::ReferenceError, errors::kError1074,
        core->internStringLatin1("prototype"), core->internStringLatin1("MethodClosure"));
}

} // namespace tvmplus
