// runtime/builtins/classes/VectorBodies.cpp: the functions the generated
// class initialisers of the four vector specialisations put on their
// prototypes, each one body shared by the four classes.
//
// The four run the same code: VectorPrototype<Kind> holds it once, and Kind
// says what differs with the element type (the class, its dispatch ids and
// how a value argument becomes an element). Each function first makes its
// receiver an instance of the class, as castToThisType does (null and
// undefined give null; anything else but an instance raises TypeError
// 1034); a method then called on a null receiver raises TypeError 1009.
// toString, toLocaleString, pop, reverse and shift are generated
// forwarders; the rest is here.
#include <cstdint>
#include <limits>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Function.h"
#include "gen/builtin/Vector.h"
#include "gen/builtin/Vector_double.h"
#include "gen/builtin/Vector_int.h"
#include "gen/builtin/Vector_object.h"
#include "gen/builtin/Vector_uint.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/PrototypeFunctions.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ObjectCreators.h"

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

template <class Kind> class VectorPrototype {
public:
    using Dispatch = typename Kind::Dispatch;

    static uint32_t push(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
    {
        Call c(env, self);
        if (c.core()->atomToBoolean(c.method(Dispatch::fixed_get)))
            c.toplevel->throwRangeError(errors::kError1126);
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
        return c.core()->atomToNumber(
            c.method(Dispatch::lastIndexOf, element, c.core()->doubleToAtom(start)));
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

    static Atom splice(
        Atom self, Atom start, Atom deleteCount, const Atom* argv, uint32_t argc, MethodEnv* env)
    {
        Call c(env, self);
        const Atom a = c.core()->doubleToAtom(c.core()->atomToNumber(start));
        const Atom d = c.core()->doubleToAtom(c.core()->atomToNumber(deleteCount));
        const Atom items = newArgumentArray(env, argv, argc)->toAtom();
        return c.method(Dispatch::splice_, a, d, items);
    }

    // The vector's TX3 unshift read as a method value (a closure bound to
    // the vector) and called through Function's apply with the values as
    // an Array.
    static Atom unshift(Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
    {
        Call c(env, self);
        if (!c.vector)
            c.toplevel->throwTypeError(errors::kError1009);
        MethodEnv* method = c.vector->vtable()->methodEnv(Dispatch::unshift);
        const Atom closure = ObjectCreators::current()->makeMethodClosure(method, c.vectorAtom());
        if (!atomIsObject(closure) || atomIsNull(closure))
            c.toplevel->throwTypeError(errors::kError1009);
        const Atom values = newArgumentArray(env, argv, argc)->toAtom();
        return atomPointer<FunctionObject>(closure)->apply(c.vectorAtom(), values);
    }

private:
    // null and undefined give null; other values are passed on.
    static Atom objectOrNull(Atom v) { return atomIsNullOrUndefined(v) ? kNullObjectAtom : v; }

    // One call of a prototype function: the class and the receiver made an
    // instance of it (null when the receiver was null or undefined).
    struct Call {
        Call(MethodEnv* env, Atom self)
            : toplevel(env->toplevel())
            , cls(toplevel->builtinClass(Kind::kClassNumber))
        {
            const Atom v = ClassClosure::coerceToType(toplevel, self, cls->instanceTraits());
            vector = atomIsObject(v) ? atomPointer<ScriptObject>(v) : nullptr;
        }
        TvmCore* core() const { return toplevel->core(); }
        Atom vectorAtom() const { return vector ? vector->toAtom() : kNullObjectAtom; }

        // A method of the vector; TypeError 1009 on a null receiver.
        template <class... Args> Atom method(uint32_t dispatchId, Args... args)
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

// The prototype of the vector class classIndex: one of the four kinds.
template <class F> auto withKind(uint32_t classIndex, F f)
{
    switch (classIndex) {
    case builtinlib::classes::Vector_int:
        return f(VectorPrototype<IntVectorKind>());
    case builtinlib::classes::Vector_uint:
        return f(VectorPrototype<UIntVectorKind>());
    case builtinlib::classes::Vector_double:
        return f(VectorPrototype<DoubleVectorKind>());
    case builtinlib::classes::Vector_object:
        return f(VectorPrototype<ObjectVectorKind>());
    default:
        // The generated callers pass their own class: another is a fault of
        // the declarations.
        __builtin_trap();
    }
}

} // namespace

// The prototype functions of the four vector classes: one body each,
// shared by the classes (the generated forwarders pass their class).

uint32_t VectorPrototype_push(uint32_t classIndex, Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return withKind(classIndex, [&](auto p) { return p.push(self, argv, argc, env); });
}

String* VectorPrototype_join(uint32_t classIndex, Atom self, Atom p_separator, MethodEnv* env)
{
    return withKind(classIndex, [&](auto p) { return p.join(self, p_separator, env); });
}

Atom VectorPrototype_concat(uint32_t classIndex, Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return withKind(classIndex, [&](auto p) { return p.concat(self, argv, argc, env); });
}

bool VectorPrototype_every(uint32_t classIndex, Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return withKind(classIndex, [&](auto p) { return p.every(self, p_callback, p_thisObject, env); });
}

Atom VectorPrototype_filter(
    uint32_t classIndex, Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return withKind(classIndex, [&](auto p) { return p.filter(self, p_callback, p_thisObject, env); });
}

void VectorPrototype_forEach(
    uint32_t classIndex, Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    withKind(classIndex, [&](auto p) { p.forEach(self, p_callback, p_thisObject, env); });
}

double VectorPrototype_indexOf(uint32_t classIndex, Atom self, Atom p_value, Atom p_fromIndex, MethodEnv* env)
{
    return withKind(classIndex, [&](auto p) { return p.indexOf(self, p_value, p_fromIndex, env); });
}

double VectorPrototype_lastIndexOf(
    uint32_t classIndex, Atom self, Atom p_value, Atom p_fromIndex, MethodEnv* env)
{
    return withKind(classIndex, [&](auto p) { return p.lastIndexOf(self, p_value, p_fromIndex, env); });
}

Atom VectorPrototype_map(uint32_t classIndex, Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return withKind(classIndex, [&](auto p) { return p.map(self, p_callback, p_thisObject, env); });
}

Atom VectorPrototype_slice(uint32_t classIndex, Atom self, Atom p_start, Atom p_end, MethodEnv* env)
{
    return withKind(classIndex, [&](auto p) { return p.slice(self, p_start, p_end, env); });
}

bool VectorPrototype_some(uint32_t classIndex, Atom self, Atom p_callback, Atom p_thisObject, MethodEnv* env)
{
    return withKind(classIndex, [&](auto p) { return p.some(self, p_callback, p_thisObject, env); });
}

Atom VectorPrototype_sort(uint32_t classIndex, Atom self, Atom p_sortBehavior, MethodEnv* env)
{
    return withKind(classIndex, [&](auto p) { return p.sort(self, p_sortBehavior, env); });
}

Atom VectorPrototype_unshift(uint32_t classIndex, Atom self, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return withKind(classIndex, [&](auto p) { return p.unshift(self, argv, argc, env); });
}

Atom VectorPrototype_splice(uint32_t classIndex, Atom self, Atom p_start, Atom p_deleteCount,
    const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return withKind(
        classIndex, [&](auto p) { return p.splice(self, p_start, p_deleteCount, argv, argc, env); });
}

} // namespace tvmplus
