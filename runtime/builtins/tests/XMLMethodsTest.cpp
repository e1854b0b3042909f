// runtime/builtins/tests/XMLMethodsTest.cpp: the native methods of XML,
// called through their dispatch ids as script calls are, and every method
// of XML and XMLList bound to written code.
#include <gtest/gtest.h>

#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/tests/XmlObjectTestSupport.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ResolvedSignature.h"

namespace tvmplus::xml_object_test {
namespace {

using Dispatch = builtinlib::XMLDispatch;

// Native methods of XML are called mostly through invoke with a dispatch id, and then judged by
// the error number, the returned value or the receiver's markup. The helper after() joins the call
// and the markup, so several tests run a chain of changes on one tree, where each expected string
// builds on the one before. Some tests change compatibility settings on the core and leave them
// changed; the tear-down puts them back.
class XMLMethodsTest : public XmlObjectFixture {
protected:
    void SetUp() override
    {
        XmlObjectFixture::SetUp();
        xml()->setPrettyPrinting(false);
    }
    void TearDown() override
    {
        core()->setDefaultCompatibilityBits(0);
        core()->setContentVersionFlag(false);
        XmlObjectFixture::TearDown();
    }
    // Returns the markup of the receiver after the call, not the method's own result. An error is
    // reported but doesn't stop the test, so the markup is still compared.
    std::string after(XMLObject* target, uint32_t method, std::vector<Atom> args)
    {
        const Outcome out = invoke(target, method, std::move(args));
        EXPECT_EQ(out.errorId, 0) << out.message;
        return markup(target);
    }
};

TEST_F(XMLMethodsTest, AppendChildParsesMarkupOnlyForOldContent)
{
    struct Case {
        uint32_t bits;
        bool contentVersion;
        const char* expected;
    };
    // The string is parsed into an element only when bit 0 is clear and the content version flag
    // is false. Either one alone is enough to have it stored as text, which prints escaped.
    const Case cases[] = {
        { 0, false, "<a><b/></a>" },
        { 1, false, "<a>&lt;b/&gt;</a>" },
        { 0, true, "<a>&lt;b/&gt;</a>" },
        { 1, true, "<a>&lt;b/&gt;</a>" },
    };
    for (const Case& c : cases) {
        core()->setDefaultCompatibilityBits(c.bits);
        core()->setContentVersionFlag(c.contentVersion);
        EXPECT_EQ(after(x("<a/>"), Dispatch::appendChild, { str("<b/>") }), c.expected)
            << c.bits << " " << c.contentVersion;
    }
}

TEST_F(XMLMethodsTest, Bit20MovesAnInsertedChildInsteadOfSharingIt)
{
    for (uint32_t bits : { 0u, 1u << 20 }) {
        core()->setDefaultCompatibilityBits(bits);
        XMLObject* p = x("<p><c/></p>");
        XMLObject* q = x("<q/>");
        XMLObject* c = asList(get(p, "c"))->getItem(0);
        EXPECT_EQ(after(q, Dispatch::appendChild, { c->toAtom() }), "<q><c/></q>");
        // Without the bit, <c/> is listed under both p and q; with it, p loses the child. In both
        // cases the node's single parent link points to q, where it was inserted last.
        EXPECT_EQ(markup(p), bits ? "<p/>" : "<p><c/></p>");
        EXPECT_EQ(c->node()->parent(), q->node());
    }
}

TEST_F(XMLMethodsTest, InsertingMethodsPlaceTheirValue)
{
    XMLObject* a = x("<a><m/></a>");
    XMLObject* m = asList(get(a, "m"))->getItem(0);
    // These steps share one tree, and m stays the anchor while siblings are added around it, so
    // their order can't be changed without changing the expected strings.
    EXPECT_EQ(after(a, Dispatch::prependChild, { x("<f/>")->toAtom() }), "<a><f/><m/></a>");
    EXPECT_EQ(
        after(a, Dispatch::insertChildAfter, { m->toAtom(), x("<n/>")->toAtom() }), "<a><f/><m/><n/></a>");
    EXPECT_EQ(after(a, Dispatch::insertChildBefore, { m->toAtom(), x("<l/>")->toAtom() }),
        "<a><f/><l/><m/><n/></a>");
    // A null anchor for insertChildBefore means the end of the child list, so <z/> comes last.
    EXPECT_EQ(after(a, Dispatch::insertChildBefore, { kNullObjectAtom, x("<z/>")->toAtom() }),
        "<a><f/><l/><m/><n/><z/></a>");
    // An anchor that is no child gives undefined and changes nothing.
    EXPECT_EQ(invoke(a, Dispatch::insertChildAfter, { x("<m/>")->toAtom(), str("t") }).value, kUndefinedAtom);
    EXPECT_EQ(after(a, Dispatch::replace, { str("l"), x("<r/>")->toAtom() }), "<a><f/><r/><m/><n/><z/></a>");
    // A number selects a child by position: child 0 is <f/>, which becomes the text "t". The call
    // before this selected <l/> by its name.
    EXPECT_EQ(after(a, Dispatch::replace, { intToAtom(0), str("t") }), "<a>t<r/><m/><n/><z/></a>");
    EXPECT_EQ(after(a, Dispatch::setChildren, { str("only") }), "<a>only</a>");
    // A node cannot go inside itself.
    XMLObject* outer = x("<o><i/></o>");
    // The outer element would become a child of its own child, which would close a loop of
    // parents, so the call is refused with error 1118.
    EXPECT_EQ(
        invoke(asList(get(outer, "i"))->getItem(0), Dispatch::prependChild, { outer->toAtom() }).errorId,
        1118);
}

TEST_F(XMLMethodsTest, NormalizeDropsWhitespaceTextAndMergesCDataWithText)
{
    // Whitespace must survive parsing here, or normalize would have no blank text to drop.
    xml()->setIgnoreWhitespace(false);
    XMLObject* a = x("<a><![CDATA[x]]>y<b>  </b>  <c>p<![CDATA[q]]></c></a>");
    // A merged run keeps the kind of its first node: CDATA "x" followed by text "y" becomes CDATA
    // "xy", while text "p" followed by CDATA "q" becomes plain "pq". The blank text inside <b> and
    // the one after it are dropped, at both levels of the tree.
    EXPECT_EQ(after(a, Dispatch::normalize, {}), "<a><![CDATA[xy]]><b/><c>pq</c></a>");
}

TEST_F(XMLMethodsTest, NormalizeAndRemoveNamespaceOfADeepTreeRaiseTheStackError)
{
    std::string deep;
    for (int i = 0; i < 60000; ++i)
        deep += "<e>";
    deep += "t";
    for (int i = 0; i < 60000; ++i)
        deep += "</e>";
    XMLObject* root = x(deep);
    char here = 0;
    // The limit lies 256 KB below this frame. It is set only after the 60000 levels have been
    // parsed, so it applies to the two calls under test and not to building the tree.
    core()->setStackLimit(uintptr_t(&here) - 256 * 1024);
    const Outcome normalized = invoke(root, Dispatch::normalize);
    const Outcome removed = invoke(root, Dispatch::removeNamespace, { str("u") });
    // The limit is put back before the checks, so that they don't run under it.
    core()->setStackLimit(0);
    EXPECT_EQ(normalized.errorId, 1023);
    EXPECT_EQ(removed.errorId, 1023);
}

TEST_F(XMLMethodsTest, NamesAreCheckedAndSet)
{
    for (const char* bad : { "1bad", "a b", "*", "" }) {
        EXPECT_EQ(invoke(x("<a/>"), Dispatch::setName, { str(bad) }).errorId, 1117) << bad;
        EXPECT_EQ(invoke(x("<a/>"), Dispatch::setLocalName, { str(bad) }).errorId, 1117) << bad;
    }
    XMLObject* a = x("<a k=\"1\"/>");
    EXPECT_EQ(after(a, Dispatch::setName, { str("b") }), "<b k=\"1\"/>");
    // Renaming touches only the name: the attribute k survives both calls.
    EXPECT_EQ(after(a, Dispatch::setLocalName, { str("c") }), "<c k=\"1\"/>");
    EXPECT_EQ(text(invoke(a, Dispatch::localName).value), "c");
    EXPECT_EQ(text(invoke(a, Dispatch::nodeKind).value), "element");
}

TEST_F(XMLMethodsTest, NamespacesInScopeAndDeclared)
{
    XMLObject* a = x("<a xmlns:p=\"urn:p\"><p:b xmlns:q=\"urn:q\"/></a>");
    XMLObject* b = asList(a->children()->toAtom())->getItem(0);
    ArrayObject* declared = b->namespaceDeclarations();
    // Only q is declared on <p:b> itself; p is inherited from <a>, so two namespaces are in scope
    // there.
    EXPECT_EQ(declared->getLengthProperty(), 1u);
    EXPECT_EQ(b->inScopeNamespaces()->getLengthProperty(), 2u);
    // The second argument tells how many arguments were passed. With 1 the prefix is looked up;
    // with 0 the prefix is ignored and the element's own namespace is returned.
    EXPECT_EQ(text(b->_namespace(str("p"), 1)), "urn:p");
    EXPECT_EQ(text(b->_namespace(kNullObjectAtom, 0)), "urn:p");
    EXPECT_EQ(b->_namespace(str("none"), 1), kUndefinedAtom);
    // No namespace in scope: the public namespace alone.
    EXPECT_EQ(x("<c/>")->inScopeNamespaces()->getLengthProperty(), 1u);
    // Removing q leaves p, which is declared on the parent. Printed on its own, <p:b> has to carry
    // that declaration itself.
    EXPECT_EQ(after(b, Dispatch::removeNamespace, { str("urn:q") }), "<p:b xmlns:p=\"urn:p\"/>");
}

TEST_F(XMLMethodsTest, SetNotificationTakesOnlyFunctions)
{
    XMLObject* a = x("<a/>");
    // The XML class object is in the list because script can call it, yet it is no function object
    // and must be refused too.
    for (Atom bad : { str("f"), intToAtom(1), kUndefinedAtom, xml()->toAtom() }) {
        const Outcome out = invoke(a, Dispatch::setNotification, { bad });
        EXPECT_EQ(out.errorId, 1508) << text(bad);
        EXPECT_NE(out.message.find("f"), std::string::npos) << out.message;
    }
    EXPECT_EQ(invoke(a, Dispatch::setNotification, { kNullObjectAtom }).errorId, 0);
    EXPECT_EQ(invoke(a, Dispatch::notification).value, kNullObjectAtom);
}

TEST_F(XMLMethodsTest, QueriesAndContent)
{
    // Comments and processing instructions must be kept by the parser, as the positions below
    // count them: <b>, comment, instruction, text, <b>. That puts the text at index 3 and the
    // second <b> at 4.
    xml()->setIgnoreComments(false);
    xml()->setIgnoreProcessingInstructions(false);
    XMLObject* a = x("<a><b>1</b><!--c--><?p d?>t<b/></a>");
    EXPECT_EQ(markup(a->comments()->toAtom()), "<!--c-->");
    EXPECT_EQ(markup(a->processingInstructions(str("p"))->toAtom()), "<?p d?>");
    EXPECT_EQ(markup(a->text()->toAtom()), "t");
    EXPECT_EQ(markup(a->elements(str("*"))->toAtom()), "<b>1</b>\n<b/>");
    EXPECT_EQ(markup(a->child(intToAtom(3))->toAtom()), "t");
    EXPECT_TRUE(a->hasComplexContent());
    EXPECT_FALSE(a->contains(str("t")));
    // A copy is a different node, so contains must compare by content. It looks at the element
    // itself, which is why the child text "t" isn't found above.
    EXPECT_TRUE(a->contains(a->copy()->toAtom()));
    EXPECT_EQ(text(a->localName()), "a");
    EXPECT_EQ(asList(get(a, "b"))->getItem(1)->childIndex(), 4);
}

// Every declared method of XML and XMLList is bound to written code: none
// answers with the unwritten method's error.
TEST_F(XMLMethodsTest, NoMethodIsUnwritten)
{
    ScriptObject* receivers[] = { x("<r><a/></r>"), list("<a/>") };
    for (ScriptObject* receiver : receivers) {
        VTable* vtable = receiver->vtable();
        for (uint32_t id = 0; id < vtable->methodCount(); ++id) {
            MethodEnv* env = vtable->methodEnv(id);
            if (!env)
                continue;
            // The signature has to be resolved before its parameter count can be read.
            env->method()->resolveSignature(toplevel());
            const int32_t n = env->method()->getSignature()->paramCount();
            // Passing exactly as many arguments as are declared keeps the call from failing on the
            // count before the method is reached. "a" won't suit some parameters, so errors other
            // than 1001 are accepted. The receiver is shared by the calls, so later methods see
            // what earlier ones changed.
            const Outcome out = invoke(receiver, id, std::vector<Atom>(size_t(n), str("a")));
            EXPECT_NE(out.errorId, 1001) << out.message;
        }
    }
}

} // namespace
} // namespace tvmplus::xml_object_test
