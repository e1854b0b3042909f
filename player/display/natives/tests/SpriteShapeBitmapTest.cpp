// player/display/natives/tests/SpriteShapeBitmapTest.cpp: the natives of
// Bitmap, Shape and Sprite, and the classes a timeline's bitmaps and morph
// shapes become.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gen/platform/PlatformBlock.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/BitmapNodeHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/LegacyDisplayProperties.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/display/natives/ShapeObject.h"
#include "player/display/natives/SpriteDrag.h"
#include "player/display/natives/tests/DisplayObjectsFixture.h"
#include "player/input/MouseState.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/StreamSoundState.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/drawing/GraphicsNatives.h"
#include "render/software/raster/RasterEntry.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// What the drag natives asked for, in order.
class RecordingDragDriver final : public SpriteDragDriver {
public:
    void startDrag(SObject* node, bool lockCenter, const DragBounds& bounds) override
    {
        calls.push_back({ "start", node, -1, lockCenter, bounds });
    }
    void stopDrag() override { calls.push_back({ "stop", nullptr, -1, false, {} }); }
    void startTouchDrag(int32_t id, SObject* node, bool lockCenter, const DragBounds& bounds) override
    {
        calls.push_back({ "startTouch", node, id, lockCenter, bounds });
    }
    void stopTouchDrag(int32_t id) override { calls.push_back({ "stopTouch", nullptr, id, false, {} }); }

    struct Call {
        std::string what;
        SObject* node;
        int32_t touchPoint;
        bool lockCenter;
        DragBounds bounds;
    };
    std::vector<Call> calls;
};

// CPU surfaces only: a bitmap data's pixels.
class CpuSurfaces final : public ViewClient {
public:
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override
    {
        if (!(flags & PixelSurface::kCpuAccessible))
            return nullptr;
        return new MemoryPixelSurface(this, nullptr, width, height, uint32_t(format), flags);
    }
};

class SpriteShapeBitmapTest : public DisplayObjectsFixture {
protected:
    ~SpriteShapeBitmapTest() override { setSpriteDragDriver(nullptr); }

    BitmapObject* bitmap() { return make<BitmapObject>(classes::Bitmap); }
    // A node of a character of kind that movie defines at id, with no
    // script object yet.
    SObject* timelineNode(uint16_t id, int32_t kind, const char* name = nullptr)
    {
        CharacterDefinition* character = movie.defineCharacter(id, kind);
        SObject* node = SObject::create(core()->gc(), character);
        node->addFlags(SObject::kVisible);
        if (name) {
            ScriptAtom atom;
            atom.setString(player(), name, 43);
            node->setName(atom);
        }
        return node;
    }
    ScriptObject* rectangle(double x, double y, double width, double height)
    {
        return atomPointer<ScriptObject>(toplevel->newRectangleFromBounds({ x, y, x + width, y + height }));
    }
};

TEST_F(SpriteShapeBitmapTest, ANewBitmapShowsAnEmptyBitmapOfItsOwn)
{
    BitmapObject* object = bitmap();
    SObject* node = object->node();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->scriptObject(), object);
    EXPECT_EQ(node->characterType(), CharacterDefinition::kBitmapShape);
    EXPECT_EQ(node->bounds, (SRECT { 0, 0, 0, 0 }));
    EXPECT_EQ(node->character()->bounds, (SRECT { 0, 0, 0, 0 }));
    ASSERT_NE(object->bitmapCore(), nullptr);
    EXPECT_EQ(object->bitmapCore()->getWidth(), 0);
    EXPECT_TRUE(atomIsNullOrUndefined(object->getBitmapData()));
    EXPECT_EQ(textOf(object->getPixelSnapping()), "auto");
    EXPECT_FALSE(object->getSmoothing());
    // A Bitmap is no BitmapData.
    EXPECT_EQ(raised([&] { object->setBitmapData(bitmap()->toAtom()); }), 2015);
    EXPECT_EQ(object->node(), node);
}

