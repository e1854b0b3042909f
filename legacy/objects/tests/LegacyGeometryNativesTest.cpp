// legacy/objects/tests/LegacyGeometryNativesTest.cpp: ColorTransform,
// Transform and Color of older content, and the geometry makers, called
// through the dispatcher table as content calls them, on clips of a
// player's own display list.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/LegacyGeometry.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyVideoSources.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/movie/ScriptThread.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace legacygeometrytest {

// A stand-in for the script classes under vexa.geom: its constructor keeps
// its arguments as members named by how many there are.
void geometryClass(LegacyNativeCall& call)
{
    static const char* const kPoint[] = { "x", "y" };
    static const char* const kRect[] = { "x", "y", "width", "height" };
    static const char* const kMatrix[] = { "a", "b", "c", "d", "tx", "ty" };
    static const char* const kColor[] = { "redMultiplier", "greenMultiplier", "blueMultiplier",
        "alphaMultiplier", "redOffset", "greenOffset", "blueOffset", "alphaOffset" };
    const char* const* names = call.argumentCount == 2 ? kPoint
        : call.argumentCount == 4                      ? kRect
        : call.argumentCount == 6                      ? kMatrix
        : call.argumentCount == 8                      ? kColor
                                                       : nullptr;
    LegacyScriptObject* self = call.player->toLegacyObject(call.thisValue);
    if (!names || !self)
        return;
    for (int i = 0; i < call.argumentCount; ++i)
        self->setMemberByName(names[i], call.arguments[i], 0);
}

class LegacyGeometryNativesTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        // vexa.geom with the four classes.
        LegacyScriptObject* global = player()->getGlobalObject(true);
        LegacyScriptObject* vexa = newObject();
        m_geom = newObject();
        global->setMemberByName("vexa", object(vexa), 0);
        vexa->setMemberByName("geom", object(m_geom), 0);
        for (const char* name : { "Point", "Rectangle", "Matrix", "ColorTransform" })
            m_geom->setMemberByName(name, object(nativeFunction(geometryClass)), 0);
    }

    struct Outcome {
        ScriptAtom result;
        ScriptAtom self;
    };
    Outcome call(uint32_t classNumber, uint64_t id, std::vector<ScriptAtom> arguments, ScriptAtom self,
        bool constructor = false)
    {
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(arguments.size());
        record.arguments = arguments.data();
        record.methodId = id;
        record.thisValue = self;
        record.constructor = constructor;
        findNativeDispatcher(classNumber)(record);
        return { record.result, record.thisValue };
    }
    ScriptAtom method(
        uint32_t classNumber, uint64_t id, ScriptAtom self, std::vector<ScriptAtom> arguments = {})
    {
        return call(classNumber, id, std::move(arguments), self).result;
    }
    // new ColorTransform(arguments...).
    LegacyScriptObject* colorTransform(std::vector<double> values)
    {
        std::vector<ScriptAtom> arguments;
        for (double v : values)
            arguments.push_back(number(v));
        LegacyScriptObject* made = newObject();
        call(kNativeClassColorTransform, 0, arguments, object(made), true);
        return made;
    }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }
    double member(ScriptAtom value, const char* name) { return numberOf(get(value.objectValue(), name)); }
    // Getter ids 101, 103, ...: alpha, red, green, blue multiplier, then
    // the offsets in the same order.
    std::vector<double> fields(LegacyScriptObject* transform)
    {
        std::vector<double> out;
        for (uint64_t id = 101; id <= 115; id += 2)
            out.push_back(numberOf(method(kNativeClassColorTransform, id, object(transform))));
        return out;
    }
    ScriptAtom clipValue(SObject* node)
    {
        ScriptAtom value;
        value.makeClipReference(player(), node->thread());
        return value;
    }
    // A Color object whose target is the clip.
    LegacyScriptObject* color(SObject* node)
    {
        LegacyScriptObject* made = newObject();
        made->setMemberByName("target", clipValue(node), 0);
        return made;
    }
    LegacyScriptObject* members(std::vector<std::pair<const char*, double>> values)
    {
        LegacyScriptObject* made = newObject();
        for (auto [name, value] : values)
            made->setMemberByName(name, number(value), 0);
        return made;
    }

    LegacyScriptObject* m_geom = nullptr;
};

