// runtime/builtins/classes/ArrayBodies.cpp: the bodies of Array written
// against the generated prototypes: the constructor, the TX3 methods (thin
// calls of the private statics, which are final, so called directly), the
// script-side _join and set_length, and the functions Array's generated
// class initialiser puts on Array.prototype.
//
// The prototype functions take any receiver (a null or undefined one has
// already become the global object). Most hand the receiver, untyped, to
// one of Array's private statics, which work on any object through its
// length and indexed operations; push and unshift on other objects are
// written here in terms of plain property access.
#include <cmath>
#include <cstdint>

#include "gen/builtin/Array.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/PrototypeFunctions.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotArithmetic.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

using Dispatch = builtinlib::ArrayDispatch;

// The largest array index plus one: names from here on are not indexes.
constexpr double kIndexLimit = 4294967296.0;

// The class as a plain ClassClosure, the form that callByDispatchId and the type tests below take.
// The TX3 methods use arrayClassOf instead, as they call the statics directly.
ClassClosure* arrayClass(MethodEnv* env)
{
    return builtinlib::Array_class<ClassClosure>(env->toplevel());
}

// A private static of Array called with o and the other arguments.
template <class... Args> Atom callStatic(MethodEnv* env, uint32_t dispatchId, Args... args)
{
    // The call is made by dispatch id and its result comes back as an atom, whatever the static's
    // declared type. The prototype functions therefore unwrap it themselves.
    return callByDispatchId(env->toplevel(), arrayClass(env), dispatchId, args...);
}

// Results of calls whose declared type the callee's result has already
// been coerced to.
String* stringResult(TvmCore* core, Atom r)
{
    // A string function may return null, so an atom that is no string becomes a null pointer and
    // is not converted to text.
    return atomIsString(r) ? core->atomToString(r) : nullptr;
}
ArrayObject* arrayResult(Atom r)
{
    // The static_cast makes no check of its own. It relies on the called static returning an Array
    // or null.
    return atomIsObject(r) ? static_cast<ArrayObject*>(atomPointer<ScriptObject>(r)) : nullptr;
}
Atom functionAtom(FunctionObject* f)
{
    // A missing callback is passed on as the null object, since there is no object to take an atom
    // from.
    return f ? f->toAtom() : kNullObjectAtom;
}

// An Array of a rest parameter's values.
Atom restArray(MethodEnv* env, const Atom* argv, uint32_t argc)
{
    return newArgumentArray(env, argv, argc)->toAtom();
}

// Property access by a numeric name on any receiver: an object's indexed
// operations below 2^32, else the name's decimal text.
String* indexName(TvmCore* core, double index)
{
    return core->numberToString(index);
}

Atom getIndexed(Toplevel* toplevel, Atom o, double index)
{
    // The range test comes before the cast, so 4294967295 is still read as an index and 4294967296
    // is read by name. A primitive receiver takes the name path for any index.
    if (atomIsObject(o) && index < kIndexLimit)
        return atomPointer<ScriptObject>(o)->getUintProperty(uint32_t(index));
    return toplevel->getPublicProperty(o, indexName(toplevel->core(), index));
}

void setIndexed(Toplevel* toplevel, Atom o, double index, Atom value)
{
    if (atomIsObject(o) && index < kIndexLimit)
        atomPointer<ScriptObject>(o)->setUintProperty(uint32_t(index), value);
    else
        toplevel->setPublicProperty(o, indexName(toplevel->core(), index), value);
}

// Values that are not objects have no deletable properties.
void deleteIndexed(Toplevel* toplevel, Atom o, double index)
{
    if (!atomIsObject(o))
        return;
    ScriptObject* object = atomPointer<ScriptObject>(o);
    if (index < kIndexLimit)
        object->deleteUintProperty(uint32_t(index));
    else
        object->deleteAtomProperty(
            toplevel->core()->internString(indexName(toplevel->core(), index))->toAtom());
}

