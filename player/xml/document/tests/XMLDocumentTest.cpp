// player/xml/document/tests/XMLDocumentTest.cpp: the legacy XML document
// classes through the booted platform library: parsing and printing,
// parse failures, tree operations and the tokenizer wrappers.
#include <functional>
#include <iterator>
#include <string>

#include "gen/platform/XMLDocument.h"
#include "gen/platform/XMLNode.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/xml/document/XMLParserObject.h"
#include "player/xml/document/XMLTagObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/Traits.h"

namespace tvmplus::player_vm_test {
namespace {

using platformlib::XMLDocumentDispatch;
using platformlib::XMLNodeDispatch;

// Fixture that drives the XML classes as script would: nodes are made by the platform classes'
// construct and methods run through their dispatch ids, while fields() reads the slots behind
// them. A test usually builds or parses a tree, then compares its printed text, its sibling links
// and its childNodes list.
class XMLDocumentTest : public PlayerCoreFixture {
protected:
    XMLDocumentTest()
        : toplevel(newToplevel())
    {
    }

    // An id of 0 means that nothing was raised; the deep document test relies on this default.
    struct Raised {
        std::string className;
        int32_t id = 0;
        std::string message;
    };
    // Runs work and turns a ScriptException into the error's class name, id and message. The
    // thrown value is read as an object without a check, so work may throw error objects but not
    // primitive values.
    Raised raised(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const ScriptException& e) {
            auto* error = atomPointer<ScriptObject>(e.atom());
            return { textOf(error->traits()->name()), errorIdOf(e), messageOf(e) };
        }
        return {};
    }

    // A C++ null becomes the null String atom, which lets parse(doc, nullptr) pass a script null
    // and element(nullptr) make a node without a name.
    Atom atom(const char* text) { return text ? str(text)->toAtom() : kNullStringAtom; }
    XMLNodeObject* construct(int32_t number, std::initializer_list<Atom> args)
    {
        // Slot 0 is the receiver and is not counted: for element("a") argv holds three atoms while
        // the count passed is 2.
        std::vector<Atom> argv { kNullObjectAtom };
        argv.insert(argv.end(), args.begin(), args.end());
        const Atom made = toplevel->platformClass(number)->construct(int32_t(args.size()), argv.data());
        return static_cast<XMLNodeObject*>(atomPointer<ScriptObject>(made));
    }
    XMLNodeObject* document() { return construct(platformlib::classes::XMLDocument, {}); }
    XMLNodeObject* element(const char* name)
    {
        return construct(platformlib::classes::XMLNode, { intToAtom(1), atom(name) });
    }
    void parse(XMLNodeObject* doc, const char* source)
    {
        callByDispatchId(toplevel, doc, XMLDocumentDispatch::parseXML, atom(source));
    }
    XMLNodeObject* parsed(const char* source, bool ignoreWhite = false)
    {
        XMLNodeObject* doc = document();
        // The flag must be in place before parse runs, since it decides how the text is cut into
        // tokens.
        platformlib::XMLDocumentSlotsAccess<>(doc).setIgnoreWhite(ignoreWhite);
        parse(doc, source);
        return doc;
    }
    std::string print(XMLNodeObject* node)
    {
        return text(callByDispatchId(toplevel, node, XMLNodeDispatch::toString));
    }
    // Dispatches through the node's own vtable with the node as receiver in slot 0, so args holds
    // just the script arguments.
    Atom call(XMLNodeObject* node, uint32_t id, std::initializer_list<Atom> args = {})
    {
        std::vector<Atom> argv { node->toAtom() };
        argv.insert(argv.end(), args.begin(), args.end());
        return callDispatchedMethod(node->vtable(), id, int32_t(args.size()), argv.data());
    }
    // The nodeName of each child, "#" + the value for other nodes.
    static std::string childList(XMLNodeObject* node)
    {
        std::string out;
        for (XMLNodeObject* c = fields(node).firstChild(); c; c = fields(c).nextSibling()) {
            String* name = fields(c).nodeName();
            // The comma depends on out having text, so a first child named "" would be followed by
            // no comma.
            out += out.empty() ? "" : ",";
            out += name ? textOf(name) : "#" + textOf(fields(c).nodeValue());
        }
        return out;
    }
    // Lists the children through the childNodes getter, where childList follows the sibling links;
    // comparing the two shows whether a tree operation updated both. There is no branch for a null
    // name, so it suits lists of elements.
    std::string childArray(XMLNodeObject* node)
    {
        auto* list = atomPointer<ArrayObject>(call(node, XMLNodeDispatch::childNodes_get));
        std::string out;
        for (uint32_t i = 0; i < list->getLength(); ++i) {
            auto* c = atomPointer<XMLNodeObject>(list->getUintProperty(i));
            out += (i ? "," : "") + textOf(fields(c).nodeName());
        }
        return out;
    }
    static platformlib::XMLNodeSlotsAccess<> fields(XMLNodeObject* node)
    {
        return platformlib::XMLNodeSlotsAccess<>(node);
    }

