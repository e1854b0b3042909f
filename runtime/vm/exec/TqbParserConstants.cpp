// runtime/vm/exec/TqbParserConstants.cpp: the constant pool section.
#include <string>

#include "runtime/vm/core/ApiVersions.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/TqbParser.h"
#include "runtime/vm/exec/TqbRecords.h"

namespace tvmplus {

namespace {

// A table of count entries holds count - 1 in the block; index 0 is
// implicit, so even a count of 0 leaves index 0 in the table.
uint32_t tableSize(uint32_t count)
{
    return count ? count : 1;
}

// The namespace kind a namespace record's kind byte makes, or -1.
int32_t namespaceKindOf(uint8_t kind)
{
    switch (kind) {
    case kTqbNsPrivate:
        return Namespace::kPrivate;
    case kTqbNsNamespace:
    case kTqbNsPackage:
        return Namespace::kPublic;
    case kTqbNsPackageInternal:
        return Namespace::kPackageInternal;
    case kTqbNsProtected:
        return Namespace::kProtected;
    case kTqbNsExplicit:
        return Namespace::kExplicit;
    case kTqbNsStaticProtected:
        return Namespace::kStaticProtected;
    default:
        return -1;
    }
}

} // namespace

void TqbParser::parseConstantPool()
{
    const bool permanent = m_bindings->bytesArePermanent();
    m_pool = PoolObject::create(
        m_core, m_reader.start(), size_t(m_reader.end() - m_reader.start()), m_apiVersion, permanent);
    m_pool->m_privileged = m_bindings->isProgramLibrary();
    storeField(m_core->gc(), m_pool, &m_pool->m_domain, m_domain);
    m_pool->m_blockVersion = decodeVersionWord(m_reader.start());
    VHgc::GC* gc = m_core->gc();

    // Integers and unsigned integers: 32-bit values (an s32 may take the
    // five-byte form of any 32-bit value, 2^30 and above included).
    uint32_t count = m_reader.readCount();
    m_pool->m_ints.allocate(gc, m_pool, tableSize(count), false);
    for (uint32_t i = 1; i < count; ++i)
        m_pool->m_ints[i] = m_reader.readS32();

    count = m_reader.readCount();
    m_pool->m_uints.allocate(gc, m_pool, tableSize(count), false);
    for (uint32_t i = 1; i < count; ++i)
        m_pool->m_uints[i] = m_reader.readU32();

    // Doubles, each in a box of its own: an integral value stays a double
    // here, so that a default value keeps the form the block gave it.
    count = m_reader.readCount();
    m_pool->m_doubles.allocate(gc, m_pool, tableSize(count), true);
    storeField(gc, m_pool->m_doubles.data(), &m_pool->m_doubles[0], m_core->nanAtom());
    for (uint32_t i = 1; i < count; ++i) {
        auto* box = static_cast<double*>(gc->alloc(sizeof(double), 0));
        *box = m_reader.readD64();
        storeField(gc, m_pool->m_doubles.data(), &m_pool->m_doubles[i], pointerToAtom(box, kNumberKind));
    }

    // Strings: located, made on first use. A string must end before the
    // block does.
    count = m_reader.readCount();
    m_pool->m_strings.allocate(gc, m_pool, tableSize(count), true);
    storeField(gc, m_pool->m_strings.data(), &m_pool->m_strings[0],
        reinterpret_cast<uintptr_t>(m_core->emptyString()));
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t offset = m_reader.offset();
        const uint32_t length = m_reader.readU30();
        if (length >= m_reader.remaining())
            m_reader.fail();
        m_reader.skip(length);
        m_pool->m_strings[i] = PoolObject::stringEntryForOffset(offset);
    }

    parseNamespaces();
    parseNamespaceSets();
    parseMultinames();
    checkTypeNames();
}

void TqbParser::parseNamespaces()
{
    const uint32_t count = m_reader.readCount();
    m_pool->m_namespaces.allocate(m_core->gc(), m_pool, tableSize(count), true);
    for (uint32_t i = 1; i < count; ++i) {
        const uint8_t kindByte = m_reader.readByte();
        const uint32_t nameIndex = m_reader.readU30();
        if (nameIndex >= m_pool->stringCount())
            indexOutOfRange(nameIndex, m_pool->stringCount());
        const int32_t kind = namespaceKindOf(kindByte);
        if (kind < 0)
            raiseVerifyError(m_core, m_toplevel, kErrCpoolEntryWrongType, std::to_string(i));

        Namespace* ns;
        if (kind == Namespace::kPrivate) {
            // Never interned: every private entry is a namespace of its own.
            String* uri = nameIndex ? m_pool->getString(nameIndex) : m_core->emptyString();
            ns = Namespace::create(m_core->gc(), kNullStringAtom, uri, Namespace::kPrivate,
                apiVersionForIndex(m_apiVersion, m_core->apiVersionSeries()));
        } else if (nameIndex == 0) {
            // No URI: the any-namespace of that kind.
            ns = m_core->newNamespace(kUndefinedAtom, uint32_t(kind));
        } else {
            // A URI may end in an API-version mark, which is not part of it.
            const TvmCore::VersionMarker marked = m_core->stripVersionMarker(m_pool->getString(nameIndex));
            int32_t apiIndex;
            if (kind == Namespace::kPublic && !m_pool->isPrivileged())
                apiIndex = m_apiVersion;
            else if (kind == Namespace::kPublic && !marked.found)
                apiIndex = m_core->isVersionedUri(marked.uri) ? kPublicUnversioned : 0;
            else
                apiIndex = marked.found ? marked.apiIndex : 0;
            ns = m_core->internNamespace(m_core->newNamespaceForIndex(marked.uri, uint32_t(kind), apiIndex));
        }
        storeCountedField(m_core->gc(), m_pool->m_namespaces.data(), &m_pool->m_namespaces[i], ns);
    }
}

