// runtime/builtins/classes/VectorBodies.cpp: the class initialisers of the
// four vector specialisations and the functions they put on their
// prototypes, written against the generated prototypes.
//
// The four run the same code: VectorPrototype<Kind> holds it once, and Kind
// says what differs with the element type (the class, its dispatch ids and
// how a value argument becomes an element). Each function first makes its
// receiver an instance of the class, as castToThisType does (null and
// undefined give null; anything else but an instance raises TypeError
// 1034); a method then called on a null receiver raises TypeError 1009.
// toString, toLocaleString, pop, reverse, shift and unshift are generated
// forwarders; the rest is here.
#include <cstdint>
#include <limits>

#include "gen/builtin/Vector.h"
#include "gen/builtin/Vector_double.h"
#include "gen/builtin/Vector_int.h"
#include "gen/builtin/Vector_object.h"
#include "gen/builtin/Vector_uint.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Function.h"
#include "runtime/builtins/classes/PrototypeFunctions.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// The element kinds. element(): a value argument as the element type wants
// it (indexOf, lastIndexOf and the prototype push).
struct IntVectorKind {
    using Dispatch = builtinlib::Vector_intDispatch;
    static constexpr uint32_t kClassNumber = builtinlib::classes::Vector_int;
    static Atom element(TvmCore* core, Atom v) { return TvmCore::intToAtom(core->atomToInt32(v)); }
};

struct UIntVectorKind {
    using Dispatch = builtinlib::Vector_uintDispatch;
    static constexpr uint32_t kClassNumber = builtinlib::classes::Vector_uint;
    static Atom element(TvmCore* core, Atom v) { return TvmCore::uintToAtom(uint32_t(core->atomToInt32(v))); }
};

struct DoubleVectorKind {
    using Dispatch = builtinlib::Vector_doubleDispatch;
    static constexpr uint32_t kClassNumber = builtinlib::classes::Vector_double;
    static Atom element(TvmCore* core, Atom v) { return core->doubleToAtom(core->atomToNumber(v)); }
};

// Object vectors take values as they are (the vector's store coerces them
// to its element type); indexOf looks for null where undefined is given.
struct ObjectVectorKind {
    using Dispatch = builtinlib::Vector_objectDispatch;
    static constexpr uint32_t kClassNumber = builtinlib::classes::Vector_object;
    static Atom element(TvmCore*, Atom v) { return v == kUndefinedAtom ? kNullObjectAtom : v; }
};

template <class Kind>
class VectorPrototype {
public:
    using Dispatch = typename Kind::Dispatch;

