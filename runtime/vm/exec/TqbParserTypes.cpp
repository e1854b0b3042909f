// runtime/vm/exec/TqbParserTypes.cpp: instances, classes, scripts and the
// traits tables they carry.
#include <string>

#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/TqbParser.h"
#include "runtime/vm/exec/TqbRecords.h"

namespace tvmplus {

// Class and trait names: a plain name with one namespace (or, in a
// privileged pool, a namespace set), no attribute, nothing left to run
// time; else 1033. A type name is judged by its base. A set without members
// leaves the name without a namespace: 1080.
uint32_t TqbParser::readQualifiedNameIndex()
{
    const uint32_t index = m_reader.readU30();
    const uint32_t count = m_pool->multinameCount();
    if (index == 0 || index >= count)
        indexOutOfRange(index, count);

    const uint8_t* p = m_pool->multinamePosition(index);
    uint8_t kind = *p++;
    if (kind == kTqbTypeName) {
        p = m_pool->multinamePosition(decodeVar32Unchecked(p));
        kind = *p++;
    }
    bool plain = false;
    if (kind == kTqbQName) {
        const uint32_t ns = decodeVar32Unchecked(p);
        const uint32_t name = decodeVar32Unchecked(p);
        plain = ns != 0 && name != 0;
    } else if (kind == kTqbMultiname) {
        const uint32_t name = decodeVar32Unchecked(p);
        const uint32_t set = decodeVar32Unchecked(p);
        plain = m_pool->isPrivileged() && name != 0;
        if (plain && m_pool->getNamespaceSet(set)->count() == 0)
            raiseVerifyError(m_core, m_toplevel, kErrIllegalNamespace);
    }
    if (!plain)
        raiseVerifyError(m_core, m_toplevel, kErrCpoolEntryWrongType, std::to_string(index));
    return index;
}

Traits* TqbParser::resolveType(uint32_t multinameIndex)
{
    // Raised here also without a toplevel, which makes the pool pass over
    // what it cannot resolve.
    // Index 0, the any type, is no class.
    Traits* type = m_pool->resolveTypeName(multinameIndex, m_toplevel);
    if (!type) {
        Multiname name;
        if (multinameIndex != 0)
            m_pool->multinameAt(multinameIndex, name);
        raiseVerifyError(m_core, m_toplevel, kErrClassNotFound, multinameForError(name));
    }
    return type;
}

void TqbParser::parseInstances()
{
    const uint32_t count = m_reader.readCount();
    VHgc::GC* gc = m_core->gc();
    m_pool->m_classes.allocate(gc, m_pool, count, true);
    m_instances.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = m_reader.position();
        // 1. The name and the namespaces it is known under.
        Multiname name;
        m_pool->multinameAt(readQualifiedNameIndex(), name);
        NamespaceSet* known = name.namespaceSet();
        if (!known)
            known = NamespaceSet::createSingle(gc, name.singleNamespace());
        const std::string nameText = multinameForError(name);

        // 2. The base: not final, not Class, and Function only for the
        // program's libraries.
        const uint32_t baseIndex = readMultinameIndex();
        Traits* base = baseIndex ? resolveType(baseIndex) : nullptr;
        if (base) {
            if (base->hasFlag(Traits::kFinal) || base == m_classType
                || (base == m_functionType && !m_pool->isPrivileged()))
                raiseVerifyError(m_core, m_toplevel, kErrCannotExtendFinal, nameText);
            if (base->isInterface())
                raiseVerifyError(m_core, m_toplevel, kErrCannotExtend, nameText, traitsForError(base));
        }

        // 3. Flags, protected namespace, interfaces.
        const uint8_t flags = m_reader.readByte();
        const bool isInterface = (flags & kTqbInstanceInterface) != 0;
        Namespace* protectedNs = nullptr;
        if (flags & kTqbInstanceProtectedNs)
            protectedNs = m_pool->getNamespace(readNamespaceIndex());
        const uint32_t interfaceCount = m_reader.readU30();
        if (interfaceCount >= kTqbMaxInterfaces)
            m_reader.fail();
        for (uint32_t k = 0; k < interfaceCount; ++k) {
            Traits* iface = resolveType(readMultinameIndex());
            if (!iface->isInterface())
                raiseVerifyError(m_core, m_toplevel, kErrCannotImplement, nameText, traitsForError(iface));
        }

        // 4. The initialiser may belong to no other type.
        MethodInfo* init = readMethod();
        if (Traits* owner = init->declaringTraits())
            raiseVerifyError(m_core, m_toplevel, kErrAlreadyBound, std::to_string(init->methodId()),
                traitsForError(owner));

        // 5. The instance size: the native class's, else the nearest
        // base's that has a native part, else a plain object's.
        TypeSpec spec { isInterface ? TraitsKind::Interface : TraitsKind::Instance, record };
        spec.sizeofInstance = kPlainObjectSize;
        const NativeClassEntry* native = m_bindings->nativeClass(i);
        if (native && native->instanceSize) {
            spec.sizeofInstance = native->instanceSize;
            spec.offsetofSlots = uint16_t(native->instanceSlotOffset);
        } else {
            for (Traits* b = base; b; b = b->base()) {
                if (b->sizeofInstance() > kPlainObjectSize) {
                    spec.sizeofInstance = b->sizeofInstance();
                    break;
                }
            }
        }

        // 6, 7. The type; the first one without a base a core sees is its
        // Object type.
        if (isInterface && base)
            raiseVerifyError(m_core, m_toplevel, kErrCannotExtend, nameText, traitsForError(base));
        spec.base = base;
        spec.isFinal = (flags & kTqbInstanceFinal) != 0;
        spec.ns = name.namespaceAt(0);
        spec.name = name.name();
        spec.protectedNamespace = protectedNs;
        // The Traits reads its interfaces from the record itself; they were
        // checked above.
        Traits* type = parseTraits(spec);
        if (!base && !isInterface && !m_objectType)
            m_objectType = type;
        if (!(flags & kTqbInstanceSealed))
            type->setFlag(Traits::kDynamic);
        if (native && (native->restrictedFlags & NativeClassEntry::kRestrictedInheritance))
            type->setFlag(Traits::kRestrictedInheritance);

        // 8. The constructor is its instances' initialiser: the compiled
        // invoker stores the declared slot values before its body, as the
        // interpreter does, only for methods so flagged.
        init->makeMethodOf(type);
        type->setInit(init);
        init->setFlag(MethodInfo::kInitializer);
        m_instances.push_back(type);
        for (uint32_t k = 0; k < known->count(); ++k)
            m_pool->addNamedTraits(name.name(), known->member(k), type);
    }
}

