// legacy/objects/tests/LegacyXMLTest.cpp: the legacy XML node tree, the
// document's parse and properties, the token lister, and LoadVars'
// requests, through the global XML and XMLNode classes and the natives as
// older content calls them.
#include "legacy/objects/tests/LegacyFixture.h"

#include "legacy/objects/LegacyInterfaceTexts.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyXMLDocument.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"
#include "platform/ios/descriptor/UITextTable.h"
#include "player/core/net/URLRequest.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Tests reach the code in two ways: construct() runs a global class as a script's "new" would, and
// call() fills a native call record and invokes the dispatcher directly. The other helpers shorten
// these two or read results back through the player, as scripts do.
class LegacyXMLTest : public LegacyFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the lines after it already use the player.
        LegacyFixture::SetUp();
        // Version 8 is the ground for these tests; the test of version rules switches to 5 and
        // back by itself.
        player()->setRootMovieVersion(8);
        LegacyScriptObject* global = player()->getGlobalObject(true);
        ASSERT_NE(global, nullptr);
        // What legacy set-up code installs: the node's toString, which
        // LoadVars reads as a document's text.
        LegacyScriptObject* nodePrototype
            = get(get(global, "XMLNode").objectValue(), "prototype").objectValue();
        // Without this member a document sent by LoadVars would not give its markup as text, and
        // the request tests below compare that markup.
        nodePrototype->setMemberByName("toString", ScriptAtom::object(nativeFunction(xmlNative, 6)), 0);
    }
    TessicStack& stack() { return player()->stack(CorePlayer::kArgumentStack); }
    // Returns null when the constructor leaves no object on the stack, so a caller that expects
    // one should check before using it.
    LegacyScriptObject* construct(const char* className, std::vector<ScriptAtom> arguments)
    {
        LegacyScriptObject* function = get(player()->getGlobalObject(true), className).objectValue();
        // Pushed last to first, so the first argument ends on top of the stack.
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack().push(*it);
        player()->callFunctionAndRun(
            nullptr, nullptr, ScriptAtom::undefined(), int32_t(arguments.size()), true, function, 0, 0);
        // The call leaves its result on the argument stack; popping it keeps the stack level for
        // the next call.
        const ScriptAtom made = stack().pop();
        return made.isObject() ? made.objectValue() : nullptr;
    }
    LegacyScriptObject* xml(const char* text) { return construct("XML", { string(text) }); }
    // The record points into the arguments vector, which is a by-value parameter and so lives
    // until the native returns. The constructor field is not set here, so a native that tells
    // construction from a plain call sees a plain call. The class number must have a dispatcher,
    // as the lookup's result is called unchecked.
    ScriptAtom call(uint32_t classNumber, uint64_t id, ScriptAtom self, std::vector<ScriptAtom> arguments)
    {
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(arguments.size());
        record.arguments = arguments.data();
        record.thisValue = self;
        record.methodId = id;
        findNativeDispatcher(classNumber)(record);
        return record.result;
    }
    ScriptAtom xmlCall(uint64_t id, LegacyScriptObject* self, std::vector<ScriptAtom> arguments = {})
    {
        return call(kNativeClassXML, id, ScriptAtom::object(self), std::move(arguments));
    }
    std::string toString(LegacyScriptObject* node) { return text(xmlCall(6, node)); }
    // The lookup goes through the player, which is how names such as firstChild and namespaceURI
    // are answered. The result starts as undefined, so a lookup that writes nothing reads as
    // undefined.
    ScriptAtom property(LegacyScriptObject* object, const char* name)
    {
        ScriptAtom out = ScriptAtom::undefined();
        player()->getPropertyByName(object, name, &out);
        return out.resolved();
    }
    // Any link property can be followed by name, such as "nextSibling" or "parentNode". A link
    // that holds null comes back as nullptr, so nested calls are only for trees whose shape is
    // known.
    LegacyScriptObject* child(LegacyScriptObject* node, const char* name = "firstChild")
    {
        const ScriptAtom value = property(node, name);
        return value.isObject() ? value.objectValue() : nullptr;
    }
    // Reads the native document record instead of the script property, so the object must be an
    // XML document.
    int32_t status(LegacyScriptObject* document) { return documentOf(ScriptAtom::object(document))->status; }
    // The first argument must be a document: on another node the native answers undefined, which
    // holds no object.
    LegacyScriptObject* element(LegacyScriptObject* document, const char* name)
    {
        return xmlCall(10, document, { string(name) }).objectValue();
    }
    // A node's value as scripts read it; "<null>" without one.
    std::string valueText(LegacyScriptObject* node)
    {
        const ScriptAtom value = property(node, "nodeValue");
        // Kept apart from text(), so a node without a value cannot be mistaken for one whose value
        // reads "null".
        return value.typeCode() == kAtomTypeNull ? "<null>" : text(value);
    }
};

