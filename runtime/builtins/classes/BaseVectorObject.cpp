// runtime/builtins/classes/BaseVectorObject.cpp: the vector instances'
// shared part: their class, name classification, enumeration, errors.
#include "runtime/builtins/classes/BaseVectorObject.h"

#include <cmath>

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/BaseVectorClass.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// Turns property names into element indexes for reads, writes and existence tests, and steps
// enumeration through the elements by position. The three property methods first sort the name
// with classifyName, then use the index, report an invalid number, or pass the name to
// ScriptObject. Elements and length are reached only through virtual calls, so the storage stays
// with the subclasses. The class recorded after allocation must be set before newEmptyOfSameClass
// can run.
BaseVectorObject::BaseVectorObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
}

BaseVectorObject::~BaseVectorObject()
{
    releaseFieldOfDying(this, &m_vectorClass);
    m_fixed = false;
    m_constructed = false;
}

bool BaseVectorObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_vectorClass);
    return false;
}

void BaseVectorObject::setVectorClass(BaseVectorClass* cls)
{
    // The destructor releases this reference, so it has to be stored through the counted helper; a
    // plain assignment would leave that release without a matching count.
    storeCountedField(core()->gc(), this, &m_vectorClass, cls);
}

// --- Names ---------------------------------------------------------------------------------

BaseVectorObject::NameKind BaseVectorObject::classifyName(Atom name, uint32_t& index) const
{
    // 1. A number: an index in [0, 2^32).
    if (atomIsInt(name)) {
        const int64_t v = atomIntValue(name);
        if (v >= 0 && v <= int64_t(UINT32_MAX)) {
            index = uint32_t(v);
            return NameKind::Index;
        }
        return NameKind::Ordinary;
    }
    if (atomIsDouble(name)) {
        const double d = atomDoubleValue(name);
        // NaN fails the first test and 1.5 the last, so both are ordinary names; negative zero
        // passes and becomes index 0.
        if (d >= 0 && d <= double(UINT32_MAX) && std::trunc(d) == d) {
            index = uint32_t(d);
            return NameKind::Index;
        }
        return NameKind::Ordinary;
    }
    if (!atomIsString(name) || atomIsNull(name))
        return NameKind::Ordinary;
    // 2. A canonical index string.
    String* s = String::fromAtom(name);
    if (s->toArrayIndex(index))
        return NameKind::Index;
    // 3. Only '-' or a digit can start a number here.
    if (s->isEmpty())
        return NameKind::Ordinary;
    const uint32_t first = s->charCodeAt(0);
    // This cheap test spares names such as "length" the number conversion, but also keeps " 1" and
    // ".5" ordinary.
    if (first != '-' && (first < '0' || first > '9'))
        return NameKind::Ordinary;
    // 4-6. A whole number in 32-bit range is an index; other numbers are invalid.
    const double d = core()->atomToNumber(name);
    // A text such as "12abc" starts like a number but is none, so it remains an ordinary name.
    if (std::isnan(d))
        return NameKind::Ordinary;
    // The range is signed here, unlike for number atoms: "1.0" gives index 1, while "1.5" and
    // "3000000000.0" are invalid. The range check also keeps the cast below defined.
    if (d >= double(INT32_MIN) && d <= double(INT32_MAX) && std::trunc(d) == d) {
        if (d < 0)
            return NameKind::InvalidNumber;
        index = uint32_t(d);
        return NameKind::Index;
    }
    return NameKind::InvalidNumber;
}

namespace {

// Needs a string atom. Callers ask only after InvalidNumber, which classifyName returns for
// strings alone.
bool startsWithMinus(Atom name)
{
    const String* s = String::fromAtom(name);
    return !s->isEmpty() && s->charCodeAt(0) == '-';
}

} // namespace

Atom BaseVectorObject::getAtomProperty(Atom name)
{
    uint32_t index = 0;
    switch (classifyName(name, index)) {
    case NameKind::Index:
        return getUintProperty(index);
    case NameKind::InvalidNumber:
        if (invalidNamesRaiseRange())
            throwIndexOutOfRange(String::fromAtom(name), elementCount());
        // Without the flag, "-1" goes on to the base lookup, while "1.5" raises the reference
        // error.
        if (startsWithMinus(name))
            return ScriptObject::getAtomProperty(name);
        toplevel()->throwReferenceError(errors::kError1069, String::fromAtom(name), traits());
    case NameKind::Ordinary:
        break;
    }
    return ScriptObject::getAtomProperty(name);
}