void TqbParser::findBuiltinTypes()
{
    if (m_classType)
        return;
    m_classType = m_pool->namedTraitsByName(m_core->internStringLatin1("Class"));
    if (!m_functionType)
        m_functionType = m_pool->namedTraitsByName(m_core->internStringLatin1("Function"));
}

namespace {

// The namespace a script definition enters the domain under: the first of
// its name's namespaces taken at the lowest version that any member's
// version is compatible with in the core's series (76 at most), so code of
// every version that sees one of them finds it. Private names stay as
// they are.
Namespace* definitionNamespace(TvmCore* core, const Multiname& name)
{
    Namespace* first = name.namespaceAt(0);
    if (!first || atomIsNull(first->prefix()))
        return first;
    int32_t version = kApiVersionNone;
    for (uint32_t i = 0; i < name.namespaceCount(); ++i) {
        const Namespace* ns = name.namespaceAt(i);
        if (!ns || ns->apiVersion() < 0 || ns->apiVersion() >= kApiIndexCount)
            continue;
        // The compatibility table of versions is the table of API indexes.
        const int32_t compatible = apiVersionForIndex(ns->apiVersion(), core->apiVersionSeries());
        if (compatible < version)
            version = compatible;
    }
    return core->getVersionedNamespace(first, version);
}

} // namespace