void TqbParser::parseNamespaceSets()
{
    const uint32_t count = m_reader.readCount();
    VHgc::GC* gc = m_core->gc();
    m_pool->m_namespaceSets.allocate(gc, m_pool, tableSize(count), true);
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t members = m_reader.readCount();
        NamespaceSet* set = NamespaceSet::create(gc, members);
        storeField(gc, m_pool->m_namespaceSets.data(), &m_pool->m_namespaceSets[i], set);
        for (uint32_t k = 0; k < members; ++k) {
            const uint32_t index = m_reader.readU30();
            if (index == 0)
                raiseVerifyError(m_core, m_toplevel, kErrIllegalNamespace);
            if (index >= m_pool->namespaceCount())
                indexOutOfRange(index, m_pool->namespaceCount());
            set->setMember(k, m_pool->getNamespace(index));
        }
    }
}

void TqbParser::parseMultinames()
{
    const uint32_t count = m_reader.readCount();
    const uint32_t size = tableSize(count);
    m_pool->m_multinamePositions.allocate(m_core->gc(), m_pool, size, false);
    m_pool->m_multinameCount = size;
    m_multinameKinds.assign(size, 0);
    m_typeNameParameters.assign(size, 0);
    const uint32_t strings = m_pool->stringCount();
    const uint32_t sets = m_pool->namespaceSetCount();

    auto readName = [&] {
        const uint32_t index = m_reader.readU30();
        if (index >= strings && index != 0)
            indexOutOfRange(index, strings);
    };
    auto readSet = [&] {
        const uint32_t index = m_reader.readU30();
        if (index == 0 || index >= sets)
            indexOutOfRange(index, sets);
    };
    // Later entries may be named: the whole table's size is known.
    auto readMultiname = [&](bool zeroAllowed) {
        const uint32_t index = m_reader.readU30();
        if (index >= size || (index == 0 && !zeroAllowed))
            indexOutOfRange(index, size);
        return index;
    };

    for (uint32_t i = 1; i < count; ++i) {
        m_pool->m_multinamePositions[i] = m_reader.offset();
        const uint8_t kind = m_reader.readByte();
        m_multinameKinds[i] = kind;
        switch (kind) {
        case kTqbQName:
        case kTqbQNameA:
            readNamespaceIndex();
            readName();
            break;
        case kTqbRtqName:
        case kTqbRtqNameA:
            readName();
            break;
        case kTqbRtqNameL:
        case kTqbRtqNameLA:
            break;
        case kTqbMultiname:
        case kTqbMultinameA:
            readName();
            readSet();
            break;
        case kTqbMultinameL:
        case kTqbMultinameLA:
            readSet();
            break;
        case kTqbTypeName: {
            readMultiname(false);
            if (m_reader.readU30() != 1)
                m_reader.fail();
            m_typeNameParameters[i] = readMultiname(true);
            break;
        }
        default:
            raiseVerifyError(m_core, m_toplevel, kErrCpoolEntryWrongType, std::to_string(i));
        }
    }
}

// A type name applies one parameter to a base that is a plain name; the
// chain of parameters through further type names must end. Each type name
// leads to one parameter, so the names form chains that either end or run
// into a cycle: one walk per chain, with every name marked once.
void TqbParser::checkTypeNames()
{
    enum : uint8_t { kUnseen = 0, kOnPath = 1, kDone = 2 };
    const uint32_t count = m_pool->multinameCount();
    std::vector<uint8_t> state(count, kUnseen);
    for (uint32_t i = 1; i < count; ++i) {
        if (m_multinameKinds[i] != kTqbTypeName)
            continue;
        const uint8_t* p = m_pool->multinamePosition(i) + 1;
        const uint32_t base = decodeVar32Unchecked(p);
        if (m_multinameKinds[base] == kTqbTypeName)
            m_reader.fail();
        uint32_t at = i;
        while (at != 0 && m_multinameKinds[at] == kTqbTypeName && state[at] != kDone) {
            if (state[at] == kOnPath)
                m_reader.fail(); // a cycle
            state[at] = kOnPath;
            at = m_typeNameParameters[at];
        }
        for (uint32_t q = i; q != at; q = m_typeNameParameters[q])
            state[q] = kDone;
    }
}

} // namespace tvmplus
