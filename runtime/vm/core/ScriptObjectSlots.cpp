// runtime/vm/core/ScriptObjectSlots.cpp: reading and storing the declared
// slots of a script object by their storage kind.
#include <cstdlib>
#include <cstring>

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/SlotLayout.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

struct SlotRef {
    uint32_t offsetAndKind;
    Traits* type;
};

// The slot's layout word and declared type. An index outside the layout can
// only come from corrupt code or metadata: the process ends.
SlotRef slotRef(const Traits* traits, uint32_t index)
{
    TraitsBindings* bindings = const_cast<Traits*>(traits)->getTraitsBindings();
    if (!bindings || index >= bindings->slotCount() || !isLaidOut(bindings->slotOffsetAndKind(index)))
        abort();
    return { bindings->slotOffsetAndKind(index), bindings->slotType(index) };
}

template <typename T> T loadField(const void* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> void storeRaw(void* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

} // namespace

uint32_t ScriptObject::slotLayoutWord(const Traits* traits, uint32_t index, Traits** type)
{
    const SlotRef slot = slotRef(traits, index);
    if (type)
        *type = slot.type;
    return slot.offsetAndKind;
}

Atom ScriptObject::getSlotAtom(uint32_t index)
{
    return getSlotAtomAt(slotRef(traits(), index).offsetAndKind);
}

Atom ScriptObject::getSlotAtomAt(uint32_t offsetAndKind)
{
    const void* at = slotAddress(offsetAndKind);
    switch (slotKind(offsetAndKind)) {
    case kSlotAtom:
        return loadField<Atom>(at);
    case kSlotString:
        return pointerToAtom(loadField<String*>(at), kStringKind);
    case kSlotNamespace:
        return pointerToAtom(loadField<Namespace*>(at), kNamespaceKind);
    case kSlotInt:
        return intToAtom(loadField<int32_t>(at));
    case kSlotUint:
        return uintToAtom(loadField<uint32_t>(at));
    case kSlotBoolean:
        return booleanToAtom(loadField<int32_t>(at) != 0);
    case kSlotDouble:
        return core()->doubleToAtom(loadField<double>(at));
    default:
        // Object kinds, and any kind a later layout adds above them.
        return pointerToAtom(loadField<ScriptObject*>(at), kObjectKind);
    }
}

ScriptObject* ScriptObject::getSlotObject(uint32_t index)
{
    const SlotRef slot = slotRef(traits(), index);
    const void* at = slotAddress(slot.offsetAndKind);
    const SlotStorageKind kind = slotKind(slot.offsetAndKind);
    if (kind == kSlotAtom) {
        const Atom a = loadField<Atom>(at);
        return atomIsObject(a) ? atomPointer<ScriptObject>(a) : nullptr;
    }
    if (kind == kSlotObject || kind > kSlotDouble)
        return loadField<ScriptObject*>(at);
    return nullptr;
}

void ScriptObject::storeSlotReference(void* field, CountedObject* value)
{
    storeCountedField(gc(), this, reinterpret_cast<CountedObject**>(field), value);
}

// The store of both entries below, inline into each: a store by name
// (coerceAndSetSlot) is otherwise one call more than a cached one.
[[gnu::always_inline]] inline void ScriptObject::coerceAndSetSlotInline(
    uint32_t offsetAndKind, Traits* type, Atom value)
{
    const SlotRef slot { offsetAndKind, type };
    void* at = slotAddress(slot.offsetAndKind);
    switch (slotKind(slot.offsetAndKind)) {
    case kSlotAtom: {
        // A typed atom slot (Object, void) holds no undefined.
        if (value == kUndefinedAtom && slot.type)
            value = kNullObjectAtom;
        Atom* cell = static_cast<Atom*>(at);
        // A value without a pointer over another: nothing to release,
        // retain or mark, so no barrier. A pointer on either side keeps it.
        if (TvmCore::atomHoldsNoPointer(*cell) && TvmCore::atomHoldsNoPointer(value)) {
            *cell = value;
            return;
        }
        TvmCore::atomWriteBarrier(gc(), this, cell, value);
        return;
    }
    case kSlotInt:
    case kSlotUint:
        // ToInt32 of an int atom: its low 32 bits, whatever the kind.
        storeRaw<int32_t>(at,
            atomIsInt(value) ? int32_t(uint32_t(uint64_t(atomIntValue(value)))) : core()->atomToInt32(value));
        return;
    default:
        break;
    }
    coerceAndSetSlotSlow(slot.offsetAndKind, slot.type, value);
}

void ScriptObject::coerceAndSetSlot(uint32_t index, Atom value)
{
    const SlotRef slot = slotRef(traits(), index);
    coerceAndSetSlotInline(slot.offsetAndKind, slot.type, value);
}

void ScriptObject::coerceAndSetSlotAt(uint32_t offsetAndKind, Traits* type, Atom value)
{
    coerceAndSetSlotInline(offsetAndKind, type, value);
}

void ScriptObject::coerceAndSetSlotSlow(uint32_t offsetAndKind, Traits* type, Atom value)
{
    const SlotRef slot { offsetAndKind, type };
    void* at = slotAddress(slot.offsetAndKind);
    TvmCore* c = core();
    switch (slotKind(slot.offsetAndKind)) {
    case kSlotBoolean:
        storeRaw<int32_t>(at, c->atomToBoolean(value) ? 1 : 0);
        return;
    case kSlotDouble:
        storeRaw<double>(at, c->atomToNumber(value));
        return;
    case kSlotString:
        storeSlotReference(at, atomIsNullOrUndefined(value) ? nullptr : c->atomToString(value));
        return;
    case kSlotNamespace:
        if (atomIsNullOrUndefined(value))
            storeSlotReference(at, nullptr);
        else if (atomIsNamespace(value))
            storeSlotReference(at, atomPointer<Namespace>(value));
        else
            break;
        return;
    default:
        if (atomIsNullOrUndefined(value)) {
            storeSlotReference(at, nullptr);
            return;
        }
        if (atomIsObject(value) && atomPointer<ScriptObject>(value)->traits()->isSubtype(slot.type)) {
            storeSlotReference(at, atomPointer<ScriptObject>(value));
            return;
        }
        break;
    }
    Toplevel* t = toplevel();
    t->throwTypeError2(1034, c->formatAtom(value), t->traitsText(slot.type));
}

} // namespace tvmplus
