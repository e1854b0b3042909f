// runtime/builtins/classes/TypedVectorClasses.h
//
// The class objects of the four builtin vector specialisations, each a
// TypedVectorClass over its instance class with its element type:
// Vector.<int> (class 12), Vector.<uint> (13), Vector.<Number> (14) and
// Vector.<*> (11), whose element type is Object. Instantiated Vector.<T>
// classes are ObjectVectorClasses too (VectorClass::instantiate), with T's
// instance type as element type. The prototype of each is a plain Object
// (the default class-object creator makes it); an instantiated class
// shares Vector.<*>'s.
#pragma once

#include "runtime/builtins/classes/BaseVectorClass.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

class IntVectorClass final : public TypedVectorClass<IntVectorObject> {
public:
    explicit IntVectorClass(VTable* cvtable)
        : TypedVectorClass(cvtable, cvtable->traits()->core()->builtinTraits(kBuiltinInt))
    {
    }
};

class UIntVectorClass final : public TypedVectorClass<UIntVectorObject> {
public:
    explicit UIntVectorClass(VTable* cvtable)
        : TypedVectorClass(cvtable, cvtable->traits()->core()->builtinTraits(kBuiltinUint))
    {
    }
};

class DoubleVectorClass final : public TypedVectorClass<DoubleVectorObject> {
public:
    explicit DoubleVectorClass(VTable* cvtable)
        : TypedVectorClass(cvtable, cvtable->traits()->core()->builtinTraits(kBuiltinNumber))
    {
    }
};

class ObjectVectorClass final : public TypedVectorClass<ObjectVectorObject> {
public:
    explicit ObjectVectorClass(VTable* cvtable)
        : TypedVectorClass(cvtable, cvtable->traits()->core()->objectTraits())
    {
    }
};

} // namespace tvmplus
