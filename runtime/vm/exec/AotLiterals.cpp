// runtime/vm/exec/AotLiterals.cpp
#include "runtime/vm/exec/AotLiterals.h"

#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {

// Literals need the builtin classes. A toplevel whose host installed none
// makes nothing: VerifyError 1014, "Class %1 could not be found.", raised
// where script handlers see it.
ScriptObject* madeOrRaise(ScriptObject* object, Toplevel* toplevel, const char* className)
{
    // Testing here lets callers use the result at once, for instance to call toAtom, without a
    // null check of their own.
    if (!object) [[unlikely]]
        raiseVerifyError(toplevel, kErrClassNotFound, className);
    return object;
}

} // namespace

Atom aotNewObject(MethodFrame* frame, int32_t count, const Atom* operands)
{
    MethodEnv* env = frame->env();
    Toplevel* toplevel = env->toplevel();
    TvmCore* core = frame->core();
    ScriptObject* object = madeOrRaise(ObjectCreators::current()->newObject(toplevel), toplevel, "Object");
    // With count 4 the loop stores pair 1 (operands 2 and 3), then pair 0 (operands 0 and 1), so
    // an equal name in pair 0 overwrites the later one. A count of 0 starts at -1 and leaves the
    // object empty.
    for (int32_t i = count / 2 - 1; i >= 0; --i) {
        const Atom name = operands[2 * i];
        // Checked per pair, before fromAtom reads the atom as a string. Pairs after a bad one are
        // already stored by then, but the throw means the object is never returned.
        if (!atomIsString(name))
            toplevel->throwTypeError(1009);
        object->setAtomProperty(core->internString(String::fromAtom(name))->toAtom(), operands[2 * i + 1]);
    }
    return object->toAtom();
}

Atom aotNewArray(MethodFrame* frame, int32_t count, const Atom* values)
{
    return aotNewArrayEnv(frame->env(), values, count);
}

Atom aotNewArrayEnv(MethodEnv* env, const Atom* values, int32_t count)
{
    // A negative count is taken as zero; a plain cast would turn -1 into 4294967295 elements. With
    // n at 0 the values pointer is replaced by null, so callers may pass anything for an empty
    // literal.
    const uint32_t n = count > 0 ? uint32_t(count) : 0;
    Toplevel* toplevel = env->toplevel();
    return madeOrRaise(
        ObjectCreators::current()->newArray(toplevel, n ? values : nullptr, n), toplevel, "Array")
        ->toAtom();
}

} // namespace tvmplus
