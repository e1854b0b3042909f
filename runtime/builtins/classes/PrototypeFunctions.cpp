// runtime/builtins/classes/PrototypeFunctions.cpp
#include "runtime/builtins/classes/PrototypeFunctions.h"

#include "gen/builtin/Object.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {
ScriptObject* prototypeOf(ClassClosure* cls)
{
    ScriptObject* prototype = cls->prototypePtr();
    if (!prototype)
        cls->toplevel()->throwTypeError(1009);
    return prototype;
}
} // namespace

void installPrototypeFunctions(ClassClosure* cls, MethodEnv* env, std::span<const PrototypeFunction> functions)
{
    Toplevel* toplevel = cls->toplevel();
    TvmCore* core = cls->core();
    // One activation for every closure of this call: the first closure made
    // fixes the scope shape the others must share.
    ScriptObject* activation = newActivationOf(env);
    for (const PrototypeFunction& f : functions) {
        ScriptObject* function = newClosure(env, activation, f.closureIndex);
        toplevel->setPublicProperty(prototypeOf(cls)->toAtom(), core->internStringLatin1(f.name), function->toAtom());
    }
    auto* objectClass = builtinlib::Object_class(toplevel);
    Object_dontEnumPrototype_(objectClass, prototypeOf(cls)->toAtom(), env);
}

ScriptObject* newArgumentArray(MethodEnv* env, const Atom* values, uint32_t count)
{
    ScriptObject* array = ObjectCreators::current()->newArray(env->toplevel(), count ? values : nullptr, count);
    if (!array)
        throwUnwrittenMethod(env, "ArrayClass::newArrayFromValues");
    return array;
}

} // namespace tvmplus
