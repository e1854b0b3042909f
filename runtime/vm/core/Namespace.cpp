// runtime/vm/core/Namespace.cpp
#include "runtime/vm/core/Namespace.h"

#include <cstdlib>

#include "runtime/gc/MemoryListener.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

Namespace::Namespace(int32_t apiVersion)
    : CountedObject(VHgc::MemoryListener::kNamespaceType)
    , m_apiVersion(apiVersion)
{
}

Namespace* Namespace::create(VHgc::GC* gc, Atom prefix, String* uri, Kind kind, int32_t apiVersion)
{
    // The kind shares the URI word with the pointer's three low bits.
    if (kind > kStaticProtected)
        abort();
    auto* ns = new (gc, kCountedObjectFlags) Namespace(apiVersion);
    // Both are counted references of the namespace. The URI goes in bare
    // through the counting barrier; the kind bits join it afterwards.
    TvmCore::atomWriteBarrierNoRelease(gc, ns, &ns->m_prefix, prefix);
    storeCountedField(gc, ns, ns->uriField(), uri);
    ns->m_uriAndKind |= kind;
    return ns;
}

Namespace::~Namespace()
{
    // The kind bits leave first: the field must hold the bare String.
    m_uriAndKind &= ~uintptr_t(7);
    releaseFieldOfDying(this, uriField());
    releaseAtomOfDying(this, &m_prefix);
    m_apiVersion = 0;
}

bool Namespace::hasInternedPrefix() const
{
    if (!atomIsString(m_prefix))
        return false;
    const String* p = String::fromAtom(m_prefix);
    return p->isInterned() && !p->isEmpty();
}

bool Namespace::equals(const Namespace* other) const
{
    if (atomIsNull(m_prefix) || atomIsNull(other->m_prefix))
        return this == other;
    return m_uriAndKind == other->m_uriAndKind && m_apiVersion == other->m_apiVersion;
}

Atom Namespace::nextName(TvmCore* core, int32_t index)
{
    switch (index) {
    case 1:
        return core->constant(ConstantString::uri)->toAtom();
    case 2:
        return core->constant(ConstantString::prefix)->toAtom();
    default:
        return kNullStringAtom;
    }
}

Atom Namespace::nextValue(int32_t index) const
{
    switch (index) {
    case 1:
        return uri()->toAtom();
    case 2:
        return m_prefix;
    default:
        return kUndefinedAtom;
    }
}

uint64_t Namespace::deepMemorySize() const
{
    uint64_t size = VHgc::GC::size(this);
    if (atomIsString(m_prefix) && !atomIsNull(m_prefix))
        size += atomPointer<String>(m_prefix)->memorySize();
    if (const String* text = uri())
        size += text->memorySize();
    return size;
}

} // namespace tvmplus
