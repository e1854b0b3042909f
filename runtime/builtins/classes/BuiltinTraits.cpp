// runtime/builtins/classes/BuiltinTraits.cpp
#include "runtime/builtins/classes/BuiltinTraits.h"

#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {
struct Named {
    const char* name;
    BuiltinType code;
};

// The builtin classes by name, in code order (null and void are made).
constexpr Named kInstanceNames[] = {
    {"Array", kBuiltinArray},           {"Boolean", kBuiltinBoolean},           {"Class", kBuiltinClass},
    {"Date", kBuiltinDate},             {"Error", kBuiltinError},               {"Function", kBuiltinFunction},
    {"int", kBuiltinInt},               {"Math", kBuiltinMath},                 {"MethodClosure", kBuiltinMethodClosure},
    {"Namespace", kBuiltinNamespace},   {"Number", kBuiltinNumber},             {"Object", kBuiltinObject},
    {"QName", kBuiltinQName},           {"RegExp", kBuiltinRegExp},             {"String", kBuiltinString},
    {"uint", kBuiltinUint},             {"Vector", kBuiltinVector},             {"Vector$double", kBuiltinVectorDouble},
    {"Vector$int", kBuiltinVectorInt},  {"Vector$object", kBuiltinVectorAny},   {"Vector$uint", kBuiltinVectorUint},
    {"XMLList", kBuiltinXMLList},       {"XML", kBuiltinXML},
};

constexpr Named kVectorDisplayNames[] = {
    {"Vector.<Number>", kBuiltinVectorDouble},
    {"Vector.<int>", kBuiltinVectorInt},
    {"Vector.<uint>", kBuiltinVectorUint},
    {"Vector.<*>", kBuiltinVectorAny},
};

constexpr const char* kClassNames[BuiltinTraits::kClassTraitsCount] = {
    "Object$", "Class$", "Math$", "int$", "uint$", "Number$", "String$", "Boolean$", "Vector$",
};

Traits* singletonTraits(PoolObject* pool, const char* name, BuiltinType code)
{
    TvmCore* core = pool->core();
    if (Traits* known = pool->namedTraitsByName(core->internStringLatin1(name)))
        return known;
    Traits* t = Traits::newTraits(core->gc(), pool, nullptr, uint16_t(sizeof(ScriptObject)), 0, nullptr,
                                  TraitsKind::Instance);
    t->setNames(core->publicNamespace(), core->internStringLatin1(name), nullptr);
    t->setBuiltinType(code);
    return t;
}
} // namespace

void BuiltinTraits::initInstanceTraits(PoolObject* pool)
{
    TvmCore* core = pool->core();
    // The core's type binding made null and void when it bound the pool;
    // a pool bound otherwise (tests) gets them here.
    m_instance[kBuiltinNull] = singletonTraits(pool, "null", kBuiltinNull);
    m_instance[kBuiltinVoid] = singletonTraits(pool, "void", kBuiltinVoid);
    for (const Named& entry : kInstanceNames) {
        Traits* t = pool->namedTraitsByName(core->internStringLatin1(entry.name));
        if (!t)
            continue;
        m_instance[entry.code] = t;
        t->setBuiltinType(entry.code);
        // XML objects keep their properties in their tree, not in a table.
        if (entry.code == kBuiltinXML || entry.code == kBuiltinXMLList)
            t->clearFlag(Traits::kDynamic);
    }
    for (const Named& display : kVectorDisplayNames) {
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
