// runtime/builtins/classes/NumberBodies.cpp: the class initialisers of
// Number, int and uint, the prototype functions they install, and the
// native that gives Number.MIN_VALUE.
#include <cstdint>
#include <cstring>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Number.h"
#include "gen/builtin/int.h"
#include "gen/builtin/uint.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/ValuePrototypeSupport.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

using namespace builtinlib;

namespace {

// The smallest positive denormal, kept in memory so that the processor's
// own reading decides whether denormals survive (flushed to zero they do
// not, and MIN_VALUE falls back to the smallest normal).
volatile uint64_t g_smallestDenormalBits = 1;

// One numeric class's prototype: the class its valueOf accepts, the class
// its toString accepts (uint's toString accepts any Number), and the
// dotted names its receiver errors carry.
struct NumericPrototype {
    uint32_t valueOfClass;
    uint32_t toStringClass;
    const char* toStringName;
    const char* valueOfName;
};

constexpr NumericPrototype kNumberPrototype = { builtinlib::classes::Number, builtinlib::classes::Number,
    "Number.prototype.toString", "Number.prototype.valueOf" };
constexpr NumericPrototype kIntPrototype = { builtinlib::classes::int_, builtinlib::classes::int_,
    "int.prototype.toString", "int.prototype.valueOf" };
constexpr NumericPrototype kUIntPrototype = { builtinlib::classes::uint, builtinlib::classes::Number,
    "uint.prototype.toString", "uint.prototype.valueOf" };

ClassClosure* classOf(MethodEnv* env, uint32_t classNumber)
{
    ClassClosure* cls = toplevelOf(env)->builtinClass(classNumber);
    // The numeric classes exist before any of their functions can run.
    if (!cls)
        abort();
    return cls;
}

String* stringResult(TvmCore* core, Atom result)
{
    return atomIsString(result) ? atomPointer<String>(result) : core->atomToString(result);
}

// The opening of every numeric prototype toString and valueOf: false for
// ownClass's prototype itself (the caller answers its fixed value), true
// for an instance of acceptedClass; TypeError 1004 naming the function for
// anything else.
bool checkReceiver(MethodEnv* env, Atom self, uint32_t ownClass, uint32_t acceptedClass, const char* name)
{
    if (isOwnPrototype(classOf(env, ownClass), self))
        return false;
    if (!classOf(env, acceptedClass)->isInstance(self))
        throwIncompatibleReceiver(toplevelOf(env), name);
    return true;
}

Atom valueOf(MethodEnv* env, Atom self, const NumericPrototype& p)
{
    if (!checkReceiver(env, self, p.valueOfClass, p.valueOfClass, p.valueOfName))
        return intToAtom(0);
    return self;
}

// int's and uint's toString: the value (already a Number, so converting it
// by calling Number changes nothing) through Number's TX3 toString.
String* integerToString(MethodEnv* env, Atom self, Atom radix, const NumericPrototype& p)
{
    TvmCore* core = toplevelOf(env)->core();
    if (!checkReceiver(env, self, p.valueOfClass, p.toStringClass, p.toStringName))
        return core->constant(ConstantString::zero);
    ClassClosure* number = classOf(env, builtinlib::classes::Number);
    return stringResult(core, callByDispatchId(number->ivtable(), NumberDispatch::toString, self, radix));
}

} // namespace

double NumberClass::_minValue()
{
    const uint64_t bits = g_smallestDenormalBits;
    double denormal;
    std::memcpy(&denormal, &bits, sizeof denormal);
    return denormal != 0.0 ? denormal : 2.2250738585072014e-308;
}

void Number_cinit(NumberClass* self, MethodEnv* env)
{
    NumberClassSlotsAccess<> slots(self);
    // The other constants are declared values, stored before this runs;
    // MIN_VALUE depends on the processor.
    slots.setMIN_VALUE(self->_minValue());
    Number_installFunctions(self, env);
}

String* Number_cinit_toString(Atom self, Atom p_radix, MethodEnv* env)
{
    Toplevel* toplevel = toplevelOf(env);
    TvmCore* core = toplevel->core();
    if (!checkReceiver(env, self, builtinlib::classes::Number, builtinlib::classes::Number,
            kNumberPrototype.toStringName))
        return core->constant(ConstantString::zero);
    ClassClosure* number = classOf(env, builtinlib::classes::Number);
    const int32_t radix = core->atomToInt32(p_radix);
    return stringResult(core,
        callByDispatchId(toplevel, number, NumberDispatch::class_numberToString_, self, intToAtom(radix)));
}

Atom Number_cinit_valueOf(Atom self, MethodEnv* env)
{
    return valueOf(env, self, kNumberPrototype);
}

void int_cinit(IntClass* self, MethodEnv* env)
{
    // toString is a named function expression; the declared functions follow it.
    ScriptObject* toString
        = newNamedClosure(env, newActivationOf(env), kClosure_int_cinit_toString, "toString");
    setPrototypeFunction(self, "toString", toString);
    setPrototypeFunction(self, "toLocaleString", toString);
    int_installFunctions(self, env);
}

String* int_cinit_toString(Atom self, Atom p_radix, MethodEnv* env)
{
    return integerToString(env, self, p_radix, kIntPrototype);
}

Atom int_cinit_valueOf(Atom self, MethodEnv* env)
{
    return valueOf(env, self, kIntPrototype);
}

void uint_cinit(UIntClass* self, MethodEnv* env)
{
    // toString is a named function expression; the declared functions follow it.
    ScriptObject* toString
        = newNamedClosure(env, newActivationOf(env), kClosure_uint_cinit_toString, "toString");
    setPrototypeFunction(self, "toString", toString);
    setPrototypeFunction(self, "toLocaleString", toString);
    uint_installFunctions(self, env);
}

String* uint_cinit_toString(Atom self, Atom p_radix, MethodEnv* env)
{
    return integerToString(env, self, p_radix, kUIntPrototype);
}

Atom uint_cinit_valueOf(Atom self, MethodEnv* env)
{
    return valueOf(env, self, kUIntPrototype);
}

} // namespace tvmplus
