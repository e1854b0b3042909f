// runtime/builtins/classes/BuiltinTraits.cpp
#include "runtime/builtins/classes/BuiltinTraits.h"

#include "runtime/vm/core/BuiltinTypeBinding.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {
// Collects the Traits of the builtin types into two tables that the accessors read by index.
// Instance Traits are filled in by type code, after which the typed vectors get their display
// names; class Traits are found by searching the pool's class list for names ending in "$". Both
// tables start out null, so a look-up before filling gives null.
struct Named {
    const char* name;
    BuiltinType code;
};

constexpr Named kVectorDisplayNames[] = {
    { "Vector.<Number>", kBuiltinVectorDouble },
    { "Vector.<int>", kBuiltinVectorInt },
    { "Vector.<uint>", kBuiltinVectorUint },
    { "Vector.<*>", kBuiltinVectorAny },
};

// The order must match ClassTraitsIndex, because a name's position is its index in m_class: "int$"
// is at 3, which is kIntClass.
constexpr const char* kClassNames[BuiltinTraits::kClassTraitsCount] = {
    "Object$",
    "Class$",
    "Math$",
    "int$",
    "uint$",
    "Number$",
    "String$",
    "Boolean$",
    "Vector$",
};

} // namespace

void BuiltinTraits::initInstanceTraits(PoolObject* pool)
{
    TvmCore* core = pool->core();
    // The core's type binding already ran when it bound the pool; running it
    // again only collects the Traits (and binds a pool bound otherwise).
    assignBuiltinTypes(pool, m_instance);
    for (const Named& display : kVectorDisplayNames) {
        // Only the name changes; both namespaces are handed back as they were.
        if (Traits* t = m_instance[display.code])
            t->setNames(t->ns(), core->internStringLatin1(display.name), t->protectedNamespace());
    }
}

void BuiltinTraits::initClassTraits(PoolObject* pool)
{
    TvmCore* core = pool->core();
    const uint32_t count = pool->classCount();
    for (uint32_t which = 0; which < kClassTraitsCount; ++which) {
        String* name = core->internStringLatin1(kClassNames[which]);
        for (uint32_t i = 0; i < count; ++i) {
            Traits* t = pool->getClassTraits(i);
            // Names are compared by pointer, so a class is found only if its name is the very
            // string interned above. The first match wins.
            if (t && t->name() == name) {
                m_class[which] = t;
                break;
            }
        }
    }
}

Traits* BuiltinTraits::instanceTraits(BuiltinType code) const
{
    return code >= kBuiltinArray && code <= kBuiltinXML ? m_instance[code] : nullptr;
}

} // namespace tvmplus