TEST_F(LegacyGeometryNativesTest, ColorTransformConstructsReadsWritesAndConcatenates)
{
    const std::vector<double> identity { 1, 1, 1, 1, 0, 0, 0, 0 };
    EXPECT_EQ(fields(colorTransform({})), identity);
    EXPECT_EQ(fields(colorTransform({ 2, 2, 2, 2, 9, 9, 9 })), identity) << "seven arguments";
    LegacyScriptObject* eight = colorTransform({ 0.5, 0.25, 2, 0.75, 10, 20, 30, 40 });
    EXPECT_EQ(fields(eight), (std::vector<double> { 0.75, 0.5, 0.25, 2, 40, 10, 20, 30 }));
    // One ColorTransform argument is copied.
    LegacyScriptObject* copy = newObject();
    call(kNativeClassColorTransform, 0, { object(eight) }, object(copy), true);
    EXPECT_EQ(fields(copy), fields(eight));

    // rgb: offsets of the bytes, the colour multipliers 0, alpha kept.
    LegacyScriptObject* tint = colorTransform({});
    method(kNativeClassColorTransform, 118, object(tint), { number(0x336699) });
    EXPECT_EQ(fields(tint), (std::vector<double> { 1, 0, 0, 0, 0, 51, 102, 153 }));
    EXPECT_EQ(numberOf(method(kNativeClassColorTransform, 117, object(tint))), 0x336699);
    // A setter stores what it is given.
    method(kNativeClassColorTransform, 104, object(tint), { number(-3.5) });
    EXPECT_EQ(numberOf(method(kNativeClassColorTransform, 103, object(tint))), -3.5);

    // Offset + multiplier x other offset, then the multipliers multiply.
    LegacyScriptObject* first = colorTransform({ 0.5, 1, 1, 1, 10, 0, 0, 0 });
    method(
        kNativeClassColorTransform, 1, object(first), { object(colorTransform({ 2, 1, 1, 1, 4, 0, 0, 0 })) });
    EXPECT_EQ(numberOf(method(kNativeClassColorTransform, 111, object(first))), 12);
    EXPECT_EQ(numberOf(method(kNativeClassColorTransform, 103, object(first))), 1);
    // Anything but a ColorTransform changes nothing.
    method(kNativeClassColorTransform, 1, object(first), { object(members({ { "redOffset", 99 } })) });
    EXPECT_EQ(numberOf(method(kNativeClassColorTransform, 111, object(first))), 12);
    // A getter on a plain object leaves the result alone.
    EXPECT_TRUE(method(kNativeClassColorTransform, 101, object(newObject())).isUndefined());
}

