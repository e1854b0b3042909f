// render/3d/stage3d/tests/Stage3DObjectTest.cpp: the stage's one Stage3D,
// its context requests and their refusals, the creation on the view's tick
// through the platform (a back end of the test's choosing, or none in a
// render mode without GPU), the layer's viewport, and the Context3D's own
// natives on the made context.
#include "render/3d/stage3d/Stage3DObject.h"

#include "gen/platform/Context3D.h"
#include "gen/platform/PlatformBlock.h"
#include "platform/ios/player/CTPlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/DisplayList.h"
#include "player/display/Matrix3D.h"
#include "player/display/natives/Matrix3DObject.h"
#include "player/display/natives/StageObject.h"
#include "player/events/tests/EventsFixture.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/input/natives/tests/DevicePlayer.h"
#include "render/3d/core/Context3DCore.h"
#include "render/3d/core/EmptyContext3D.h"
#include "render/3d/core/RectangleTextureResource.h"
#include "render/3d/core/TextureFormats.h"
#include "render/3d/ktf/tests/KtfWriter.h"
#include "render/3d/natives/Buffers3DObjects.h"
#include "render/3d/natives/Context3DObject.h"
#include "render/3d/natives/TextureVideo3DObject.h"
#include "render/3d/natives/Textures3DObjects.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "tools/telemetry/tests/TlmTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <tuple>

namespace tvmplus::player_vm_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The block families the test's device decodes.
int32_t g_deviceFamilies = 0;

// What the test's cube textures were given: side and the first byte.
std::vector<std::pair<int32_t, int32_t>> g_cubeUploads;

class RecordingCube final : public CubeTextureResource {
public:
    using CubeTextureResource::CubeTextureResource;
    bool upload(const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat, int32_t width, int32_t height,
        bool inverted, bool fromWorker) override
    {
        g_cubeUploads.emplace_back(uploadFace, pixels ? pixels[0] : -1);
        return CubeTextureResource::upload(
            pixels, rowBytes, sourceFormat, width, height, inverted, fromWorker);
    }
};

// An empty back end that also makes rectangle textures.
class TexturingContext3D final : public EmptyContext3D {
public:
    explicit TexturingContext3D(int32_t profile)
        : EmptyContext3D(false, profile)
    {
    }
    TextureResource* createRectangleTexture(
        uint32_t width, uint32_t height, uint32_t format, bool optimize) override
    {
        auto* t = new RectangleTextureResource(this);
        t->width = width;
        t->height = height;
        t->format = t->requestedFormat = format;
        t->optimizeForRenderToTexture = optimize;
        addResource(t);
        return t;
    }
    VideoTextureResource* createVideoTexture() override
    {
        auto* t = new VideoTextureResource(this);
        addResource(t);
        return t;
    }
    int32_t compressedFormatMask() const override { return g_deviceFamilies; }
    // Clears count, as a device's do; the back buffer reads as one opaque
    // colour, 0x336699.
    bool execute() override
    {
        if (state().command == kCommandClear)
            noteCleared(state());
        return true;
    }
    bool readBack(void* pixelSurface) override
    {
        auto* surface = static_cast<PixelSurface*>(pixelSurface);
        for (int32_t y = 0; y < std::min(surface->height(), int32_t(backBufferHeight())); ++y)
            for (int32_t x = 0; x < std::min(surface->width(), int32_t(backBufferWidth())); ++x) {
                uint8_t* p = surface->getPixels() + int64_t(y) * surface->getRowBytes() + x * 4;
                p[0] = 0x99, p[1] = 0x66, p[2] = 0x33, p[3] = 0xFF;
            }
        return true;
    }
    CubeTextureResource* createCubeTexture(
        uint32_t size, uint32_t format, bool optimize, int32_t streaming) override
    {
        auto* t = new RecordingCube(this);
        t->width = t->height = size;
        t->format = t->requestedFormat = format;
        t->optimizeForRenderToTexture = optimize;
        t->streamingLevels = streaming;
        t->initLevels();
        addResource(t);
        return t;
    }
};

// The back end the platform makes: an empty context of this profile (-1:
// none, the device has no 3D).
int32_t g_backEndProfile = 2;
Context3DCore* makeBackEnd(View*, int32_t profile, bool& retry, int32_t)
{
    retry = false;
    if (g_backEndProfile < 0)
        return nullptr;
    return new TexturingContext3D(profile >= 0 ? profile : g_backEndProfile);
}

// A 700 x 500 view whose surfaces live in memory.
class MemoryClient final : public ViewClient {
public:
    MemoryClient()
        : ViewClient(700, 500)
    {
    }
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override
    {
        return new MemoryPixelSurface(this, nullptr, width, height, uint32_t(format), flags);
    }
};

class Stage3DObjectTest : public EventsFixture {
protected:
    Stage3DObjectTest()
        : EventsFixture(&makeDevicePlayer)
    {
        installStage3D();
        CTPlayer::setContext3DFactory(makeBackEnd);
        g_backEndProfile = 2;
        g_deviceFamilies = 0;
        g_cubeUploads.clear();
        player()->setMovieReady(true);
        view().setClient(std::make_unique<MemoryClient>());
        view().setRenderMode(CorePlayer::kRenderGpu);
        auto* stageObject = dynamic_cast<StageObject*>(core()->stage());
        EXPECT_EQ(raised([&] {
            stage3Ds = stageObject ? static_cast<ObjectVectorObject*>(stageObject->getStage3Ds()) : nullptr;
        }),
            0);
        stage3D = stageObject ? dynamic_cast<Stage3DObject*>(stageObject->stage3D(0)) : nullptr;
    }
    ~Stage3DObjectTest() override { CTPlayer::setContext3DFactory(nullptr); }

    View& view() { return player()->mainDisplayList()->view(); }
    void listen() { stage3D->addEventListener(str("context3DCreate"), logging("create"), false, 0, false); }
    // The error id work raised, 0 for none.
    int32_t raised(const std::function<void()>& work)
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        try {
            work();
        } catch (const ScriptException& e) {
            return errorIdOf(e);
        }
        return 0;
    }
    ObjectVectorObject* profiles(std::initializer_list<const char*> names)
    {
        auto* vectors = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
        auto* v = static_cast<ObjectVectorObject*>(
            vectors->newTypedVector(toplevel->builtinClass(builtinlib::classes::String), 0));
        for (const char* name : names) {
            const Atom a = str(name)->toAtom();
            v->push(&a, 1);
        }
        return hold(v);
    }
    // The request made on the next tick; the Context3D or null.
    Context3DObject* tick()
    {
        View::tick(*player()->mainDisplayList());
        stage3D->tick(view());
        return stage3D->context();
    }

    Context3DObject* readyContext()
    {
        listen();
        EXPECT_EQ(raised([&] { stage3D->requestContext3D(str("auto"), str("baseline")); }), 0);
        return tick();
    }
    template <class Vector> Vector* vectorOf(int32_t builtinClass, const std::vector<double>& values)
    {
        ClassClosure* type = toplevel->builtinClass(builtinClass);
        Atom argv[1] = { type->toAtom() };
        auto* v = dynamic_cast<Vector*>(atomPointer<ScriptObject>(type->construct(0, argv)));
        for (double value : values) {
            const Atom a = core()->doubleToAtom(value);
            v->push(&a, 1);
        }
        return hold(v);
    }
    ByteArrayObject* bytesOf(const std::vector<uint8_t>& bytes, bool bigEndian = false)
    {
        Atom argv[1] = { kNullObjectAtom };
        auto* ba = dynamic_cast<ByteArrayObject*>(atomPointer<ScriptObject>(
            toplevel->builtinClass(builtinlib::classes::ByteArray)->construct(0, argv)));
        ba->store().write(bytes.data(), uint32_t(bytes.size()));
        ba->setPosition(0);
        if (bigEndian)
            ba->setEndian(str("bigEndian"));
        return hold(ba);
    }

    BitmapDataObject* bitmapOf(int32_t width, int32_t height)
    {
        ClassClosure* bitmapClass = platformClass(platformlib::classes::BitmapData);
        Atom argv[3] = { bitmapClass->toAtom(), intToAtom(width), intToAtom(height) };
        return hold(
            dynamic_cast<BitmapDataObject*>(atomPointer<ScriptObject>(bitmapClass->construct(2, argv))));
    }

    ObjectVectorObject* stage3Ds = nullptr;
    Stage3DObject* stage3D = nullptr;
};

