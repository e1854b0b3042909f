// runtime/vm/core/ToplevelXmlNames.cpp: the E4X name conversions that need
// no XML classes, and the default XML namespace.
//
// No atom here is a QName object (the attribute-name conversion, which
// makes them, belongs to the XML classes), so there are no QName branches
// and every object takes its string form.
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

bool sameXmlNamespace(const Namespace* a, const Namespace* b)
{
    return a == b || (a && b && a->prefix() == b->prefix() && a->kind() == b->kind() && a->uri() == b->uri());
}

} // namespace

Namespace* Toplevel::defaultXmlNamespace()
{
    if (!m_defaultXmlNamespace)
        throwTypeError(1082);
    return m_defaultXmlNamespace;
}

void Toplevel::setDefaultXmlNamespace(Namespace* ns)
{
    storeField(gc(), this, &m_defaultXmlNamespace, ns);
}

void Toplevel::toXmlName(Atom atom, Multiname& out)
{
    if (atomIsNullOrUndefined(atom))
        throwTypeError(1010);
    String* text = atomIsNamespace(atom) ? atomPointer<Namespace>(atom)->uri() : m_core->atomToString(atom);
    uint32_t flags = Multiname::kQualified;
    if (text->length() > 0 && text->charCodeAt(0) == '@') {
        flags |= Multiname::kAttribute;
        text = text->substring(1, text->length());
    }
    out = Multiname(publicNamespace(), nullptr);
    out.setFlags(flags);
    // "*" is the any-name: no name at all.
    if (!(text->length() == 1 && text->charCodeAt(0) == '*'))
        out.setName(m_core->internString(text));
}

void Toplevel::qualifyForXml(const Multiname& in, Multiname& out)
{
    out = in;
    const bool noNamespace = in.namespaceCount() == 0 || (in.namespaceCount() == 1 && !in.namespaceAt(0));
    if (!in.isQualified() && !noNamespace) {
        Namespace* dxns = defaultXmlNamespace();
        const uint32_t count = in.namespaceCount();
        bool found = false;
        for (uint32_t i = 0; i < count && !found; ++i)
            found = sameXmlNamespace(in.namespaceAt(i), dxns);
        if (found && count == 1) {
            out.setNamespace(in.namespaceAt(0));
        } else if (!found) {
            NamespaceSet* set = NamespaceSet::create(gc(), count + 1);
            for (uint32_t i = 0; i < count; ++i)
                set->setMember(i, in.namespaceAt(i));
            set->setMember(count, dxns);
            out.setNamespaceSet(set);
        }
        // Found in a larger set: the input set serves as it is.
    }
    out.setFlags((out.flags() & ~uint32_t(Multiname::kAttribute)) | (in.flags() & Multiname::kAttribute));
    String* name = in.name();
    if (in.isRuntimeName() || !name)
        return;
    if (name->length() == 1 && name->charCodeAt(0) == '*') {
        out.setName(nullptr);
    } else if (name->length() > 0 && name->charCodeAt(0) == '@' && !in.isAttribute()) {
        out.setFlags(out.flags() | Multiname::kAttribute);
        const bool anyAttribute = name->length() == 2 && name->charCodeAt(1) == '*';
        out.setName(anyAttribute ? nullptr : m_core->internString(name->substring(1, name->length())));
    }
}

} // namespace tvmplus
