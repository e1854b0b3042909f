// runtime/builtins/tests/XMLObjectTest.cpp: XML values as script objects
// (index names, enumeration, [[Get]], [[Put]], [[Delete]], calls) and the
// conversions ToXML and ToXMLList behind calling the two classes.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "runtime/builtins/tests/XmlObjectTestSupport.h"
#include "runtime/gc/MemoryListener.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::xml_object_test {
namespace {

class XMLObjectTest : public XmlObjectFixture {
protected:
    void SetUp() override
    {
        XmlObjectFixture::SetUp();
        // The default setting would add line breaks and indents between nested elements, and the
        // expected markups here are exact one-line texts.
        xml()->setPrettyPrinting(false);
    }
};

TEST_F(XMLObjectTest, AnXmlValueIsAOneItemListByIndex)
{
    XMLObject* a = x("<a><b/></a>");
    // Index 0 gives the value itself, the same atom and not a new object; any higher index reads
    // as undefined, here 1.
    EXPECT_EQ(get(a, "0"), a->toAtom());
    EXPECT_EQ(a->getUintProperty(0), a->toAtom());
    EXPECT_EQ(get(a, "1"), kUndefinedAtom);
    EXPECT_TRUE(a->hasUintProperty(0));
    EXPECT_FALSE(a->hasUintProperty(1));

    // Deleting index 0 answers true on both paths, by name and by number, but removes nothing, as
    // the unchanged markup shows.
    EXPECT_TRUE(a->deleteAtomProperty(str("0")));
    EXPECT_TRUE(a->deleteUintProperty(0));
    EXPECT_EQ(markup(a), "<a><b/></a>");

    // Writing by index is refused both at 0, which can be read, and at 3, which cannot; the
    // refusal does not depend on the index existing.
    for (const char* name : { "0", "3" }) {
        const Outcome byName = attempt([&] { put(a, name, intToAtom(1)); });
        EXPECT_EQ(byName.errorId, 1087) << name;
    }
    // The numeric path must refuse like the named one, and the markup check after it shows that no
    // refused write left a trace.
    EXPECT_EQ(attempt([&] { a->setUintProperty(0, intToAtom(1)); }).errorId, 1087);
    EXPECT_EQ(markup(a), "<a><b/></a>");
}

TEST_F(XMLObjectTest, EnumerationYieldsOnlyZeroAndTheValue)
{
    // Two children are there on purpose: an enumeration that walked the children would yield two
    // names where one is expected.
    XMLObject* a = x("<a><b/><c/></a>");
    EXPECT_EQ(ownNames(a), std::vector<std::string> { "0" });
    // Passing 0 to nextNameIndex starts the enumeration; the index it returns is the one nextValue
    // takes.
    EXPECT_EQ(a->nextValue(a->nextNameIndex(0)), a->toAtom());
    EXPECT_TRUE(a->propertyIsEnumerable(str("0")));
    EXPECT_FALSE(a->propertyIsEnumerable(intToAtom(1)));
}

TEST_F(XMLObjectTest, GetSelectsChildrenAndAttributesByName)
{
    // Must come before the text is parsed. With the default setting the comment would be dropped
    // then, and the "*" case would miss it.
    xml()->setIgnoreComments(false);
    // Mixed content: text, two elements named b with a comment between them, and an empty d, so
    // that a name, "*" and "@*" each select something different.
    XMLObject* a = x("<a k=\"1\" m=\"2\">t<b>1</b><!--c--><b>2</b><d/></a>");
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        { "b", "<b>1</b>\n<b>2</b>" },
        // An attribute's XML text is its value.
        { "@k", "1" },
        { "@*", "1\n2" },
        { "*", "t\n<b>1</b>\n<!--c-->\n<b>2</b>\n<d/>" },
        { "none", "" },
    };
    for (const Case& c : cases) {
        const Atom got = get(a, c.name);
        // A name that matches nothing still gives a list, an empty one whose markup is "", and not
        // undefined.
        ASSERT_NE(asList(got), nullptr) << c.name;
        EXPECT_EQ(markup(got), c.expected) << c.name;
    }
}