TEST_F(LegacyGeometryNativesTest, TransformReadsAndWritesItsClipsTransforms)
{
    // Only a clip binds a Transform.
    EXPECT_TRUE(call(kNativeClassTransform, 0, { number(3) }, object(newObject()), true).self.isUndefined());

    SObject* parent = addClip(level0(), "parent");
    SObject* node = addClip(parent, "node");
    LegacyScriptObject* transform = newObject();
    call(kNativeClassTransform, 0, { clipValue(node) }, object(transform), true);
    ASSERT_EQ(transform->kind(), kKindTransform);

    // A colour transform set through it reads back: 1.5 is 384 / 256.
    method(kNativeClassTransform, 106, object(transform),
        { object(colorTransform({ 1.5, 1, 1, 1, 0, 0, 0, 0 })) });
    EXPECT_EQ(node->colorTransform().redMultiplier, 384);
    EXPECT_EQ(member(method(kNativeClassTransform, 105, object(transform)), "redMultiplier"), 1.5);
    // The concatenated one takes the parent's in.
    ColorTransform half;
    half.greenMultiplier = 128;
    half.updateFlags();
    parent->setColorTransform(half);
    const ScriptAtom both = method(kNativeClassTransform, 107, object(transform));
    EXPECT_EQ(member(both, "redMultiplier"), 1.5);
    EXPECT_EQ(member(both, "greenMultiplier"), 0.5);

    // A matrix in pixels becomes the node's in twips, and reads back.
    LegacyScriptObject* m
        = members({ { "a", 2 }, { "b", 0 }, { "c", 0 }, { "d", 0.5 }, { "tx", 10 }, { "ty", -4 } });
    method(kNativeClassTransform, 102, object(transform), { object(m) });
    EXPECT_EQ(node->matrix.tx, 200);
    EXPECT_EQ(node->matrix.ty, -80);
    const ScriptAtom read = method(kNativeClassTransform, 101, object(transform));
    EXPECT_EQ(member(read, "a"), 2);
    EXPECT_EQ(member(read, "d"), 0.5);
    EXPECT_EQ(member(read, "tx"), 10);
    // Relative to the stage the parent's translation is added.
    MATRIX moved;
    moved.setIdentity(player());
    moved.tx = 400;
    parent->matrix = moved;
    EXPECT_EQ(member(method(kNativeClassTransform, 103, object(transform)), "tx"), 30);
    // A matrix missing a member leaves the node as it is.
    method(kNativeClassTransform, 102, object(transform), { object(members({ { "a", 5 } })) });
    EXPECT_EQ(node->matrix.tx, 200);

    // Without the Rectangle class the pixel bounds are undefined.
    EXPECT_TRUE(method(kNativeClassTransform, 109, object(transform)).isObject());
    m_geom->deleteMember(name("Rectangle"));
    EXPECT_TRUE(method(kNativeClassTransform, 109, object(transform)).isUndefined());
}

TEST_F(LegacyGeometryNativesTest, ColorTintsTheClipItsTargetNames)
{
    SObject* node = addClip(level0(), "tinted");
    LegacyScriptObject* c = color(node);
    method(kNativeClassColor, 0, object(c), { number(0xFF8000) });
    EXPECT_EQ(numberOf(method(kNativeClassColor, 2, object(c))), 0xFF8000);
    const ScriptAtom got = method(kNativeClassColor, 3, object(c));
    ASSERT_TRUE(got.isObject());
    const std::vector<std::pair<const char*, double>> expected { { "ra", 0 }, { "rb", 255 }, { "ga", 0 },
        { "gb", 128 }, { "ba", 0 }, { "bb", 0 }, { "aa", 100 }, { "ab", 0 } };
    for (auto [member, value] : expected)
        EXPECT_EQ(numberOf(get(got.objectValue(), member)), value) << member;
    EXPECT_EQ(node->colorTransform().flags, 3);
    EXPECT_TRUE(node->hasFlag(SObject::kScriptTransform));

    // Set transform keeps what it is not given; 33 % is 84 / 256.
    SObject* other = addClip(level0(), "other");
    LegacyScriptObject* d = color(other);
    method(kNativeClassColor, 1, object(d), { object(members({ { "ra", 50 } })) });
    EXPECT_EQ(other->colorTransform().redMultiplier, 128);
    EXPECT_EQ(other->colorTransform().greenMultiplier, 256);
    EXPECT_EQ(other->colorTransform().flags, 1);
    method(kNativeClassColor, 1, object(d), { object(members({ { "ra", 33 }, { "bb", -20 } })) });
    EXPECT_EQ(other->colorTransform().redMultiplier, 84);
    EXPECT_EQ(other->colorTransform().flags, 3);
    const ScriptAtom back = method(kNativeClassColor, 3, object(d));
    EXPECT_EQ(numberOf(get(back.objectValue(), "ra")), 32.8125);
    EXPECT_EQ(numberOf(get(back.objectValue(), "bb")), -20);

    // Black with no alpha offset has multipliers only.
    method(kNativeClassColor, 0, object(d), { number(0) });
    EXPECT_EQ(other->colorTransform().flags, 1);

    // A target path names the clip too; one that names none does nothing.
    LegacyScriptObject* byPath = newObject();
    byPath->setMemberByName("target", string("_level0.tinted"), 0);
    method(kNativeClassColor, 0, object(byPath), { number(0x0000FF) });
    EXPECT_EQ(node->colorTransform().blueOffset, 255);
    byPath->setMemberByName("target", string("_level0.gone"), 0);
    const ColorTransform before = node->colorTransform();
    method(kNativeClassColor, 0, object(byPath), { number(0x00FF00) });
    EXPECT_EQ(node->colorTransform(), before);
    EXPECT_TRUE(method(kNativeClassColor, 2, object(byPath)).isUndefined());
}

