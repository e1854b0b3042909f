// runtime/vm/core/Multiname.cpp
#include "runtime/vm/core/Multiname.h"

#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/NameFormat.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextWriter.h"

namespace tvmplus {

// A single-namespace name counts 1 even when m_ns is null (any namespace, or one left to run
// time), so callers must still test what namespaceAt(0) returns.
uint32_t Multiname::namespaceCount() const
{
    if (!isNamespaceSet())
        return 1;
    const NamespaceSet* set = namespaceSet();
    return set ? set->count() : 0;
}

Namespace* Multiname::namespaceAt(uint32_t i) const
{
    // The index is ignored here: every i gives the single namespace, which may be null.
    if (!isNamespaceSet())
        return static_cast<Namespace*>(m_ns);
    const NamespaceSet* set = namespaceSet();
    return set && i < set->count() ? set->member(i) : nullptr;
}

bool Multiname::matches(const Multiname* qname) const
{
    // A null qname skips this test, so an attribute name without a name or namespace still matches
    // it.
    if (qname && isAttribute() != qname->isAttribute())
        return false;
    if (!isRuntimeName() && !m_name && !isQualified())
        return true; // any name, whatever the namespace
    // A run-time name is compared by whatever m_name holds; while that is null, only a qname with
    // a null name passes.
    if (isRuntimeName() || m_name) {
        if (!qname || qname->m_name != m_name)
            return false;
    }
    if (isAnyNamespace())
        return true;
    // A qualified multiname without a name skips the name test; it still
    // needs a name to compare namespaces with.
    if (!qname)
        return false;
    const Namespace* target = qname->namespaceAt(0);
    if (!target)
        return false;
    // A run-time namespace still unset gives one null entry and a null set gives none; both end in
    // no match.
    const uint32_t n = namespaceCount();
    for (uint32_t i = 0; i < n; ++i) {
        const Namespace* ns = namespaceAt(i);
        if (ns && ns->uriWord() == target->uriWord())
            return true;
    }
    return false;
}

void Multiname::formatName(TextWriter& writer) const
{
    if (isRuntimeName())
        writer.write("[]");
    else if (m_name)
        writeString(writer, m_name);
    else
        writer.writeChar('*');
}

void Multiname::format(TextWriter& writer, Form form) const
{
    const char* attribute = isAttribute() ? "@" : "";
    if (isAnyNamespace()) {
        writer.write(attribute).write("*::");
        formatName(writer);
        return;
    }
    if (isRuntimeNamespace()) {
        writer.write(attribute).write("[]::");
        formatName(writer);
        return;
    }
    // A set with one member prints like a single namespace. A null or empty set counts 0 and goes
    // on to the switch, where the full form gives "{}::name".
    if (namespaceCount() == 1) {
        const Namespace* ns = namespaceAt(0);
        if (ns && !isUnnamedPublic(ns)) {
            writeNamespace(writer, ns);
            writer.write("::");
        }
        // The "@" follows the namespace here, as in "ns::@name", but leads in the other forms, as
        // in "@*::name".
        writer.write(attribute);
        formatName(writer);
        return;
    }
    const NamespaceSet* set = namespaceSet();
    switch (form) {
    case kFormFull:
        writer.write(attribute).writeChar('{');
        if (set)
            set->formatMembers(writer);
        writer.write("}::");
        formatName(writer);
        break;
    // This form drops the "@" as well as the namespaces.
    case kFormNameOnly:
        formatName(writer);
        break;
    case kFormNamespacesOnly:
        if (set)
            set->formatMembers(writer);
        break;
    }
}

void Multiname::storeInto(VHgc::GC* gc, const void* container, Multiname* dest, const Multiname& src)
{
    storeCountedField(gc, container, &dest->m_name, src.m_name);
    // A namespace is a counted reference, a set a plain one: when the kinds
    // differ, the old field is cleared in its own way first.
    if (dest->isNamespaceSet() != src.isNamespaceSet()) {
        if (dest->isNamespaceSet())
            dest->m_ns = nullptr;
        else
            releaseCountedField(reinterpret_cast<Namespace**>(&dest->m_ns));
    }
    if (src.isNamespaceSet()) {
        storeField(gc, container, &dest->m_ns, src.m_ns);
    } else {
        storeCountedField(
            gc, container, reinterpret_cast<Namespace**>(&dest->m_ns), static_cast<Namespace*>(src.m_ns));
    }
    // The flags go last: the branches above read dest's old kNamespaceSet bit to learn what m_ns
    // still holds.
    dest->m_flags = src.m_flags;
    dest->m_typeParameter = src.m_typeParameter;
}

// The kind of m_ns is known only from the flags, so they are cleared after the namespace field has
// been dealt with.
HeapMultiname::~HeapMultiname()
{
    releaseCountedField(&m_value.m_name);
    if (m_value.isNamespaceSet())
        m_value.m_ns = nullptr;
    else
        releaseCountedField(reinterpret_cast<Namespace**>(&m_value.m_ns));
    m_value.m_flags = 0;
    m_value.m_typeParameter = 0;
}

} // namespace tvmplus