bool hasIndexed(Toplevel* toplevel, Atom o, double index)
{
    TvmCore* core = toplevel->core();
    return core->atomToBoolean(toplevel->in(core->doubleToAtom(index), o));
}

// uint(o.length): the length property read by name, ToUint32.
uint32_t lengthOf(Toplevel* toplevel, Atom o)
{
    TvmCore* core = toplevel->core();
    // ToInt32 followed by the cast gives ToUint32: a length of -1 becomes 4294967295 and one of
    // 2.5 becomes 2. A receiver with no length reads undefined, which gives 0.
    return uint32_t(core->atomToInt32(toplevel->getPublicProperty(o, core->internStringLatin1("length"))));
}

void setLength(Toplevel* toplevel, Atom o, double length)
{
    TvmCore* core = toplevel->core();
    // Length is passed as a double so that a count past 2^32 - 1 reaches an ordinary object
    // unwrapped.
    toplevel->setPublicProperty(o, core->internStringLatin1("length"), core->doubleToAtom(length));
}

// The result of a uint function from a count that may pass 2^32 - 1.
uint32_t toUint32(uint64_t n)
{
    // The result is taken modulo 2^32, so a count of 4294967297 is returned as 1.
    return uint32_t(n);
}

// this coerced to Array: TypeError 1034 for anything else.
Atom asArray(MethodEnv* env, Atom self)
{
    ClassClosure* array = arrayClass(env);
    // The type is that of Array's instances, not of the class object. Callers go on with the
    // returned atom.
    return ClassClosure::coerceToType(env->toplevel(), self, array->instanceTraits());
}

// Calls value's public toLocaleString with no arguments (a primitive's
// comes from its class's prototype); TypeError 1006 when it is no function.
Atom callToLocaleString(Toplevel* toplevel, Atom value)
{
    String* name = toplevel->core()->internStringLatin1("toLocaleString");
    if (atomIsObject(value))
        return toplevel->callPublicMethod(atomPointer<ScriptObject>(value), name);
    // A primitive has no object to call on, so the function is looked up through the value and
    // then called with the value itself as receiver.
    const Atom function = toplevel->getPublicProperty(value, name);
    if (!atomIsObject(function))
        toplevel->throwTypeError1(errors::kError1006, name);
    // The one slot is the receiver, and the argument count of 0 leaves it out.
    Atom argv[1] = { value };
    return atomPointer<ScriptObject>(function)->call(0, argv);
}

} // namespace

// --- Construction and length ---------------------------------------------------------

namespace {

// Whether a value is a uint: a whole number in [0, 2^32), not -0.
bool isUintValue(Atom v)
{
    // The value is compared in a wide enough type that an int atom above 2^32 - 1 is rejected, not
    // wrapped.
    if (atomIsInt(v))
        return atomIntValue(v) >= 0 && atomIntValue(v) <= int64_t(UINT32_MAX);
    if (!atomIsDouble(v))
        return false;
    const double d = atomDoubleValue(v);
    // The order matters: NaN, negatives and large values fail the range tests before the cast to
    // uint64_t, which is undefined for them. 3 passes, 2.5 fails the round trip, and -0 needs the
    // sign bit because it compares equal to 0.
    return d >= 0 && d <= 4294967295.0 && double(uint64_t(d)) == d && !(d == 0 && std::signbit(d));
}

} // namespace

void Array_construct(ArrayObject* self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    TvmCore* core = env->toplevel()->core();
    // A single number is a length, not an element: new Array(3) has length 3, while new Array("3")
    // holds one string.
    if (argc == 1 && atomIsNumber(argv[0])) {
        const double value = core->atomToNumber(argv[0]);
        const uint32_t u = uint32_t(core->atomToInt32(argv[0]));
        // The round trip through uint32_t finds invalid lengths. 3000000000 survives it, while -1
        // comes back as 4294967295, 2.5 as 2 and NaN as 0, and each of those raises RangeError
        // 1005.
        if (double(u) != value)
            env->toplevel()->throwRangeError(errors::kError1005, core->atomToString(argv[0]));
        self->setLength(u);
        return;
    }
    // Length is set before the stores, so it is argc even when there are no arguments.
    self->setLength(argc);
    for (uint32_t i = 0; i < argc; ++i)
        self->setUintProperty(i, argv[i]);
}

