// runtime/builtins/classes/ArrayAlgorithms.cpp: Array's private statics,
// which work on any object through its length and indexed operations and
// take the dense fast paths of ArrayObject when they can.
//
// Conventions: the length of o is its getLengthProperty; o[i] its
// getUintProperty (an absent element reads through the prototype chain,
// normally undefined). An index past 2^32 - 1 is a plain name.
#include <algorithm>
#include <cmath>

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArraySort.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Gives null for any atom that atomIsObject rejects, so the algorithms below test one pointer
// before they touch a property.
ScriptObject* objectOf(Atom o)
{
    return atomIsObject(o) ? atomPointer<ScriptObject>(o) : nullptr;
}

// Null stands for two cases, a value that is no object and an object that is not an Array. A
// caller that must tell them apart uses objectOf first and then asArray.
ArrayObject* arrayOf(Atom o)
{
    ScriptObject* object = objectOf(o);
    return object ? object->asArray() : nullptr;
}

// Stores at an index that may lie past 2^32 - 1 (then a plain name).
void setIndex(ScriptObject* o, uint64_t index, Atom value)
{
    // The bound is inclusive: 4294967295 still goes through the uint path, and 4294967296 is the
    // first index stored by name.
    if (index <= UINT32_MAX)
        o->setUintProperty(uint32_t(index), value);
    else
        o->setAtomProperty(o->core()->internNumber(double(index))->toAtom(), value);
}

// A relative position: negative counts from the end (at least 0), else at
// most len; NaN is 0. The double is truncated only inside [0, len].
uint32_t relativePosition(double a, uint32_t len)
{
    // NaN has to be caught first: it fails both comparisons below and would reach the cast to
    // uint32_t, which is undefined for it.
    if (std::isnan(a))
        return 0;
    if (a < 0) {
        // With len 5, -2 gives 3, -1.5 gives 3.5 and then 3, and -9 gives -4, which becomes 0.
        // Negative infinity ends at 0 the same way.
        const double from = double(len) + a;
        return from < 0 ? 0 : uint32_t(std::trunc(from));
    }
    // Positive infinity and anything else above len stop at len, so the cast sees a value no
    // larger than len. With len 5, 2.7 gives 2 and 8 gives 5.
    return a > double(len) ? len : uint32_t(std::trunc(a));
}

// ToInteger of ToNumber: truncation toward zero, NaN 0.
double toInteger(TvmCore* core, Atom a)
{
    // Infinities pass through unchanged, so a caller must bound the result before it casts it to
    // an integer.
    const double d = core->atomToNumber(a);
    return std::isnan(d) ? 0 : std::trunc(d);
}

bool strictlyEqual(TvmCore* core, Atom a, Atom b)
{
    // Identical atoms settle the question without a call, except for doubles: a NaN shares its
    // atom with itself and still must not equal itself.
    if (a == b && !atomIsDouble(a))
        return true;
    return core->strictEquals(a, b) == kTrueAtom;
}

uint32_t startIndex(int32_t from, uint32_t len)
{
    // The sum is taken in 64 bits so that a len above 2^31 - 1 cannot overflow. With len 5, -2
    // gives 3 and -9 gives 0. A start of 5 or more gives 5, which makes a forward search empty.
    if (from < 0)
        return uint32_t(std::max<int64_t>(int64_t(len) + from, 0));
    return std::min(uint32_t(from), len);
}

// A capacity to reserve for a result that will hold up to n elements:
// growth takes over past it, so a huge length with few elements does not
// reserve memory it never fills.
constexpr uint32_t kMaxReserve = 1u << 20;
uint32_t reserveFor(uint64_t n)
{
    // The minimum is taken before narrowing, since a 64-bit count of 2^32 would otherwise shrink
    // to 0.
    return uint32_t(std::min<uint64_t>(n, kMaxReserve));
}

enum class Iteration { Every, Filter, ForEach, Map, Some };