TEST_F(XMLObjectTest, AttributeSetToAListStoresItsTextsJoinedBySpaces)
{
    XMLObject* a = x("<a/>");
    // Built by hand rather than selected from a tree, so the three items are unrelated text nodes
    // with no common parent.
    XMLListObject* texts = XMLListObject::create(xmlList(), kNullObjectAtom, nullptr);
    for (const char* t : { "one", "two", "three" })
        texts->append(x(t)->toAtom());
    // The items' texts "one", "two" and "three" are joined with single spaces into one value, "one
    // two three"; the attribute does not keep the list.
    put(a, "@k", texts->toAtom());
    EXPECT_EQ(markup(a), "<a k=\"one two three\"/>");
    // A second put to the same name overwrites the value, so one k remains.
    put(a, "@k", str("four"));
    EXPECT_EQ(markup(a), "<a k=\"four\"/>");
}

TEST_F(XMLObjectTest, PutReplacesTheFirstMatchAndRemovesTheOthers)
{
    struct Case {
        const char* before;
        Atom value;
        const char* after;
    };
    // Made before the table because its atom is one of the values. The last check of the test
    // looks at this same object again.
    XMLObject* replacement = x("<n>x</n>");
    // A text value keeps the matched b and changes its content, whereas an XML value takes the
    // place of b, so the name changes too.
    const Case cases[] = {
        // b at positions 1 and 3: the one at 3 goes, the one at 1 changes.
        { "<x><a/><b>1</b><c/><b>3</b></x>", str("new"), "<x><a/><b>new</b><c/></x>" },
        // No b: a new b holding the text is appended.
        { "<x><a/></x>", str("t"), "<x><a/><b>t</b></x>" },
        { "<x><a/></x>", str(""), "<x><a/><b/></x>" },
        // An XML value replaces the child itself, as a copy.
        { "<x><b>1</b><c/></x>", replacement->toAtom(), "<x><n>x</n><c/></x>" },
    };
    // The target is parsed anew for each case, so no case sees the result of another.
    for (const Case& c : cases) {
        XMLObject* target = x(c.before);
        put(target, "b", c.value);
        EXPECT_EQ(markup(target), c.after) << c.before;
    }
    // The tree took a copy: the value that was put still has no parent and can be used again.
    EXPECT_EQ(replacement->node()->parent(), nullptr);
}

TEST_F(XMLObjectTest, DeleteRemovesEveryMatch)
{
    // The two b elements lie at positions 0 and 2 with c between them, so a delete that stopped at
    // the first match would leave one behind.
    XMLObject* a = x("<a k=\"1\" m=\"2\"><b/><c/><b/></a>");
    EXPECT_TRUE(a->deleteAtomProperty(str("b")));
    EXPECT_TRUE(a->deleteAtomProperty(str("@k")));
    // The attribute k is gone and m stays, which shows that deleting by an attribute name touches
    // that name alone.
    EXPECT_EQ(markup(a), "<a m=\"2\"><c/></a>");
    EXPECT_TRUE(a->hasAtomProperty(str("c")));
    EXPECT_FALSE(a->hasAtomProperty(str("b")));
    EXPECT_TRUE(a->hasAtomProperty(str("@m")));
}

TEST_F(XMLObjectTest, DescendantsFindAttributesAndElementsAtEveryDepth)
{
    XMLObject* a = x("<a id=\"0\"><item id=\"1\"><item id=\"2\"/></item><b><item id=\"3\"/></b></a>");
    // A leading "@" makes the name an attribute name, so the same descendants call searches
    // attributes in one case and elements in the other.
    const Multiname items = a->toE4XName(str("item"));
    const Multiname ids = a->toE4XName(str("@id"));
    // The items with ids 1, 2 and 3 are found, including the one nested in another item and the
    // one under b. The starting element is an a and does not match.
    EXPECT_EQ(a->descendantsE4X(items)->numItems(), 3u);
    // The starting element's own attribute counts as a descendant, which is why "0" is there. The
    // order is document order, an item before the items inside it.
    EXPECT_EQ(markup(a->descendantsE4X(ids)->toAtom()), "0\n1\n2\n3");
}

