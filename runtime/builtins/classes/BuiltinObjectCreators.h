// runtime/builtins/classes/BuiltinObjectCreators.h
//
// BuiltinObjectCreators: the object creators the VM's class and function
// creation use, made of the builtin classes: class objects through each
// class's native creator (the native-class rows registered for its
// block), else the default class object; function objects; plain objects;
// arrays; prototypes and delegates read and written directly.
//
// installBuiltinClasses connects the builtin classes to the VM: it
// installs these creators and gives the core the error-object constructor,
// so every error the VM raises is built by its error class.
//
// Invariant: registered native-class tables are the program's data and
// live until the process ends.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "runtime/vm/exec/NativeClassEntry.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

struct CompiledBlockDescriptor;
class TvmCore;

class BuiltinObjectCreators final : public ObjectCreators {
public:
    // The creators every core of the process uses.
    static BuiltinObjectCreators& instance();

    // The native-class rows of a library block (ended by the end-of-table
    // row); a later registration for the same block replaces it.
    void registerNativeClasses(const CompiledBlockDescriptor* block, const NativeClassEntry* rows);
    // The creator of class Traits ct: its block's row, or null.
    CreateClassClosureProc nativeCreatorOf(Traits* ct);

    ScriptObject* builtinClassObject(Toplevel* toplevel, BuiltinType type) override;
    VTable* vtableOf(ScriptObject* object) override;
    ScriptObject* createClassObject(Traits* ct, VTable* cvtable) override;
    ScriptObject* createFunctionObject(VTable* vtable, MethodEnv* env) override;
    // The MethodClosure class of env's toplevel makes it (one per
    // environment and live receiver).
    Atom makeMethodClosure(MethodEnv* env, Atom receiver) override;
    ScriptObject* createInstance(VTable* vtable, ScriptObject* delegate) override;
    ScriptObject* newObject(Toplevel* toplevel) override;
    ScriptObject* newArray(Toplevel* toplevel, const Atom* values, uint32_t count) override;
    ScriptObject* prototypeOf(ScriptObject* object) override;
    void setFunctionPrototype(ScriptObject* function, ScriptObject* prototype) override;
    ScriptObject* delegateOf(ScriptObject* object) override;
    void setDelegate(ScriptObject* object, ScriptObject* delegate) override;
    void setHiddenProperty(ScriptObject* object, const char* name, Atom value) override;

private:
    std::mutex m_lock;
    std::unordered_map<const CompiledBlockDescriptor*, const NativeClassEntry*> m_rows;
};

// Installs the builtin creators and gives core the error-object
// constructor and the E4X classes' services. Idempotent.
void installBuiltinClasses(TvmCore* core);

} // namespace tvmplus
