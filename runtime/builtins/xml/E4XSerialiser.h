// runtime/builtins/xml/E4XSerialiser.h
//
// E4XSerialiser: writes E4X nodes as XML text (ECMA-357 ToXMLString and
// ToString) under the prettyPrinting and prettyIndent settings of an XML
// class object, read afresh at every step. Pretty means prettyPrinting
// with an indent of 0 or more: a negative indent writes one line and keeps
// text untrimmed.
//
// Namespace declarations: the outermost element declares every namespace
// in scope at it, inherited ones too; a namespace without a prefix gets a
// generated one (the empty prefix while it is free, then "aaa" to "zzz",
// never "xml"); an attribute in a namespace always gets a non-empty
// prefix; the XML namespace is written as "xml" and never declared; a
// namespace with the empty URI is declared (xmlns="") only where it undoes
// a default declaration the enclosing output wrote. What is written parses
// back to the same names.
//
// Recursion follows the tree and tests the native stack at each node, so a
// tree deeper than the stack allows raises the stack-overflow error.
#pragma once

#include <cstdint>

#include "runtime/vm/core/RCList.h"

namespace tvmplus {

class E4XNode;
class Multiname;
class Namespace;
class ScriptObject;
class String;
class TextWriter;
class TvmCore;
class XMLClass;

class E4XSerialiser {
public:
    // publicNamespace names the plain names of the nodes written.
    E4XSerialiser(XMLClass* xmlClass, Namespace* publicNamespace);

    // ToXMLString: a new namespace list, indent 0, the whole node.
    String* toXMLString(const E4XNode* node);
    // ToString: the value of attributes, text and CDATA; the texts of the
    // children of simple content (comments and PIs left out); else the
    // markup.
    String* toString(const E4XNode* node);
    // One node at indentLevel. ancestors holds the namespaces declared by
    // the enclosing output and receives this node's declarations; full
    // false writes only an element's start tag.
    void writeMarkup(TextWriter& writer, const E4XNode* node, RCList<Namespace*>& ancestors,
        int32_t indentLevel, bool full);

    // The debugger's description of an XML object over node: the object's
    // debug name, a SPACE, the node's kind, a SPACE and the node written
    // with full false (an element's start tag only).
    String* describeForDebugger(const ScriptObject* object, const E4XNode* node);

    // ECMA-357 [[GetNamespace]]: the first entry with the URI of name's
    // namespace, else a new namespace of that URI alone.
    Namespace* getNamespaceFor(const Multiname& name, const RCList<Namespace*>& list);
    // A namespace with ns's URI and a prefix no entry of list uses, never
    // "xml"; the empty prefix only where emptyAllowed (never for an
    // attribute, which the default namespace does not reach).
    Namespace* generatePrefix(const Namespace* ns, const RCList<Namespace*>& list, bool emptyAllowed = true);

    // The namespace lists' first capacity: ordinary documents declare a
    // few namespaces, and every element with children makes two lists.
    static constexpr uint32_t kListCapacity = 8;

private:
    bool pretty() const;
    void writeIndent(TextWriter& writer, int32_t count);
    // The XML namespace under its fixed prefix "xml".
    Namespace* xmlNamespace();
    static void writePrefixed(TextWriter& writer, const Namespace* ns, const String* local);
    void writeElement(TextWriter& writer, const E4XNode* node, RCList<Namespace*>& ancestors,
        int32_t indentLevel, bool full);

    XMLClass* m_xml;
    TvmCore* m_core;
    Namespace* m_public;
};

} // namespace tvmplus
