// player/display/natives/tests/DisplayNativesTest.cpp: the display
// objects' and containers' natives on objects their classes construct.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gen/platform/Matrix.h"
#include "gen/platform/Point.h"
#include "gen/platform/Rectangle.h"
#include "net/access/SecurityContext.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/RenderTarget.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/LegacyDisplayProperties.h"
#include "player/display/natives/tests/DisplayObjectsFixture.h"
#include "player/movie/ScriptThread.h"
#include "render/software/drawing/GraphicsNatives.h"
#include "render/software/raster/RasterEntry.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

class DisplayNativesTest : public DisplayObjectsFixture {
protected:
    // The calls run as code of the test's content: the child getters hand
    // out nothing to a caller without a security context.
    DisplayNativesTest()
        : m_asContent(core(), toplevel->codeContext())
    {
    }
    // The new object is owned by whatever content is running at the time, so tests that need a
    // foreign object call this inside another code context frame.
    ContainerObject* sprite() { return make<ContainerObject>(platformlib::classes::Sprite); }
    DisplayObjectObject* shape() { return make(platformlib::classes::Shape); }
    // Joins the child names in index order, so an expected "AB" checks both membership and order;
    // a child without a name reads as "?". It goes through getChildAt and therefore needs running
    // code that may reach each child.
    static std::string names(ContainerObject* container)
    {
        std::string out;
        for (int32_t i = 0; i < container->getNumChildren(); ++i) {
            String* name = container->getChildAt(i)->getName();
            out += name ? textOf(name) : "?";
        }
        return out;
    }
    // Takes a width and a height, while newRectangleFromBounds wants edges: (0, 10, 50, 50) is
    // passed on as 0, 10, 50, 60.
    ScriptObject* rectangle(double x, double y, double width, double height)
    {
        return atomPointer<ScriptObject>(toplevel->newRectangleFromBounds({ x, y, x + width, y + height }));
    }
    // The toplevel of content of another domain.
    PlayerToplevel* strangerToplevel()
    {
        // The address of this variable, not its value, identifies the domain. It is static so that
        // the address stays valid after the function returns.
        static const int otherDomain = 0;
        auto* context = SecurityContext::create(core()->gc(), &otherDomain, 10);
        keep(context);
        context->setUrl("http://stranger.example/x.qmv");
        PlayerToplevel* stranger = core()->newToplevel(context, 100);
        keep(stranger);
        return stranger;
    }
    ContainerObject* named(const char* name)
    {
        ContainerObject* object = sprite();
        object->setName(str(name));
        return object;
    }

private:
    // The base class is built first, so core() and toplevel are ready when this frame is entered,
    // and the frame is left before they are torn down. Frames opened inside a test nest above it.
    CodeContextFrameGuard m_asContent;
};

// The object must find its node and the node must find the object. Many tests below rely on it,
// setting a property on the script side and reading the twips on the node.
TEST_F(DisplayNativesTest, ConstructionBindsANodeBothWays)
{
    ContainerObject* object = sprite();
    ASSERT_NE(object->node(), nullptr);
    EXPECT_EQ(object->node()->scriptObject(), object);
    EXPECT_EQ(object->displayNode(), object->node());
    EXPECT_TRUE(object->getVisible());
    EXPECT_TRUE(object->getMouseChildren());
    EXPECT_TRUE(object->node()->hasFlag(SObject::kScriptCreated));
    // A sprite shows the movie's placeholder and has a stopped timeline.
    ASSERT_NE(object->node()->character(), nullptr);
    EXPECT_EQ(object->node()->character()->kind, CharacterDefinition::kSprite);
    ASSERT_NE(object->node()->thread(), nullptr);
    EXPECT_EQ(object->node()->thread()->rootObject(), object->node());
    DisplayObjectObject* other = shape();
    EXPECT_EQ(other->node()->scriptObject(), other);
    EXPECT_TRUE(other->node()->hasFlag(SObject::kScriptCreated));
}