// The interface texts as a legacy document give what the table's own walk
// of the tokens gives: later entries and vals win, a val whose first child
// is an element gives nothing, a str without a name and elements outside an
// asf are passed over; a broken document gives no table.
TEST_F(LegacyXMLTest, InterfaceTextsReadAsADocumentFollowTheTablesRules)
{
    // All three resource hooks fail, so the table can hold nothing but what loadBytes is given.
    struct BareTable : InterfaceTextTable {
        bool locateResource(std::string&) override { return false; }
        bool resourceInfo(const std::string&, int64_t&) override { return false; }
        bool readResource(const std::string&, char*, size_t, size_t&) override { return false; }
    };
    const std::map<std::string, std::string> expected { { "EDIT__COPY", "Kopieren" },
        { "EDIT__CUT", "Cut" } };
    // In the first document the second val replaces "Copy" with "Kopieren", and the val opening
    // with <b/> leaves "Cut" standing. The second spreads the entries over two asf blocks, which
    // add up, with the later EDIT__COPY winning. Both therefore end in the same two entries.
    const char* documents[] = {
        "<?xml version=\"1.0\"?><asf><str name=\"EDIT__COPY\"><val>Copy</val><val>Kopieren</val></str>"
        "<str><val>nameless</val></str><str name=\"EDIT__CUT\"><val>Cut</val><val><b/>x</val></str></asf>"
        "<other><str name=\"EDIT__PASTE\"><val>Paste</val></str></other>",
        "<asf><str name=\"EDIT__COPY\"><val>Copy</val></str></asf><asf><str name=\"EDIT__COPY\">"
        "<val>Kopieren</val></str><str name=\"EDIT__CUT\"><val>Cut</val></str></asf>",
    };
    for (const char* document : documents) {
        // Names the document in the failure message of each check in this round.
        SCOPED_TRACE(document);
        std::map<std::string, std::string> read;
        ASSERT_TRUE(readLegacyInterfaceTexts(player(), document, read));
        EXPECT_EQ(read, expected);
        BareTable bare;
        // No player is passed and no reader is installed yet, so this is the table's own walk, the
        // yardstick for the reading through the document above.
        ASSERT_TRUE(bare.loadBytes(document, std::strlen(document)));
        for (const auto& [key, value] : expected)
            EXPECT_EQ(bare.lookup(key), value) << key;
        // A key that was passed over looks up as empty text.
        EXPECT_EQ(bare.lookup("EDIT__PASTE"), "");
    }
    std::map<std::string, std::string> none;
    // The str element is never closed, so the text is refused as a whole instead of giving the
    // entry read so far.
    EXPECT_FALSE(readLegacyInterfaceTexts(player(), "<asf><str name=\"A\"><val>a</val></asf>", none));

    // Registered, the table reads its file through the document when it is
    // asked with a player.
    installLegacyInterfaceTexts();
    BareTable table;
    // Three bytes of UTF-8 byte order mark stand in front of the markup; the load has to get past
    // them for the entry to be found.
    const std::string marked = "\xEF\xBB\xBF" + std::string(documents[1]);
    ASSERT_TRUE(table.loadBytes(marked.data(), marked.size(), player()));
    EXPECT_EQ(table.lookup("EDIT__COPY"), "Kopieren");
    // The reader is held outside this test's objects, so it is taken out again to keep later tests
    // on the table's own walk.
    setInterfaceTextDocumentReader(nullptr);
}

