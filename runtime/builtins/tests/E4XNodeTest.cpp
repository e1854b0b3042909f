// runtime/builtins/tests/E4XNodeTest.cpp: the E4X node tree: the single-child
// form, namespace declarations, prefixes and attributes of parsed tags, the
// errors of the tree, deep copies, node equality and whole-tree walks.
#include "runtime/builtins/tests/E4XTestSupport.h"

namespace tvmplus::e4x_test {
namespace {

// Trees are compared through the text shape() gives: e{name} is an element, @a{name} an attribute,
// and t, c and p are text, comment and processing instruction. Children stand in brackets, and a
// namespace URI comes before the local name with a colon between.
class E4XNodeTest : public E4XFixture { };

TEST_F(E4XNodeTest, OneChildNeedsNoListUntilAnIndexOperation)
{
    E4XElementNode* a = element("a");
    E4XNode* only = value(kE4XText, "x", a);
    EXPECT_EQ(a->numChildren(), 1u);
    EXPECT_EQ(a->getChildAt(0), only);
    // An index past the end answers null, also while the one child is held without a list.
    EXPECT_EQ(a->getChildAt(1), nullptr);
    EXPECT_EQ(a->getChildList(), nullptr);

    // Inserting before it makes a list holding both, in order.
    E4XNode* first = value(kE4XComment, "c");
    a->insertChildAt(0, first);
    ASSERT_NE(a->getChildList(), nullptr);
    EXPECT_EQ(shape(a), "e{a}[c\"c\" t\"x\"]");

    // Removing the single child also goes through a list.
    E4XElementNode* b = element("b");
    value(kE4XText, "y", b);
    b->deleteChildAt(0);
    EXPECT_EQ(b->numChildren(), 0u);
    // Moving the single child of a into a list must not disturb its parent link.
    EXPECT_EQ(only->parent(), a);
}

TEST_F(E4XNodeTest, DeclarationsKeepPairsAndReplaceTheLastOfAPrefix)
{
    E4XElementNode* a = element("a");
    Namespace* pu = ns("p", "u");
    a->addInScopeNamespace(core(), pu, pub());
    // An equal pair in a second Namespace object is not merged with the first, so the count goes
    // to 2.
    a->addInScopeNamespace(core(), ns("p", "u"), pub());
    ASSERT_EQ(a->numNamespaces(), 2u);
    // Both entries have the prefix p. The new URI replaces the later one, at index 1, so the count
    // stays at 2 and index 0 is still the object pu.
    a->addInScopeNamespace(core(), ns("p", "v"), pub());
    ASSERT_EQ(a->numNamespaces(), 2u);
    EXPECT_EQ(a->getNamespaces()->list.get(0), pu);
    EXPECT_EQ(textOf(a->getNamespaces()->list.get(1)->uri()), "v");
    // An undefined prefix declares nothing.
    a->addInScopeNamespace(core(), ns(nullptr, "w"), pub());
    EXPECT_EQ(a->numNamespaces(), 2u);
}

TEST_F(E4XNodeTest, StartTagsDeclareAndNameAttributes)
{
    // xmlns:p="" declares nothing and adds no attribute; XMLNS:q declares.
    E4XNode* a = parsed(R"(<a xmlns:p="" XMLNS:q="urn:q" q:x="1" y="2"/>)");
    ASSERT_NE(a, nullptr);
    // The URI on q:x shows that the upper-case XMLNS:q took effect as a declaration. The
    // unprefixed y gets no namespace, and neither declaration shows up among the attributes.
    EXPECT_EQ(shape(a), "e{a} @a{urn:q:x}\"1\" @a{y}\"2\"");
    ASSERT_EQ(a->numNamespaces(), 1u);
    EXPECT_EQ(textOf(a->getNamespaces()->list.get(0)->uri()), "urn:q");

    // The prefix xml needs no declaration.
    E4XNode* b = parsed(R"(<xml:b xml:lang="en"/>)");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(shape(b),
        "e{http://www.w3.org/XML/1998/namespace:b} @a{http://www.w3.org/XML/1998/namespace:lang}\"en\"");
}

struct TreeErrorCase {
    const char* text;
    int32_t errorId;
    const char* named; // a text the message names
};

TEST_F(E4XNodeTest, TreeErrors)
{
    // Error 1083 is an undeclared prefix; for an attribute the message puts the attribute's local
    // name where the element name goes. Error 1084 is a name with an empty part beside the colon.
    // Error 1104 compares attributes by URI and local name, so p:x and q:x clash when both
    // prefixes mean "u". The last row shows that this message gives the element name with its
    // prefix, as written.
    const TreeErrorCase cases[] = {
        { "<p:a/>", 1083, "\"p\" for element \"a\"" },
        { "<a q:b=\"1\"/>", 1083, "\"q\" for element \"b\"" },
        { "<:a/>", 1084, "(\":a\")" },
        { "<a xmlns:=\"u\"/>", 1084, "(\"xmlns:\")" },
        { R"(<a xmlns:p="u" xmlns:q="u" p:x="1" q:x="2"/>)", 1104,
            "\"x\" was already specified for element \"a\"" },
        { R"(<p:a xmlns:p="u" x="1" x="2"/>)", 1104, "element \"p:a\"" },
    };
    for (const TreeErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome out = parse(c.text);
        EXPECT_EQ(out.errorId, c.errorId);
        // rfind with position 0 can match only at the start, so this asks whether the thrown text
        // begins with TypeError.
        EXPECT_EQ(out.thrown.rfind("TypeError", 0), 0u) << out.thrown;
        EXPECT_TRUE(prototype_test::PrototypeFixture::namesOrBare(out, c.named)) << out.message;
    }

    // Inserting an element into itself or below itself is a cycle.
    E4XElementNode* a = element("a");
    E4XElementNode* b = element("b", a);
    // b is a child of a, so putting a into b would close a loop. The second attempt below puts a
    // in the place of its own child.
    E4XNode* self[] = { a };
    EXPECT_EQ(outcomeOf([&] {
        b->insertNodes(toplevel(), 0, self, 1);
        return kUndefinedAtom;
    }).errorId,
        1118);
    EXPECT_EQ(outcomeOf([&] {
        a->replaceWithNode(toplevel(), 0, a);
        return kUndefinedAtom;
    }).errorId,
        1118);
    E4XNode* fresh[] = { value(kE4XText, "t"), element("c") };
    b->insertNodes(toplevel(), 0, fresh, 2);
    // The shape also shows that the two refused calls changed nothing: b is still the child of a
    // and holds just the new nodes, in array order.
    EXPECT_EQ(shape(a), "e{a}[e{b}[t\"t\" e{c}]]");
    // A replacement far past the end appends.
    a->replaceWithText(core(), 99, s("z"));
    EXPECT_EQ(shape(a), "e{a}[e{b}[t\"t\" e{c}] t\"z\"]");
}

TEST_F(E4XNodeTest, DeepCopiesReadTheSettingsOfTheirTime)
{
    // Both settings are cleared before parsing; otherwise the source tree would lack the nodes
    // that the copies are meant to keep or drop.
    xml()->setIgnoreComments(false);
    xml()->setIgnoreProcessingInstructions(false);
    E4XNode* a = parsed("<a x=\"1\"><!--c--><b>t</b><?p v?></a>");
    ASSERT_NE(a, nullptr);
    const std::string kept = "e{a} @a{x}\"1\"[c\"c\" e{b}[t\"t\"] p{p}\"v\"]";
    EXPECT_EQ(shape(a->deepCopy(core(), toplevel(), pub(), false, false)), kept);
    // The last two arguments tell the copy to leave out comments and processing instructions, in
    // that order. Here the comment goes and the instruction stays, whatever the source was parsed
    // with.
    E4XNode* copy = a->deepCopy(core(), toplevel(), pub(), true, false);
    EXPECT_EQ(shape(copy), "e{a} @a{x}\"1\"[e{b}[t\"t\"] p{p}\"v\"]");
    EXPECT_EQ(shape(a), kept);
    EXPECT_EQ(copy->parent(), nullptr);
    // The attributes are copied too and must point to the copy, not back to the source element.
    EXPECT_EQ(copy->getAttributeAt(0)->parent(), copy);
}

TEST_F(E4XNodeTest, EqualityIgnoresAttributeOrderNotChildOrder)
{
    E4XNode* a = parsed(R"(<a x="1" y="2"><b/><c/></a>)");
    E4XNode* swappedAttributes = parsed(R"(<a y="2" x="1"><b/><c/></a>)");
    E4XNode* swappedChildren = parsed(R"(<a x="1" y="2"><c/><b/></a>)");
    E4XNode* otherValue = parsed(R"(<a x="1" y="3"><b/><c/></a>)");
    EXPECT_TRUE(a->equalsNode(toplevel(), core(), swappedAttributes));
    EXPECT_FALSE(a->equalsNode(toplevel(), core(), swappedChildren));
    EXPECT_FALSE(a->equalsNode(toplevel(), core(), otherValue));
    // The copy drops comments and processing instructions, but this tree has none, so it is still
    // equal.
    EXPECT_TRUE(a->equalsNode(toplevel(), core(), a->deepCopy(core(), toplevel(), pub(), true, true)));
}

TEST_F(E4XNodeTest, ContentTestsAndKinds)
{
    // An element child makes content complex even with text beside it, as in a; b holds just text
    // and is simple.
    E4XNode* a = parsed("<a><b>t</b>u</a>");
    ASSERT_NE(a, nullptr);
    E4XNode* b = a->getChildAt(0);
    EXPECT_FALSE(a->hasSimpleContent());
    EXPECT_TRUE(a->hasComplexContent());
    EXPECT_TRUE(b->hasSimpleContent());
    EXPECT_FALSE(b->hasComplexContent());
    EXPECT_EQ(a->getChildAt(1)->childIndex(), 1);
    // A root has no parent to be counted in, so its index is -1.
    EXPECT_EQ(a->childIndex(), -1);
    EXPECT_EQ(textOf(b->getChildAt(0)->nodeKindString(core())), "text");
    EXPECT_EQ(textOf(a->nodeKindString(core())), "element");
}

// Trees of any depth are walked without recursion.
TEST_F(E4XNodeTest, DeepTreesUnlinkAndMeasureWithoutRecursion)
{
    constexpr int kDepth = 200000;
    E4XElementNode* root = element("r");
    E4XNode* leaf = root;
    for (int i = 0; i < kDepth; ++i)
        leaf = element("d", leaf);
    value(kE4XText, "x", leaf);
    // Measured from the deepest element, the size must still cover the whole tree: more than
    // 200,000 times 32 bytes, or 6,400,000, and the same figure as the root reports.
    EXPECT_GT(leaf->treeMemorySize(), uint64_t(kDepth) * 32);
    EXPECT_EQ(leaf->treeMemorySize(), root->memorySize());
    root->unlinkTree();
    // The deepest element loses both its parent and its text child, so the walk reached the
    // bottom. The root still counts its one child.
    EXPECT_EQ(leaf->parent(), nullptr);
    EXPECT_EQ(leaf->numChildren(), 0u);
    EXPECT_EQ(root->numChildren(), 1u);
}

} // namespace
} // namespace tvmplus::e4x_test
