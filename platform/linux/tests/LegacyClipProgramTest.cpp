// platform/linux/tests/LegacyClipProgramTest.cpp: the legacy MovieClip
// methods and drawing end to end. Only legacy bytecode would call them, so
// a session on the main program's set-up calls them the way that code
// would: through TXnative of the legacy global object, with a version-8
// movie loaded. Clips are made, attached, moved between depths, measured
// and hit-tested; a drawn clip and an attached bitmap paint as their whole
// repaint does.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/PlatformBlock.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/GraphicsObject.h"
#include "player/display/natives/SpriteObject.h"
#include "player/display/natives/StageObject.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Named, so that the unity build keeps these helpers apart from others'.
namespace legacyclipprogram {

constexpr uint32_t kMovieClip = kNativeClassMovieClip;
constexpr uint32_t kDrawing = kNativeClassDrawing;

enum : uint32_t {
    kAttachSymbol = 0,
    kSwapDepths = 1,
    kLocalToGlobal = 2,
    kHitTest = 4,
    kGetBounds = 5,
    kGetDepth = 10,
    kDuplicate = 18,
    kRemove = 19,
    kNextHighestDepth = 22,
    kInstanceAtDepth = 23,
    kAttachBitmap = 25,
    kCreateEmpty = 0,
    kBeginFill = 1,
    kBeginGradientFill = 2,
    kMoveTo = 3,
    kLineTo = 4,
    kLineStyle = 6,
    kEndFill = 7,
};

class LegacyClipProgramTest : public ::testing::Test {
protected:
    CorePlayer* player() { return m_session->player(); }
    LegacyScriptObject* global() { return player()->getGlobalObject(true); }
    ScriptAtom member(LegacyScriptObject* object, const char* name)
    {
        LegacyMemberRecord* record = object->findMemberByName(name);
        return record ? record->value.resolved() : ScriptAtom::undefined();
    }
    ScriptAtom number(double value) { return player()->newNumberAtom(value); }
    ScriptAtom text(const char* value)
    {
        ScriptAtom out;
        out.setString(player(), value, 10);
        return out;
    }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }
    // function on receiver, called from the root timeline's code.
    ScriptAtom call(ScriptAtom function, std::vector<ScriptAtom> arguments, LegacyScriptObject* receiver)
    {
        EXPECT_TRUE(function.isObject());
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        player()->callFunctionAndRun(receiver, root(), ScriptAtom::undefined(), int32_t(arguments.size()),
            false, function.objectValue(), 0, 0);
        return stack.pop();
    }
    // clip.method(arguments...) of a class number and method id, the method
    // made by TXnative(class, id) as legacy code makes it.
    ScriptAtom on(
        ScriptThread* clip, uint32_t classNumber, uint32_t id, std::vector<ScriptAtom> arguments = {})
    {
        const ScriptAtom function
            = call(member(global(), "TXnative"), { number(classNumber), number(id) }, nullptr);
        return call(function, std::move(arguments), player()->clipObject(clip));
    }
    ScriptPlayer* root() { return player()->rootMovie(); }
    // A new empty clip of parent at a script depth; null when refused.
    ScriptThread* emptyClip(ScriptThread* parent, const char* name, double depth)
    {
        const ScriptAtom made = on(parent, kDrawing, kCreateEmpty, { text(name), number(depth) });
        return made.typeCode() == kAtomTypeClip ? made.toScriptThread() : nullptr;
    }
    // A filled square of side pixels at (x, y) of the clip's space.
    void square(ScriptThread* clip, double x, double y, double side, double colour)
    {
        on(clip, kDrawing, kBeginFill, { number(colour) });
        on(clip, kDrawing, kMoveTo, { number(x), number(y) });
        on(clip, kDrawing, kLineTo, { number(x + side), number(y) });
        on(clip, kDrawing, kLineTo, { number(x + side), number(y + side) });
        on(clip, kDrawing, kLineTo, { number(x), number(y + side) });
        on(clip, kDrawing, kLineTo, { number(x), number(y) });
        on(clip, kDrawing, kEndFill);
    }
    LegacyScriptObject* object(std::vector<std::pair<const char*, ScriptAtom>> members)
    {
        LegacyScriptObject* made = player()->newLegacyObject(0);
        for (auto& [name, value] : members)
            made->setMemberByName(name, value, 0);
        return made;
    }
    std::vector<double> boundsOf(ScriptAtom value)
    {
        std::vector<double> out;
        if (!value.isObject())
            return out;
        for (const char* name : { "xMin", "xMax", "yMin", "yMax" })
            out.push_back(numberOf(member(value.objectValue(), name)));
        return out;
    }
    // The red square with its outline and the box gradient below it, as
    // legacy code draws them on an empty clip.
    void drawLegacy(ScriptThread* drawn)
    {
        on(drawn, kDrawing, kLineStyle, { number(2), number(0x000000), number(100) });
        on(drawn, kDrawing, kBeginFill, { number(0xFF0000), number(50) });
        on(drawn, kDrawing, kMoveTo, { number(100), number(10) });
        on(drawn, kDrawing, kLineTo, { number(150), number(10) });
        on(drawn, kDrawing, kLineTo, { number(150), number(40) });
        on(drawn, kDrawing, kLineTo, { number(100), number(40) });
        on(drawn, kDrawing, kLineTo, { number(100), number(10) });
        on(drawn, kDrawing, kEndFill);
        auto list = [&](std::initializer_list<double> values) {
            LegacyScriptObject* made = player()->newArray(uint32_t(values.size()));
            for (double v : values)
                made->push(number(v), 0);
            return ScriptAtom::object(made);
        };
        LegacyScriptObject* box = object({ { "matrixType", text("box") }, { "x", number(100) },
            { "y", number(60) }, { "w", number(50) }, { "h", number(40) }, { "r", number(0) } });
        on(drawn, kDrawing, kBeginGradientFill,
            { text("linear"), list({ 0x0000FF, 0x00FF00 }), list({ 100, 100 }), list({ 0, 255 }),
                ScriptAtom::object(box) });
        on(drawn, kDrawing, kMoveTo, { number(100), number(60) });
        on(drawn, kDrawing, kLineTo, { number(150), number(60) });
        on(drawn, kDrawing, kLineTo, { number(150), number(100) });
        on(drawn, kDrawing, kLineTo, { number(100), number(100) });
        on(drawn, kDrawing, kLineTo, { number(100), number(60) });
        on(drawn, kDrawing, kEndFill);
    }
    // The next frames, each painted as its whole repaint; the last image.
    std::vector<uint32_t> playAndCheckRepaints(int frames)
    {
        std::vector<uint32_t> painted;
        for (int frame = 0; frame < frames; ++frame) {
            SCOPED_TRACE(frame);
            m_session->runFrame();
            std::vector<uint32_t> whole;
            EXPECT_TRUE(m_session->paintWholeBeside(whole)) << m_session->error();
            painted = m_session->layer().presentedImage();
            EXPECT_EQ(whole.size(), painted.size());
            size_t differing = 0;
            for (size_t i = 0; i < whole.size() && i < painted.size(); ++i)
                differing += (whole[i] & 0xFFFFFFu) != (painted[i] & 0xFFFFFFu);
            EXPECT_EQ(differing, 0u);
        }
        return painted;
    }
    uint32_t pixel(const std::vector<uint32_t>& image, int32_t x, int32_t y)
    {
        const size_t at = size_t(y) * size_t(m_session->stageWidth()) + size_t(x);
        return at < image.size() ? image[at] & 0xFFFFFFu : 0xDEADu;
    }