TEST_F(XMLObjectTest, AStringMethodReachesTheTextOfSimpleContent)
{
    XMLObject* a = x("<a>hello</a>");
    const Multiname charAt(pub(), s("charAt"));
    // Slot 0 holds the receiver and the arguments follow, so the count passed to callProperty is 1
    // although the array has two entries.
    Atom argv[2] = { a->toAtom(), intToAtom(1) };
    // XML has no charAt, so the call goes to the element's text: index 1 of "hello" is "e".
    EXPECT_EQ(text(a->callProperty(&charAt, 1, argv)), "e");

    // Complex content has no String to call: nothing callable is found.
    XMLObject* complex = x("<a><b/><c/></a>");
    Atom again[2] = { complex->toAtom(), intToAtom(1) };
    EXPECT_EQ(outcomeOf([&] { return complex->callProperty(&charAt, 1, again); }).errorId, 1006);
}

TEST_F(XMLObjectTest, DisposeReleasesTheTreeBelowTheNode)
{
    XMLObject* a = x("<a><b><c/></b></a>");
    // Taken before the dispose, so that b's object can still be looked at after its node has been
    // cut off.
    XMLObject* b = asList(get(a, "b"))->getItem(0);
    a->dispose();
    // The node that was disposed still counts its child, while that child has lost its parent and
    // its own children.
    EXPECT_EQ(a->node()->childCount(), 1u);
    EXPECT_EQ(b->node()->parent(), nullptr);
    EXPECT_EQ(b->node()->childCount(), 0u);
    // The detached node keeps its name, so the script object held for it can still be written out.
    EXPECT_EQ(markup(b), "<b/>");
}

// --- Conversions ---------------------------------------------------------------------------

TEST_F(XMLObjectTest, CallingXmlWithNothingGivesAnEmptyText)
{
    // Both values are passed as a real argument here; the call without an argument follows the
    // loop and must give the same kind of node.
    for (Atom nothing : { kUndefinedAtom, kNullObjectAtom }) {
        // The class itself is the receiver in slot 0; the argument count of 1 covers the second
        // slot alone.
        Atom argv[2] = { xml()->toAtom(), nothing };
        XMLObject* made = static_cast<XMLObject*>(core()->atomToXML(xml()->call(1, argv)));
        ASSERT_NE(made, nullptr);
        // The result is a text node with an empty value, not null and not an element.
        EXPECT_EQ(made->kind(), uint32_t(kE4XText));
        EXPECT_EQ(text(made->toAtom()), "");
    }
    Atom argv[1] = { xml()->toAtom() };
    XMLObject* made = static_cast<XMLObject*>(core()->atomToXML(xml()->call(0, argv)));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind(), uint32_t(kE4XText));
}

TEST_F(XMLObjectTest, CallingGivesTheValueConstructingACopy)
{
    XMLObject* a = x("<a><b/></a>");
    Atom argv[2] = { xml()->toAtom(), a->toAtom() };
    // An argument that is XML already comes back as the very same atom, so a change made through
    // either one shows in both.
    EXPECT_EQ(xml()->call(1, argv), a->toAtom());
    Atom cargv[2] = { xml()->toAtom(), a->toAtom() };
    const Atom copy = xml()->construct(1, cargv);
    ASSERT_NE(core()->atomToXML(copy), nullptr);
    // Comparing nodes rather than objects matters, because two different objects can stand for one
    // node. Here the node itself is new, with equal markup.
    EXPECT_NE(core()->atomToXMLNode(copy), a->node());
    EXPECT_EQ(markup(copy), "<a><b/></a>");
}