// The five iterations: the callback with thisObject as receiver and (value,
// index, o), over the length read once. Only a result that is exactly true
// counts as true.
template <Iteration kind>
Atom iterate(ClassClosure* caller, Atom o, FunctionObject* callback, Atom thisObject)
{
    constexpr bool makesArray = kind == Iteration::Filter || kind == Iteration::Map;
    ArrayObject* result = nullptr;
    // Created before the null checks, so that filter and map hand back an empty array, not null,
    // when the receiver or the callback is missing.
    if constexpr (makesArray)
        result = arrayClassOf(caller->toplevel())->newArray(0);
    // The answer when no callback result ends the loop early, and also for an empty or missing
    // receiver: true for every, false for some.
    const Atom done = kind == Iteration::Every ? kTrueAtom : kFalseAtom;
    auto finish = [&]() { return makesArray ? result->toAtom() : done; };
    ScriptObject* object = objectOf(o);
    if (!callback || !object)
        return finish();
    // A method closure already carries its receiver, so passing another thisObject is refused. Map
    // is exempt from this check.
    if (kind != Iteration::Map && !atomIsNull(thisObject) && callback->asMethodClosure())
        caller->toplevel()->throwTypeError(errors::kError1510);
    // Elements the callback appends are not visited, while an index it removes is still read and
    // passed on as an absent element.
    const uint32_t count = object->getLengthProperty();
    for (uint32_t i = 0; i < count; ++i) {
        const Atom v = object->getUintProperty(i);
        // Slot 0 is the receiver and is not counted, so call gets 3 for the three real arguments.
        Atom argv[4] = { thisObject, v, uintToAtom(i), o };
        const Atom r = callback->call(3, argv);
        if constexpr (kind == Iteration::Every) {
            if (r != kTrueAtom)
                return kFalseAtom;
        } else if constexpr (kind == Iteration::Some) {
            if (r == kTrueAtom)
                return kTrueAtom;
        } else if constexpr (kind == Iteration::Filter) {
            // The value read before the call is kept, even if the callback has since stored
            // something else at that index.
            if (r == kTrueAtom)
                result->push(v);
        } else if constexpr (kind == Iteration::Map) {
            result->push(r);
        }
    }
    return finish();
}

} // namespace

Atom ArrayClass::_pop(Atom o)
{
    if (ArrayObject* array = arrayOf(o))
        return array->pop();
    ScriptObject* object = objectOf(o);
    if (!object)
        return kUndefinedAtom;
    const uint32_t n = object->getLengthProperty();
    if (n == 0) {
        // Length is written even when nothing is removed, so an object whose length was missing or
        // not a clean number ends up with 0.
        object->setLengthProperty(0);
        return kUndefinedAtom;
    }
    const Atom v = object->getUintProperty(n - 1);
    // The element is deleted explicitly because lowering length on an object that is not an Array
    // need not remove it.
    object->deleteUintProperty(n - 1);
    object->setLengthProperty(n - 1);
    return v;
}

Atom ArrayClass::_reverse(Atom o)
{
    ScriptObject* object = objectOf(o);
    if (!object)
        return o;
    if (ArrayObject* array = object->asArray(); array && array->tryReverse())
        return o;
    const uint32_t n = object->getLengthProperty();
    // The test for n > 0 is needed because n - 1 would wrap for 0. With n 4 the pairs are (0, 3)
    // and (1, 2). With n 5 the middle index 2 stays where it is.
    for (uint32_t i = 0; n > 0 && i < n - 1 - i; ++i) {
        const uint32_t j = n - 1 - i;
        // Both ends are read before either is written, otherwise one value would be lost.
        const Atom a = object->getUintProperty(i);
        const Atom b = object->getUintProperty(j);
        object->setUintProperty(i, b);
        object->setUintProperty(j, a);
    }
    return o;
}

Atom ArrayClass::_shift(Atom o)
{
    ScriptObject* object = objectOf(o);
    if (!object)
        return kUndefinedAtom;
    Atom out;
    // The value in out is used only when tryShift reports success. Otherwise the Array takes the
    // same element-by-element path as any other object.
    if (ArrayObject* array = object->asArray(); array && array->tryShift(out))
        return out;
    const uint32_t n = object->getLengthProperty();
    if (n == 0) {
        object->setLengthProperty(0);
        return kUndefinedAtom;
    }
    const Atom result = object->getUintProperty(0);
    // Moves upward from index 1, so each slot is read before the next step overwrites it. The last
    // slot then holds a stale copy, which is deleted below.
    for (uint32_t i = 1; i < n; ++i)
        object->setUintProperty(i - 1, object->getUintProperty(i));
    object->deleteUintProperty(n - 1);
    object->setLengthProperty(n - 1);
    return result;
}