// Takes the assigned value both raw and already coerced to uint. The raw one decides whether the
// assignment was exact, since the coerced one no longer shows that -1 or 2.5 was given.
Atom Array_set_length(ArrayObject* self, Atom p_value, uint32_t p_coerced, MethodEnv* env)
{
    Toplevel* toplevel = env->toplevel();
    if (isUintValue(p_value)) {
        // For a value that passed the test, ToInt32 and the cast back lose nothing, even above
        // 2^31 - 1.
        self->setLength(uint32_t(toplevel->core()->atomToInt32(p_value)));
    } else {
        // The error depends on a compatibility setting. With it off, an inexact value such as 2.5
        // quietly uses the coerced length.
        if (toplevel->bugzilla(661330))
            toplevel->throwRangeError(errors::kError2108, toplevel->core()->atomToString(p_value));
        self->setLength(p_coerced);
    }
    return kUndefinedAtom;
}

// --- The script-side static and the TX3 methods -------------------------------------

String* Array_join_(ArrayClass*, Atom p_o, Atom p_sep, MethodEnv* env)
{
    Toplevel* toplevel = env->toplevel();
    TvmCore* core = toplevel->core();
    // Undefined and null are refused first with different error numbers, before the separator is
    // converted or the length is read.
    if (p_o == kUndefinedAtom)
        toplevel->throwTypeError(errors::kError1010);
    if (atomIsNull(p_o))
        toplevel->throwTypeError(errors::kError1009);
    // Only undefined selects the comma. An explicit null is converted to text like any other
    // separator.
    const Atom separator
        = p_sep == kUndefinedAtom ? core->charString(',')->toAtom() : core->atomToString(p_sep)->toAtom();
    const uint32_t n = lengthOf(toplevel, p_o);
    ArrayObject* array = atomIsObject(p_o) ? atomPointer<ScriptObject>(p_o)->asArray() : nullptr;
    Atom result = core->emptyString()->toAtom();
    // The length is read once, and the result is turned back into a string atom after each
    // addition, so that aotAdd has a string on its left and joins text instead of adding numbers.
    for (uint32_t i = 0; i < n; ++i) {
        const Atom x = array ? array->element(i) : getIndexed(toplevel, p_o, i);
        // A null or undefined element adds no text but keeps its separator: [1, null, 3] joined
        // with a comma is "1,,3".
        if (!atomIsNullOrUndefined(x))
            result = core->atomToString(aotAdd(core, result, x))->toAtom();
        // No separator follows the last element. The sum cannot wrap, since i is below n and n is
        // at most 2^32 - 1.
        if (i + 1 < n)
            result = core->atomToString(aotAdd(core, result, separator))->toAtom();
    }
    return core->atomToString(result);
}

String* Array_join(ArrayObject* self, Atom p_sep, MethodEnv* env)
{
    return Array_join_(arrayClassOf(env->toplevel()), self->toAtom(), p_sep, env);
}

ArrayObject* Array_reverse(ArrayObject* self, MethodEnv* env)
{
    // The reversal happens in place, so the returned atom is just the receiver and can be dropped.
    arrayClassOf(env->toplevel())->_reverse(self->toAtom());
    return self;
}

ArrayObject* Array_concat(ArrayObject* self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    ArrayClass* arrayClass = arrayClassOf(env->toplevel());
    // The loose arguments are packed into a new Array because the static takes them as one object.
    return arrayClass->_concat(self->toAtom(), arrayClass->newArrayFromValues(argv, argc));
}