TEST_F(LegacyGeometryNativesTest, AGridRectangleInPixelsBecomesTheNodesInTwips)
{
    SObject* node = addClip(level0(), "grid");
    struct Case {
        const char* what;
        std::vector<ScriptAtom> arguments;
        bool result;
        SRECT grid;
    };
    const SRECT empty;
    const std::vector<Case> cases {
        { "a rectangle", { object(members({ { "x", 1 }, { "y", 2 }, { "width", 3 }, { "height", 4 } })) },
            true, SRECT { 20, 80, 40, 120 } },
        { "an inverted one",
            { object(members({ { "x", 5 }, { "y", 5 }, { "width", -1 }, { "height", 4 } })) }, true, empty },
        { "no rectangle", { object(members({ { "x", 5 } })) }, true, empty },
        { "two arguments", { number(1), number(2) }, false, empty },
    };
    for (const Case& c : cases) {
        node->setScale9Grid(empty);
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(c.arguments.size());
        record.arguments = const_cast<ScriptAtom*>(c.arguments.data());
        setNodeGridRect(node, record);
        EXPECT_EQ(record.result.word, c.result ? kAtomTrue : kAtomFalse) << c.what;
        EXPECT_EQ(node->scale9Grid(), c.grid) << c.what;
    }
}

TEST_F(LegacyGeometryNativesTest, AButtonReadsAndWritesItsNode)
{
    player()->rootMovie()->setVersion(8);
    SObject* node = addClip(level0(), "button", CharacterDefinition::kButton);
    node->depth = 16385;
    LegacyScriptObject* button = clip(node);
    LegacyScriptObject* prototype = newObject();
    button->setProto(object(prototype), 0);
    // Before its constructor a button's object is no Button.
    EXPECT_TRUE(method(kNativeClassButton, 3, object(button)).isUndefined());
    call(kNativeClassButton, 0, {}, object(button), true);
    ASSERT_EQ(button->kind(), 3);
    EXPECT_NE(prototype->findMemberByName("tabIndex"), nullptr);
    EXPECT_EQ(numberOf(method(kNativeClassButton, 3, object(button))), 1);

    // The tab index: none reads undefined, a number is truncated.
    method(kNativeClassButton, 2, object(button), { ScriptAtom::null() });
    EXPECT_TRUE(method(kNativeClassButton, 1, object(button)).isUndefined());
    method(kNativeClassButton, 2, object(button), { number(3.9) });
    EXPECT_EQ(numberOf(method(kNativeClassButton, 1, object(button))), 3);

    // The grid in pixels, each division toward zero; none before version 8.
    node->setScale9Grid(SRECT { -15, 45, 10, 70 });
    const ScriptAtom grid = method(kNativeClassButton, 4, object(button));
    ASSERT_TRUE(grid.isObject());
    EXPECT_EQ(member(grid, "x"), 0);
    EXPECT_EQ(member(grid, "y"), 0);
    EXPECT_EQ(member(grid, "width"), 3);
    EXPECT_EQ(member(grid, "height"), 3);
    method(kNativeClassButton, 5, object(button),
        { object(members({ { "x", 1 }, { "y", 1 }, { "width", 2 }, { "height", 2 } })) });
    EXPECT_EQ(node->scale9Grid(), (SRECT { 20, 60, 20, 60 }));
    player()->rootMovie()->setVersion(7);
    EXPECT_TRUE(method(kNativeClassButton, 4, object(button)).isUndefined());
    method(kNativeClassButton, 5, object(button), { object(members({ { "x", 0 } })) });
    EXPECT_EQ(node->scale9Grid(), (SRECT { 20, 60, 20, 60 })) << "version 7 sets none";

    // Blend modes by name through the node's own accessors.
    method(kNativeClassButton, 11, object(button), { string("multiply") });
    EXPECT_EQ(text(method(kNativeClassButton, 10, object(button))), "multiply");
    EXPECT_EQ(method(kNativeClassButton, 8, object(button)).word, kAtomFalse);
}