ArrayObject* ArrayClass::_concat(Atom o, ArrayObject* args)
{
    ScriptObject* object = objectOf(o);
    const uint32_t argc = args ? args->getLength() : 0;
    // Summed in 64 bits because several long arrays can pass 2^32 - 1 together. An array argument
    // counts its length and any other value counts 1.
    uint64_t capacity = object ? object->getLengthProperty() : 0;
    for (uint32_t i = 0; i < argc; ++i) {
        ArrayObject* a = arrayOf(args->getUintProperty(i));
        capacity += a ? a->getLengthProperty() : 1;
    }
    ArrayObject* result = newArray(reserveFor(capacity));
    // An o that is not an Array adds no elements of its own, and the result then starts with the
    // arguments.
    if (ArrayObject* array = arrayOf(o))
        ArrayObject::appendArray(result, array);
    for (uint32_t i = 0; i < argc; ++i) {
        const Atom v = args->getUintProperty(i);
        if (ArrayObject* a = arrayOf(v))
            ArrayObject::appendArray(result, a);
        else
            result->push(v);
    }
    return result;
}

ArrayObject* ArrayClass::_slice(Atom o, double a, double b)
{
    ScriptObject* object = objectOf(o);
    if (!object)
        return nullptr;
    const uint32_t len = object->getLengthProperty();
    const uint32_t start = relativePosition(a, len);
    const uint32_t end = relativePosition(b, len);
    // An end before the start gives an empty array: with len 5, slice(4, 2) reserves nothing and
    // both loops are skipped.
    ArrayObject* result = newArray(reserveFor(end > start ? end - start : 0));
    if (ArrayObject* array = object->asArray()) {
        for (uint32_t i = start; i < end; ++i)
            result->push(array->element(i));
    } else {
        for (uint32_t i = start; i < end; ++i)
            result->push(object->getUintProperty(i));
    }
    return result;
}

ArrayObject* ArrayClass::_splice(Atom o, ArrayObject* args)
{
    ScriptObject* object = objectOf(o);
    const uint32_t argc = args ? args->getLength() : 0;
    // Null tells the caller that nothing was done. It differs from the empty array returned when a
    // splice runs but removes nothing.
    if (!object || argc == 0)
        return nullptr;
    TvmCore* c = core();
    const uint32_t len = object->getLengthProperty();
    const Atom first = args->getUintProperty(0);
    const double startValue = atomIsInt(first) ? double(atomIntValue(first)) : toInteger(c, first);
    const uint32_t start = relativePosition(startValue, len);
    // Without a second argument everything from start to the end is removed.
    uint32_t deleteCount = len - start;
    if (argc >= 2) {
        const double d = toInteger(c, args->getUintProperty(1));
        const uint32_t wanted = d < 0 ? 0 : uint32_t(TvmCore::doubleToInt32(d));
        deleteCount = std::min(deleteCount, wanted);
    }
    // Arguments 0 and 1 are the start and the delete count, so the values to insert begin at 2.
    // That is also the offset given to trySplice.
    const uint32_t insertCount = argc >= 3 ? argc - 2 : 0;

    if (ArrayObject* array = object->asArray()) {
        // A null result means the fast path declined, and the general steps below then do the
        // whole job.
        if (ArrayObject* removed = array->trySplice(start, insertCount, deleteCount, args, 2))
            return removed;
    }
    // The removed values are copied out first, since the moves below overwrite them.
    ArrayObject* result = newArray(reserveFor(deleteCount));
    for (uint32_t j = 0; j < deleteCount; ++j)
        result->push(object->getUintProperty(start + j));
    if (insertCount < deleteCount) {
        const uint32_t shift = deleteCount - insertCount;
        // Closes the gap from the bottom up. With len 6, start 1, 3 deleted and 1 inserted, shift
        // is 2: 4 moves to 2 and 5 to 3, then 4 and 5 are deleted.
        for (uint32_t k = start + deleteCount; k < len; ++k)
            object->setUintProperty(k - shift, object->getUintProperty(k));
        for (uint32_t k = len - shift; k < len; ++k)
            object->deleteUintProperty(k);
    } else if (insertCount > deleteCount) {
        const uint64_t shift = insertCount - deleteCount;
        // Opens the gap from the top down so that no unread element is overwritten. With len 4,
        // start 1, 1 deleted and 3 inserted, 3 moves to 5 and 2 to 4, which frees 1 to 3.
        for (uint32_t k = len; k > start + deleteCount; --k)
            setIndex(object, uint64_t(k - 1) + shift, object->getUintProperty(k - 1));
    }
    for (uint32_t j = 0; j < insertCount; ++j)
        setIndex(object, uint64_t(start) + j, args->getUintProperty(2 + j));
    object->setLengthProperty(uint32_t(uint64_t(len) - deleteCount + insertCount));
    return result;
}

