// runtime/builtins/classes/FunctionObject.cpp
#include "runtime/builtins/classes/FunctionObject.h"

#include <vector>

#include "gen/builtin/Array.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeChain.h"

namespace tvmplus {

// The base is given createPlainInstance as its instance hook, which construct later fetches
// through the instance VTable. The call procedure is callFunction, so a call through the object
// protocol coerces the receiver before it invokes.
FunctionObject::FunctionObject(VTable* functionVTable, MethodEnv* env)
    : ClassClosure(functionVTable, createPlainInstance)
    , m_callProc(callFunction)
{
    // The store goes through the write barrier because the collector traces m_env (see gcTrace).
    gc()->writeBarrier(this, &m_env, env);
}

FunctionObject::FunctionObject(VTable* functionVTable, MethodEnv* env, CallProc callProc)
    : ClassClosure(functionVTable, createPlainInstance)
    , m_callProc(callProc)
{
    // With a null env, m_env stays null. The base coercedReceiver dereferences m_env unchecked, so
    // such a subclass has to override it as well as getCallMethodEnv.
    if (env)
        gc()->writeBarrier(this, &m_env, env);
}

FunctionObject::~FunctionObject()
{
    m_env = nullptr;
}

bool FunctionObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ClassClosure::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_env);
    return false;
}

FunctionObject* FunctionObject::create(VTable* functionVTable, MethodEnv* env)
{
    const uint32_t size = functionVTable->traits()->totalSize();
    // Room for slots the traits declare beyond the C++ object: a total size of 120 with a sizeof
    // of 104 asks for 16 more bytes. The comparison keeps the unsigned subtraction from wrapping
    // when the total is smaller.
    const size_t extra = size > sizeof(FunctionObject) ? size - sizeof(FunctionObject) : 0;
    return new (functionVTable->traits()->core()->gc(), kObjectFlags, extra)
        FunctionObject(functionVTable, env);
}

// Expects argv[0] to be coerced already; argc counts only the arguments after it.
Atom FunctionObject::invoke(int32_t argc, Atom* argv)
{
    MethodEnv* env = getCallMethodEnv();
    if (!env)
        toplevel()->throwTypeError1(errors::kError1006, core()->constant(ConstantString::value));
    return ExecutionManager::forObject(env)->invoke(env, argc, argv);
}

ScopeChain* FunctionObject::functionScopeHook()
{
    MethodEnv* env = getCallMethodEnv();
    return env ? env->scope() : nullptr;
}

Atom FunctionObject::coercedReceiver(Atom receiver)
{
    // The outermost scope entry stands in for a missing receiver. With an empty scope chain the
    // null or undefined goes on to the coercion as it is.
    if (atomIsNullOrUndefined(receiver)) {
        ScopeChain* scope = m_env->scope();
        if (scope && scope->getSize() > 0)
            receiver = scope->getScope(0);
    }
    MethodInfo* method = m_env->method();
    // The signature has to be resolved before it is read; its entry 0 is the receiver's type,
    // matching argv[0].
    method->resolveSignature(toplevel());
    return coerceToType(toplevel(), receiver, method->getSignature()->paramTraits(0));
}

Atom FunctionObject::callFunction(FunctionObject* function, int32_t argc, Atom* argv)
{
    // Overwrites the caller's slot 0, so argv must be writable and hold at least one atom even
    // when argc is 0.
    argv[0] = function->coercedReceiver(argv[0]);
    return function->invoke(argc, argv);
}

// Calls invoke directly, so the new object reaches the method without the receiver coercion.
Atom FunctionObject::construct(int32_t argc, Atom* argv)
{
    ScriptObject* obj = ivtable()->createInstanceProc()(this);
    argv[0] = obj->toAtom();
    const Atom result = invoke(argc, argv);
    // An object, or a null of any kind, replaces the new object.
    if (atomKind(result) == kObjectKind || atomIsNull(result))
        return result;
    // Any other result is dropped: a function returning 5 or undefined still yields the new
    // object.
    return obj->toAtom();
}

int32_t FunctionObject::getLength()
{
    // A missing environment gives length 0 here, where invoke would raise an error.
    MethodEnv* env = getCallMethodEnv();
    if (!env)
        return 0;
    MethodInfo* method = env->method();
    method->resolveSignature(toplevel());
    return method->getSignature()->paramCount();
}

void FunctionObject::setPrototype(Atom value)
{
    // Tested before the object check, which would refuse undefined with error 1049.
    if (atomIsNullOrUndefined(value)) {
        ClassClosure::setPrototype(nullptr);
        return;
    }
    if (!atomIsObject(value))
        toplevel()->throwTypeError(errors::kError1049);
    ClassClosure::setPrototype(atomPointer<ScriptObject>(value));
}

Atom FunctionObject::call(Atom thisArg, const Atom* argv, uint32_t argc)
{
    if (argc > kMaxApplyArguments)
        toplevel()->throwError(errors::kError1023);
    std::vector<Atom> args(size_t(argc) + 1);
    // The receiver is coerced here because invoke, unlike callFunction, does not do it.
    args[0] = coercedReceiver(thisArg);
    for (uint32_t i = 0; i < argc; ++i)
        args[size_t(i) + 1] = argv[i];
    return invoke(int32_t(argc), args.data());
}

Atom FunctionObject::apply(Atom thisArg, Atom argArray)
{
    // Coerced before argArray is looked at, so a receiver that fails coercion raises its error
    // ahead of 1116.
    const Atom receiver = coercedReceiver(thisArg);
    if (atomIsNullOrUndefined(argArray)) {
        // invoke needs a writable slot 0 even without arguments; this local is the whole argument
        // array.
        Atom only = receiver;
        return invoke(0, &only);
    }
    // Array and its subclasses spread; anything else (a Vector too) is
    // refused.
    ClassClosure* arrayClass = builtinlib::Array_class<ClassClosure>(toplevel());
    if (!atomIsObject(argArray) || !arrayClass || !arrayClass->isInstance(argArray))
        toplevel()->throwTypeError(errors::kError1116);
    ScriptObject* array = atomPointer<ScriptObject>(argArray);
    const uint32_t length = array->getLengthProperty();
    // A sparse array's length can name billions of arguments; no call can
    // take them, so the call fails as a too-deep call would.
    if (length > kMaxApplyArguments)
        toplevel()->throwError(errors::kError1023);
    std::vector<Atom> args(size_t(length) + 1);
    args[0] = receiver;
    // For [7, 8] the call gets {receiver, 7, 8} with an argc of 2.
    for (uint32_t i = 0; i < length; ++i)
        args[size_t(i) + 1] = array->getUintProperty(i);
    return invoke(int32_t(length), args.data());
}

String* FunctionObject::formatObjectString()
{
    StringBuffer buffer(gc());
    TextWriter writer(&buffer, core());
    MethodEnv* env = getCallMethodEnv();
    // Method id 42 prints as "[object Function-42]"; without an environment the id is -1, giving
    // "[object Function--1]".
    writer.writeCString("[object Function-").writeInt(env ? env->method()->methodId() : -1).writeChar(']');
    return core()->newStringUTF8(buffer.bytes(), buffer.length());
}

} // namespace tvmplus