TEST_F(Stage3DObjectTest, TheStageHasOneStage3D)
{
    ASSERT_NE(stage3Ds, nullptr);
    ASSERT_NE(stage3D, nullptr);
    EXPECT_EQ(stage3Ds->getLength(), 1u);
    auto* stageObject = dynamic_cast<StageObject*>(core()->stage());
    EXPECT_EQ(stageObject->getStage3Ds(), stage3Ds) << "the same Vector every time";
    const std::array<double, 4> none { 0, 0, 0, 0 };
    EXPECT_EQ(stage3D->viewport(), none);
}

TEST_F(Stage3DObjectTest, RequestsAreCheckedBeforeAnythingStarts)
{
    ASSERT_NE(stage3D, nullptr);
    EXPECT_EQ(raised([&] { stage3D->requestContext3D(str("auto"), str("baseline")); }), 3688);
    EXPECT_FALSE(stage3D->pending());
    listen();
    EXPECT_EQ(raised([&] { stage3D->requestContext3D(str("auto"), str("baseline")); }), 0);
    EXPECT_EQ(raised([&] { stage3D->requestContext3D(str("auto"), str("baseline")); }), 0)
        << "the same again";
    EXPECT_EQ(raised([&] { stage3D->requestContext3D(str("auto"), str("baselineExtended")); }), 3685);
    EXPECT_EQ(stage3D->requestedProfile(), 1);
    EXPECT_EQ(raised([&] { stage3D->requestContext3D(str("windowed"), str("baseline")); }), 2008);
    EXPECT_EQ(raised([&] { stage3D->requestContext3DMatchingProfiles(profiles({ "baseline" })); }), 3685);

    struct Case {
        int32_t api;
        int32_t error;
    };
    for (const Case c : { Case { 37, 2008 }, Case { 38, 0 } }) {
        SCOPED_TRACE(c.api);
        ASSERT_NE(tick(), nullptr) << "the pending request completes first";
        core()->setApiVersion(c.api);
        EXPECT_EQ(raised([&] { stage3D->requestContext3D(str("auto"), str("standard")); }), c.error);
        core()->setApiVersion(kPublicUnversioned);
    }
    tick();
    EXPECT_EQ(raised([&] { stage3D->requestContext3DMatchingProfiles(profiles({})); }), 2008);

    for (const auto& [x, error] :
        { std::pair { 8191.0, 0 }, { 8192.0, 2006 }, { kNaN, 2006 }, { -8192.0, 0 } }) {
        SCOPED_TRACE(x);
        EXPECT_EQ(raised([&] { stage3D->setX(x); }), error);
        EXPECT_EQ(raised([&] { stage3D->setY(x); }), error);
    }
}

TEST_F(Stage3DObjectTest, TheTickMakesTheContextOrSaysItIsNotAvailable)
{
    ASSERT_NE(stage3D, nullptr);
    listen();
    stage3D->addEventListener(str("error"), hold(listener([this](EventObject* e) {
        const Atom id = toplevel->getPublicProperty(e->toAtom(), core()->internStringLatin1("errorID"));
        log += "error " + std::to_string(core()->atomToInt32(id)) + ";";
    })),
        false, 0, false);
    stage3D->addEventListener(str("error"), tracing("any"), false, 0, false);
    struct Case {
        int32_t backEnd;
        const char* profile;
    };
    // Matching ["standard", "baseline"]: the best the back end reaches.
    for (const Case c : { Case { 2, "baseline" }, Case { 6, "standard" } }) {
        SCOPED_TRACE(c.backEnd);
        g_backEndProfile = c.backEnd;
        ASSERT_EQ(raised([&] {
            stage3D->requestContext3DMatchingProfiles(profiles({ "standard", "baseline" }));
        }),
            0);
        log.clear();
        Context3DObject* context = tick();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(log, "create;");
        EXPECT_EQ(textOf(context->getProfile()), c.profile);
        EXPECT_FALSE(stage3D->pending());
    }
    // A view that does not draw with the GPU gets no context.
    view().setRenderMode(CorePlayer::kRenderCpu);
    ASSERT_EQ(raised([&] { stage3D->requestContext3D(str("auto"), str("baseline")); }), 0);
    log.clear();
    EXPECT_EQ(tick(), nullptr);
    EXPECT_FALSE(stage3D->pending());
    EXPECT_EQ(log, "error 3702;any:2;") << console.text;
}

TEST_F(Stage3DObjectTest, TheViewportFollowsTheBackBufferAndTheStage)
{
    ASSERT_NE(stage3D, nullptr);
    listen();
    ASSERT_EQ(raised([&] { stage3D->requestContext3D(str("auto"), str("baseline")); }), 0);
    Context3DObject* context = tick();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(raised([&] { context->configureBackBuffer(640, 480, 0, true, false, false); }), 0);
    EXPECT_EQ(stage3D->viewport(), (std::array<double, 4> { 0, 0, 640, 480 }));
    stage3D->setVisible(false);
    EXPECT_EQ(stage3D->viewport(), (std::array<double, 4> { 0, 0, 0, 0 }));
    stage3D->setVisible(true);
    // A back buffer at scale 1 on a stage of scale (2, 1): twice the size.
    ContentScale& scale = player()->mainDisplayList()->contentScales[0];
    scale.set(0, 2);
    stage3D->updateViewport();
    EXPECT_EQ(stage3D->viewport(), (std::array<double, 4> { 0, 0, 1280, 960 }));
    scale.set(0, 1);
    stage3D->setX(10.5);
    EXPECT_EQ(stage3D->viewport(), (std::array<double, 4> { 10.5, 0, 650.5, 480 }));
}

TEST_F(Stage3DObjectTest, AContextAnswersItsNativesAndEndsWithDispose)
{
    ASSERT_NE(stage3D, nullptr);
    listen();
    ASSERT_EQ(raised([&] { stage3D->requestContext3D(str("auto"), str("baseline")); }), 0);
    Context3DObject* context = tick();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(textOf(context->getDriverInfo()), "Empty");
    // Too small a back buffer: its own error from version 30, 3669 before.
    for (const auto& [version, error] : { std::pair { 30, 3780 }, { 29, 3669 } }) {
        SCOPED_TRACE(version);
        player()->setRootMovieVersion(version);
        EXPECT_EQ(raised([&] { context->configureBackBuffer(16, 16, 0, true, false, false); }), error);
    }
    ASSERT_EQ(raised([&] { context->configureBackBuffer(64, 64, 20, true, false, false); }), 0);
    EXPECT_EQ(context->core()->state().backBuffer.antiAlias, 8);
    // The depth and stencil are clamped before the core sees them.
    context->clear(0, 0, 0, 1, 5, 300, 0xFFFFFFFF);
    EXPECT_EQ(context->core()->state().clearDepth, 1.0f);
    EXPECT_EQ(context->core()->state().clearStencil, 255);
    EXPECT_EQ(raised([&] { context->drawTrianglesInstanced(nullptr, 1, 0, -1); }), 3787) << "baseline";
    EXPECT_EQ(raised([&] { context->drawTriangles(nullptr, 0, -1); }), 2007);

    context->dispose(false);
    EXPECT_EQ(textOf(context->getDriverInfo()), "Disposed");
    EXPECT_EQ(context->getProfile(), nullptr);
    EXPECT_EQ(context->getBackBufferWidth(), 0);
    EXPECT_EQ(stage3D->context(), nullptr);
    EXPECT_EQ(raised([&] { context->clear(0, 0, 0, 1, 1, 0, 0xFFFFFFFF); }), 0);
    context->setEnableErrorChecking(true);
    EXPECT_EQ(raised([&] { context->clear(0, 0, 0, 1, 1, 0, 0xFFFFFFFF); }), 3694);
}