    PlayerToplevel* toplevel;
};

TEST_F(XMLDocumentTest, ANewDocumentIsAnEmptyNamelessElement)
{
    XMLNodeObject* doc = document();
    EXPECT_EQ(fields(doc).nodeType(), 1u);
    // The name is null here, whereas a document whose parse failed is named "".
    EXPECT_EQ(fields(doc).nodeName(), nullptr);
    EXPECT_EQ(fields(doc).firstChild(), nullptr);
    EXPECT_EQ(print(doc), "<>");
    EXPECT_EQ(textOf(toplevel->platformClass(platformlib::classes::XMLDocument)->ivtable()->traits()->name()),
        "XMLDocument");
}

TEST_F(XMLDocumentTest, DocumentsPrintAsTheyParse)
{
    // With whitespace ignored, "<a> <b/> t  </a>" loses the space before <b/> and the one before
    // t, but the two after t belong to the text token and stay. In the row with x given twice, the
    // later value 2 wins while x keeps its place before y.
    const struct {
        const char* name;
        const char* source;
        bool ignoreWhite;
        const char* printed;
    } cases[] = {
        { "declarations concatenate before the DOCTYPE", "<?xml version=\"1.0\"?><?xml b?><!DOCTYPE d><a/>",
            false, "<?xml version=\"1.0\"?><?xml b?><!DOCTYPE d><a />" },
        { "a later DOCTYPE replaces an earlier", "<!DOCTYPE d><!DOCTYPE e><a/>", false, "<!DOCTYPE e><a />" },
        { "CDATA is escaped text", "<a>x<![CDATA[<b>&]]>y</a>", false, "<a>x&lt;b&gt;&amp;y</a>" },
        { "whitespace kept", "<a> <b/> t  </a>", false, "<a> <b /> t  </a>" },
        { "whitespace dropped, trailing kept", "<a> <b/> t  </a>", true, "<a><b />t  </a>" },
        { "the later of two same attributes", "<a x=\"1\" y=\"&lt;'\" x=\"2\"/>", false,
            "<a x=\"2\" y=\"&lt;&apos;\" />" },
        { "comments and instructions vanish", "<a><!-- c --><?p i?>t</a>", false, "<a>t</a>" },
        { "references are replaced, then escaped", "<a>&amp;&#65;&quot;</a>", false, "<a>&amp;A&quot;</a>" },
        { "an empty source", "", false, "<>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(print(parsed(c.source, c.ignoreWhite)), c.printed);
    }
}

TEST_F(XMLDocumentTest, CDataAndTheTextAroundItBecomeSeparateTextNodes)
{
    // Neighbouring pieces of text are not merged: x, the CDATA content y, and z stay three nodes.
    // All three have type 3, so the tree no longer tells which one was CDATA.
    XMLNodeObject* a = fields(parsed("<a>x<![CDATA[y]]>z</a>")).firstChild();
    EXPECT_EQ(childList(a), "#x,#y,#z");
    for (XMLNodeObject* c = fields(a).firstChild(); c; c = fields(c).nextSibling())
        EXPECT_EQ(fields(c).nodeType(), 3u);
}

TEST_F(XMLDocumentTest, FailuresResetTheDocumentAndRaiseTheirErrors)
{
    // The first two rows differ in the final </a>: with it the stray </b> is reported as malformed
    // (1090), without it the text ends while a is still open and 1096 is expected.
    const struct {
        const char* source;
        int32_t id;
        const char* message;
    } cases[] = {
        { "<a></b></a>", 1090, "XML parser failure: element is malformed." },
        { "<a></b>", 1096, "XML parser failure: Unterminated element." },
        { "<a><b>", 1096, "XML parser failure: Unterminated element." },
        { "<a><![CDATA[x", 1091, "XML parser failure: Unterminated CDATA section." },
        { "<?xml v", 1092, "XML parser failure: Unterminated XML declaration." },
        { "<!DOCTYPE x", 1093, "XML parser failure: Unterminated DOCTYPE declaration." },
        { "<a><!-- x", 1094, "XML parser failure: Unterminated comment." },
        { "<a b=\"x", 1095, "XML parser failure: Unterminated attribute." },
        { "<a><?p x", 1097, "XML parser failure: Unterminated processing instruction." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // The document starts with a child, so the checks below show that the failed parse cleared
        // it; on a new document the firstChild check would hold without any reset.
        XMLNodeObject* doc = parsed("<old id=\"k\"/>");
        const Raised r = raised([&] { parse(doc, c.source); });
        EXPECT_EQ(r.className, "Error");
        EXPECT_EQ(r.id, c.id);
        EXPECT_EQ(r.message, "Error #" + std::to_string(c.id) + ": " + c.message);
        EXPECT_EQ(fields(doc).nodeType(), 1u);
        EXPECT_EQ(textOf(fields(doc).nodeName()), "");
        EXPECT_EQ(fields(doc).firstChild(), nullptr);
        // The attributes are the null atom after a reset, not an empty Object.
        EXPECT_EQ(fields(doc).attributes_(), kNullObjectAtom);
    }
}

TEST_F(XMLDocumentTest, ANullSourceRaisesAfterTheReset)
{
    XMLNodeObject* doc = parsed("<a/><b/>");
    // The two children of the earlier parse must be gone although the null source is refused: the
    // reset comes before the check of the source.
    const Raised r = raised([&] { parse(doc, nullptr); });
    EXPECT_EQ(r.className, "TypeError");
    EXPECT_EQ(r.id, 2007);
    EXPECT_EQ(fields(doc).firstChild(), nullptr);
    EXPECT_EQ(childArray(doc), "");
}

TEST_F(XMLDocumentTest, IdMapKeepsTheIdsOfAnEarlierParse)
{
    XMLNodeObject* doc = parsed("<a id=\"one\"/>");
    // Taken before the second parse, which replaces the document's children; afterwards the node
    // can be found through idMap but no longer from the document.
    XMLNodeObject* first = fields(doc).firstChild();
    parse(doc, "<b id=\"two\"/>");
    auto* ids = atomPointer<ScriptObject>(platformlib::XMLDocumentSlotsAccess<>(doc).idMap());
    EXPECT_EQ(ids->getAtomProperty(atom("one")), first->toAtom());
    EXPECT_EQ(ids->getAtomProperty(atom("two")), fields(doc).firstChild()->toAtom());
}

TEST_F(XMLDocumentTest, TreeOperationsKeepLinksAndListInStep)
{
    XMLNodeObject* root = element("r");
    XMLNodeObject* a = element("a");
    XMLNodeObject* b = element("b");
    XMLNodeObject* c = element("c");
    // childNodes is read while root is still empty, so the changes below must also show in a list
    // that was already asked for.
    EXPECT_EQ(childArray(root), "");
    for (XMLNodeObject* n : { a, b, c })
        call(root, XMLNodeDispatch::appendChild, { n->toAtom() });
    // Appending a child that root already has changes nothing: the order stays a,b,c and does not
    // become b,c,a.
    call(root, XMLNodeDispatch::appendChild, { a->toAtom() });
    EXPECT_EQ(childList(root), "a,b,c");
    // Inserting d before b gives a,d,b,c; removing b then leaves a,d,c.
    call(root, XMLNodeDispatch::insertBefore, { element("d")->toAtom(), b->toAtom() });
    call(b, XMLNodeDispatch::removeNode);
    EXPECT_EQ(childList(root), "a,d,c");
    EXPECT_EQ(childArray(root), "a,d,c");
    // Checks the links from both sides: the node before c and the node after a must both be d.
    EXPECT_EQ(fields(fields(root).lastChild()).previousSibling(), fields(a).nextSibling());

    // root is the parent of a, so putting it under a would close a cycle; appending a to itself is
    // refused with the same id.
    const Raised loop = raised([&] { call(a, XMLNodeDispatch::appendChild, { root->toAtom() }); });
    EXPECT_EQ(loop.id, 2103);
    EXPECT_EQ(loop.message, "Error #2103: XML recursion failure: new child would create infinite loop.");
    EXPECT_EQ(raised([&] { call(a, XMLNodeDispatch::appendChild, { a->toAtom() }); }).id, 2103);
    // c is a child of root here, but so is a, the node to insert. That is refused with 2102 too,
    // under the same message about the before parameter.
    const Raised child = raised([&] {
        call(root, XMLNodeDispatch::insertBefore, { a->toAtom(), c->toAtom() });
    });
    EXPECT_EQ(child.className, "Error");
    EXPECT_EQ(child.message, "Error #2102: The before XMLNode parameter must be a child of the caller.");
    // This time the node to insert is new and b, removed above, is no longer a child of root.
    EXPECT_EQ(raised([&] {
        call(root, XMLNodeDispatch::insertBefore, { element("e")->toAtom(), b->toAtom() });
    }).id,
        2102);
    // The refused calls must leave the children as they were.
    EXPECT_EQ(childList(root), "a,d,c");
}

TEST_F(XMLDocumentTest, ClonesCopyAttributesAndChildren)
{
    XMLNodeObject* doc = parsed("<a k=\"v\"><b>t</b></a>");
    XMLNodeObject* a = fields(doc).firstChild();
    auto* deep = atomPointer<XMLNodeObject>(call(a, XMLNodeDispatch::cloneNode, { kTrueAtom }));
    auto* shallow = atomPointer<XMLNodeObject>(call(a, XMLNodeDispatch::cloneNode, { kFalseAtom }));
    EXPECT_EQ(print(deep), "<a k=\"v\"><b>t</b></a>");
    // A shallow clone takes the attributes but not the children, so it prints as an empty element.
    EXPECT_EQ(print(shallow), "<a k=\"v\" />");
    // The clone has an attributes object of its own; were it shared, a change to the clone's
    // attributes would also change the original's.
    EXPECT_NE(fields(deep).attributes_(), fields(a).attributes_());
    EXPECT_EQ(fields(deep).parentNode(), nullptr);
}

TEST_F(XMLDocumentTest, NamesPrefixesAndNamespaces)
{
    XMLNodeObject* doc = parsed("<p:a xmlns=\"d\" xmlns:p=\"u\"><p:b:c/></p:a>");
    XMLNodeObject* a = fields(doc).firstChild();
    XMLNodeObject* b = fields(a).firstChild();
    EXPECT_EQ(text(call(b, XMLNodeDispatch::prefix_get)), "p");
    // The name is split at its first colon: "p:b:c" gives the prefix "p" and the local name "b:c".
    EXPECT_EQ(text(call(b, XMLNodeDispatch::localName_get)), "b:c");
    // b declares no namespace itself, so "u" is found on its parent a.
    EXPECT_EQ(text(call(b, XMLNodeDispatch::namespaceURI_get)), "u");
    // The empty prefix stands for the default namespace. An undeclared prefix gives null instead,
    // and the reverse lookup of "d" returns "".
    EXPECT_EQ(text(call(b, XMLNodeDispatch::getNamespaceForPrefix, { atom("") })), "d");
    EXPECT_EQ(call(b, XMLNodeDispatch::getNamespaceForPrefix, { atom("q") }), kNullStringAtom);
    EXPECT_EQ(text(call(b, XMLNodeDispatch::getPrefixForNamespace, { atom("u") })), "p");
    EXPECT_EQ(text(call(b, XMLNodeDispatch::getPrefixForNamespace, { atom("d") })), "");
    EXPECT_EQ(call(doc, XMLNodeDispatch::prefix_get), kNullStringAtom);
}

TEST_F(XMLDocumentTest, ANamelessElementPrintsWithoutBrackets)
{
    XMLNodeObject* node = element(nullptr);
    // The getter hands out the node's own attributes object, so a property set on it is printed
    // with the node.
    auto* attributes = atomPointer<ScriptObject>(call(node, XMLNodeDispatch::attributes_get));
    attributes->setAtomProperty(atom("k"), atom("<"));
    call(node, XMLNodeDispatch::appendChild, { element("b")->toAtom() });
    // Without a name the brackets and the closing tag are left out, but the attribute, with its
    // leading space and escaped value, and the child are still printed.
    EXPECT_EQ(print(node), " k=\"&lt;\"<b />");
}

TEST_F(XMLDocumentTest, EscapeXMLReplacesTheFiveCharacters)
{
    ClassClosure* nodeClass = toplevel->platformClass(platformlib::classes::XMLNode);
    auto escape = [&](Atom value) {
        return text(callByDispatchId(toplevel, nodeClass, XMLNodeDispatch::class_escapeXML, value));
    };
    // The ampersands that the replacements bring in are not escaped again: the quote becomes
    // &quot; and not &amp;quot;.
    EXPECT_EQ(escape(atom("a\"&'<>b")), "a&quot;&amp;&apos;&lt;&gt;b");
    EXPECT_EQ(escape(atom("plain")), "plain");
    EXPECT_EQ(escape(kNullStringAtom), "");
    // Characters beyond the five pass through unescaped: U+00E9 comes out as itself, here in its
    // two UTF-8 bytes.
    EXPECT_EQ(escape(str("\xe9<")->toAtom()), "\xc3\xa9&lt;");
}

TEST_F(XMLDocumentTest, TheTokenizerWrappers)
{
    // The wrappers are called as C++ objects from here on, without parseXML between them and the
    // test.
    auto* parser = static_cast<XMLParserObject*>(
        atomPointer<ScriptObject>(toplevel->platformClass(platformlib::classes::XMLParser)
                                      ->construct(0, std::vector<Atom> { kNullObjectAtom }.data())));
    auto* tag = static_cast<XMLTagObject*>(
        atomPointer<ScriptObject>(toplevel->platformClass(platformlib::classes::XMLTag)
                                      ->construct(0, std::vector<Atom> { kNullObjectAtom }.data())));
    const Raised early = raised([&] { parser->getNext(tag); });
    EXPECT_EQ(early.className, "TypeError");
    EXPECT_EQ(early.id, 2007);
    // A null tag raises 2007 as well, so the name in the message is what shows that the missing
    // parser was the cause.
    EXPECT_NE(early.message.find("parser"), std::string::npos);
    EXPECT_EQ(raised([&] { parser->startParse(nullptr, false); }).id, 2007);

    parser->startParse(str("<a/><b x=\"1\" x=\"2\">"), false);
    EXPECT_EQ(parser->getNext(tag), 0);
    EXPECT_EQ(tag->getType(), 1u);
    EXPECT_TRUE(tag->getEmpty());
    EXPECT_EQ(tag->getAttrs(), kNullObjectAtom);
    EXPECT_EQ(parser->getNext(tag), 0);
    EXPECT_FALSE(tag->getEmpty());
    // getNext sets the pairs in source order on one Object, so x is first "1" and then overwritten
    // with "2".
    EXPECT_EQ(text(atomPointer<ScriptObject>(tag->getAttrs())->getAtomProperty(atom("x"))), "2");
    // The open <b> is no error at this level: the tokenizer does not match start and end tags and
    // just reports the end of the text.
    EXPECT_EQ(parser->getNext(tag), -1);
    // A status other than 0 leaves the tag untouched, so it still holds the token before the end.
    EXPECT_EQ(textOf(tag->getValue()), "b");
}

// The text cut at the first NUL is the parser's own String: the object
// keeps it alive, so a collection between two tokens frees nothing the
// parser reads (freed items are cleared and reused at once).
TEST_F(XMLDocumentTest, TheTextCutAtANulOutlivesACollectionMidParse)
{
    auto* parser = static_cast<XMLParserObject*>(
        atomPointer<ScriptObject>(toplevel->platformClass(platformlib::classes::XMLParser)
                                      ->construct(0, std::vector<Atom> { kNullObjectAtom }.data())));
    auto* tag = static_cast<XMLTagObject*>(
        atomPointer<ScriptObject>(toplevel->platformClass(platformlib::classes::XMLTag)
                                      ->construct(0, std::vector<Atom> { kNullObjectAtom }.data())));
    // The length must come from the array, since a search for the terminator would stop at the
    // inner NUL. std::size is 27 with the terminator, so 26 units are passed, of which the parser
    // reads the 21 before the NUL.
    static const char16_t kSource[] = u"<!--note--><a x=\"1\"/>\0<b/>";
    // Compatibility bit 7 clear: the parser reads only up to the NUL.
    const uint32_t bits = core()->currentCompatibilityFlags();
    core()->setDefaultCompatibilityBits(bits & ~(uint32_t(1) << 7));
    parser->startParse(core()->newStringUTF16(kSource, int32_t(std::size(kSource) - 1)), false);
    // The bits can go back at once: the text is cut while startParse makes the parser, not when
    // tokens are read.
    core()->setDefaultCompatibilityBits(bits);
    // After each collection many Strings are made, so that memory freed by mistake is filled with
    // other text and the tokens below come out wrong.
    for (int round = 0; round < 2; ++round) {
        core()->gc()->collect();
        for (int i = 0; i < 2000; ++i)
            core()->newStringLatin1("reused after the collection")->substring(1, 9);
    }
    ASSERT_EQ(parser->getNext(tag), 0);
    EXPECT_EQ(textOf(tag->getValue()), "note");
    ASSERT_EQ(parser->getNext(tag), 0);
    EXPECT_EQ(textOf(tag->getValue()), "a");
    EXPECT_EQ(parser->getNext(tag), -1) << "the text ends at the NUL";
}

TEST_F(XMLDocumentTest, AVeryDeepDocumentPrintsOrOverflows)
{
    std::string source;
    constexpr int kDepth = 100000;
    for (int i = 0; i < kDepth; ++i)
        source += "<a>";
    for (int i = 0; i < kDepth; ++i)
        source += "</a>";
    // Set before the deep calls, so that running out of stack can surface as error 1023, which is
    // accepted below.
    core()->setStackLimitFromThread();
    XMLNodeObject* doc = document();
    const Raised p = raised([&] { parse(doc, source.c_str()); });
    // Parsing must succeed at this depth; an overflow is tolerated in printing alone.
    EXPECT_EQ(p.id, 0) << p.message;
    const Raised r = raised([&] { print(doc); });
    if (r.id != 0) {
        EXPECT_EQ(r.id, 1023);
    } else {
        // An element with content prints 7 characters around it, "<a>" and "</a>", but the
        // innermost is empty and prints as "<a />", 5 characters: 100000 * 7 - 2 = 699998.
        EXPECT_EQ(print(doc).size(), size_t(kDepth) * 7 - 2);
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
