// runtime/builtins/classes/BaseVectorClass.h
//
// BaseVectorClass: the class object of a typed vector class (Vector.<int>,
// Vector.<uint>, Vector.<Number>, Vector.<*> and every instantiated
// Vector.<T>). It keeps the element type stored values are converted to,
// and it constructs its vectors itself: the script constructor never runs.
//
//   new V()            length 0, not fixed
//   new V(n)           length ToInt32(n) as an unsigned count (a negative
//                      length ends in the list's too-large abort)
//   new V(n, fixed)    then fixed = ToBoolean(fixed)
//   3+ arguments       ArgumentError 1063 naming "Vector.<T>()"
//   V(value)           the value itself when it is already a V; an
//                      array-like object converted element by element;
//                      TypeError 1034 for anything else
//
// TypedVectorClass<Obj> gives each instance class its newVector and
// newFromArrayLike; the four builtin class objects derive from it.
#pragma once

#include <cstdint>

#include "runtime/builtins/classes/BaseVectorObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class BaseVectorClass : public ClassClosure {
public:
    BaseVectorClass(VTable* cvtable, const Traits* elementType);
    ~BaseVectorClass() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The instance type stored values are converted to (object vectors).
    const Traits* elementType() const { return m_elementType; }
    void setElementType(const Traits* type);

    Atom coerce(int32_t argc, Atom* argv) override;
    Atom construct(int32_t argc, Atom* argv) override;

    // A new vector of exactly this class: length elements, each zero (null
    // for object vectors), then fixed when asked.
    virtual BaseVectorObject* newVectorObject(uint32_t length, bool fixed) = 0;
    // A new vector of this class holding count elements of source, each
    // read through its indexed read and converted.
    virtual BaseVectorObject* newFromArrayLike(ScriptObject* source, uint32_t count) = 0;

    // castToThisType: null and undefined give null, an instance passes,
    // anything else raises TypeError 1034.
    BaseVectorObject* castToThisType(Atom value);

private:
    const Traits* m_elementType = nullptr;
};

template <class Obj> class TypedVectorClass : public BaseVectorClass {
public:
    using BaseVectorClass::BaseVectorClass;

    Obj* newVector(uint32_t length, bool fixed)
    {
        VTable* iv = ivtable();
        const uint32_t size = iv->traits()->totalSize();
        const size_t extra = size > sizeof(Obj) ? size - sizeof(Obj) : 0;
        Obj* v = new (core()->gc(), kObjectFlags, extra) Obj(iv, prototypePtr());
        v->setVectorClass(this);
        if (length != 0)
            v->changeLength(length);
        v->setFixedFlag(fixed);
        return v;
    }

    BaseVectorObject* newVectorObject(uint32_t length, bool fixed) override
    {
        return newVector(length, fixed);
    }

    BaseVectorObject* newFromArrayLike(ScriptObject* source, uint32_t count) override
    {
        Obj* v = newVector(0, false);
        for (uint32_t i = 0; i < count; ++i)
            v->setUintProperty(i, source->getUintProperty(i));
        return v;
    }
};

} // namespace tvmplus