TEST_F(Stage3DObjectTest, BuffersAndProgramsCheckTheirSizesAndSources)
{
    ASSERT_NE(stage3D, nullptr);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    // Index buffer counts.
    for (const auto& [count, error] :
        { std::pair { 983039, 0 }, { 983040, 3670 }, { 0, 3671 }, { -1, 2004 } }) {
        SCOPED_TRACE(count);
        EXPECT_EQ(raised([&] { context->createIndexBuffer(count, str("staticDraw")); }), error);
    }
    for (const auto& [vertices, words] : { std::pair { 65536, 1 }, { 1, 65 } }) {
        SCOPED_TRACE(vertices);
        EXPECT_EQ(raised([&] { context->createVertexBuffer(vertices, words, str("staticDraw")); }), 3670);
    }
    EXPECT_EQ(raised([&] { context->createVertexBufferForInstances(3, 1, 1, str("staticDraw")); }), 3787);

    IndexBuffer3DObject* indices = nullptr;
    ASSERT_EQ(raised([&] { indices = hold(context->createIndexBuffer(6, str("staticDraw"))); }), 0);
    auto* two = vectorOf<UIntVectorObject>(builtinlib::classes::Vector_uint, { 0, 1 });
    auto* six = vectorOf<UIntVectorObject>(builtinlib::classes::Vector_uint, { 0, 1, 2, 3, 4, 5 });
    EXPECT_EQ(raised([&] { indices->uploadFromVector(two, 0, 3); }), 3669) << "the vector is too short";
    EXPECT_EQ(raised([&] { indices->uploadFromVector(six, 4, 3); }), 3669) << "past the buffer";
    EXPECT_EQ(raised([&] { indices->uploadFromVector(six, 6, 0); }), 0) << "nothing at the end";
    EXPECT_FALSE(indices->resource()->uploads.complete());
    // Bytes are little-endian whatever the array says.
    EXPECT_EQ(raised([&] {
        indices->uploadFromByteArray(bytesOf({ 1, 0, 2, 0, 1, 0, 2, 0, 1, 0, 2, 0 }, true), 0, 0, 6);
    }),
        0);
    EXPECT_EQ(indices->resource()->minIndex, 1);
    EXPECT_EQ(indices->resource()->maxIndex, 2);
    indices->dispose();
    EXPECT_EQ(raised([&] { indices->uploadFromVector(nullptr, 0, 0); }), 2007)
        << "null first, disposed or not";
    EXPECT_EQ(raised([&] { indices->uploadFromVector(six, 0, 6); }), 0)
        << "a disposed buffer ignores uploads";

    // Programs.
    Program3DObject* program = nullptr;
    ASSERT_EQ(raised([&] { program = hold(context->createProgram()); }), 0);
    ByteArrayObject* code = bytesOf({ 0xA0, 1, 0, 0, 0 });
    EXPECT_EQ(raised([&] { program->upload(nullptr, code); }), 2007);
    EXPECT_EQ(raised([&] { program->upload(bytesOf({}), code); }), 3615);
    EXPECT_EQ(raised([&] { program->upload(bytesOf({ 0xA0, 1, 0, 0, 0 }, true), code); }), 3612);

    // Setters parse their strings.
    VertexBuffer3DObject* vertices = nullptr;
    ASSERT_EQ(raised([&] { vertices = hold(context->createVertexBuffer(3, 4, str("staticDraw"))); }), 0);
    EXPECT_EQ(raised([&] { context->setVertexBufferAt(0, vertices, 0, str("rgba")); }), 0);
    EXPECT_EQ(context->core()->state().streams[0].format, 65u);
    EXPECT_EQ(raised([&] { context->setVertexBufferAt(0, vertices, 0, str("RGBA")); }), 2008);
    EXPECT_EQ(raised([&] { context->setDepthTest(true, str("lessEqual")); }), 0);
    EXPECT_EQ(context->core()->state().depthCompare, 3u);
    auto* rect = atomPointer<ScriptObject>(toplevel->newRectangle(0, 0, 10, 10));
    toplevel->setPublicProperty(rect->toAtom(), core()->internStringLatin1("x"), core()->doubleToAtom(0.5));
    toplevel->setPublicProperty(rect->toAtom(), core()->internStringLatin1("y"), core()->doubleToAtom(0.5));
    context->setScissorRectangle(rect);
    EXPECT_EQ(context->core()->state().scissor, (std::array<int32_t, 4> { 0, 0, 10, 10 }));
}

