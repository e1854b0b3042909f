// runtime/builtins/xml/E4XSerialiser.cpp
#include "runtime/builtins/xml/E4XSerialiser.h"

#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/xml/E4XNode.h"
#include "runtime/vm/core/ConstantStrings.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

const String* prefixText(const Namespace* ns)
{
    const Atom p = ns->prefix();
    return atomIsString(p) && !atomIsNull(p) ? String::fromAtom(p) : nullptr;
}

bool samePrefix(const Namespace* a, const Namespace* b)
{
    const String* pa = prefixText(a);
    const String* pb = prefixText(b);
    if (!pa || !pb)
        return a->prefix() == b->prefix();
    return pa->equals(pb);
}

bool sameUri(const Namespace* a, const Namespace* b)
{
    return String::equalsNullable(a->uri(), b->uri());
}

bool isNonEmptyPrefix(const Namespace* ns)
{
    const String* p = prefixText(ns);
    return p && !p->isEmpty();
}

// Whether an inherited entry (below count) binds the empty prefix to a
// non-empty URI: a default declaration the enclosing output has written.
bool inheritedDefaultIsSet(const RCList<Namespace*>& ancestors, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const Namespace* ns = ancestors.get(i);
        if (prefixText(ns) && !isNonEmptyPrefix(ns) && !ns->uri()->isEmpty())
            return true;
    }
    return false;
}

} // namespace

E4XSerialiser::E4XSerialiser(XMLClass* xmlClass, Namespace* publicNamespace)
    : m_xml(xmlClass)
    , m_core(xmlClass->core())
    , m_public(publicNamespace)
{
}

bool E4XSerialiser::pretty() const
{
    return m_xml->getPrettyPrinting() && m_xml->getPrettyIndent() >= 0;
}

String* E4XSerialiser::toXMLString(const E4XNode* node)
{
    StringBuffer buffer(m_core->gc());
    TextWriter writer(&buffer, m_core);
    RCList<Namespace*> ancestors(m_core->gc(), kListCapacity);
    writeMarkup(writer, node, ancestors, 0, true);
    return m_core->newStringUTF8(buffer.bytes(), buffer.length());
}

String* E4XSerialiser::describeForDebugger(const ScriptObject* object, const E4XNode* node)
{
    StringBuffer buffer(m_core->gc());
    TextWriter writer(&buffer, m_core);
    object->writeDebugName(writer);
    writer.writeChar(' ');
    writer.writeString(node->nodeKindString(m_core));
    writer.writeChar(' ');
    RCList<Namespace*> ancestors(m_core->gc(), kListCapacity);
    writeMarkup(writer, node, ancestors, 0, false);
    return m_core->newStringUTF8(buffer.bytes(), buffer.length());
}

String* E4XSerialiser::toString(const E4XNode* node)
{
    const uint32_t kind = node->getKind();
    if (kind == kE4XAttribute || kind == kE4XText || kind == kE4XCData)
        return node->getValue() ? node->getValue() : m_core->emptyString();
    if (!node->hasSimpleContent())
        return toXMLString(node);
    String* text = m_core->emptyString();
    for (uint32_t i = 0, n = node->numChildren(); i < n; ++i) {
        const E4XNode* child = node->getChildAt(i);
        const uint32_t childKind = child->getKind();
        if (childKind == kE4XComment || childKind == kE4XProcessingInstruction)
            continue;
        text = String::concatStrings(text, toString(child));
    }
    return text;
}

Namespace* E4XSerialiser::getNamespaceFor(const Multiname& name, const RCList<Namespace*>& list)
{
    // An entry with the name's own prefix as well as its URI comes first,
    // so that text written from a parsed tree keeps the prefixes it had.
    // An entry whose prefix a later one binds again (an element's own
    // declaration after the inherited ones) is not in force.
    const Namespace* own = name.namespaceAt(0);
    String* uri = own ? own->uri() : m_core->emptyString();
    Namespace* first = nullptr;
    for (uint32_t i = 0, n = list.length(); i < n; ++i) {
        Namespace* ns = list.get(i);
        if (!String::equalsNullable(ns->uri(), uri))
            continue;
        bool rebound = false;
        for (uint32_t j = i + 1; j < n && !rebound && prefixText(ns); ++j)
            rebound = prefixText(list.get(j)) && samePrefix(list.get(j), ns);
        if (rebound)
            continue;
        if (own && prefixText(own) && samePrefix(ns, own))
            return ns;
        if (!first)
            first = ns;
    }
    return first ? first : m_core->newNamespace(uri->toAtom(), Namespace::kPublic);
}

