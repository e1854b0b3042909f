// runtime/vm/core/TypeDescriptionBuilder.cpp
#include "runtime/vm/core/TypeDescriptionBuilder.h"

#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Maps a value to the Traits it is described by and derives names from them, with key strings
// interned on demand. The name queries go through traitsFor, which settles undefined, null and
// small integers itself and leaves other values to the toplevel. This table is indexed by Key, so
// its order must follow the enum exactly; a swapped pair would compile and mislabel descriptions.
constexpr const char* kKeyTexts[TypeDescriptionBuilder::kKeyCount] = {
    "access",
    "accessors",
    "API",
    "*",
    "bases",
    "constructor",
    "declaredBy",
    "",
    "interfaces",
    "isDynamic",
    "isFinal",
    "isStatic",
    "key",
    "metadata",
    "method",
    "methods",
    "name",
    "native",
    "optional",
    "parameters",
    "readonly",
    "readwrite",
    "returnType",
    "traits",
    "type",
    "uri",
    "value",
    "variables",
    "writeonly",
};

// Integers of 29 signed bits are described as int, larger ones as Number.
constexpr int64_t kIntTypeMin = -(int64_t(1) << 28);
constexpr int64_t kIntTypeMax = (int64_t(1) << 28) - 1;

} // namespace

TypeDescriptionBuilder::TypeDescriptionBuilder(Toplevel* toplevel)
    : m_toplevel(toplevel)
{
}

const char* TypeDescriptionBuilder::keyText(Key k)
{
    return kKeyTexts[k];
}

String* TypeDescriptionBuilder::key(Key k)
{
    // A reference to the slot, so the assignment below fills the cache itself.
    String*& cached = m_keys[k];
    if (!cached)
        cached = m_toplevel->core()->internStringLatin1(kKeyTexts[k]);
    return cached;
}

Traits* TypeDescriptionBuilder::traitsFor(Atom value, bool useInstanceTraits)
{
    TvmCore* core = m_toplevel->core();
    Traits* traits;
    if (value == kUndefinedAtom) {
        traits = core->builtinTraits(kBuiltinVoid);
    } else if (atomIsNull(value)) {
        // The range test matters: 268435455 is described as int, while 268435456 falls through to
        // the toplevel's type.
        traits = core->builtinTraits(kBuiltinNull);
    } else if (atomIsInt(value) && atomIntValue(value) >= kIntTypeMin && atomIntValue(value) <= kIntTypeMax) {
        traits = core->builtinTraits(kBuiltinInt);
    } else {
        traits = const_cast<Traits*>(m_toplevel->toTraits(value));
    }
    // Only a class type has an instance type, so other values give null here.
    if (useInstanceTraits)
        return traits ? traits->instanceTraits() : nullptr;
    return traits;
}

String* TypeDescriptionBuilder::typeName(Traits* traits)
{
    return traits ? traits->qualifiedName() : key(kAny);
}

String* TypeDescriptionBuilder::qualifiedClassName(Atom value)
{
    Traits* traits = traitsFor(value);
    // Null is passed on here, unlike in typeName, which turns it into "*".
    return traits ? traits->qualifiedName() : nullptr;
}

String* TypeDescriptionBuilder::qualifiedSuperclassName(Atom value)
{
    Traits* traits = traitsFor(value);
    if (!traits)
        return nullptr;
    // A class object is described by its class type, whose own base is not the superclass wanted;
    // stepping to the instance type first makes a class and its instances give the same answer.
    if (Traits* instance = traits->instanceTraits())
        traits = instance;
    Traits* base = traits->base();
    if (!base || base == m_toplevel->core()->classTraits())
        return nullptr;
    return base->qualifiedName();
}

} // namespace tvmplus
