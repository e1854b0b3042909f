// runtime/builtins/classes/VectorClass.h
//
// VectorClass: the class object of the generic Vector. It cannot be
// constructed (TypeError 1007); applying it to one type gives the class of
// vectors of that type:
//
//   Vector.<null>                     Vector.<*>      (class 11)
//   Vector.<int>, <uint>, <Number>    classes 12, 13, 14
//   Vector.<C>, any other class C     an instantiated ObjectVectorClass,
//                                     made on first use and kept (weakly)
//                                     in the domain of the block defining
//                                     C, so the same class object comes
//                                     back while it lives
//   anything else                     VerifyError 1107
//   not exactly one type              TypeError 1128
//
// An instantiated class shares Vector.<*>'s prototype object and methods:
// its instance type is a subtype of Vector.<*>'s, named by
// buildVectorTypeName, the same record compiled code names.
#pragma once

#include <cstdint>

#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class String;

class VectorClass final : public ClassClosure {
public:
    explicit VectorClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    Atom construct(int32_t argc, Atom* argv) override;
    Atom applyTypeArgs(int32_t argc, Atom* argv) override;

    // The class object of Vector.<C> for the class object C (null: *).
    ClassClosure* instantiate(ClassClosure* elementClass);
    // A new Vector.<C> of the given length (C null: *), constructed as new
    // with that one argument.
    ScriptObject* newTypedVector(ClassClosure* elementClass, uint32_t length);
    // The class VTable of an instantiated vector type (its instance VTable
    // linked): records found by name, or made, in the element's block;
    // resolved on copies of Vector.<*>'s scope chains.
    VTable* makeInstantiatedVTable(Traits* elementTraits, String* baseName);
};

} // namespace tvmplus
