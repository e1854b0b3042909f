// platform/api/SandboxBridges.h
//
// Sandbox bridges: content of one sandbox publishes an object on a
// LoaderInfo (parentSandboxBridge, childSandboxBridge) for content of
// another. The reader never gets the object itself but a bridge proxy made
// in its own toplevel: reads and method calls go to the published object,
// and every value crossing is a copy made for the receiving toplevel
// (object encoding 3 over a buffer of the sending one). Functions cross as
// proxy functions, which copy their arguments and result again on every
// call; an exception thrown on the far side arrives as a copy.
//
// Invariants:
//  1. No object of one toplevel is handed to code of the other through a
//     bridge: values are copies, functions are proxy functions, objects
//     read through a proxy are copies or (functions) proxies.
//  2. Writes and deletes through a proxy never reach its target.
//  3. A proxy keeps its target alive as long as the proxy lives.
#pragma once

#include <cstdint>

#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class ArrayObject;
class Toplevel;

// The read-only stand-in for a published object in the reader's toplevel.
class BridgeProxyObject final : public ScriptObject {
public:
    BridgeProxyObject(VTable* vtable, ScriptObject* delegate, ScriptObject* target);
    ~BridgeProxyObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    ScriptObject* target() const { return m_target; }

    Atom callProperty(const Multiname* name, int32_t argc, Atom* argv) override;
    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom, Atom) override { }
    bool deleteAtomProperty(Atom) override { return false; }
    bool hasAtomProperty(Atom name) override;
    Atom getMultinameProperty(const Multiname* name) override;
    void setMultinameProperty(const Multiname*, Atom) override { }
    bool deleteMultinameProperty(const Multiname*) override { return false; }
    bool hasMultinameProperty(const Multiname* name) override;
    // Index forms go the way of their names, so a[0] = v is ignored too.
    Atom getUintProperty(uint32_t index) override;
    void setUintProperty(uint32_t, Atom) override { }
    bool deleteUintProperty(uint32_t) override { return false; }
    bool hasUintProperty(uint32_t index) override;
    // Enumeration is the target's own, unchanged.
    int32_t nextNameIndex(int32_t index) override;
    Atom nextName(int32_t index) override;
    Atom nextValue(int32_t index) override;

private:
    ScriptObject* m_target; // write barrier
};

// The function standing for f (of toplevel from) in toplevel to: each call
// copies its arguments into from, calls f on receiver there and copies the
// result (or what f throws) back.
class BridgeProxyFunction final : public FunctionObject {
public:
    BridgeProxyFunction(VTable* functionVTable, Atom function, Atom receiver, ScriptObject* fromObject,
        ScriptObject* toObject);
    ~BridgeProxyFunction() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    static BridgeProxyFunction* create(
        Toplevel* to, Atom function, Atom receiver, ScriptObject* fromObject, ScriptObject* toObject);

    Atom construct(int32_t argc, Atom* argv) override;

private:
    static Atom callThrough(FunctionObject* function, int32_t argc, Atom* argv);

    Atom m_function = 0; // atom barrier
    Atom m_receiver = 0; // atom barrier
    ScriptObject* m_fromObject = nullptr; // write barrier
    ScriptObject* m_toObject = nullptr; // write barrier
};

namespace sandboxbridges {

// A new proxy for target in the reader's toplevel.
BridgeProxyObject* newBridgeProxy(Toplevel* reader, ScriptObject* target);
// values[0..count) of toplevel from as values of toplevel to, in order:
// functions as proxy functions (no receiver), Errors and RegExps as new
// objects of to's own class carrying the enumerable properties of the copy,
// the rest as their copies.
void copyValues(uint32_t count, const Atom* values, Toplevel* from, Toplevel* to, Atom* out);
// A proxy function for function (called on receiver, or on what the caller
// passes when it is null or undefined); null when it is no function or the
// proxy cannot be made.
Atom wrapFunction(Atom function, Atom receiver, Toplevel* from, Toplevel* to);
// Throws in to a copy of value, thrown in from.
[[noreturn]] void copyException(Atom value, Toplevel* from, Toplevel* to);
// The object a toplevel keeps to stand for itself.
ScriptObject* toplevelObject(Toplevel* toplevel);

// Security.duplicateSandboxBridgeInputArguments with the caller's
// toplevel: null for a non-object toplevelObject, a missing args or a
// length of 2^29 or more.
Atom duplicateInputArguments(Toplevel* caller, Atom toplevelObject, ArrayObject* args);
// Security.duplicateSandboxBridgeOutputArgument with the caller's toplevel.
Atom duplicateOutputArgument(Toplevel* caller, Atom toplevelObject, Atom value);

// newBridgeProxy as an atom: the maker the LoaderInfo's bridge getters use
// (registered with the platform library).
Atom proxyAtom(Toplevel* reader, ScriptObject* target);

} // namespace sandboxbridges

} // namespace tvmplus
