// runtime/vm/exec/AotCalls.cpp
#include "runtime/vm/exec/AotCalls.h"

#include "runtime/vm/core/InstantiatedVectorTypes.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

// Turns the calling form of compiled code, where argc includes the receiver in argv[0], into the
// form the shared call helpers and objects take, where the count covers only the arguments. The
// toplevel or environment comes from the frame, and the callee is then found by name, through the
// base class or from an atom. Callees that must be objects are checked before they are
// dereferenced.
Atom aotCallProperty(MethodFrame* frame, const Multiname* name, int32_t argc, Atom* argv)
{
    return callProperty(toplevelOfFrame(frame), name, argc - 1, argv);
}

Atom aotCallPropLex(MethodFrame* frame, const Multiname* name, int32_t argc, Atom* argv)
{
    Toplevel* toplevel = toplevelOfFrame(frame);
    // Read the receiver before argv[0] is overwritten below; the lookup and the final call still
    // need it.
    const Atom receiver = argv[0];
    VTable* vtable = vtableOfAtom(toplevel, receiver);
    const Binding b = toplevel->getBinding(vtable ? vtable->traits() : nullptr, name);
    // A method binding puts the receiver back; everything else is a function
    // value found on a scope object, called with no receiver of its own.
    argv[0] = kNullObjectAtom;
    // Only an object without a binding for the name takes this path. The property is read first
    // and then called, so the null in argv[0] is what the function receives.
    if (b == kBindingNone && atomIsObject(receiver)) {
        // The object's own call by name would pass itself as the receiver.
        const Atom callee = atomPointer<ScriptObject>(receiver)->getMultinameProperty(name);
        if (!atomIsObject(callee))
            toplevel->throwTypeError1(1006, toplevel->multinameText(name));
        return atomPointer<ScriptObject>(callee)->call(argc - 1, argv);
    }
    // The original receiver travels separately because argv[0] now holds null.
    return callPropertyWithBinding(toplevel, receiver, name, argc - 1, argv, vtable, b);
}

Atom aotCallSuper(MethodFrame* frame, const Multiname* name, int32_t argc, Atom* argv)
{
    return callSuper(frame->env(), name, argc - 1, argv);
}

Atom aotCallFunction(MethodFrame* frame, Atom callee, int32_t argc, Atom* argv)
{
    if (!atomIsObject(callee)) {
        Toplevel* toplevel = toplevelOfFrame(frame);
        // Only a value reaches this call, with no multiname to report, so the message uses a
        // constant string.
        toplevel->throwTypeError1(1006, toplevel->core()->constant(ConstantString::value));
    }
    return atomPointer<ScriptObject>(callee)->call(argc - 1, argv);
}

Atom aotConstruct(MethodFrame* frame, Atom callee, int32_t argc, Atom* argv)
{
    if (!atomIsObject(callee))
        toplevelOfFrame(frame)->throwTypeError(1007);
    return atomPointer<ScriptObject>(callee)->construct(argc - 1, argv);
}

Atom aotConstructProperty(MethodFrame* frame, const Multiname* name, int32_t argc, Atom* argv)
{
    return constructProperty(toplevelOfFrame(frame), name, argc - 1, argv);
}

Atom aotApplyType(MethodFrame* frame, int32_t argc, Atom* argv)
{
    // With argc 3, argv[0] is the factory and the two type arguments start at argv + 1.
    return applyType(frame->env(), argv[0], argc - 1, argv + 1);
}

Traits* aotLookupVectorClass(MethodFrame* frame, Traits* element)
{
    Toplevel* toplevel = toplevelOfFrame(frame);
    return instantiatedVectorTraits(toplevel->core(), toplevel, element);
}

Atom applyType(MethodEnv* env, Atom factory, int32_t count, Atom* types)
{
    if (!atomIsObject(factory))
        env->toplevel()->throwTypeError(1127);
    return atomPointer<ScriptObject>(factory)->applyTypeArgs(count, types);
}

void aotThrowNullReference(MethodEnv* env)
{
    env->toplevel()->throwTypeError(1009);
}

void aotThrowNullOrUndefined(MethodEnv* env, Atom value)
{
    env->throwNullOrUndefined(value);
}

} // namespace tvmplus
