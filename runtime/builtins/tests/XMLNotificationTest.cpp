// runtime/builtins/tests/XMLNotificationTest.cpp: notification functions
// on XML nodes hear the changes below them, innermost first; a function
// may be a plain function or a method closure; one that throws stops the
// dispatch and its exception reaches the code that made the change.
#include <gtest/gtest.h>

#include "gen/builtin/MethodClosure.h"
#include "runtime/builtins/classes/MethodClosure.h"
#include "runtime/builtins/tests/RecordingFunction.h"
#include "runtime/builtins/tests/XmlObjectTestSupport.h"

namespace tvmplus::xml_object_test {
namespace {

using recording_function::RecordingFunction;

// The document's tests rest on recorded calls: a RecordingFunction is set as the notification
// function of a node, a change is made through script-level calls, and the recorder then shows who
// heard it and with what.
class XMLNotificationTest : public XmlObjectFixture {
protected:
    void SetUp() override
    {
        XmlObjectFixture::SetUp();
        // Pretty printing is on by default; off, the markup compared at the end of the throwing
        // test stays on one line.
        xml()->setPrettyPrinting(false);
    }
    // Two library functions with environments of their own, as models.
    FunctionObject* model(uint32_t classNumber)
    {
        return static_cast<FunctionObject*>(prototypeFunction(classNumber, "toString"));
    }
    // A method closure over model's environment, bound to receiver.
    Atom closureOf(FunctionObject* function, Atom receiver)
    {
        // The closure gets the function's environment, not the function object, so calling it runs
        // the same method with the bound receiver.
        ClassClosure* cls = builtinlib::MethodClosure_class<ClassClosure>(toplevel());
        return MethodClosure::create(cls->ivtable(), cls->prototypePtr(), function->env(), receiver)
            ->toAtom();
    }
    // Takes item 0 without checking the length, so the name asked for must match at least one
    // node.
    XMLObject* only(Atom listAtom) { return asList(listAtom)->getItem(0); }
};

TEST_F(XMLNotificationTest, TheRootHearsADeepChangeAfterTheParent)
{
    XMLObject* root = x("<r><a><b><c/></b></a></r>");
    XMLObject* b = only(get(only(get(root, "a")), "b"));
    XMLObject* c = only(get(b, "c"));

    std::vector<std::string> order;
    std::vector<Atom> rootArgs;
    // The two recorders need different models, or calls to one could not be told from calls to the
    // other.
    RecordingFunction onRoot(model(builtinlib::classes::XML));
    onRoot.answer = [&](const std::vector<Atom>& args) {
        order.push_back("root");
        rootArgs = args;
        return kUndefinedAtom;
    };
    RecordingFunction onParent(model(builtinlib::classes::XMLList));
    // This recorder is not set on a node itself. It hears the parent's call because the closure
    // made below shares the environment of the same model.
    onParent.answer = [&](const std::vector<Atom>&) {
        order.push_back("parent");
        return kUndefinedAtom;
    };
    root->setNotification(onRoot.toAtom());
    // The parent's function is a method closure.
    b->setNotification(closureOf(model(builtinlib::classes::XMLList), b->toAtom()));

    // The change is made on c, which has no function. Its parent b answers first, then root; a,
    // between them, has none and is passed over.
    put(c, "@k", str("v"));
    EXPECT_EQ(order, (std::vector<std::string> { "parent", "root" }));
    // Slot 0 comes before the five arguments: the node that listens, the kind of change, the node
    // that changed, the name and the value.
    ASSERT_EQ(rootArgs.size(), 6u);
    EXPECT_EQ(core()->atomToXMLNode(rootArgs[1]), root->node());
    EXPECT_EQ(text(rootArgs[2]), "attributeAdded");
    EXPECT_EQ(core()->atomToXMLNode(rootArgs[3]), c->node());
    EXPECT_EQ(text(rootArgs[4]), "k");
    EXPECT_EQ(text(rootArgs[5]), "v");
    EXPECT_EQ(onRoot.calls.size(), 1u);
    EXPECT_EQ(onParent.receivers.size(), 1u);
    // The closure's bound receiver arrives, so b's object is what the function sees as its
    // receiver.
    EXPECT_EQ(onParent.receivers[0], b->toAtom());
}

TEST_F(XMLNotificationTest, ChangesReportTheirKinds)
{
    XMLObject* root = x("<r k=\"1\"><a>t</a><b/></r>");
    RecordingFunction listener(model(builtinlib::classes::XML));
    root->setNotification(listener.toAtom());
    put(root, "@k", str("2"));
    // No attribute m exists yet, so this is an addition, while the put to k before it finds "1"
    // and counts as a change.
    put(root, "@m", str("3"));
    root->deleteAtomProperty(str("@m"));
    // The order matters: this put swaps b for a copy of n, which is what gives the next delete an
    // n to remove.
    put(root, "b", x("<n/>")->toAtom());
    root->deleteAtomProperty(str("n"));
    // The rename happens on the child a, yet root's listener reports it like the changes made on
    // root itself.
    only(get(root, "a"))->setName(str("z"));
    root->addNamespace(str("urn:x"));
    std::vector<std::string> kinds;
    // A recorded call leaves out the slot before the arguments, so the kind sits at index 1 here
    // and at index 2 in the vector an answer receives.
    for (const auto& call : listener.calls)
        kinds.push_back(call[1]);
    EXPECT_EQ(kinds,
        (std::vector<std::string> { "attributeChanged", "attributeAdded", "attributeRemoved", "nodeChanged",
            "nodeRemoved", "nameSet", "namespaceAdded" }));
}

TEST_F(XMLNotificationTest, AThrowingFunctionStopsTheDispatchAndTheChangeStays)
{
    XMLObject* root = x("<r><a><b/></a></r>");
    XMLObject* a = only(get(root, "a"));
    RecordingFunction onRoot(model(builtinlib::classes::XML));
    RecordingFunction onA(model(builtinlib::classes::XMLList));
    // The body only throws, so without the written return type the lambda's result would be
    // deduced as void.
    onA.answer = [&](const std::vector<Atom>&) -> Atom { toplevel()->throwTypeError(1006, "listener"); };
    root->setNotification(onRoot.toAtom());
    a->setNotification(onA.toAtom());

    const Outcome out = attempt([&] { put(only(get(a, "b")), "@k", str("v")); });
    EXPECT_EQ(out.errorId, 1006);
    EXPECT_EQ(onA.calls.size(), 1u);
    // Root comes after a in the dispatch, so an empty record shows that the exception ended it
    // there.
    EXPECT_TRUE(onRoot.calls.empty());
    // The attribute was stored before the functions ran, and the exception does not take it back.
    EXPECT_EQ(markup(root), "<r><a><b k=\"v\"/></a></r>");
}

TEST_F(XMLNotificationTest, CopiesDoNotCarryTheFunction)
{
    XMLObject* root = x("<r/>");
    RecordingFunction listener(model(builtinlib::classes::XML));
    root->setNotification(listener.toAtom());
    EXPECT_EQ(root->notification()->toAtom(), listener.toAtom());
    // The copy is a node of its own with no function set, so changes to it would not reach the
    // listener of the original.
    EXPECT_EQ(root->copy()->notification(), nullptr);
}

} // namespace
} // namespace tvmplus::xml_object_test
