// runtime/builtins/classes/FunctionBodies.cpp: the script halves of
// Function, written against the generated prototypes.
#include "gen/builtin/BuiltinNatives.h"
#include "runtime/builtins/classes/CallableClasses.h"

namespace tvmplus {

// The class initialiser: Function.length, the count of declared
// parameters of the Function constructor.
void Function_cinit(FunctionClass* self, MethodEnv*)
{
    self->m_slots.m_length = 1;
}

} // namespace tvmplus
