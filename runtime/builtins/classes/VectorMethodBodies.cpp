// runtime/builtins/classes/VectorMethodBodies.cpp: the bodies of the four
// vector specialisations' methods (TX3 methods, clamp, _concat, _slice,
// _splice, castToThisType). The four run the same code, VectorMethods<Obj>,
// with their own instance class; the declared bodies at the end only bind
// each class's signatures to it. Every method runs on the receiver's own
// class, so an instantiated Vector.<T> uses Vector$object's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "gen/builtin/Vector_double.h"
#include "gen/builtin/Vector_int.h"
#include "gen/builtin/Vector_object.h"
#include "gen/builtin/Vector_uint.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/PrototypeFunctions.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotArithmetic.h"

namespace tvmplus {

namespace {

// Element equality of indexOf and lastIndexOf, by element type.
inline bool sameElement(TvmCore*, int32_t a, int32_t b)
{
    // Elements and the searched value share one C++ type here, so no conversion runs during a
    // search.
    return a == b;
}
// Both sides are unsigned, so 4294967295 is compared as that number and not as a signed -1.
inline bool sameElement(TvmCore*, uint32_t a, uint32_t b)
{
    return a == b;
}
// NaN equals nothing; 0 equals -0.
inline bool sameElement(TvmCore*, double a, double b)
{
    // A search for NaN therefore runs through its whole range and answers -1, even when the vector
    // holds NaN.
    return a == b;
}
// Strict equality for object vectors: no conversion takes place, so the number 1 does not match
// the string "1".
inline bool sameElement(TvmCore* core, Atom a, Atom b)
{
    // Only the stored side is unboxed. It comes raw from the list, where a slot never written
    // holds the atom 0, and it has to compare as the null object that a read of the slot gives.
    // The searched value has already been through objectElementOf.
    return core->strictEquals(ObjectVectorKind::unbox(a), b) == kTrueAtom;
}

// The text of an element in join, appended to what join has so far.
inline Atom appendElement(TvmCore* core, Atom text, Atom element, bool objectElements)
{
    // Object vectors: the + operator on the text so far and the element.
    if (objectElements)
        return aotAdd(core, text, element);
    // Here text must already be a String atom, since fromAtom takes it as one; join keeps to this
    // by turning the text back into a string after every element.
    return core->concatStrings(String::fromAtom(text), core->atomToString(element))->toAtom();
}

// Calls value's public toLocaleString with no arguments (a number's comes
// from the Number prototype); TypeError 1006 when it is no function.
Atom callToLocaleString(Toplevel* toplevel, Atom value)
{
    // The name serves both the lookup and, when that finds no function, the text of the error.
    String* name = toplevel->core()->internStringLatin1("toLocaleString");
    // toLocaleString skips null and undefined before it calls this, so the pointer taken here
    // belongs to a real object.
    if (atomIsObject(value))
        return toplevel->callPublicMethod(atomPointer<ScriptObject>(value), name);
    // A value that is no object has no method table to call through here, so the function is
    // fetched as a property and then called with the value as its receiver.
    const Atom function = toplevel->getPublicProperty(value, name);
    // The null test stands beside the object test because the call below goes through the pointer,
    // and an atom of object kind can still be null.
    if (!atomIsObject(function) || atomIsNull(function))
        toplevel->throwTypeError1(errors::kError1006, name);
    // Slot 0 carries the receiver and argc counts only what follows it, so a call without
    // arguments still passes a one-slot array with a count of 0.
    Atom argv[1] = { value };
    return atomPointer<ScriptObject>(function)->call(0, argv);
}

// null and undefined give null; other values are passed on.
Atom objectOrNull(Atom v)
{
    // The kinds of null and undefined are folded into the one null object atom, so the callback
    // loops get a single form of "no this object".
    return atomIsNullOrUndefined(v) ? kNullObjectAtom : v;
}

// Static functions only, with no state of their own: everything is read from and written to the
// vector passed as self. Obj supplies the element type, the raw list and the splice primitive.
// Methods that make a new vector return it as an Atom, so that the untyped bindings can pass it on
// directly and the typed ones can cast it with asSelfType.
template <class Obj> class VectorMethods {
public:
    using Value = typename Obj::Value;
    // True for Vector.<*> and the instantiated classes. It chooses how join appends an element and
    // which class concatItems casts its items with.
    static constexpr bool kObjectElements = std::is_same_v<Value, Atom>;

    // clamp(value, length): the index normalisation of every range.
    static uint32_t clamp(double value, uint32_t length)
    {
        // 1. From the end; 0 when that is still before the start.
        if (value < 0)
            return value + length < 0 ? 0 : doubleToUint32(value + length);
        // 2. Past the end: the length.
        if (value > length)
            return length;
        // 3. NaN.
        if (value != value)
            return 0;
        // 4. Else the index itself.
        return doubleToUint32(value);
    }

    // Builds the text from left to right, one element at a time. An empty vector gives the empty
    // string.
    static String* join(Obj* self, String* separator)
    {
        TvmCore* core = self->core();
        // A null separator is not replaced by a comma but stands for the text "null": joining 1
        // and 2 with it gives "1null2". Callers that want commas pass one, as the toString
        // bindings do.
        const Atom sep = (separator ? separator : core->internStringLatin1("null"))->toAtom();
        Atom text = core->internStringLatin1("")->toAtom();
        // The count is read again on each round because turning an object element into text can
        // run script code, and that code may change the vector's length.
        for (uint32_t i = 0; i < self->elementCount(); ++i) {
            // The separator goes in front of every element but the first, so none trails: 1, 2, 3
            // with "," gives "1,2,3".
            if (i > 0)
                text = core->concatStrings(String::fromAtom(text), String::fromAtom(sep))->toAtom();
            // The outer atomToString keeps text a String atom whichever way the element was
            // appended; the next round's String::fromAtom depends on that. In an object vector a
            // null element adds the word "null", as + does with a string on its left.
            text = core->atomToString(appendElement(core, text, self->getUintProperty(i), kObjectElements))
                       ->toAtom();
        }
        return String::fromAtom(text);
    }

    // Like join with a fixed comma, but each element supplies its own text through its
    // toLocaleString method, and null or undefined elements add nothing.
    static String* toLocaleString(Obj* self)
    {
        Toplevel* toplevel = self->toplevel();
        TvmCore* core = toplevel->core();
        // Fixed before any element's method runs, so elements that such a method appends are not
        // visited.
        const uint32_t n = self->elementCount();
        Atom result = core->internStringLatin1("")->toAtom();
        const Atom comma = core->internStringLatin1(",")->toAtom();
        // The second test covers the opposite case: when a called method shortens the vector, the
        // loop ends at the new length instead of reading past it.
        for (uint32_t i = 0; i < n && i < self->elementCount(); ++i) {
            // The comma is added before the element is looked at, so a skipped element still keeps
            // its place: "a", null, "b" gives "a,,b".
            if (i > 0)
                result = core->atomToString(aotAdd(core, result, comma))->toAtom();
            // Read once and kept, so the value tested for null is the same one whose method is
            // called.
            const Atom x = self->getUintProperty(i);
            if (!atomIsNullOrUndefined(x))
                result = core->atomToString(aotAdd(core, result, callToLocaleString(toplevel, x)))->toAtom();
        }
        return core->atomToString(result);
    }

    // Each entry of items is itself a vector whose elements are appended; a plain element is not
    // accepted as an entry. The receiver is only read. Null or empty items give a plain copy of
    // it.
    static Atom concatItems(Obj* self, ArrayObject* items)
    {
        Toplevel* toplevel = self->toplevel();
        // 1. The result starts as a copy of the receiver.
        Obj* result = self->newThisType();
        // The arguments are the insert position, the number of elements to insert, the number to
        // delete, the source and the first index to take from the source. Here all of the receiver
        // goes into the empty result.
        result->_spliceHelper(0, self->elementCount(), 0, self->toAtom(), 0);
        // 2. Whether the fix that appends each item at the result's end is on.
        const bool appendAtEnd = toplevel->bugzilla(504525);
        // 3. Without the fix every item goes in at the receiver's length,
        // so later items land before earlier ones.
        const uint32_t count = items ? items->getLength() : 0;
        // Items are taken in argument order, and an error at one of them leaves the receiver as it
        // was, since only result has been written.
        for (uint32_t k = 0; k < count; ++k) {
            // The cast goes through methodClass and not through the receiver's own class, so a
            // Vector.<T> also takes items that are other object vectors. A null from the cast ends
            // the call with TypeError 1009.
            BaseVectorObject* item = methodClass(self)->castToThisType(items->getUintProperty(k));
            if (!item)
                toplevel->throwTypeError(errors::kError1009);
            // With receiver 1, 2 and items (3, 4) and (5), the fix inserts at 2 and then at 4,
            // giving 1, 2, 3, 4, 5. Without it both go in at 2, giving 1, 2, 5, 3, 4.
            const uint32_t point = appendAtEnd ? result->elementCount() : self->elementCount();
            // The source is never result itself, so a vector can be joined to itself: 1, 2 with
            // itself gives 1, 2, 1, 2.
            result->_spliceHelper(point, item->elementCount(), 0, item->toAtom(), 0);
        }
        // 4. Hand back the joined vector.
        return result->toAtom();
    }

    // Copies the range from start up to but not including end into a new vector of the receiver's
    // class.
    static Atom slice(Obj* self, double start, double end)
    {
        const uint32_t length = self->elementCount();
        // Negative positions count from the end: with length 5, a start of -2 becomes 3, a start
        // of -9 becomes 0 and a start of 8 becomes 5, which leaves nothing to copy.
        const uint32_t a = clamp(start, length);
        const uint32_t b = clamp(end, length);
        Obj* result = self->newThisType();
        // Taking the larger of a and b first makes a reversed range empty. For a = 4 and b = 2 the
        // count is 4 - 4 = 0, while b - a would wrap to 4294967294 in unsigned arithmetic.
        result->_spliceHelper(0, std::max(a, b) - a, 0, self->toAtom(), a);
        return result->toAtom();
    }

    // Changes the receiver in place and returns the removed elements as a new vector. For 1, 2, 3,
    // 4 with start 1, delete count 2 and the item 9, the result is 2, 3 and the receiver becomes
    // 1, 9, 4.
    static Atom splice(Obj* self, Atom start, Atom deleteCount, ArrayObject* items)
    {
        TvmCore* core = self->core();
        // 1, 2. Clamp the start and the delete count to the vector.
        const uint32_t a = clamp(core->atomToNumber(start), self->elementCount());
        // The limit is what remains after the start, so a + d cannot pass the end. A negative
        // delete count goes through the same clamp: with length 5, start 1 and delete count -1,
        // four elements remain and d is 3.
        const uint32_t d = clamp(core->atomToNumber(deleteCount), self->elementCount() - a);
        // 3. The removed elements, as they are.
        Obj* result = self->newThisType();
        // This copy has to come before the receiver is changed, because the next splice takes
        // these same elements out.
        result->_spliceHelper(0, d, 0, self->toAtom(), a);
        // 4. The items in their place, converted; the fixed flag is not
        // consulted.
        const uint32_t count = items ? items->getLength() : 0;
        // Deletion and insertion happen in one call at the same position. When there are no items,
        // count is 0 and the call only deletes.
        self->_spliceHelper(a, count, d, items ? items->toAtom() : kNullObjectAtom, 0);
        return result->toAtom();
    }

    // The loop is the one arrays use, given the vector as a plain object atom. The callback
    // arrives typed and may be null.
    static bool every(Obj* self, FunctionObject* callback, Atom thisObject)
    {
        return ArrayClass::every(self->vectorClass(), self->toAtom(), callback, objectOrNull(thisObject));
    }
    static void forEach(Obj* self, FunctionObject* callback, Atom thisObject)
    {
        ArrayClass::forEach(self->vectorClass(), self->toAtom(), callback, objectOrNull(thisObject));
    }
    static bool some(Obj* self, Atom callback, Atom thisObject)
    {
        // The callback is declared untyped and coerced here (null passes).
        Toplevel* toplevel = self->toplevel();
        // The type to coerce to comes from the Function class of the receiver's own toplevel.
        const Atom f = ClassClosure::coerceToType(
            toplevel, callback, builtinlib::Function_class<ClassClosure>(toplevel)->instanceTraits());
        // A null atom is turned into a null pointer explicitly, so no pointer is taken out of it.
        auto* function = atomIsNull(f) ? nullptr : atomPointer<FunctionObject>(f);
        return ArrayClass::some(self->vectorClass(), self->toAtom(), function, objectOrNull(thisObject));
    }

    static Atom map(Obj* self, FunctionObject* callback, Atom thisObject)
    {
        // The mapping (and every callback call) happens either way; older
        // content gets undefined back.
        const Atom result = self->_map(callback, objectOrNull(thisObject));
        return self->toplevel()->bugzilla(574600) ? result : kUndefinedAtom;
    }

    // Sorts the receiver in place and returns that same vector, not a copy.
    static Obj* sort(Obj* self, Atom sortBehavior, MethodEnv* env)
    {
        // The array sort takes its options as an argument array, so the single behaviour is
        // wrapped in one. Its length is 1 even when the behaviour is undefined.
        ScriptObject* arguments = newArgumentArray(env, &sortBehavior, 1);
        ArrayClass::sort(self->vectorClass(), self->toAtom(), static_cast<ArrayObject*>(arguments));
        return self;
    }

    // Searches forward from fromIndex and returns the first match. Elements are compared as
    // stored, without being boxed into atoms.
    static double indexOf(Obj* self, Value value, double fromIndex)
    {
        TvmCore* core = self->core();
        // With length 4, a fromIndex of -1 starts at 3 and NaN starts at 0. A start equal to the
        // length skips the loop and gives -1.
        const uint32_t start = clamp(fromIndex, self->elementCount());
        for (uint32_t i = start; i < self->elementCount(); ++i)
            if (sameElement(core, self->list().get(i), value))
                return double(i);
        // The result type is double so that both -1 and every uint32 index can be represented.
        return -1;
    }

    // Searches backward from fromIndex, that element included, down to index 0.
    static double lastIndexOf(Obj* self, Value value, double fromIndex)
    {
        TvmCore* core = self->core();
        const uint32_t length = self->elementCount();
        // An empty vector has to leave here, since length - 1 below would wrap to 4294967295.
        if (length == 0)
            return -1;
        // A fromIndex before the start is clamped to 0, so element 0 is still compared: with
        // length 4, -10 tests index 0 alone.
        uint32_t n = clamp(fromIndex, length);
        // clamp may return the length itself, which is one past the last element, so it is pulled
        // back to a valid index.
        if (n == length)
            n = length - 1;
        // The index is unsigned, so the loop tests before it decrements: for n = 2 the body sees
        // 2, 1 and 0, then stops. n + 1 cannot overflow because n is at most length - 1.
        for (uint32_t i = n + 1; i-- > 0;)
            if (sameElement(core, self->list().get(i), value))
                return double(i);
        return -1;
    }

    // The class whose methods run: Vector.<*>'s for every object vector
    // (so any object vector passes its castToThisType), else the
    // vector's own.
    static BaseVectorClass* methodClass(Obj* self)
    {
        // Decided at compile time for each element kind. The choice affects only which items are
        // accepted; the result of concat is still made by the receiver's newThisType.
        if constexpr (kObjectElements)
            return static_cast<BaseVectorClass*>(
                self->toplevel()->builtinClass(builtinlib::classes::Vector_object));
        else
            return self->vectorClass();
    }

    // A V result of concat, filter, slice and splice: always a vector of
    // the receiver's class.
    static Obj* asSelfType(Atom v) { return atomPointer<Obj>(v); }
};

using IntMethods = VectorMethods<IntVectorObject>;
using UIntMethods = VectorMethods<UIntVectorObject>;
using DoubleMethods = VectorMethods<DoubleVectorObject>;
using ObjectMethods = VectorMethods<ObjectVectorObject>;

// Object vectors compare against the value as the element type wants it.
Atom objectElementOf(Atom value)
{
    // An object vector of * stores undefined as null, so a search for undefined has to look for
    // null to find such an element.
    return value == kUndefinedAtom ? kNullObjectAtom : value;
}

} // namespace

// The bindings: one declared body per line, a table over the four classes.
// clang-format off

// --- Vector.<int> ------------------------------------------------------------------------

void Vector_int_construct(IntVectorObject*, uint32_t, bool, MethodEnv*) { }
// The text form of a vector is its join with a comma, so both go through the same loop.
String* Vector_int_toString(IntVectorObject* self, MethodEnv*) { return IntMethods::join(self, self->core()->internStringLatin1(",")); }
String* Vector_int_toLocaleString(IntVectorObject* self, MethodEnv*) { return IntMethods::toLocaleString(self); }
String* Vector_int_join(IntVectorObject* self, String* p_separator, MethodEnv*) { return IntMethods::join(self, p_separator); }
// The forms with a trailing underscore take the items as a ready array, possibly null, and return
// an untyped atom. The form without it, further down, builds that array from the raw arguments.
Atom Vector_int_concat_(IntVectorObject* self, ArrayObject* p_items, MethodEnv*) { return IntMethods::concatItems(self, p_items); }
bool Vector_int_every(IntVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { return IntMethods::every(self, p_callback, p_thisObject); }
void Vector_int_forEach(IntVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { IntMethods::forEach(self, p_callback, p_thisObject); }
Atom Vector_int_map(IntVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { return IntMethods::map(self, p_callback, p_thisObject); }
// Unlike in every, forEach and map, the callback arrives here as an untyped atom;
// VectorMethods::some turns it into a function.
bool Vector_int_some(IntVectorObject* self, Atom p_callback, Atom p_thisObject, MethodEnv*) { return IntMethods::some(self, p_callback, p_thisObject); }
Atom Vector_int_slice_(IntVectorObject* self, double p_start, double p_end, MethodEnv*) { return IntMethods::slice(self, p_start, p_end); }
Atom Vector_int_splice_(IntVectorObject* self, Atom p_start, Atom p_deleteCount, ArrayObject* p_items, MethodEnv*) { return IntMethods::splice(self, p_start, p_deleteCount, p_items); }
// The receiver plays no part: the length to clamp against is the caller's argument, not the
// vector's own.
uint32_t Vector_int_clamp(IntVectorObject*, double p_value, uint32_t p_length, MethodEnv*) { return IntMethods::clamp(p_value, p_length); }
// argv and argc hold the call's variable arguments. They are packed into an array so that this
// form and the underscore form share one body, and env is needed to make that array.
IntVectorObject* Vector_int_concat(IntVectorObject* self, const Atom* argv, uint32_t argc, MethodEnv* env) { return IntMethods::asSelfType(IntMethods::concatItems(self, static_cast<ArrayObject*>(newArgumentArray(env, argv, argc)))); }
// The cast in asSelfType is unchecked and relies on _filter returning a vector of the receiver's
// class.
IntVectorObject* Vector_int_filter(IntVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { return IntMethods::asSelfType(self->_filter(p_callback, p_thisObject)); }
// Reverses in place and returns the receiver itself, so the caller gets the same object and not a
// copy.
IntVectorObject* Vector_int_reverse(IntVectorObject* self, MethodEnv*) { self->_reverse(); return self; }
IntVectorObject* Vector_int_slice(IntVectorObject* self, double p_start, double p_end, MethodEnv*) { return IntMethods::asSelfType(IntMethods::slice(self, p_start, p_end)); }
IntVectorObject* Vector_int_sort(IntVectorObject* self, Atom p_sortBehavior, MethodEnv* env) { return IntMethods::sort(self, p_sortBehavior, env); }
// The positions are already numbers here but are boxed again, since the shared body takes atoms
// and converts them itself. argv holds only the items to insert, not the two positions.
IntVectorObject* Vector_int_splice(IntVectorObject* self, double p_start, double p_deleteCount, const Atom* argv, uint32_t argc, MethodEnv* env) { return IntMethods::asSelfType(IntMethods::splice(self, self->core()->doubleToAtom(p_start), self->core()->doubleToAtom(p_deleteCount), static_cast<ArrayObject*>(newArgumentArray(env, argv, argc)))); }
double Vector_int_indexOf(IntVectorObject* self, int32_t p_value, double p_fromIndex, MethodEnv*) { return IntMethods::indexOf(self, p_value, p_fromIndex); }
double Vector_int_lastIndexOf(IntVectorObject* self, int32_t p_value, double p_fromIndex, MethodEnv*) { return IntMethods::lastIndexOf(self, p_value, p_fromIndex); }
// The receiver here is the class object, not a vector. The static_cast checks nothing and relies
// on castToThisType for the type; a null result stays null.
IntVectorObject* Vector_int_castToThisType(IntVectorClass* self, Atom p_value, MethodEnv*) { return static_cast<IntVectorObject*>(self->castToThisType(p_value)); }

// --- Vector.<uint> -----------------------------------------------------------------------

void Vector_uint_construct(UIntVectorObject*, uint32_t, bool, MethodEnv*) { }
String* Vector_uint_toString(UIntVectorObject* self, MethodEnv*) { return UIntMethods::join(self, self->core()->internStringLatin1(",")); }
String* Vector_uint_toLocaleString(UIntVectorObject* self, MethodEnv*) { return UIntMethods::toLocaleString(self); }
String* Vector_uint_join(UIntVectorObject* self, String* p_separator, MethodEnv*) { return UIntMethods::join(self, p_separator); }
Atom Vector_uint_concat_(UIntVectorObject* self, ArrayObject* p_items, MethodEnv*) { return UIntMethods::concatItems(self, p_items); }
bool Vector_uint_every(UIntVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { return UIntMethods::every(self, p_callback, p_thisObject); }
void Vector_uint_forEach(UIntVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { UIntMethods::forEach(self, p_callback, p_thisObject); }
Atom Vector_uint_map(UIntVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { return UIntMethods::map(self, p_callback, p_thisObject); }
bool Vector_uint_some(UIntVectorObject* self, Atom p_callback, Atom p_thisObject, MethodEnv*) { return UIntMethods::some(self, p_callback, p_thisObject); }
Atom Vector_uint_slice_(UIntVectorObject* self, double p_start, double p_end, MethodEnv*) { return UIntMethods::slice(self, p_start, p_end); }
Atom Vector_uint_splice_(UIntVectorObject* self, Atom p_start, Atom p_deleteCount, ArrayObject* p_items, MethodEnv*) { return UIntMethods::splice(self, p_start, p_deleteCount, p_items); }
uint32_t Vector_uint_clamp(UIntVectorObject*, double p_value, uint32_t p_length, MethodEnv*) { return UIntMethods::clamp(p_value, p_length); }
UIntVectorObject* Vector_uint_concat(UIntVectorObject* self, const Atom* argv, uint32_t argc, MethodEnv* env) { return UIntMethods::asSelfType(UIntMethods::concatItems(self, static_cast<ArrayObject*>(newArgumentArray(env, argv, argc)))); }
UIntVectorObject* Vector_uint_filter(UIntVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { return UIntMethods::asSelfType(self->_filter(p_callback, p_thisObject)); }
UIntVectorObject* Vector_uint_reverse(UIntVectorObject* self, MethodEnv*) { self->_reverse(); return self; }
UIntVectorObject* Vector_uint_slice(UIntVectorObject* self, double p_start, double p_end, MethodEnv*) { return UIntMethods::asSelfType(UIntMethods::slice(self, p_start, p_end)); }
UIntVectorObject* Vector_uint_sort(UIntVectorObject* self, Atom p_sortBehavior, MethodEnv* env) { return UIntMethods::sort(self, p_sortBehavior, env); }
UIntVectorObject* Vector_uint_splice(UIntVectorObject* self, double p_start, double p_deleteCount, const Atom* argv, uint32_t argc, MethodEnv* env) { return UIntMethods::asSelfType(UIntMethods::splice(self, self->core()->doubleToAtom(p_start), self->core()->doubleToAtom(p_deleteCount), static_cast<ArrayObject*>(newArgumentArray(env, argv, argc)))); }
// The uint32_t parameter selects the unsigned sameElement overload.
double Vector_uint_indexOf(UIntVectorObject* self, uint32_t p_value, double p_fromIndex, MethodEnv*) { return UIntMethods::indexOf(self, p_value, p_fromIndex); }
double Vector_uint_lastIndexOf(UIntVectorObject* self, uint32_t p_value, double p_fromIndex, MethodEnv*) { return UIntMethods::lastIndexOf(self, p_value, p_fromIndex); }
UIntVectorObject* Vector_uint_castToThisType(UIntVectorClass* self, Atom p_value, MethodEnv*) { return static_cast<UIntVectorObject*>(self->castToThisType(p_value)); }

// --- Vector.<Number> ---------------------------------------------------------------------

void Vector_double_construct(DoubleVectorObject*, uint32_t, bool, MethodEnv*) { }
String* Vector_double_toString(DoubleVectorObject* self, MethodEnv*) { return DoubleMethods::join(self, self->core()->internStringLatin1(",")); }
String* Vector_double_toLocaleString(DoubleVectorObject* self, MethodEnv*) { return DoubleMethods::toLocaleString(self); }
String* Vector_double_join(DoubleVectorObject* self, String* p_separator, MethodEnv*) { return DoubleMethods::join(self, p_separator); }
Atom Vector_double_concat_(DoubleVectorObject* self, ArrayObject* p_items, MethodEnv*) { return DoubleMethods::concatItems(self, p_items); }
bool Vector_double_every(DoubleVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { return DoubleMethods::every(self, p_callback, p_thisObject); }
void Vector_double_forEach(DoubleVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { DoubleMethods::forEach(self, p_callback, p_thisObject); }
Atom Vector_double_map(DoubleVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { return DoubleMethods::map(self, p_callback, p_thisObject); }
bool Vector_double_some(DoubleVectorObject* self, Atom p_callback, Atom p_thisObject, MethodEnv*) { return DoubleMethods::some(self, p_callback, p_thisObject); }
Atom Vector_double_slice_(DoubleVectorObject* self, double p_start, double p_end, MethodEnv*) { return DoubleMethods::slice(self, p_start, p_end); }
Atom Vector_double_splice_(DoubleVectorObject* self, Atom p_start, Atom p_deleteCount, ArrayObject* p_items, MethodEnv*) { return DoubleMethods::splice(self, p_start, p_deleteCount, p_items); }
uint32_t Vector_double_clamp(DoubleVectorObject*, double p_value, uint32_t p_length, MethodEnv*) { return DoubleMethods::clamp(p_value, p_length); }
DoubleVectorObject* Vector_double_concat(DoubleVectorObject* self, const Atom* argv, uint32_t argc, MethodEnv* env) { return DoubleMethods::asSelfType(DoubleMethods::concatItems(self, static_cast<ArrayObject*>(newArgumentArray(env, argv, argc)))); }
DoubleVectorObject* Vector_double_filter(DoubleVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { return DoubleMethods::asSelfType(self->_filter(p_callback, p_thisObject)); }
DoubleVectorObject* Vector_double_reverse(DoubleVectorObject* self, MethodEnv*) { self->_reverse(); return self; }
DoubleVectorObject* Vector_double_slice(DoubleVectorObject* self, double p_start, double p_end, MethodEnv*) { return DoubleMethods::asSelfType(DoubleMethods::slice(self, p_start, p_end)); }
DoubleVectorObject* Vector_double_sort(DoubleVectorObject* self, Atom p_sortBehavior, MethodEnv* env) { return DoubleMethods::sort(self, p_sortBehavior, env); }
DoubleVectorObject* Vector_double_splice(DoubleVectorObject* self, double p_start, double p_deleteCount, const Atom* argv, uint32_t argc, MethodEnv* env) { return DoubleMethods::asSelfType(DoubleMethods::splice(self, self->core()->doubleToAtom(p_start), self->core()->doubleToAtom(p_deleteCount), static_cast<ArrayObject*>(newArgumentArray(env, argv, argc)))); }
// The value keeps its fraction and is compared exactly, so 0.1 + 0.2 does not find a stored 0.3.
double Vector_double_indexOf(DoubleVectorObject* self, double p_value, double p_fromIndex, MethodEnv*) { return DoubleMethods::indexOf(self, p_value, p_fromIndex); }
double Vector_double_lastIndexOf(DoubleVectorObject* self, double p_value, double p_fromIndex, MethodEnv*) { return DoubleMethods::lastIndexOf(self, p_value, p_fromIndex); }
DoubleVectorObject* Vector_double_castToThisType(DoubleVectorClass* self, Atom p_value, MethodEnv*) { return static_cast<DoubleVectorObject*>(self->castToThisType(p_value)); }

// --- Vector.<*> and every instantiated Vector.<T> -----------------------------------------

void Vector_object_construct(ObjectVectorObject*, uint32_t, bool, MethodEnv*) { }
// For object elements join uses the + operator, so building this text can run script code of the
// elements.
String* Vector_object_toString(ObjectVectorObject* self, MethodEnv*) { return ObjectMethods::join(self, self->core()->internStringLatin1(",")); }
String* Vector_object_toLocaleString(ObjectVectorObject* self, MethodEnv*) { return ObjectMethods::toLocaleString(self); }
String* Vector_object_join(ObjectVectorObject* self, String* p_separator, MethodEnv*) { return ObjectMethods::join(self, p_separator); }
// The items may be any object vectors, whatever their element type, as methodClass answers
// Vector.<*> for all of them.
Atom Vector_object_concat_(ObjectVectorObject* self, ArrayObject* p_items, MethodEnv*) { return ObjectMethods::concatItems(self, p_items); }
bool Vector_object_every(ObjectVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { return ObjectMethods::every(self, p_callback, p_thisObject); }
void Vector_object_forEach(ObjectVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { ObjectMethods::forEach(self, p_callback, p_thisObject); }
Atom Vector_object_map(ObjectVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { return ObjectMethods::map(self, p_callback, p_thisObject); }
bool Vector_object_some(ObjectVectorObject* self, Atom p_callback, Atom p_thisObject, MethodEnv*) { return ObjectMethods::some(self, p_callback, p_thisObject); }
Atom Vector_object_slice_(ObjectVectorObject* self, double p_start, double p_end, MethodEnv*) { return ObjectMethods::slice(self, p_start, p_end); }
Atom Vector_object_splice_(ObjectVectorObject* self, Atom p_start, Atom p_deleteCount, ArrayObject* p_items, MethodEnv*) { return ObjectMethods::splice(self, p_start, p_deleteCount, p_items); }
uint32_t Vector_object_clamp(ObjectVectorObject*, double p_value, uint32_t p_length, MethodEnv*) { return ObjectMethods::clamp(p_value, p_length); }
ObjectVectorObject* Vector_object_concat(ObjectVectorObject* self, const Atom* argv, uint32_t argc, MethodEnv* env) { return ObjectMethods::asSelfType(ObjectMethods::concatItems(self, static_cast<ArrayObject*>(newArgumentArray(env, argv, argc)))); }
ObjectVectorObject* Vector_object_filter(ObjectVectorObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv*) { return ObjectMethods::asSelfType(self->_filter(p_callback, p_thisObject)); }
ObjectVectorObject* Vector_object_reverse(ObjectVectorObject* self, MethodEnv*) { self->_reverse(); return self; }
// The new vector is of the receiver's own class, so a slice of a Vector.<T> is again a Vector.<T>.
ObjectVectorObject* Vector_object_slice(ObjectVectorObject* self, double p_start, double p_end, MethodEnv*) { return ObjectMethods::asSelfType(ObjectMethods::slice(self, p_start, p_end)); }
ObjectVectorObject* Vector_object_sort(ObjectVectorObject* self, Atom p_sortBehavior, MethodEnv* env) { return ObjectMethods::sort(self, p_sortBehavior, env); }
ObjectVectorObject* Vector_object_splice(ObjectVectorObject* self, double p_start, double p_deleteCount, const Atom* argv, uint32_t argc, MethodEnv* env) { return ObjectMethods::asSelfType(ObjectMethods::splice(self, self->core()->doubleToAtom(p_start), self->core()->doubleToAtom(p_deleteCount), static_cast<ArrayObject*>(newArgumentArray(env, argv, argc)))); }
// The value is normalised before the search because sameElement unboxes only the stored side. A
// search for undefined finds the first null element.
double Vector_object_indexOf(ObjectVectorObject* self, Atom p_value, double p_fromIndex, MethodEnv*) { return ObjectMethods::indexOf(self, objectElementOf(p_value), p_fromIndex); }
// The same normalisation as in indexOf, so both searches agree on which elements match.
double Vector_object_lastIndexOf(ObjectVectorObject* self, Atom p_value, double p_fromIndex, MethodEnv*) { return ObjectMethods::lastIndexOf(self, objectElementOf(p_value), p_fromIndex); }
ObjectVectorObject* Vector_object_castToThisType(ObjectVectorClass* self, Atom p_value, MethodEnv*) { return static_cast<ObjectVectorObject*>(self->castToThisType(p_value)); }

// clang-format on

} // namespace tvmplus
