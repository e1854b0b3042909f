// runtime/builtins/tests/XMLListObjectTest.cpp: XMLList values as script
// objects: assignments through the target, by index past the end, to
// several items; equality; text; enumeration; and the list methods.
#include <gtest/gtest.h>

#include "runtime/builtins/tests/XmlObjectTestSupport.h"

namespace tvmplus::xml_object_test {
namespace {

// Lists are taken from small parsed trees with asList(get(root, name)), changed or queried, and
// then judged by the markup of the tree they came from, by their items, or by an error number.
// Such a list stays tied to its root, so a write through the list has to show up in markup(root).
// Calls that may raise an error go through attempt, outcomeOf or invoke, where an errorId of 0
// means that none was raised. Pretty printing is off for the whole class, so the expected strings
// hold no indentation.
class XMLListObjectTest : public XmlObjectFixture {
protected:
    void SetUp() override
    {
        XmlObjectFixture::SetUp();
        xml()->setPrettyPrinting(false);
    }
};

TEST_F(XMLListObjectTest, AssigningThroughAnEmptyListCreatesTheMissingElements)
{
    XMLObject* root = x("<x><c/></x>");
    // Nothing in root is named "a", so the list has no items, but it still knows root and the name
    // it was asked for. The assignment of b relies on that: it first has to make an <a> at the end
    // of root, after <c/>, and then put <b> inside it.
    XMLListObject* as = asList(get(root, "a"));
    ASSERT_EQ(as->numItems(), 0u);
    put(as, "b", str("t"));
    EXPECT_EQ(markup(root), "<x><c/><a><b>t</b></a></x>");
}

TEST_F(XMLListObjectTest, AnIndexPastTheEndAppendsAfterTheLastItem)
{
    XMLObject* root = x("<x><item>1</item><z/><item>2</item><w/></x>");
    XMLListObject* items = asList(get(root, "item"));
    // Index 7 is far beyond the two items, yet no gap is made: the new item gets index 2. In the
    // tree it goes right after the second <item>, not at the end, so <w/> stays last. Its element
    // name comes from the name the list was read with.
    items->setUintProperty(7, str("3"));
    EXPECT_EQ(markup(root), "<x><item>1</item><z/><item>2</item><item>3</item><w/></x>");
    EXPECT_EQ(items->numItems(), 3u);
    EXPECT_EQ(markup(items->getItem(2)), "<item>3</item>");
}

TEST_F(XMLListObjectTest, AnIndexAssignmentUnderAParentWithoutChildrenInsertsFirst)
{
    // The last item is not among the parent's children any more.
    XMLObject* root = x("<x><item>1</item></x>");
    XMLListObject* items = asList(get(root, "item"));
    // The order matters: the target is settled while the item is still a child of root, and only
    // then is the item deleted. The list is left holding an item that root no longer has.
    items->fixTargetObject();
    root->deleteAtomProperty(str("item"));
    // Index 1 is one past the single item, so this is an append. The old item can't serve as an
    // anchor in root, so the new element takes the first place.
    items->setUintProperty(1, str("2"));
    EXPECT_EQ(markup(root), "<x><item>2</item></x>");
}

TEST_F(XMLListObjectTest, UnresolvedAttributeAssignmentsChangeNothing)
{
    // A detached attribute item, and an attribute target with no element.
    XMLObject* root = x("<x k=\"1\"/>");
    XMLListObject* attrs = asList(get(root, "@k"));
    root->deleteAtomProperty(str("@k"));
    // The list still holds the attribute that root has lost. Writing to it must neither raise an
    // error nor bring k back on the element.
    const Outcome detached = attempt([&] { attrs->setUintProperty(0, str("2")); });
    EXPECT_EQ(detached.errorId, 0);
    EXPECT_EQ(markup(root), "<x/>");

    const Multiname attribute = root->toE4XName(str("@k"));
    // The target object is null while the target property is @k, so there is no element that could
    // receive the attribute, and the list must not grow either.
    XMLListObject* targeted = XMLListObject::create(xmlList(), kNullObjectAtom, &attribute);
    EXPECT_EQ(attempt([&] { targeted->setUintProperty(0, str("v")); }).errorId, 0);
    EXPECT_EQ(targeted->numItems(), 0u);
}

TEST_F(XMLListObjectTest, AssigningByIndexReplacesChildrenOrText)
{
    XMLObject* root = x("<x><b><c/></b>tx</x>");
    XMLListObject* bs = asList(get(root, "b"));
    // For an element item the assignment keeps <b> and swaps its content, so the child <c/> gives
    // way to the text "v".
    bs->setUintProperty(0, str("v"));
    EXPECT_EQ(markup(root), "<x><b>v</b>tx</x>");
    XMLListObject* texts = root->text();
    // For a text item the text itself is replaced in its place, and the neighbouring <b> is
    // untouched.
    texts->setUintProperty(0, str("ty"));
    EXPECT_EQ(markup(root), "<x><b>v</b>ty</x>");
}

TEST_F(XMLListObjectTest, NameAssignmentToSeveralItemsIsRefused)
{
    XMLObject* root = x("<x><b/><b/></x>");
    XMLListObject* bs = asList(get(root, "b"));
    // With two items there is no single element to write to. The markup check after this shows
    // that the refusal comes before either <b> is changed.
    EXPECT_EQ(attempt([&] { put(bs, "c", str("v")); }).errorId, 1089);
    EXPECT_EQ(markup(root), "<x><b/><b/></x>");
}

TEST_F(XMLListObjectTest, Equality)
{
    XMLListObject* empty = list("");
    XMLListObject* one = list("<a>5</a>");
    XMLListObject* two = list("<a>5</a><a>5</a>");
    struct Case {
        Atom left;
        Atom right;
        bool equal;
    };
    // An empty list equals undefined in both orders, but not null. A list of one compares like its
    // item, so <a>5</a> equals both "5" and the number 5. A list of two isn't compared by its
    // joined text, so it differs from "55"; against another list the items are compared in turn,
    // and different lengths are unequal.
    const Case cases[] = {
        { empty->toAtom(), kUndefinedAtom, true },
        { kUndefinedAtom, empty->toAtom(), true },
        { empty->toAtom(), kNullObjectAtom, false },
        { one->toAtom(), str("5"), true },
        { one->toAtom(), intToAtom(5), true },
        { two->toAtom(), str("55"), false },
        { two->toAtom(), list("<a>5</a><a>5</a>")->toAtom(), true },
        { two->toAtom(), list("<a>5</a><a>6</a>")->toAtom(), false },
        { one->toAtom(), two->toAtom(), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(core()->equals(c.left, c.right), booleanToAtom(c.equal))
            << text(c.left) << " == " << text(c.right);
}

TEST_F(XMLListObjectTest, XmlTextSeparatesItemsByNewLinesWithoutPrettyPrinting)
{
    XMLListObject* two = list("<a>1</a><b>2</b>");
    EXPECT_EQ(textOf(two->toXMLString()), "<a>1</a>\n<b>2</b>");
    EXPECT_EQ(text(two->toAtom()), "<a>1</a>\n<b>2</b>");
    // A single item with simple content converts to that content, without its tags, whereas the
    // two elements above keep theirs.
    EXPECT_EQ(text(list("<a>1</a>")->toAtom()), "1");
    // Text items are joined with nothing between them, unlike the elements above: "a" and "b" give
    // "ab", and the comment adds nothing.
    EXPECT_EQ(text(asList(get(x("<x>a<!--c-->b</x>"), "*"))->toAtom()), "ab");
}

TEST_F(XMLListObjectTest, EnumerationYieldsIndicesAndTheSameItems)
{
    XMLListObject* three = list("<a/><b/><c/>");
    EXPECT_EQ(ownNames(three), (std::vector<std::string> { "0", "1", "2" }));
    // The number returned is a cursor for the enumeration: passing 0 asks for the first entry. The
    // value found there must be the same atom that reading "0" gives, not just an equal one.
    int32_t index = three->nextNameIndex(0);
    EXPECT_EQ(three->nextValue(index), get(three, "0"));
}

TEST_F(XMLListObjectTest, SingleItemMethodsRefuseOtherLengths)
{
    struct Case {
        const char* text;
        uint32_t method;
        const char* name;
    };
    const Case cases[] = {
        { "", builtinlib::XMLListDispatch::name, "name" },
        { "<a/><b/>", builtinlib::XMLListDispatch::name, "name" },
        { "<a/><b/>", builtinlib::XMLListDispatch::nodeKind, "nodeKind" },
        { "", builtinlib::XMLListDispatch::childIndex, "childIndex" },
    };
    for (const Case& c : cases) {
        const Outcome out = invoke(list(c.text), c.method);
        EXPECT_EQ(out.errorId, 1086) << c.name;
        EXPECT_TRUE(namesOrBare(out, c.name)) << out.message;
    }
    XMLListObject* two = list("<a/><b/>");
    Multiname ns(core()->publicNamespace(), s("namespace"));
    // The receiver sits in argv[0] and isn't counted, hence the argument count of 0. This call
    // goes by name rather than by dispatch id, and the check asks only that some error is raised.
    Atom argv[1] = { two->toAtom() };
    EXPECT_EQ(outcomeOf([&] { return two->callProperty(&ns, 0, argv); }).errorId != 0, true);
    EXPECT_EQ(text(invoke(list("<a/>"), builtinlib::XMLListDispatch::name).value), "a");
}

TEST_F(XMLListObjectTest, PropertyIsEnumerableTestsTheIndexRange)
{
    XMLListObject* two = list("<a/><b/>");
    struct Case {
        Atom name;
        bool expected;
    };
    // With two items the valid indices are 0 and 1, so 2 and -1 are out of range. The string "1"
    // counts as an index, "x" doesn't, and 0.5 is accepted although it is no whole number.
    const Case cases[] = {
        { str("1"), true },
        { intToAtom(2), false },
        { intToAtom(-1), false },
        { core()->doubleToAtom(0.5), true },
        { str("x"), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(two->propertyIsEnumerable(c.name), c.expected) << text(c.name);
}

TEST_F(XMLListObjectTest, ContentTestsAndParent)
{
    XMLObject* root = x("<x><a>1</a><b/></x>");
    XMLListObject* children = asList(get(root, "*"));
    EXPECT_TRUE(children->hasComplexContent());
    EXPECT_FALSE(children->hasSimpleContent());
    EXPECT_TRUE(list("")->hasSimpleContent());
    EXPECT_FALSE(list("")->hasComplexContent());
    // Both items have the same parent, so the list has one too. The nodes are compared, so it
    // doesn't matter which object stands for the parent.
    EXPECT_EQ(core()->atomToXMLNode(children->parent()), root->node());
    XMLListObject* mixed = XMLListObject::create(xmlList(), kNullObjectAtom, nullptr);
    mixed->append(children->toAtom());
    mixed->append(x("<c/>")->toAtom());
    // The items now disagree: two sit under root and <c/> has no parent, so the answer is
    // undefined.
    EXPECT_EQ(mixed->parent(), kUndefinedAtom);
    EXPECT_EQ(list("<c/>")->parent(), kUndefinedAtom);
}

TEST_F(XMLListObjectTest, NormalizeMergesTextItemsAndDropsEmptyOnes)
{
    XMLListObject* items = XMLListObject::create(xmlList(), kNullObjectAtom, nullptr);
    items->append(x("a")->toAtom());
    items->append(list("<![CDATA[b]]>")->toAtom());
    items->append(x("")->toAtom());
    items->append(x("<e/>")->toAtom());
    // The text "a" and the CDATA "b" are neighbours and become one item "ab", the empty text goes
    // away, and <e/> stays, which leaves two items.
    items->normalize();
    ASSERT_EQ(items->numItems(), 2u);
    EXPECT_EQ(text(items->getItem(0)->toAtom()), "ab");
    EXPECT_EQ(markup(items->getItem(1)), "<e/>");
}

TEST_F(XMLListObjectTest, GatheringQueries)
{
    XMLObject* root = x("<x><a id=\"1\"><c/>t</a><b id=\"2\"/>u</x>");
    XMLListObject* children = asList(get(root, "*"));
    const Outcome ids = outcomeOf([&] { return children->attribute(str("id"))->toAtom(); });
    EXPECT_EQ(ids.errorId, 0) << ids.message;
    // The ids come from <a> and <b> in list order; the text item "u" adds nothing.
    EXPECT_EQ(markup(ids.value), "1\n2");
    EXPECT_EQ(invoke(children, builtinlib::XMLListDispatch::attribute, { intToAtom(5) }).errorId, 1010);
    const Outcome first = outcomeOf([&] { return children->child(intToAtom(0))->toAtom(); });
    EXPECT_EQ(first.errorId, 0) << first.message;
    // The index applies to the children of the items, not to the list: child 0 of <a> is <c/>,
    // while <b> and the text have no children to offer.
    EXPECT_EQ(markup(first.value), "<c/>");
    XMLListObject* elements = children->elements(str("c"));
    EXPECT_EQ(elements->targetObject(), children->toAtom());
    // Only text inside the items is gathered. "u" is an item itself, so it is left out.
    EXPECT_EQ(markup(children->text()->toAtom()), "t");
    EXPECT_TRUE(children->contains(children->getItem(1)->toAtom()));
    EXPECT_FALSE(children->contains(str("nothing")));
}

// A list's child, attribute and descendant queries gather every element's
// matches into one list; items, target object and target property are
// what appending each element's own result gives.
TEST_F(XMLListObjectTest, ListQueriesAgreeWithGatheringItemByItem)
{
    XMLObject* root = x("<x><a id=\"1\"><c>t</c><?p d?><c k=\"2\"/></a>text<b id=\"3\"><a/>"
                        "<c/></b><!--n--><a><d id=\"4\"/><?p e?></a></x>");
    const char* const kNames[] = { "c", "a", "@id", "@k", "*", "@*", "zz", "@zz" };
    // Turns a list's target object and property into a string so that two lists can be compared.
    // An XML target is identified by its node address, so equal markup on different nodes still
    // differs; a list target is identified only by its length. The target is settled first, before
    // it is read.
    auto targetOf = [&](XMLListObject* list) {
        list->fixTargetObject();
        std::string out;
        const Atom target = list->targetObject();
        if (auto* t = static_cast<XMLObject*>(core()->atomToXML(target)))
            out = "xml " + std::to_string(reinterpret_cast<uintptr_t>(t->node())) + " " + markup(t);
        else if (auto* l = asList(target))
            out = "list of " + std::to_string(l->numItems());
        else
            out = "none";
        Multiname property;
        if (list->targetProperty(property))
            out += std::string(" / ") + (property.isAttribute() ? "@" : "")
                + (property.isAnyName() ? "*" : text(property.name()->toAtom()));
        return out;
    };
    for (const char* listName : { "*", "a" }) {
        for (bool wrapped : { false, true }) {
            for (const char* name : kNames) {
                SCOPED_TRACE(std::string(listName) + (wrapped ? " wrapped, " : " bare, ") + name);
                const Multiname query = root->toE4XName(str(name));
                for (bool descendants : { false, true }) {
                    // The list is read again for each pass, so objects made for one query can't
                    // affect the next.
                    XMLListObject* items = asList(get(root, listName));
                    if (wrapped) // some entries already made objects
                        for (uint32_t i = 0; i < items->numItems(); i += 2)
                            items->getItem(i);
                    // For the list "*" and the child query "c", the first <a> gives two matches,
                    // <b> gives one and the last <a> none, so three nodes are gathered.
                    XMLListObject* gathered
                        = descendants ? items->descendantsE4X(query) : items->getE4X(query);
                    // A child or attribute query starts out with the queried list and the name as
                    // its target, a descendant query with neither.
                    XMLListObject* expected = XMLListObject::create(xmlList(),
                        descendants ? kNullObjectAtom : items->toAtom(), descendants ? nullptr : &query);
                    for (uint32_t i = 0; i < items->numItems(); ++i) {
                        if (items->getNodeAt(i)->getKind() != kE4XElement)
                            continue;
                        XMLObject* item = items->getItem(i);
                        XMLListObject* found
                            = descendants ? item->descendantsE4X(query) : item->getE4X(query);
                        if (found->numItems() > 0)
                            expected->append(found->toAtom());
                    }
                    // This must stop the test on a mismatch, because the loop below reads both
                    // lists by the same index. That loop compares node pointers, so copies with
                    // the same markup would fail.
                    ASSERT_EQ(gathered->numItems(), expected->numItems()) << descendants;
                    for (uint32_t i = 0; i < gathered->numItems(); ++i)
                        EXPECT_EQ(gathered->getNodeAt(i), expected->getNodeAt(i)) << descendants << " " << i;
                    EXPECT_EQ(targetOf(gathered), targetOf(expected)) << descendants;
                }
            }
        }
    }
}

} // namespace
} // namespace tvmplus::xml_object_test