TEST_F(SpriteShapeBitmapTest, CharacterBoundsFollowTheBitmapSize)
{
    const struct {
        int32_t width, height;
        SRECT bounds;
    } cases[] = {
        { 100, 0, { 0, 2000, 0, 0 } },
        { -5, 10, { -100, 0, 0, 200 } },
        { 3, -1, { 0, 60, -20, 0 } },
        { 2000000000, 1, { 0, INT32_MAX, 0, 20 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BitmapObject::boundsForBitmapSize(c.width, c.height), c.bounds)
            << c.width << "x" << c.height;

    // A shown Bitmap given another bitmap: new bounds, snapping and
    // smoothing back to their defaults.
    BitmapObject* object = bitmap();
    object->setPixelSnapping(str("never"));
    object->setSmoothing(true);
    SBitmapCore core;
    core.setupWithoutPixels(SBitmapCore::kFormat32, 100, 0);
    object->showBitmap(&core, nullptr);
    EXPECT_EQ(object->node()->bounds, (SRECT { 0, 2000, 0, 0 }));
    EXPECT_EQ(object->node()->character()->edgeBounds, (SRECT { 0, 2000, 0, 0 }));
    EXPECT_TRUE(object->node()->hasFlag(SObject::kContentChanged));
    EXPECT_EQ(textOf(object->getPixelSnapping()), "auto");
    EXPECT_FALSE(object->getSmoothing());
    object->showBitmap(nullptr, nullptr);
}

// The BitmapData a Bitmap shows is counted by it, so a reap never frees it
// while it is shown; showing another lets it go.
TEST_F(SpriteShapeBitmapTest, TheShownHolderIsCountedWhileShown)
{
    BitmapObject* object = bitmap();
    ScriptObject* holder = bitmap();
    const uint32_t before = holder->refCount();
    SBitmapCore core;
    core.setupWithoutPixels(SBitmapCore::kFormat32, 4, 4);
    object->showBitmap(&core, holder);
    EXPECT_EQ(holder->refCount(), before + 1);
    object->showBitmap(nullptr, nullptr);
    EXPECT_EQ(holder->refCount(), before);
}

TEST_F(SpriteShapeBitmapTest, PixelSnappingTakesExactlyItsThreeNames)
{
    BitmapObject* object = bitmap();
    for (const char* name : { "never", "always", "auto" }) {
        object->setPixelSnapping(str(name));
        EXPECT_EQ(textOf(object->getPixelSnapping()), name);
    }
    EXPECT_EQ(raised([&] { object->setPixelSnapping(str("AUTO")); }), 2008);
    EXPECT_EQ(raised([&] { object->setPixelSnapping(nullptr); }), 2007);
    EXPECT_EQ(textOf(object->getPixelSnapping()), "auto");
    // An unchanged mode leaves the node alone.
    object->node()->clearFlags(SObject::kContentChanged);
    object->setPixelSnapping(str("auto"));
    EXPECT_FALSE(object->node()->hasFlag(SObject::kContentChanged));
    object->setPixelSnapping(str("always"));
    EXPECT_TRUE(object->node()->hasFlag(SObject::kContentChanged));

    // The constructor's arguments, as script passes them.
    Atom argv[4] = { 0, kNullObjectAtom, str("never")->toAtom(), kTrueAtom };
    BitmapObject* made = make<BitmapObject>(classes::Bitmap, 3, argv);
    EXPECT_EQ(textOf(made->getPixelSnapping()), "never");
    EXPECT_TRUE(made->getSmoothing());
}

TEST_F(SpriteShapeBitmapTest, ATimelineBindsOnlyBitmapCharactersToBitmaps)
{
    SObject* shapeNode = timelineNode(40, CharacterDefinition::kShape);
    core()->setNodeBeingConstructed(shapeNode);
    EXPECT_EQ(raised([&] { make<BitmapObject>(classes::Bitmap); }), 2079);
    core()->clearNodeBeingConstructed();
    EXPECT_EQ(shapeNode->scriptObject(), nullptr);

    // Without a class of their own, bitmaps and morph shapes become their
    // display classes.
    SObject* bitmapNode = timelineNode(41, CharacterDefinition::kBitmapShape);
    CharacterDefinition* shared = bitmapNode->character();
    shared->bounds = SRECT { 0, 400, 0, 200 };
    ScriptObject* shown = core()->constructTimelineObject(bitmapNode, false);
    auto* asBitmap = dynamic_cast<BitmapObject*>(shown);
    ASSERT_NE(asBitmap, nullptr);
    EXPECT_EQ(asBitmap->node(), bitmapNode);
    EXPECT_EQ(shared->bounds, (SRECT { 0, 400, 0, 200 })) << "construction keeps the timeline's bitmap";
    // Another bitmap: the node's own copy follows it, the movie's
    // character (shared by every instance) stays.
    SBitmapCore core10;
    core10.setupWithoutPixels(SBitmapCore::kFormat32, 10, 10);
    asBitmap->showBitmap(&core10, nullptr);
    EXPECT_NE(bitmapNode->character(), shared);
    EXPECT_EQ(bitmapNode->character()->bounds, (SRECT { 0, 200, 0, 200 }));
    EXPECT_EQ(shared->bounds, (SRECT { 0, 400, 0, 200 }));
    asBitmap->showBitmap(nullptr, nullptr);
    SObject* morphNode = timelineNode(42, CharacterDefinition::kMorphShape);
    ScriptObject* morph = core()->constructTimelineObject(morphNode, false);
    ASSERT_NE(morph, nullptr);
    EXPECT_TRUE(platformClass(classes::MorphShape)->isInstance(morph->toAtom()));
    for (SObject* node : { bitmapNode, morphNode })
        node->setScriptObject(nullptr);
}

// A timeline's bitmap shows its bitmap character's core, undecoded, and
// keeps a character of its own (it may outlive its movie), which shows the
// core rather than the movie's record.
TEST_F(SpriteShapeBitmapTest, ATimelineBitmapShowsItsCharactersCore)
{
    CharacterDefinition* picture = movie.defineCharacter(43, CharacterDefinition::kBitmap);
    picture->bitmapCore = std::make_shared<SBitmapCore>();
    picture->bitmapCore->setupWithoutPixels(SBitmapCore::kFormat32, 16, 8);
    SObject* node = timelineNode(44, CharacterDefinition::kBitmapShape);
    CharacterDefinition* shared = node->character();
    shared->bitmapFill = picture;
    shared->bounds = SRECT { 0, 320, 0, 160 };
    shared->imageFormat = 16;
    auto* shown = dynamic_cast<BitmapObject*>(core()->constructTimelineObject(node, false));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->bitmapCore(), picture->bitmapCore.get());
    EXPECT_EQ(bitmapNodeSource(node).bitmap, picture->bitmapCore.get()) << "what the renderer draws";
    EXPECT_FALSE(picture->bitmapCore->hasBits()) << "nothing decoded";
    ASSERT_NE(node->character(), shared);
    EXPECT_EQ(node->character()->bitmapFill, nullptr);
    EXPECT_EQ(node->character()->bounds, shared->bounds);
    EXPECT_EQ(node->character()->imageFormat, 16);
    // Without bitmap characters' cores (no codecs) it shows nothing yet.
    SObject* bare = timelineNode(45, CharacterDefinition::kBitmapShape);
    auto* empty = dynamic_cast<BitmapObject*>(core()->constructTimelineObject(bare, false));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->bitmapCore(), nullptr);
    for (SObject* made : { node, bare })
        made->setScriptObject(nullptr);
}

