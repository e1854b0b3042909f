// runtime/builtins/classes/ErrorBodies.cpp: the script halves of the
// error classes, written against the generated prototypes.
#include "gen/builtin/ArgumentError.h"
#include "gen/builtin/DefinitionError.h"
#include "gen/builtin/EOFError.h"
#include "gen/builtin/Error.h"
#include "gen/builtin/EvalError.h"
#include "gen/builtin/IOError.h"
#include "gen/builtin/IllegalOperationError.h"
#include "gen/builtin/MemoryError.h"
#include "gen/builtin/RangeError.h"
#include "gen/builtin/ReferenceError.h"
#include "gen/builtin/SecurityError.h"
#include "gen/builtin/SyntaxError.h"
#include "gen/builtin/TypeError.h"
#include "gen/builtin/URIError.h"
#include "gen/builtin/UninitializedError.h"
#include "gen/builtin/VerifyError.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Object.h"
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

// The vexa.errors classes run Error's constructor only: their name stays
// Error.prototype.name.
void constructPackageError(ErrorObject* self, String* message, int32_t id)
{
    constructError(self, message ? message->toAtom() : kNullStringAtom, intToAtom(id), builtinlib::classes::Error);
}
template <class Cls>
void initSubclass(Cls* self)
{
    self->m_slots.m_length = 1;
    self->initPrototypeFields();
}
} // namespace

// The class initialiser: length, the prototype's name and message
// "Error", and Error.prototype.toString, hidden from enumeration.
void Error_cinit(ErrorClass* self, MethodEnv* env)
{
    self->m_slots.m_length = 1;
    self->initPrototypeFields();
    BodyScope s(env);
    ScriptObject* act = newActivationOf(env);
    const Atom toText = newClosure(env, act, builtinlib::kClosure_Error_cinit_toString)->toAtom();
    const Atom proto = self->getPrototype();
    s.set(proto, "toString", toText);
    auto* objectClass = builtinlib::Object_class(self->toplevel());
    objectClass->_setPropertyIsEnumerable(proto, self->core()->internStringLatin1("toString"), false);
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
        top->throwTypeError(1009);
    return object->toStringText();
}

void Error_construct(ErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, builtinlib::classes::Error);
}

int32_t Error_get_errorID(ErrorObject* self, MethodEnv*)
{
    return builtinlib::ErrorSlotsAccess<>(self).errorID_();
}

Atom Error_throwError(ErrorClass* self, ClassClosure* p_type, uint32_t p_index, const Atom* argv, uint32_t argc,
                      MethodEnv*)
{
    if (!p_type)
        self->toplevel()->throwTypeError(1009);
    self->throwScriptError(p_type, p_index, argv, argc);
}

// Each top-level subclass: the Error constructor, named by its own
// prototype; its class initialiser sets length and its prototype's name.

void DefinitionError_construct(DefinitionErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, builtinlib::classes::DefinitionError);
}

void DefinitionError_cinit(DefinitionErrorClass* self, MethodEnv*)
{
    initSubclass(self);
}

void EvalError_construct(EvalErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, builtinlib::classes::EvalError);
}

void EvalError_cinit(EvalErrorClass* self, MethodEnv*)
{
    initSubclass(self);
}

void RangeError_construct(RangeErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, builtinlib::classes::RangeError);
}

void RangeError_cinit(RangeErrorClass* self, MethodEnv*)
{
    initSubclass(self);
}

void ReferenceError_construct(ReferenceErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, builtinlib::classes::ReferenceError);
}

void ReferenceError_cinit(ReferenceErrorClass* self, MethodEnv*)
{
    initSubclass(self);
}

void SecurityError_construct(SecurityErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, builtinlib::classes::SecurityError);
}

void SecurityError_cinit(SecurityErrorClass* self, MethodEnv*)
{
    initSubclass(self);
}

void SyntaxError_construct(SyntaxErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, builtinlib::classes::SyntaxError);
}

void SyntaxError_cinit(SyntaxErrorClass* self, MethodEnv*)
{
    initSubclass(self);
}

void TypeError_construct(TypeErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, builtinlib::classes::TypeError);
}

void TypeError_cinit(TypeErrorClass* self, MethodEnv*)
{
    initSubclass(self);
}

void URIError_construct(URIErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, builtinlib::classes::URIError);
}

void URIError_cinit(URIErrorClass* self, MethodEnv*)
{
    initSubclass(self);
}

void VerifyError_construct(VerifyErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, builtinlib::classes::VerifyError);
}

void VerifyError_cinit(VerifyErrorClass* self, MethodEnv*)
{
    initSubclass(self);
}

void UninitializedError_construct(UninitializedErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, builtinlib::classes::UninitializedError);
}

void UninitializedError_cinit(UninitializedErrorClass* self, MethodEnv*)
{
    initSubclass(self);
}

void ArgumentError_construct(ArgumentErrorObject* self, Atom p_message, Atom p_id, MethodEnv*)
{
    constructError(self, p_message, p_id, builtinlib::classes::ArgumentError);
}

void ArgumentError_cinit(ArgumentErrorClass* self, MethodEnv*)
{
    initSubclass(self);
}

void IOError_construct(ErrorObject* self, String* p_message, int32_t p_id, MethodEnv*)
{
    constructPackageError(self, p_message, p_id);
}

void MemoryError_construct(ErrorObject* self, String* p_message, int32_t p_id, MethodEnv*)
{
    constructPackageError(self, p_message, p_id);
}

void EOFError_construct(ErrorObject* self, String* p_message, int32_t p_id, MethodEnv* env)
{
    IOError_construct(self, p_message, p_id, env);
}

void IllegalOperationError_construct(ErrorObject* self, String* p_message, int32_t p_id, MethodEnv*)
{
    constructPackageError(self, p_message, p_id);
}

} // namespace tvmplus