Atom Array_shift(ArrayObject* self, MethodEnv* env)
{
    return arrayClassOf(env->toplevel())->_shift(self->toAtom());
}

ArrayObject* Array_slice(ArrayObject* self, Atom p_A, Atom p_B, MethodEnv* env)
{
    TvmCore* core = env->toplevel()->core();
    return arrayClassOf(env->toplevel())
        ->_slice(self->toAtom(), core->atomToNumber(p_A), core->atomToNumber(p_B));
}

Atom Array_splice(ArrayObject* self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    // No arguments at all gives undefined, which is distinct from the null used below when _splice
    // returns no array.
    if (argc == 0)
        return kUndefinedAtom;
    ArrayClass* arrayClass = arrayClassOf(env->toplevel());
    ArrayObject* removed = arrayClass->_splice(self->toAtom(), arrayClass->newArrayFromValues(argv, argc));
    return removed ? removed->toAtom() : kNullObjectAtom;
}

Atom Array_sort(ArrayObject* self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    ArrayClass* arrayClass = arrayClassOf(env->toplevel());
    // The sort arguments are not examined here. They go on as one Array for the static to
    // interpret.
    return arrayClass->_sort(self->toAtom(), arrayClass->newArrayFromValues(argv, argc));
}

// Values passed beyond names and options arrive in the two unnamed parameters and are ignored.
Atom Array_sortOn(ArrayObject* self, Atom p_names, Atom p_options, const Atom*, uint32_t, MethodEnv* env)
{
    return arrayClassOf(env->toplevel())->_sortOn(self->toAtom(), p_names, p_options);
}

int32_t Array_indexOf(ArrayObject* self, Atom p_searchElement, Atom p_fromIndex, MethodEnv* env)
{
    // The start is converted with ToInt32 before the search: 1.9 becomes 1, and a negative value
    // stays negative so that _indexOf can count it from the end.
    const int32_t from = env->toplevel()->core()->atomToInt32(p_fromIndex);
    return arrayClassOf(env->toplevel())->_indexOf(self->toAtom(), p_searchElement, from);
}

int32_t Array_lastIndexOf(ArrayObject* self, Atom p_searchElement, Atom p_fromIndex, MethodEnv* env)
{
    const int32_t from = env->toplevel()->core()->atomToInt32(p_fromIndex);
    return arrayClassOf(env->toplevel())->_lastIndexOf(self->toAtom(), p_searchElement, from);
}

bool Array_every(ArrayObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv* env)
{
    // The callback and thisObject go on unchecked. The shared iteration handles a null callback
    // and refuses a bound method with a foreign receiver.
    return arrayClassOf(env->toplevel())->_every(self->toAtom(), p_callback, p_thisObject);
}

ArrayObject* Array_filter(ArrayObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv* env)
{
    return arrayClassOf(env->toplevel())->_filter(self->toAtom(), p_callback, p_thisObject);
}

void Array_forEach(ArrayObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv* env)
{
    arrayClassOf(env->toplevel())->_forEach(self->toAtom(), p_callback, p_thisObject);
}

ArrayObject* Array_map(ArrayObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv* env)
{
    return arrayClassOf(env->toplevel())->_map(self->toAtom(), p_callback, p_thisObject);
}

bool Array_some(ArrayObject* self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv* env)
{
    return arrayClassOf(env->toplevel())->_some(self->toAtom(), p_callback, p_thisObject);
}

// --- The functions on Array.prototype ------------------------------------------

String* Array_cinit_join(Atom self, Atom p_sep, MethodEnv* env)
{
    // The receiver stays untyped, so join works on any object with a length, unlike toString
    // below, which demands an Array.
    return stringResult(env->toplevel()->core(), callStatic(env, Dispatch::class_join_, self, p_sep));
}

Atom Array_cinit_pop(Atom self, MethodEnv* env)
{
    return callStatic(env, Dispatch::class_pop_, self);
}