TEST_F(XMLObjectTest, ToXmlOfTextNeedsOneElement)
{
    struct Case {
        const char* text;
        int32_t error;
        const char* expected;
    };
    // Two elements, or text beside an element, are refused. Surrounding white space and a comment
    // do not count as content under the default settings, and text without any element becomes a
    // text node.
    const Case cases[] = {
        { "<a/><b/>", 1088, "" },
        { "text<a/>", 1088, "" },
        { "  <a/>  ", 0, "<a/>" },
        { "<!--c--><a/>", 0, "<a/>" },
        { "plain", 0, "plain" },
        { "", 0, "" },
    };
    for (const Case& c : cases) {
        // The conversion runs inside the lambda so that an exception ends up in the outcome; an
        // error id of 0 means that it returned.
        const Outcome out = outcomeOf([&] { return x(c.text)->toAtom(); });
        EXPECT_EQ(out.errorId, c.error) << c.text;
        // After an error there is no converted value, so the markup is compared in the cases that
        // succeed.
        if (!c.error) {
            EXPECT_EQ(markup(out.value), c.expected) << c.text;
        }
    }
    // A list follows the same rule as text: two items cannot become one XML value, and the error
    // id is the same.
    XMLListObject* two = list("<a/><b/>");
    EXPECT_EQ(outcomeOf([&] { return xml()->toXML(two->toAtom())->toAtom(); }).errorId, 1088);
}

TEST_F(XMLObjectTest, NullAndUndefinedAreRefusedByTheConversionsOnly)
{
    struct Case {
        Atom value;
        int32_t error;
    };
    // The two values are told apart by their error: 1009 for null and 1010 for undefined, the same
    // pair for both conversions.
    for (const Case& c : { Case { kNullObjectAtom, 1009 }, Case { kUndefinedAtom, 1010 } }) {
        EXPECT_EQ(outcomeOf([&] { return xml()->toXML(c.value)->toAtom(); }).errorId, c.error);
        EXPECT_EQ(outcomeOf([&] { return xmlList()->toXMLList(c.value)->toAtom(); }).errorId, c.error);
        // Calling the class does not pass these values on to the conversion: the same null or
        // undefined that toXMLList refuses gives an empty list here.
        Atom argv[2] = { xmlList()->toAtom(), c.value };
        XMLListObject* empty = asList(xmlList()->call(1, argv));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->numItems(), 0u);
    }
    // With no argument at all, constructing gives an empty list as well.
    Atom argv[1] = { xmlList()->toAtom() };
    EXPECT_EQ(asList(xmlList()->construct(0, argv))->numItems(), 0u);
}

TEST_F(XMLObjectTest, ListTextMayBeWrappedInAnEmptyTag)
{
    XMLListObject* wrapped = list("<><a/><b/></>");
    XMLListObject* bare = list("<a/><b/>");
    EXPECT_EQ(wrapped->numItems(), 2u);
    // The wrapper leaves no trace: it is neither an item nor part of the markup.
    EXPECT_EQ(markup(wrapped), markup(bare));
    // The two lists were parsed separately and share no nodes, so they are equal by content, item
    // by item.
    EXPECT_EQ(core()->equals(wrapped->toAtom(), bare->toAtom()), kTrueAtom);
    // Only a text that also ends with "</>" loses the wrapper.
    EXPECT_EQ(outcomeOf([&] { return list("<><a/>")->toAtom(); }).errorId != 0, true);
}

TEST_F(XMLObjectTest, ConstructingAListKeepsItsItemsAndTarget)
{
    XMLObject* a = x("<a><b/><b/></a>");
    XMLListObject* bs = asList(get(a, "b"));
    Atom argv[2] = { xmlList()->toAtom(), bs->toAtom() };
    // As with XML, calling the class on a value that is a list already returns that same list.
    EXPECT_EQ(xmlList()->call(1, argv), bs->toAtom());
    XMLListObject* made = asList(xmlList()->construct(1, argv));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, bs);
    EXPECT_EQ(made->numItems(), 2u);
    // Constructing makes a new list object but does not copy the nodes, unlike constructing an XML
    // value, which copies its tree.
    EXPECT_EQ(made->getNodeAt(0), bs->getNodeAt(0));
    // The new list still names a as the object it was selected from, as the original does.
    EXPECT_EQ(made->targetObject(), a->toAtom());
}