// A Video's settings live in its node's video character: smoothing only
// turns off, deblocking is clamped to 0..7, the size cannot be set.
TEST_F(LegacyGeometryNativesTest, AVideoReadsAndWritesItsDisplaySettings)
{
    constexpr uint32_t kVideo = 667;
    SObject* node = addClip(level0(), "video", CharacterDefinition::kVideo);
    LegacyScriptObject* video = clip(node);
    LegacyScriptObject* prototype = newObject();
    video->setProto(object(prototype), 0);
    EXPECT_TRUE(method(kVideo, 38, object(video)).isUndefined()) << "no Video before its constructor";
    call(kVideo, 0, {}, object(video), true);
    ASSERT_EQ(video->kind(), 17);
    for (const char* name : { "width", "height", "smoothing", "deblocking" })
        EXPECT_NE(prototype->findMemberByName(name), nullptr) << name;

    const struct {
        double set;
        double stored;
    } levels[] = { { 9, 7 }, { -2, 0 }, { 3.9, 3 }, { NAN, 0 } };
    for (const auto& level : levels) {
        method(kVideo, 39, object(video), { number(level.set) });
        EXPECT_EQ(numberOf(method(kVideo, 38, object(video))), level.stored) << level.set;
    }
    EXPECT_EQ(node->character()->videoFlags & 0x0E, 0);

    // Setting smoothing on a clear bit leaves it clear; off clears a set one.
    method(kVideo, 37, object(video), { ScriptAtom::boolean(true) });
    EXPECT_EQ(method(kVideo, 36, object(video)).word, kAtomFalse);
    node->character()->videoFlags |= 1;
    EXPECT_EQ(method(kVideo, 36, object(video)).word, kAtomTrue);
    method(kVideo, 37, object(video), { ScriptAtom::boolean(false) });
    EXPECT_EQ(node->character()->videoFlags & 1, 0);

    // Width and height have no setters; without a stream or camera record
    // they read undefined.
    method(kVideo, 33, object(video), { number(640) });
    method(kVideo, 35, object(video), { number(480) });
    EXPECT_TRUE(method(kVideo, 32, object(video)).isUndefined());
    EXPECT_TRUE(method(kVideo, 34, object(video)).isUndefined());
}

// What the sources a Video attaches hear, and the sizes they report.
struct SourceCalls {
    std::vector<std::string> heard;
    int32_t streamWidth = 0;
    int32_t streamHeight = 0;
};
SourceCalls g_sourceCalls;

std::string sourceName(LegacyScriptObject* source)
{
    return source->kind() == 16 ? "stream" : "camera";
}

