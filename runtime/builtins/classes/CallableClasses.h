// runtime/builtins/classes/CallableClasses.h
//
// The class objects of Class, Function and MethodClosure. Their instances
// (class objects, function objects, bound methods) are made only by the
// VM, so their instance hook is ClassClosure::impossibleCreateInstance.
//
//  - ClassClass: new Class raises TypeError 1115 naming "Class$"; calling
//    Class converts (a class object, else TypeError 1034).
//  - FunctionClass: its prototype is an empty function delegating to
//    Object.prototype; making it completes Object's wiring. Calling or
//    constructing Function with arguments raises EvalError 1066, without
//    them gives a new empty function.
//  - MethodClosureClass: a plain prototype.
#pragma once

#include "gen/builtin/Class.h"
#include "gen/builtin/Function.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class ClassClass final : public ClassClosure {
public:
    explicit ClassClass(VTable* cvtable);
    static ClassClosure* createClassObject(VTable* cvtable);
    Atom construct(int32_t argc, Atom* argv) override;

    builtinlib::ClassClassSlots m_slots {};
};

class FunctionClass final : public ClassClosure {
public:
    explicit FunctionClass(VTable* cvtable);
    static ClassClosure* createClassObject(VTable* cvtable);
    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
    Atom construct(int32_t argc, Atom* argv) override;
    // The class's static createEmptyFunction, run with this class as
    // receiver; a plain Object while no method can run.
    Atom createEmptyFunction();

    builtinlib::FunctionClassSlots m_slots {};
};

class MethodClosure;

class MethodClosureClass final : public ClassClosure {
public:
    explicit MethodClosureClass(VTable* cvtable);
    static ClassClosure* createClassObject(VTable* cvtable);
    // The closure of env bound to receiver (one per environment and live
    // receiver), an instance of this class delegating to its prototype.
    MethodClosure* create(MethodEnv* env, Atom receiver);
};

} // namespace tvmplus
