// runtime/vm/exec/AotProperties.cpp
#include "runtime/vm/exec/AotProperties.h"

#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

Atom aotGetProperty(MethodFrame* frame, const Multiname* name, Atom receiver)
{
    Toplevel* toplevel = toplevelOfFrame(frame);
    // vtableOfAtom raises TypeError 1009 or 1010 for null and undefined while the arguments are
    // evaluated, so getProperty is not entered for them.
    return toplevel->getProperty(receiver, name, vtableOfAtom(toplevel, receiver));
}

Atom aotGetPropertyLate(MethodFrame* frame, const Multiname* name, Atom nameAtom, Atom receiver)
{
    // An object used as a key on an atom-keyed receiver is looked up as the atom itself, before
    // any conversion to a name. The set and delete forms make the same test, so all three agree on
    // the key.
    if (atomIsObject(nameAtom) && isAtomKeyed(receiver))
        return atomPointer<ScriptObject>(receiver)->getAtomProperty(nameAtom);
    Toplevel* toplevel = toplevelOfFrame(frame);
    // The name is completed in a local copy, leaving the compiled code's Multiname untouched for
    // the next run. It is filled before the receiver is checked, so an error in the name is raised
    // first.
    Multiname runtime;
    fillRuntimeName(toplevel, *name, nameAtom, runtime);
    return toplevel->getProperty(receiver, &runtime, vtableOfAtom(toplevel, receiver));
}

Atom aotGetPropertyRuntimeNs(MethodFrame* frame, const Multiname* name, Atom nsAtom, Atom receiver)
{
    Toplevel* toplevel = toplevelOfFrame(frame);
    // Must precede the pointer cast below. It also comes before the receiver check, so a bad
    // namespace on a null receiver gives 1080.
    if (!atomIsNamespace(nsAtom))
        toplevel->throwTypeError(1080);
    Multiname runtime = *name;
    runtime.setNamespace(toplevel->core()->internNamespace(atomPointer<Namespace>(nsAtom)));
    // The copy now holds one known namespace, so both flags are cleared; otherwise the lookup
    // would still treat the namespace as pending or as a set.
    runtime.setFlags(runtime.flags() & ~uint32_t(Multiname::kRuntimeNamespace | Multiname::kNamespaceSet));
    return toplevel->getProperty(receiver, &runtime, vtableOfAtom(toplevel, receiver));
}

void aotSetProperty(MethodFrame* frame, const Multiname* name, Atom receiver, Atom value)
{
    Toplevel* toplevel = toplevelOfFrame(frame);
    toplevel->setProperty(receiver, name, value, vtableOfAtom(toplevel, receiver));
}

void aotSetPropertyLate(MethodFrame* frame, const Multiname* name, Atom nameAtom, Atom receiver, Atom value)
{
    // Returns before vtableOfAtom and the name conversion, neither of which an atom key needs.
    if (atomIsObject(nameAtom) && isAtomKeyed(receiver)) {
        atomPointer<ScriptObject>(receiver)->setAtomProperty(nameAtom, value);
        return;
    }
    Toplevel* toplevel = toplevelOfFrame(frame);
    Multiname runtime;
    fillRuntimeName(toplevel, *name, nameAtom, runtime);
    toplevel->setProperty(receiver, &runtime, value, vtableOfAtom(toplevel, receiver));
}

void aotInitProperty(MethodFrame* frame, const Multiname* name, Atom receiver, Atom value)
{
    // Initialisation is given the running method's environment as well as the receiver, where a
    // plain set passes a VTable.
    initProperty(frame->env(), receiver, name, value);
}

void aotInitPropertyLate(MethodFrame* frame, const Multiname* name, Atom nameAtom, Atom receiver, Atom value)
{
    // There is no atom-key shortcut here: an object name also goes through fillRuntimeName, even
    // on a receiver that isAtomKeyed would accept.
    Multiname runtime;
    fillRuntimeName(toplevelOfFrame(frame), *name, nameAtom, runtime);
    initProperty(frame->env(), receiver, &runtime, value);
}

int32_t aotDeletePropertyLate(MethodFrame* frame, const Multiname* name, Atom nameAtom, Atom receiver)
{
    if (atomIsObject(nameAtom) && isAtomKeyed(receiver))
        return atomPointer<ScriptObject>(receiver)->deleteAtomProperty(nameAtom) ? 1 : 0;
    Toplevel* toplevel = toplevelOfFrame(frame);
    // Reached only when the key was not used as an atom, so an XMLList can still be deleted as a
    // key of an atom-keyed receiver. Elsewhere it raises 1119 with its type's name, before any
    // conversion to a property name.
    if (atomIsObject(nameAtom)) {
        const Traits* t = atomPointer<ScriptObject>(nameAtom)->traits();
        if (t && t->builtinType() == kBuiltinXMLList)
            toplevel->throwTypeError1(1119, toplevel->traitsText(t));
    }
    Multiname runtime;
    fillRuntimeName(toplevel, *name, nameAtom, runtime);
    return deleteProperty(frame->env(), receiver, &runtime) ? 1 : 0;
}

Atom aotGetSuper(MethodFrame* frame, const Multiname* name, Atom receiver)
{
    // The environment is needed because super is relative to the class of the running method, not
    // to the receiver's own class.
    return getSuper(frame->env(), receiver, name);
}

void aotSetSuper(MethodFrame* frame, const Multiname* name, Atom receiver, Atom value)
{
    setSuper(frame->env(), receiver, name, value);
}

Atom aotGetDescendants(MethodFrame* frame, const Multiname* name, Atom object)
{
    if (atomIsObject(object))
        return atomPointer<ScriptObject>(object)->getDescendants(name);
    Toplevel* toplevel = toplevelOfFrame(frame);
    // Null and undefined are split off first, as they have no type to name; other primitives raise
    // 1016 with their type's text. Both throws leave the function, so no value is returned on this
    // path.
    if (atomIsNullOrUndefined(object))
        toplevel->throwTypeError(object == kUndefinedAtom ? 1010 : 1009);
    toplevel->throwTypeError1(1016, toplevel->traitsText(toplevel->toTraits(object)));
}

int32_t aotInOperator(MethodFrame* frame, Atom name, Atom object)
{
    // The operator answers with an atom; comparing it with kTrueAtom gives compiled code a plain 1
    // or 0.
    return toplevelOfFrame(frame)->in(name, object) == kTrueAtom ? 1 : 0;
}

} // namespace tvmplus