Namespace* E4XSerialiser::generatePrefix(
    const Namespace* ns, const RCList<Namespace*>& list, bool emptyAllowed)
{
    auto used = [&](String* prefix) {
        for (uint32_t i = 0, n = list.length(); i < n; ++i) {
            const String* held = prefixText(list.get(i));
            if (held && held->equals(prefix))
                return true;
        }
        return false;
    };
    auto make = [&](String* prefix) {
        return Namespace::create(m_core->gc(), prefix->toAtom(), ns->uri(), ns->kind(), ns->apiVersion());
    };
    if (emptyAllowed && !used(m_core->emptyString()))
        return make(m_core->emptyString());
    char candidate[4] = { 'a', 'a', 'a', 0 };
    for (int a = 0; a < 26; ++a) {
        for (int b = 0; b < 26; ++b) {
            for (int c = 0; c < 26; ++c) {
                candidate[0] = char('a' + a);
                candidate[1] = char('a' + b);
                candidate[2] = char('a' + c);
                String* prefix = m_core->internStringLatin1Len(candidate, 3);
                // "xml" is bound to the XML namespace for good.
                if (prefix != m_core->constant(ConstantString::xml) && !used(prefix))
                    return make(prefix);
            }
        }
    }
    // Every three-letter prefix is taken: longer ones, "a" and a number,
    // until one is free (the list is finite, so one is).
    for (uint32_t n = 0;; ++n) {
        String* prefix = m_core->concatStrings(m_core->charString('a'), m_core->internUint(n));
        prefix = m_core->internString(prefix);
        if (!used(prefix))
            return make(prefix);
    }
}

Namespace* E4XSerialiser::xmlNamespace()
{
    return Namespace::create(m_core->gc(), m_core->constant(ConstantString::xml)->toAtom(),
        m_core->constant(ConstantString::xmlPrefixUri), Namespace::kPublic, m_core->currentApiVersion());
}

void E4XSerialiser::writeIndent(TextWriter& writer, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        writer.writeChar(' ');
}

void E4XSerialiser::writePrefixed(TextWriter& writer, const Namespace* ns, const String* local)
{
    const String* prefix = ns ? prefixText(ns) : nullptr;
    if (prefix && !prefix->isEmpty()) {
        writer.writeString(prefix);
        writer.writeChar(':');
    }
    writer.writeString(local);
}

void E4XSerialiser::writeMarkup(
    TextWriter& writer, const E4XNode* node, RCList<Namespace*>& ancestors, int32_t indentLevel, bool full)
{
    m_core->stackCheck(nullptr);
    if (pretty())
        writeIndent(writer, indentLevel);
    String* value = node->getValue();
    switch (node->getKind()) {
    case kE4XText:
        writer.writeString(m_core->escapeElementValue(value ? value : m_core->emptyString(), pretty()));
        return;
    case kE4XCData:
        writer.writeCString("<![CDATA[");
        if (value)
            writer.writeString(value);
        writer.writeCString("]]>");
        return;
    case kE4XAttribute:
        writer.writeString(m_core->escapeAttributeValue((value ? value : m_core->emptyString())->toAtom()));
        return;
    case kE4XComment:
        writer.writeCString("<!--");
        if (value)
            writer.writeString(value);
        writer.writeCString("-->");
        return;
    case kE4XProcessingInstruction: {
        writer.writeCString("<?");
        Multiname target;
        if (node->getName(target, m_public) && target.name()) {
            writer.writeString(target.name());
            writer.writeChar(' ');
        }
        if (value)
            writer.writeString(value);
        writer.writeCString("?>");
        return;
    }
    default:
        writeElement(writer, node, ancestors, indentLevel, full);
        return;
    }
}

