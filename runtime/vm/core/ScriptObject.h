// runtime/vm/core/ScriptObject.h
//
// ScriptObject: the base of every script object. This is the part that the
// atom conversions call: the object's traits and its conversions to a
// primitive, which may run script code (valueOf, toString) and throw. The
// property protocol arrives with the object model proper.
#pragma once

#include "runtime/gc/GC.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/CountedRefs.h"

namespace tvmplus {

class String;
class Traits;

class ScriptObject : public CountedObject {
public:
    explicit ScriptObject(const Traits* traits) : m_traits(traits) {}

    const Traits* traits() const { return m_traits; }
    Atom toAtom() const { return pointerToAtom(this, kObjectKind); }

    // ToPrimitive without a hint: valueOf, else toString.
    virtual Atom defaultValue() = 0;
    // ToString of the object: toString, else valueOf.
    virtual String* defaultStringValue() = 0;

private:
    const Traits* m_traits;
};

} // namespace tvmplus
