// runtime/vm/core/Traits.h
//
// Traits: the layout and type of a class. This is the part that atoms need
// (the builtin type number and the supertype chain); slots, methods and
// bindings arrive with the traits resolver.
#pragma once

#include <cstdint>

namespace tvmplus {

// Builtin type numbers carried by every Traits; 0 is none (any type).
enum BuiltinType : int32_t {
    kBuiltinAny = 0,
    kBuiltinArray = 1,
    kBuiltinBoolean = 2,
    kBuiltinClass = 3,
    kBuiltinDate = 4,
    kBuiltinError = 5,
    kBuiltinFunction = 6,
    kBuiltinInt = 7,
    kBuiltinMath = 8,
    kBuiltinMethodClosure = 9,
    kBuiltinNamespace = 10,
    kBuiltinNull = 11,
    kBuiltinNumber = 12,
    kBuiltinObject = 13,
    kBuiltinQName = 14,
    kBuiltinRegExp = 15,
    kBuiltinString = 16,
    kBuiltinUint = 17,
    kBuiltinVector = 18,
    kBuiltinVectorDouble = 19,
    kBuiltinVectorInt = 20,
    kBuiltinVectorAny = 21,
    kBuiltinVectorUint = 22,
    kBuiltinVoid = 23,
    kBuiltinXMLList = 24,
    kBuiltinXML = 25,
    kBuiltinNone = 26,
};

class Traits {
public:
    Traits(BuiltinType builtinType, const Traits* base) : m_builtinType(builtinType), m_base(base) {}

    BuiltinType builtinType() const { return m_builtinType; }
    const Traits* base() const { return m_base; }

    // This type is t or has t among its base types.
    bool subtypeOf(const Traits* t) const
    {
        for (const Traits* s = this; s; s = s->m_base)
            if (s == t)
                return true;
        return false;
    }

private:
    BuiltinType m_builtinType;
    const Traits* m_base;
};

} // namespace tvmplus