TEST_F(LegacyXMLTest, TreeOperationsKeepBothTreesWhole)
{
    // Element a holds b and d, and b holds c, which gives the cases below a parent, a sibling and
    // a descendant to move.
    LegacyScriptObject* document = xml("<a><b><c/></b><d/></a>");
    LegacyScriptObject* a = child(document);
    LegacyScriptObject* b = child(a);
    LegacyScriptObject* c = child(b);
    const std::string before = toString(document);
    // Onto itself or a descendant: nothing changes; insertBefore as well.
    xmlCall(4, c, { ScriptAtom::object(a) });
    // Accepting a node as its own child, or an ancestor under its descendant as in the call above,
    // would make a loop that printing and parent walks could not leave.
    xmlCall(4, b, { ScriptAtom::object(b) });
    xmlCall(3, c, { ScriptAtom::object(a), ScriptAtom::undefined() });
    EXPECT_EQ(toString(document), before);
    // An existing child keeps its place.
    xmlCall(4, a, { ScriptAtom::object(b) });
    // Had b been taken out and appended again, d would stand before it.
    EXPECT_EQ(toString(document), "<a><b><c /></b><d /></a>");
    // Moving a child updates both parents' childNodes arrays.
    LegacyScriptObject* aNodes = property(a, "childNodes").objectValue();
    // Both arrays are fetched before the move and measured after it, so the test shows that arrays
    // a script already holds are kept up to date, not just ones asked for later.
    LegacyScriptObject* bNodes = property(b, "childNodes").objectValue();
    ASSERT_EQ(aNodes->getLength(), 2);
    ASSERT_EQ(bNodes->getLength(), 1);
    xmlCall(4, a, { ScriptAtom::object(c) });
    // Element a now holds b, d and c, while b has lost its only child.
    EXPECT_EQ(aNodes->getLength(), 3);
    EXPECT_EQ(bNodes->getLength(), 0);
    EXPECT_EQ(child(a, "lastChild"), c);
    EXPECT_EQ(child(c, "parentNode"), a);
    // Both links must meet at d, the node between b and c; this checks the sibling chain in both
    // directions after the move.
    EXPECT_EQ(child(b, "nextSibling"), child(c, "previousSibling"));
    // Removing the only child leaves firstChild null.
    LegacyScriptObject* d = child(c, "previousSibling");
    LegacyScriptObject* lone = element(document, "x");
    xmlCall(4, d, { ScriptAtom::object(lone) });
    // Removal is called on the child itself, which finds its parent through its own link.
    xmlCall(2, lone);
    EXPECT_EQ(property(d, "firstChild").typeCode(), kAtomTypeNull);
    // The answer about having children must agree with the firstChild just read.
    EXPECT_EQ(xmlCall(5, d).word, kAtomFalse);
    EXPECT_EQ(property(lone, "parentNode").typeCode(), kAtomTypeNull);
    // insertBefore puts the child before its sibling.
    xmlCall(3, a, { ScriptAtom::object(lone), ScriptAtom::object(b) });
    // The detached node can be placed again; x goes in front of b and the order of the others is
    // unchanged.
    EXPECT_EQ(toString(a), "<a><x /><b /><d /><c /></a>");
}

