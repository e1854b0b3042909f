// tools/libgen/tests/cpp/vmside/FakeVmSupport.h
//
// A test double of what the VM gives generated code (the names the
// generator's contract lists), so that the generated thunks, bodies and slot
// accessors of the fixture library compile and run before the VM exists.
// Every call is recorded in a log that the tests read.

#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/NativeClassEntry.h"
#include "runtime/vm/exec/NativeMethodEntry.h"

namespace tvmplus {

using Atom = uintptr_t;
inline constexpr Atom kNullAtom = 0;
inline constexpr Atom kUndefinedAtom = 4;
inline constexpr Atom kFalseAtom = 5;
inline constexpr Atom kTrueAtom = 13;

class String;
class Namespace;
class Toplevel;
class ScriptObject;
class ClassClosure;
class VTable;

enum class ConstructKind { Plain, Override, Instance, None, Native, Allocate };

// The log of every contract call, cleared by each test.
std::vector<std::string>& callLog();

class MethodEnv {
public:
    CompiledMethodProc entry = nullptr;
    Toplevel* toplevel = nullptr;
};

struct UnwrittenMethodError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline Atom intToAtom(int64_t v)
{
    return Atom((uint64_t(v) << 3) | 6);
}
Atom doubleToAtom(MethodEnv* env, double value);
Atom stringToAtom(String* s);
Atom namespaceToAtom(Namespace* ns);
Atom objectToAtom(ScriptObject* o);
String* poolString(MethodEnv* env, uint32_t index);
struct NameKey {
    const CompiledBlockDescriptor* block;
    uint32_t index;
};
struct ClassFunctionEntry {
    uint32_t closureIndex;
    uint32_t nameIndex;
    bool onClass;
};
void installClassFunctions(
    ClassClosure* cls, MethodEnv* env, const ClassFunctionEntry* entries, uint32_t count);
Namespace* poolNamespace(MethodEnv* env, uint32_t index);
inline CompiledMethodProc compiledEntryOf(MethodEnv* env)
{
    return env->entry;
}
inline Toplevel* toplevelOf(MethodEnv* env)
{
    return env->toplevel;
}
ClassClosure* libraryClass(Toplevel* toplevel, const CompiledBlockDescriptor& lib, uint32_t classIndex);
Atom constructClass(ClassClosure* cls, int32_t argc, Atom* argv);
void callSuperConstructor(MethodEnv* env, Atom self, int32_t argc, Atom* argv);
void initScriptClass(MethodEnv* env, ScriptObject* global, uint32_t classIndex);
void callStaticMethod(MethodEnv* env, uint32_t classIndex, uint32_t dispatchId);
void slotStoreAtom(void* object, Atom* slot, Atom value);
void slotStoreRC(void* object, void* slot, const void* value);
[[noreturn]] void throwUnwrittenMethod(MethodEnv* env, const char* name);

enum class ForwardKind { Coerce, Convert };
// Arguments box to (index << 8 | cell) so the tests can see both; results
// unbox to the atom itself.
Atom boxArgument(MethodEnv* env, int32_t index, uint64_t cell);
uint64_t unboxResult(MethodEnv* env, Atom value);
// Logs the call; returns the atom the test set.
Atom forwardCall(MethodEnv* env, ForwardKind kind, uint32_t classIndex, uint32_t namespaceIndex,
    uint32_t nameIndex, int32_t argc, Atom* argv);
Atom& forwardResult();

// Records which class and instance types a creator was made for.
template <class Cls, class Instance> ClassClosure* createNativeClass(VTable*, ConstructKind kind)
{
    callLog().push_back(std::string("createNativeClass ")
        + (std::is_void_v<Instance> ? "no instance " : "instance ") + std::to_string(sizeof(Cls)) + " kind "
        + std::to_string(int(kind)));
    return nullptr;
}

// Native classes the fixture names, defined in FakeNatives.h.
class ScriptObject {
public:
    virtual ~ScriptObject() = default;
    uintptr_t vtable = 0;
    uintptr_t delegate = 0;
};

class ClassClosure : public ScriptObject {
public:
    Atom getPrototype() const { return kUndefinedAtom; }
    uintptr_t prototype = 0;
};

class ObjectClass;
class ClassClass;
class NumberClass;
class IntClass;
class UIntClass;
class BooleanClass;
class NamespaceClass;
class StringClass;
class ArrayClass;
class ArrayObject;
class ErrorClass;
class ErrorObject;
class RangeErrorClass;
class VectorClass;
class ObjectVectorObject;
class IntVectorClass;
class IntVectorObject;
class MathClass;
class DictionaryClass;
class DictionaryObject;

} // namespace tvmplus