void TqbParser::commitDefinitions()
{
    if (!m_core->objectTraits())
        m_core->setObjectTraits(m_objectType);
    if (!m_core->classTraits())
        m_core->setClassTraits(m_classType);
    if (!m_core->functionTraits())
        m_core->setFunctionTraits(m_functionType);
    // A script's variables, constants, functions and classes name the
    // script under the trait's name in the first namespace of its set;
    // private ones stay with the pool, the others enter the domain.
    for (const auto& [nameIndex, init] : m_scriptDefinitions) {
        Multiname name;
        m_pool->multinameAt(nameIndex, name);
        DefinitionLookup::addNamedScript(m_pool, name.name(), definitionNamespace(m_core, name), init);
    }
    // A script's class enters the domain under the trait's name in the
    // first namespace of its set; a private one stays with the pool.
    if (!m_domain)
        return;
    for (const auto& [nameIndex, classIndex] : m_scriptClasses) {
        Multiname name;
        m_pool->multinameAt(nameIndex, name);
        Namespace* ns = name.namespaceAt(0);
        if (atomIsNull(ns->prefix()))
            continue;
        ns = definitionNamespace(m_core, name);
        DefinitionLookup::addNamedTraitsToDomain(m_domain, name.name(), ns, m_instances[classIndex]);
    }
}

void TqbParser::parseClasses()
{
    // The first block of a core is its builtin library, which defines the
    // type every class object has.
    findBuiltinTypes();
    VHgc::GC* gc = m_core->gc();
    String* dollar = m_core->internStringLatin1("$");
    for (uint32_t i = 0; i < m_pool->classCount(); ++i) {
        const uint8_t* record = m_reader.position();
        MethodInfo* init = readMethod();
        if (Traits* owner = init->declaringTraits())
            raiseVerifyError(m_core, m_toplevel, kErrAlreadyBound, std::to_string(init->methodId()),
                traitsForError(owner));
        // Named after its instance type, with "$".
        const Traits* instance = m_instances[i];
        TypeSpec spec { TraitsKind::Class, record };
        spec.base = m_classType;
        spec.isFinal = true;
        // Every class object is an instance of Class: without a native class
        // of its own, its native part is that of Class's instances (the
        // builtin library registers it), so its static slots lie after the
        // class object's fields, never over them.
        spec.sizeofInstance = kPlainObjectSize;
        if (m_classType && m_classType->sizeofInstance() > kPlainObjectSize)
            spec.sizeofInstance = m_classType->sizeofInstance();
        const NativeClassEntry* native = m_bindings->nativeClass(i);
        if (native && native->classSize) {
            spec.sizeofInstance = native->classSize;
            spec.offsetofSlots = native->classSlotOffset;
        }
        spec.ns = instance->ns();
        spec.name = m_core->internString(m_core->concatStrings(instance->name(), dollar));
        spec.protectedNamespace = instance->protectedNamespace();
        Traits* type = parseTraits(spec);
        type->setFlag(Traits::kDynamic);
        if (native)
            type->setFlag(Traits::kNativeClass);
        type->setInstanceTraits(m_instances[i]);
        init->makeMethodOf(type);
        type->setInit(init);
        init->setFlag(MethodInfo::kInitializer);
        storeField(gc, m_pool->m_classes.data(), &m_pool->m_classes[i], type);
    }
}

void TqbParser::parseScripts()
{
    const uint32_t count = m_reader.readCount();
    m_pool->m_scripts.allocate(m_core->gc(), m_pool, count, true);
    Namespace* publicNs = m_core->internNamespace(
        m_core->newNamespaceForIndex(m_core->emptyString(), Namespace::kPublic, m_apiVersion));
    String* global = m_core->internStringLatin1("global");
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = m_reader.position();
        MethodInfo* init = readMethod();
        if (Traits* owner = init->declaringTraits())
            raiseVerifyError(m_core, m_toplevel, kErrAlreadyBound, std::to_string(init->methodId()),
                traitsForError(owner));
        TypeSpec spec { TraitsKind::Script, record };
        spec.base = m_objectType;
        spec.isFinal = true;
        spec.sizeofInstance = kPlainObjectSize;
        spec.ns = publicNs;
        spec.name = global;
        spec.scriptInit = init;
        Traits* type = parseTraits(spec);
        init->makeMethodOf(type);
        type->setInit(init);
        init->setFlag(MethodInfo::kInitializer);
        storeField(m_core->gc(), m_pool->m_scripts.data(), &m_pool->m_scripts[i], type);
    }
}