TEST_F(LegacyXMLTest, NamesSplitAtTheFirstInnerColonAndFindTheirNamespace)
{
    // A colon at the very end does not split, so "a:" is all local name. In "a:b:c" only the first
    // colon counts. A leading colon does split, giving an empty prefix and "x".
    const struct {
        const char* name;
        const char* prefix;
        const char* localName;
    } cases[] = { { "a:", "", "a:" }, { "a:b:c", "a", "b:c" }, { "plain", "", "plain" }, { ":x", "", "x" } };
    // An empty document serves just to create the elements; they are never attached to it.
    LegacyScriptObject* document = xml("");
    for (const auto& each : cases) {
        LegacyScriptObject* node = element(document, each.name);
        EXPECT_EQ(text(property(node, "prefix")), each.prefix) << each.name;
        EXPECT_EQ(text(property(node, "localName")), each.localName) << each.name;
    }
    LegacyScriptObject* tree = xml("<r xmlns=\"urn:d\" xmlnsX=\"urn:x\" xmlns:p=\"urn:p\"><p:a "
                                   "xmlns:p=\"urn:inner\"><b/></p:a><q:c/></r>");
    LegacyScriptObject* r = child(tree);
    LegacyScriptObject* pa = child(r);
    // The element's own declaration of p counts for its own name and hides the one on r.
    EXPECT_EQ(text(property(pa, "namespaceURI")), "urn:inner");
    // Parsed attributes are walked in document order: xmlns comes before
    // xmlnsX, which also declares the default.
    EXPECT_EQ(text(property(child(pa), "namespaceURI")), "urn:d");
    // The prefix q is declared nowhere, so the address reads as empty text.
    EXPECT_EQ(text(property(child(pa, "nextSibling"), "namespaceURI")), "");
    // This search goes by address up through the parents: b declares nothing, p:a declares another
    // address, and r matches with p. That p means "urn:inner" at the starting node does not alter
    // the answer.
    EXPECT_EQ(text(xmlCall(8, child(pa), { string("urn:p") })), "p");
    EXPECT_EQ(text(xmlCall(7, r, { string("p") })), "urn:p");
    // An unknown prefix asked for by call answers null, unlike the namespaceURI property, which
    // reads as empty text.
    EXPECT_EQ(xmlCall(7, r, { string("none") }).typeCode(), kAtomTypeNull);
    LegacyScriptObject* bare = child(xml("<e/>"));
    EXPECT_EQ(text(property(bare, "namespaceURI")), "");
}

TEST_F(LegacyXMLTest, TextReferencesDecodeOnFirstReadAndEscapeOnOutput)
{
    // Entity names match in lower case only and need their semicolon; anything else stays as
    // written. In "&#65xy;" the digits end at x and the rest up to the semicolon is dropped, so it
    // gives "A" like the two before it. A hex reference needs a small x.
    const struct {
        const char* source;
        const char* value;
    } cases[] = {
        { "&lt;&amp;&amp;", "<&&" },
        { "&LT;&Amp;", "&LT;&Amp;" },
        { "a &amp b", "a &amp b" },
        { "&#65;&#x41;&#65xy;", "AAA" },
        { "&#X41;", "&#X41;" },
        { "&quot;&apos;&gt;", "\"'>" },
    };
    for (const auto& each : cases) {
        const std::string source = std::string("<t>") + each.source + "</t>";
        LegacyScriptObject* t = child(xml(source.c_str()));
        EXPECT_EQ(valueText(child(t)), each.value) << each.source;
    }
    // A text node made by a call takes the string as its value, so the escaping below happens on
    // output: all five special characters, the quotes included, become references.
    LegacyScriptObject* node = xmlCall(11, xml(""), { string("q\"a'b&c<d>e") }).objectValue();
    EXPECT_EQ(toString(node), "q&quot;a&apos;b&amp;c&lt;d&gt;e");
    // An assigned value removes the name; a text node serialises its value.
    LegacyScriptObject* e = element(xml(""), "e");
    e->setMemberByName("nodeValue", string("v"), 0);
    EXPECT_EQ(property(e, "nodeName").typeCode(), kAtomTypeNull);
}