TEST_F(SpriteShapeBitmapTest, DragsHandWholePixelBoundsToTheDriver)
{
    RecordingDragDriver driver;
    SpriteObject* object = make<SpriteObject>(classes::Sprite);
    // Without a driver the player drags the node, within the bounds in
    // twips of whole pixels.
    object->startDrag(false, rectangle(10.9, 0, 5.5, 0));
    EXPECT_TRUE(player()->mouse().dragging);
    EXPECT_EQ(player()->mouse().dragNode, object->node());
    EXPECT_EQ(player()->mouse().dragBounds.xmin, 200);
    EXPECT_EQ(player()->mouse().dragBounds.xmax, 320);
    object->stopDrag();
    EXPECT_FALSE(player()->mouse().dragging);
    EXPECT_EQ(object->getDropTarget(), nullptr);
    setSpriteDragDriver(&driver);
    object->startDrag(false, rectangle(10.9, 0, 5.5, 0));
    object->startDrag(true, nullptr);
    object->startTouchDrag(7, false, rectangle(-1.5, 2, 3, -4.75));
    object->stopTouchDrag(7);
    object->stopDrag();
    ASSERT_EQ(driver.calls.size(), 5u);
    const auto& constrained = driver.calls[0];
    EXPECT_EQ(constrained.node, object->node());
    EXPECT_TRUE(constrained.bounds.constrained);
    EXPECT_EQ(constrained.bounds.left, 10);
    EXPECT_EQ(constrained.bounds.right, 16);
    EXPECT_EQ(constrained.bounds.top, 0);
    EXPECT_EQ(constrained.bounds.bottom, 0);
    EXPECT_TRUE(driver.calls[1].lockCenter);
    EXPECT_FALSE(driver.calls[1].bounds.constrained);
    const auto& touch = driver.calls[2];
    EXPECT_EQ(touch.touchPoint, 7);
    EXPECT_EQ(touch.bounds.left, -1); // toward zero
    EXPECT_EQ(touch.bounds.right, 1);
    EXPECT_EQ(touch.bounds.bottom, -2);
    EXPECT_EQ(driver.calls[3].what, "stopTouch");
    EXPECT_EQ(driver.calls[4].what, "stop");
}