uint32_t ArrayClass::_unshift(Atom o, ArrayObject* args)
{
    // Unlike the other algorithms here, this one accepts nothing but a real Array and raises
    // TypeError 1034 otherwise.
    ArrayObject* array = arrayOf(o);
    if (!array)
        toplevel()->throwTypeError(errors::kError1034);
    if (args && !array->tryUnshift(args)) {
        // The fallback adds one value at a time in front, last argument first, so the arguments
        // keep their order: for (a, b), b goes in and then a lands before it.
        for (uint32_t i = args->getLength(); i > 0; --i) {
            const Atom v = args->getUintProperty(i - 1);
            array->unshift(&v, 1);
        }
    }
    return array->getLength();
}

int32_t ArrayClass::_indexOf(Atom o, Atom searchElement, int32_t fromIndex)
{
    ScriptObject* object = objectOf(o);
    if (!object)
        return -1;
    TvmCore* c = core();
    const uint32_t len = object->getLengthProperty();
    ArrayObject* array = object->asArray();
    for (uint32_t i = startIndex(fromIndex, len); i < len; ++i) {
        const Atom v = array ? array->element(i) : object->getUintProperty(i);
        if (strictlyEqual(c, v, searchElement))
            return int32_t(i);
    }
    return -1;
}

int32_t ArrayClass::_lastIndexOf(Atom o, Atom searchElement, int32_t fromIndex)
{
    ScriptObject* object = objectOf(o);
    if (!object)
        return -1;
    TvmCore* c = core();
    const uint32_t len = object->getLengthProperty();
    int64_t n = startIndex(fromIndex, len);
    // A start at or past the end means the last element. An empty object gives -1 here, so the
    // loop does not run, which is why n and i are signed 64-bit values.
    if (n == int64_t(len))
        n = int64_t(len) - 1;
    for (int64_t i = n; i >= 0; --i) {
        if (strictlyEqual(c, object->getUintProperty(uint32_t(i)), searchElement))
            return int32_t(i);
    }
    return -1;
}

bool ArrayClass::every(ClassClosure* caller, Atom o, FunctionObject* callback, Atom thisObject)
{
    return iterate<Iteration::Every>(caller, o, callback, thisObject) == kTrueAtom;
}

ArrayObject* ArrayClass::_filter(Atom o, FunctionObject* callback, Atom thisObject)
{
    // The casts hold because the Filter form of iterate returns its new array on each path that
    // returns, early exits included.
    return static_cast<ArrayObject*>(
        atomPointer<ScriptObject>(iterate<Iteration::Filter>(this, o, callback, thisObject)));
}

void ArrayClass::forEach(ClassClosure* caller, Atom o, FunctionObject* callback, Atom thisObject)
{
    iterate<Iteration::ForEach>(caller, o, callback, thisObject);
}

ArrayObject* ArrayClass::_map(Atom o, FunctionObject* callback, Atom thisObject)
{
    return static_cast<ArrayObject*>(
        atomPointer<ScriptObject>(iterate<Iteration::Map>(this, o, callback, thisObject)));
}

bool ArrayClass::some(ClassClosure* caller, Atom o, FunctionObject* callback, Atom thisObject)
{
    return iterate<Iteration::Some>(caller, o, callback, thisObject) == kTrueAtom;
}

Atom ArrayClass::sort(ClassClosure* caller, Atom o, ArrayObject* args)
{
    return ArraySort::sort(caller->toplevel(), o, args);
}

Atom ArrayClass::_sortOn(Atom o, Atom names, Atom options)
{
    return ArraySort::sortOn(toplevel(), o, names, options);
}

} // namespace tvmplus