TEST_F(LegacyXMLTest, ParseStatusesAndTheTreeTheyLeave)
{
    // Status -9 is an element left open, -10 an end tag that matches no open element, and -8 an
    // attribute value without its closing quote. In "<a><b></a>" the end tag matches a further up,
    // so the open b gives -9, not -10. "</it>" closes item because it is a leading part of that
    // name. The first of two equal attributes wins, and xml declarations are gathered in order.
    const struct {
        const char* source;
        int32_t status;
        const char* markup;
    } cases[] = {
        { "<a><b/></a>", 0, "<a><b /></a>" },
        { "<a>", -9, "<a />" },
        { "</a>", -10, "" },
        { "<a></b>", -10, "<a />" },
        { "<a><b></a>", -9, "<a><b /></a>" },
        { "<item>x</it>", 0, "<item>x</item>" },
        { "<e x=\"1\" y='2'/>", 0, "<e x=\"1\" y=\"2\" />" },
        { "<e x=\"1\" x=\"3\"/>", 0, "<e x=\"1\" />" },
        { "<a><b/><c x=\"1", -8, "<a><b /></a>" },
        { "<?xml version=\"1.0\"?><?xml b?><r/>", 0, "<?xml version=\"1.0\"?><?xml b?><r />" },
    };
    for (const auto& each : cases) {
        LegacyScriptObject* document = xml(each.source);
        EXPECT_EQ(status(document), each.status) << each.source;
        // A failed parse keeps what was built before the error: "<a><b/><c x=\"1" leaves a with b,
        // while the half-read c is dropped.
        EXPECT_EQ(toString(document), each.markup) << each.source;
    }
    // The shortened end tag must not cost the element its text.
    EXPECT_EQ(valueText(child(child(xml("<item>x</it>")))), "x");
    // A failed parse is reported through the status property too.
    EXPECT_EQ(player()->valueToNumber(property(xml("<a>"), "status"), false), -9);
}

// A tree nests as deep as its text is long: printing and cloning it must
// not recurse.
TEST_F(LegacyXMLTest, ADeepTreePrintsAndClonesWithoutRecursion)
{
    // Deep enough that one stack frame per level would be likely to exhaust the stack, so a
    // recursive printer or clone shows up as a crash.
    constexpr int kDepth = 200000;
    std::string source;
    for (int i = 0; i < kDepth; ++i)
        source += "<a>";
    LegacyScriptObject* document = xml(source.c_str());
    // No element is closed, so the status is an error, yet the whole chain must be in the tree for
    // the length check below.
    EXPECT_EQ(status(document), -9);
    const std::string markup = toString(document);
    // Each outer element prints as <a> and </a>, 7 characters, and the innermost as "<a />", 5:
    // 199999 * 7 + 5 = 1399998.
    EXPECT_EQ(markup.size(), size_t(kDepth - 1) * 7 + 5);
    // The true argument asks for a deep clone; its markup must equal the document's, as the
    // document itself adds nothing around its root.
    LegacyScriptObject* copy = xmlCall(1, child(document), { ScriptAtom::boolean(true) }).objectValue();
    EXPECT_EQ(toString(copy), markup);
}

TEST_F(LegacyXMLTest, IgnoreWhiteFromTheDocumentOrItsPrototype)
{
    const char* source = "<r> <e/> </r>";
    // The constructor parses at once, before a member of its own could be set. So the document is
    // made empty, given ignoreWhite and only then told to parse.
    LegacyScriptObject* own = xml("");
    own->setMemberByName("ignoreWhite", ScriptAtom::boolean(true), 0);
    xmlCall(12, own, { string(source) });
    EXPECT_EQ(property(child(own), "childNodes").objectValue()->getLength(), 1);
    // With white space kept, r has three children: a blank text, e and another blank text.
    EXPECT_EQ(property(child(xml(source)), "childNodes").objectValue()->getLength(), 3);
    LegacyScriptObject* prototype
        = get(get(player()->getGlobalObject(true), "XML").objectValue(), "prototype").objectValue();
    // Set on the prototype, the switch is already visible when the constructor parses.
    prototype->setMemberByName("ignoreWhite", ScriptAtom::boolean(true), 0);
    EXPECT_EQ(property(child(xml(source)), "childNodes").objectValue()->getLength(), 1);
    // Later documents of this player share the prototype, so the member is removed to bring back
    // the default of keeping white space.
    prototype->deleteMember(name("ignoreWhite"));
}

