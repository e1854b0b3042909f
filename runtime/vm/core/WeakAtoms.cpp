// runtime/vm/core/WeakAtoms.cpp
#include "runtime/vm/core/WeakAtoms.h"

#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

Atom makeWeakAtom(Atom a)
{
    if (atomIsNull(a))
        return a;
    switch (atomKind(a)) {
    case kSpecialKind:
    case kBooleanKind:
    case kIntegerKind:
        return a;
    default:
        return pointerToAtom(VHgc::GC::getWeakRef(atomPointer<void>(a)), kNumberKind);
    }
}

bool weakAtomIsDead(Atom weak)
{
    return isWeakAtom(weak) && !atomPointer<VHgc::GCWeakRef>(weak)->get();
}

Atom strongAtom(Atom weak)
{
    if (!isWeakAtom(weak))
        return weak;
    void* target = atomPointer<VHgc::GCWeakRef>(weak)->get();
    if (!target)
        return kUndefinedAtom;
    // Counted objects have a virtual table that says what they are; a
    // boxed number is a plain 8-byte box.
    if (!VHgc::pageHeaderOf(target)->counted)
        return pointerToAtom(target, kNumberKind);
    auto* object = static_cast<VHgc::GCFinalizedObject*>(target);
    if (auto* s = dynamic_cast<String*>(object))
        return s->toAtom();
    if (auto* ns = dynamic_cast<Namespace*>(object))
        return ns->toAtom();
    return pointerToAtom(target, kObjectKind);
}

} // namespace tvmplus