String* Array_cinit_toString(Atom self, MethodEnv* env)
{
    // Coercing first makes a receiver of another type fail before anything is read from it. The
    // join then runs on the coerced value with a fixed comma.
    const Atom array = asArray(env, self);
    TvmCore* core = env->toplevel()->core();
    return stringResult(
        core, callStatic(env, Dispatch::class_join_, array, core->internStringLatin1(",")->toAtom()));
}

String* Array_cinit_toLocaleString(Atom self, MethodEnv* env)
{
    const Atom array = asArray(env, self);
    Toplevel* toplevel = env->toplevel();
    TvmCore* core = toplevel->core();
    // The length is fixed here although toLocaleString may run script that changes the array.
    // Later elements are read afresh on each pass.
    const uint32_t n = lengthOf(toplevel, array);
    Atom result = core->internStringLatin1("")->toAtom();
    const Atom comma = core->internStringLatin1(",")->toAtom();
    for (uint32_t i = 0; i < n; ++i) {
        const Atom x = getIndexed(toplevel, array, i);
        // Null and undefined have no method to call, so they add empty text while the comma after
        // them stays.
        if (!atomIsNullOrUndefined(x))
            result = core->atomToString(aotAdd(core, result, callToLocaleString(toplevel, x)))->toAtom();
        if (i + 1 < n)
            result = core->atomToString(aotAdd(core, result, comma))->toAtom();
    }
    return core->atomToString(result);
}

uint32_t Array_cinit_push(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    Toplevel* toplevel = env->toplevel();
    const uint32_t n = lengthOf(toplevel, self);
    // The index is a double, so it can pass 2^32 - 1: with a length of 4294967295, the first value
    // is stored at that index and the second under the name 4294967296.
    for (uint32_t i = 0; i < argc; ++i)
        setIndexed(toplevel, self, double(n) + double(i), argv[i]);
    const double length = double(n) + double(argc);
    // Length is written after the elements, and also when there are no arguments, which gives a
    // receiver that had none a length of 0.
    setLength(toplevel, self, length);
    // The object keeps the full length while the returned count wraps: 4294967295 plus two values
    // stores 4294967297 and returns 1.
    return toUint32(uint64_t(n) + argc);
}

Atom Array_cinit_reverse(Atom self, MethodEnv* env)
{
    return callStatic(env, Dispatch::class_reverse_, self);
}

ArrayObject* Array_cinit_concat(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    // The static reads its second argument as an Array, so the rest values are wrapped even when
    // there are none.
    return arrayResult(callStatic(env, Dispatch::class_concat_, self, restArray(env, argv, argc)));
}

Atom Array_cinit_shift(Atom self, MethodEnv* env)
{
    return callStatic(env, Dispatch::class_shift_, self);
}

ArrayObject* Array_cinit_slice(Atom self, Atom p_A, Atom p_B, MethodEnv* env)
{
    TvmCore* core = env->toplevel()->core();
    // Both bounds are converted before the call, A before B, so any script run by the conversions
    // happens in that order and ahead of the length read in _slice.
    const Atom a = core->doubleToAtom(core->atomToNumber(p_A));
    const Atom b = core->doubleToAtom(core->atomToNumber(p_B));
    return arrayResult(callStatic(env, Dispatch::class_slice_, self, a, b));
}

