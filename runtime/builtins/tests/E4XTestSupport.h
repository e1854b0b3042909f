// runtime/builtins/tests/E4XTestSupport.h
//
// For tests of the E4X node tree, parser and serialiser: a booted library
// with its XML class object, nodes made by hand or parsed, errors reported
// as outcomes, and a tree printed compactly (kinds, names, values) so that
// a test compares one line.
#pragma once

#include <string>

#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/builtins/xml/E4XElementNode.h"
#include "runtime/builtins/xml/E4XLists.h"
#include "runtime/builtins/xml/E4XSerialiser.h"
#include "runtime/builtins/xml/E4XTreeBuilder.h"
#include "runtime/builtins/xml/E4XValueNode.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::e4x_test {

using prototype_test::Outcome;

// Turns XML text or hand-made nodes into trees, and trees back into strings that a test can
// compare. Parsing runs inside outcomeOf, so a raised error comes back as an id, while a
// successful parse carries the root's address in the outcome's value until nodeOf unwraps it.
// Going the other way, xmlString writes through the serialiser and shape reads the nodes directly,
// so the two can check each other. The parser and the serialiser are both handed the same XML
// class object, so a setting changed on it has to be in place before the parse or the write it is
// meant for.
class E4XFixture : public prototype_test::PrototypeFixture {
protected:
    XMLClass* xml() { return static_cast<XMLClass*>(classOf(builtinlib::classes::XML)); }
    Namespace* pub() { return core()->publicNamespace(); }
    String* s(const char* text) { return core()->internStringLatin1(text); }
    Namespace* ns(const char* prefix, const char* uri)
    {
        // A null prefix becomes undefined, not an empty string: the namespace then has a URI but
        // no prefix of its own, and the serialiser has to find or generate one.
        const Atom p = prefix ? str(prefix) : kUndefinedAtom;
        return Namespace::create(core()->gc(), p, s(uri), Namespace::kPublic, 0);
    }

    E4XElementNode* element(const char* name, E4XNode* parent = nullptr, Namespace* in = nullptr)
    {
        E4XElementNode* e = E4XElementNode::create(core()->gc(), nullptr);
        e->setName(core(), s(name), in);
        if (parent)
            parent->appendChildNode(e);
        return e;
    }
    E4XNode* value(uint32_t kind, const char* text, E4XNode* parent = nullptr)
    {
        E4XNode* n = E4XValueNode::create(core()->gc(), kind, nullptr, s(text));
        // A parent given here takes the node as a child. Attributes are therefore made without
        // one, and the test calls setParent and addAttribute itself.
        if (parent)
            parent->appendChildNode(n);
        return n;
    }

    // The tree of text, or the error it raises (the node in out.value).
    Outcome parse(const std::string& text, bool withDefaultNamespace = false)
    {
        // The length is a count of UTF-8 bytes, not of characters.
        String* input
            = core()->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
        return outcomeOf([&] {
            E4XNode* root
                = E4XTreeBuilder::parse(xml(), input, withDefaultNamespace ? pub() : nullptr, pub());
            // The root's address is stored as plain bits with no atom tag, so nodeOf is the way to
            // read it back; other atom helpers would misread it. A null root becomes the null atom
            // so that nodeOf can tell it apart.
            return root ? Atom(reinterpret_cast<uintptr_t>(root)) : kNullObjectAtom;
        });
    }
    static E4XNode* nodeOf(const Outcome& out)
    {
        if (out.errorId || out.value == kNullObjectAtom || out.value == kUndefinedAtom)
            return nullptr;
        return reinterpret_cast<E4XNode*>(uintptr_t(out.value));
    }
    E4XNode* parsed(const std::string& text, bool withDefaultNamespace = false)
    {
        const Outcome out = parse(text, withDefaultNamespace);
        // An ASSERT macro needs a function returning void, so a failed parse is recorded here and
        // null is returned. A test that goes on to dereference the node needs its own check.
        EXPECT_EQ(out.errorId, 0) << text << ": " << out.message;
        return nodeOf(out);
    }

    std::string xmlString(const E4XNode* node)
    {
        E4XSerialiser serialiser(xml(), pub());
        return textOf(serialiser.toXMLString(node));
    }

    // Kind letter, name (prefix-free, "{uri}" first when not public),
    // value, then children in brackets: e{a}[t"x" c"y"].
    std::string shape(const E4XNode* node)
    {
        // The kind's numeric value is the index, with question marks at the values that have no
        // letter. A kind added with a value above the last position needs a longer string first.
        static const char* letters = "??a?t???d???????c???????????????p???????????????????????????????e";
        std::string out(1, letters[node->getKind()]);
        Multiname name;
        if (node->getName(name, pub())) {
            const Namespace* n = name.namespaceAt(0);
            out += "{";
            if (n && !n->uri()->isEmpty())
                out += textOf(n->uri()) + ":";
            out += name.name() ? textOf(name.name()) : "*";
            out += "}";
        }
        // A null value prints nothing, while an empty one prints a pair of quotes, as in
        // p{xml-t}"".
        if (node->getValue())
            out += "\"" + textOf(node->getValue()) + "\"";
        // Attributes come after the value and before the children, in stored order, so <r x="1"/>
        // gives e{r} @a{x}"1" and two trees with reordered attributes differ. Namespace
        // declarations are not printed.
        for (uint32_t i = 0; i < node->attributeCount(); ++i)
            out += " @" + shape(node->getAttributeAt(i));
        if (node->numChildren()) {
            out += "[";
            for (uint32_t i = 0; i < node->numChildren(); ++i)
                out += (i ? " " : "") + shape(node->getChildAt(i));
            out += "]";
        }
        return out;
    }
};

} // namespace tvmplus::e4x_test
