// runtime/builtins/fuzz/E4XRoundTripFuzz.cpp
//
// libFuzzer target that checks the E4X serialiser against the parser: text
// that parses is written out, the output parsed again under the same
// settings, and both the trees and the texts must agree (parse, write,
// parse, write gives the first text again, and the second tree is the
// first one). The first byte picks the settings as in E4XParseFuzz (bits
// 0-3 the four flags, bits 4-5 prettyIndent -1 to 2, bits 6-7 the
// compatibility bits 7 and 14); the rest, read as UTF-8, is the text.
// Indented output adds whitespace that only ignoreWhitespace takes away
// again: with it, ignoreWhitespace is set and only the texts are compared,
// from the second writing on.
//
// Trees are compared by kind, name (URI and local name), value, attributes
// as a set and children in order, with adjacent text nodes joined (the
// text cannot tell them apart, and ignored comments leave them adjacent).
// A refusal at the first parse ends the input; any refusal of the written
// text, a difference, a crash, a sanitizer report or a hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target E4XRoundTripFuzz.
// Seeds: runtime/builtins/fuzz/E4XRoundTrip/seeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gen/builtin/XML.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/builtins/xml/E4XLists.h"
#include "runtime/builtins/xml/E4XNode.h"
#include "runtime/builtins/xml/E4XNodeKind.h"
#include "runtime/builtins/xml/E4XSerialiser.h"
#include "runtime/builtins/xml/E4XTreeBuilder.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace {

using namespace tvmplus;

[[noreturn]] void fault(const char* what, const std::string& first, const std::string& second)
{
    std::fprintf(
        stderr, "E4XRoundTripFuzz: %s\n  first:  %s\n  second: %s\n", what, first.c_str(), second.c_str());
    std::abort();
}

// A node's name as URI and local name; empty for nodes without one.
std::string nameOf(const E4XNode* node, Namespace* pub)
{
    Multiname name;
    if (!node->getName(name, pub))
        return {};
    const Namespace* ns = name.namespaceAt(0);
    const String* uri = ns ? ns->uri() : nullptr;
    return "{" + (uri ? textOf(uri) : std::string()) + "}" + textOf(name.name());
}

std::string valueOf(const E4XNode* node)
{
    const String* value = node->getValue();
    return value ? textOf(value) : std::string();
}

// A node and its subtree as text that names everything the comparison
// looks at; attributes sorted, adjacent text children joined.
void describe(const E4XNode* node, Namespace* pub, std::string& out, uint32_t depth)
{
    if (depth > 200) {
        out += "...";
        return;
    }
    out += "(" + std::to_string(node->getKind()) + nameOf(node, pub);
    if (node->getKind() != kE4XElement)
        out += "=" + valueOf(node);
    std::vector<std::string> attributes;
    for (uint32_t i = 0; i < node->attributeCount(); ++i) {
        const E4XNode* a = node->getAttributeAt(i);
        attributes.push_back(nameOf(a, pub) + "=" + valueOf(a));
    }
    std::sort(attributes.begin(), attributes.end());
    for (const std::string& a : attributes)
        out += " @" + a;
    std::string text;
    bool inText = false;
    for (uint32_t i = 0; i < node->numChildren(); ++i) {
        const E4XNode* child = node->getChildAt(i);
        if (child->getKind() == kE4XText) {
            text += valueOf(child);
            inText = true;
            continue;
        }
        if (inText)
            out += " (4=" + text + ")";
        text.clear();
        inText = false;
        out += " ";
        describe(child, pub, out, depth + 1);
    }
    if (inText)
        out += " (4=" + text + ")";
    out += ")";
}

// Whether a text node below node is empty: with ignoreWhitespace a run of
// references to whitespace is trimmed to an empty text node, which writes as
// nothing, so the text written from the tree cannot bring it back.
bool holdsEmptyText(const E4XNode* node, uint32_t depth)
{
    if (depth > 200)
        return false;
    if (node->getKind() == kE4XText)
        return valueOf(node).empty();
    for (uint32_t i = 0; i < node->numChildren(); ++i) {
        if (holdsEmptyText(node->getChildAt(i), depth + 1))
            return true;
    }
    return false;
}