uint32_t Array_cinit_unshift(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    // An Array goes to the static, which refuses other receivers. The steps below must therefore
    // handle the rest.
    if (arrayClass(env)->isInstance(self)) {
        const Atom r = callStatic(env, Dispatch::class_unshift_, self, restArray(env, argv, argc));
        return uint32_t(env->toplevel()->core()->atomToInt32(r));
    }
    // Any other object: move the elements up by the count from the top
    // down (absent ones stay absent), then store the new ones in front.
    Toplevel* toplevel = env->toplevel();
    const uint32_t len = lengthOf(toplevel, self);
    const double c = argc;
    // With length 3 and two new values, 2 moves to 4, 1 to 3 and 0 to 2. Going upward would
    // overwrite element 2 before it had been moved.
    for (uint32_t k = len; k > 0; --k) {
        const double from = double(k) - 1;
        // Testing presence first keeps holes as holes. A plain read would give undefined and the
        // store would turn the gap into a real element, while without the delete an old value
        // would remain at the target.
        if (hasIndexed(toplevel, self, from))
            setIndexed(toplevel, self, c + from, getIndexed(toplevel, self, from));
        else
            deleteIndexed(toplevel, self, c + from);
    }
    for (uint32_t i = 0; i < argc; ++i)
        setIndexed(toplevel, self, i, argv[i]);
    // The sum is a double and so is stored unwrapped, while the returned count is reduced to 32
    // bits.
    setLength(toplevel, self, double(len) + c);
    return toUint32(uint64_t(len) + argc);
}

Atom Array_cinit_splice(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    // This case must be answered here, since _splice returns null for an empty argument list.
    if (argc == 0)
        return kUndefinedAtom;
    return callStatic(env, Dispatch::class_splice_, self, restArray(env, argv, argc));
}

Atom Array_cinit_sort(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return callStatic(env, Dispatch::class_sort_, self, restArray(env, argv, argc));
}

Atom Array_cinit_sortOn(Atom self, Atom p_names, Atom p_options, const Atom*, uint32_t, MethodEnv* env)
{
    return callStatic(env, Dispatch::class_sortOn_, self, p_names, p_options);
}

int32_t Array_cinit_indexOf(Atom self, Atom p_searchElement, Atom p_fromIndex, MethodEnv* env)
{
    TvmCore* core = env->toplevel()->core();
    // The start is reduced to an int before it is made an atom, so the static gets the same value
    // that the TX3 method would pass.
    const Atom from = TvmCore::intToAtom(core->atomToInt32(p_fromIndex));
    // The result comes back as an atom. ToInt32 recovers it, the -1 for not found included.
    return core->atomToInt32(callStatic(env, Dispatch::class_indexOf_, self, p_searchElement, from));
}

int32_t Array_cinit_lastIndexOf(Atom self, Atom p_searchElement, Atom p_fromIndex, MethodEnv* env)
{
    TvmCore* core = env->toplevel()->core();
    const Atom from = TvmCore::intToAtom(core->atomToInt32(p_fromIndex));
    return core->atomToInt32(callStatic(env, Dispatch::class_lastIndexOf_, self, p_searchElement, from));
}

bool Array_cinit_every(Atom self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv* env)
{
    // The callback is typed as a function here but travels as an atom, with null kept as null, so
    // every on a missing callback still answers true.
    const Atom r = callStatic(env, Dispatch::class_every_, self, functionAtom(p_callback), p_thisObject);
    return env->toplevel()->core()->atomToBoolean(r);
}

ArrayObject* Array_cinit_filter(Atom self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv* env)
{
    // The static returns a new array even for a null callback, so filter yields an empty Array in
    // that case.
    return arrayResult(
        callStatic(env, Dispatch::class_filter_, self, functionAtom(p_callback), p_thisObject));
}

void Array_cinit_forEach(Atom self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv* env)
{
    // The result is dropped, as the iteration is run just for the callback's effects.
    callStatic(env, Dispatch::class_forEach_, self, functionAtom(p_callback), p_thisObject);
}

ArrayObject* Array_cinit_map(Atom self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv* env)
{
    return arrayResult(callStatic(env, Dispatch::class_map_, self, functionAtom(p_callback), p_thisObject));
}

bool Array_cinit_some(Atom self, FunctionObject* p_callback, Atom p_thisObject, MethodEnv* env)
{
    const Atom r = callStatic(env, Dispatch::class_some_, self, functionAtom(p_callback), p_thisObject);
    // The static's Boolean arrives as an atom and is unwrapped here. For an empty receiver it is
    // false.
    return env->toplevel()->core()->atomToBoolean(r);
}

} // namespace tvmplus
