// runtime/builtins/classes/SemiSealedArrayObject.cpp
#include "runtime/builtins/classes/SemiSealedArrayObject.h"

#include "gen/errors/ErrorIds.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// Reads by name and by index meet in getAtomProperty, which skips the instance and asks its
// delegates. The write overrides drop the value and raise an error through the throwCantCreate
// helpers. A splice is left to ArrayObject unless it deletes.
SemiSealedArrayObject::SemiSealedArrayObject(VTable* vtable, ScriptObject* delegate)
    : ArrayObject(vtable, delegate)
{
    // Sealed Traits give no storage; these instances keep the dense part.
    setDenseStart(0);
}

Atom SemiSealedArrayObject::getAtomProperty(Atom name)
{
    // A key of 0 skips the prototype walk and ends in the ReferenceError below.
    const Atom key = canonicalKey(name, false);
    if (key != 0) {
        for (ScriptObject* o = getDelegate(); o; o = o->getDelegate()) {
            Atom value;
            if (o->getOwnDynamicProperty(key, value))
                return value;
        }
    }
    toplevel()->throwReferenceError(errors::kError1069, core()->internAtomString(name), traits());
}

void SemiSealedArrayObject::setAtomProperty(Atom name, Atom)
{
    throwCantCreate(name);
}

void SemiSealedArrayObject::setPropertyIsEnumerable(Atom name, bool)
{
    throwCantCreate(name);
}

Atom SemiSealedArrayObject::getUintProperty(uint32_t index)
{
    // Reads never intern: a text never interned names nothing.
    String* name = nullptr;
    // Index 7 reads as undefined while "7" is not interned; once it is, a miss on every prototype
    // throws 1069 instead.
    if (!core()->findInternedUint(index, name))
        return kUndefinedAtom;
    return getAtomProperty(name->toAtom());
}

void SemiSealedArrayObject::setUintProperty(uint32_t index, Atom)
{
    throwCantCreateIndex(index);
}

ArrayObject* SemiSealedArrayObject::trySplice(
    uint32_t start, uint32_t insertCount, uint32_t deleteCount, ArrayObject* args, uint32_t argsOffset)
{
    // Checked before the base call, so a refused splice leaves the elements untouched: start 2,
    // deleteCount 1 raises 1069 naming "2".
    if (deleteCount != 0)
        toplevel()->throwReferenceError(errors::kError1069, core()->internUint(start), traits());
    return ArrayObject::trySplice(start, insertCount, deleteCount, args, argsOffset);
}

} // namespace tvmplus