TEST_F(SpriteShapeBitmapTest, ButtonModeAndHitArea)
{
    SpriteObject* object = make<SpriteObject>(classes::Sprite);
    EXPECT_FALSE(object->getButtonMode());
    EXPECT_FALSE(object->defaultTabEnabled());
    object->setButtonMode(true);
    EXPECT_TRUE(object->getButtonMode());
    EXPECT_TRUE(object->defaultTabEnabled());
    EXPECT_TRUE(object->getUseHandCursor());
    // A TX3 sprite acts as a button by its button mode alone.
    ASSERT_NE(object->node()->thread(), nullptr);
    EXPECT_TRUE(object->node()->actsAsButton(player()));
    object->setButtonMode(false);
    EXPECT_FALSE(object->node()->actsAsButton(player()));
    SpriteObject* area = make<SpriteObject>(classes::Sprite);
    object->setHitArea(area);
    EXPECT_EQ(object->getHitArea(), area);
    object->setHitArea(nullptr);
    EXPECT_EQ(object->getHitArea(), nullptr);
}

// Without a tabEnabled of its own a sprite is tabbable exactly in button
// mode; changing the mode or the hit area makes the pointer find its
// targets afresh (the cached hit and the tracked button are forgotten),
// an unchanged mode keeps them.
TEST_F(SpriteShapeBitmapTest, ButtonModeAndHitAreaResetThePointersTargets)
{
    SpriteObject* object = make<SpriteObject>(classes::Sprite);
    EXPECT_FALSE(object->getTabEnabled());
    object->setButtonMode(true);
    EXPECT_TRUE(object->getTabEnabled());
    object->setTabEnabled(false);
    EXPECT_FALSE(object->getTabEnabled()) << "its own setting wins";

    DisplayList* list = player()->mainDisplayList();
    object->node()->setRenderTarget(list->rootTarget());
    const auto tracked = [&] {
        list->setTrackedButtonState(object->node(), 0, false);
        return list->trackedButton(0) == object->node();
    };
    const struct {
        const char* what;
        std::function<void()> change;
        bool resets;
    } changes[] = {
        { "the same mode", [&] { object->setButtonMode(true); }, false },
        { "another mode", [&] { object->setButtonMode(false); }, true },
        { "a hit area", [&] { object->setHitArea(make<SpriteObject>(classes::Sprite)); }, true },
        { "no hit area", [&] { object->setHitArea(nullptr); }, true },
    };
    for (const auto& c : changes) {
        ASSERT_TRUE(tracked()) << c.what;
        c.change();
        EXPECT_EQ(list->trackedButton(0) == nullptr, c.resets) << c.what;
    }
    list->resetMouseTracking();
    object->node()->setRenderTarget(nullptr);
}