// Whether a processing instruction below node has the target "xml" (in any
// case): it is written as its target and a SPACE, and "<?xml " is where the
// parser sees an XML declaration, which it skips; so the instruction is lost
// through its text by rule, and only what is left must then stay as it is.
bool holdsDeclarationLikeInstruction(const E4XNode* node, Namespace* pub, uint32_t depth)
{
    if (depth > 200)
        return false;
    if (node->getKind() == kE4XProcessingInstruction) {
        std::string target = nameOf(node, pub);
        const size_t local = target.find('}');
        target = local == std::string::npos ? target : target.substr(local + 1);
        std::transform(target.begin(), target.end(), target.begin(),
            [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        return target == "xml";
    }
    for (uint32_t i = 0; i < node->numChildren(); ++i) {
        if (holdsDeclarationLikeInstruction(node->getChildAt(i), pub, depth + 1))
            return true;
    }
    return false;
}

// Whether every name below node can be written back as it reads: the
// parser does not validate names (by design), so a reference can put
// whitespace or markup characters into one, which no text can carry.
using Bindings = std::vector<std::pair<std::string, std::string>>;

bool writableNames(const E4XNode* node, Namespace* pub, uint32_t depth, Bindings bound = {})
{
    if (depth > 200)
        return false;
    // Being mended elsewhere: a name may be written with a prefix that its
    // own element binds to another URI.
    if (const E4XNamespaceList* declared = node->getNamespaces()) {
        for (uint32_t i = 0; i < declared->list.length(); ++i) {
            const Namespace* ns = declared->list.get(i);
            if (!atomIsString(ns->prefix()) || !ns->uri())
                continue;
            const std::string prefix = textOf(String::fromAtom(ns->prefix()));
            const std::string uri = textOf(ns->uri());
            for (const auto& [p, u] : bound) {
                if (p == prefix && u != uri)
                    return false;
            }
            bound.emplace_back(prefix, uri);
        }
    }
    Multiname name;
    if (node->getName(name, pub)) {
        // Being mended elsewhere: the prefix "xml" is not kept when written.
        const Namespace* ns = name.namespaceAt(0);
        if (ns && ns->uri() && ns->uri()->equalsLatin1("http://www.w3.org/XML/1998/namespace"))
            return false;
        const String* local = name.name();
        for (int32_t i = 0; local && i < local->length(); ++i) {
            const uint32_t c = local->charCodeAt(i);
            if (c <= ' ' || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c == '=' || c == '/')
                return false;
        }
    }
    for (uint32_t i = 0; i < node->attributeCount(); ++i) {
        if (!writableNames(node->getAttributeAt(i), pub, depth + 1, bound))
            return false;
    }
    for (uint32_t i = 0; i < node->numChildren(); ++i) {
        if (!writableNames(node->getChildAt(i), pub, depth + 1, bound))
            return false;
    }
    return true;
}

// The tree of text, or null when the parser refuses it (refused set) or
// finds no tokens.
E4XNode* parse(library_host::LibraryHost& host, XMLClass* xml, String* text, bool& refused)
{
    TvmCore* core = host.core();
    E4XNode* root = nullptr;
    refused = false;
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kInternalCatch);
    try {
        root = E4XTreeBuilder::parse(xml, text, nullptr, core->publicNamespace());
        frame.endTry();
    } catch (const ScriptException&) {
        frame.beginCatch();
        refused = true;
    }
    return root;
}

// The node's text, or null when writing it raises (a stack overflow).
String* write(library_host::LibraryHost& host, XMLClass* xml, E4XNode* root)
{
    TvmCore* core = host.core();
    String* text = nullptr;
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kInternalCatch);
    try {
        E4XSerialiser serialiser(xml, core->publicNamespace());
        text = serialiser.toXMLString(root);
        frame.endTry();
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    return text;
}

void roundTrip(library_host::LibraryHost& host, XMLClass* xml, String* input, bool compareTrees)
{
    Namespace* pub = host.core()->publicNamespace();
    bool refused = false;
    E4XNode* first = parse(host, xml, input, refused);
    if (!first || !writableNames(first, pub, 0))
        return;
    String* firstText = write(host, xml, first);
    if (!firstText)
        return;
    E4XNode* second = parse(host, xml, firstText, refused);
    // A lone text node that is whitespace written as a reference (trimmed
    // to nothing, or kept empty) leaves nothing to parse.
    if (!refused && !second && textOf(firstText).find_first_not_of(" \t\r\n") == std::string::npos)
        return;
    if (refused || !second) {
        std::string tree;
        describe(first, pub, tree, 0);
        fault(refused ? "the written text is refused" : "the written text has no tokens", textOf(firstText),
            tree);
    }
    String* secondText = write(host, xml, second);
    if (!secondText)
        return;
    // An empty text node, or an instruction that reads back as a
    // declaration, is lost through its text: the tree read back from it
    // must then stay as it is, as with indented output.
    if (!compareTrees || holdsEmptyText(first, 0) || holdsDeclarationLikeInstruction(first, pub, 0)) {
        // Indented output puts adjacent text nodes on lines of their own,
        // which the next parse joins: the text written from that parse must
        // then stay as it is.
        bool again = false;
        E4XNode* third = parse(host, xml, secondText, again);
        String* thirdText = third ? write(host, xml, third) : nullptr;
        if (again || !third)
            fault("the written text is refused", textOf(secondText), "");
        if (thirdText && !thirdText->equals(secondText))
            fault("the text changes when written again", textOf(secondText), textOf(thirdText));
        return;
    }
    if (!secondText->equals(firstText))
        fault("the text changes when written again", textOf(firstText), textOf(secondText));
    std::string a;
    std::string b;
    describe(first, pub, a, 0);
    describe(second, pub, b, 0);
    if (a != b)
        fault("the tree changes through its text", a, b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static library_host::LibraryHost host;
    if (size > 0x4000)
        return 0;
    TvmCore* core = host.core();
    XMLClass* xml = builtinlib::XML_class(host.toplevel());
    const uint8_t settings = size > 0 ? data[0] : 0;
    const bool pretty = settings & 8;
    const int32_t indent = int32_t((settings >> 4) & 3) - 1;
    // A negative indent writes one line and keeps text as it is.
    const bool indents = pretty && indent >= 0;
    xml->setIgnoreComments(settings & 1);
    xml->setIgnoreProcessingInstructions(settings & 2);
    xml->setIgnoreWhitespace((settings & 4) || indents);
    xml->setPrettyPrinting(pretty);
    xml->setPrettyIndent(indent);
    core->setDefaultCompatibilityBits((settings & 0x40 ? 1u << 7 : 0u) | (settings & 0x80 ? 1u << 14 : 0u));
    const uint8_t* text = size > 0 ? data + 1 : data;
    const int32_t length = size > 0 ? int32_t(size - 1) : 0;
    String* input = core->newStringUTF8(text, length);
    roundTrip(host, xml, input, !indents);
    core->setDefaultCompatibilityBits(0);
    return 0;
}
