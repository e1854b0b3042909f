// runtime/builtins/tests/E4XSerialiserTest.cpp: node trees written as XML
// text: layout under the pretty settings, escaping, generated prefixes and
// namespace declarations, ToString, and trees deeper than the stack.
#include "runtime/builtins/tests/E4XTestSupport.h"

namespace tvmplus::e4x_test {
namespace {

class E4XSerialiserTest : public E4XFixture {
protected:
    std::string toString(const E4XNode* node)
    {
        E4XSerialiser serialiser(xml(), pub());
        return textOf(serialiser.toString(node));
    }
};

TEST_F(E4XSerialiserTest, LayoutFollowsThePrettySettings)
{
    xml()->setIgnoreWhitespace(false);
    E4XNode* a = parsed("<a><b> x </b></a>");
    EXPECT_EQ(xmlString(a), "<a>\n  <b>x</b>\n</a>");
    xml()->setPrettyIndent(-1);
    EXPECT_EQ(xmlString(a), "<a><b> x </b></a>");
    xml()->setPrettyIndent(1);
    xml()->setPrettyPrinting(false);
    EXPECT_EQ(xmlString(a), "<a><b> x </b></a>");
    xml()->setPrettyPrinting(true);
    EXPECT_EQ(xmlString(parsed("<a><b><c/>t</b></a>")), "<a>\n <b>\n  <c/>\n  t\n </b>\n</a>");
}

TEST_F(E4XSerialiserTest, Escaping)
{
    E4XElementNode* a = element("a");
    E4XNode* attribute = value(kE4XAttribute, "");
    attribute->setValue(core()->newStringUTF16(u"<&>\"\t\n\r\0", 8));
    attribute->setName(core(), s("v"), nullptr);
    attribute->setParent(a);
    a->addAttribute(attribute);
    E4XNode* text = value(kE4XText, "", a);
    text->setValue(core()->newStringUTF16(u"<&>\"\n\0", 6));
    xml()->setPrettyPrinting(false);
    EXPECT_EQ(xmlString(a), "<a v=\"&lt;&amp;>&quot;&#x9;&#xA;&#xD;&#x0;\">&lt;&amp;&gt;\"\n&#x0;</a>");
}

TEST_F(E4XSerialiserTest, DeclaredUrisAreEscapedAndParseBack)
{
    xml()->setPrettyPrinting(false);
    E4XNode* a = parsed("<a xmlns:p='&quot;&lt;&amp;\"'><p:b/></a>");
    const std::string text = xmlString(a);
    EXPECT_EQ(text, "<a xmlns:p=\"&quot;&lt;&amp;&quot;\"><p:b/></a>");
    E4XNode* again = parsed(text.c_str());
    EXPECT_TRUE(a->equalsNode(toplevel(), core(), again)) << text;
}

TEST_F(E4XSerialiserTest, PrefixesAreGeneratedAndEmptyUrisNeverDeclared)
{
    // a in u and b in v, neither declared nor prefixed.
    E4XElementNode* a = element("a", nullptr, ns(nullptr, "u"));
    E4XElementNode* b = element("b", a, ns(nullptr, "v"));
    E4XNode* attribute = value(kE4XAttribute, "1");
    attribute->setName(core(), s("x"), ns(nullptr, "w"));
    attribute->setParent(b);
    b->addAttribute(attribute);
    EXPECT_EQ(xmlString(a), "<a xmlns=\"u\">\n  <aaa:b aab:x=\"1\" xmlns:aaa=\"v\" xmlns:aab=\"w\"/>\n</a>");
    EXPECT_EQ(xmlString(parsed("<a xmlns=\"\"><b xmlns:p=\"u\"/></a>")), "<a>\n  <b xmlns:p=\"u\"/>\n</a>");
}

TEST_F(E4XSerialiserTest, ACutChildDeclaresWhatIsInScope)
{
    E4XNode* r = parsed("<r xmlns:p=\"u\" xmlns:q=\"v\" xmlns=\"d\"><p:c><q:e/></p:c></r>");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(xmlString(r->getChildAt(0)), "<p:c xmlns:p=\"u\" xmlns:q=\"v\" xmlns=\"d\">\n  <q:e/>\n</p:c>");
    // An inner declaration of the same prefix hides the outer one.
    E4XNode* shadow = parsed("<p:r xmlns:p=\"u\"><p:c xmlns:p=\"w\"/></p:r>");
    EXPECT_EQ(xmlString(shadow), "<p:r xmlns:p=\"u\">\n  <p:c xmlns:p=\"w\"/>\n</p:r>");
}

// What is written parses back to the same tree and the same text: an
// undeclared default stays undeclared, the prefix "xml" is never rebound,
// and an attribute in a namespace always has a prefix.
TEST_F(E4XSerialiserTest, WrittenTextParsesBackAsItWasParsed)
{
    xml()->setPrettyPrinting(false);
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        { "<a xmlns=\"u\"><b xmlns=\"\"/></a>", nullptr },
        { "<r xml:lang=\"en\"/>", nullptr },
        { "<xml:r xml:lang=\"en\"><c/></xml:r>", nullptr },
        { "<a xmlns=\"u\" xmlns:p=\"u\"><b p:x=\"1\"/></a>", nullptr },
        { "<a p:x=\"1\" xmlns:p=\"u\" xmlns=\"u\"/>", nullptr },
        { "<a xmlns=\"\"><b/></a>", "<a><b/></a>" },
    };
    for (const auto& c : cases) {
        E4XNode* tree = parsed(c.text);
        ASSERT_NE(tree, nullptr) << c.text;
        const std::string written = xmlString(tree);
        EXPECT_EQ(written, c.written ? c.written : c.text);
        E4XNode* again = parsed(written);
        ASSERT_NE(again, nullptr) << written;
        EXPECT_EQ(shape(again), shape(tree)) << c.text;
    }