// Moving a sprite takes the focus rectangle of the focused node inside it
// along; a rectangle not shown stays empty.
TEST_F(SpriteShapeBitmapTest, MovingASpriteMovesTheFocusRectangleInside)
{
    SpriteObject* object = make<SpriteObject>(classes::Sprite);
    SObject* node = object->node();
    node->bounds = SRECT { 0, 200, 0, 200 };
    DisplayList* list = player()->mainDisplayList();
    node->setRenderTarget(list->rootTarget());
    list->setFocus(node, false);
    object->setX(5);
    EXPECT_TRUE(list->focusRect.isEmpty()) << "no rectangle shown, none made";
    list->focusRect = list->surfaceBounds(node);
    object->setX(10);
    object->setY(20);
    EXPECT_EQ(list->focusRect, list->surfaceBounds(node));
    EXPECT_EQ(list->focusRect.xmin, 200);
    EXPECT_EQ(list->focusRect.ymin, 400);
    list->setFocus(nullptr, false);
    node->setRenderTarget(nullptr);
}

// Hiding a sprite takes the keyboard focus from the node inside it and
// clears its rectangle; hiding something else leaves the focus.
TEST_F(SpriteShapeBitmapTest, HidingASpriteTakesTheFocusFromInside)
{
    SpriteObject* outer = make<SpriteObject>(classes::Sprite);
    SpriteObject* inner = make<SpriteObject>(classes::Sprite);
    SpriteObject* other = make<SpriteObject>(classes::Sprite);
    outer->addChild(inner);
    DisplayList* list = player()->mainDisplayList();
    for (SpriteObject* object : { outer, inner, other }) {
        object->node()->bounds = SRECT { 0, 200, 0, 200 };
        object->node()->setRenderTarget(list->rootTarget());
    }
    list->setFocus(inner->node(), false);
    list->focusRect = list->surfaceBounds(inner->node());
    other->setVisible(false);
    EXPECT_EQ(list->focusNode(), inner->node());
    outer->setVisible(false);
    EXPECT_EQ(list->focusNode(), nullptr);
    EXPECT_TRUE(list->focusRect.isEmpty());
    for (SpriteObject* object : { outer, inner, other })
        object->node()->setRenderTarget(nullptr);
}

// useHandCursor is the node's legacy property, shared with the older
// script generation; writing it makes the pointer ask again.
TEST_F(SpriteShapeBitmapTest, UseHandCursorIsTheLegacyProperty)
{
    SpriteObject* object = make<SpriteObject>(classes::Sprite);
    EXPECT_TRUE(object->getUseHandCursor());
    MouseState& mouse = player()->mouse();
    mouse.handCursorNode = object->node();
    object->setUseHandCursor(false);
    EXPECT_EQ(mouse.handCursorNode, nullptr);
    EXPECT_FALSE(object->getUseHandCursor());
    EXPECT_EQ(readLegacyDisplayBoolean(player(), object->node(), LegacyDisplayProperty::UseHandCursor),
        LegacyBoolean::False);
    object->setUseHandCursor(true);
    EXPECT_TRUE(object->getUseHandCursor());
}

