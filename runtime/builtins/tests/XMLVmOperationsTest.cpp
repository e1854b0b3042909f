// runtime/builtins/tests/XMLVmOperationsTest.cpp: what the VM's operators
// do with XML values through the E4X services: abstract and strict
// equality, + of two XML values, and XML text of a value.
#include <gtest/gtest.h>

#include "runtime/builtins/tests/XmlObjectTestSupport.h"
#include "runtime/vm/exec/AotArithmetic.h"

namespace tvmplus::xml_object_test {
namespace {

class XMLVmOperationsTest : public XmlObjectFixture {
protected:
    void SetUp() override
    {
        XmlObjectFixture::SetUp();
        // Needed for the nested markup to come out on one line; the line breaks expected below are
        // those between the items of a list.
        xml()->setPrettyPrinting(false);
    }
};

TEST_F(XMLVmOperationsTest, AbstractEquality)
{
    XMLObject* five = x("<a>5</a>");
    XMLObject* tree = x("<a><b k=\"1\"/></a>");
    struct Case {
        Atom left;
        Atom right;
        bool equal;
    };
    // With simple content the text is compared, so "5" and the number 5 both match, in either
    // order for the String. With complex content the trees are compared, and a differing attribute
    // value is enough to make them unequal.
    const Case cases[] = {
        { five->toAtom(), str("5"), true },
        { str("5"), five->toAtom(), true },
        { five->toAtom(), intToAtom(5), true },
        { five->toAtom(), str("6"), false },
        { five->toAtom(), x("5")->toAtom(), true },
        { tree->toAtom(), x("<a><b k=\"1\"/></a>")->toAtom(), true },
        { tree->toAtom(), x("<a><b k=\"2\"/></a>")->toAtom(), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(core()->equals(c.left, c.right), booleanToAtom(c.equal))
            << text(c.left) << " == " << text(c.right);
}

TEST_F(XMLVmOperationsTest, StrictEqualityIsSameNode)
{
    XMLObject* a = x("<a><b/></a>");
    // wrap makes an object for a node that has one already. Strict equality looks at the node, so
    // the two are equal; a copy has equal content but another node and is not.
    EXPECT_EQ(core()->strictEquals(a->toAtom(), a->wrap(a->node())->toAtom()), kTrueAtom);
    EXPECT_EQ(core()->strictEquals(a->toAtom(), a->copy()->toAtom()), kFalseAtom);
    XMLObject* b1 = asList(get(a, "b"))->getItem(0);
    XMLObject* b2 = asList(get(a, "b"))->getItem(0);
    // Each lookup of b made a new object here, so comparing object pointers would tell one element
    // apart from itself.
    EXPECT_NE(b1, b2);
    EXPECT_EQ(core()->strictEquals(b1->toAtom(), b2->toAtom()), kTrueAtom);
}

TEST_F(XMLVmOperationsTest, AddingTwoXmlValuesMakesAList)
{
    XMLObject* a = x("<a/>");
    XMLListObject* bc = list("<b/><c/>");
    // Both entry points for + must agree, so the same checks run through each of them.
    for (auto add : { &aotAdd, &addAtoms }) {
        XMLListObject* two = asList(add(core(), a->toAtom(), x("<z/>")->toAtom()));
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(markup(two), "<a/>\n<z/>");
        XMLListObject* three = asList(add(core(), a->toAtom(), bc->toAtom()));
        ASSERT_NE(three, nullptr);
        // The items of a list are added one by one: a and then b and c make 3, not a list with a
        // list inside.
        EXPECT_EQ(three->numItems(), 3u);
        // A string on either side still joins texts.
        EXPECT_TRUE(atomIsString(add(core(), str("s"), a->toAtom())));
    }
}

TEST_F(XMLVmOperationsTest, XmlTextOfAValueIsItsMarkup)
{
    // The parser turns the entity into "&" and the writer escapes it again, so the markup comes
    // back as it went in.
    EXPECT_EQ(textOf(core()->toXMLString(x("<a>&amp;</a>")->toAtom())), "<a>&amp;</a>");
    EXPECT_EQ(textOf(core()->toXMLString(list("<a/><b/>")->toAtom())), "<a/>\n<b/>");
    // A String that is no XML is treated as text: the white space around it goes and the angle
    // brackets are escaped.
    EXPECT_EQ(textOf(core()->toXMLString(str(" <x> "))), "&lt;x&gt;");
}

TEST_F(XMLVmOperationsTest, NodesOfXmlAtoms)
{
    XMLObject* a = x("<a/>");
    EXPECT_EQ(core()->atomToXMLNode(a->toAtom()), a->node());
    // A list of one item is still a list. It is not unwrapped, so both XML lookups give null and
    // the list lookup alone answers.
    EXPECT_EQ(core()->atomToXMLNode(list("<a/>")->toAtom()), nullptr);
    EXPECT_EQ(core()->atomToXML(list("<a/>")->toAtom()), nullptr);
    EXPECT_NE(core()->atomToXMLList(list("<a/>")->toAtom()), nullptr);
    EXPECT_EQ(core()->atomToXMLList(str("a")), nullptr);
}

} // namespace
} // namespace tvmplus::xml_object_test