void BaseVectorObject::setAtomProperty(Atom name, Atom value)
{
    uint32_t index = 0;
    switch (classifyName(name, index)) {
    case NameKind::Index:
        setUintProperty(index, value);
        return;
    case NameKind::InvalidNumber:
        if (invalidNamesRaiseRange())
            throwIndexOutOfRange(String::fromAtom(name), elementCount());
        throwCantCreate(name);
    case NameKind::Ordinary:
        break;
    }
    ScriptObject::setAtomProperty(name, value);
}

bool BaseVectorObject::hasAtomProperty(Atom name)
{
    uint32_t index = 0;
    switch (classifyName(name, index)) {
    case NameKind::Index:
        // An index is answered from the length alone, so no element is read and the prototype
        // chain is not asked.
        return index < elementCount();
    case NameKind::InvalidNumber:
        // Unlike a read or write, the test raises nothing: "1.5" is simply absent, and "-1"
        // reaches the base lookup only without the flag.
        if (invalidNamesRaiseRange() || !startsWithMinus(name))
            return false;
        break;
    case NameKind::Ordinary:
        break;
    }
    return ScriptObject::hasAtomProperty(name);
}

// --- Enumeration: the cursor runs from 1; index i names element i - 1 ----------------------

int32_t BaseVectorObject::nextNameIndex(int32_t index)
{
    // Zero both starts and ends the walk: with three elements the cursor goes 0, 1, 2, 3, 0. The
    // length is read anew at each step, so a vector that shrinks meanwhile ends the walk early.
    return index >= 0 && uint32_t(index) < elementCount() ? index + 1 : 0;
}

Atom BaseVectorObject::nextName(int32_t index)
{
    // The test for less than 1 must come first, as it keeps the subtraction from wrapping or
    // overflowing.
    if (index < 1 || uint32_t(index - 1) >= elementCount())
        return kNullStringAtom;
    return uintToAtom(uint32_t(index - 1));
}

Atom BaseVectorObject::nextValue(int32_t index)
{
    if (index < 1 || uint32_t(index - 1) >= elementCount())
        return kUndefinedAtom;
    return getUintProperty(uint32_t(index - 1));
}

// --- Errors ----------------------------------------------------------------------------------

void BaseVectorObject::throwFixed()
{
    toplevel()->throwRangeError(errors::kError1126);
}

void BaseVectorObject::throwIndexOutOfRange(uint32_t index, uint32_t length)
{
    throwIndexOutOfRange(core()->internUint(index), length);
}

void BaseVectorObject::throwIndexOutOfRange(int32_t index, uint32_t length)
{
    // The signed form keeps the minus sign in the message: -1 is shown as -1, not as 4294967295.
    throwIndexOutOfRange(core()->internInt(index), length);
}

void BaseVectorObject::throwIndexOutOfRange(String* index, uint32_t length)
{
    toplevel()->throwRangeError(errors::kError1125, index, core()->internUint(length));
}

bool BaseVectorObject::invalidNamesRaiseRange() const
{
    // The flag belongs to the running code, not to the vector, so one vector can answer the same
    // name differently for different callers.
    return (core()->currentCompatibilityFlags() & kRangeErrorForInvalidNames) != 0;
}

// --- Shared steps of the natives ---------------------------------------------------------

Atom BaseVectorObject::callCallback(FunctionObject* callback, Atom thisObject, Atom element, uint32_t index)
{
    // Slot 0 holds the receiver and is not counted, hence four atoms but an argument count of 3.
    Atom argv[4] = { thisObject, element, uintToAtom(index), toAtom() };
    return callback->call(3, argv);
}

BaseVectorObject* BaseVectorObject::newEmptyOfSameClass()
{
    // Invariant 1: only newVector makes vectors, and it records the class.
    assert(m_vectorClass);
    // The result is not fixed even when this vector is, so elements can be added to it.
    return m_vectorClass->newVectorObject(0, false);
}

} // namespace tvmplus