// A sprite's soundTransform is its timeline's stream transform, each
// sprite its own, handed out and taken in as copies.
TEST_F(SpriteShapeBitmapTest, SoundTransformIsTheTimelinesStreamTransform)
{
    SpriteObject* first = make<SpriteObject>(classes::Sprite);
    SpriteObject* second = make<SpriteObject>(classes::Sprite);
    EXPECT_EQ(hold(first->getSoundTransform())->getVolume(), 1);
    ClassClosure* type = platformClass(classes::SoundTransform);
    Atom argv[2] = { type->toAtom(), core()->doubleToAtom(0.5) };
    auto* half = hold(atomPointer<SoundTransformObject>(type->construct(1, argv)));
    half->setLeftToRight(0.25);
    first->setSoundTransform(half);
    half->setVolume(0);
    SoundTransformObject* seen = hold(first->getSoundTransform());
    EXPECT_NE(seen, half);
    EXPECT_EQ(seen->getVolume(), 0.5) << "the value set was copied";
    EXPECT_EQ(seen->getLeftToRight(), 0.25);
    ASSERT_NE(first->node()->thread()->soundStreamState(), nullptr);
    EXPECT_EQ(first->node()->thread()->soundStreamState()->transform.volume, 50);
    EXPECT_EQ(hold(second->getSoundTransform())->getVolume(), 1) << "each sprite its own";

    std::string message;
    EXPECT_EQ(raised([&] { first->setSoundTransform(nullptr); }, &message), 2007);
    EXPECT_NE(message.find("soundTransform"), std::string::npos) << message;
}

TEST_F(SpriteShapeBitmapTest, ConstructChildrenNamesOnlyRealInstanceNames)
{
    MovieClipObject* clip = make<MovieClipObject>(classes::MovieClip);
    EXPECT_TRUE(clip->childrenConstructed()); // the constructor ran it
    SObject* named = timelineNode(50, CharacterDefinition::kShape, "wheel");
    SObject* generated = timelineNode(51, CharacterDefinition::kShape, "instance3");
    generated->autoNamed = true;
    SObject* unnamed = timelineNode(52, CharacterDefinition::kShape);
    SObject* bound = timelineNode(53, CharacterDefinition::kShape, "kept");
    DisplayObjectObject* existing = make(classes::Shape);
    SObject* existingNode = existing->node();
    for (SObject* child : { named, generated, unnamed, bound })
        clip->node()->appendChild(child);
    bound->setScriptObject(existing);
    clip->node()->invalidateChildList();

    clip->constructChildren();
    for (SObject* child : { named, generated, unnamed })
        EXPECT_NE(child->scriptObject(), nullptr);
    EXPECT_EQ(bound->scriptObject(), existing);
    EXPECT_EQ(toplevel->getPublicProperty(clip->toAtom(), str("wheel")), named->scriptObject()->toAtom());
    EXPECT_TRUE(atomIsNullOrUndefined(toplevel->getPublicProperty(clip->toAtom(), str("instance3"))));
    EXPECT_TRUE(atomIsNullOrUndefined(toplevel->getPublicProperty(clip->toAtom(), str("kept"))));
    for (SObject* child : { named, generated, unnamed, bound })
        child->setScriptObject(nullptr);
    existingNode->setScriptObject(existing);
}

TEST_F(SpriteShapeBitmapTest, ShapesShowTheirMoviesPlaceholderShape)
{
    EXPECT_EQ(movie.character(ShapeObject::kPlaceholderShapeId), nullptr);
    ShapeObject* first = make<ShapeObject>(classes::Shape);
    ShapeObject* second = make<ShapeObject>(classes::Shape);
    CharacterDefinition* placeholder = movie.character(ShapeObject::kPlaceholderShapeId);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->kind, CharacterDefinition::kShape);
    for (ShapeObject* shape : { first, second }) {
        ASSERT_NE(shape->node(), nullptr);
        EXPECT_EQ(shape->node()->character(), placeholder);
        EXPECT_TRUE(shape->node()->hasFlag(SObject::kScriptCreated));
    }
}

TEST_F(SpriteShapeBitmapTest, AMovieThatTookThePlaceholderIdIsRefused)
{
    movie.defineCharacter(ShapeObject::kPlaceholderShapeId, CharacterDefinition::kSprite);
    EXPECT_EQ(raised([&] { make<ShapeObject>(classes::Shape); }), 2136);
    EXPECT_TRUE(player()->abortFlag());
    player()->setAbortFlag(false);
    // The movie's own character is left as it defined it.
    EXPECT_EQ(movie.character(ShapeObject::kPlaceholderShapeId)->kind, CharacterDefinition::kSprite);
}

