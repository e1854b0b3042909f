// runtime/builtins/classes/CallableClasses.cpp
#include "runtime/builtins/classes/CallableClasses.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Function.h"
#include "gen/builtin/Object.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/MethodClosure.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

// --- Class --------------------------------------------------------------------------------

ClassClass::ClassClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    // Sets up the class objects of Class, Function and MethodClosure and links Function with
    // Object while the builtin classes are being made. ClassClass and FunctionClass register with
    // the toplevel before making their prototypes, so code running in between can already find
    // them. All three pass impossibleCreateInstance as the instance hook, so function objects and
    // bound methods come from createEmptyFunction and create instead of the usual construction
    // path.
    toplevel()->setBuiltinClass(builtinlib::classes::Class, this);
    createPrototype();
}

ClassClosure* ClassClass::createClassObject(VTable* cvtable)
{
    return createNative<ClassClass>(cvtable, impossibleCreateInstance);
}

Atom ClassClass::construct(int32_t, Atom*)
{
    toplevel()->throwTypeError1(errors::kError1115, core()->internStringLatin1("Class$"));
}

// --- Function --------------------------------------------------------------------------

FunctionClass::FunctionClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    Toplevel* top = toplevel();
    top->setBuiltinClass(builtinlib::classes::Function, this);
    const Atom empty = createEmptyFunction();
    // The prototype has to be stored before the next step, which reads it back through
    // prototypePtr to set its delegate.
    setPrototype(atomIsObject(empty) ? atomPointer<ScriptObject>(empty) : nullptr);
    auto* objectClass = builtinlib::Object_class(top);
    // Links Function.prototype to Object.prototype. A plain Object standing in for the function
    // already delegates there, so for it this changes nothing.
    if (ScriptObject* prototype = prototypePtr(); prototype && objectClass)
        prototype->setDelegate(objectClass->prototypePtr());
    // Comes last, when Function is registered and has its prototype.
    if (objectClass)
        objectClass->initPrototype(nullptr);
}

ClassClosure* FunctionClass::createClassObject(VTable* cvtable)
{
    return createNative<FunctionClass>(cvtable, impossibleCreateInstance);
}

Atom FunctionClass::createEmptyFunction()
{
    // The library's static, by its dispatch id (its name is versioned, and
    // the class is still being made: no look-up by name yet).
    if (MethodEnv* env = vtable()->methodEnv(builtinlib::FunctionDispatch::class_createEmptyFunction)) {
        // The class itself is the receiver and sits in argv[0]; argc counts only the arguments
        // after it, hence 0 with an array of one atom.
        Atom receiver = toAtom();
        const Atom made = callAtoms(env, 0, &receiver);
        if (atomIsObject(made) && dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(made)))
            return made;
    }
    // No such method, or none can run yet (a VM without compiled code): a
    // plain Object stands in so the class still has a prototype.
    ClassClosure* objectClass = builtinlib::Object_class<ClassClosure>(toplevel());
    return objectClass ? objectClass->newPlainInstance()->toAtom() : kNullObjectAtom;
}

Atom FunctionClass::construct(int32_t argc, Atom*)
{
    // call forwards here, so Function() and new Function() act alike, and no source text is ever
    // compiled from the arguments.
    if (argc != 0)
        toplevel()->raiseBuiltinError(builtinlib::classes::EvalError, errors::kError1066);
    return createEmptyFunction();
}

// --- MethodClosure --------------------------------------------------------------------

MethodClosureClass::MethodClosureClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    createPrototype();
}

ClassClosure* MethodClosureClass::createClassObject(VTable* cvtable)
{
    return createNative<MethodClosureClass>(cvtable, impossibleCreateInstance);
}

MethodClosure* MethodClosureClass::create(MethodEnv* env, Atom receiver)
{
    // The closure is made straight from the instance VTable and prototype, which bypasses the hook
    // that would throw.
    return MethodClosure::create(ivtable(), prototypePtr(), env, receiver);
}

} // namespace tvmplus
