// runtime/vm/core/NamespaceSet.cpp
#include "runtime/vm/core/NamespaceSet.h"

#include <new>

#include "runtime/vm/core/NameFormat.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextWriter.h"

namespace tvmplus {

namespace {
constexpr uint32_t kSetFlags = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized;
// Members counts come from a block: at most one per remaining byte, so far
// below this; the bound keeps count << 1 and the size in range.
constexpr uint32_t kMaxMembers = 0x7FFFFFFF;
} // namespace

bool isUnnamedPublic(const Namespace* ns)
{
    return ns && ns->isUnnamedPublic();
}

NamespaceSet* NamespaceSet::create(VHgc::GC* gc, uint32_t count)
{
    if (count > kMaxMembers)
        __builtin_trap();
    // The size is checked by the collector (too-large abort past 2^32).
    const size_t extra = count ? (size_t(count) - 1) * sizeof(Namespace*) : 0;
    return new (gc, kSetFlags, extra) NamespaceSet(count);
}

NamespaceSet* NamespaceSet::createSingle(VHgc::GC* gc, Namespace* ns)
{
    NamespaceSet* set = create(gc, 1);
    set->setMember(0, ns);
    return set;
}

void NamespaceSet::setMember(uint32_t i, Namespace* ns)
{
    storeCountedField(VHgc::GC::getGC(this), this, &m_members[i], ns);
    if (isUnnamedPublic(ns))
        m_countWord |= 1;
}

NamespaceSet::~NamespaceSet()
{
    // Members may already be dead while the collector sweeps; releasing
    // them then would touch freed memory.
    if (!destructorMayTouchOthers(this))
        return;
    for (uint32_t i = 0; i < count(); ++i)
        releaseCountedField(&m_members[i]);
}

void NamespaceSet::formatMembers(TextWriter& writer) const
{
    for (uint32_t i = 0; i < count(); ++i) {
        if (i)
            writer.writeChar(',');
        if (isUnnamedPublic(m_members[i]))
            writer.write("public");
        else
            writeNamespace(writer, m_members[i]);
    }
}

void NamespaceSet::format(TextWriter& writer) const
{
    writer.writeChar('{');
    formatMembers(writer);
    writer.writeChar('}');
}

} // namespace tvmplus
