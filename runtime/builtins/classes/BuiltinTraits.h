// runtime/builtins/classes/BuiltinTraits.h
//
// BuiltinTraits: the table of the builtin types' Traits, filled once the
// builtin library's block is parsed. One instance Traits per builtin type
// code 1 to 25 in code order (null and void are synthetic Traits of no
// class), then the class Traits of Object, Class, Math, int, uint, Number,
// String, Boolean and Vector. Values that are not objects take their
// Traits from here (strings String, namespaces Namespace, booleans
// Boolean, int atoms int, doubles Number).
//
// Filling it also renames the typed-vector Traits to the names scripts
// see ("Vector.<Number>", "Vector.<int>", "Vector.<uint>", "Vector.<*>").
#pragma once

#include <cstdint>

#include "runtime/vm/core/Traits.h"

namespace tvmplus {

class PoolObject;

class BuiltinTraits {
public:
    enum ClassTraitsIndex : uint32_t {
        kObjectClass,
        kClassClass,
        kMathClass,
        kIntClass,
        kUintClass,
        kNumberClass,
        kStringClass,
        kBooleanClass,
        kVectorClass,
        kClassTraitsCount,
    };

    // The instance Traits of each builtin class the pool names, and the
    // synthetic null and void Traits; names the pool lacks stay empty.
    void initInstanceTraits(PoolObject* pool);
    // The class Traits found in the pool's class list by their names
    // ("Object$", ...); an absent name leaves its entry empty.
    void initClassTraits(PoolObject* pool);

    // Null for an empty entry or a code outside 1..25.
    Traits* instanceTraits(BuiltinType code) const;
    Traits* classTraits(ClassTraitsIndex which) const
    {
        return which < kClassTraitsCount ? m_class[which] : nullptr;
    }

private:
    Traits* m_instance[kBuiltinXML + 1] = {};
    Traits* m_class[kClassTraitsCount] = {};
};

} // namespace tvmplus