    static uint32_t push(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
    {
        Call c(env, self);
        if (c.core()->atomToBoolean(c.method(Dispatch::fixed_get)))
            c.toplevel->throwRangeError(1126);
        const uint32_t length = uint32_t(c.core()->atomToInt32(c.method(Dispatch::length_get)));
        // Each store appends one element; a conversion that throws leaves
        // the earlier values appended.
        for (uint32_t i = 0; i < argc; ++i)
            c.vector->setUintProperty(length + i, Kind::element(c.core(), argv[i]));
        const uint32_t newLength = length + argc;
        c.method(Dispatch::length_set, TvmCore::uintToAtom(newLength));
        return newLength;
    }

    static String* join(Atom self, Atom separator, MethodEnv* env)
    {
        Call c(env, self);
        String* text = separator == kUndefinedAtom ? c.core()->internStringLatin1(",")
                                                    : c.core()->atomToString(separator);
        return c.core()->atomToString(c.method(Dispatch::join, text->toAtom()));
    }

    static Atom concat(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
    {
        Call c(env, self);
        return c.method(Dispatch::concat_, newArgumentArray(env, argv, argc)->toAtom());
    }

    static bool every(Atom self, Atom callback, Atom thisObject, MethodEnv* env)
    {
        Call c(env, self);
        return c.core()->atomToBoolean(c.iterate(Dispatch::class_every_, callback, thisObject));
    }

    static Atom filter(Atom self, Atom callback, Atom thisObject, MethodEnv* env)
    {
        Call c(env, self);
        const Atom f = c.function(callback);
        return c.method(Dispatch::filter_, f, objectOrNull(thisObject));
    }

    static void forEach(Atom self, Atom callback, Atom thisObject, MethodEnv* env)
    {
        Call c(env, self);
        c.iterate(Dispatch::class_forEach_, callback, thisObject);
    }

    static double indexOf(Atom self, Atom value, Atom fromIndex, MethodEnv* env)
    {
        Call c(env, self);
        const Atom element = Kind::element(c.core(), value);
        const Atom from = c.core()->doubleToAtom(c.core()->atomToNumber(fromIndex));
        return c.core()->atomToNumber(c.method(Dispatch::indexOf, element, from));
    }

    static double lastIndexOf(Atom self, Atom value, Atom fromIndex, MethodEnv* env)
    {
        Call c(env, self);
        const Atom element = Kind::element(c.core(), value);
        // No start given: from the end (infinity clamps to the length).
        const double start = fromIndex == kUndefinedAtom ? std::numeric_limits<double>::infinity()
                                                         : c.core()->atomToNumber(fromIndex);
        return c.core()->atomToNumber(c.method(Dispatch::lastIndexOf, element, c.core()->doubleToAtom(start)));
    }

    // The mapped vector always (the method map answers it only for newer
    // content).
    static Atom map(Atom self, Atom callback, Atom thisObject, MethodEnv* env)
    {
        Call c(env, self);
        const Atom f = c.function(callback);
        return c.method(Dispatch::map_, f, objectOrNull(thisObject));
    }

    static Atom slice(Atom self, Atom start, Atom end, MethodEnv* env)
    {
        Call c(env, self);
        const double a = start == kUndefinedAtom ? 0 : c.core()->atomToNumber(start);
        const double b = end == kUndefinedAtom ? 2147483647.0 : c.core()->atomToNumber(end);
        return c.method(Dispatch::slice_, c.core()->doubleToAtom(a), c.core()->doubleToAtom(b));
    }

    static bool some(Atom self, Atom callback, Atom thisObject, MethodEnv* env)
    {
        Call c(env, self);
        return c.core()->atomToBoolean(c.iterate(Dispatch::class_some_, callback, thisObject));
    }

    static Atom sort(Atom self, Atom sortBehavior, MethodEnv* env)
    {
        Call c(env, self);
        const Atom arguments = newArgumentArray(env, &sortBehavior, 1)->toAtom();
        return callByDispatchId(c.toplevel, c.cls, Dispatch::class_sort_, c.vectorAtom(), arguments);
    }

    static Atom splice(Atom self, Atom start, Atom deleteCount, const Atom* argv, uint32_t argc, MethodEnv* env)
    {
        Call c(env, self);
        const Atom a = c.core()->doubleToAtom(c.core()->atomToNumber(start));
        const Atom d = c.core()->doubleToAtom(c.core()->atomToNumber(deleteCount));
        const Atom items = newArgumentArray(env, argv, argc)->toAtom();
        return c.method(Dispatch::splice_, a, d, items);
    }

private:
    // null and undefined give null; other values are passed on.
    static Atom objectOrNull(Atom v) { return atomIsNullOrUndefined(v) ? kNullObjectAtom : v; }

    // One call of a prototype function: the class and the receiver made an
    // instance of it (null when the receiver was null or undefined).
    struct Call {
        Call(MethodEnv* env, Atom self)
            : toplevel(env->toplevel()), cls(toplevel->builtinClass(Kind::kClassNumber))
        {
            const Atom v = ClassClosure::coerceToType(toplevel, self, cls->instanceTraits());
            vector = atomIsObject(v) ? atomPointer<ScriptObject>(v) : nullptr;
        }
        TvmCore* core() const { return toplevel->core(); }
        Atom vectorAtom() const { return vector ? vector->toAtom() : kNullObjectAtom; }

        // A method of the vector; TypeError 1009 on a null receiver.
        template <class... Args>
        Atom method(uint32_t dispatchId, Args... args)
        {
            return callByDispatchId(toplevel, vector, dispatchId, args...);
        }

        // The callback coerced to Function (TypeError 1034; null passes).
        Atom function(Atom callback)
        {
            return ClassClosure::coerceToType(
                toplevel, callback, builtinlib::Function_class<ClassClosure>(toplevel)->instanceTraits());
        }

        // The class's generic every, forEach or some over the vector.
        Atom iterate(uint32_t dispatchId, Atom callback, Atom thisObject)
        {
            const Atom f = function(callback);
            return callByDispatchId(toplevel, cls, dispatchId, vectorAtom(), f, objectOrNull(thisObject));
        }

        Toplevel* toplevel;
        ClassClosure* cls;
        ScriptObject* vector = nullptr;
    };
};

// The 19 functions of each prototype, in the order they are set.
constexpr PrototypeFunction kObjectVectorPrototype[] = {
    {"push", builtinlib::kClosure_Vector_object_cinit_push},
    {"toString", builtinlib::kClosure_Vector_object_cinit_toString},
    {"toLocaleString", builtinlib::kClosure_Vector_object_cinit_toLocaleString},
    {"join", builtinlib::kClosure_Vector_object_cinit_join},
    {"concat", builtinlib::kClosure_Vector_object_cinit_concat},
    {"every", builtinlib::kClosure_Vector_object_cinit_every},
    {"filter", builtinlib::kClosure_Vector_object_cinit_filter},
    {"forEach", builtinlib::kClosure_Vector_object_cinit_forEach},
    {"indexOf", builtinlib::kClosure_Vector_object_cinit_indexOf},
    {"lastIndexOf", builtinlib::kClosure_Vector_object_cinit_lastIndexOf},
    {"map", builtinlib::kClosure_Vector_object_cinit_map},
    {"pop", builtinlib::kClosure_Vector_object_cinit_pop},
    {"reverse", builtinlib::kClosure_Vector_object_cinit_reverse},
    {"shift", builtinlib::kClosure_Vector_object_cinit_shift},
    {"slice", builtinlib::kClosure_Vector_object_cinit_slice},
    {"some", builtinlib::kClosure_Vector_object_cinit_some},
    {"sort", builtinlib::kClosure_Vector_object_cinit_sort},
    {"splice", builtinlib::kClosure_Vector_object_cinit_splice},
    {"unshift", builtinlib::kClosure_Vector_object_cinit_unshift},
};

constexpr PrototypeFunction kIntVectorPrototype[] = {
    {"push", builtinlib::kClosure_Vector_int_cinit_push},
    {"toString", builtinlib::kClosure_Vector_int_cinit_toString},
    {"toLocaleString", builtinlib::kClosure_Vector_int_cinit_toLocaleString},
    {"join", builtinlib::kClosure_Vector_int_cinit_join},
    {"concat", builtinlib::kClosure_Vector_int_cinit_concat},
    {"every", builtinlib::kClosure_Vector_int_cinit_every},
    {"filter", builtinlib::kClosure_Vector_int_cinit_filter},
    {"forEach", builtinlib::kClosure_Vector_int_cinit_forEach},
    {"indexOf", builtinlib::kClosure_Vector_int_cinit_indexOf},
    {"lastIndexOf", builtinlib::kClosure_Vector_int_cinit_lastIndexOf},
    {"map", builtinlib::kClosure_Vector_int_cinit_map},
    {"pop", builtinlib::kClosure_Vector_int_cinit_pop},
    {"reverse", builtinlib::kClosure_Vector_int_cinit_reverse},
    {"shift", builtinlib::kClosure_Vector_int_cinit_shift},
    {"slice", builtinlib::kClosure_Vector_int_cinit_slice},
    {"some", builtinlib::kClosure_Vector_int_cinit_some},
    {"sort", builtinlib::kClosure_Vector_int_cinit_sort},
    {"splice", builtinlib::kClosure_Vector_int_cinit_splice},
    {"unshift", builtinlib::kClosure_Vector_int_cinit_unshift},
};

constexpr PrototypeFunction kUIntVectorPrototype[] = {
    {"push", builtinlib::kClosure_Vector_uint_cinit_push},
    {"toString", builtinlib::kClosure_Vector_uint_cinit_toString},
    {"toLocaleString", builtinlib::kClosure_Vector_uint_cinit_toLocaleString},
    {"join", builtinlib::kClosure_Vector_uint_cinit_join},
    {"concat", builtinlib::kClosure_Vector_uint_cinit_concat},
    {"every", builtinlib::kClosure_Vector_uint_cinit_every},
    {"filter", builtinlib::kClosure_Vector_uint_cinit_filter},
    {"forEach", builtinlib::kClosure_Vector_uint_cinit_forEach},
    {"indexOf", builtinlib::kClosure_Vector_uint_cinit_indexOf},
    {"lastIndexOf", builtinlib::kClosure_Vector_uint_cinit_lastIndexOf},
    {"map", builtinlib::kClosure_Vector_uint_cinit_map},
    {"pop", builtinlib::kClosure_Vector_uint_cinit_pop},
    {"reverse", builtinlib::kClosure_Vector_uint_cinit_reverse},
    {"shift", builtinlib::kClosure_Vector_uint_cinit_shift},
    {"slice", builtinlib::kClosure_Vector_uint_cinit_slice},
    {"some", builtinlib::kClosure_Vector_uint_cinit_some},
    {"sort", builtinlib::kClosure_Vector_uint_cinit_sort},
    {"splice", builtinlib::kClosure_Vector_uint_cinit_splice},
    {"unshift", builtinlib::kClosure_Vector_uint_cinit_unshift},
};

constexpr PrototypeFunction kDoubleVectorPrototype[] = {
    {"push", builtinlib::kClosure_Vector_double_cinit_push},
    {"toString", builtinlib::kClosure_Vector_double_cinit_toString},
    {"toLocaleString", builtinlib::kClosure_Vector_double_cinit_toLocaleString},
    {"join", builtinlib::kClosure_Vector_double_cinit_join},
    {"concat", builtinlib::kClosure_Vector_double_cinit_concat},
    {"every", builtinlib::kClosure_Vector_double_cinit_every},
    {"filter", builtinlib::kClosure_Vector_double_cinit_filter},
    {"forEach", builtinlib::kClosure_Vector_double_cinit_forEach},
    {"indexOf", builtinlib::kClosure_Vector_double_cinit_indexOf},
    {"lastIndexOf", builtinlib::kClosure_Vector_double_cinit_lastIndexOf},
    {"map", builtinlib::kClosure_Vector_double_cinit_map},
    {"pop", builtinlib::kClosure_Vector_double_cinit_pop},
    {"reverse", builtinlib::kClosure_Vector_double_cinit_reverse},
    {"shift", builtinlib::kClosure_Vector_double_cinit_shift},
    {"slice", builtinlib::kClosure_Vector_double_cinit_slice},
    {"some", builtinlib::kClosure_Vector_double_cinit_some},
    {"sort", builtinlib::kClosure_Vector_double_cinit_sort},
    {"splice", builtinlib::kClosure_Vector_double_cinit_splice},
    {"unshift", builtinlib::kClosure_Vector_double_cinit_unshift},
};

} // namespace

// The generic Vector's class initialiser does nothing and is not declared.

// ---- Vector$object

void Vector_object_cinit(ObjectVectorClass* self, MethodEnv* env)
{
    installPrototypeFunctions(self, env, kObjectVectorPrototype);
}

uint32_t Vector_object_cinit_push(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return VectorPrototype<ObjectVectorKind>::push(self, argv, argc, env);
}

String* Vector_object_cinit_join(Atom self, Atom p_separator, MethodEnv* env)
{
    return VectorPrototype<ObjectVectorKind>::join(self, p_separator, env);
}

Atom Vector_object_cinit_concat(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return VectorPrototype<ObjectVectorKind>::concat(self, argv, argc, env);
}

bool Vector_object_cinit_every(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<ObjectVectorKind>::every(self, p_callback, p_thisObject, env);
}

Atom Vector_object_cinit_filter(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<ObjectVectorKind>::filter(self, p_callback, p_thisObject, env);
}

void Vector_object_cinit_forEach(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    VectorPrototype<ObjectVectorKind>::forEach(self, p_callback, p_thisObject, env);
}

double Vector_object_cinit_indexOf(Atom self, Atom p_value, Atom p_fromIndex, MethodEnv* env)
{
    return VectorPrototype<ObjectVectorKind>::indexOf(self, p_value, p_fromIndex, env);
}

double Vector_object_cinit_lastIndexOf(Atom self, Atom p_value, Atom p_fromIndex, MethodEnv* env)
{
    return VectorPrototype<ObjectVectorKind>::lastIndexOf(self, p_value, p_fromIndex, env);
}

Atom Vector_object_cinit_map(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<ObjectVectorKind>::map(self, p_callback, p_thisObject, env);
}

Atom Vector_object_cinit_slice(Atom self, Atom p_start, Atom p_end, MethodEnv* env)
{
    return VectorPrototype<ObjectVectorKind>::slice(self, p_start, p_end, env);
}

bool Vector_object_cinit_some(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<ObjectVectorKind>::some(self, p_callback, p_thisObject, env);
}

Atom Vector_object_cinit_sort(Atom self, Atom p_sortBehavior, MethodEnv* env)
{
    return VectorPrototype<ObjectVectorKind>::sort(self, p_sortBehavior, env);
}

Atom Vector_object_cinit_splice(Atom self, Atom p_start, Atom p_deleteCount, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return VectorPrototype<ObjectVectorKind>::splice(self, p_start, p_deleteCount, argv, argc, env);
}

// ---- Vector$int

void Vector_int_cinit(IntVectorClass* self, MethodEnv* env)
{
    installPrototypeFunctions(self, env, kIntVectorPrototype);
}

uint32_t Vector_int_cinit_push(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return VectorPrototype<IntVectorKind>::push(self, argv, argc, env);
}

String* Vector_int_cinit_join(Atom self, Atom p_separator, MethodEnv* env)
{
    return VectorPrototype<IntVectorKind>::join(self, p_separator, env);
}

Atom Vector_int_cinit_concat(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return VectorPrototype<IntVectorKind>::concat(self, argv, argc, env);
}

bool Vector_int_cinit_every(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<IntVectorKind>::every(self, p_callback, p_thisObject, env);
}

Atom Vector_int_cinit_filter(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<IntVectorKind>::filter(self, p_callback, p_thisObject, env);
}

void Vector_int_cinit_forEach(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    VectorPrototype<IntVectorKind>::forEach(self, p_callback, p_thisObject, env);
}

double Vector_int_cinit_indexOf(Atom self, Atom p_value, Atom p_fromIndex, MethodEnv* env)
{
    return VectorPrototype<IntVectorKind>::indexOf(self, p_value, p_fromIndex, env);
}

double Vector_int_cinit_lastIndexOf(Atom self, Atom p_value, Atom p_fromIndex, MethodEnv* env)
{
    return VectorPrototype<IntVectorKind>::lastIndexOf(self, p_value, p_fromIndex, env);
}

Atom Vector_int_cinit_map(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<IntVectorKind>::map(self, p_callback, p_thisObject, env);
}

Atom Vector_int_cinit_slice(Atom self, Atom p_start, Atom p_end, MethodEnv* env)
{
    return VectorPrototype<IntVectorKind>::slice(self, p_start, p_end, env);
}

bool Vector_int_cinit_some(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<IntVectorKind>::some(self, p_callback, p_thisObject, env);
}

Atom Vector_int_cinit_sort(Atom self, Atom p_sortBehavior, MethodEnv* env)
{
    return VectorPrototype<IntVectorKind>::sort(self, p_sortBehavior, env);
}

Atom Vector_int_cinit_splice(Atom self, Atom p_start, Atom p_deleteCount, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return VectorPrototype<IntVectorKind>::splice(self, p_start, p_deleteCount, argv, argc, env);
}

// ---- Vector$uint

void Vector_uint_cinit(UIntVectorClass* self, MethodEnv* env)
{
    installPrototypeFunctions(self, env, kUIntVectorPrototype);
}

uint32_t Vector_uint_cinit_push(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return VectorPrototype<UIntVectorKind>::push(self, argv, argc, env);
}

String* Vector_uint_cinit_join(Atom self, Atom p_separator, MethodEnv* env)
{
    return VectorPrototype<UIntVectorKind>::join(self, p_separator, env);
}

Atom Vector_uint_cinit_concat(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return VectorPrototype<UIntVectorKind>::concat(self, argv, argc, env);
}

bool Vector_uint_cinit_every(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<UIntVectorKind>::every(self, p_callback, p_thisObject, env);
}

Atom Vector_uint_cinit_filter(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<UIntVectorKind>::filter(self, p_callback, p_thisObject, env);
}

void Vector_uint_cinit_forEach(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    VectorPrototype<UIntVectorKind>::forEach(self, p_callback, p_thisObject, env);
}

double Vector_uint_cinit_indexOf(Atom self, Atom p_value, Atom p_fromIndex, MethodEnv* env)
{
    return VectorPrototype<UIntVectorKind>::indexOf(self, p_value, p_fromIndex, env);
}

double Vector_uint_cinit_lastIndexOf(Atom self, Atom p_value, Atom p_fromIndex, MethodEnv* env)
{
    return VectorPrototype<UIntVectorKind>::lastIndexOf(self, p_value, p_fromIndex, env);
}

Atom Vector_uint_cinit_map(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<UIntVectorKind>::map(self, p_callback, p_thisObject, env);
}

Atom Vector_uint_cinit_slice(Atom self, Atom p_start, Atom p_end, MethodEnv* env)
{
    return VectorPrototype<UIntVectorKind>::slice(self, p_start, p_end, env);
}

bool Vector_uint_cinit_some(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<UIntVectorKind>::some(self, p_callback, p_thisObject, env);
}

Atom Vector_uint_cinit_sort(Atom self, Atom p_sortBehavior, MethodEnv* env)
{
    return VectorPrototype<UIntVectorKind>::sort(self, p_sortBehavior, env);
}

Atom Vector_uint_cinit_splice(Atom self, Atom p_start, Atom p_deleteCount, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return VectorPrototype<UIntVectorKind>::splice(self, p_start, p_deleteCount, argv, argc, env);
}

// ---- Vector$double

void Vector_double_cinit(DoubleVectorClass* self, MethodEnv* env)
{
    installPrototypeFunctions(self, env, kDoubleVectorPrototype);
}

uint32_t Vector_double_cinit_push(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return VectorPrototype<DoubleVectorKind>::push(self, argv, argc, env);
}

String* Vector_double_cinit_join(Atom self, Atom p_separator, MethodEnv* env)
{
    return VectorPrototype<DoubleVectorKind>::join(self, p_separator, env);
}

Atom Vector_double_cinit_concat(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return VectorPrototype<DoubleVectorKind>::concat(self, argv, argc, env);
}

bool Vector_double_cinit_every(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<DoubleVectorKind>::every(self, p_callback, p_thisObject, env);
}

Atom Vector_double_cinit_filter(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<DoubleVectorKind>::filter(self, p_callback, p_thisObject, env);
}

void Vector_double_cinit_forEach(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    VectorPrototype<DoubleVectorKind>::forEach(self, p_callback, p_thisObject, env);
}

double Vector_double_cinit_indexOf(Atom self, Atom p_value, Atom p_fromIndex, MethodEnv* env)
{
    return VectorPrototype<DoubleVectorKind>::indexOf(self, p_value, p_fromIndex, env);
}

double Vector_double_cinit_lastIndexOf(Atom self, Atom p_value, Atom p_fromIndex, MethodEnv* env)
{
    return VectorPrototype<DoubleVectorKind>::lastIndexOf(self, p_value, p_fromIndex, env);
}

Atom Vector_double_cinit_map(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<DoubleVectorKind>::map(self, p_callback, p_thisObject, env);
}

Atom Vector_double_cinit_slice(Atom self, Atom p_start, Atom p_end, MethodEnv* env)
{
    return VectorPrototype<DoubleVectorKind>::slice(self, p_start, p_end, env);
}

bool Vector_double_cinit_some(Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return VectorPrototype<DoubleVectorKind>::some(self, p_callback, p_thisObject, env);
}

Atom Vector_double_cinit_sort(Atom self, Atom p_sortBehavior, MethodEnv* env)
{
    return VectorPrototype<DoubleVectorKind>::sort(self, p_sortBehavior, env);
}

Atom Vector_double_cinit_splice(Atom self, Atom p_start, Atom p_deleteCount, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return VectorPrototype<DoubleVectorKind>::splice(self, p_start, p_deleteCount, argv, argc, env);
}

} // namespace tvmplus
