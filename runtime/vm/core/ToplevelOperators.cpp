// runtime/vm/core/ToplevelOperators.cpp: an atom's prototype and Traits,
// instanceof, in, the property test, and static binding lookup.
#include "runtime/vm/core/BindingMemo.h"
#include "runtime/vm/core/LookupEpoch.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

// Finds the prototype, Traits or binding that an atom or name stands for, and builds instanceof,
// in and the property tests on these. An object answers for itself, while a primitive is answered
// by a builtin class's prototype and by Traits this toplevel holds. The property tests go from
// declared bindings to dynamic properties along the delegate chain. Full look-ups of a binding are
// remembered per thread, and an entry counts while the epoch and reap count stored with it are
// still current. Code after a throw helper counts on it not returning.
void Toplevel::throwNullOrUndefined(Atom atom)
{
    // Whatever is not undefined is reported as null, so a caller must have ruled out other values
    // first.
    throwTypeError(atom == kUndefinedAtom ? 1010 : 1009);
}

// For an object this is its delegate, one link past the object itself. Without a class source a
// primitive gets null, so callers test the result before following it.
ScriptObject* Toplevel::toPrototype(Atom atom)
{
    if (atomIsNull(atom) || atom == kUndefinedAtom)
        throwNullOrUndefined(atom);
    uint32_t classNumber;
    switch (atomKind(atom)) {
    case kObjectKind:
        return atomPointer<ScriptObject>(atom)->getDelegate();
    case kStringKind:
        classNumber = kClassString;
        break;
    case kBooleanKind:
        classNumber = kClassBoolean;
        break;
    // Both number forms share one prototype: 3 and 3.5 see the same properties.
    case kIntegerKind:
    case kNumberKind:
        classNumber = kClassNumber;
        break;
    default:
        classNumber = kClassNamespace;
        break;
    }
    return m_classSource ? m_classSource->builtinPrototype(this, classNumber) : nullptr;
}

// An atom of a kind not listed gives null instead of an error, and in() then skips the declared
// bindings.
const Traits* Toplevel::toTraits(Atom atom)
{
    if (atomIsNull(atom) || atom == kUndefinedAtom) {
        // Before the TypeError class exists, a null here can only come
        // from corrupt builtin code.
        if (!builtinClass(kClassTypeError))
            throwVerifyError(1107);
        throwNullOrUndefined(atom);
    }
    switch (atomKind(atom)) {
    case kObjectKind:
        return atomPointer<ScriptObject>(atom)->traits();
    case kStringKind:
        return m_stringTraits;
    case kNamespaceKind:
        return m_namespaceTraits;
    case kBooleanKind:
        return m_booleanTraits;
    case kIntegerKind:
    case kNumberKind:
        return m_numberTraits;
    default:
        return nullptr;
    }
}

// Leads from a class object to the Traits of its instances: the object's own VTable names an
// instance VTable, whose Traits are the answer. An object without one cannot serve as a class and
// raises 1041.
Traits* Toplevel::classTraitsOfAtom(Atom atom)
{
    if (!atomIsObject(atom))
        throwTypeError(atom == kUndefinedAtom ? 1010 : 1009);
    VTable* vtable = atomPointer<ScriptObject>(atom)->vtable();
    VTable* ivtable = vtable ? vtable->ivtable() : nullptr;
    if (!ivtable || !ivtable->traits())
        throwTypeError(1041);
    return ivtable->traits();
}

Atom Toplevel::instanceOf(Atom value, Atom type)
{
    const Traits* functionTraits = m_core->functionTraits();
    const Traits* classTraits = m_core->classTraits();
    // Traits that are still null cannot be tested against, so that half is skipped; with both
    // null, no type is accepted.
    const bool isType = atomIsObject(type)
        && ((functionTraits && m_core->atomIsType(type, functionTraits))
            || (classTraits && m_core->atomIsType(type, classTraits)));
    // The type is checked before the value, so a null value with a bad type raises 1040 instead of
    // answering false.
    if (!isType)
        throwTypeError(1040);
    // Null ends here with false, but undefined goes on to toPrototype, which raises 1010.
    if (atomIsNull(value))
        return kFalseAtom;
    ScriptObject* prototype
        = m_classSource ? m_classSource->prototypeOfType(atomPointer<ScriptObject>(type)) : nullptr;
    // The walk starts at the value's prototype, so an object is not matched against itself. If the
    // type has no prototype, nothing on the chain equals null and the answer is false.
    for (ScriptObject* o = toPrototype(value); o; o = o->getDelegate()) {
        if (o == prototype)
            return kTrueAtom;
    }
    return kFalseAtom;
}

// Gives the first object to search for a property: an object's own properties count, and a
// primitive's search begins at its prototype.
ScriptObject* Toplevel::objectOrPrototype(Atom atom)
{
    return atomIsObject(atom) ? atomPointer<ScriptObject>(atom) : toPrototype(atom);
}

