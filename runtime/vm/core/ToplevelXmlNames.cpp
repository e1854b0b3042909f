// runtime/vm/core/ToplevelXmlNames.cpp: the E4X name conversions and the
// default XML namespace. QName objects are read and made through the
// services the XML classes install (XmlServices.h).
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/XmlServices.h"

namespace tvmplus {

namespace {

// Turns script values into the names that XML look-ups use. toXmlName and toAttributeName convert
// an atom, taking an existing QName's name through the XML services, while qualifyForXml completes
// a name already in Multiname form with the default XML namespace. A leading "@" marks an
// attribute, and "*" becomes a null name that matches anything.
bool sameXmlNamespace(const Namespace* a, const Namespace* b)
{
    // Prefix and uri are compared by identity, not by text, so equal texts match when they are the
    // same string.
    return a == b || (a && b && a->prefix() == b->prefix() && a->kind() == b->kind() && a->uri() == b->uri());
}

} // namespace

Namespace* Toplevel::defaultXmlNamespace()
{
    Namespace* ns = m_core->dxns();
    if (!ns)
        throwTypeError(1082);
    return ns;
}

ScriptObject* Toplevel::toAttributeName(Atom atom)
{
    if (ScriptObject* qname = m_core->atomToQName(atom)) {
        // A QName that already names an attribute is returned as the same object; another QName
        // gets a new attribute QName made from it.
        if (m_core->xmlServices()->qnameName(qname).isAttribute())
            return qname;
        return m_core->xmlServices()->newAttributeQName(this, atom);
    }
    // Numbers and booleans are refused with the same error as null and undefined.
    if (atomIsNullOrUndefined(atom) || !(atomIsObject(atom) || atomIsString(atom) || atomIsNamespace(atom)))
        throwTypeError(1010);
    // The services are installed whenever a QName class exists to make one.
    if (!m_core->xmlServices())
        throwTypeError(1010);
    const Atom text = atomIsNamespace(atom) ? atomPointer<Namespace>(atom)->uri()->toAtom() : atom;
    return m_core->xmlServices()->newAttributeQName(this, text);
}

void Toplevel::toXmlName(Atom atom, Multiname& out)
{
    if (atomIsNullOrUndefined(atom))
        throwTypeError(1010);
    if (ScriptObject* qname = m_core->atomToQName(atom)) {
        const Multiname name = m_core->xmlServices()->qnameName(qname);
        out = name;
        // The name and namespace are known now, so the flags that mark them as supplied at run
        // time must go.
        out.setFlags(name.flags() & ~uint32_t(Multiname::kRuntimeName | Multiname::kRuntimeNamespace));
        return;
    }
    String* text = atomIsNamespace(atom) ? atomPointer<Namespace>(atom)->uri() : m_core->atomToString(atom);
    // Marked qualified, so that qualifyForXml does not add the default namespace to it.
    uint32_t flags = Multiname::kQualified;
    if (text->length() > 0 && text->charCodeAt(0) == '@') {
        flags |= Multiname::kAttribute;
        text = text->substring(1, text->length());
    }
    out = Multiname(publicNamespace(), nullptr);
    // Set after the assignment above, which replaces the whole name, flags included. "@id" ends as
    // the name "id" with the attribute flag.
    out.setFlags(flags);
    // "*" is the any-name: no name at all.
    if (!(text->length() == 1 && text->charCodeAt(0) == '*'))
        out.setName(m_core->internString(text));
}

void Toplevel::qualifyForXml(const Multiname& in, Multiname& out)
{
    out = in;
    const bool noNamespace = in.namespaceCount() == 0 || (in.namespaceCount() == 1 && !in.namespaceAt(0));
    // A qualified name, or one with no namespace to extend, skips this step, so a missing default
    // namespace raises no error for it.
    if (!in.isQualified() && !noNamespace) {
        Namespace* dxns = defaultXmlNamespace();
        const uint32_t count = in.namespaceCount();
        bool found = false;
        for (uint32_t i = 0; i < count && !found; ++i)
            found = sameXmlNamespace(in.namespaceAt(i), dxns);
        if (found && count == 1) {
            out.setNamespace(in.namespaceAt(0));
        } else if (!found) {
            // The default namespace joins in a new set, and the input's own set stays unchanged:
            // {a, b} with default d becomes {a, b, d}.
            NamespaceSet* set = NamespaceSet::create(gc(), count + 1);
            for (uint32_t i = 0; i < count; ++i)
                set->setMember(i, in.namespaceAt(i));
            set->setMember(count, dxns);
            out.setNamespaceSet(set);
        }
        // Found in a larger set: the input set serves as it is.
    }
    // Gives out the attribute flag of the input, whatever the namespace steps did to the flags.
    out.setFlags((out.flags() & ~uint32_t(Multiname::kAttribute)) | (in.flags() & Multiname::kAttribute));
    String* name = in.name();
    // A name still to come at run time has no text to examine, and a null name is already the
    // any-name.
    if (in.isRuntimeName() || !name)
        return;
    if (name->length() == 1 && name->charCodeAt(0) == '*') {
        out.setName(nullptr);
    } else if (name->length() > 0 && name->charCodeAt(0) == '@' && !in.isAttribute()) {
        // Reached when the input was not yet an attribute; an attribute name keeps a leading "@"
        // as part of its text. Here "@id" becomes "id" and "@*" becomes the null name, both as
        // attributes.
        out.setFlags(out.flags() | Multiname::kAttribute);
        const bool anyAttribute = name->length() == 2 && name->charCodeAt(1) == '*';
        out.setName(anyAttribute ? nullptr : m_core->internString(name->substring(1, name->length())));
    }
}

} // namespace tvmplus