    void SetUp() override
    {
        m_session = std::make_unique<HostSession>();
        ASSERT_TRUE(m_session->open(VH_LEGACY_TINT_MOVIE, nullptr)) << m_session->error();
        m_session->runFrame();
        ASSERT_EQ(root()->version(), 8);
    }
    void TearDown() override { m_session.reset(); }

    std::unique_ptr<HostSession> m_session;
};

TEST_F(LegacyClipProgramTest, DepthsCreationAndRemoval)
{
    // Script depth 0 is internal depth 16384; past 2130690044 is refused.
    ScriptThread* a = emptyClip(root(), "a", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rootObject()->depth, 16384);
    EXPECT_EQ(numberOf(on(a, kMovieClip, kGetDepth)), 0);
    EXPECT_EQ(emptyClip(root(), "far", 2130690045), nullptr);
    EXPECT_NE(emptyClip(root(), "deepest", 2130690044), nullptr);
    // A free depth by number; past the deepest script depth nothing moves.
    on(a, kMovieClip, kSwapDepths, { number(7) });
    EXPECT_EQ(numberOf(on(a, kMovieClip, kGetDepth)), 7);
    on(a, kMovieClip, kSwapDepths, { number(2130690045) });
    EXPECT_EQ(numberOf(on(a, kMovieClip, kGetDepth)), 7);
    on(a, kMovieClip, kSwapDepths, { number(0) });

    // The next highest depth: 0 without children, one past the deepest.
    EXPECT_EQ(numberOf(on(a, kMovieClip, kNextHighestDepth)), 0);
    ScriptThread* child = emptyClip(a, "child", 5);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(numberOf(on(a, kMovieClip, kNextHighestDepth)), 6);
    const ScriptAtom found = on(a, kMovieClip, kInstanceAtDepth, { number(5) });
    ASSERT_EQ(found.typeCode(), kAtomTypeClip);
    EXPECT_EQ(found.toScriptThread(), child);

    // attachMovie of a symbol the movie does not export places nothing; an
    // exported one is placed named, with its init object's members, and
    // duplicated at another depth. Below -16384 is refused outside version-5
    // code.
    EXPECT_TRUE(
        on(root(), kMovieClip, kAttachSymbol, { text("missing"), text("m"), number(3) }).isUndefined());
    root()->exportCharacter("square", root()->character(10));
    LegacyScriptObject* init = object({ { "label", text("made") } });
    EXPECT_TRUE(
        on(root(), kMovieClip, kAttachSymbol, { text("square"), text("low"), number(-16385) }).isUndefined());
    const ScriptAtom attached = on(root(), kMovieClip, kAttachSymbol,
        { text("square"), text("sq"), number(3), ScriptAtom::object(init) });
    ASSERT_EQ(attached.typeCode(), kAtomTypeClip);
    ScriptThread* sq = attached.toScriptThread();
    EXPECT_EQ(sq->rootObject()->depth, 16384 + 3);
    EXPECT_EQ(std::string(sq->rootObject()->name().stringValue()->utf8()), "sq");
    LegacyScriptObject* sqObject = player()->clipObject(sq);
    ASSERT_NE(sqObject, nullptr);
    char* label = player()->valueToNewCString(member(sqObject, "label"));
    EXPECT_STREQ(label, "made");
    VHgc::systemFree(label);
    const ScriptAtom copy = on(sq, kMovieClip, kDuplicate, { text("sq2"), number(4) });
    ASSERT_EQ(copy.typeCode(), kAtomTypeClip);
    EXPECT_EQ(copy.toScriptThread()->rootObject()->depth, 16384 + 4);

    // The timeline's clip (script depth -16382) stays; a clip at 1048576
    // stays in a version-8 movie and goes in a version-9 one.
    SObject* tinted = nullptr;
    for (SObject* node = root()->rootObject()->firstChild(); node; node = node->nextSibling())
        if (node->depth == 2)
            tinted = node;
    ASSERT_NE(tinted, nullptr);
    on(tinted->thread(), kMovieClip, kRemove);
    EXPECT_EQ(tinted->parent(), root()->rootObject());
    ScriptThread* high = emptyClip(root(), "high", 1048576);
    ASSERT_NE(high, nullptr);
    SObject* highNode = high->rootObject();
    on(high, kMovieClip, kRemove);
    EXPECT_EQ(highNode->parent(), root()->rootObject());
    player()->setRootMovieVersion(9);
    root()->setVersion(9);
    on(high, kMovieClip, kRemove);
    EXPECT_NE(highNode->parent(), root()->rootObject());
    root()->setVersion(8);
    player()->setRootMovieVersion(8);
    on(child, kMovieClip, kRemove);
    EXPECT_EQ(numberOf(on(a, kMovieClip, kNextHighestDepth)), 0);
}

