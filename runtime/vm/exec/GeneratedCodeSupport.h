// runtime/vm/exec/GeneratedCodeSupport.h
//
// What the VM gives the code the library generator writes (slot structs,
// natives' thunks, per-signature invokers, class creators, script
// initialisers) and the bodies written against it. This is the whole
// surface such code may use besides the entry points of the Aot*.h headers.
//
// Where each piece is defined:
//  - inline here: atom making, the method's body, its Toplevel;
//  - runtime/vm/exec/GeneratedCodeSupport.cpp: pool constants, slot barriers,
//    the argument vector, calls that go through the VM's dispatch;
//  - by the library that owns the class objects (ClassClosure, vh_builtins):
//    libraryClass, constructClass and the createNativeClass template, since
//    they need the class object's own definition and vh_vm never depends
//    on that library.
//
// Value conventions are those of the compiled-method calling convention:
// Number is a double, int and uint 32-bit integers, Boolean a bool (0 or 1
// in a cell), String and Namespace pointers (null for null), other classes
// object pointers, Object and untyped values atoms.

#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/NativeClassEntry.h"
#include "runtime/vm/exec/NativeMethodEntry.h"

namespace tvmplus {

class ClassClosure;
class Namespace;
class ScriptObject;
class String;
class Toplevel;
class VTable;

// ---- Atoms ------------------------------------------------------------------

// An int atom of a value the generator knows to lie within the int atom
// range (|v| < 2^53): declared defaults and constants. A value outside it is
// a fault of the generator, not of script input, and stops the process.
inline Atom intToAtom(int64_t v)
{
    if (!inIntAtomRange(v))
        __builtin_trap();
    return int53ToAtom(v);
}

// A Number atom: an int atom when the value is an integer that fits, else
// a collected double of the method's core.
Atom doubleToAtom(MethodEnv* env, double d);

// Null pointers give the null atom of the kind.
inline Atom stringToAtom(String* s)
{
    return Atom(reinterpret_cast<uintptr_t>(s)) | kStringKind;
}
inline Atom namespaceToAtom(Namespace* ns)
{
    return Atom(reinterpret_cast<uintptr_t>(ns)) | kNamespaceKind;
}
inline Atom objectToAtom(ScriptObject* o)
{
    return Atom(reinterpret_cast<uintptr_t>(o)) | kObjectKind;
}

// ---- The running method -------------------------------------------------------

// The compiled body of env's method (null for a method without one).
inline CompiledMethodProc compiledEntryOf(MethodEnv* env)
{
    return env->method()->compiledFunction();
}

inline Toplevel* toplevelOf(MethodEnv* env)
{
    return env->toplevel();
}

// String constant index of the method's pool, interned on first use; index
// 0 is the empty string. An index beyond the pool raises VerifyError 1107.
String* poolString(MethodEnv* env, uint32_t index);
// Namespace constant index of the method's pool; same range rule.
Namespace* poolNamespace(MethodEnv* env, uint32_t index);

// The call's arguments as atoms, receiver first (argc after it), for a body
// that takes the argument vector: cells hold the receiver and the declared
// parameters in their native representations (boxed here by the method's
// signature) and extra arguments as atoms. The vector lives as long as the
// call: it is the dense storage of an array made for it.
const Atom* argumentsVector(MethodEnv* env, int32_t argc, uint64_t* cells);

// [[noreturn]]: the body of a declared method that has no written body.
// Raises an Error naming it ("Error.errorID").
[[noreturn]] void throwUnwrittenMethod(MethodEnv* env, const char* name);

// ---- Slots ------------------------------------------------------------------

// Stores into a slot of a collected object through the barriers: an atom
// (counted kinds are counted), or a counted pointer (String, Namespace,
// script objects).
void slotStoreAtom(void* object, Atom* slot, Atom value);
void slotStoreRC(void* object, void* slot, const void* value);

// ---- Classes and calls --------------------------------------------------------

// Class classIndex of the library described by block, in toplevel, made on
// first use. Defined by the class-object library.
ClassClosure* libraryClass(Toplevel* toplevel, const CompiledBlockDescriptor& block, uint32_t classIndex);

// new C(args): argv[0] is a slot for the receiver, argv[1..argc] the
// arguments. Defined by the class-object library.
Atom constructClass(ClassClosure* cls, int32_t argc, Atom* argv);

// The base class's constructor on self (env is the running constructor's):
// argv[1..argc] the arguments, argv may be null when argc is 0.
void callSuperConstructor(MethodEnv* env, Atom self, int32_t argc, Atom* argv);

// A script initialiser makes class classIndex of its pool and stores the
// class object in the global's slot of that name.
void initScriptClass(MethodEnv* env, ScriptObject* global, uint32_t classIndex);

// Calls the static method dispatchId of class classIndex (of env's block)
// with the class object as receiver and no arguments.
void callStaticMethod(MethodEnv* env, uint32_t classIndex, uint32_t dispatchId);

// Runs free function methodIndex of env's pool with the global as receiver
// and no arguments (script-level statements of a library script).
void callScriptFunction(MethodEnv* env, ScriptObject* global, uint32_t methodIndex);

// ---- Function expressions -------------------------------------------------------

// The running method's activation, its initialiser run (null when the method
// declares no activation). The first call for a method that belongs to a
// class records the activation's scope: the method's scope plus itself.
ScriptObject* newActivationOf(MethodEnv* env);

// A function object of closureIndex (a method of env's block, the generated
// kClosure_ constant), its scope env's scope plus activation; a null
// activation closes over env's scope alone. The first call binds the method
// to that scope shape, so every call for one closure passes an activation or
// none alike.
ScriptObject* newClosure(MethodEnv* env, ScriptObject* activation, uint32_t closureIndex);

// How a forwarding function expression makes its receiver an instance of its
// class: coerced (TypeError 1034 when it is not one; null and undefined stay
// null) or converted (the class called as a function with it).
enum class ForwardKind : uint8_t { Coerce, Convert };

// Parameter index (1-based) of the running method as an atom, from its
// native cell.
Atom boxArgument(MethodEnv* env, int32_t index, uint64_t cell);
// An atom coerced to the running method's declared result, as a cell.
uint64_t unboxResult(MethodEnv* env, Atom value);

// argv[0] made an instance of class classIndex of env's block (for a library
// block, its builtin class number), then method nameIndex (pool string) in
// namespace namespaceIndex (pool namespace) called on it with argv[1..argc];
// its result. A null receiver raises TypeError 1009 at the call.
Atom forwardCall(MethodEnv* env, ForwardKind kind, uint32_t classIndex, uint32_t namespaceIndex,
    uint32_t nameIndex, int32_t argc, Atom* argv);

// ---- Class initialisers' functions -------------------------------------------------

// One function a class initialiser stores (the generated <Class>_functions
// tables): the function expression closureIndex of the initialiser's block,
// stored as public property nameIndex (pool string) of the class's
// prototype, or of the class object itself when onClass. Consecutive
// entries of one closure share one function object.
struct ClassFunctionEntry {
    uint32_t closureIndex;
    uint32_t nameIndex;
    bool onClass;
};

// Makes the functions of entries (one activation of env's call for them
// all), stores them in order, then hides every name of the prototype from
// enumeration (Object's _dontEnumPrototype) when one went there. A class
// without a prototype raises TypeError 1009. Defined by the class-object
// library.
void installClassFunctions(
    ClassClosure* cls, MethodEnv* env, const ClassFunctionEntry* entries, uint32_t count);

// ---- Names ---------------------------------------------------------------------

// A name of a library's pool (the generated builtinlib::names constants):
// resolved to its interned String once per core, since each core's pool of
// the block keeps its strings.
struct NameKey {
    const CompiledBlockDescriptor* block;
    uint32_t index;
};

// key's String in env's core: from env's own pool when it is key's block's,
// else from the pool the core loaded key's block into (VerifyError 1107 when
// it has none or the index is beyond it).
String* nameOf(MethodEnv* env, NameKey key);

// ---- Native class creation ------------------------------------------------------

// The instance-creation hook a native class declaration selects: the plain
// hook, the class's own construct, the native instance class, no instances
// (construct "none"), instances only from native code, or the class's own
// allocation hook.
enum class ConstructKind : uint8_t { Plain, Override, Instance, None, Native, Allocate };

// A class's creator: allocates the native class object Cls for classVTable,
// installs the instance hook for Instance (void: no native instance class)
// according to kind, and constructs it. Defined by the class-object
// library (it knows ClassClosure); the generated creators instantiate it.
template <class Cls, class Instance> ClassClosure* createNativeClass(VTable* classVTable, ConstructKind kind);

} // namespace tvmplus
