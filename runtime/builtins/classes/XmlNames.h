// runtime/builtins/classes/XmlNames.h
//
// How E4X names select nodes, shared by XML and XMLList objects.
//
// A pattern is a Multiname in E4X form. An any-name pattern ("*", "@*")
// whose namespaces are none or include the unnamed public namespace is
// open: it selects every node of its kind, nameless children (text,
// comments, PIs) included. Any other pattern selects named nodes only:
// attribute flags agree, the local names are the same interned String
// (or the pattern has none), and the pattern names no namespace or one
// with the node's URI.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Multiname.h"

namespace tvmplus {

class E4XNode;
class Namespace;

// Whether name is not an attribute name and its local name is an array
// index (then in index).
bool isXmlIndexName(const Multiname& name, uint32_t& index);
// Whether pattern selects node; the node's plain name is read in
// publicNamespace. Children are tested by name only when they are elements.
bool xmlChildMatches(const Multiname& pattern, const E4XNode* child, Namespace* publicNamespace);
// pattern tested against node's name, whatever the node's kind (a PI's
// name is its target).
bool xmlNamedMatches(const Multiname& pattern, const E4XNode* node, Namespace* publicNamespace);
bool xmlAttributeMatches(const Multiname& pattern, const E4XNode* attribute, Namespace* publicNamespace);

} // namespace tvmplus