TEST_F(LegacyClipProgramTest, PointsHitsAndBounds)
{
    ScriptThread* left = emptyClip(root(), "left", 1);
    ScriptThread* right = emptyClip(root(), "right", 2);
    ASSERT_TRUE(left && right);
    square(left, 0, 0, 10, 0xFF0000);
    square(right, 10, 0, 10, 0x0000FF);
    // Clips whose bounds only touch at an edge hit each other.
    EXPECT_TRUE(player()->valueToBoolean(on(left, kMovieClip, kHitTest, { text("_root.right") })));
    ScriptThread* away = emptyClip(root(), "away", 3);
    square(away, 30, 30, 5, 0x00FF00);
    EXPECT_FALSE(player()->valueToBoolean(on(left, kMovieClip, kHitTest, { text("_root.away") })));
    // A point on the stage: inside the bounds, then on the shape.
    EXPECT_TRUE(player()->valueToBoolean(on(left, kMovieClip, kHitTest, { number(5), number(5) })));
    EXPECT_FALSE(player()->valueToBoolean(on(left, kMovieClip, kHitTest, { number(15), number(5) })));
    EXPECT_TRUE(player()->valueToBoolean(
        on(right, kMovieClip, kHitTest, { number(15), number(5), ScriptAtom::boolean(true) })));

    // Local to global moves a point by the clip's place; an "x" that is a
    // text leaves it as it was.
    SObject* node = left->rootObject();
    node->matrix.tx = 400;
    node->matrix.ty = 200;
    node->invalidate();
    LegacyScriptObject* p = object({ { "x", number(1) }, { "y", number(2) } });
    on(left, kMovieClip, kLocalToGlobal, { ScriptAtom::object(p) });
    EXPECT_EQ(numberOf(member(p, "x")), 21);
    EXPECT_EQ(numberOf(member(p, "y")), 12);
    LegacyScriptObject* q = object({ { "x", text("1") }, { "y", number(2) } });
    on(left, kMovieClip, kLocalToGlobal, { ScriptAtom::object(q) });
    EXPECT_EQ(numberOf(member(q, "y")), 2);

    // Bounds in the clip's own space, and in another clip's: the box of the
    // four corners, here of a clip scaled by 2 and turned a quarter.
    EXPECT_EQ(boundsOf(on(left, kMovieClip, kGetBounds)), (std::vector<double> { 0, 10, 0, 10 }));
    SObject* turned = away->rootObject();
    turned->matrix.setIdentity(player());
    turned->matrix.set(0, 0, 0.0, 2.0, -2.0, 0.0);
    turned->invalidate();
    // left's (0..10) at (20, 10) lies in away's space at x 5..10, y -15..-10.
    EXPECT_EQ(boundsOf(on(left, kMovieClip, kGetBounds, { text("_root.away") })),
        (std::vector<double> { 5, 10, -15, -10 }));
}

