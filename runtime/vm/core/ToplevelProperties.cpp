// runtime/vm/core/ToplevelProperties.cpp: getting, setting and calling
// properties through the receiver's Traits bindings.
#include <cstdlib>

#include "runtime/vm/core/BindingMemo.h"
#include "runtime/vm/core/ExactType.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

// Binding kind 4 exists in the encoding but names nothing: reads answer
// undefined and writes do nothing.
constexpr uint32_t kBindingKindNothing = 4;

bool hasPublicNamespace(const Multiname* name)
{
    if (NamespaceSet* set = name->namespaceSet())
        return set->containsUnnamedPublic();
    const Namespace* ns = name->singleNamespace();
    return ns && ns->isUnnamedPublic();
}

// XML objects show their children under public names, even where a method
// of the same name exists.
bool xmlChildShadowsMethod(Atom receiver, const Multiname* name)
{
    if (!atomIsObject(receiver) || !hasPublicNamespace(name))
        return false;
    const Traits* t = atomPointer<ScriptObject>(receiver)->traits();
    return t && (t->builtinType() == kBuiltinXML || t->builtinType() == kBuiltinXMLList);
}

// The caller's name is most often interned already (a constant, a key).
String* interned(TvmCore* core, String* name)
{
    return name && name->isInterned() ? name : core->internString(name);
}

} // namespace

Atom Toplevel::invokeMethod(VTable* vtable, uint32_t methodId, int32_t argc, Atom* argv)
{
    // A toplevel without the execution subsystem's call path was wired
    // wrongly: nothing can run.
    if (!m_callPath)
        abort();
    return m_callPath->callMethod(vtable, methodId, argc, argv);
}

namespace {

// getProperty's reads once the binding is known, as storeByBinding below
// does the stores: a dynamic object's own property and a declared slot
// straight to their last step, the rest through getPropertyWithBinding.
[[gnu::always_inline]] inline Atom readByBinding(
    Toplevel* toplevel, Atom receiver, const Multiname* name, VTable* vtable, Binding b)
{
    if (b == kBindingNone && atomIsObject(receiver)) {
        ScriptObject* object = atomPointer<ScriptObject>(receiver);
        if (hasExactType<ScriptObject>(*object)) [[likely]]
            return object->getMultinamePropertyDirect(name);
    }
    if (isSlotBinding(b))
        return atomPointer<ScriptObject>(receiver)->getSlotAtom(bindingId(b));
    return toplevel->getPropertyWithBinding(receiver, name, vtable, b);
}

[[gnu::noinline]] Atom readLookingUp(
    Toplevel* toplevel, Atom receiver, const Multiname* name, VTable* vtable, const Traits* traits)
{
    return readByBinding(toplevel, receiver, name, vtable, toplevel->getBinding(traits, name));
}

// getProperty's steps, inline in it and in getPublicProperty (where the
// name's flags are known, so that the memo's tests of them fold away).
[[gnu::always_inline]] inline Atom readByName(
    Toplevel* toplevel, Atom receiver, const Multiname* name, VTable* vtable)
{
    const Traits* traits = vtable ? vtable->traits() : nullptr;
    Binding b;
    if (!binding_memo::find(traits, name, b)) [[unlikely]]
        return readLookingUp(toplevel, receiver, name, vtable, traits);
    return readByBinding(toplevel, receiver, name, vtable, b);
}

} // namespace

Atom Toplevel::getProperty(Atom receiver, const Multiname* name, VTable* vtable)
{
    // Every read by name without a site of its own comes here: the
    // remembered binding is read inline, the full look-up apart.
    return readByName(this, receiver, name, vtable);
}

Atom Toplevel::getPropertyWithBinding(Atom receiver, const Multiname* name, VTable* vtable, Binding b)
{
    switch (bindingKind(b)) {
    case kBindNone: {
        if (atomIsObject(receiver))
            return atomPointer<ScriptObject>(receiver)->getMultinameProperty(name);
        if (isPublicPropertyName(name)) {
            ScriptObject* prototype = toPrototype(receiver);
            const Atom key = prototype ? prototype->canonicalKey(name->name()->toAtom(), false) : 0;
            for (ScriptObject* o = prototype; o && key; o = o->getDelegate()) {
                Atom value;
                if (o->getOwnDynamicProperty(key, value))
                    return value;
            }
        }
        throwReferenceError(1069, name, toTraits(receiver));
    }
    case kBindMethod:
        if (xmlChildShadowsMethod(receiver, name))
            return atomPointer<ScriptObject>(receiver)->getMultinameProperty(name);
        if (!m_callPath)
            abort();
        return m_callPath->makeMethodClosure(vtable, bindingId(b), receiver);
    case kBindVar:
    case kBindConst:
        return atomPointer<ScriptObject>(receiver)->getSlotAtom(bindingId(b));
    case kBindGet:
    case kBindGetSet: {
        Atom argv[1] = { receiver };
        return invokeMethod(vtable, getterMethodId(b), 0, argv);
    }
    case kBindSet:
        throwReferenceError(1077, name, toTraits(receiver));
    default:
        if (bindingKind(b) == kBindingKindNothing)
            return kUndefinedAtom;
        abort(); // no other kind exists
    }
}

