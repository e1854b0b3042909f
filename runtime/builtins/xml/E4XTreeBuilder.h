// runtime/builtins/xml/E4XTreeBuilder.h
//
// E4XTreeBuilder: turns XML text into an E4X node tree under the settings
// of an XML class object (ignoreWhitespace, ignoreComments,
// ignoreProcessingInstructions), reading tokens from E4XParser, resolving
// prefixes and checking end tags. It is the parsing half of an XML value's
// construction and answers the value's node.
//
// With a default namespace the whole text becomes the children of a
// temporary root element "parent" that declares that namespace as the
// default; the conversions to XML and XMLList pick their result out of it.
// Without one, the first token's node is the result and, when it is an
// element, everything after its end tag is appended to it.
//
// Every refusal is a TypeError raised through the XML class's toplevel
// (the parse may run with no method frame): 1090 to 1097 for the parser's
// result codes, 1085 and 1088 for end tags and open elements, 1082 when the
// lenient end-tag test needs a default XML namespace there is none of, and
// the node tree's 1083, 1084 and 1104. Text that has nothing to attach to
// (a token after a first token that is no element, an end tag before any
// start tag) is 1088. Deep nesting needs no recursion here, and a prefix is
// resolved against the declaring elements of the open path only, so a
// deeply nested document parses in time linear in its size.
#pragma once

namespace tvmplus {

class E4XNode;
class Namespace;
class String;
class XMLClass;

class E4XTreeBuilder {
public:
    // The tree of text, or null for null text or text without tokens (and
    // no default namespace). publicNamespace names plain names.
    static E4XNode* parse(
        XMLClass* xmlClass, String* text, Namespace* defaultNamespace, Namespace* publicNamespace);
};

} // namespace tvmplus