TEST_F(Stage3DObjectTest, ConstantsSamplersStencilAndFillModeReachTheDrawState)
{
    ASSERT_NE(stage3D, nullptr);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    const Context3DState& state = context->core()->state();
    Matrix3D numbered;
    for (size_t i = 0; i < 16; ++i)
        numbered.m[i] = float(i);
    Matrix3DObject* matrix = hold(Matrix3DObject::create(toplevel, numbered));
    // 32 bytes of little-endian floats 1 to 8 after 4 bytes of padding.
    std::vector<uint8_t> floats(4, 0xEE);
    for (int i = 1; i <= 8; ++i) {
        const float f = float(i);
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        floats.insert(floats.end(), b, b + 4);
    }
    ByteArrayObject* bigEndian = bytesOf(floats, true);
    ByteArrayObject* short31 = bytesOf(std::vector<uint8_t>(31));
    ByteArrayObject* exact32 = bytesOf(std::vector<uint8_t>(32));
    const struct {
        const char* what;
        std::function<void()> call;
        int32_t error;
    } refusals[] = {
        { "a null matrix", [&] { context->setProgramConstantsFromMatrix(str("bogus"), 0, nullptr, false); },
            2007 },
        { "an unknown program type",
            [&] { context->setProgramConstantsFromMatrix(str("pixel"), 0, matrix, false); }, 2008 },
        { "registers past the last",
            [&] { context->setProgramConstantsFromMatrix(str("vertex"), 247, matrix, false); }, 2006 },
        { "null bytes before the type",
            [&] { context->setProgramConstantsFromByteArray(str("bogus"), 0, 1, nullptr, 0); }, 2007 },
        { "31 bytes for 2 registers",
            [&] { context->setProgramConstantsFromByteArray(str("fragment"), 0, 2, short31, 0); }, 3669 },
        { "an offset at the end",
            [&] { context->setProgramConstantsFromByteArray(str("fragment"), 0, 0, exact32, 32); }, 3669 },
        { "a negative register count",
            [&] { context->setProgramConstantsFromByteArray(str("fragment"), 0, -1, exact32, 0); }, 3669 },
        { "an offset past 4 gigabytes' worth of registers",
            [&] { context->setProgramConstantsFromByteArray(str("fragment"), 0, 0x10000000, exact32, 0); },
            3669 },
        { "a wrap in capitals",
            [&] { context->setSamplerStateAt(0, str("REPEAT"), str("linear"), str("mipnone")); }, 2008 },
        { "a null mip filter", [&] { context->setSamplerStateAt(0, str("repeat"), str("linear"), nullptr); },
            2007 },
        { "sampler 16", [&] { context->setSamplerStateAt(16, str("repeat"), str("linear"), str("mipnone")); },
            2006 },
        { "an unknown stencil action",
            [&] {
                context->setStencilActions(
                    str("front"), str("equal"), str("keep"), str("keep"), str("explode"));
            },
            2008 },
        { "a null face",
            [&] { context->setStencilActions(nullptr, str("equal"), str("keep"), str("keep"), str("keep")); },
            2007 },
        { "a fill mode in capitals", [&] { context->setFillMode(str("Solid")); }, 2008 },
    };
    for (const auto& c : refusals)
        EXPECT_EQ(raised(c.call), c.error) << c.what;
    EXPECT_EQ(state.stencilFront, StencilSettings {}) << "a refused call changes nothing";
    EXPECT_EQ(state.fillMode, 0u);

    // The matrix as its raw data lists it, or transposed.
    ASSERT_EQ(raised([&] { context->setProgramConstantsFromMatrix(str("vertex"), 2, matrix, true); }), 0);
    EXPECT_EQ(std::vector<float>(state.vertexConstants.begin() + 8, state.vertexConstants.begin() + 16),
        (std::vector<float> { 0, 4, 8, 12, 1, 5, 9, 13 }));
    ASSERT_EQ(raised([&] { context->setProgramConstantsFromMatrix(str("fragment"), 0, matrix, false); }), 0);
    EXPECT_EQ(std::vector<float>(state.fragmentConstants.begin(), state.fragmentConstants.begin() + 16),
        std::vector<float>(numbered.m.begin(), numbered.m.end()));
    // Bytes are little-endian floats whatever the array says; 32 bytes are
    // two registers.
    ASSERT_EQ(
        raised([&] { context->setProgramConstantsFromByteArray(str("vertex"), 4, 2, bigEndian, 4); }), 0);
    EXPECT_EQ(std::vector<float>(state.vertexConstants.begin() + 16, state.vertexConstants.begin() + 24),
        (std::vector<float> { 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ(
        raised([&] { context->setProgramConstantsFromByteArray(str("fragment"), 0, 2, exact32, 0); }), 0);

    ASSERT_EQ(raised([&] {
        context->setSamplerStateAt(3, str("repeat_u_clamp_v"), str("anisotropic8x"), str("miplinear"));
    }),
        0);
    EXPECT_EQ(sampler::wrap(state.samplers[3]), 3u);
    EXPECT_EQ(sampler::filter(state.samplers[3]), 4u);
    EXPECT_EQ(sampler::mipFilter(state.samplers[3]), 2u);

    // The script's order (both pass, depth fail, stencil fail) reaches
    // the core by name; a face of its own leaves the other.
    ASSERT_EQ(raised([&] {
        context->setStencilActions(
            str("front"), str("notEqual"), str("set"), str("invert"), str("decrementWrap"));
    }),
        0);
    EXPECT_EQ(state.stencilFront, (StencilSettings { 7, 7, 4, 6 }));
    EXPECT_EQ(state.stencilBack, StencilSettings {});
    ASSERT_EQ(raised([&] {
        context->setStencilActions(str("frontAndBack"), str("always"), str("keep"), str("keep"), str("keep"));
    }),
        0);
    EXPECT_EQ(state.stencilFront, StencilSettings {});
    ASSERT_EQ(raised([&] { context->setStencilReferenceValue(0x1F3, 0x0F, 0xF0); }), 0);
    EXPECT_EQ(state.stencilReference, 0xF3);
    EXPECT_EQ(state.stencilReadMask, 0x0F);
    EXPECT_EQ(state.stencilWriteMask, 0xF0);

    for (const auto& [mode, number] : { std::pair { "wireframe", 2u }, { "solid", 1u } }) {
        ASSERT_EQ(raised([&] { context->setFillMode(str(mode)); }), 0);
        EXPECT_EQ(state.fillMode, number) << mode;
    }
    EXPECT_EQ(raised([&] { context->setRenderToBackBuffer(); }), 0);
}

TEST_F(Stage3DObjectTest, WhatTheCollectorTakesUndisposedRecordsItsDisposeAsTheCollectors)
{
    ASSERT_NE(stage3D, nullptr);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    RecordingTransport transport;
    ClockedTelemetry stream { transport };
    stream.open();
    stream.startCategory("3D");
    VHgc::GC* collector = core()->gc();
    VHgc::TelemetrySession* previous = collector->telemetry();
    collector->setTelemetry(&stream);
    // Made and dropped: an index buffer, a program and a texture left as
    // they are, and a vertex buffer disposed first (its record is the
    // script's, on the player's stream, which this player has not).
    EXPECT_EQ(raised([&] {
        context->createIndexBuffer(3, str("staticDraw"));
        context->createProgram();
        context->createTexture(4, 4, str("bgra"), false, 0);
        context->createVertexBuffer(3, 1, str("staticDraw"))->dispose();
    }),
        0);
    collector->collect(false, true);
    collector->setTelemetry(previous);
    stream.flush();
    const std::vector<std::string> lines = recordLines(transport.sent);
    auto count = [&](const std::string& prefix, const std::string& suffix) {
        return std::count_if(lines.begin(), lines.end(),
            [&](const std::string& l) { return l.rfind(prefix, 0) == 0 && l.ends_with(suffix); });
    };
    EXPECT_EQ(count(".value .3d.tx.IndexBuffer.dispose {IndexBuffer3D_dispose ", " true}"), 1);
    EXPECT_EQ(count(".value .3d.tx.Program3D.dispose {Program3D_dispose ", " true}"), 1);
    EXPECT_EQ(count(".value .3d.tx.Texture.dispose {Texture3D_dispose ", " true}"), 1);
    EXPECT_EQ(count(".value .3d.tx.VertexBuffer.dispose ", ""), 0) << "a disposed buffer has nothing left";
    EXPECT_EQ(count(".value .3d.tx.Context3D.", ""), 0) << "live calls go to the player's stream";
}

TEST_F(Stage3DObjectTest, DrawToBitmapDataChecksItsRegionFirst)
{
    ASSERT_NE(stage3D, nullptr);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(raised([&] { context->configureBackBuffer(64, 64, 0, true, false, false); }), 0);
    ClassClosure* bitmapClass = platformClass(platformlib::classes::BitmapData);
    Atom argv[3] = { bitmapClass->toAtom(), intToAtom(64), intToAtom(64) };
    BitmapDataObject* bitmap = nullptr;
    ASSERT_EQ(raised([&] {
        bitmap = hold(
            dynamic_cast<BitmapDataObject*>(atomPointer<ScriptObject>(bitmapClass->construct(2, argv))));
    }),
        0);
    ASSERT_NE(bitmap, nullptr);
    auto rect = [&](double x) {
        auto* r = atomPointer<ScriptObject>(toplevel->newRectangle(0, 0, 8, 8));
        toplevel->setPublicProperty(r->toAtom(), core()->internStringLatin1("x"), core()->doubleToAtom(x));
        return r;
    };
    EXPECT_EQ(raised([&] { context->drawToBitmapData(nullptr, nullptr, nullptr); }), 2007);
    EXPECT_EQ(raised([&] { context->drawToBitmapData(bitmap, rect(64), nullptr); }), 0)
        << "at the edge: nothing";
    EXPECT_EQ(raised([&] { context->drawToBitmapData(bitmap, rect(65), nullptr); }), 3802);
    EXPECT_EQ(raised([&] { context->drawToBitmapData(bitmap, rect(kNaN), nullptr); }), 3802);
    context->dispose(false);
    EXPECT_EQ(raised([&] { context->drawToBitmapData(bitmap, nullptr, nullptr); }), 3694);
}

// The copied pixels count as changed: what may differ from 0 grows to
// them, so that what shows or reads the bitmap sees them.
TEST_F(Stage3DObjectTest, DrawToBitmapDataMarksTheCopiedPixelsChanged)
{
    ASSERT_NE(stage3D, nullptr);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(raised([&] { context->configureBackBuffer(32, 32, 0, true, false, false); }), 0);
    ClassClosure* bitmapClass = platformClass(platformlib::classes::BitmapData);
    Atom argv[5] = { bitmapClass->toAtom(), intToAtom(32), intToAtom(32), kTrueAtom, intToAtom(0) };
    BitmapDataObject* bitmap = nullptr;
    ASSERT_EQ(raised([&] {
        bitmap = hold(
            dynamic_cast<BitmapDataObject*>(atomPointer<ScriptObject>(bitmapClass->construct(4, argv))));
    }),
        0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(bitmap->bitmapCore()->inkWithin(SRECT { 0, 1, 0, 1 })) << "all 0 before";
    ASSERT_EQ(raised([&] {
        context->clear(0, 0, 0, 1, 1, 0, 0xFFFFFFFF);
        context->drawToBitmapData(bitmap, nullptr, nullptr);
    }),
        0);
    EXPECT_EQ(bitmap->bitmapCore()->getPixel32(31, 31), 0xFF336699u);
    EXPECT_FALSE(bitmap->bitmapCore()->inkWithin(SRECT { 0, 1, 0, 1 }));
}

// --- Textures -------------------------------------------------------------------------------

TEST_F(Stage3DObjectTest, TextureCreationChecksItsArgumentsInOrder)
{
    ASSERT_NE(stage3D, nullptr);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    struct Case {
        int32_t width, height;
        const char* format;
        int32_t streaming;
        int32_t error;
    };
    for (const Case c : { Case { 256, 128, "bgra", 0, 0 }, { 100, 128, "bgra", 0, 3682 },
             { 0, 0, "bgrx", 0, 2008 } /* the format is parsed first */, { 0, 4, "bgra", 0, 3681 },
             { 4096, 4096, "bgra", 0, 3683 }, { 256, 256, "bgra", 8, 0 }, { 256, 256, "bgra", 9, 3711 },
             { 256, 128, "bgra", 9, 3711 }, { 2, 2, "compressed", 0, 3745 }, { 64, 64, "bgra", -1, 2004 },
             { 64, 64, "rgbaHalfFloat", 0, 3759 } }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.format);
        EXPECT_EQ(
            raised([&] { context->createTexture(c.width, c.height, str(c.format), false, c.streaming); }),
            c.error);
    }
    context->core()->switches.strictTextureFormats = false;
    EXPECT_EQ(raised([&] { context->createTexture(2, 2, str("compressed"), false, 0); }), 0)
        << "the compressed-size check belongs to compatibility switch 1";
    context->core()->switches.strictTextureFormats = true;

    // Only a renderable format without streaming levels is made for rendering.
    for (const auto& [streaming, format, renderTarget] :
        { std::tuple { 0, "bgra", true }, { 2, "bgra", false }, { 0, "compressed", false } }) {
        Texture3DObject* t = nullptr;
        ASSERT_EQ(raised([&] { t = hold(context->createTexture(64, 64, str(format), true, streaming)); }), 0);
        EXPECT_EQ(t->resource()->optimizeForRenderToTexture, renderTarget) << format << streaming;
        EXPECT_EQ(t->resource()->memorySize(), textureByteSize(64, 64, t->resource()->format, false));
    }

    EXPECT_EQ(raised([&] { context->createCubeTexture(2048, str("bgra"), false, 0); }), 3705);
    EXPECT_EQ(raised([&] { context->createCubeTexture(256, str("bgra"), false, 9); }), 3711);
    EXPECT_EQ(raised([&] { context->createCubeTexture(256, str("bgra"), false, 8); }), 0);
    EXPECT_EQ(raised([&] { context->createRectangleTexture(100, 60, str("compressed"), false); }), 3762);
    EXPECT_EQ(raised([&] { context->createRectangleTexture(100, 60, str("bgra"), false); }), 0) << "any size";
    EXPECT_EQ(raised([&] { context->createRectangleTexture(4097, 60, str("bgra"), false); }), 3766);
    context->dispose(false);
    EXPECT_EQ(raised([&] { context->createTexture(0, 0, str("bgrx"), false, 0); }), 3694);
}

TEST_F(Stage3DObjectTest, RectangleTexturesNeedMoreThanTheConstrainedProfile)
{
    ASSERT_NE(stage3D, nullptr);
    listen();
    ASSERT_EQ(raised([&] { stage3D->requestContext3D(str("auto"), str("baselineConstrained")); }), 0);
    Context3DObject* context = tick();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->core()->profile(), 0);
    for (const auto& [version, error] : { std::pair { 30, 3782 }, { 29, 3765 } }) {
        player()->setRootMovieVersion(version);
        for (const char* format : { "bgra", "compressed", "rgbaFloat" }) {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(version));
            EXPECT_EQ(raised([&] { context->createRectangleTexture(64, 64, str(format), false); }), error);
        }
    }
    EXPECT_EQ(raised([&] { context->createRectangleTexture(64, 64, str("bgrx"), false); }), 2008);
}

TEST_F(Stage3DObjectTest, TextureUploadsCheckLevelsSizesAndFormats)
{
    ASSERT_NE(stage3D, nullptr);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    Texture3DObject* t = nullptr;
    ASSERT_EQ(raised([&] { t = hold(context->createTexture(256, 256, str("bgra"), false, 0)); }), 0);
    ByteArrayObject* one = bytesOf({ 1, 2, 3, 4 });
    ByteArrayObject* full = bytesOf(std::vector<uint8_t>(256 * 256 * 4));
    EXPECT_EQ(raised([&] { t->uploadFromByteArray(full, 0, 0); }), 0);
    EXPECT_TRUE(t->resource()->hasBaseLevel());
    EXPECT_EQ(raised([&] { t->uploadFromByteArray(full, 1, 0); }), 3669) << "one byte short";
    EXPECT_EQ(raised([&] { t->uploadFromByteArray(one, 0, 8); }), 0) << "level 8 is 1 x 1";
    EXPECT_EQ(raised([&] { t->uploadFromByteArray(one, 0, 9); }), 3674) << "the last-level flag is set";
    context->core()->switches.strictUploads = false;
    EXPECT_EQ(raised([&] { t->uploadFromByteArray(one, 0, 9); }), 0) << "one past the chain, as 1 x 1";
    EXPECT_EQ(raised([&] { t->uploadFromByteArray(one, 0, 10); }), 3674);
    EXPECT_EQ(raised([&] { t->uploadFromByteArray(one, 4, 9); }), 3669) << "offset at the end";
    EXPECT_EQ(raised([&] { t->uploadFromByteArray(nullptr, 0, 0); }), 2007);
    EXPECT_EQ(raised([&] { t->uploadFromBitmapDataAsync(nullptr, 1); }), 3791) << "the level comes first";
    EXPECT_EQ(raised([&] { t->uploadFromByteArrayAsync(one, 0, 1); }), 3791);

    // Pixel data for a block format only with format conversion.
    Texture3DObject* compressed = nullptr;
    ASSERT_EQ(
        raised([&] { compressed = hold(context->createTexture(4, 4, str("compressed"), false, 0)); }), 0);
    ByteArrayObject* pixels = bytesOf(std::vector<uint8_t>(4 * 4 * 4));
    EXPECT_EQ(raised([&] { compressed->uploadFromByteArray(pixels, 1, 0); }), 3669) << "4 bytes a pixel";
    EXPECT_EQ(raised([&] { compressed->uploadFromByteArray(pixels, 0, 0); }), 0);
    context->core()->switches.strictTextureFormats = false;
    EXPECT_EQ(raised([&] { compressed->uploadFromByteArray(pixels, 0, 0); }), 3675);

    t->dispose();
    EXPECT_EQ(raised([&] { t->uploadFromByteArray(one, 0, 0); }), 0) << "nothing left to upload into";
    Texture3DObject* orphan = nullptr;
    ASSERT_EQ(raised([&] { orphan = hold(context->createTexture(4, 4, str("bgra"), false, 0)); }), 0);
    context->dispose(false);
    EXPECT_EQ(raised([&] { orphan->uploadFromByteArray(pixels, 0, 0); }), 3694);
}

TEST_F(Stage3DObjectTest, AsynchronousUploadsAreReportedByThePoll)
{
    ASSERT_NE(stage3D, nullptr);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    auto watch = [&](EventDispatcherObject* texture, const std::string& name) {
        texture->addEventListener(str("textureReady"), logging(name + " ready"), false, 0, false);
        texture->addEventListener(str("error"), hold(listener([this, name](EventObject* e) {
            const Atom id = toplevel->getPublicProperty(e->toAtom(), core()->internStringLatin1("errorID"));
            log += name + " error " + std::to_string(core()->atomToInt32(id)) + ";";
        })),
            false, 0, false);
    };
    Texture3DObject* t = nullptr;
    TextureRectangle3DObject* r = nullptr;
    ASSERT_EQ(raised([&] { t = hold(context->createTexture(4, 4, str("bgra"), false, 0)); }), 0);
    ASSERT_EQ(raised([&] { r = hold(context->createRectangleTexture(3, 5, str("bgra"), false)); }), 0);
    watch(t, "t");
    watch(r, "r");
    log.clear();
    ByteArrayObject* pixels = bytesOf(std::vector<uint8_t>(4 * 4 * 4));
    ASSERT_EQ(raised([&] { t->uploadFromByteArrayAsync(pixels, 0, 0); }), 0);
    ASSERT_EQ(raised([&] { r->uploadFromByteArrayAsync(bytesOf(std::vector<uint8_t>(3 * 5 * 4)), 0); }), 0);
    EXPECT_FALSE(t->resource()->hasBaseLevel()) << "not before the poll";
    EXPECT_EQ(log, "");
    context->pollTextureUploads();
    EXPECT_EQ(log, "t ready;r ready;");
    EXPECT_TRUE(t->resource()->hasBaseLevel());
    context->pollTextureUploads();
    EXPECT_EQ(log, "t ready;r ready;") << "each result is told once";

    // A second call runs the first job before it queues its own.
    log.clear();
    ASSERT_EQ(raised([&] { t->uploadFromByteArrayAsync(pixels, 0, 0); }), 0);
    ASSERT_EQ(raised([&] { t->uploadFromByteArrayAsync(pixels, 0, 0); }), 0);
    context->pollTextureUploads();
    EXPECT_EQ(log, "t ready;");

    // Disposed while pending: 3677 on the next poll.
    log.clear();
    ASSERT_EQ(raised([&] { t->uploadFromBitmapDataAsync(bitmapOf(4, 4), 0); }), 0);
    ASSERT_EQ(raised([&] { r->uploadFromBitmapDataAsync(bitmapOf(3, 5)); }), 0);
    t->dispose();
    r->dispose();
    context->pollTextureUploads();
    EXPECT_EQ(log, "t error 3677;r error 3677;");

    // The context goes while work waits: the work is cancelled the same way.
    log.clear();
    Texture3DObject* last = nullptr;
    ASSERT_EQ(raised([&] { last = hold(context->createTexture(4, 4, str("bgra"), false, 0)); }), 0);
    watch(last, "last");
    ASSERT_EQ(raised([&] { last->uploadFromByteArrayAsync(pixels, 0, 0); }), 0);
    context->dispose(false);
    context->pollTextureUploads();
    EXPECT_EQ(log, "last error 3677;");
}

TEST_F(Stage3DObjectTest, CubeAndRectangleUploadsCheckTheirOwnRules)
{
    ASSERT_NE(stage3D, nullptr);
    listen();
    ASSERT_EQ(raised([&] { stage3D->requestContext3D(str("auto"), str("baselineExtended")); }), 0);
    Context3DObject* context = tick();
    ASSERT_NE(context, nullptr);
    TextureCube3DObject* cube = nullptr;
    TextureCube3DObject* srgb = nullptr;
    ASSERT_EQ(raised([&] { cube = hold(context->createCubeTexture(4, str("compressed"), false, 0)); }), 0);
    ASSERT_EQ(
        raised([&] { srgb = hold(context->createCubeTexture(4, str("compressedSRGB"), false, 0)); }), 0);
    ByteArrayObject* face = bytesOf(std::vector<uint8_t>(4 * 4 * 4));
    EXPECT_EQ(raised([&] { cube->uploadFromByteArray(face, 0, 6, 99); }), 3673) << "the side first";
    EXPECT_EQ(raised([&] { cube->uploadFromByteArray(face, 0, 5, 4); }), 3674);
    EXPECT_EQ(raised([&] { cube->uploadFromByteArray(face, 1, 5, 0); }), 3669);
    EXPECT_EQ(raised([&] { cube->uploadFromByteArray(face, 0, 5, 0); }), 0);
    EXPECT_FALSE(cube->resource()->hasBaseLevel()) << "five sides still miss level 0";
    for (uint32_t side = 0; side < 5; ++side)
        EXPECT_EQ(raised([&] { cube->uploadFromBitmapData(bitmapOf(4, 4), side, 0); }), 0);
    EXPECT_TRUE(cube->resource()->hasBaseLevel());
    context->core()->switches.strictTextureFormats = false;
    EXPECT_EQ(raised([&] { cube->uploadFromBitmapData(bitmapOf(4, 4), 0, 0); }), 3675);
    EXPECT_EQ(raised([&] { srgb->uploadFromBitmapData(bitmapOf(4, 4), 0, 0); }), 0)
        << "the sRGB block formats take bitmaps as they are";

    TextureRectangle3DObject* r = nullptr;
    ASSERT_EQ(raised([&] { r = hold(context->createRectangleTexture(3, 5, str("bgra"), false)); }), 0);
    EXPECT_EQ(raised([&] { r->uploadFromBitmapData(bitmapOf(3, 5)); }), 0);
    EXPECT_TRUE(r->resource()->hasBaseLevel());
    context->dispose(false);
    EXPECT_EQ(raised([&] {
        r->uploadFromByteArray(bytesOf({ 1, 2, 3 }), 0);
    }),
        3669)
        << "the size before the context";
    EXPECT_EQ(raised([&] { r->uploadFromByteArray(bytesOf(std::vector<uint8_t>(3 * 5 * 4)), 0); }), 3694);
    EXPECT_EQ(raised([&] { cube->uploadFromByteArray(face, 0, 6, 0); }), 3694) << "validity before the side";
}

TEST_F(Stage3DObjectTest, CompressedUploadsPickTheDeviceFamilyOrFallBackToPixels)
{
    using ktftest::KtfWriter;
    ASSERT_NE(stage3D, nullptr);
    g_deviceFamilies = 1 | 2; // DXT and ETC1, opaque
    player()->setRootMovieVersion(50);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    auto compressed = [&](const char* format, int32_t size = 4) {
        Texture3DObject* t = nullptr;
        EXPECT_EQ(raised([&] { t = hold(context->createTexture(size, size, str(format), false, 0)); }), 0);
        return t;
    };
    const std::vector<uint8_t> etc1Block = { 0x80, 0x40, 0x20, 0x00, 0x00, 0x00, 0xFF, 0xFF };
    const auto etc1Only = KtfWriter(true, 1, 3, 2, 2, 1).empty(2).section(etc1Block).finish();
    const auto noBlocks = KtfWriter(true, 1, 3, 2, 2, 1).finish();

    Texture3DObject* etc1 = compressed("compressed");
    EXPECT_EQ(raised([&] { etc1->uploadCompressedTextureFromByteArray(bytesOf(etc1Only), 0, false); }), 0);
    EXPECT_EQ(etc1->resource()->compressionMode(), 2u) << "the ETC1 blocks, as they are";
    EXPECT_EQ(etc1->resource()->format, 6u);
    EXPECT_TRUE(etc1->resource()->hasBaseLevel());
    Texture3DObject* plain = compressed("compressed");
    EXPECT_EQ(raised([&] { plain->uploadCompressedTextureFromByteArray(bytesOf(noBlocks), 0, false); }), 0);
    EXPECT_EQ(plain->resource()->compressionMode(), 0u);
    EXPECT_EQ(plain->resource()->format, 1u) << "decoded to plain pixels";

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint32_t offset;
        int32_t size;
        int32_t error;
    };
    std::vector<uint8_t> wrongTag = noBlocks;
    wrongTag[2] = 'X';
    std::vector<uint8_t> cut = noBlocks;
    cut.pop_back();
    const Case cases[] = {
        { "shorter than a header", { 'K', 'T', 'F', 0 }, 0, 4, 3669 },
        { "offset past the header", noBlocks, uint32_t(noBlocks.size() - 5), 4, 3669 },
        { "not the tag", wrongTag, 0, 4, 3677 },
        { "length past the end", cut, 0, 4, 3669 },
        { "another size", noBlocks, 0, 8, 3679 },
        { "a cube map", KtfWriter(true, 1, 0x83, 2, 2, 1).finish(), 0, 4, 3675 },
        { "pixels into a block format",
            KtfWriter(true, 1, 1, 2, 2, 1).section(std::vector<uint8_t>(64)).finish(), 0, 4, 3675 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture3DObject* t = compressed("compressed", c.size);
        EXPECT_EQ(raised([&] { t->uploadCompressedTextureFromByteArray(bytesOf(c.file), c.offset, false); }),
            c.error);
    }

    // The long form of version 3 needs content version 46.
    const auto version3 = KtfWriter(true, 3, 3, 2, 2, 1).finish();
    for (const auto& [version, error] : { std::pair { 45, 3677 }, { 46, 0 } }) {
        SCOPED_TRACE(version);
        player()->setRootMovieVersion(version);
        Texture3DObject* t = compressed("compressed");
        EXPECT_EQ(
            raised([&] { t->uploadCompressedTextureFromByteArray(bytesOf(version3), 0, false); }), error);
    }
}

TEST_F(Stage3DObjectTest, AsynchronousCompressedUploadsAreReadyAfterThePollUploadedThem)
{
    using ktftest::KtfWriter;
    ASSERT_NE(stage3D, nullptr);
    g_deviceFamilies = 1 | 2;
    player()->setRootMovieVersion(50);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    Texture3DObject* t = nullptr;
    ASSERT_EQ(raised([&] { t = hold(context->createTexture(4, 4, str("compressed"), false, 0)); }), 0);
    t->addEventListener(str("textureReady"), hold(listener([this, t](EventObject*) {
        log += t->resource()->hasBaseLevel() ? "ready, uploaded;" : "ready, empty;";
    })),
        false, 0, false);
    t->addEventListener(str("error"), logging("error"), false, 0, false);
    log.clear();
    const std::vector<uint8_t> etc1Block = { 0x80, 0x40, 0x20, 0x00, 0x00, 0x00, 0xFF, 0xFF };
    ByteArrayObject* file = bytesOf(KtfWriter(true, 1, 3, 2, 2, 1).empty(2).section(etc1Block).finish());
    ASSERT_EQ(raised([&] { t->uploadCompressedTextureFromByteArray(file, 0, true); }), 0);
    file->setLength(0); // the worker has its own copy
    EXPECT_FALSE(t->resource()->hasBaseLevel());
    for (int i = 0; i < 2000 && log.empty(); ++i) {
        context->pollTextureUploads();
        if (log.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(log, "ready, uploaded;");
    EXPECT_EQ(t->resource()->compressionMode(), 2u);

    // Disposed before the poll: the error of cancelled work.
    log.clear();
    ASSERT_EQ(raised([&] {
        t->uploadCompressedTextureFromByteArray(
            bytesOf(KtfWriter(true, 1, 3, 2, 2, 1).empty(2).section(etc1Block).finish()), 0, true);
    }),
        0);
    t->dispose();
    context->pollTextureUploads();
    EXPECT_EQ(log, "error;");
}

TEST_F(Stage3DObjectTest, TheScriptHalvesPickTheNativeByTheTexturesClass)
{
    ASSERT_NE(stage3D, nullptr);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    Texture3DObject* t = nullptr;
    TextureCube3DObject* cube = nullptr;
    ASSERT_EQ(raised([&] { t = hold(context->createTexture(4, 4, str("bgra"), true, 0)); }), 0);
    ASSERT_EQ(raised([&] { cube = hold(context->createCubeTexture(4, str("bgra"), true, 0)); }), 0);
    TextureBase3DObject* other = nullptr;
    ASSERT_EQ(raised([&] {
        Atom argv[1] = { kNullObjectAtom };
        other = hold(dynamic_cast<TextureBase3DObject*>(
            atomPointer<ScriptObject>(platformClass(platformlib::classes::TextureBase)->construct(0, argv))));
    }),
        0);
    ASSERT_NE(other, nullptr);
    auto call = [&](uint32_t method, Atom a, Atom b) {
        return raised([&] { callByDispatchId(toplevel, context, method, a, b); });
    };
    const Context3DState& state = context->core()->state();
    EXPECT_EQ(call(platformlib::Context3DDispatch::setTextureAt, intToAtom(0), t->toAtom()), 0);
    EXPECT_EQ(state.textures[0], t->resource());
    EXPECT_EQ(call(platformlib::Context3DDispatch::setTextureAt, intToAtom(1), cube->toAtom()), 0);
    EXPECT_EQ(state.textures[1], cube->resource());
    EXPECT_EQ(call(platformlib::Context3DDispatch::setTextureAt, intToAtom(1), other->toAtom()), 0)
        << "a class the natives do not know binds nothing";
    EXPECT_EQ(state.textures[1], cube->resource());
    EXPECT_EQ(call(platformlib::Context3DDispatch::setTextureAt, intToAtom(0), kNullObjectAtom), 0);
    EXPECT_EQ(state.textures[0], nullptr);

    EXPECT_EQ(call(platformlib::Context3DDispatch::setRenderToTexture, t->toAtom(), kTrueAtom), 0);
    EXPECT_EQ(state.renderTargets[0].texture, t->resource());
    EXPECT_EQ(call(platformlib::Context3DDispatch::setRenderToTexture, kNullObjectAtom, kFalseAtom), 0);
    EXPECT_EQ(state.renderTargets[0].texture, nullptr) << "null is kind 0";
    bool refused = false;
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        try {
            callByDispatchId(
                toplevel, context, platformlib::Context3DDispatch::setRenderToTexture, other->toAtom());
        } catch (const ScriptException& e) {
            refused = toplevel->builtinClass(builtinlib::classes::ArgumentError)->isInstance(e.atom());
        }
    }
    EXPECT_TRUE(refused);
    // The internal native's own checks.
    EXPECT_EQ(raised([&] { context->setRenderToTextureInternal(cube, 2, false, 0, 6, 0); }), 3772);
    EXPECT_EQ(raised([&] { context->setRenderToTextureInternal(t, 1, false, 0, 0, 4); }), 3770);
    EXPECT_EQ(raised([&] { context->setRenderToTextureInternal(t, 1, false, 0, 1, 0); }), 3771);
}

TEST_F(Stage3DObjectTest, CompressedCubeUploadsPutTheFilesFacesOnTheirSides)
{
    using ktftest::KtfWriter;
    ASSERT_NE(stage3D, nullptr);
    g_deviceFamilies = 1; // DXT, opaque
    player()->setRootMovieVersion(50);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    auto cubeOf = [&](int32_t size) {
        TextureCube3DObject* c = nullptr;
        EXPECT_EQ(
            raised([&] { c = hold(context->createCubeTexture(size, str("compressed"), false, 0)); }), 0);
        return c;
    };
    KtfWriter faces(true, 1, 0x83, 2, 2, 1);
    for (uint8_t f = 0; f < 6; ++f)
        faces.section(std::vector<uint8_t>(8, uint8_t(10 + f))).empty(2);
    TextureCube3DObject* cube = cubeOf(4);
    EXPECT_EQ(
        raised([&] { cube->uploadCompressedTextureFromByteArray(bytesOf(faces.finish()), 0, false); }), 0);
    const std::vector<std::pair<int32_t, int32_t>> sides
        = { { 1, 10 }, { 0, 11 }, { 3, 12 }, { 2, 13 }, { 5, 14 }, { 4, 15 } };
    EXPECT_EQ(g_cubeUploads, sides);
    EXPECT_EQ(cube->resource()->compressionMode(), 1u);
    EXPECT_TRUE(cube->resource()->hasBaseLevel());

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int32_t size;
        int32_t error;
    };
    const Case cases[] = {
        { "not square, before the size", KtfWriter(true, 1, 0x83, 3, 2, 1).finish(), 4, 3678 },
        { "another size", KtfWriter(true, 1, 0x83, 2, 2, 1).finish(), 8, 3679 },
        { "a 2D file", KtfWriter(true, 1, 3, 2, 2, 1).finish(), 4, 3675 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureCube3DObject* t = cubeOf(c.size);
        EXPECT_EQ(
            raised([&] { t->uploadCompressedTextureFromByteArray(bytesOf(c.file), 0, false); }), c.error);
    }

    // Asynchronously: the poll uploads the faces, then tells.
    TextureCube3DObject* later = cubeOf(4);
    later->addEventListener(str("textureReady"), logging("ready"), false, 0, false);
    log.clear();
    g_cubeUploads.clear();
    ASSERT_EQ(
        raised([&] { later->uploadCompressedTextureFromByteArray(bytesOf(faces.finish()), 0, true); }), 0);
    for (int i = 0; i < 2000 && log.empty(); ++i) {
        context->pollTextureUploads();
        if (log.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(log, "ready;");
    EXPECT_EQ(g_cubeUploads, sides);
}

TEST_F(Stage3DObjectTest, TheConstantClassesAndTheRenderStateEvent)
{
    ClassClosure* mask = platformClass(platformlib::classes::Context3DClearMask);
    EXPECT_EQ(core()->atomToInt32(toplevel->getPublicProperty(mask->toAtom(), str("ALL"))), 7);
    ClassClosure* eventClass = platformClass(platformlib::classes::VideoTextureEvent);
    auto field = [&](ScriptObject* e, const char* name) {
        return toplevel->getPublicProperty(e->toAtom(), str(name));
    };
    ScriptObject* plain = nullptr;
    ScriptObject* full = nullptr;
    ASSERT_EQ(raised([&] {
        Atom one[2] = { eventClass->toAtom(), str("renderState")->toAtom() };
        plain = hold(atomPointer<ScriptObject>(eventClass->construct(1, one)));
        Atom five[6] = { eventClass->toAtom(), str("renderState")->toAtom(), kFalseAtom, kFalseAtom,
            str("accelerated")->toAtom(), str("BT.709")->toAtom() };
        full = hold(atomPointer<ScriptObject>(eventClass->construct(5, five)));
    }),
        0);
    for (const char* name : { "status", "colorSpace", "codecInfo" })
        EXPECT_TRUE(atomIsNullOrUndefined(field(plain, name)) && field(plain, name) != kUndefinedAtom)
            << name;
    EXPECT_EQ(field(plain, "type"), str("renderState")->toAtom());
    EXPECT_EQ(field(full, "status"), str("accelerated")->toAtom());
    EXPECT_EQ(field(full, "colorSpace"), str("BT.709")->toAtom());
}

// Video textures: at most four a context, bound by setTextureAt through
// their own native, never a render target; "renderState" names its status
// and colour space; a disposed context's texture refuses attaching.
TEST_F(Stage3DObjectTest, VideoTexturesAttachReportAndOutliveNoContext)
{
    ASSERT_NE(stage3D, nullptr);
    Context3DObject* context = readyContext();
    ASSERT_NE(context, nullptr);
    std::vector<TextureVideo3DObject*> made;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(raised([&] { made.push_back(hold(context->createVideoTexture())); }), 0) << i;
    EXPECT_EQ(raised([&] { context->createVideoTexture(); }), 3691) << "the fifth is over the budget";
    TextureVideo3DObject* video = made[0];
    EXPECT_EQ(video->getVideoWidth(), 0);
    EXPECT_EQ(video->getVideoHeight(), 0);
    EXPECT_EQ(raised([&] { video->attachNetStream(kNullObjectAtom); }), 0) << "nothing attached: silent";
    EXPECT_EQ(raised([&] { video->attachCamera(nullptr); }), 0);
    EXPECT_EQ(video->source(), nullptr);
    // A picture a source hands over is the texture's size.
    const uint8_t pixels[8] = { 1, 2, 3, 255, 4, 5, 6, 255 };
    ASSERT_TRUE(video->resource()->deliverFrame(pixels, 8, 2, 1));
    EXPECT_EQ(video->getVideoWidth(), 2);
    EXPECT_EQ(video->getVideoHeight(), 1);

    const Context3DState& state = context->core()->state();
    EXPECT_EQ(raised([&] {
        callByDispatchId(
            toplevel, context, platformlib::Context3DDispatch::setTextureAt, intToAtom(0), video->toAtom());
    }),
        0);
    EXPECT_EQ(state.textures[0], video->resource());
    bool refused = false;
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        try {
            callByDispatchId(
                toplevel, context, platformlib::Context3DDispatch::setRenderToTexture, video->toAtom());
        } catch (const ScriptException& e) {
            refused = toplevel->builtinClass(builtinlib::classes::ArgumentError)->isInstance(e.atom());
        }
    }
    EXPECT_TRUE(refused) << "a video texture is no render target";

    // The event's texts by status code and colour-space index.
    Atom heard[3] = {};
    video->addEventListener(str("renderState"), hold(listener([&](EventObject* e) {
        int i = 0;
        for (const char* name : { "status", "colorSpace", "codecInfo" })
            heard[i++] = toplevel->getPublicProperty(e->toAtom(), str(name));
    })),
        false, 0, false);
    const struct {
        int32_t status, colourSpace;
        const char* status_;
        const char* colourSpace_;
    } cases[] = { { 1, 6, "software", "RGB" }, { 2, 16, "accelerated", "BT.601 full range" },
        { 3, 21, "unavailable", "Unknown" }, { 0, 22, "unavailable", "Unknown" },
        { 1, -1, "software", "Unknown" }, { 2, 1, "accelerated", "BT.709" } };
    for (const auto& c : cases) {
        heard[0] = heard[1] = heard[2] = kUndefinedAtom;
        EXPECT_EQ(raised([&] { video->dispatchRenderState(c.status, c.colourSpace); }), 0);
        EXPECT_EQ(heard[0], str(c.status_)->toAtom()) << c.status;
        EXPECT_EQ(heard[1], str(c.colourSpace_)->toAtom()) << c.colourSpace;
        EXPECT_TRUE(atomIsNullOrUndefined(heard[2]) && heard[2] != kUndefinedAtom)
            << "no codec text off the vendor's domain";
    }
    // textureReady once for the picture delivered above, then not again.
    video->addEventListener(str("textureReady"), logging("ready"), false, 0, false);
    video->notifyFrame();
    video->notifyFrame();
    EXPECT_EQ(log, "create;ready;");

    EXPECT_EQ(raised([&] { context->dispose(true); }), 0);
    EXPECT_EQ(raised([&] { video->attachNetStream(kNullObjectAtom); }), 3694);
    EXPECT_EQ(raised([&] { made[1]->attachCamera(nullptr); }), 3694);
}

} // namespace
} // namespace tvmplus::player_vm_test