// A pixel is 20 twips: 0.06 pixels is 1.2 twips and is stored as 1, and -0.06 as -1, so the
// fraction is not floored. NaN becomes 0, and a value far out of range stops at the largest
// integer.
TEST_F(DisplayNativesTest, TransformPropertiesConvertToTwips)
{
    DisplayObjectObject* object = shape();
    object->setX(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(object->node()->matrix.tx, 0);
    object->setX(0.06);
    EXPECT_EQ(object->node()->matrix.tx, 1);
    object->setX(-0.06);
    EXPECT_EQ(object->node()->matrix.tx, -1);
    object->setY(1e300);
    EXPECT_EQ(object->node()->matrix.ty, INT32_MAX);
    EXPECT_TRUE(object->node()->hasFlag(SObject::kScriptTransform));

    object->setAlpha(0.1);
    // Alpha is kept in 256ths: 0.1 * 256 is 25.6, stored as 25, and reads back as 25 / 256 =
    // 0.09765625.
    EXPECT_EQ(object->node()->colorTransform().alphaMultiplier, 25);
    EXPECT_EQ(object->getAlpha(), 0.09765625);

    // Rotation reads back within a half turn either way: 190 - 360 = -170.
    object->setRotation(190);
    EXPECT_DOUBLE_EQ(object->getRotation(), -170);

    // The matrix is already turned by 190 degrees here, so its a is compared with a copy and not
    // with a fixed number. A negative width must leave it as it was.
    const MATRIX before = object->node()->matrix;
    object->setWidth(-5);
    EXPECT_EQ(object->node()->matrix.a, before.a);
    EXPECT_EQ(object->getScaleX(), 1);
}

TEST_F(DisplayNativesTest, AnUnchangedScaleDoesNotInvalidate)
{
    DisplayObjectObject* object = shape();
    // The flag is cleared first so that the checks see only what setScaleX does. A new shape has
    // scale 1, so setting 1 is no change.
    object->node()->clearFlags(SObject::kContentChanged);
    object->setScaleX(1);
    EXPECT_FALSE(object->node()->hasFlag(SObject::kContentChanged));
    object->setScaleX(2);
    EXPECT_TRUE(object->node()->hasFlag(SObject::kContentChanged));
    EXPECT_EQ(object->getScaleX(), 2);
}

TEST_F(DisplayNativesTest, ScrollRectIsRoundedToWholePixels)
{
    DisplayObjectObject* object = shape();
    EXPECT_EQ(object->getScrollRect(), nullptr);
    // The arguments are edges, so the width is 11 - 0.4 = 10.6 pixels. It is stored as 11 whole
    // pixels, 220 twips, with the left edge at 0.
    ScriptObject* rect = atomPointer<ScriptObject>(toplevel->newRectangleFromBounds({ 0.4, 0, 11, 5 }));
    object->setScrollRect(rect);
    const RenderTarget::ScrollRect& stored = object->node()->ownTarget()->scrollRect;
    EXPECT_EQ(stored.x, 0);
    EXPECT_EQ(stored.width, 220);
    EXPECT_EQ(stored.height, 100);
    ScriptObject* back = object->getScrollRect();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(platformlib::RectangleSlotsAccess<>(back).width(), 11);
    // Null removes the rectangle, and the getter then answers null again, as it did before one was
    // set.
    object->setScrollRect(nullptr);
    EXPECT_EQ(object->getScrollRect(), nullptr);
}

TEST_F(DisplayNativesTest, NamesOfTimelineObjectsAreLocked)
{
    DisplayObjectObject* object = shape();
    // Placement names what script made.
    ASSERT_NE(object->getName(), nullptr);
    // A search from the end that may match only at position 0 is a prefix test; the rest of the
    // given name is left open.
    EXPECT_EQ(textOf(object->getName()).rfind("instance", 0), 0u) << textOf(object->getName());
    object->setName(str("first"));
    EXPECT_EQ(textOf(object->getName()), "first");
    // A null name is refused even while the name may still be changed.
    EXPECT_EQ(raised([&] { object->setName(nullptr); }), 2007);
    // This flag alone decides whether the name is locked: the same call that worked above now
    // raises 2078 and leaves "first" in place.
    object->node()->clearFlags(SObject::kScriptCreated); // as the timeline places it
    EXPECT_EQ(raised([&] { object->setName(str("second")); }), 2078);
    EXPECT_EQ(textOf(object->getName()), "first");
}

// tabChildren is the timeline's legacy "tabChildren", true while unset, so
// the older script generation and the tab order read the same value; only
// a change is announced.
TEST_F(DisplayNativesTest, TabChildrenIsTheLegacyPropertyAndAnnouncesAChange)
{
    ContainerObject* object = sprite();
    EXPECT_TRUE(object->getTabChildren());
    object->addEventListener(str("tabChildrenChange"), logging("children"), false, 0, false);
    // Unset already counts as true, so this is no change and logs nothing. Of the two calls with
    // false below, only the first changes the value, hence a single entry in the log.
    object->setTabChildren(true);
    EXPECT_EQ(log, "");
    object->setTabChildren(false);
    object->setTabChildren(false);
    EXPECT_FALSE(object->getTabChildren());
    EXPECT_EQ(log, "children;");
    EXPECT_EQ(readLegacyDisplayBoolean(player(), object->node(), LegacyDisplayProperty::TabChildren),
        LegacyBoolean::False);
}

// With nothing drawn the getter still hands out a Rectangle, with all four fields zero, rather
// than null.
TEST_F(DisplayNativesTest, BoundsOfAnEmptySpriteAreZero)
{
    ContainerObject* object = sprite();
    ScriptObject* r = object->getBounds(object);
    platformlib::RectangleSlotsAccess<> fields(r);
    EXPECT_EQ(fields.x(), 0);
    EXPECT_EQ(fields.y(), 0);
    EXPECT_EQ(fields.width(), 0);
    EXPECT_EQ(fields.height(), 0);
}

TEST_F(DisplayNativesTest, BoundsCoverTheSubtreeInTheTargetsSpace)
{
    ContainerObject* parent = sprite();
    ContainerObject* child = sprite();
    parent->addChild(child);
    // Setting the bounds on the node stands in for a drawing. The order is left, right, top,
    // bottom in twips, so this is 10 by 5 pixels.
    child->node()->bounds = SRECT { 0, 200, 0, 100 };
    child->setX(10);
    // The parent draws nothing itself, so its box is the child's, moved by the child's x: from 10
    // to 20 pixels.
    platformlib::RectangleSlotsAccess<> own(parent->getBounds(nullptr));
    EXPECT_EQ(own.x(), 10);
    EXPECT_EQ(own.width(), 10);
    EXPECT_EQ(own.height(), 5);
    EXPECT_EQ(parent->getWidth(), 10);
    platformlib::RectangleSlotsAccess<> inParent(child->getBounds(parent));
    EXPECT_EQ(inParent.x(), 10);
    EXPECT_EQ(inParent.width(), 10);
}

TEST_F(DisplayNativesTest, StageBoundsFollowTheAncestors)
{
    ContainerObject* parent = sprite();
    ContainerObject* child = sprite();
    parent->addChild(child);
    // A subtree without any drawing has an empty box, not one at the parent's position.
    EXPECT_TRUE(player()->coordinates().getBoundsOnStage(parent->node()).isEmpty());
    child->node()->bounds = SRECT { 0, 200, 0, 100 };
    child->setX(10);
    parent->setY(2);
    // The child's x of 10 pixels adds 200 twips and the parent's y of 2 pixels adds 40, so 0..200
    // by 0..100 becomes 200..400 by 40..140. The parent's own box is the same, as only the child
    // has bounds.
    EXPECT_EQ(player()->coordinates().getBoundsOnStage(child->node()), (SRECT { 200, 400, 40, 140 }));
    EXPECT_EQ(player()->coordinates().getBoundsOnStage(parent->node()), (SRECT { 200, 400, 40, 140 }));
}

TEST_F(DisplayNativesTest, ContentBelowVersion8MeasuresItsShapeBounds)
{
    DisplayObjectObject* object = shape();
    // The two boxes differ in size so that the width tells which one was measured: 240 twips is 12
    // pixels, 200 twips is 10.
    object->node()->bounds = SRECT { -20, 220, -20, 120 };
    object->node()->edgeBounds = SRECT { 0, 200, 0, 100 };
    // Without a timeline on the node the edge bounds are used, as for version 8.
    platformlib::RectangleSlotsAccess<> edges(object->getRect(object));
    EXPECT_EQ(edges.width(), 10);
    for (const int version : { 7, 8 }) {
        ScriptPlayer old(player());
        old.setVersion(version);
        ScriptThread timeline(player());
        timeline.setMovie(&old);
        // The node learns the content's version through its timeline's movie, so the same shape
        // measures 12 pixels under version 7 and 10 under version 8.
        object->node()->setThread(&timeline);
        platformlib::RectangleSlotsAccess<> r(object->getRect(object));
        EXPECT_EQ(r.width(), version == 7 ? 12 : 10) << version;
        // The timeline and its movie are locals of the loop body, so the node must let go of them
        // before they are destroyed.
        object->node()->setThread(nullptr);
    }
}

// Several rows are wrong in two ways at once, and the error then shows which check comes first. A
// null child at index 99 gives 2007, so null is tested before the index; an ancestor at index 5
// gives 2006, so the index is tested before the ancestry.
TEST_F(DisplayNativesTest, AddChildChecksInOrder)
{
    ContainerObject* container = sprite();
    ContainerObject* child = sprite();
    container->addChild(child);
    DisplayObjectObject* stage = DisplayObjectObject::of(core()->stage());
    const struct {
        const char* what;
        std::function<void()> call;
        int32_t id;
    } cases[] = {
        { "null child", [&] { container->addChild(nullptr); }, 2007 },
        { "null child before the index", [&] { container->addChildAt(nullptr, 99); }, 2007 },
        { "the stage", [&] { container->addChild(stage); }, 3783 },
        { "itself", [&] { container->addChild(container); }, 2024 },
        { "itself before the index", [&] { container->addChildAt(container, 99); }, 2024 },
        { "an index past the end", [&] { container->addChildAt(sprite(), 2); }, 2006 },
        { "a negative index", [&] { container->addChildAt(sprite(), -1); }, 2006 },
        { "the index before the ancestor", [&] { child->addChildAt(container, 5); }, 2006 },
        { "an ancestor", [&] { child->addChild(container); }, 2150 },
        { "an ancestor at index 0", [&] { child->addChildAt(container, 0); }, 2150 },
        { "removing a stranger", [&] { container->removeChild(sprite()); }, 2025 },
        { "the index of a stranger", [&] { container->getChildIndex(sprite()); }, 2025 },
        { "removing at the count", [&] { container->removeChildAt(1); }, 2006 },
        { "setting the index to the count", [&] { container->setChildIndex(child, 1); }, 2006 },
        { "setting the index of a stranger", [&] { container->setChildIndex(sprite(), 0); }, 2025 },
        { "getChildByName(null)", [&] { container->getChildByName(nullptr); }, 2007 },
        { "contains(null)", [&] { container->contains(nullptr); }, 2007 },
    };
    // The rows capture by reference and run only in the loop below, so the stage is checked before
    // any of them uses it.
    ASSERT_NE(stage, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(raised(c.call), c.id) << c.what;
    // The rows share one container and count on it holding exactly one child, for example where
    // index 1 is the count. A refused call must therefore change nothing.
    EXPECT_EQ(container->getNumChildren(), 1);
}

TEST_F(DisplayNativesTest, IndicesAtTheEnds)
{
    ContainerObject* container = sprite();
    // On an empty container the full range is accepted, and raised gives 0 for no error, while the
    // explicit range 0 to 0 names a child that is not there.
    EXPECT_EQ(raised([&] { container->removeChildren(0, INT32_MAX); }), 0);
    EXPECT_EQ(raised([&] { container->removeChildren(0, 0); }), 2006);
    EXPECT_EQ(raised([&] { container->removeChildren(2, 1); }), 2006);
    ContainerObject* a = named("A");
    // An index equal to the count appends, so 0 is valid in an empty container; with two children
    // 2 would be valid and 3 is not.
    EXPECT_EQ(raised([&] { container->addChildAt(a, 0); }), 0);
    ContainerObject* b = named("B");
    container->addChildAt(b, container->getNumChildren());
    EXPECT_EQ(names(container), "AB");
    EXPECT_EQ(raised([&] { container->addChildAt(named("C"), container->getNumChildren() + 1); }), 2006);
    EXPECT_EQ(container->getChildIndex(b), 1);
    EXPECT_EQ(container->getChildByName(str("B")), b);
    // Names are matched with their case.
    EXPECT_EQ(container->getChildByName(str("b")), nullptr);
    // A container counts as containing itself, but a child does not contain its parent.
    EXPECT_TRUE(container->contains(container));
    EXPECT_TRUE(container->contains(a));
    EXPECT_FALSE(a->contains(container));
    EXPECT_EQ(a->getParent(), container);
}

TEST_F(DisplayNativesTest, ReorderingKeepsEveryChild)
{
    ContainerObject* container = sprite();
    for (const char* name : { "A", "B", "C" })
        container->addChild(named(name));
    // Swapping exchanges two places and leaves the rest: ABC becomes CBA, then BCA, then ACB.
    container->swapChildrenAt(0, 2);
    EXPECT_EQ(names(container), "CBA");
    container->swapChildrenAt(0, 1);
    EXPECT_EQ(names(container), "BCA");
    container->swapChildren(container->getChildAt(0), container->getChildAt(2));
    EXPECT_EQ(names(container), "ACB");
    // Moving, unlike swapping, shifts the children in between: A goes from 0 to 2 in ACB, and C
    // and B each step down to give CBA.
    container->setChildIndex(container->getChildAt(0), 2);
    EXPECT_EQ(names(container), "CBA");
    // Re-adding the last child leaves it last.
    DisplayObjectObject* last = container->getChildAt(2);
    container->addChild(last);
    EXPECT_EQ(names(container), "CBA");
    // The depth is still kScriptDepth after all the moves, so a child's place in the order cannot
    // be read from it.
    EXPECT_EQ(last->node()->depth, SObject::kScriptDepth);
}

TEST_F(DisplayNativesTest, RemovalsFollowTheIndices)
{
    ContainerObject* container = sprite();
    for (const char* name : { "A", "B", "C", "D" })
        container->addChild(named(name));
    // Takes B out of ABCD and hands it back without a parent. The later indices close up, so C is
    // at 1 for the next call.
    DisplayObjectObject* removed = container->removeChildAt(1);
    EXPECT_EQ(textOf(removed->getName()), "B");
    EXPECT_EQ(removed->getParent(), nullptr);
    // Both ends of the range are included: 1 to 1 removes one child, C, and leaves AD.
    container->removeChildren(1, 1);
    EXPECT_EQ(names(container), "AD");
    container->removeChild(container->getChildAt(0));
    EXPECT_EQ(names(container), "D");
    // An end of INT32_MAX stands for the rest of the list, however many children there are.
    container->removeChildren(0, INT32_MAX);
    EXPECT_EQ(container->getNumChildren(), 0);
}

TEST_F(DisplayNativesTest, ChildGettersCheckTheCallersAccess)
{
    ContainerObject* container = sprite();
    container->addChild(named("mine"));
    // A child made by content of another domain.
    PlayerToplevel* stranger = strangerToplevel();
    ContainerObject* theirs = nullptr;
    {
        // Ownership is taken from the frame that is active while the object is constructed. The
        // block ends the frame at once, so the rest runs as the test's content again.
        CodeContextFrameGuard asStranger(core(), stranger->codeContext());
        theirs = sprite();
    }
    theirs->setName(str("theirs"));
    // Adding a foreign child is allowed; only getting hold of one through its container is
    // refused.
    container->addChild(theirs);

    std::string message;
    const struct {
        const char* api;
        std::function<void()> call;
    } refused[] = {
        { "getChildAt", [&] { container->getChildAt(1); } },
        { "getChildByName", [&] { container->getChildByName(str("theirs")); } },
        { "removeChildAt", [&] { container->removeChildAt(1); } },
    };
    // The message must name both the member that was called and the address of the content that
    // owns the child.
    for (const auto& c : refused) {
        EXPECT_EQ(raised(c.call, &message), 2193) << c.api;
        EXPECT_NE(message.find(c.api), std::string::npos) << message;
        EXPECT_NE(message.find("http://stranger.example/x.qmv"), std::string::npos) << message;
    }
    EXPECT_EQ(container->getNumChildren(), 2) << "a refused removal removes nothing";
    // The stranger reaches its own child, and the walks of the player reach every child.
    {
        // The same index that was refused above succeeds here, so the outcome depends on who is
        // calling and not on the container.
        CodeContextFrameGuard asStranger(core(), stranger->codeContext());
        EXPECT_EQ(container->getChildAt(1), theirs);
    }
    // childObjectAt makes no access check, which is why it returns the foreign child while the
    // test's content is running.
    EXPECT_EQ(container->childObjectAt(1), theirs);
    EXPECT_EQ(textOf(container->getChildAt(0)->getName()), "mine");
}

// `parent` hands out a container only to code that may reach it; the
// stage, the top of the list, is every object's parent.
TEST_F(DisplayNativesTest, TheParentIsCheckedLikeAChild)
{
    PlayerToplevel* stranger = strangerToplevel();
    ContainerObject* theirs = nullptr;
    {
        CodeContextFrameGuard asStranger(core(), stranger->codeContext());
        theirs = sprite();
    }
    ContainerObject* unowned = nullptr;
    {
        // With no code context the new sprite gets no owner at all, a third case beside the test's
        // own content and the stranger's.
        CodeContextFrameGuard noCode(core(), nullptr);
        unowned = sprite();
    }
    ContainerObject* mine = sprite();
    DisplayObjectObject* a = shape();
    DisplayObjectObject* b = shape();
    DisplayObjectObject* c = shape();
    mine->addChild(a);
    theirs->addChild(b);
    unowned->addChild(c);
    EXPECT_EQ(a->getParent(), mine);
    std::string message;
    // A foreign parent raises an error that names the property and the owner's address, whereas an
    // unowned parent below simply reads as null.
    EXPECT_EQ(raised([&] { b->getParent(); }, &message), 2047);
    EXPECT_NE(message.find("parent"), std::string::npos) << message;
    EXPECT_NE(message.find("http://stranger.example/x.qmv"), std::string::npos) << message;
    EXPECT_EQ(c->getParent(), nullptr) << "a container no content owns";
    {
        CodeContextFrameGuard asStranger(core(), stranger->codeContext());
        EXPECT_EQ(b->getParent(), theirs);
    }
    auto* stage = dynamic_cast<ContainerObject*>(DisplayObjectObject::of(core()->stage()));
    ASSERT_NE(stage, nullptr);
    // The stage was not made by the stranger, yet the stranger's object may read it as its parent.
    stage->addChild(theirs);
    {
        CodeContextFrameGuard asStranger(core(), stranger->codeContext());
        EXPECT_EQ(theirs->getParent(), stage);
    }
    // Leaves the stage without the test's object. The frame opened next lasts to the end of the
    // test, so the last call runs without any code.
    stage->removeChild(theirs);
    CodeContextFrameGuard noCode(core(), nullptr);
    // Even a parent made by the test's own content is refused when no code is running, and with a
    // different error than for a foreign one.
    EXPECT_EQ(raised([&] { a->getParent(); }), 2000);
}

// Reading a drawing back takes in the children of content the parent's
// content may reach, and leaves the others' drawings out.
TEST_F(DisplayNativesTest, ReadingGraphicsBackSkipsChildrenOutOfReach)
{
    // As the host does at start-up: drawings become edges in software.
    installSoftwareRaster();
    PlayerToplevel* stranger = strangerToplevel();
    ContainerObject* parent = sprite();
    ContainerObject* ours = sprite();
    ContainerObject* theirs = nullptr;
    {
        CodeContextFrameGuard asStranger(core(), stranger->codeContext());
        theirs = sprite();
    }
    // Both children get the same filled triangle, so the number of paths read back equals the
    // number of children that were taken in.
    for (ContainerObject* child : { ours, theirs }) {
        graphics::beginFill(child->node(), 0x336699, 1);
        graphics::moveTo(child->node(), 0, 0);
        graphics::lineTo(child->node(), 10, 5);
        graphics::lineTo(child->node(), 5, 10);
        graphics::endFill(child->node());
        parent->addChild(child);
    }
    // Counts only the path items, since the data read back also holds other kinds, such as the
    // fill.
    const auto paths = [&] {
        int n = 0;
        for (const graphics::GraphicsDataItem& item :
            graphics::readGraphicsData(parent->node(), player(), true))
            n += item.kind == graphics::GraphicsDataItem::kPath;
        return n;
    };
    // Two children were drawn and one is counted: the stranger's is left out without an error.
    EXPECT_EQ(paths(), 1);
    // Nor may the stranger's content read ours back.
    ContainerObject* strangers = nullptr;
    {
        CodeContextFrameGuard asStranger(core(), stranger->codeContext());
        strangers = sprite();
    }
    // Adding the child here also takes it away from its first parent. The test's content is still
    // running and owns the child, yet nothing is read, so what counts is the content of the
    // container being read and not the caller.
    strangers->addChild(ours);
    EXPECT_TRUE(graphics::readGraphicsData(strangers->node(), player(), true).empty());
}

TEST_F(DisplayNativesTest, ChildGettersNeedRunningCode)
{
    ContainerObject* container = sprite();
    container->addChild(named("A"));
    // Above the fixture's content frame: no code is running.
    CodeContextFrameGuard noCode(core(), nullptr);
    // The error is 2000, not the 2193 of a foreign child: without running code there is no caller
    // whose access could be compared.
    EXPECT_EQ(raised([&] { container->getChildAt(0); }), 2000);
    EXPECT_EQ(raised([&] { container->getChildByName(str("A")); }), 2000);
    EXPECT_EQ(raised([&] { container->removeChildAt(0); }), 2000);
    EXPECT_EQ(container->getNumChildren(), 1);
    // The removal checks its index first.
    EXPECT_EQ(raised([&] { container->removeChildAt(1); }), 2006);
}

TEST_F(DisplayNativesTest, HitTestsByBoundsIncludeTheEdges)
{
    ContainerObject* a = sprite();
    ContainerObject* b = sprite();
    // The box is 10 by 5 pixels, so the point (10, 5) below is its far corner and still counts as
    // a hit.
    a->node()->bounds = SRECT { 0, 200, 0, 100 };
    b->node()->bounds = SRECT { 0, 200, 0, 100 };
    b->setX(10);
    // a covers pixels 0..10 by 0..5 on the stage, b 10..20.
    EXPECT_TRUE(a->_hitTest(true, 10, 5, false, nullptr));
    EXPECT_FALSE(a->_hitTest(true, 10.1, 5, false, nullptr));
    EXPECT_TRUE(a->_hitTest(false, 0, 0, false, b)) << "touching edges overlap";
    // 10.1 pixels is 202 twips, 2 past the right edge of a at 200, so the boxes no longer touch.
    b->setX(10.1);
    EXPECT_FALSE(a->_hitTest(false, 0, 0, false, b));
    ContainerObject* empty = sprite();
    // An object with nothing drawn hits nothing, even though its origin lies on the corner of a.
    EXPECT_FALSE(empty->_hitTest(false, 0, 0, false, a));
    // The other object is required only when testing against an object; the point tests above pass
    // null for it without an error.
    EXPECT_EQ(raised([&] { a->_hitTest(false, 0, 0, false, nullptr); }), 2007);
}

TEST_F(DisplayNativesTest, ObjectsUnderAPointNeedAPoint)
{
    ContainerObject* container = sprite();
    EXPECT_EQ(raised([&] { container->getObjectsUnderPoint(nullptr); }), 2007);
    ScriptObject* point = atomPointer<ScriptObject>(toplevel->newPoint(10.7, 3));
    ArrayObject* found = container->getObjectsUnderPoint(point);
    // An empty container answers with an empty array, not with null; only the missing point is an
    // error.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getLength(), 0u) << "nothing drawn, nothing under it";
}

TEST_F(DisplayNativesTest, BlendModesByName)
{
    DisplayObjectObject* object = shape();
    EXPECT_EQ(textOf(object->getBlendMode()), "normal");
    object->setBlendMode(str("multiply"));
    EXPECT_EQ(textOf(object->getBlendMode()), "multiply");
    // The flag is cleared so that a second setting of the same mode shows whether it marks the
    // content as changed.
    object->node()->clearFlags(SObject::kContentChanged);
    object->setBlendMode(str("multiply"));
    EXPECT_FALSE(object->node()->hasFlag(SObject::kContentChanged)) << "unchanged";
    object->setBlendMode(str("opaque"));
    EXPECT_EQ(object->getBlendMode(), nullptr) << "code 0 has no name to read";
    // Mode names are matched with their case: an unknown name gives 2008 and null gives 2007. An
    // accepted name need not read back, as the case before shows.
    EXPECT_EQ(raised([&] { object->setBlendMode(str("Multiply")); }), 2008);
    EXPECT_EQ(raised([&] { object->setBlendMode(nullptr); }), 2007);
}

TEST_F(DisplayNativesTest, CachingAndBackgroundLiveOnTheOwnTarget)
{
    DisplayObjectObject* object = shape();
    EXPECT_FALSE(object->getCacheAsBitmap());
    // Turning caching off must not create a target merely to record that it is off.
    object->setCacheAsBitmap(false);
    EXPECT_EQ(object->node()->ownTarget(), nullptr) << "clearing makes no target";
    object->setCacheAsBitmap(true);
    ASSERT_NE(object->node()->ownTarget(), nullptr);
    EXPECT_TRUE(object->getCacheAsBitmap());
    object->setCacheAsBitmap(false);
    // The own target outlives the clearing, and the next step writes to it directly.
    EXPECT_FALSE(object->getCacheAsBitmap());
    // Filters alone also cache.
    object->node()->ownTarget()->requestedReasons |= RenderTarget::kHasFilters;
    EXPECT_TRUE(object->getCacheAsBitmap());

    EXPECT_TRUE(atomIsNullOrUndefined(object->getOpaqueBackground()));
    // Only the low 24 bits are kept as the color: 0x7F123456 reads back as 0x123456.
    object->setOpaqueBackground(core()->intToAtom(0x7F123456));
    EXPECT_EQ(core()->atomToInt32(object->getOpaqueBackground()), 0x123456);
    // Undefined takes the background away again, which differs from setting color 0.
    object->setOpaqueBackground(kUndefinedAtom);
    EXPECT_TRUE(atomIsNullOrUndefined(object->getOpaqueBackground()));
}

TEST_F(DisplayNativesTest, AScale9GridMustFitTheContent)
{
    DisplayObjectObject* object = shape();
    EXPECT_EQ(object->getScale9Grid(), nullptr);
    // The content is 100 by 100 pixels, so a grid from about 10 to 90 leaves a margin on each
    // side.
    object->node()->bounds = SRECT { 0, 2000, 0, 2000 };
    // 10.125 pixels is 202.5 twips: to the even neighbour.
    object->setScale9Grid(rectangle(10.125, 10, 79.875, 80));
    EXPECT_EQ(object->node()->scale9Grid(), (SRECT { 202, 1800, 200, 1800 }));
    platformlib::RectangleSlotsAccess<> back(object->getScale9Grid());
    // The stored 202 twips read back as 202 / 20 = 10.1, not as the 10.125 that was set.
    EXPECT_EQ(back.x(), 10.1);
    EXPECT_EQ(back.height(), 80);
    // A grid reaching the content's edge has no margin to keep: refused,
    // but stored.
    EXPECT_EQ(raised([&] { object->setScale9Grid(rectangle(0, 10, 50, 50)); }), 2004);
    // The left edge changed from 202 to 0 although the call raised an error. Contrast the cache
    // matrix, which a refused value clears.
    EXPECT_EQ(object->node()->scale9Grid().xmin, 0);
    object->setScale9Grid(nullptr);
    EXPECT_EQ(object->getScale9Grid(), nullptr);
}

TEST_F(DisplayNativesTest, ACacheAsBitmapMatrixIsKeptInTwipsAndMustBeInvertible)
{
    DisplayObjectObject* object = shape();
    EXPECT_EQ(object->getCacheAsBitmapMatrix(), nullptr);
    // The matrix is made with a zero translation, and the pixel values are then written straight
    // into the slots, so that fractions and NaN reach the setter untouched.
    const auto matrix = [&](double a, double b, double c, double d, double tx = 0, double ty = 0) {
        auto* m = atomPointer<ScriptObject>(toplevel->newMatrix(TwipsMatrix { a, b, c, d, 0, 0 }));
        platformlib::MatrixSlotsAccess<> slots(m);
        slots.setTx(tx);
        slots.setTy(ty);
        return m;
    };
    struct Case {
        const char* name;
        double a, b, c, d, tx, ty;
        int32_t twipsX, twipsY; // stored
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 3.33 pixels is 66.6 twips and is stored as 66; -2.5 pixels is exactly -50. A translation
    // that is not a number is stored as 0 and does not make the matrix invalid.
    const Case cases[] = {
        { "scaled and moved", 1.6, 0, 0, 1.6, 3.33, -2.5, 66, -50 },
        { "turned, translation not a number", 0, 1, -1, 0, nan, nan, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        object->setCacheAsBitmapMatrix(matrix(c.a, c.b, c.c, c.d, c.tx, c.ty));
        const MATRIX* stored = object->node()->bitmapCacheMatrix();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->tx, c.twipsX);
        EXPECT_EQ(stored->ty, c.twipsY);
        platformlib::MatrixSlotsAccess<> back(object->getCacheAsBitmapMatrix());
        // The scale and skew terms are compared with a tolerance because they need not survive
        // storage exactly. The translation is a whole number of twips and is compared exactly: 66
        // reads back as 3.3.
        EXPECT_NEAR(back.a(), c.a, 1e-4);
        EXPECT_NEAR(back.c(), c.c, 1e-4);
        EXPECT_EQ(back.tx(), c.twipsX / 20.0);
    }
    // One that cannot be inverted is refused and clears what was stored.
    struct Refused {
        const char* name;
        double a, b, c, d;
    };
    // The first row is singular because 1 * 4 - 2 * 2 = 0. A NaN in the scale is refused, while
    // one in the translation was accepted above.
    const Refused refused[] = {
        { "singular", 1, 2, 2, 4 },
        { "scaled to nothing", 0, 0, 0, 0 },
        { "not a number", nan, 0, 0, 1 },
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        // A valid matrix is stored before each refused one, so the null found afterwards proves
        // that the refusal cleared it.
        object->setCacheAsBitmapMatrix(matrix(1, 0, 0, 1));
        ASSERT_NE(object->node()->bitmapCacheMatrix(), nullptr);
        EXPECT_EQ(raised([&] { object->setCacheAsBitmapMatrix(matrix(r.a, r.b, r.c, r.d)); }), 2004);
        EXPECT_EQ(object->node()->bitmapCacheMatrix(), nullptr);
    }
    object->setCacheAsBitmapMatrix(matrix(2, 0, 0, 2));
    // Null is a plain way to remove the matrix and raises no error.
    object->setCacheAsBitmapMatrix(nullptr);
    EXPECT_EQ(object->getCacheAsBitmapMatrix(), nullptr);
}

TEST_F(DisplayNativesTest, MasksPointsAndMetaData)
{
    DisplayObjectObject* masked = shape();
    DisplayObjectObject* mask = shape();
    masked->setMask(mask);
    EXPECT_EQ(masked->getMask(), mask);
    // The relation is read from the masked side only.
    EXPECT_EQ(mask->getMask(), nullptr) << "a mask masks, it has no mask";
    masked->setMask(nullptr);
    EXPECT_EQ(masked->getMask(), nullptr);

    ContainerObject* parent = sprite();
    ContainerObject* child = sprite();
    parent->addChild(child);
    parent->setX(5);
    child->setX(10);
    ScriptObject* local = atomPointer<ScriptObject>(toplevel->newPoint(1, 2));
    // The offsets of the ancestors add up: 1 + 10 from the child + 5 from the parent = 16, while y
    // has no offset and stays 2.
    platformlib::PointSlotsAccess<> global(child->localToGlobal(local));
    EXPECT_EQ(global.x(), 16);
    EXPECT_EQ(global.y(), 2);
    platformlib::PointSlotsAccess<> back(child->globalToLocal(child->localToGlobal(local)));
    EXPECT_EQ(back.x(), 1);
    EXPECT_EQ(raised([&] { child->localToGlobal(nullptr); }), 2007);

    EXPECT_TRUE(atomIsNullOrUndefined(child->getMetaData()));
    // Metadata must be an object; a plain number is refused with 2004.
    EXPECT_EQ(raised([&] { child->setMetaData(core()->intToAtom(3)); }), 2004);
    ScriptObject* data = parent; // any object
    child->setMetaData(data->toAtom());
    EXPECT_EQ(child->getMetaData(), data->toAtom());
    // A timeline placement's metadata reaches the object made for it.
    SObject* placed = SObject::create(core()->gc(), nullptr);
    placed->setMetadata(data);
    // Must be set before the constructor runs: the next display object then binds to this node
    // instead of getting a new one, and finds the metadata already there.
    core()->setNodeBeingConstructed(placed);
    DisplayObjectObject* constructed = shape();
    EXPECT_EQ(constructed->node(), placed);
    EXPECT_EQ(constructed->getMetaData(), data->toAtom());
    // Undoes the node's link to the script object that the construction made.
    placed->setScriptObject(nullptr);
}

TEST_F(DisplayNativesTest, StageAndRootOfANode)
{
    ContainerObject* object = sprite();
    // Off the display list both stage and root are null, not an error.
    EXPECT_EQ(object->getStage(), nullptr);
    EXPECT_EQ(object->getRoot(), nullptr);
    auto* stage = dynamic_cast<ContainerObject*>(DisplayObjectObject::of(core()->stage()));
    ASSERT_NE(stage, nullptr);
    stage->addChild(object);
    EXPECT_EQ(object->getStage(), core()->stage());
    stage->removeChild(object);
}

TEST_F(DisplayNativesTest, ObjectsOfOtherContentAreOutOfReach)
{
    static const int kHere = 0;
    static const int kThere = 0;
    SecurityContext* here = SecurityContext::create(core()->gc(), &kHere, 10);
    // A second context of the same domain, to show that access goes by domain and not by the
    // identity of the context.
    SecurityContext* sameDomain = SecurityContext::create(core()->gc(), &kHere, 10);
    SecurityContext* there = SecurityContext::create(core()->gc(), &kThere, 10);
    DisplayObjectObject* object = nullptr;
    {
        // Made without a code context, the object starts with no owner, and each row below then
        // sets the owner it needs.
        CodeContextFrameGuard noCode(core(), nullptr);
        object = shape();
    }
    EXPECT_EQ(object->securityContext(), nullptr) << "made outside script code";
    const struct {
        SecurityContext* owner;
        SecurityContext* caller;
        bool reached;
    } cases[] = {
        { nullptr, nullptr, true },
        { here, nullptr, false },
        { here, here, true },
        { here, sameDomain, true },
        { here, there, false },
    };
    for (const auto& c : cases) {
        object->setSecurityContext(c.owner);
        EXPECT_EQ(object->accessibleTo(c.caller), c.reached);
    }
    object->setSecurityContext(nullptr);
}

// An event's path climbs through the display objects whose own security
// contexts and the target's reach each other, not by the code that made
// them: a parent made by the same code but taken over by other content
// ends the path below it.
TEST_F(DisplayNativesTest, ThePropagationPathFollowsEachObjectsOwnContext)
{
    static const int kThere = 0;
    SecurityContext* there = SecurityContext::create(core()->gc(), &kThere, 10);
    keep(there);
    ContainerObject* parent = sprite();
    ContainerObject* child = sprite();
    parent->addChild(child);
    // Both objects come from the same code, so any difference between the two rounds below can
    // only come from their security contexts.
    ASSERT_EQ(parent->getCodeContext(), child->getCodeContext());
    SecurityContext* own = child->securityContext();
    ASSERT_NE(own, nullptr);
    // The first round leaves the parent with the child's own context; the second hands it to other
    // content.
    for (SecurityContext* parentContext : { own, there }) {
        parent->setSecurityContext(parentContext);
        std::vector<SObject*> path;
        child->buildPropagationPath(path);
        // The path starts with the target itself and climbs, so the child comes first, and in the
        // second round it is the whole path.
        const std::vector<SObject*> expected = parentContext == own
            ? std::vector<SObject*> { child->node(), parent->node() }
            : std::vector<SObject*> { child->node() };
        EXPECT_EQ(path, expected) << (parentContext == own ? "the same content" : "other content");
    }
    // Gives the parent its first context back.
    parent->setSecurityContext(own);
}

} // namespace
} // namespace tvmplus::player_vm_test