// Unprefixed names take the default XML namespace in force where the text
// is parsed, through XML() and XMLList() alike, and say so when written.
TEST_F(XMLObjectTest, UnprefixedNamesTakeTheDefaultNamespaceInForce)
{
    // A method frame on the C++ stack stands in for a running method. It is linked in front of the
    // current frame and must be unlinked before this function returns.
    MethodFrameWithDxns frame {};
    frame.previous = core()->currentMethodFrame();
    // The tag in envWord marks the frame as one that carries a default namespace in dxnsWord; both
    // are filled in before the frame becomes current.
    frame.envWord = MethodFrame::kHasDxnsTag;
    frame.dxnsWord = core()->newNamespaceOfKind(core()->internStringLatin1("u"), Namespace::kPublic);
    core()->setCurrentMethodFrame(&frame);
    // Both texts are parsed while the frame is current. The default namespace is taken at parsing,
    // so it remains with the nodes once the frame is gone.
    XMLObject* a = x("<a><b/></a>");
    XMLListObject* items = list("<a><b/></a><c/>");
    core()->setCurrentMethodFrame(frame.previous);

    // The inner b is in the same namespace, but the declaration on a covers it, so it is written
    // once.
    EXPECT_EQ(markup(a), "<a xmlns=\"u\"><b/></a>");
    const Outcome name = invoke(a, builtinlib::XMLDispatch::name);
    ASSERT_EQ(name.errorId, 0) << name.message;
    EXPECT_EQ(text(name.value), "u::a");
    ASSERT_EQ(items->numItems(), 2u);
    EXPECT_EQ(markup(items->getItem(0)), "<a xmlns=\"u\"><b/></a>");
    // Each top-level item of list text takes the default for itself: c is in "u" although it is no
    // child of a.
    EXPECT_EQ(text(invoke(items->getItem(1), builtinlib::XMLDispatch::name).value), "u::c");
    // Without a default namespace set, names stay in no namespace.
    EXPECT_EQ(markup(x("<a><b/></a>")), "<a><b/></a>");

    // Set as the dxns instruction sets it: through the namespace table,
    // without a prefix.
    MethodFrameWithDxns set {};
    // This frame starts out zeroed, without the tag and the namespace written by hand above;
    // setDxns has to supply what the parser looks for.
    set.previous = core()->currentMethodFrame();
    core()->setCurrentMethodFrame(&set);
    // Takes the bare URI string and not a Namespace object. The checks below expect the same
    // markup and name as with the hand-filled frame.
    core()->setDxns(&set, core()->internStringLatin1("u"));
    XMLObject* b = x("<a><b/></a>");
    core()->setCurrentMethodFrame(set.previous);
    EXPECT_EQ(markup(b), "<a xmlns=\"u\"><b/></a>");
    EXPECT_EQ(text(invoke(b, builtinlib::XMLDispatch::name).value), "u::a");
}

// The debugger's description: debug name, kind, and an element's start
// tag alone; a list reports its item storage as an owned buffer.
TEST_F(XMLObjectTest, DebuggerDescriptionAndOwnedBuffers)
{
    XMLObject* a = x("<a x=\"1\"><b/>text</a>");
    const std::string described = textOf(a->describeForDebugger());
    EXPECT_EQ(described.substr(0, 4), "XML@") << described;
    // What lies between "XML@" and the first space varies, so the comparison starts at that space.
    // The children b and "text" must not appear.
    EXPECT_EQ(described.substr(described.find(' ')), " element <a x=\"1\">");
    // Item 0 of "*" is the element b, so the text after it is item 1.
    XMLObject* text = asList(get(a, "*"))->getItem(1);
    ASSERT_NE(text, nullptr);
    const std::string textDescribed = textOf(text->describeForDebugger());
    EXPECT_EQ(textDescribed.substr(textDescribed.find(' ')), " text text");

    // Collects the address and byte count of each buffer in the order reported; the checks below
    // rely on the item storage coming first.
    struct Buffers final : OwnedBufferVisitor {
        void visit(const void* buffer, size_t bytes) override { seen.push_back({ buffer, bytes }); }
        std::vector<std::pair<const void*, size_t>> seen;
    } buffers;
    XMLListObject* items = list("<a/><b/><c/>");
    EXPECT_FALSE(items->lateReportPending());
    items->visitOwnedBuffers(buffers);
    ASSERT_FALSE(buffers.seen.empty());
    // At least room for three items: the storage may have been allocated larger than the number of
    // items in use.
    EXPECT_GE(buffers.seen[0].second, 3 * sizeof(Atom));
    // The object's own size has to include the buffer it reports, or the two accounts would
    // disagree.
    EXPECT_GE(items->memorySize(), sizeof(XMLListObject) + buffers.seen[0].second);
}

