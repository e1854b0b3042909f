// runtime/vm/core/BuiltinTypeBinding.cpp
#include "runtime/vm/core/BuiltinTypeBinding.h"

#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

struct BuiltinName {
    const char* name;
    BuiltinType type;
};

// The library's own class names; the typed-vector instantiations are the
// classes the library declares for them.
constexpr BuiltinName kBuiltinNames[] = {
    { "Object", kBuiltinObject },
    { "Array", kBuiltinArray },
    { "Boolean", kBuiltinBoolean },
    { "Class", kBuiltinClass },
    { "Date", kBuiltinDate },
    { "Error", kBuiltinError },
    { "Function", kBuiltinFunction },
    { "int", kBuiltinInt },
    { "Math", kBuiltinMath },
    { "MethodClosure", kBuiltinMethodClosure },
    { "Namespace", kBuiltinNamespace },
    { "Number", kBuiltinNumber },
    { "QName", kBuiltinQName },
    { "RegExp", kBuiltinRegExp },
    { "String", kBuiltinString },
    { "uint", kBuiltinUint },
    { "Vector", kBuiltinVector },
    { "Vector$double", kBuiltinVectorDouble },
    { "Vector$int", kBuiltinVectorInt },
    { "Vector$object", kBuiltinVectorAny },
    { "Vector$uint", kBuiltinVectorUint },
    { "XMLList", kBuiltinXMLList },
    { "XML", kBuiltinXML },
};

constexpr BuiltinName kSingletonNames[] = {
    { "null", kBuiltinNull },
    { "void", kBuiltinVoid },
};

} // namespace

void assignBuiltinTypes(PoolObject* pool, Traits** byCode)
{
    TvmCore* core = pool->core();
    // The null type and void have no class of their own: singletons made
    // here, known to the pool by name in the library's package like its
    // classes, so that "void" resolves as a return type; the domain knows
    // them too, so that other blocks' methods may return void (and so
    // match the library's interfaces).
    Traits* object = pool->namedTraitsByName(core->internStringLatin1("Object"));
    Namespace* ns = object ? object->ns() : core->publicNamespace();
    for (const BuiltinName& entry : kSingletonNames) {
        String* name = core->internStringLatin1(entry.name);
        Traits* t = pool->namedTraitsByName(name);
        if (!t) {
            t = Traits::newTraits(core->gc(), pool, nullptr, 0, 0, nullptr, TraitsKind::Singleton);
            t->setNames(ns, name, nullptr);
            t->setBuiltinType(entry.type);
            pool->addNamedTraits(name, ns, t);
            if (pool->domain())
                DefinitionLookup::addNamedTraitsToDomain(pool->domain(), name, ns, t);
        }
        if (byCode)
            byCode[entry.type] = t;
    }
    for (const BuiltinName& entry : kBuiltinNames) {
        Traits* t = pool->namedTraitsByName(core->internStringLatin1(entry.name));
        if (!t)
            continue;
        t->setBuiltinType(entry.type);
        if (byCode)
            byCode[entry.type] = t;
        // XML objects keep their properties in the tree, not in a table.
        if (entry.type == kBuiltinXML || entry.type == kBuiltinXMLList)
            t->clearFlag(Traits::kDynamic);
    }
}

uint32_t acceptedTypeMask(Atom atom)
{
    static constexpr uint32_t kAcceptedByKind[8] = {
        1u << kBuiltinNull,
        1u << kBuiltinObject,
        (1u << kBuiltinObject) | (1u << kBuiltinString),
        (1u << kBuiltinNamespace) | (1u << kBuiltinObject),
        1u << kBuiltinVoid,
        (1u << kBuiltinBoolean) | (1u << kBuiltinObject),
        (1u << kBuiltinNumber) | (1u << kBuiltinObject),
        (1u << kBuiltinNumber) | (1u << kBuiltinObject),
    };
    return kAcceptedByKind[atomIsNull(atom) ? 0u : uint32_t(atomKind(atom))];
}

} // namespace tvmplus
