// runtime/vm/core/Traits.cpp: creation and the subtype test.
#include "runtime/vm/core/Traits.h"

#include <cstring>
#include <vector>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/TraitRecordReader.h"

namespace tvmplus {

namespace {

// The list of every Traits without secondary supertypes. Never written.
Traits* const kEmptyTraitsList[1] = { nullptr };

constexpr uint32_t kTraitsFlags = VHgc::AllocZero | VHgc::AllocHasPointers;

uint32_t listLength(Traits* const* list)
{
    uint32_t n = 0;
    while (list[n])
        ++n;
    return n;
}

} // namespace

Traits::Traits(TvmCore* core, PoolObject* pool, Traits* base, uint16_t sizeofInstance, uint16_t offsetofSlots,
    const uint8_t* traitsPosition, TraitsKind kind)
    : m_core(core)
    , m_base(base)
    , m_secondarySupertypes(const_cast<Traits**>(kEmptyTraitsList))
    , m_pool(pool)
    , m_traitsPosition(traitsPosition)
    , m_sizeofInstance(sizeofInstance)
    , m_offsetofSlots(offsetofSlots)
    , m_kind(kind)
{
    buildPrimarySupertypes();
}

Traits::Traits(BuiltinType builtinType, const Traits* base)
    : Traits(base ? base->m_core : nullptr, nullptr, const_cast<Traits*>(base), 0, 0, nullptr,
        TraitsKind::Instance)
{
    m_builtinType = uint8_t(builtinType);
    // A stand-in has no collector to allocate a list from: it can only
    // share its base's list, which needs the base at the list's head when
    // the base is secondary.
    if (base && !base->isPrimary() && base->m_secondarySupertypes[0] != base)
        __builtin_trap();
    if (base)
        m_secondarySupertypes = base->m_secondarySupertypes;
}

Traits* Traits::newTraits(VHgc::GC* gc, PoolObject* pool, Traits* base, uint16_t sizeofInstance,
    uint16_t offsetofSlots, const uint8_t* traitsPosition, TraitsKind kind, Traits* const* interfaces,
    uint32_t interfaceCount)
{
    TvmCore* core = pool ? pool->core() : (base ? base->m_core : nullptr);
    Traits* t = new (gc, kTraitsFlags)
        Traits(core, pool, base, sizeofInstance, offsetofSlots, traitsPosition, kind);
    t->m_collected = true;
    // Without a list from the caller, the declared interfaces are read from
    // the instance record and resolved in the pool.
    std::vector<Traits*> declared;
    if (!interfaces && (kind == TraitsKind::Instance || kind == TraitsKind::Interface)) {
        t->readDeclaredInterfaces(declared);
        interfaces = declared.data();
        interfaceCount = uint32_t(declared.size());
    }
    t->buildSecondarySupertypes(gc, interfaces, interfaceCount);
    return t;
}

void Traits::readDeclaredInterfaces(std::vector<Traits*>& out) const
{
    // Record: name, base name, flags, the protected namespace when flag 8
    // is set, then the count of interfaces and their name indices.
    constexpr uint8_t kHasProtectedNamespace = 0x08;
    if (!m_pool || !m_traitsPosition)
        return;
    const uint8_t* p = m_traitsPosition;
    const uint8_t* end = m_pool->dataEnd();
    uint32_t v = 0, count = 0;
    if (!TraitRecordReader::readU30(p, end, v) || !TraitRecordReader::readU30(p, end, v) || p >= end)
        return;
    const uint8_t flags = *p++;
    if ((flags & kHasProtectedNamespace) && !TraitRecordReader::readU30(p, end, v))
        return;
    if (!TraitRecordReader::readU30(p, end, count))
        return;
    for (uint32_t i = 0; i < count && TraitRecordReader::readU30(p, end, v); ++i) {
        // Unresolvable or non-interface names were refused by the parser;
        // here they are passed over.
        Traits* iface = m_pool->resolveTypeName(v, nullptr);
        if (iface && iface->isInterface())
            out.push_back(iface);
    }
}

Traits** Traits::newTraitsList(VHgc::GC* gc, uint64_t count)
{
    // count + 1 entries of 8 bytes; the collector refuses sizes that reach
    // 2^32 with its too-large abort, so the product is computed in 64 bits.
    const uint64_t bytes = (uint64_t(count) + 1) * sizeof(Traits*);
    return static_cast<Traits**>(gc->alloc(size_t(bytes), VHgc::AllocZero | VHgc::AllocHasPointers));
}

void Traits::buildPrimarySupertypes()
{
    if (!m_base) {
        m_primaryPosition = isInterface() ? kSecondary : 0;
        m_primarySupertypes[0] = this;
        return;
    }
    std::memcpy(m_primarySupertypes, m_base->m_primarySupertypes, sizeof(m_primarySupertypes));
    if (!m_base->isPrimary() || m_base->m_primaryPosition == kPrimaryDepth - 1) {
        m_primaryPosition = kSecondary;
        return;
    }
    m_primaryPosition = uint8_t(m_base->m_primaryPosition + 1);
    m_primarySupertypes[m_primaryPosition] = this;
}

Traits** Traits::baseListForSharing(VHgc::GC* gc) const
{
    Traits* base = m_base;
    if (!base->isPrimary() && base->m_secondarySupertypes[0] != base) {
        const uint32_t n = listLength(base->m_secondarySupertypes);
        Traits** list = newTraitsList(gc, n + 1);
        list[0] = base;
        std::memcpy(list + 1, base->m_secondarySupertypes, n * sizeof(Traits*));
        // The base may already be marked: the store goes through the barrier.
        base->storePointer(&base->m_secondarySupertypes, list);
    }
    return base->m_secondarySupertypes;
}

void Traits::buildSecondarySupertypes(VHgc::GC* gc, Traits* const* interfaces, uint32_t interfaceCount)
{
    // Interfaces new at this level: the declared ones and every interface
    // they extend (an interface's own secondary list holds exactly those),
    // less what the base already implements, each once.
    uint32_t collected = 0;
    Traits** found = nullptr;
    if ((m_kind == TraitsKind::Instance || m_kind == TraitsKind::Interface) && interfaceCount) {
        uint64_t most = 0;
        for (uint32_t i = 0; i < interfaceCount; ++i)
            most += 1 + listLength(interfaces[i]->m_secondarySupertypes);
        found = newTraitsList(gc, most);
        const auto consider = [&](Traits* candidate) {
            if (m_base && m_base->isSubtype(candidate))
                return;
            for (uint32_t j = 0; j < collected; ++j)
                if (found[j] == candidate)
                    return;
            found[collected++] = candidate;
        };
        for (uint32_t i = 0; i < interfaceCount; ++i) {
            consider(interfaces[i]);
            for (Traits* const* s = interfaces[i]->m_secondarySupertypes; *s; ++s)
                consider(*s);
        }
    }

    if (!collected) {
        storePointer(
            &m_secondarySupertypes, m_base ? baseListForSharing(gc) : const_cast<Traits**>(kEmptyTraitsList));
        return;
    }

    setFlag(kOwnInterfaces);
    // A secondary base that is not at the head of its own list is not in it:
    // it goes after the new interfaces.
    const bool addBase = m_base && !m_base->isPrimary() && m_base->m_secondarySupertypes[0] != m_base;
    Traits* const* inherited = m_base ? m_base->m_secondarySupertypes : kEmptyTraitsList;
    const uint32_t n = listLength(inherited);
    Traits** list = newTraitsList(gc, n + collected + (addBase ? 1 : 0));
    std::memcpy(list, inherited, n * sizeof(Traits*));
    std::memcpy(list + n, found, collected * sizeof(Traits*));
    if (addBase)
        list[n + collected] = m_base;
    storePointer(&m_secondarySupertypes, list);
    gc->freeObject(found);
}

bool Traits::isMachineType() const
{
    switch (builtinType()) {
    case kBuiltinBoolean:
    case kBuiltinInt:
    case kBuiltinNumber:
    case kBuiltinObject:
    case kBuiltinUint:
    case kBuiltinVoid:
        return true;
    default:
        return false;
    }
}

bool Traits::representationsCompatible(const Traits* a, const Traits* b)
{
    if (a == b)
        return true;
    const auto isAtom = [](const Traits* t) {
        return !t || t->builtinType() == kBuiltinObject || t->builtinType() == kBuiltinVoid;
    };
    if (isAtom(a) && isAtom(b))
        return true;
    return a && b && !a->isMachineType() && !b->isMachineType();
}

bool Traits::isAssignableAlongBaseChain(const Traits* self, const Traits* other)
{
    if (!self)
        return true;
    if (!representationsCompatible(self, other))
        return false;
    for (const Traits* t = self; t; t = t->m_base)
        if (t == other)
            return true;
    return false;
}

bool Traits::isSecondarySubtype(const Traits* other) const
{
    if (m_positiveSubtypeCache == other)
        return true;
    if (m_negativeSubtypeCache == (reinterpret_cast<uintptr_t>(other) ^ kNegativeCacheFlip))
        return false;
    if (this == other)
        return true;
    return subtypeOf(other);
}

bool Traits::subtypeOf(const Traits* other) const
{
    for (Traits* const* s = m_secondarySupertypes; *s; ++s) {
        if (*s == other) {
            storePointer(&m_positiveSubtypeCache, other);
            return true;
        }
    }
    m_negativeSubtypeCache = reinterpret_cast<uintptr_t>(other) ^ kNegativeCacheFlip;
    return false;
}

} // namespace tvmplus