Traits* TqbParser::parseTraits(const TypeSpec& spec)
{
    // 1, 2. Read the trait count and create the traits.
    const uint8_t* table = m_reader.position();
    const uint32_t count = m_reader.readCount();
    const std::vector<Traits*>* interfaces = spec.interfaces;
    Traits* type = Traits::newTraits(m_core->gc(), m_pool, spec.base, spec.sizeofInstance, spec.offsetofSlots,
        spec.record ? spec.record : table, spec.kind, interfaces ? interfaces->data() : nullptr,
        interfaces ? uint32_t(interfaces->size()) : 0);
    type->setNames(spec.ns, spec.name, spec.protectedNamespace);

    // 3, 4. Each trait's fields; methods are bound once the table is read.
    const bool isScript = spec.kind == TraitsKind::Script;
    std::vector<MethodInfo*> methods;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t name = readQualifiedNameIndex();
        const uint8_t kindByte = m_reader.readByte();
        const uint8_t traitKind = kindByte & kTqbTraitKindMask;
        MethodInfo* method = nullptr;
        uint32_t traitClass = 0; // a class trait's class index
        switch (traitKind) {
        case kTqbTraitSlot:
        case kTqbTraitConst:
            if (isScript)
                m_scriptDefinitions.emplace_back(name, spec.scriptInit);
            m_reader.readU30(); // slot id
            readMultinameIndex(); // type
            if (m_reader.readU30() != 0) // value index, then its kind
                m_reader.readByte();
            break;
        case kTqbTraitMethod:
        case kTqbTraitGetter:
        case kTqbTraitSetter:
            m_reader.readU30(); // dispatch id: the VM numbers methods itself
            method = readMethod();
            if (isScript)
                m_scriptDefinitions.emplace_back(name, spec.scriptInit);
            if (m_core->config().recordMethodNames)
                m_pool->m_methodNames[uint32_t(method->methodId())] = -int32_t(name);
            if (traitKind == kTqbTraitGetter)
                method->setFlag(MethodInfo::kIsGetter);
            else if (traitKind == kTqbTraitSetter)
                method->setFlag(MethodInfo::kIsSetter);
            if ((kindByte & kTqbTraitFinal) || spec.isFinal)
                method->setFlag(MethodInfo::kFinal);
            if (kindByte & kTqbTraitOverride)
                method->setFlag(MethodInfo::kOverride);
            methods.push_back(method);
            break;
        case kTqbTraitClass: {
            m_reader.readU30(); // slot id
            const uint32_t classIndex = m_reader.readU30();
            traitClass = classIndex;
            if (isScript) {
                if (classIndex >= m_pool->classCount())
                    raiseVerifyError(m_core, m_toplevel, kErrClassInfoExceedsCount,
                        std::to_string(classIndex), std::to_string(m_pool->classCount()));
                if (!m_pool->getClassTraits(classIndex))
                    raiseVerifyError(m_core, m_toplevel, kErrClassInfoUndefined, std::to_string(classIndex));
                m_scriptClasses.emplace_back(name, classIndex);
                // The script defines the class's name too: finding the class
                // object by name starts from the script that defines it.
                m_scriptDefinitions.emplace_back(name, spec.scriptInit);
            }
            break;
        }
        default:
            raiseVerifyError(m_core, m_toplevel, kErrUnsupportedTraitsKind, std::to_string(traitKind));
        }
        if (kindByte & kTqbTraitMetadata) {
            const uint8_t* metadata = m_reader.position();
            const uint32_t entries = m_reader.readU30();
            for (uint32_t k = 0; k < entries; ++k) {
                const uint32_t index = m_reader.readU30();
                if (index >= m_pool->metadataCount())
                    m_reader.fail();
                if (!method)
                    continue;
                if (m_metadataNames[index] == m_execPolicyName)
                    applyExecPolicy(index, method);
                else if (m_metadataNames[index] == m_needsDxnsName)
                    method->setFlag(MethodInfo::kNeedsDxns);
            }
            // A class's own metadata: on the instance type when a script
            // defines the class, on the class type otherwise.
            if (traitKind == kTqbTraitClass) {
                if (isScript)
                    m_instances[traitClass]->setMetadataPosition(metadata);
                else if (Traits* classType = m_pool->getClassTraits(traitClass))
                    classType->setMetadataPosition(metadata);
            }
        }
    }

    // 5. The bindings check the declarations against the base's; then each
    // method belongs to this type only.
    if (spec.isFinal)
        type->setFlag(Traits::kFinal);
    type->buildTraitsBindings(m_toplevel, false);
    for (MethodInfo* method : methods) {
        if (!method->makeMethodOf(type))
            m_reader.fail();
    }
    return type;
}

} // namespace tvmplus
