// runtime/builtins/BuiltinNativeClasses.h
//
// Every native class the builtin library declares, as the generated thunks
// and tables compile against them, and the class-object creator template
// the generated creators instantiate. The generated BuiltinShells.h
// includes the headers that define the written classes and makes a shell
// of each of the others.
#pragma once

#include <type_traits>

#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include "gen/builtin/BuiltinShells.h"

namespace tvmplus {

// A written class makes its own class object (its creator picks its
// instance hook and prototype); an error class through the error classes'
// shared creator; a shell is its native class object with the instance
// hook its declared construct kind selects.
template <class Cls, class Instance> ClassClosure* createNativeClass(VTable* classVTable, ConstructKind kind)
{
    if constexpr (std::is_base_of_v<ErrorClass, Cls>) {
        return ErrorClass::createClassObject<Cls>(classVTable);
    } else if constexpr (requires { Cls::createClassObject(classVTable); }) {
        return Cls::createClassObject(classVTable);
    } else {
        ClassClosure* cc = ClassClosure::createNative<Cls>(
            classVTable, ClassClosure::hookForConstructKind<Instance>(kind));
        cc->createPrototype();
        return cc;
    }
}

} // namespace tvmplus