TEST_F(LegacyXMLTest, VersionRulesForPlaceholdersAndIds)
{
    // The version is read while parsing, so it has to be set before the document is constructed.
    player()->setRootMovieVersion(5);
    LegacyScriptObject* old = xml("<!DOCTYPE r><r id=\"k\"/>");
    EXPECT_EQ(status(old), 0);
    EXPECT_EQ(text(property(old, "docTypeDecl")), "<!DOCTYPE r>");
    LegacyScriptObject* nodes = property(old, "childNodes").objectValue();
    // The doctype takes a place in the array ahead of r, which makes two entries for one real
    // node.
    ASSERT_EQ(nodes->getLength(), 2);
    ScriptAtom first = ScriptAtom::undefined();
    nodes->getElementAt(0, &first);
    // The placeholder is undefined rather than a node, so code walking childNodes by index at this
    // version must expect a gap.
    EXPECT_TRUE(first.resolved().isUndefined());
    LegacyScriptObject* r = child(old);
    EXPECT_EQ(player()->valueToNumber(property(r, "nodeType"), false), 1);
    // The placeholder exists in the array only: the sibling links, and firstChild used just above,
    // go past it.
    EXPECT_EQ(property(r, "previousSibling").typeCode(), kAtomTypeNull);
    // Before 8 the document object itself gets the id.
    EXPECT_EQ(get(old, "k").objectValue(), r);
    player()->setRootMovieVersion(8);
    // From here ids are gathered in an idMap object, and an empty id is not recorded, so two id
    // attributes give one member.
    LegacyScriptObject* current = xml("<r><e id=\"k\"/><f id=\"\"/></r>");
    LegacyScriptObject* map = get(current, "idMap").objectValue();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(get(map, "k").objectValue(), child(child(current)));
    EXPECT_EQ(map->memberCount(), 1u);
}

TEST_F(LegacyXMLTest, ConstructorsAndMethodsRefuseForeignObjects)
{
    // Types 1 and 3, an element and a text node, both produce the same object kind; the type lives
    // in the node, not in the kind.
    LegacyScriptObject* node = construct("XMLNode", { number(1), string("n") });
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind(), kKindXMLNode);
    EXPECT_EQ(toString(node), "<n />");
    EXPECT_EQ(construct("XMLNode", { number(3), string("t") })->kind(), kKindXMLNode);
    // createElement on a node that is no document answers undefined.
    EXPECT_TRUE(xmlCall(10, node, { string("x") }).isUndefined());
    LegacyScriptObject* plain = newObject();
    // An object that is no XML node gets undefined from toString, and the append below must not
    // leave any member on it.
    EXPECT_TRUE(xmlCall(6, plain).isUndefined());
    xmlCall(4, plain, { ScriptAtom::object(node) });
    EXPECT_EQ(plain->memberCount(), 0u);
    // A deep clone shares nothing with its source but the text.
    LegacyScriptObject* document = xml("<a k=\"v\"><b/></a>");
    LegacyScriptObject* copy = xmlCall(1, child(document), { ScriptAtom::boolean(true) }).objectValue();
    EXPECT_EQ(toString(copy), "<a k=\"v\"><b /></a>");
    // The source hangs under its document, but the copy starts detached.
    EXPECT_EQ(property(copy, "parentNode").typeCode(), kAtomTypeNull);
    // Without an argument the clone is shallow: it keeps the attributes and loses the children.
    EXPECT_EQ(toString(xmlCall(1, child(document), {}).objectValue()), "<a k=\"v\" />");
}