// A Video attaches a stream peer (kind 16 holding its stream) or the Camera
// an object stands for; the same source again changes nothing, another
// replaces it, anything but an object detaches it. Its size is the
// stream's decoded size, or the camera frame its node's bitmap holds, and
// undefined with no source.
TEST_F(LegacyGeometryNativesTest, AVideoAttachesAStreamOrACameraAndReadsItsSize)
{
    constexpr uint32_t kVideo = 667;
    const LegacyVideoSources saved = legacyVideoSources();
    g_sourceCalls = {};
    LegacyVideoSources sources;
    sources.cameraOf = [](CorePlayer*, ScriptAtom value) -> LegacyScriptObject* {
        LegacyScriptObject* object = value.resolved().isObject() ? value.resolved().objectValue() : nullptr;
        return object && object->kind() == 12 ? object : nullptr;
    };
    sources.attach = [](CorePlayer*, LegacyScriptObject* source, LegacyScriptObject*) {
        g_sourceCalls.heard.push_back("attach " + sourceName(source));
    };
    sources.detach = [](CorePlayer*, LegacyScriptObject* source, LegacyScriptObject*) {
        g_sourceCalls.heard.push_back("detach " + sourceName(source));
    };
    sources.decodedSize = [](CorePlayer*, LegacyScriptObject*, bool height) {
        return height ? g_sourceCalls.streamHeight : g_sourceCalls.streamWidth;
    };
    setLegacyVideoSources(sources);

    SObject* node = addClip(level0(), "video", CharacterDefinition::kVideo);
    LegacyScriptObject* video = clip(node);
    video->setProto(object(newObject()), 0);
    call(kVideo, 0, {}, object(video), true);
    static int nativeStream = 0;
    LegacyScriptObject* stream = newObject();
    stream->setKind(16);
    stream->setNativeData(&nativeStream);
    LegacyScriptObject* closed = newObject();
    closed->setKind(16);
    LegacyScriptObject* camera = newObject();
    camera->setKind(12);
    LegacyScriptObject* other = newObject();
    for (LegacyScriptObject* o : { stream, closed, camera, other })
        o->incrementRef();

    const struct {
        const char* what;
        std::vector<ScriptAtom> arguments;
        std::vector<std::string> heard;
        bool showsStream;
    } steps[] = {
        { "no argument", {}, {}, false },
        { "a stream", { object(stream) }, { "attach stream" }, true },
        { "the same stream", { object(stream) }, {}, true },
        { "a stream without its stream", { object(closed) }, {}, true },
        { "an object that is no camera", { object(other) }, {}, true },
        { "a camera", { object(camera) }, { "detach stream", "attach camera" }, false },
        { "null", { ScriptAtom::null() }, { "detach camera" }, false },
        { "null again", { ScriptAtom::null() }, {}, false },
        { "the stream again", { object(stream) }, { "attach stream" }, true },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        g_sourceCalls.heard.clear();
        method(kVideo, 1, object(video), step.arguments);
        EXPECT_EQ(g_sourceCalls.heard, step.heard);
        EXPECT_EQ(node->thread()->hasFlag(ScriptThread::kShowsStream), step.showsStream);
    }

    // The stream's decoded size; 0 while it knows none.
    EXPECT_EQ(numberOf(method(kVideo, 32, object(video))), 0);
    g_sourceCalls.streamWidth = 176;
    g_sourceCalls.streamHeight = 144;
    EXPECT_EQ(numberOf(method(kVideo, 32, object(video))), 176);
    EXPECT_EQ(numberOf(method(kVideo, 34, object(video))), 144);
    // A camera's size is its frame's, none before the first (the program
    // tests show its frames); clear without a picture does nothing.
    method(kVideo, 1, object(video), { object(camera) });
    EXPECT_EQ(numberOf(method(kVideo, 32, object(video))), 0) << "no frame yet";
    EXPECT_EQ(numberOf(method(kVideo, 34, object(video))), 0);
    method(kVideo, 2, object(video));
    EXPECT_EQ(node->videoCoreIfAny(), nullptr);
    // Detached, the Video reads no size again.
    method(kVideo, 1, object(video), { ScriptAtom::undefined() });
    EXPECT_TRUE(method(kVideo, 32, object(video)).isUndefined());
    EXPECT_TRUE(method(kVideo, 34, object(video)).isUndefined());

    for (LegacyScriptObject* o : { stream, closed, camera, other })
        o->decrementRef();
    setLegacyVideoSources(saved);
}

} // namespace legacygeometrytest