void E4XSerialiser::writeElement(
    TextWriter& writer, const E4XNode* node, RCList<Namespace*>& ancestors, int32_t indentLevel, bool full)
{
    VHgc::GC* gc = m_core->gc();
    // 1. The namespaces in scope that the enclosing output has not declared
    // become this element's declarations.
    RCList<Namespace*> inScope(gc, kListCapacity);
    node->collectInScopeNamespaces(m_core, inScope);
    const uint32_t ancestorCount = ancestors.length();
    for (uint32_t i = 0, n = inScope.length(); i < n; ++i) {
        Namespace* ns = inScope.get(i);
        bool declared = false;
        for (uint32_t j = 0, m = ancestors.length(); j < m && !declared; ++j)
            declared = sameUri(ancestors.get(j), ns) && samePrefix(ancestors.get(j), ns);
        if (!declared)
            ancestors.add(ns);
    }

    // 2, 3. The element's and the attributes' namespaces, each given a
    // prefix (and a declaration) when it has none. The XML namespace is
    // always "xml" and never declared. An attribute in a namespace needs a
    // prefix, since the default namespace does not reach attributes: it
    // takes a declared non-empty one of its URI, else a generated one.
    auto namespaceOf = [&](const Multiname& name, bool attribute) {
        const Namespace* own = name.namespaceAt(0);
        if (own && String::equalsNullable(own->uri(), m_core->constant(ConstantString::xmlPrefixUri)))
            return xmlNamespace();
        Namespace* ns = getNamespaceFor(name, ancestors);
        if (attribute && !ns->uri()->isEmpty() && !isNonEmptyPrefix(ns)) {
            Namespace* prefixed = nullptr;
            for (uint32_t i = 0, n = ancestors.length(); i < n && !prefixed; ++i)
                if (sameUri(ancestors.get(i), ns) && isNonEmptyPrefix(ancestors.get(i)))
                    prefixed = ancestors.get(i);
            if (prefixed)
                return prefixed;
            ns = generatePrefix(ns, ancestors, false);
            ancestors.add(ns);
        } else if (ns->prefix() == kUndefinedAtom) {
            ns = generatePrefix(ns, ancestors, !attribute);
            ancestors.add(ns);
        }
        return ns;
    };
    Multiname name;
    const bool named = node->getName(name, m_public);
    const Namespace* elementNs = named ? namespaceOf(name, false) : nullptr;
    // An element in no namespace under an inherited non-empty default
    // declares the empty one, or it would read back in the inherited one.
    if (elementNs && elementNs->uri()->isEmpty() && inheritedDefaultIsSet(ancestors, ancestorCount)) {
        bool undone = false;
        for (uint32_t i = ancestorCount, n = ancestors.length(); i < n && !undone; ++i) {
            const String* prefix = prefixText(ancestors.get(i));
            undone = prefix && prefix->isEmpty();
        }
        if (!undone)
            ancestors.add(const_cast<Namespace*>(elementNs));
    }
    const uint32_t attributeCount = node->attributeCount();
    RCList<Namespace*> attributeNamespaces(gc, attributeCount ? attributeCount : 1);
    for (uint32_t i = 0; i < attributeCount; ++i) {
        Multiname attributeName;
        const bool attributeNamed = node->getAttributeAt(i)->getName(attributeName, m_public);
        attributeNamespaces.add(attributeNamed ? namespaceOf(attributeName, true) : nullptr);
    }

    // 4-6. The start tag, its attributes and declarations.
    String* local = named && name.name() ? name.name() : m_core->emptyString();
    writer.writeChar('<');
    writePrefixed(writer, elementNs, local);
    for (uint32_t i = 0; i < attributeCount; ++i) {
        const E4XNode* attribute = node->getAttributeAt(i);
        Multiname attributeName;
        if (!attribute->getName(attributeName, m_public))
            continue;
        writer.writeChar(' ');
        writePrefixed(writer, attributeNamespaces.get(i),
            attributeName.name() ? attributeName.name() : m_core->emptyString());
        writer.writeCString("=\"");
        String* value = attribute->getValue();
        writer.writeString(m_core->escapeAttributeValue((value ? value : m_core->emptyString())->toAtom()));
        writer.writeChar('"');
    }
    // A declaration of the empty URI is written only where it undoes an
    // inherited default; elsewhere it says nothing.
    const bool emptyDefaultNeeded = inheritedDefaultIsSet(ancestors, ancestorCount);
    for (uint32_t i = ancestorCount, n = ancestors.length(); i < n; ++i) {
        const Namespace* ns = ancestors.get(i);
        const String* prefix = prefixText(ns);
        if (ns->uri()->isEmpty() && !(prefix && prefix->isEmpty() && emptyDefaultNeeded))
            continue;
        writer.writeCString(" xmlns");
        if (prefix && !prefix->isEmpty()) {
            writer.writeChar(':');
            writer.writeString(prefix);
        }
        // A URI may hold any character; the parser unescapes it as any
        // other attribute value.
        writer.writeCString("=\"");
        writer.writeString(m_core->escapeAttributeValue(ns->uri()->toAtom()));
        writer.writeChar('"');
    }

    // 7, 8. Without children the tag closes itself.
    const uint32_t children = node->numChildren();
    if (children == 0) {
        writer.writeCString("/>");
        return;
    }
    writer.writeChar('>');
    if (!full)
        return;

    // 9. One text or CDATA child stays on the tag's line.
    const bool indentChildren = !(children == 1 && (node->getChildAt(0)->getKind() & (kE4XText | kE4XCData)));
    const int32_t nextIndent = m_xml->getPrettyPrinting() && indentChildren
        ? int32_t(uint32_t(indentLevel) + uint32_t(m_xml->getPrettyIndent()))
        : 0;

    // 10. A declaration here hides an inherited one of the same prefix.
    RCList<Namespace*> childList(gc, kListCapacity);
    const uint32_t total = ancestors.length();
    for (uint32_t i = 0; i < total; ++i) {
        Namespace* ns = ancestors.get(i);
        bool hidden = false;
        for (uint32_t j = ancestorCount; i < ancestorCount && j < total && !hidden; ++j)
            hidden = samePrefix(ancestors.get(j), ns);
        if (!hidden)
            childList.add(ns);
    }

    // 11. Each child; what one declares its siblings do not see.
    const uint32_t childListLength = childList.length();
    for (uint32_t i = 0; i < children; ++i) {
        if (pretty() && indentChildren)
            writer.writeChar('\n');
        writeMarkup(writer, node->getChildAt(i), childList, nextIndent, true);
        while (childList.length() > childListLength)
            childList.removeLast();
    }

    // 12, 13. The end tag, on its own line when the children were.
    if (pretty() && indentChildren) {
        writer.writeChar('\n');
        if (indentLevel >= 1)
            writeIndent(writer, indentLevel);
    }
    writer.writeCString("</");
    writePrefixed(writer, elementNs, local);
    writer.writeChar('>');
}

} // namespace tvmplus