Atom Toplevel::in(Atom name, Atom object)
{
    ScriptObject* receiver = objectOrPrototype(object);
    if (atomIsObject(name) && atomIsObject(object) && receiver->traits()
        && receiver->traits()->hasFlag(Traits::kSeparateTable)) {
        // Dictionary-like receivers key by the object itself.
        if (receiver->hasAtomProperty(name))
            return kTrueAtom;
        // The receiver's own table was asked by identity; the objects behind it are asked by the
        // key's string form, starting at the delegate.
        const Atom text = m_core->internAtomString(name)->toAtom();
        for (ScriptObject* o = receiver->getDelegate(); o; o = o->getDelegate())
            if (o->hasAtomProperty(text))
                return kTrueAtom;
        return kFalseAtom;
    }
    // Integers from 0 to 4294967295 are answered as indexes, with no look at declared bindings. A
    // name of -1 falls through and is sought as a string.
    if (atomIsInt(name) && atomIntValue(name) >= 0 && atomIntValue(name) <= int64_t(UINT32_MAX))
        return booleanToAtom(receiver && receiver->hasUintProperty(uint32_t(atomIntValue(name))));
    String* text = m_core->internAtomString(name);
    // Declared members are sought in the public namespace alone, so one declared in another
    // namespace does not make the answer true.
    if (const Traits* traits = toTraits(object)) {
        const Multiname m(publicNamespace(), text);
        if (getBinding(traits, &m) != kBindingNone)
            return kTrueAtom;
    }
    for (ScriptObject* o = receiver; o; o = o->getDelegate())
        if (o->hasAtomProperty(text->toAtom()))
            return kTrueAtom;
    return kFalseAtom;
}

bool Toplevel::hasProperty(Atom object, const Multiname* name, VTable* vtable)
{
    const Binding b = getBinding(vtable ? vtable->traits() : nullptr, name);
    if (bindingKind(b) == 4)
        return false; // a binding of kind 4 names nothing readable
    if (b != kBindingNone)
        return true;
    // With no binding left to go by, a name that is not a public property name is refused without
    // walking the chain.
    return isPublicPropertyName(name) && hasDynamicProperty(object, name);
}

bool Toplevel::hasDynamicProperty(Atom object, const Multiname* name)
{
    for (ScriptObject* o = objectOrPrototype(object); o; o = o->getDelegate())
        if (o->hasMultinameProperty(name))
            return true;
    return false;
}

constinit thread_local binding_memo::Entry binding_memo::tEntries[binding_memo::kEntries] = {};

namespace {

// The full look-up, apart, so that the remembered answer's path saves no
// registers.
[[gnu::noinline]] Binding lookUpBinding(
    Toplevel* toplevel, const Traits* traits, const Multiname* name, Traits** declarer)
{
    TraitsBindings* bindings = const_cast<Traits*>(traits)->getTraitsBindings();
    if (!bindings)
        return kBindingNone;
    Traits* found = nullptr;
    const Binding b = bindings->findBindingAndDeclarer(*name, &found);
    // The throw leaves before lookUpAndRemember writes its entry, so an ambiguous answer is not
    // remembered and raises again next time.
    if (b == kBindingAmbiguous)
        toplevel->throwTypeError1(1008, toplevel->multinameText(name));
    if (declarer)
        *declarer = found;
    return b;
}

// lookUpBinding, its answer then remembered in memo for the epoch and reap
// count read before the look-up began. The whole entry is written after
// it: a look-up inside this one (a Traits' bindings being built) may have
// taken the same entry meanwhile.
[[gnu::noinline]] Binding lookUpAndRemember(Toplevel* toplevel, const Traits* traits, const Multiname* name,
    const void* ns, binding_memo::Entry* memo, uint64_t epoch, uint64_t reaps)
{
    const Binding b = lookUpBinding(toplevel, traits, name, nullptr);
    *memo = binding_memo::Entry { traits, name->name(), ns, epoch, reaps, b };
    return b;
}

} // namespace

Binding Toplevel::getBindingAndDeclarer(const Traits* traits, const Multiname* name, Traits** declarer)
{
    // Cleared first, so that the early return below leaves the caller a null declarer and not an
    // old value.
    if (declarer)
        *declarer = nullptr;
    if (!traits || !binding_memo::canBind(name))
        return kBindingNone;
    // The declarer is not remembered, and a Traits still being resolved
    // may not have all its bindings yet.
    if (declarer || !traits->isResolved())
        return lookUpBinding(this, traits, name, declarer);
    const void* ns = binding_memo::namespaceWord(name);
    binding_memo::Entry& memo = binding_memo::entryFor(traits, name->name(), ns);
    // Read before the look-up: an entry stored with them is never newer
    // than what the look-up saw.
    const uint64_t epoch = lookup_epoch::current();
    // Entries are compared by address. A changed reap count makes them miss, since a reclaimed
    // address may by then belong to another object.
    const uint64_t reaps = lookup_epoch::reaps();
    if (memo.traits == traits && memo.name == name->name() && memo.ns == ns && memo.epoch == epoch
        && memo.reaps == reaps)
        return memo.binding;
    return lookUpAndRemember(this, traits, name, ns, &memo, epoch, reaps);
}

// Moves the caller's cursor with each byte read, even when a throw follows. Seven bits come from
// each byte, lowest group first: AC 02 gives 0x2C + (2 << 7) = 300.
uint32_t Toplevel::readU30Guarded(const uint8_t*& cursor, const uint8_t* end)
{
    // Five groups make 35 bits; in 64 bits the excess survives to be refused below instead of
    // being shifted out.
    uint64_t value = 0;
    for (uint32_t shift = 0; shift < 35; shift += 7) {
        if (cursor >= end)
            throwVerifyError(1107);
        const uint8_t byte = *cursor++;
        value |= uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            break;
    }
    // FF FF FF FF 03 gives 2^30 - 1, the largest value accepted; 04 as the fifth byte gives 2^30
    // and is refused.
    if (value >= (uint64_t(1) << 30))
        throwVerifyError(1107);
    return uint32_t(value);
}

} // namespace tvmplus
