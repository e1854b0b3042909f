// runtime/builtins/classes/ProxyObject.h
//
// ProxyObject: an instance of vexa.utils.Proxy or of a script subclass. The
// property operations that reach the object itself (names its class does
// not declare: declared members are found through the Traits first) call
// the receiver's method in the proxy namespace at Proxy's dispatch id, so a
// subclass's override runs; a method not overridden raises its
// IllegalOperationError. Names given as multinames arrive as QName objects,
// indexes as their interned decimal Strings, name atoms unchanged.
#pragma once

#include <cstdint>

#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class ProxyObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom name, Atom value) override;
    bool deleteAtomProperty(Atom name) override;
    bool hasAtomProperty(Atom name) override;
    Atom getMultinameProperty(const Multiname* name) override;
    void setMultinameProperty(const Multiname* name, Atom value) override;
    bool deleteMultinameProperty(const Multiname* name) override;
    bool hasMultinameProperty(const Multiname* name) override;
    Atom getUintProperty(uint32_t index) override;
    void setUintProperty(uint32_t index, Atom value) override;
    bool deleteUintProperty(uint32_t index) override;
    bool hasUintProperty(uint32_t index) override;
    Atom callProperty(const Multiname* name, int32_t argc, Atom* argv) override;
    Atom getDescendants(const Multiname* name) override;
    int32_t nextNameIndex(int32_t index) override;
    Atom nextName(int32_t index) override;
    Atom nextValue(int32_t index) override;

    // Whether name is a QName marked attribute.
    bool isAttribute(Atom name);

private:
    // The receiver's method at dispatch id, with these arguments.
    Atom invoke(uint32_t dispatchId, std::initializer_list<Atom> args);
    Atom qnameOf(const Multiname* name);
    Atom indexName(uint32_t index);
    Atom get(Atom name);
    void set(Atom name, Atom value);
    bool remove(Atom name);
    bool has(Atom name);
};

} // namespace tvmplus