// A display object and its node hold each other; the pair goes at a
// collection once nothing else reaches it, and stays while it is placed
// under a held parent or held itself. A child removed and held keeps its
// position and is placed again as it was.
TEST_F(SpriteShapeBitmapTest, DroppedClipsGoAndPlacedOrHeldOnesStay)
{
    SpriteObject* parent = make<SpriteObject>(classes::Sprite);
    SpriteObject* removed = make<SpriteObject>(classes::Sprite);
    removed->setX(12);
    ASSERT_EQ(
        player()->insertChild(removed->node(), parent->node(), 0, false), CorePlayer::ChildStatus::Done);
    ASSERT_EQ(player()->removeChild(removed->node(), false), CorePlayer::ChildStatus::Done);
    // Objects and nodes reached only through these weak references: the
    // dropped ones, then one placed under the parent and nothing else.
    constexpr int kDropped = 8;
    VHgc::GCWeakRef* refs[2 * kDropped + 2] = {};
    VHgc::GCRoot root(core()->gc(), refs, sizeof refs);
    for (int i = 0; i <= kDropped; ++i) {
        ClassClosure* type = platformClass(i % 2 ? classes::MovieClip : classes::Sprite);
        Atom argv[1] = { type->toAtom() };
        auto* object = DisplayObjectObject::of(atomPointer<ScriptObject>(type->construct(0, argv)));
        ASSERT_NE(object, nullptr);
        if (i == kDropped) {
            ASSERT_EQ(player()->insertChild(object->node(), parent->node(), 0, false),
                CorePlayer::ChildStatus::Done);
        }
        refs[2 * i] = VHgc::GC::getWeakRef(object);
        refs[2 * i + 1] = VHgc::GC::getWeakRef(object->node());
    }
    core()->gc()->collect(false, true); // no stack scan: only the roots keep anything
    for (int i = 0; i < 2 * kDropped; ++i)
        EXPECT_EQ(refs[i]->peek(), nullptr) << "dropped " << (i % 2 ? "node " : "object ") << i / 2;
    auto* placed = static_cast<DisplayObjectObject*>(const_cast<void*>(refs[2 * kDropped]->peek()));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(refs[2 * kDropped + 1]->peek(), placed->node());
    EXPECT_EQ(placed->node()->scriptObject(), placed);
    EXPECT_EQ(placed->node()->parent(), parent->node());
    // The held one, placed again, is the same pair at the same position.
    ASSERT_NE(removed->node(), nullptr);
    EXPECT_EQ(removed->node()->scriptObject(), removed);
    ASSERT_EQ(
        player()->insertChild(removed->node(), parent->node(), 0, false), CorePlayer::ChildStatus::Done);
    EXPECT_EQ(removed->getX(), 12);
}

