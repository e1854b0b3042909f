// runtime/vm/exec/ObjectCreators.h
//
// ObjectCreators: the objects that class and function creation, activation
// objects and argument arrays need from the builtin classes (class objects,
// function objects, arrays, method closures, prototypes). The builtin
// classes install one; until then nothing can be made and every operation
// answers null.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/Traits.h"

namespace tvmplus {

class MethodEnv;
class ScriptObject;
class Toplevel;
class VTable;

class ObjectCreators {
public:
    // The class object of a builtin type of the toplevel (Class, Object,
    // Function), or null.
    virtual ScriptObject* builtinClassObject(Toplevel*, BuiltinType) { return nullptr; }
    virtual VTable* vtableOf(ScriptObject*) { return nullptr; }
    // A class object of class Traits ct with cvtable: ct's native creator,
    // else a plain class object.
    virtual ScriptObject* createClassObject(Traits* /*ct*/, VTable* /*cvtable*/) { return nullptr; }
    // A function object of env with vtable.
    virtual ScriptObject* createFunctionObject(VTable*, MethodEnv*) { return nullptr; }
    // A plain object of vtable's class with delegate as prototype.
    virtual ScriptObject* createInstance(VTable*, ScriptObject* /*delegate*/) { return nullptr; }
    virtual ScriptObject* newObject(Toplevel*) { return nullptr; }
    virtual ScriptObject* newArray(Toplevel*, const Atom* /*values*/, uint32_t /*count*/) { return nullptr; }
    virtual Atom makeMethodClosure(MethodEnv*, Atom /*receiver*/) { return kNullObjectAtom; }

    // The prototype object of a class or function object (its "prototype"),
    // or null; and setting it for a function object.
    virtual ScriptObject* prototypeOf(ScriptObject*) { return nullptr; }
    virtual void setFunctionPrototype(ScriptObject* /*function*/, ScriptObject* /*prototype*/) { }
    // The object's delegate (its prototype chain link).
    virtual ScriptObject* delegateOf(ScriptObject*) { return nullptr; }
    virtual void setDelegate(ScriptObject*, ScriptObject*) { }
    // A public property set and marked not enumerable ("constructor",
    // "callee").
    virtual void setHiddenProperty(ScriptObject*, const char* /*name*/, Atom /*value*/) { }

    static ObjectCreators* current();
    // Installs creators (null restores the default); answers the previous.
    static ObjectCreators* install(ObjectCreators* creators);

protected:
    ~ObjectCreators() = default;
};

} // namespace tvmplus