// createEmptyMovieClip, a half-transparent red fill, a box gradient and a
// line style on it, a bitmap attached beside and the two clips' depths
// swapped: each frame paints as its whole repaint.
TEST_F(LegacyClipProgramTest, DrawnClipsAndAnAttachedBitmapPaintAsTheirWholeRepaint)
{
    ScriptThread* drawn = emptyClip(root(), "drawn", 10);
    ASSERT_NE(drawn, nullptr);
    drawLegacy(drawn);
    playAndCheckRepaints(2);

    // A green bitmap attached to a clip of its own over the red fill.
    ScriptThread* holder = emptyClip(root(), "holder", 11);
    ASSERT_NE(holder, nullptr);
    const ScriptAtom bitmapClass
        = call(member(global(), "TXconstructor"), { number(1100), number(0) }, nullptr);
    LegacyScriptObject* bitmap = player()->newLegacyObject(0);
    {
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (double v : { double(int32_t(0xFF00FF00)), 1.0, 20.0, 20.0 })
            stack.push(v == 1.0 ? ScriptAtom::boolean(false) : number(v));
        player()->callFunctionAndRun(
            bitmap, nullptr, ScriptAtom::undefined(), 4, true, bitmapClass.objectValue(), 0, 0);
        stack.pop();
    }
    bitmap->incrementRef();
    holder->rootObject()->matrix.tx = 110 * 20;
    holder->rootObject()->matrix.ty = 15 * 20;
    holder->rootObject()->invalidate();
    EXPECT_TRUE(on(holder, kMovieClip, kAttachBitmap,
        { ScriptAtom::object(bitmap), number(0), text("NEVER"), ScriptAtom::boolean(false) })
                    .isUndefined());
    SObject* shown = holder->rootObject()->firstChild();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->bitmapHolder(), nullptr);
    // Snapping names are compared exactly: "NEVER" is auto.
    EXPECT_EQ(shown->bitmapHolder()->pixelSnapping, 2);
    EXPECT_EQ(shown->depth, 16384);
    std::vector<uint32_t> frame = playAndCheckRepaints(2);
    // Half-transparent red over white; the green bitmap over it; the
    // gradient's blue end at its left edge.
    const uint32_t red = pixel(frame, 102, 35);
    EXPECT_EQ(red >> 16, 0xFFu);
    EXPECT_NEAR(double((red >> 8) & 0xFF), 128, 3);
    EXPECT_EQ(pixel(frame, 120, 25), 0x00FF00u);
    const uint32_t left = pixel(frame, 102, 80);
    EXPECT_GT(left & 0xFF, 0xC0u);

    // Swapped, the drawn clip comes above the bitmap.
    on(holder, kMovieClip, kSwapDepths, { text("_root.drawn") });
    EXPECT_EQ(numberOf(on(holder, kMovieClip, kGetDepth)), 10);
    EXPECT_EQ(numberOf(on(drawn, kMovieClip, kGetDepth)), 11);
    frame = playAndCheckRepaints(2);
    const uint32_t over = pixel(frame, 120, 25);
    EXPECT_NE(over, 0x00FF00u);
    EXPECT_GT((over >> 16) & 0xFF, 0x70u) << "the red fill blends over the green";
    bitmap->decrementRef();
}