// Sizes as a listener asks them: the sampling profiler (kind 1) asks deep
// ones, where an XML object counts the whole tree it lies in and a list
// each tree once; any other listener, or none, gets the objects' own.
TEST_F(XMLObjectTest, DeepSizesCountTreesOnceAndOnlyForTheProfiler)
{
    struct Listener final : VHgc::MemoryListener {
        explicit Listener(int32_t k)
            : k(k)
        {
        }
        // The kind is the one answer that varies between cases. The report callbacks do nothing,
        // since sizes are asked for directly.
        int32_t kind() const override { return k; }
        void reportAllocation(const void*, size_t) override { }
        void reportDeallocation(const void*, size_t) override { }
        void reportObjectType(const void*, uintptr_t) override { }
        int32_t k;
    };
    // Both children lie in one tree, while the items of the list apart have a tree each, so the
    // two lists tell counting by tree from counting by item.
    XMLObject* a = x("<a><b>one</b><c>two</c></a>");
    XMLListObject* children = asList(get(a, "*"));
    ASSERT_EQ(children->numItems(), 2u);
    // Both items are fetched before anything is measured, so that objects for them exist when the
    // list's size is worked out.
    XMLObject* b = children->getItem(0);
    XMLObject* c = children->getItem(1);
    // Items made objects first, so every entry is one.
    XMLListObject* apart = list("<p/><q/>");
    ASSERT_EQ(apart->numItems(), 2u);
    // With separate trees nothing is shared, so the expected extra is the plain sum of object and
    // tree for both items.
    uint64_t apartTrees = 0;
    for (uint32_t i = 0; i < 2; ++i)
        apartTrees += apart->getItem(i)->ScriptObject::memorySize() + apart->getNodeAt(i)->treeMemorySize();
    // The qualified call picks the base class version, which gives the object's own size whatever
    // listener is set.
    const uint64_t own = a->ScriptObject::memorySize();
    const uint64_t tree = a->node()->treeMemorySize();
    // The list sizes are read through the ordinary call, so they must be taken here, while no
    // listener is set; inside the loop they could already be deep.
    const uint64_t listOwn = children->memorySize();
    const uint64_t apartOwn = apart->memorySize();
    const struct {
        int32_t kind; // 0: no listener
        bool deep;
    } cases[] = { { 0, false }, { VHgc::MemoryListener::kMemoryTelemetry, false },
        { VHgc::MemoryListener::kSamplingProfiler, true } };
    for (const auto& k : cases) {
        Listener listener(k.kind);
        // Case 0 runs with no listener installed, to show that the plain size is the normal
        // answer.
        if (k.kind)
            core()->gc()->setMemoryListener(&listener);
        EXPECT_EQ(a->memorySize(), own + (k.deep ? tree : 0)) << k.kind;
        // The expected extra for b is the tree of the whole document, the same as for a, and not
        // just the part below b.
        EXPECT_EQ(b->memorySize(), b->ScriptObject::memorySize() + (k.deep ? tree : 0)) << k.kind;
        // One tree under both items: counted with the first, the second
        // adds only its own object.
        const uint64_t shared = b->ScriptObject::memorySize() + tree + c->ScriptObject::memorySize();
        EXPECT_EQ(children->memorySize(), listOwn + (k.deep ? shared : 0)) << k.kind;
        // Here the first item's tree does not cover the second, so both trees are added.
        EXPECT_EQ(apart->memorySize(), apartOwn + (k.deep ? apartTrees : 0)) << k.kind;
        // The listener is local to this pass of the loop, so it must be taken out before it goes
        // out of scope.
        core()->gc()->setMemoryListener(nullptr);
    }
}

} // namespace
} // namespace tvmplus::xml_object_test
