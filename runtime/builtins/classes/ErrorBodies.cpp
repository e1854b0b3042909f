// runtime/builtins/classes/ErrorBodies.cpp: the script halves of the
// error classes, written against the generated prototypes.
#include "gen/builtin/ArgumentError.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/DefinitionError.h"
#include "gen/builtin/EOFError.h"
#include "gen/builtin/Error.h"
#include "gen/builtin/EvalError.h"
#include "gen/builtin/IOError.h"
#include "gen/builtin/IllegalOperationError.h"
#include "gen/builtin/MemoryError.h"
#include "gen/builtin/Object.h"
#include "gen/builtin/RangeError.h"
#include "gen/builtin/ReferenceError.h"
#include "gen/builtin/SecurityError.h"
#include "gen/builtin/SyntaxError.h"
#include "gen/builtin/TypeError.h"
#include "gen/builtin/URIError.h"
#include "gen/builtin/UninitializedError.h"
#include "gen/builtin/VerifyError.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {
// The constructor of Error and of each top-level subclass: the name comes
// from the class number's prototype (Error's, or the subclass's own).
void constructError(ErrorObject* self, Atom message, Atom id, uint32_t classNumber)
{
    self->initialise(message, id, self->toplevel()->builtinClass(classNumber));
}

} // namespace

// The class initialiser: the prototype's name and message "Error", then
// Error.prototype.toString, hidden from enumeration.
void Error_cinit(ErrorClass* self, MethodEnv* env)
{
    self->initPrototypeFields();
    builtinlib::Error_installFunctions(self, env);
}

// The receiver must be an Error (TypeError 1034 otherwise); then name, or
// name ": " message.
String* Error_cinit_toString(Atom self, MethodEnv* env)
{
    Toplevel* top = env->toplevel();
    ClassClosure* errorClass = builtinlib::Error_class<ClassClosure>(top);
    const Atom error = coerceAtomToType(top->core(), self, errorClass->ivtable()->traits());
    // Coercion lets null through; a receiver is never null here (the call
    // rule gives the global object instead), but a null must not be read.
    auto* object = atomIsObject(error) && !atomIsNull(error)
        ? dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(error))
        : nullptr;
    if (!object)
        top->throwTypeError(errors::kError1009);
    return object->toStringText();
}

int32_t Error_get_errorID(ErrorObject* self, MethodEnv*)
{
    return builtinlib::ErrorSlotsAccess<>(self).errorID_();
}

Atom Error_throwError(
    ErrorClass* self, ClassClosure* p_type, uint32_t p_index, const Atom* argv, uint32_t argc, MethodEnv*)
{
    if (!p_type)
        self->toplevel()->throwTypeError(errors::kError1009);
    self->throwScriptError(p_type, p_index, argv, argc);
}

// Error and each top-level subclass: the error named by its own class's
// prototype.
void NativeError_construct(uint32_t classIndex, ErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, classIndex);
}

// Each top-level subclass: its prototype's name (length is a declared
// constant).
void NativeError_cinit(uint32_t, ErrorClass* self, MethodEnv*)
{
    self->initPrototypeFields();
}

// The vexa.errors classes run Error's constructor only: their name stays
// Error.prototype.name.
void PackageError_construct(uint32_t, ErrorObject* self, String* p_message, int32_t p_id, MethodEnv*)
{
    constructError(
        self, p_message ? p_message->toAtom() : kNullStringAtom, intToAtom(p_id), builtinlib::classes::Error);
}

} // namespace tvmplus