// A clip made by script has a timeline of its own from the start. When the
// clip is dropped, drawn into a bitmap or not, its timeline goes with its
// node: the player's registry and list of timelines do not grow with clips
// made and let go. One placed under a held parent, and one held, keep theirs.
TEST_F(SpriteShapeBitmapTest, DroppedClipsTimelinesGoWithThem)
{
    installSoftwareRaster();
    player()->mainDisplayList()->view().setClient(std::make_unique<CpuSurfaces>());
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    SpriteObject* parent = make<SpriteObject>(classes::Sprite);
    Atom size[3] = { 0, core()->intToAtom(8), core()->intToAtom(8) };
    ScriptObject* canvas = make<ScriptObject>(classes::BitmapData, 2, size);
    auto* draw = hold(atomPointer<ScriptObject>(toplevel->getPublicProperty(canvas->toAtom(), str("draw"))));
    ASSERT_NE(draw, nullptr);
    struct Case {
        const char* what;
        int32_t classNumber;
        bool drawn;
        bool placed;
        bool held;
    };
    const Case cases[] = {
        { "sprite dropped", classes::Sprite, false, false, false },
        { "clip dropped", classes::MovieClip, false, false, false },
        { "sprite drawn and dropped", classes::Sprite, true, false, false },
        { "clip drawn and dropped", classes::MovieClip, true, false, false },
        { "clip drawn and placed", classes::MovieClip, true, true, false },
        { "clip drawn and held", classes::MovieClip, true, false, true },
    };
    constexpr int kRounds = 16;
    core()->gc()->collect(false, true);
    player()->reapRetiredTimelines();
    int32_t threadsKept = 0;
    const size_t timelinesBefore = player()->placedTimelineCount();
    VHgc::GCWeakRef* refs[std::size(cases)] = {};
    VHgc::GCRoot root(core()->gc(), refs, sizeof refs);
    for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            if (round > 0 && (c.placed || c.held))
                continue;
            ClassClosure* type = platformClass(c.classNumber);
            Atom argv[1] = { type->toAtom() };
            auto* object = DisplayObjectObject::of(atomPointer<ScriptObject>(type->construct(0, argv)));
            ASSERT_NE(object, nullptr) << c.what;
            ASSERT_NE(object->node()->thread(), nullptr) << c.what;
            EXPECT_EQ(object->node()->thread()->rootObject(), object->node()) << c.what;
            if (c.drawn) {
                graphics::beginFill(object->node(), 0xFF0000, 1);
                graphics::drawRect(object->node(), 1, 1, 4, 4);
                graphics::endFill(object->node());
                Atom args[2] = { canvas->toAtom(), object->toAtom() };
                ASSERT_EQ(raised([&] { draw->call(1, args); }), 0) << c.what;
            }
            if (c.placed) {
                ASSERT_EQ(player()->insertChild(object->node(), parent->node(), 0, false),
                    CorePlayer::ChildStatus::Done);
            }
            if (c.held)
                hold(object);
            refs[i] = VHgc::GC::getWeakRef(object);
        }
        core()->gc()->collect(false, true); // no stack scan: only the roots keep anything
        player()->reapRetiredTimelines();
        for (size_t i = 0; i < std::size(cases); ++i) {
            if (!cases[i].placed && !cases[i].held) {
                EXPECT_EQ(refs[i]->peek(), nullptr) << cases[i].what << ", round " << round;
            }
        }
        // The frame driver's registry holds no timeline of a placeholder
        // sprite, which never advances; it must not grow either.
        if (round == 0)
            threadsKept = player()->threadRegistry().threadCount();
        EXPECT_EQ(player()->threadRegistry().threadCount(), threadsKept) << "round " << round;
        EXPECT_EQ(player()->placedTimelineCount(), timelinesBefore + 2) << "round " << round;
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (!cases[i].placed && !cases[i].held)
            continue;
        auto* object = static_cast<DisplayObjectObject*>(const_cast<void*>(refs[i]->peek()));
        ASSERT_NE(object, nullptr) << cases[i].what;
        ASSERT_NE(object->node()->thread(), nullptr) << cases[i].what;
        EXPECT_EQ(object->node()->thread()->rootObject(), object->node()) << cases[i].what;
        EXPECT_FALSE(object->node()->thread()->isDestroyed()) << cases[i].what;
    }
}

// A child a timeline of newer content places is queued for construction
// only under a parent whose object asks for it: a Sprite, whose
// constructor made its own children's objects, and not a Shape.
TEST_F(SpriteShapeBitmapTest, PlacedChildrenAreQueuedOnlyWhereTheParentAsks)
{
    movie.setTX3(true);
    SpriteObject* sprite = make<SpriteObject>(classes::Sprite);
    DisplayObjectObject* shape = make(classes::Shape);
    EXPECT_TRUE(sprite->childrenConstructed());
    int32_t id = 50;
    for (DisplayObjectObject* parent : std::initializer_list<DisplayObjectObject*> { sprite, shape }) {
        SObject* child = timelineNode(uint16_t(id++), CharacterDefinition::kShape);
        parent->node()->appendChild(child);
        player()->initPlacedNode(child);
        EXPECT_EQ(child->hasFlag(SObject::kConstructionPending), parent == sprite)
            << (parent == sprite ? "under the sprite" : "under the shape");
        core()->executeQueuedActions();
        EXPECT_EQ(child->scriptObject() != nullptr, parent == sprite);
        parent->node()->removeChild(child);
        child->setScriptObject(nullptr);
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
