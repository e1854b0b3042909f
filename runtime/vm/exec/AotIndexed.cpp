// runtime/vm/exec/AotIndexed.cpp
#include "runtime/vm/exec/AotIndexed.h"

#include <cmath>

#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

namespace {

// Reads stop being indexed at half the range of writes: 3000000000.0 is read through its interned
// name but written through setUintProperty. Both limits fit in uint32_t, which keeps the casts
// after isIndex defined.
constexpr double kMaxReadIndex = 2147483647.0; // 2^31 - 1
constexpr double kMaxWriteIndex = 4294967295.0; // 2^32 - 1

// Whether d is a whole number in [0, max]; NaN is not.
bool isIndex(double d, double max)
{
    // The range test rejects NaN and the infinities, and trunc rejects fractions such as 2.5.
    // Negative zero passes, since -0.0 >= 0 holds, and becomes index 0.
    return d >= 0 && d <= max && std::trunc(d) == d;
}

// A primitive's property named by text, read from the prototype of its type
// (undefined when it has none); TypeError 1009/1010 for null and undefined.
Atom primitiveGet(MethodFrame* frame, Atom receiver, String* name)
{
    Toplevel* toplevel = toplevelOfFrame(frame);
    // Called only for its exception; the result is dropped. It must run before toPrototype, so
    // that null and undefined never get that far.
    vtableOfAtom(toplevel, receiver); // null and undefined: TypeError 1009/1010
    ScriptObject* prototype = toplevel->toPrototype(receiver);
    return prototype ? prototype->getAtomProperty(name->toAtom()) : kUndefinedAtom;
}

[[noreturn]] void primitiveSet(MethodFrame* frame, Atom receiver, String* name)
{
    // Callers rely on this never returning: they go straight on to treat the receiver as an
    // object. The receiver check comes first, so a null receiver gives 1009 and not 1056. The
    // Multiname lives on the stack just long enough to be named in the error.
    Toplevel* toplevel = toplevelOfFrame(frame);
    vtableOfAtom(toplevel, receiver); // null and undefined: TypeError 1009/1010
    const Multiname m(toplevel->publicNamespace(), name);
    toplevel->throwReferenceError(1056, &m, toplevel->toTraits(receiver));
}

TvmCore* coreOf(MethodFrame* frame)
{
    return frame->core();
}

} // namespace

Atom aotGetIntIndexed(MethodFrame* frame, int32_t index, Atom receiver)
{
    if (atomIsObject(receiver)) {
        ScriptObject* object = atomPointer<ScriptObject>(receiver);
        // The sign is tested before the cast because uint32_t(-1) is 4294967295, which would
        // address another element. Index -1 is looked up as the property "-1" instead.
        if (index >= 0)
            return object->getUintProperty(uint32_t(index));
        return object->getAtomProperty(coreOf(frame)->internInt(index)->toAtom());
    }
    return primitiveGet(frame, receiver, coreOf(frame)->internInt(index));
}

Atom aotGetUintIndexed(MethodFrame* frame, uint32_t index, Atom receiver)
{
    // Unlike the int form, no range test is needed: the whole uint32_t range goes to the object's
    // indexed read, and a string is made only for a primitive receiver.
    if (atomIsObject(receiver))
        return atomPointer<ScriptObject>(receiver)->getUintProperty(index);
    return primitiveGet(frame, receiver, coreOf(frame)->internUint(index));
}

Atom aotGetDoubleIndexed(MethodFrame* frame, Atom receiver, double index)
{
    if (atomIsObject(receiver)) {
        ScriptObject* object = atomPointer<ScriptObject>(receiver);
        // The cast is reached only after isIndex has accepted the value: 7.0 reads element 7,
        // while 7.5 and -1.0 are interned as names.
        if (isIndex(index, kMaxReadIndex))
            return object->getUintProperty(uint32_t(index));
        return object->getAtomProperty(coreOf(frame)->internNumber(index)->toAtom());
    }
    return primitiveGet(frame, receiver, coreOf(frame)->internNumber(index));
}

void aotSetIntIndexed(MethodFrame* frame, int32_t index, Atom receiver, Atom value)
{
    // primitiveSet does not return, so the pointer cast below sees only objects. The name string
    // is made just for the error.
    if (!atomIsObject(receiver))
        primitiveSet(frame, receiver, coreOf(frame)->internInt(index));
    ScriptObject* object = atomPointer<ScriptObject>(receiver);
    if (index >= 0)
        object->setUintProperty(uint32_t(index), value);
    else
        object->setAtomProperty(coreOf(frame)->internInt(index)->toAtom(), value);
}

void aotSetUintIndexed(MethodFrame* frame, uint32_t index, Atom receiver, Atom value)
{
    if (!atomIsObject(receiver))
        primitiveSet(frame, receiver, coreOf(frame)->internUint(index));
    atomPointer<ScriptObject>(receiver)->setUintProperty(index, value);
}

void aotSetDoubleIndexed(MethodFrame* frame, Atom receiver, Atom value, double index)
{
    if (!atomIsObject(receiver))
        primitiveSet(frame, receiver, coreOf(frame)->internNumber(index));
    ScriptObject* object = atomPointer<ScriptObject>(receiver);
    // Uses the wider write limit: 4294967295.0 is still stored by index, while 4294967296.0 is
    // stored under its name.
    if (isIndex(index, kMaxWriteIndex))
        object->setUintProperty(uint32_t(index), value);
    else
        object->setAtomProperty(coreOf(frame)->internNumber(index)->toAtom(), value);
}

// --- Array elements -----------------------------------------------------------------------

Atom aotArrayGetUint(MethodFrame*, uint32_t index, ScriptObject* array)
{
    // The array forms neither check the pointer nor use the frame, so the caller must pass a
    // non-null object.
    return array->getUintProperty(index);
}
Atom aotArrayGetInt(MethodFrame*, int32_t index, ScriptObject* array)
{
    // A negative index is handed over as it is; the object's int operation decides what it means,
    // unlike aotGetIntIndexed, which turns it into a name here.
    return array->getIntProperty(index);
}
Atom aotArrayGetDouble(MethodFrame*, ScriptObject* array, double index)
{
    return array->getDoubleProperty(index);
}

void aotArraySetUint(MethodFrame*, uint32_t index, ScriptObject* array, Atom value)
{
    array->setUintProperty(index, value);
}

void aotArraySetInt(MethodFrame*, int32_t index, ScriptObject* array, Atom value)
{
    array->setIntProperty(index, value);
}

void aotArraySetDouble(MethodFrame*, double index, ScriptObject* array, Atom value)
{
    // No isIndex test here: fractions, NaN and large values reach the object's own Number
    // operation unchanged.
    array->setDoubleProperty(index, value);
}

} // namespace tvmplus