// The same drawing made by newer script through Graphics on a Sprite over
// the same stage paints the same frame.
TEST_F(LegacyClipProgramTest, DrawingPaintsAsGraphicsOnASprite)
{
    ScriptThread* drawn = emptyClip(root(), "drawn", 10);
    ASSERT_NE(drawn, nullptr);
    drawLegacy(drawn);
    const std::vector<uint32_t> legacyFrame = playAndCheckRepaints(2);

    m_session.reset();
    m_session = std::make_unique<HostSession>();
    ASSERT_TRUE(m_session->open(VH_NEWER_TINT_MOVIE, nullptr)) << m_session->error();
    m_session->runFrame();
    using namespace tvmplus;
    ASSERT_NE(player()->vmBinding(), nullptr);
    PlayerTvmCore* core = PlayerTvmCore::of(player()->vmBinding()->vmCore());
    auto* stage = dynamic_cast<StageObject*>(core->stage());
    ASSERT_NE(stage, nullptr);
    auto* toplevel = static_cast<PlayerToplevel*>(stage->toplevel());
    CodeContextFrameGuard frame(core, toplevel->codeContext());
    auto* rootObject = dynamic_cast<ContainerObject*>(root()->rootObject()->scriptObject());
    ASSERT_NE(rootObject, nullptr);
    Atom none[1] = { kNullObjectAtom };
    auto* sprite = dynamic_cast<SpriteObject*>(
        atomPointer<ScriptObject>(toplevel->platformClass(platformlib::classes::Sprite)->construct(0, none)));
    ASSERT_NE(sprite, nullptr);
    auto* arrays = static_cast<ArrayClass*>(toplevel->builtinClass(builtinlib::classes::Array));
    auto list = [&](std::initializer_list<double> values) {
        ArrayObject* made = arrays->newArray();
        for (double v : values) {
            const Atom atom = core->doubleToAtom(v);
            made->push(&atom, 1);
        }
        return made;
    };
    GraphicsObject* graphics = sprite->getGraphics();
    graphics->lineStyle(2, 0x000000, 1, false, core->internStringLatin1("normal"), nullptr, nullptr, 3);
    graphics->beginFill(0xFF0000, 0.5);
    graphics->moveTo(100, 10);
    graphics->lineTo(150, 10);
    graphics->lineTo(150, 40);
    graphics->lineTo(100, 40);
    graphics->lineTo(100, 10);
    graphics->endFill();
    Atom box[] = { toplevel->platformClass(platformlib::classes::Matrix)->toAtom(),
        core->doubleToAtom(50 / 1638.4), core->doubleToAtom(0), core->doubleToAtom(0),
        core->doubleToAtom(40 / 1638.4), core->doubleToAtom(125), core->doubleToAtom(80) };
    ScriptObject* matrix
        = atomPointer<ScriptObject>(toplevel->platformClass(platformlib::classes::Matrix)->construct(6, box));
    graphics->beginGradientFill(core->internStringLatin1("linear"), list({ 0x0000FF, 0x00FF00 }),
        list({ 1, 1 }), list({ 0, 255 }), matrix, core->internStringLatin1("pad"),
        core->internStringLatin1("rgb"), 0);
    graphics->moveTo(100, 60);
    graphics->lineTo(150, 60);
    graphics->lineTo(150, 100);
    graphics->lineTo(100, 100);
    graphics->lineTo(100, 60);
    graphics->endFill();
    rootObject->addChild(sprite);
    const std::vector<uint32_t> newerFrame = playAndCheckRepaints(2);
    ASSERT_EQ(newerFrame.size(), legacyFrame.size());
    size_t differing = 0;
    for (size_t i = 0; i < newerFrame.size(); ++i)
        differing += newerFrame[i] != legacyFrame[i];
    EXPECT_EQ(differing, 0u);
    EXPECT_NE(pixel(newerFrame, 120, 25), 0xFFFFFFu) << "the red square shows";
}

} // namespace legacyclipprogram
