// runtime/vm/exec/AotEnumeration.cpp
#include "runtime/vm/exec/AotEnumeration.h"

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

namespace {

// The object that answers for atom at an index: the object itself, or the
// prototype of a primitive's type. TypeError 1009/1010 for null/undefined.
ScriptObject* sourceOf(MethodFrame* frame, Atom atom)
{
    // The toplevel is fetched first because both error paths raise through it. The null test must
    // come before enumerationSource, so that null and undefined raise here.
    Toplevel* toplevel = toplevelOfFrame(frame);
    if (atomIsNullOrUndefined(atom))
        toplevel->throwTypeError(atom == kUndefinedAtom ? 1010 : 1009);
    return enumerationSource(toplevel, atom);
}

} // namespace

Atom aotNextName(MethodFrame* frame, Atom object, int32_t index)
{
    // This test comes before the receiver is looked at, so index 0 on a null receiver gives the
    // null string and raises nothing.
    if (index < 1)
        return kNullStringAtom;
    // A namespace is caught before sourceOf, which would otherwise answer with the prototype of
    // its type instead of the namespace's own entries.
    if (atomIsNamespace(object))
        return Namespace::nextName(frame->core(), index);
    ScriptObject* source = sourceOf(frame, object);
    return source ? source->nextName(index) : kUndefinedAtom;
}

Atom aotNextValue(MethodFrame* frame, Atom object, int32_t index)
{
    if (index < 1)
        return kUndefinedAtom;
    if (atomIsNamespace(object))
        return atomPointer<Namespace>(object)->nextValue(index);
    ScriptObject* source = sourceOf(frame, object);
    // A null source means the primitive's type has no prototype; sourceOf has already raised for
    // null and undefined.
    return source ? source->nextValue(index) : kUndefinedAtom;
}

int32_t aotHasNext2(MethodEnv* env, Atom* object, int32_t* index)
{
    return hasNext2(env, object, index) ? 1 : 0;
}

} // namespace tvmplus