namespace {

// setProperty's stores once the binding is known: the two common ones, a
// dynamic object's own property and a declared variable, go straight to
// their last step; the rest take setPropertyWithBinding.
[[gnu::always_inline]] inline void storeByBinding(
    Toplevel* toplevel, Atom receiver, const Multiname* name, Atom value, VTable* vtable, Binding b)
{
    if (b == kBindingNone && atomIsObject(receiver)) {
        ScriptObject* object = atomPointer<ScriptObject>(receiver);
        // A class that overrides none of the protocol stores as the base
        // does, without the virtual steps.
        if (hasExactType<ScriptObject>(*object)) [[likely]] {
            object->setMultinamePropertyDirect(name, value);
            return;
        }
    }
    if (bindingKind(b) == kBindVar) {
        atomPointer<ScriptObject>(receiver)->coerceAndSetSlot(bindingId(b), value);
        return;
    }
    toplevel->setPropertyWithBinding(receiver, name, value, vtable, b);
}

// setProperty for a binding not remembered: apart, so that the remembered
// path makes only tail calls and saves no registers.
[[gnu::noinline]] void storeLookingUp(Toplevel* toplevel, Atom receiver, const Multiname* name, Atom value,
    VTable* vtable, const Traits* traits)
{
    storeByBinding(toplevel, receiver, name, value, vtable, toplevel->getBinding(traits, name));
}

// setProperty's steps, inline in it and in setPublicProperty.
[[gnu::always_inline]] inline void storeByName(
    Toplevel* toplevel, Atom receiver, const Multiname* name, Atom value, VTable* vtable)
{
    const Traits* traits = vtable ? vtable->traits() : nullptr;
    Binding b;
    if (!binding_memo::find(traits, name, b)) [[unlikely]] {
        storeLookingUp(toplevel, receiver, name, value, vtable, traits);
        return;
    }
    storeByBinding(toplevel, receiver, name, value, vtable, b);
}

} // namespace

void Toplevel::setProperty(Atom receiver, const Multiname* name, Atom value, VTable* vtable)
{
    // Every store by name without a site of its own comes here: the
    // remembered binding is read inline.
    storeByName(this, receiver, name, value, vtable);
}

void Toplevel::setPropertyWithBinding(
    Atom receiver, const Multiname* name, Atom value, VTable* vtable, Binding b)
{
    switch (bindingKind(b)) {
    case kBindNone:
        if (atomIsObject(receiver)) {
            atomPointer<ScriptObject>(receiver)->setMultinameProperty(name, value);
            return;
        }
        throwReferenceError(1056, name, toTraits(receiver));
    case kBindMethod:
        if (xmlChildShadowsMethod(receiver, name)) {
            atomPointer<ScriptObject>(receiver)->setMultinameProperty(name, value);
            return;
        }
        throwReferenceError(1037, name, toTraits(receiver));
    case kBindConst:
    case kBindGet:
        // Constants are written only by initialisers, on their own path.
        throwReferenceError(1074, name, toTraits(receiver));
    case kBindVar:
        atomPointer<ScriptObject>(receiver)->coerceAndSetSlot(bindingId(b), value);
        return;
    case kBindSet:
    case kBindGetSet: {
        Atom argv[2] = { receiver, value };
        invokeMethod(vtable, setterMethodId(b), 1, argv);
        return;
    }
    default:
        if (bindingKind(b) == kBindingKindNothing)
            return;
        abort(); // no other kind exists
    }
}

Atom Toplevel::getPublicProperty(Atom object, String* name)
{
    // publicNamespace(), without its call.
    const Multiname m(m_core->currentPublicNamespace(), interned(m_core, name));
    return readByName(
        this, object, &m, atomIsObject(object) ? atomPointer<ScriptObject>(object)->vtable() : nullptr);
}

void Toplevel::setPublicProperty(Atom object, String* name, Atom value)
{
    const Multiname m(m_core->currentPublicNamespace(), interned(m_core, name));
    storeByName(this, object, &m, value,
        atomIsObject(object) ? atomPointer<ScriptObject>(object)->vtable() : nullptr);
}

Atom Toplevel::callPublicMethod(ScriptObject* object, String* name)
{
    const Multiname m(publicNamespace(), name);
    VTable* vtable = object->vtable();
    Atom argv[1] = { object->toAtom() };
    const Binding b = getBinding(vtable ? vtable->traits() : nullptr, &m);
    if (bindingKind(b) == kBindMethod)
        return invokeMethod(vtable, bindingId(b), 0, argv);
    const Atom function = getProperty(argv[0], &m, vtable);
    if (!atomIsObject(function))
        throwTypeError1(1006, multinameText(&m));
    return atomPointer<ScriptObject>(function)->call(0, argv);
}

} // namespace tvmplus
