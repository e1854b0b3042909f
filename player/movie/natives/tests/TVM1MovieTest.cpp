// player/movie/natives/tests/TVM1MovieTest.cpp: the legacy-movie display
// object: its unavailable call bridge, the callbacks of this generation,
// its place on the binding's list and its detaching.
#include <array>
#include <functional>
#include <string>

#include "gen/builtin/ByteArray.h"
#include "gen/platform/TVM1Movie.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/SObject.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/tests/RaisedError.h"
#include "player/movie/natives/TVM1MovieObject.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;
using platformlib::TVM1MovieDispatch;

class TVM1MovieTest : public RaisingFixture {
protected:
    TVM1MovieObject* newMovie()
    {
        ClassClosure* type = platformClass(classes::TVM1Movie);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<TVM1MovieObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    ContainerObject* newSprite()
    {
        ClassClosure* type = platformClass(classes::Sprite);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<ContainerObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    // A toplevel whose code runs as content of version.
    PlayerToplevel* toplevelOfVersion(int version)
    {
        auto* context = SecurityContext::create(core()->gc(), this, version);
        keep(context);
        PlayerToplevel* made = core()->newToplevel(context, 100);
        keep(made);
        return made;
    }
};

// Code of version 10 and later may place a legacy movie that has no parent
// but not move one that has; older code, or no running code, may.
TEST_F(TVM1MovieTest, NewerContentCannotMoveAPlacedLegacyMovie)
{
    ContainerObject* first = newSprite();
    ContainerObject* second = newSprite();
    TVM1MovieObject* movieObject = newMovie();
    std::string message;
    {
        CodeContextFrameGuard running(core(), toplevelOfVersion(10)->codeContext());
        EXPECT_EQ(raised([&] { first->addChild(movieObject); }), 0) << "not placed yet";
        EXPECT_EQ(raised([&] { second->addChild(movieObject); }, &message), 2180);
        EXPECT_NE(message.find("It is illegal to move TVM1 content"), std::string::npos) << message;
        EXPECT_EQ(raised([&] { second->addChildAt(movieObject, 99); }), 2180) << "before the index check";
        EXPECT_EQ(movieObject->node()->parent(), first->node());
    }
    {
        CodeContextFrameGuard running(core(), toplevelOfVersion(9)->codeContext());
        EXPECT_EQ(raised([&] { second->addChild(movieObject); }), 0);
        EXPECT_EQ(movieObject->node()->parent(), second->node());
    }
    EXPECT_EQ(raised([&] { first->addChild(movieObject); }), 0) << "no running code";
    EXPECT_EQ(movieObject->node()->parent(), first->node());
}

// Neither direction of the bridge is available: call and addCallback raise
// 2014 whatever their arguments, and the legacy side answers nothing.
TEST_F(TVM1MovieTest, TheCallBridgeIsUnavailable)
{
    TVM1MovieObject* movieObject = newMovie();
    TestListener* closure = logging("f");
    std::string message;
    EXPECT_EQ(raised(
                  [&] {
                      callByDispatchId(toplevel, movieObject, TVM1MovieDispatch::addCallback,
                          str("f")->toAtom(), closure->toAtom());
                  },
                  &message),
        2014);
    EXPECT_NE(message.find("Feature is not available at this time."), std::string::npos) << message;
    EXPECT_EQ(
        raised([&] { callByDispatchId(toplevel, movieObject, TVM1MovieDispatch::call, str("f")->toAtom()); }),
        2014);
    EXPECT_EQ(raised([&] {
        callByDispatchId(toplevel, movieObject, TVM1MovieDispatch::call, str("f")->toAtom(), intToAtom(1),
            kNullObjectAtom);
    }),
        2014);
    EXPECT_FALSE(movieObject->get_interopAvailable());
    EXPECT_EQ(movieObject->_callTX2(str("f"), nullptr), nullptr);
}

// A call from the older side names a callback that must be registered:
// an unknown name raises 2133 with the name.
TEST_F(TVM1MovieTest, AnUnregisteredCallbackRaises2133)
{
    TVM1MovieObject* movieObject = newMovie();
    Atom data = builtinlib::ByteArray_new(toplevel, 0, std::array<Atom, 1> {}.data());
    std::string message;
    EXPECT_EQ(raised(
                  [&] {
                      callByDispatchId(
                          toplevel, movieObject, TVM1MovieDispatch::callTX3_, str("missing")->toAtom(), data);
                  },
                  &message),
        2133);
    EXPECT_NE(message.find("Callback missing is not registered."), std::string::npos) << message;
}

// Every object joins the head of the binding's list; detaching takes the
// node off its parent unless it has none or is already being removed.
TEST_F(TVM1MovieTest, DetachingRemovesTheNodeOnce)
{
    TVM1MovieObject* first = newMovie();
    TVM1MovieObject* second = newMovie();
    EXPECT_EQ(core()->legacyMovieHead(), second);
    EXPECT_EQ(second->nextLegacyMovie(), first);

    struct Case {
        const char* name;
        bool attached;
        bool removing;
        bool staysChild;
    };
    const Case cases[] = {
        { "attached", true, false, false },
        { "already being removed", true, true, true },
        { "already removed", false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVM1MovieObject* movieObject = newMovie();
        SObject* node = movieObject->node();
        ASSERT_NE(node, nullptr);
        NodeDispatcher* parent = displayObject(nullptr);
        if (c.attached)
            parent->displayNode()->appendChild(node);
        if (c.removing)
            node->setFlag(SObject::kRemoving, true);
        movieObject->detach();
        EXPECT_EQ(node->parent() == parent->displayNode(), c.staysChild);
        EXPECT_EQ(node->scriptObject(), nullptr);
        EXPECT_EQ(movieObject->node(), node);
        // A second detach finds nothing left to do.
        movieObject->detach();
        EXPECT_EQ(node->parent() == parent->displayNode(), c.staysChild);
    }
    TVM1MovieObject::detachAll(core(), true);
    EXPECT_EQ(core()->legacyMovieHead(), nullptr);
    EXPECT_TRUE(first->isDetached());
}

// Kept out of line so that no pointer to the made object stays in the
// test's own frame when the collector runs.
[[gnu::noinline]] bool wrapRoot(PlayerToplevel* toplevel, SObject* root)
{
    return TVM1MovieObject::createFor(toplevel, root) != nullptr;
}

// The root of a legacy movie gets its object on the first ask: bound to the
// node, which links it weakly and so does not keep it alive; a later ask
// after its collection makes a new one. An object the node held before is
// replaced.
TEST_F(TVM1MovieTest, ALegacyRootIsWrappedWeakly)
{
    SObject* root = SObject::create(core()->gc(), nullptr);
    keep(root);
    ContainerObject* former = newSprite();
    root->setScriptObject(former);

    TVM1MovieObject* made = TVM1MovieObject::createFor(toplevel, root);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->node(), root);
    EXPECT_EQ(root->scriptObject(), made);
    EXPECT_TRUE(root->hasFlag(SObject::kWeakScriptObject));
    EXPECT_EQ(core()->legacyMovieHead(), made);
    EXPECT_EQ(core()->nodeBeingConstructed(), nullptr) << "the record is cleared";
    EXPECT_TRUE(platformClass(classes::TVM1Movie)->isInstance(made->toAtom()));

    // Detaching unbinds it; the node then holds nothing.
    made->detach();
    EXPECT_EQ(root->scriptObject(), nullptr);
    EXPECT_FALSE(root->hasFlag(SObject::kWeakScriptObject));

    // Held by nobody but the node, the object goes at a collection.
    made = nullptr;
    ASSERT_TRUE(wrapRoot(toplevel, root));
    scrubStack();
    core()->gc()->collect();
    core()->gc()->collect();
    EXPECT_EQ(root->scriptObject(), nullptr);
    TVM1MovieObject* again = TVM1MovieObject::createFor(toplevel, root);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(root->scriptObject(), again);
    EXPECT_EQ(TVM1MovieObject::createFor(toplevel, nullptr), nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