    // An attribute in the namespace of the default declaration, added by
    // hand, gets a prefix of its own rather than the default's.
    E4XNode* a = parsed("<a xmlns=\"u\"/>");
    E4XNode* attribute = value(kE4XAttribute, "1");
    attribute->setName(core(), s("x"), ns(nullptr, "u"));
    attribute->setParent(a);
    static_cast<E4XElementNode*>(a)->addAttribute(attribute);
    EXPECT_EQ(xmlString(a), "<a aaa:x=\"1\" xmlns=\"u\" xmlns:aaa=\"u\"/>");
    EXPECT_EQ(shape(parsed(xmlString(a))), shape(a));
    // A child in no namespace appended under a default declaration undoes it.
    E4XNode* outer = parsed("<a xmlns=\"u\"/>");
    element("b", outer);
    EXPECT_EQ(xmlString(outer), "<a xmlns=\"u\"><b xmlns=\"\"/></a>");
    EXPECT_EQ(shape(parsed(xmlString(outer))), shape(outer));
}

// An instruction whose target is xml in any case is written with a SPACE
// after the target, which is where the parser sees an XML declaration: it
// is dropped on the way back, and what is left then stays as it is.
TEST_F(E4XSerialiserTest, AnInstructionNamedXmlReadsBackAsADeclaration)
{
    xml()->setPrettyPrinting(false);
    xml()->setIgnoreProcessingInstructions(false);
    for (const char* target : { "xml", "XmL" }) {
        const std::string text = std::string("<a>x<?") + target + "?>y<?xml-t?></a>";
        E4XNode* tree = parsed(text.c_str());
        ASSERT_NE(tree, nullptr) << text;
        const std::string written = xmlString(tree);
        EXPECT_EQ(written, std::string("<a>x<?") + target + " ?>y<?xml-t ?></a>");
        E4XNode* again = parsed(written.c_str());
        ASSERT_NE(again, nullptr) << written;
        EXPECT_EQ(shape(again), "e{a}[t\"x\" t\"y\" p{xml-t}\"\"]") << written;
        EXPECT_EQ(xmlString(again), "<a>xy<?xml-t ?></a>");
    }
}

// A name has at most one colon: a second one is refused when first parsed.
TEST_F(E4XSerialiserTest, ANameWithTwoColonsIsRefusedAtOnce)
{
    for (const char* text : { "<r xml:a:b=\"1\"/>", "<p:a:b xmlns:p=\"u\"/>", "<r p:=\"1\" xmlns:p=\"u\"/>" })
        EXPECT_EQ(parse(text).errorId, 1084) << text;
}

TEST_F(E4XSerialiserTest, ToStringOfSimpleAndComplexContent)
{
    xml()->setIgnoreComments(false);
    E4XNode* a = parsed("<a>one<!--c-->two</a>");
    EXPECT_EQ(toString(a), "onetwo");
    EXPECT_EQ(toString(a->getChildAt(1)), "<!--c-->");
    E4XNode* pi = value(kE4XProcessingInstruction, "v");
    pi->setName(core(), s("t"), nullptr);
    EXPECT_EQ(toString(pi), "<?t v?>");
    E4XNode* b = parsed("<b x=\"1\"><c/></b>");
    EXPECT_EQ(toString(b), "<b x=\"1\">\n  <c/>\n</b>");
    EXPECT_EQ(toString(b->getAttributeAt(0)), "1");
}

TEST_F(E4XSerialiserTest, TreesDeeperThanTheStackRaise1023)
{
    E4XElementNode* root = element("r");
    E4XNode* leaf = root;
    for (int i = 0; i < 100000; ++i)
        leaf = element("d", leaf);
    char here = 0;
    core()->setStackLimit(uintptr_t(&here) - 256 * 1024);
    const Outcome out = outcomeOf([&] { return core()->newStringLatin1(xmlString(root).c_str())->toAtom(); });
    const Outcome copy = outcomeOf([&] {
        root->deepCopy(core(), toplevel(), pub(), true, true);
        return kUndefinedAtom;
    });
    core()->setStackLimit(0);
    EXPECT_EQ(out.errorId, 1023);
    EXPECT_EQ(copy.errorId, 1023);
}

} // namespace
} // namespace tvmplus::e4x_test