TEST_F(LegacyXMLTest, TokenListerAnswersTheTokenizersStatus)
{
    LegacyScriptObject* array = newObject();
    // With only two arguments the lister does nothing and answers undefined; the third has to be
    // given even when it is false.
    EXPECT_TRUE(
        call(kNativeClassXMLTokens, 0, ScriptAtom::undefined(), { string("<a/>"), ScriptAtom::object(array) })
            .isUndefined());
    EXPECT_EQ(
        player()->valueToNumber(call(kNativeClassXMLTokens, 0, ScriptAtom::undefined(),
                                    { string(""), ScriptAtom::object(array), ScriptAtom::boolean(false) }),
            false),
        0);
    // Empty text is a success with no tokens, so the target object stays bare.
    EXPECT_EQ(array->memberCount(), 0u);
    // The open <b> is no error here: the lister reports whether the text splits into tokens, not
    // whether the elements balance, while the document parse gives -9 for such a tree.
    EXPECT_EQ(player()->valueToNumber(
                  call(kNativeClassXMLTokens, 0, ScriptAtom::undefined(),
                      { string("<a x=\"1\"/>t<b>"), ScriptAtom::object(array), ScriptAtom::boolean(false) }),
                  false),
        0);
    // Tokens are stored under "0", "1" and so on in text order, with attributes in an object of
    // their own under "attrs".
    LegacyScriptObject* first = get(array, "0").objectValue();
    EXPECT_EQ(text(get(first, "value")), "a");
    EXPECT_EQ(get(first, "empty").word, kAtomTrue);
    EXPECT_EQ(text(get(get(first, "attrs").objectValue(), "x")), "1");
    EXPECT_EQ(text(get(get(array, "1").objectValue(), "value")), "t");
    // A comment that never ends is an error of the tokenizer itself, so it does reach the status.
    EXPECT_EQ(player()->valueToNumber(
                  call(kNativeClassXMLTokens, 0, ScriptAtom::undefined(),
                      { string("<!-- x"), ScriptAtom::object(array), ScriptAtom::boolean(false) }),
                  false),
        -5);
}

TEST_F(LegacyXMLTest, LoadVarsRequestsAsTheyAreQueued)
{
    LegacyScriptObject* vars = newObject();
    call(kNativeClassXML, 13, ScriptAtom::object(vars), {});
    EXPECT_EQ(vars->kind(), kKindPlainObject); // without the construct flag
    {
        // Filled by hand because call() leaves the constructor field unset, and this native turns
        // the object into a LoadVars only when the field says it is constructing.
        LegacyNativeCall record;
        record.player = player();
        record.thisValue = ScriptAtom::object(vars);
        record.methodId = 13;
        record.constructor = 1;
        xmlNative(record);
    }
    EXPECT_EQ(vars->kind(), kKindLoadVars);
    // decode adds one member per pair on LoadVars, none on an XML document.
    call(kNativeClassLoadVars, 3, ScriptAtom::object(vars), { string("a=1&b=two") });
    EXPECT_EQ(text(get(vars, "a")), "1");
    EXPECT_EQ(text(get(vars, "b")), "two");
    LegacyScriptObject* document = xml("<r/>");
    // Counted beforehand because the document may have members of its own; only the difference
    // matters.
    const uint32_t members = document->memberCount();
    call(kNativeClassLoadVars, 3, ScriptAtom::object(document), { string("a=1") });
    EXPECT_EQ(document->memberCount(), members);
    // With nothing to decode, the native answers false.
    EXPECT_EQ(call(kNativeClassLoadVars, 3, ScriptAtom::object(vars), {}).word, kAtomFalse);

    // send with "get": the variables after "?", no body; no window: 0x40.
    LegacyScriptObject* form = newObject();
    form->setStringByName("k", "v");
    // A plain object's text is its own toString; give it the url form.
    form->setMemberByName("toString", ScriptAtom::undefined(), 0);
    EXPECT_EQ(call(kNativeClassLoadVars, 1, ScriptAtom::object(document),
                  { string("http://h/p"), ScriptAtom::undefined(), string("get") })
                  .word,
        kAtomTrue);
    URLRequest* queued = player()->firstQueuedURLRequest();
    ASSERT_NE(queued, nullptr);
    // Goes to the tail of the queue. Each accepted call below adds one request, so a single step
    // along next reaches it.
    while (queued->next)
        queued = queued->next;
    // The document's text goes in as the markup stands, without escaping.
    EXPECT_STREQ(queued->url(), "http://h/p?<r />");
    EXPECT_EQ(queued->data(), nullptr);
    EXPECT_EQ(queued->method, 1);
    EXPECT_EQ(queued->flags & 0x40, 0x40);
    // A window name is kept and 0x40 stays clear.
    call(kNativeClassLoadVars, 1, ScriptAtom::object(document), { string("http://h/p"), string("w") });
    queued = queued->next;
    ASSERT_NE(queued, nullptr);
    EXPECT_STREQ(queued->target(), "w");
    EXPECT_EQ(queued->flags & 0x40, 0);
    // With no method named, the request carries 2 instead of the 1 seen for "get", and the text
    // travels as the body while the address stays plain.
    EXPECT_EQ(queued->method, 2);
    EXPECT_STREQ(queued->data(), "<r />");

    // load on a primitive this: no target, no members touched.
    call(kNativeClassLoadVars, 0, string("prim"), { string("http://h/l") });
    queued = queued->next;
    ASSERT_NE(queued, nullptr);
    // A primitive cannot receive members, yet the request is still queued.
    EXPECT_EQ(queued->targetObject(), nullptr);
    EXPECT_EQ(queued->flags, 0xC0);
    // load on an object: the target's members start a load.
    call(kNativeClassLoadVars, 0, ScriptAtom::object(vars), { string("http://h/l") });
    queued = queued->next;
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->targetObject(), vars);
    // The progress members are set as the request is queued, before any data arrives, so a script
    // can poll them at once.
    EXPECT_EQ(get(vars, "loaded").word, kAtomFalse);
    EXPECT_EQ(player()->valueToNumber(get(vars, "_bytesLoaded"), false), 0);

    // Refusals: sendAndLoad without an object target, a script URL.
    EXPECT_EQ(
        call(kNativeClassLoadVars, 2, ScriptAtom::object(vars), { string("http://h/s"), number(5) }).word,
        kAtomFalse);
    // The scheme is recognised despite leading blanks and capital letters.
    EXPECT_EQ(call(kNativeClassLoadVars, 0, ScriptAtom::object(vars), { string("  ASFUNCTION:f") }).word,
        kAtomFalse);
    EXPECT_EQ(call(kNativeClassLoadVars, 1, ScriptAtom::object(vars), {}).word, kAtomFalse);
    // The last accepted request is still the tail, so none of the three refusals queued anything.
    EXPECT_EQ(queued->next, nullptr);
}

TEST_F(LegacyXMLTest, CustomHeadersGoThroughThePolicyCheckAndARefusalCallsOnData)
{
    LegacyScriptObject* document = xml("<r/>");
    ScriptAtom list = ScriptAtom::undefined();
    // Headers are a flat list, name and value in turn, so the two pushes below make one header.
    list.setNewArray(player());
    list.objectValue()->push(string("X-Extra"), 0);
    list.objectValue()->push(string("1"), 0);
    document->setMemberByName("_customHeaders", list, 0);
    LegacyScriptObject* target = newObject();
    static int s_onData;
    static ScriptAtom s_argument;
    // A static's initialiser runs just once per process, so the counter is cleared here for
    // repeated runs.
    s_onData = 0;
    target->setMemberByName("onData", ScriptAtom::object(nativeFunction([](LegacyNativeCall& call) {
        ++s_onData;
        // A missing argument is noted as null, so the later check for undefined shows that onData
        // really was passed one undefined argument.
        s_argument = call.argumentCount > 0 ? call.arguments[0] : ScriptAtom::null();
    })),
        0);
    URLRequest* before = player()->firstQueuedURLRequest();
    // The answer true means only that the call was accepted; the refusal reaches the script
    // through onData.
    EXPECT_EQ(call(kNativeClassLoadVars, 2, ScriptAtom::object(document),
                  { string("http://elsewhere.invalid/s"), ScriptAtom::object(target) })
                  .word,
        kAtomTrue);
    // Not queued at once: the check decides, and here it refuses (no
    // policy file reachable for a page without a context).
    EXPECT_EQ(player()->firstQueuedURLRequest(), before);
    // The refusal arrives before the call returns, exactly once, with no event loop run in
    // between.
    EXPECT_EQ(s_onData, 1);
    EXPECT_TRUE(s_argument.resolved().isUndefined());
}

} // namespace
