// Movies played by the host session twice: in software and in GPU mode
// (render-engine code 3) on the system's GL driver; some in direct mode
// too. The GPU frame comes from the renderer through the GPU display
// context, and agrees with the software frame within 2 per channel away
// from outlines, and next to them within 96 with a mean of at most 8. One movie holds
// shapes, a stroke, a gradient, a morph at ratio 0.5, a clip layer and a
// sprite drawn into through the drawing API and masked by a shape (a second
// run draws the square through a colour-matrix filter and the lens in blend
// mode multiply, both through the renderer's layers, and a third the
// shapes through a drop shadow, a glow, a blur and a colour matrix);
// another holds placements that carry filter lists; another Bitmaps made
// by script and shapes filled with a movie bitmap; others scale-9 grids,
// static text (of advanced anti-aliasing too, through the glyph atlas) and
// edit-text fields (of device fonts, and as clip layers and a mask too),
// and a drawing's bitmap fills, bitmap triangles and scale-9 grid.
#include "gen/builtin/BuiltinBlock.h"
#include "media/video/gl/GLSurfaceDescription.h"
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "platform/linux/tests/FrameTestSupport.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/LogFiles.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/BlendMode.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/display/VectorDrawing.h"
#include "player/display/natives/StageObject.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "render/3d/core/Context3DCore.h"
#include "render/3d/natives/Buffers3DObjects.h"
#include "render/3d/natives/Context3DObject.h"
#include "render/3d/stage3d/Stage3DObject.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/gpu/device/display/GLDisplayContext.h"
#include "render/gpu/device/display/StagePlane.h"
#include "render/gpu/renderer/GLScreenTargetResources.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/glyphs/GlyphAtlasCache.h"
#include "render/software/filters/FilterList.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/Pixel.h"
#include "render/software/surfaces/DisplayContext.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/tests/LibraryBootFixture.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "tools/kgal/KGALAssembler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kGPUMoviesWidth = 220;
constexpr int32_t kGPUMoviesHeight = 120;

SObject* firstSprite(SObject* node)
{
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->characterType() == CharacterDefinition::kSprite)
            return child;
        if (SObject* found = firstSprite(child))
            return found;
    }
    return nullptr;
}

// The nodes of a character type below node, in tree order.
void ofType(SObject* node, int32_t type, std::vector<SObject*>* out)
{
    for (SObject* child = node ? node->firstChild() : nullptr; child; child = child->nextSibling()) {
        if (child->characterType() == type)
            out->push_back(child);
        ofType(child, type, out);
    }
}

// A filled outline of lines and a curve with a thin dark stroke.
void drawInto(SObject* sprite)
{
    VectorDrawing* drawing = sprite->ensureVectorDrawing();
    drawing->lineStyle(sprite, 2, 0x101010, false, 0, 3, 100);
    drawing->beginFill(sprite, 0xC03070, false, 100);
    drawing->moveTo(sprite, 0, 0);
    drawing->lineTo(sprite, 800, 200);
    drawing->curveTo(sprite, 1000, 800, 600, 1200);
    drawing->lineTo(sprite, 0, 1000);
    drawing->lineTo(sprite, 0, 0);
    drawing->endFill(sprite);
}

// The square drawn through a colour matrix that exchanges red and blue,
// the gradient lens (opaque) in blend mode multiply.
void filterAndBlend(CorePlayer* player)
{
    SObject* top = player->mainDisplayList()->top();
    SObject* square = top ? firstSprite(top) : nullptr;
    square = square ? atDepth(square->parent(), 1) : nullptr;
    SObject* lens = square ? atDepth(square->parent(), 2) : nullptr;
    ASSERT_NE(square, nullptr);
    ASSERT_NE(lens, nullptr);
    auto* matrix = new SColorMatrixFilter();
    const float swap[20] = { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0 };
    std::copy(swap, swap + 20, matrix->matrix);
    matrix->prepareColorMatrix();
    RenderTarget* own = square->ensureOwnTarget(player);
    own->filters = new FilterList();
    own->filters->append(matrix);
    own->requestedReasons |= RenderTarget::kHasFilters;
    own->stateFlags |= RenderTarget::kTargetChanged;
    square->invalidate(SObject::kContentChanged);
    if (const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed(); cached && cached->filtersChanged)
        cached->filtersChanged(square, player);
    lens->setBlendMode(kBlendMultiply);
    lens->invalidate(SObject::kContentChanged);
}

struct Frame {
    std::vector<uint32_t> pixels;
    int32_t contextKind = -1;
    int32_t rasterScale = 0;
};

// What a test does to the movie after its first frame.
using Preparation = std::function<void(HostSession&)>;

// Opens movie in the session in a render mode of the descriptor ("gpu",
// "direct"), or in software without one.
bool openMovieIn(HostSession& session, const char* movie, const char* mode)
{
    CTAppDescriptor descriptor;
    if (mode) {
        descriptor.makeRoot("application").add("initialWindow").add("renderMode", mode);
        CTAppDescriptor::setActive(&descriptor);
    }
    const bool opened = session.open(movie, nullptr);
    CTAppDescriptor::setActive(nullptr);
    return opened;
}

// In GPU mode (render-engine "gpu") or in software.
bool openMovie(HostSession& session, const char* movie, bool gpu)
{
    return openMovieIn(session, movie, gpu ? "gpu" : nullptr);
}

Frame playIn(const char* movie, const char* mode, int32_t quality, const Preparation& prepare)
{
    Frame frame;
    HostSession session;
    const bool opened = openMovieIn(session, movie, mode);
    EXPECT_TRUE(opened) << session.error();
    if (!opened)
        return frame;
    // The quality sets the raster scale the tree's matrices carry.
    session.player()->setQuality(quality);
    View::resize(*session.player()->mainDisplayList(), View::kScheduleRedraw);
    session.runFrame();
    if (prepare)
        prepare(session);
    session.runFrame();
    if (DisplayContext* context = session.view().displayContext())
        frame.contextKind = DisplayContextEntry::get()->getContextKind(context);
    frame.pixels = session.layer().presentedImage();
    frame.rasterScale = DisplayList::getRasterScale(session.player()->mainDisplayList(), nullptr);
    return frame;
}

Frame play(const char* movie, bool gpu, int32_t quality, const Preparation& prepare)
{
    return playIn(movie, gpu ? "gpu" : nullptr, quality, prepare);
}

// A frame that draws the whole stage.
void redrawAll(HostSession& session)
{
    View::resize(*session.player()->mainDisplayList(), View::kScheduleRedraw);
    session.runFrame();
}

// The glyph atlas of a movie's GPU renderer after a first frame and a
// whole redraw; null (with the reason reported) when there is none.
const GlyphAtlasCache* atlasAfterAWholeFrame(HostSession& session, const char* movie)
{
    if (!openMovie(session, movie, true)) {
        ADD_FAILURE() << session.error();
        return nullptr;
    }
    session.runFrame();
    redrawAll(session);
    GPURenderer2D* renderer = session.view().displayContext()->getGPURenderer();
    EXPECT_NE(renderer, nullptr);
    return renderer ? renderer->atlasCacheIfMade() : nullptr;
}

// The shapes movie's sprite gets a drawing and a mask.
void drawAndMaskTheSprite(HostSession& session)
{
    SObject* sprite = firstSprite(session.player()->mainDisplayList()->top());
    EXPECT_NE(sprite, nullptr);
    if (!sprite)
        return;
    drawInto(sprite);
    SObject* mask = atDepth(sprite->parent(), 8);
    EXPECT_NE(mask, nullptr);
    if (mask) {
        EXPECT_EQ(sprite->setMask(mask), 1);
    }
}

// A cached-surface reason on node, as its script setter asks for it.
void askFor(SObject* node, CorePlayer* player, uint32_t reason)
{
    RenderTarget* own = node->ensureOwnTarget(player);
    own->requestedReasons |= reason;
    own->stateFlags |= RenderTarget::kTargetChanged;
    player->raiseCachedSurfaces();
    node->invalidate(SObject::kContentChanged);
}

// cacheAsBitmap on node, as its script setter turns it on.
void cacheAsBitmap(SObject* node, CorePlayer* player)
{
    askFor(node, player, RenderTarget::kCacheAsBitmap);
}

// opaqueBackground = rgb.
void backWith(SObject* node, CorePlayer* player, uint32_t rgb)
{
    node->ensureOwnTarget(player)->opaqueColor = rgb;
    askFor(node, player, RenderTarget::kOpaqueBackground);
}

// scrollRect = (x, y, width, height) pixels.
void scrollBy(SObject* node, CorePlayer* player, int32_t x, int32_t y, int32_t width, int32_t height)
{
    node->ensureOwnTarget(player)->scrollRect
        = RenderTarget::ScrollRect { x * 20, y * 20, width * 20, height * 20 };
    askFor(node, player, RenderTarget::kScrollRect);
}

// The square cached and filtered (red and blue exchanged, in its surface),
// the drawn sprite cached with its mask, the lens multiplied.
void cacheTheShapes(HostSession& session)
{
    drawAndMaskTheSprite(session);
    CorePlayer* player = session.player();
    filterAndBlend(player);
    SObject* sprite = firstSprite(player->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    cacheAsBitmap(sprite, player);
    cacheAsBitmap(atDepth(sprite->parent(), 1), player);
}

// A pixel within one pixel of an outline in image. Sampling rules differ
// at outlines (the software raster without anti-aliasing samples pixel
// centres, the GPU covers what its triangles touch), so an outline in
// either frame counts.
bool nearOutline(const std::vector<uint32_t>& image, int32_t x, int32_t y)
{
    return ::nearOutline(image, kGPUMoviesWidth, kGPUMoviesHeight, x, y, 2);
}

// A colour a frame shows at a named point.
struct NamedPoint {
    const char* name;
    int32_t x, y;
    uint32_t rgb;
};

// Pixels left out of the comparison: {xmin, xmax, ymin, ymax}, ends
// excluded.
struct PixelArea {
    int32_t xmin, xmax, ymin, ymax;
    bool holds(int32_t x, int32_t y) const { return x >= xmin && x < xmax && y >= ymin && y < ymax; }
};

// Where the host's GL driver lets one of two samples of a multisampled
// draw through outside a scissor of the frame's pixels: the column left of
// it and the row below it (GL's lower x and y). The renderer's frame
// clears the stencil to all ones and a mask level clears its bit within
// its scissor only, so a clip layer's content shows half covered there.
std::vector<PixelArea> pastTheScissor(const PixelArea& scissor)
{
    return { { scissor.xmin - 1, scissor.xmin, scissor.ymin, scissor.ymax + 1 },
        { scissor.xmin - 1, scissor.xmax, scissor.ymax, scissor.ymax + 1 } };
}

struct Agreement {
    const char* movie;
    Preparation prepare;
    // Checked in both frames.
    std::vector<NamedPoint> inside;
    // What software does not draw yet: checked in the GPU frame, and left
    // out of the comparison.
    std::vector<NamedPoint> gpuOnly;
    std::vector<PixelArea> gpuOnlyAreas;
    // Gradient fills: within 3 per channel.
    std::vector<PixelArea> gradientAreas;
    // The render modes held to software.
    std::vector<const char*> modes { "gpu" };
    // Pixels next to outlines held to the edge tolerance too: pixel by
    // pixel, or on their mean only (edgesOnTheMean) where the two sample
    // some outline apart by more than a pixel's tolerance allows. The GPU
    // flattens curves to within half a pixel, so at raster scale 1 a curve
    // flips whole pixels beside the raster's, which steps it more finely;
    // at scales 2 and 4 the raster's 4 or 16 samples against the GPU's two
    // leave a high-contrast edge up to half its contrast apart; odd-pixel
    // strokes the raster snaps to pixel centres lie half a pixel from the
    // GPU's; strokes no wider than 2 pixels are GPU hairlines without joins
    // or caps; a turned bitmap fill's nearest texels change a pixel apart
    // (the raster's sample offset is the pixel's centre only along the
    // axes); and the host's GL driver lets one of two samples through left
    // of and below a scissor, so a clip layer's content shows a half-covered
    // column and row there (pastTheScissor). Off where layer targets cut
    // (they are not multisampled).
    bool edges = true;
    // Where the edges hold only in some modes: those modes.
    std::vector<const char*> edgeModes;
    // Where the edges hold only from a raster scale on: that scale.
    int32_t edgeScale = 1;
    // Scales below edgeScale whose edges are held to the mean tolerance
    // only, not pixel by pixel.
    std::vector<int32_t> edgeMeanScales;
};

// Edges held to the mean tolerance at scales (of 1, 2 and 4), and pixel by
// pixel at none; at the other scales they are not compared.
void edgesOnTheMean(Agreement& agreement, std::vector<int32_t> scales)
{
    agreement.edgeScale = 8;
    agreement.edgeMeanScales = std::move(scales);
}

// Two presented images alike but for rounding: no pixel's channels more
// than 2 apart.
void expectTheSameImage(const std::vector<uint32_t>& after, const std::vector<uint32_t>& before)
{
    ASSERT_EQ(after.size(), before.size());
    int32_t unlike = 0;
    for (size_t i = 0; i < after.size(); ++i)
        unlike += channelDistance(after[i], before[i]) > 2 ? 1 : 0;
    EXPECT_EQ(unlike, 0);
}

// A GPU-mode run of movie that repaints only what changed, against one
// that repaints the whole stage each frame: after prepare and a frame,
// then change and a frame, both show the same.
void expectTheRepaintOfAWholeFrame(const char* movie, const Preparation& prepare, const Preparation& change)
{
    std::vector<uint32_t> shown[2];
    for (const bool whole : { false, true }) {
        HostSession session;
        session.setWholeRepaint(whole);
        ASSERT_TRUE(openMovie(session, movie, true)) << session.error();
        session.runFrame();
        if (prepare)
            prepare(session);
        session.runFrame();
        change(session);
        session.runFrame();
        shown[whole ? 1 : 0] = session.layer().presentedImage();
    }
    ASSERT_FALSE(shown[0].empty());
    expectTheSameImage(shown[0], shown[1]);
}

uint32_t at(const Frame& frame, int32_t x, int32_t y)
{
    return frame.pixels[size_t(y) * kGPUMoviesWidth + size_t(x)];
}

void expectModeAgreement(const Agreement& agreement, const Frame& software, const char* mode, int32_t quality)
{
    SCOPED_TRACE(mode);
    const Frame gpu = playIn(agreement.movie, mode, quality, agreement.prepare);
    EXPECT_EQ(gpu.rasterScale, software.rasterScale);
    EXPECT_EQ(software.contextKind, int32_t(DisplayContext::kSoftware));
    EXPECT_EQ(gpu.contextKind,
        int32_t(std::string(mode) == "direct" ? DisplayContext::kDirect : DisplayContext::kGPU));
    ASSERT_EQ(software.pixels.size(), size_t(kGPUMoviesWidth * kGPUMoviesHeight));
    ASSERT_EQ(gpu.pixels.size(), software.pixels.size());

    for (const NamedPoint& c : agreement.inside) {
        SCOPED_TRACE(c.name);
        EXPECT_LE(channelDistance(at(software, c.x, c.y), c.rgb), 2) << std::hex << at(software, c.x, c.y);
        EXPECT_LE(channelDistance(at(gpu, c.x, c.y), c.rgb), 2) << std::hex << at(gpu, c.x, c.y);
    }
    for (const NamedPoint& c : agreement.gpuOnly) {
        SCOPED_TRACE(c.name);
        EXPECT_LE(channelDistance(at(gpu, c.x, c.y), c.rgb), 2) << std::hex << at(gpu, c.x, c.y);
    }
    int32_t unlike = 0;
    // Edge pixels: each within kEdgeTolerance, and on the mean within
    // kEdgeMean (the GPU covers what its triangles touch, the raster
    // samples; a glyph's coverage is blended alike).
    constexpr int32_t kEdgeTolerance = 96;
    constexpr double kEdgeMean = 8;
    int64_t edgeSum = 0;
    int32_t edges = 0;
    for (int32_t y = 0; y < kGPUMoviesHeight; ++y)
        for (int32_t x = 0; x < kGPUMoviesWidth; ++x) {
            const bool left = std::any_of(agreement.gpuOnlyAreas.begin(), agreement.gpuOnlyAreas.end(),
                [x, y](const PixelArea& area) { return area.holds(x, y); });
            if (left)
                continue;
            if (nearOutline(software.pixels, x, y) || nearOutline(gpu.pixels, x, y)) {
                const bool meanOnly = software.rasterScale < agreement.edgeScale
                    && std::find(agreement.edgeMeanScales.begin(), agreement.edgeMeanScales.end(),
                           software.rasterScale)
                        != agreement.edgeMeanScales.end();
                if (!agreement.edges || (software.rasterScale < agreement.edgeScale && !meanOnly)
                    || (!agreement.edgeModes.empty()
                        && std::none_of(agreement.edgeModes.begin(), agreement.edgeModes.end(),
                            [mode](const char* m) { return std::string(m) == mode; })))
                    continue;
                const int32_t distance = channelDistance(at(gpu, x, y), at(software, x, y));
                edgeSum += distance;
                ++edges;
                if (distance > kEdgeTolerance && !meanOnly && unlike++ < 8)
                    ADD_FAILURE() << "unlike edge at " << x << "," << y << ": " << std::hex << at(gpu, x, y)
                                  << " against " << at(software, x, y);
                continue;
            }
            const bool ramp = std::any_of(agreement.gradientAreas.begin(), agreement.gradientAreas.end(),
                [x, y](const PixelArea& area) { return area.holds(x, y); });
            if (channelDistance(at(gpu, x, y), at(software, x, y)) <= (ramp ? 3 : 2))
                continue;
            if (unlike < 8)
                ADD_FAILURE() << "unlike at " << x << "," << y << ": " << std::hex << at(gpu, x, y)
                              << " against " << at(software, x, y);
            ++unlike;
        }
    EXPECT_EQ(unlike, 0);
    if (edges > 0) {
        EXPECT_LE(double(edgeSum) / edges, kEdgeMean) << edges << " edge pixels";
    }
}

void expectAgreement(const Agreement& agreement, int32_t quality)
{
    const Frame software = play(agreement.movie, false, quality, agreement.prepare);
    for (const char* mode : agreement.modes)
        expectModeAgreement(agreement, software, mode, quality);
}

// At the raster scales of low, medium and high quality: 1, 2 and 4.
void expectAgreementAtEveryQuality(const Agreement& agreement)
{
    for (int32_t quality : { int32_t(CorePlayer::kQualityLow), int32_t(CorePlayer::kQualityMedium),
             int32_t(CorePlayer::kQualityHigh) }) {
        SCOPED_TRACE(quality);
        expectAgreement(agreement, quality);
    }
}

// A Stage3D's request gets a GL back end on the GPU display's Stage3D plane,
// none in a render mode the device does not serve, and a retry while the
// view cannot take one.
TEST(GPUModeFramesTest, AStage3DGetsAGLBackEndOnTheGPUDisplay)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    bool retry = false;
    {
        HostSession software;
        ASSERT_TRUE(openMovie(software, VH_GPU_SHAPES_MOVIE, false)) << software.error();
        software.runFrame();
        EXPECT_EQ(software.player()->createContext3D(&software.view(), 0, -1, retry, 0), nullptr);
        EXPECT_TRUE(retry);
    }
    HostSession session;
    ASSERT_TRUE(openMovie(session, VH_GPU_SHAPES_MOVIE, true)) << session.error();
    session.runFrame();
    CTPlayer* player = session.player();
    EXPECT_EQ(player->createContext3D(nullptr, 2, -1, retry, 0), nullptr);
    EXPECT_TRUE(retry);
    EXPECT_EQ(player->createContext3D(&session.view(), 1, -1, retry, 0), nullptr);
    EXPECT_FALSE(retry);

    std::unique_ptr<Context3DCore> context(player->createContext3D(&session.view(), 2, -1, retry, 0));
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(retry);
    EXPECT_EQ(context->driverKind(), 2);
    EXPECT_STREQ(context->driverInfo(), "OpenGL");
    EXPECT_GE(context->profile(), 1);
    auto* display = dynamic_cast<GLDisplayContext*>(session.view().displayContext());
    ASSERT_NE(display, nullptr);
    EXPECT_NE(display->stage3DPlane(), nullptr);
    // The plane goes with the context, and the display draws on alone.
    context.reset();
    EXPECT_EQ(display->stage3DPlane(), nullptr);
    session.runFrame();
}

// A Stage3D's context made on the view's tick in GPU mode on the GPU
// display takes buffers and a program through the natives, clears, draws
// and presents; the layer then covers its back buffer's rectangle. Releasing
// the display (the session's end) takes the context's back end first.
TEST(GPUModeFramesTest, AStage3DContextDrawsOnTheGPUDisplay)
{
    using namespace tvmplus;
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    HostSession session;
    ASSERT_TRUE(openMovie(session, VH_GPU_BITMAPS_MOVIE, true)) << session.error();
    session.runFrame();
    CorePlayer::VMBinding* binding = session.player()->vmBinding();
    ASSERT_NE(binding, nullptr);
    PlayerTvmCore* core = PlayerTvmCore::of(binding->vmCore());
    auto* stage = dynamic_cast<StageObject*>(core->stage());
    ASSERT_NE(stage, nullptr);
    auto* toplevel = static_cast<PlayerToplevel*>(stage->toplevel());
    CodeContextFrameGuard frame(core, toplevel->codeContext());
    auto str = [&](const char* text) { return core->internStringLatin1(text); };
    auto bytes = [&](const void* data, size_t length) {
        Atom argv[1] = { kNullObjectAtom };
        auto* ba = dynamic_cast<ByteArrayObject*>(atomPointer<ScriptObject>(
            toplevel->builtinClass(builtinlib::classes::ByteArray)->construct(0, argv)));
        ba->store().write(static_cast<const uint8_t*>(data), uint32_t(length));
        ba->setEndian(str("littleEndian"));
        return ba;
    };
    auto program = [&](const char* text) {
        std::vector<uint8_t> code;
        std::string error;
        EXPECT_TRUE(kgal::assembleKGAL(text, code, error)) << error;
        return bytes(code.data(), code.size());
    };
    try {
        stage->getStage3Ds();
        auto* stage3D = dynamic_cast<Stage3DObject*>(stage->stage3D(0));
        ASSERT_NE(stage3D, nullptr);
        Atom argv[1] = { kNullObjectAtom };
        auto* listener = dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(
            toplevel->builtinClass(builtinlib::classes::Function)->construct(0, argv)));
        ASSERT_NE(listener, nullptr);
        stage3D->addEventListener(str("context3DCreate"), listener, false, 0, false);
        stage3D->requestContext3D(str("auto"), str("baseline"));
        session.runFrame();
        Context3DObject* context = stage3D->context();
        ASSERT_NE(context, nullptr) << "made on the view's tick";
        EXPECT_EQ(textOf(context->getDriverInfo()), "OpenGL");
        context->configureBackBuffer(64, 64, 0, true, false, false);
        // Two triangles over the whole buffer, green.
        const float vertices[]
            = { -1, -1, 0, 0, 1, 0, 1, -1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 0, -1, 1, 0, 0, 1, 0 };
        const uint16_t indices[] = { 0, 1, 2, 0, 2, 3 };
        VertexBuffer3DObject* vb = context->createVertexBuffer(4, 6, str("staticDraw"));
        vb->uploadFromByteArray(bytes(vertices, sizeof vertices), 0, 0, 4);
        IndexBuffer3DObject* ib = context->createIndexBuffer(6, str("staticDraw"));
        ib->uploadFromByteArray(bytes(indices, sizeof indices), 0, 0, 6);
        Program3DObject* p = context->createProgram();
        p->upload(program("vertex 1\nmov o0, a0\nmov v0, a1\n"), program("fragment 1\nmov o0, v0\n"));
        context->setProgram(p);
        context->setVertexBufferAt(0, vb, 0, str("float3"));
        context->setVertexBufferAt(1, vb, 3, str("float3"));
        context->setEnableErrorChecking(true);
        context->clear(1, 0, 0, 1, 1, 0, 0xFFFFFFFF);
        context->drawTriangles(ib, 0, -1);
        context->present();
        EXPECT_TRUE(stage3D->isPresenting());
        EXPECT_EQ(stage3D->viewport(), (std::array<double, 4> { 0, 0, 64, 64 }));
        // A stage fitted elsewhere takes the layer along.
        auto* display = dynamic_cast<GLDisplayContext*>(session.view().displayContext());
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->stage3DPlane(), nullptr);
        EXPECT_EQ(display->stage3DPlane()->screenRect(), (SRECT { 0, 64, 0, 64 }));
        DisplayList& list = *session.player()->mainDisplayList();
        list.fitOffsetX = 10;
        list.fitOffsetY = 4;
        list.applyStageMatrix();
        EXPECT_EQ(display->stage3DPlane()->screenRect(), (SRECT { 10, 74, 4, 68 }));
        list.fitOffsetX = list.fitOffsetY = 0;
        list.applyStageMatrix();
    } catch (const ScriptException& e) {
        FAIL() << "script error " << library_boot_test::errorIdOf(e);
    }
    session.runFrame();
}

// A session in GPU mode whose first Stage3D has a context of the profile
// asked for, made on the view's tick; each step runs as script code of the
// stage's toplevel and answers the script error it raised (0: none).
class Stage3DSession {
public:
    explicit Stage3DSession(const char* profile)
    {
        using namespace tvmplus;
        if (!openMovie(session, VH_GPU_BITMAPS_MOVIE, true))
            return;
        session.runFrame();
        core = PlayerTvmCore::of(session.player()->vmBinding()->vmCore());
        stage = dynamic_cast<StageObject*>(core->stage());
        toplevel = static_cast<PlayerToplevel*>(stage->toplevel());
        requestError = run([&] {
            stage->getStage3Ds();
            stage3D = dynamic_cast<Stage3DObject*>(stage->stage3D(0));
            // A request needs someone to tell.
            Atom argv[1] = { kNullObjectAtom };
            auto* listener = dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(
                toplevel->builtinClass(builtinlib::classes::Function)->construct(0, argv)));
            stage3D->addEventListener(core->internStringLatin1("context3DCreate"), listener, false, 0, false);
            stage3D->requestContext3D(core->internStringLatin1("auto"), core->internStringLatin1(profile));
        });
        session.runFrame();
        context = stage3D ? stage3D->context() : nullptr;
    }
    int32_t run(const std::function<void()>& step)
    {
        tvmplus::CodeContextFrameGuard frame(core, toplevel->codeContext());
        try {
            step();
        } catch (const tvmplus::ScriptException& e) {
            return tvmplus::library_boot_test::errorIdOf(e);
        }
        return 0;
    }
    // object.name(args...) as script code calls it: through the native's
    // handler, which a call of the C++ member skips.
    int32_t call(tvmplus::ScriptObject* object, const char* name, std::initializer_list<tvmplus::Atom> args)
    {
        return run([&] {
            tvmplus::Atom argv[8] = { object->toAtom() };
            int32_t argc = 0;
            for (tvmplus::Atom a : args)
                argv[++argc] = a;
            const tvmplus::Multiname method(toplevel->publicNamespace(), core->internStringLatin1(name));
            const tvmplus::Binding b = toplevel->getBinding(object->vtable()->traits(), &method);
            ASSERT_EQ(tvmplus::bindingKind(b), tvmplus::kBindMethod) << name;
            toplevel->invokeMethod(object->vtable(), tvmplus::bindingId(b), argc, argv);
        });
    }
    tvmplus::Atom str(const char* text) { return core->internStringLatin1(text)->toAtom(); }
    tvmplus::Atom number(double value) { return core->doubleToAtom(value); }

    tvmplus::ByteArrayObject* program(const std::string& text)
    {
        using namespace tvmplus;
        std::vector<uint8_t> code;
        std::string error;
        EXPECT_TRUE(kgal::assembleKGAL(text, code, error)) << error;
        Atom argv[1] = { kNullObjectAtom };
        auto* ba = dynamic_cast<ByteArrayObject*>(atomPointer<ScriptObject>(
            toplevel->builtinClass(builtinlib::classes::ByteArray)->construct(0, argv)));
        ba->store().write(code.data(), uint32_t(code.size()));
        ba->setEndian(core->internStringLatin1("littleEndian"));
        return ba;
    }

    HostSession session;
    tvmplus::PlayerTvmCore* core = nullptr;
    tvmplus::StageObject* stage = nullptr;
    tvmplus::PlayerToplevel* toplevel = nullptr;
    tvmplus::Stage3DObject* stage3D = nullptr;
    tvmplus::Context3DObject* context = nullptr;
    int32_t requestError = 0;
};

// The two smallest profiles hold a program to their native limits: 60
// sines of 40 native slots each are more than baseline's 2048, and the
// upload raises 3715; 72 additions fit baseline but are more than the 64
// arithmetic slots of baselineConstrained (3716). A program within the
// limits uploads on both, after a refusal too.
TEST(GPUModeFramesTest, AProgramOverTheNativeLimitIsRefusedOnTheBaselineProfile)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    std::string sines = "fragment 1\n";
    for (int i = 0; i < 60; ++i)
        sines += "sin t0, v0\n";
    sines += "mov o0, t0\n";
    std::string additions = "fragment 1\nmov t0, v0\n";
    for (int i = 0; i < 70; ++i)
        additions += "add t0, t0, v0\n";
    additions += "mov o0, t0\n";
    const std::string small = "fragment 1\nmov o0, v0\n";
    // Uploads in turn on one program: a refused one leaves it usable.
    const struct {
        const char* profile;
        std::vector<std::pair<const std::string*, int32_t>> uploads;
    } cases[] = {
        { "baseline", { { &sines, 3715 }, { &small, 0 }, { &additions, 0 } } },
        { "baselineConstrained", { { &additions, 3716 }, { &small, 0 }, { &sines, 3715 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        Stage3DSession s(c.profile);
        ASSERT_NE(s.context, nullptr) << s.session.error() << " " << s.requestError;
        tvmplus::Program3DObject* p = nullptr;
        ASSERT_EQ(s.run([&] { p = s.context->createProgram(); }), 0);
        for (size_t i = 0; i < c.uploads.size(); ++i) {
            SCOPED_TRACE(i);
            const std::string& fragment = *c.uploads[i].first;
            EXPECT_EQ(s.run([&] {
                p->upload(s.program("vertex 1\nmov o0, a0\nmov v0, a1\n"), s.program(fragment));
            }),
                c.uploads[i].second);
        }
        s.session.runFrame();
    }
}

// In the background the device does no GL work: a call that would have
// raises 3768 once it has returned; a call that needs no GL does not, nor
// does anything after the application is back.
TEST(GPUModeFramesTest, AStage3DCallInTheBackgroundRaisesAfterItReturns)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Stage3DSession s("baseline");
    ASSERT_NE(s.context, nullptr) << s.session.error() << " " << s.requestError;
    tvmplus::Context3DObject* context = s.context;
    ASSERT_EQ(s.run([&] { context->configureBackBuffer(64, 64, 0, true, false, false); }), 0);
    tvmplus::Program3DObject* p = nullptr;
    ASSERT_EQ(s.run([&] { p = context->createProgram(); }), 0);
    CTPlayer* player = s.session.player();
    const auto clear = [&] { return s.call(context, "clear", { s.number(1), s.number(0), s.number(0) }); };
    const auto upload = [&] {
        return s.call(p, "upload",
            { s.program("vertex 1\nmov o0, a0\nmov v0, a1\n")->toAtom(),
                s.program("fragment 1\nmov o0, v0\n")->toAtom() });
    };
    player->setInBackground(true);
    EXPECT_EQ(clear(), 3768);
    EXPECT_EQ(upload(), 3768);
    EXPECT_EQ(s.call(context, "setCulling", { s.str("back") }), 0);
    player->setInBackground(false);
    EXPECT_EQ(clear(), 0);
    EXPECT_EQ(upload(), 0);
    EXPECT_EQ(s.call(context, "setCulling", { s.str("none") }), 0);
    s.session.runFrame();
}

// The GPU display releasing its resources and staying (as for a new
// configuration) disposes the Stage3D's context, which drew through them,
// and the stage's listener gets a new one on a later tick; the display
// draws on.
TEST(GPUModeFramesTest, AReleaseOfTheGPUResourcesDisposesTheStage3DContextAndANewOneIsMade)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Stage3DSession s("baseline");
    ASSERT_NE(s.context, nullptr) << s.session.error() << " " << s.requestError;
    tvmplus::Context3DObject* first = s.context;
    ASSERT_EQ(s.run([&] { first->configureBackBuffer(64, 64, 0, true, false, false); }), 0);
    auto* display = dynamic_cast<GLDisplayContext*>(s.session.view().displayContext());
    ASSERT_NE(display, nullptr);
    display->releaseGPUResources();
    EXPECT_TRUE(first->disposed());
    EXPECT_EQ(s.stage3D->context(), nullptr);
    s.session.runFrame();
    tvmplus::Context3DObject* second = s.stage3D->context();
    ASSERT_NE(second, nullptr) << "made again on the view's tick";
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->disposed());
    EXPECT_EQ(s.session.view().displayContext(), display) << "the same display draws on";
    EXPECT_EQ(s.run([&] { second->configureBackBuffer(32, 32, 0, true, false, false); }), 0);
    EXPECT_EQ(s.run([&] { second->clear(0, 1, 0, 1, 1, 0, 0xFFFFFFFF); }), 0);
    s.session.runFrame();
}

TEST(GPUModeFramesTest, AGPUModeFrameAgreesWithTheSoftwareFrame)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement shapes;
    edgesOnTheMean(shapes, { 1, 2, 4 });
    shapes.movie = VH_GPU_SHAPES_MOVIE;
    shapes.prepare = drawAndMaskTheSprite;
    // What each piece shows inside it, in both frames.
    shapes.inside = {
        { "the square's fill", 30, 30, 0x2080F0 },
        { "the square's mitred outline", 10, 10, 0x203040 },
        { "the morph halfway from red to blue", 37, 92, 0x800080 },
        // The lens's arcs turn at rows 8 and 58, where their halves meet.
        { "the lens a row below its top", 110, 9, 0x8F4367 },
        { "the lens's lowest row", 110, 57, 0x8F4367 },
        { "the background below the lens", 110, 58, 0xF0E8D8 },
        { "the clipped rectangle inside the clip", 120, 100, 0x20A050 },
        { "the clipped rectangle outside the clip", 88, 85, 0xF0E8D8 },
        { "the drawing's fill inside its mask", 185, 50, 0xC03070 },
        { "the drawing's fill outside its mask", 170, 30, 0xF0E8D8 },
        { "the background", 200, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(shapes);
}

TEST(GPUModeFramesTest, AFilteredNodeAndAMultipliedNodeAgreeWithTheSoftwareFrame)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    const Preparation filterAndBlendTheShapes = [](HostSession& session) {
        drawAndMaskTheSprite(session);
        filterAndBlend(session.player());
    };
    Agreement filtered;
    edgesOnTheMean(filtered, { 4 });
    filtered.movie = VH_GPU_SHAPES_MOVIE;
    filtered.prepare = filterAndBlendTheShapes;
    filtered.inside = {
        { "the square's fill, red and blue exchanged", 30, 30, 0xF08020 },
        { "the square's outline, red and blue exchanged", 10, 10, 0x403020 },
    };
    expectAgreement(filtered, CorePlayer::kQualityHigh);
    // The software walk has no blend layers yet: the lens is held to the
    // software multiply of its plain colour over the background.
    const Frame plain = play(VH_GPU_SHAPES_MOVIE, false, CorePlayer::kQualityHigh, drawAndMaskTheSprite);
    const Frame gpu = play(VH_GPU_SHAPES_MOVIE, true, CorePlayer::kQualityHigh, filterAndBlendTheShapes);
    ASSERT_EQ(gpu.pixels.size(), plain.pixels.size());
    for (const auto& [x, y] : { std::pair { 110, 40 }, std::pair { 90, 20 }, std::pair { 130, 45 } }) {
        const uint32_t multiplied = packPixel(
            blendPixel(unpackPixel(at(plain, x, y)), unpackPixel(0xFFF0E8D8), kBlendMultiply, nullptr));
        EXPECT_LE(channelDistance(at(gpu, x, y), multiplied), 2)
            << x << "," << y << ": " << std::hex << at(gpu, x, y) << " against " << multiplied;
    }
}

// The shapes under the filters a game's screens use: the square with a
// drop shadow, the lens glowing, the morph blurred and a drawing (no mask)
// with red and blue exchanged by a colour matrix.
void filterTheShapes(HostSession& session)
{
    CorePlayer* player = session.player();
    SObject* sprite = firstSprite(player->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    drawInto(sprite);
    SObject* parent = sprite->parent();
    addFilter(atDepth(parent, 1), player, new SDropShadowFilter());
    addFilter(atDepth(parent, 2), player, new SGlowFilter());
    auto* blur = new SBlurFilter();
    blur->blurX = blur->blurY = 6;
    addFilter(atDepth(parent, 3), player, blur);
    auto* matrix = new SColorMatrixFilter();
    const float swap[20] = { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0 };
    std::copy(swap, swap + 20, matrix->matrix);
    matrix->prepareColorMatrix();
    addFilter(sprite, player, matrix);
}

// Every pixel of area, outlines included, within tolerance of the
// software frame's.
void expectAreaAlike(
    const Frame& gpu, const Frame& software, const char* name, const PixelArea& area, int32_t tolerance)
{
    SCOPED_TRACE(name);
    ASSERT_EQ(gpu.pixels.size(), software.pixels.size());
    int32_t unlike = 0;
    for (int32_t y = area.ymin; y < area.ymax; ++y)
        for (int32_t x = area.xmin; x < area.xmax; ++x) {
            if (channelDistance(at(gpu, x, y), at(software, x, y)) <= tolerance)
                continue;
            if (unlike++ < 8)
                ADD_FAILURE() << "unlike at " << x << "," << y << ": " << std::hex << at(gpu, x, y)
                              << " against " << at(software, x, y);
        }
    EXPECT_EQ(unlike, 0);
}

TEST(GPUModeFramesTest, ShadowGlowBlurAndColourMatrixFiltersAgreeWithTheSoftwareFrame)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement filtered;
    filtered.edges = false;
    filtered.movie = VH_GPU_SHAPES_MOVIE;
    filtered.prepare = filterTheShapes;
    filtered.inside = {
        { "the shadowed square's fill", 30, 30, 0x2080F0 },
        { "the glowing lens a row below its top", 110, 9, 0x8F4367 },
        { "the blurred morph's middle", 37, 92, 0x800080 },
        { "the drawing's fill, red and blue exchanged", 170, 28, 0x7030C0 },
        { "the background past every filter's reach", 200, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(filtered);
    // The filtered pixels themselves, edges and margins: a blur and a
    // shadow within the GPU blur's 24 of the software box passes, the
    // colour matrix exact. The glow only where it reaches past the lens's
    // top, and at raster scale 4: its edge is the lens's, which the GPU
    // draws into its single-sampled surface with hard steps, and which at
    // scale 1 the raster samples a row apart.
    for (int32_t quality : { int32_t(CorePlayer::kQualityLow), int32_t(CorePlayer::kQualityHigh) }) {
        SCOPED_TRACE(quality);
        const Frame software = play(VH_GPU_SHAPES_MOVIE, false, quality, filterTheShapes);
        const Frame gpu = play(VH_GPU_SHAPES_MOVIE, true, quality, filterTheShapes);
        expectAreaAlike(gpu, software, "the square and its shadow", { 0, 64, 0, 64 }, 24);
        expectAreaAlike(gpu, software, "the blurred morph", { 0, 74, 62, 120 }, 24);
        expectAreaAlike(gpu, software, "the exchanged drawing's fill", { 166, 176, 24, 32 }, 2);
        if (quality == CorePlayer::kQualityHigh)
            expectAreaAlike(gpu, software, "the glow's reach past the lens's top", { 90, 130, 0, 7 }, 24);
    }
}

// The same kinds as the movie's placements give them, read from its
// filter lists, one chained through the filters' ping-pong targets; in
// GPU and direct mode.
TEST(GPUModeFramesTest, AMoviesFilteredPlacementsAgreeWithTheSoftwareFrame)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement filtered;
    filtered.edges = false;
    filtered.movie = VH_GPU_FILTERS_MOVIE;
    filtered.modes = { "gpu", "direct" };
    filtered.inside = {
        { "the shadowed square's fill", 30, 30, 0x2080F0 },
        { "the glowing rectangle", 100, 30, 0x20A050 },
        { "the blurred sprite's red half", 160, 30, 0xE03020 },
        { "the exchanged sprite's red half, blue", 30, 90, 0x2030E0 },
        { "the exchanged and shadowed rectangle, exchanged", 120, 90, 0x50A020 },
        { "the blue shadow below it", 120, 107, 0x0000FF },
        { "the scaled shadowed rectangle", 180, 84, 0x20A050 },
        { "the background past every filter's reach", 210, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(filtered);
    for (int32_t quality : { int32_t(CorePlayer::kQualityLow), int32_t(CorePlayer::kQualityHigh) }) {
        SCOPED_TRACE(quality);
        const Frame software = play(VH_GPU_FILTERS_MOVIE, false, quality, nullptr);
        const Frame gpu = play(VH_GPU_FILTERS_MOVIE, true, quality, nullptr);
        expectAreaAlike(gpu, software, "the whole stage", { 0, kGPUMoviesWidth, 0, kGPUMoviesHeight }, 24);
    }
}

// A frame whose change covers part of a filtered node (the glowing lens
// moved over the right of the shadowed square) shows what a whole repaint
// of the stage does: the filters read the node's pixels beyond the
// frame's dirty area.
TEST(GPUModeFramesTest, AFrameThroughFilteredNodesEqualsAWholeRepaint)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    HostSession session;
    ASSERT_TRUE(openMovie(session, VH_GPU_SHAPES_MOVIE, true)) << session.error();
    session.runFrame();
    filterTheShapes(session);
    redrawAll(session);
    SObject* lens = atDepth(firstSprite(session.player()->mainDisplayList()->top())->parent(), 2);
    ASSERT_NE(lens, nullptr);
    MATRIX moved = lens->matrix;
    moved.tx -= 30 * 20;
    moved.ty += 6 * 20;
    lens->setMatrixAndProperties(moved);
    lens->invalidate(SObject::kContentChanged);
    // The frame's dirty area cuts through the square and its shadow.
    DisplayList* list = session.player()->mainDisplayList();
    list->resetPresentRects();
    SRECT dirty[4];
    const int32_t count = list->getPresentRects(dirty);
    ASSERT_GE(count, 1);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_GT(dirty[i].xmin, 10) << i;
        EXPECT_LT(dirty[i].xmin, 50) << i;
    }
    session.runFrame();
    const std::vector<uint32_t> changed = session.layer().presentedImage();
    redrawAll(session);
    const std::vector<uint32_t> whole = session.layer().presentedImage();
    expectTheSameImage(changed, whole);
    // The move was drawn: the glow now lies over the square's right side.
    EXPECT_GT(channelDistance(whole[size_t(30) * kGPUMoviesWidth + 52], 0xFF203040), 40);
}

// The lens moved 60 pixels left over the square and drawn in mode (erase
// or alpha); with layered, their parent is a "layer" group they cut
// through.
Preparation cutWithTheLens(uint8_t mode, bool layered)
{
    return [mode, layered](HostSession& session) {
        SObject* top = session.player()->mainDisplayList()->top();
        SObject* sprite = top ? firstSprite(top) : nullptr;
        ASSERT_NE(sprite, nullptr);
        SObject* lens = atDepth(sprite->parent(), 2);
        ASSERT_NE(lens, nullptr);
        MATRIX moved = lens->matrix;
        moved.tx -= 60 * 20;
        lens->setMatrixAndProperties(moved);
        lens->setBlendMode(mode);
        lens->invalidate(SObject::kContentChanged);
        if (layered) {
            sprite->parent()->setBlendMode(kBlendLayer);
            sprite->parent()->invalidate(SObject::kContentChanged);
        }
    };
}

TEST(GPUModeFramesTest, AlphaAndEraseCutThroughTheirLayerAsInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    const struct {
        const char* name;
        uint8_t mode;
        bool layered;
        uint32_t squareUnderTheLens;
    } cases[] = {
        { "erase in a layer: the stage shows through the square", kBlendErase, true, 0xF0E8D8 },
        { "alpha in a layer: the opaque lens keeps the square", kBlendAlpha, true, 0x2080F0 },
        { "erase off any layer is not drawn", kBlendErase, false, 0x2080F0 },
        { "alpha off any layer is not drawn", kBlendAlpha, false, 0x2080F0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Agreement cut;
        cut.edges = false;
        cut.movie = VH_GPU_SHAPES_MOVIE;
        cut.prepare = cutWithTheLens(c.mode, c.layered);
        cut.inside = {
            { "the square under the lens", 30, 30, c.squareUnderTheLens },
            { "the lens over the background draws no colour of its own", 75, 40, 0xF0E8D8 },
            { "the morph, beside the lens", 37, 92, 0x800080 },
        };
        // The raster scales matter to the layer's edges: one case at each.
        if (c.mode == kBlendErase && c.layered)
            expectAgreementAtEveryQuality(cut);
        else
            expectAgreement(cut, CorePlayer::kQualityHigh);
    }
}

// A movie's layers cut through by erase and alpha, beside a grey ramp
// held to the software frame within 3 per channel, in GPU and direct mode.
TEST(GPUModeFramesTest, ALayersMovieAndItsGradientAgreeWithTheSoftwareFrame)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement layers;
    // The GPU-mode device multisamples the window only (its layers cut
    // with hard edges); the direct mode's layers are smooth.
    layers.edgeModes = { "direct" };
    layers.movie = VH_GPU_LAYERS_MOVIE;
    layers.modes = { "gpu", "direct" };
    layers.gradientAreas = { { 152, 188, 22, 78 } };
    layers.inside = {
        { "the square", 20, 30, 0x2080F0 },
        { "the diamond erased from the square", 60, 50, 0xF0E8D8 },
        { "the erasing diamond past the square", 76, 50, 0xF0E8D8 },
        { "the square at the half-transparent diamond's alpha", 130, 50, 0x88B4E4 },
        { "the other square", 90, 30, 0x2080F0 },
        { "the background", 200, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(layers);
}

TEST(GPUModeFramesTest, CachedNodesRenderTheirSurfacesOnTheGPU)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement cached;
    edgesOnTheMean(cached, { 1, 2, 4 });
    cached.movie = VH_GPU_SHAPES_MOVIE;
    cached.prepare = cacheTheShapes;
    cached.inside = {
        { "the cached square's fill, red and blue exchanged", 30, 30, 0xF08020 },
        { "the cached square's outline, red and blue exchanged", 10, 10, 0x403020 },
        { "the cached drawing's fill inside its mask", 185, 50, 0xC03070 },
        { "the cached drawing's fill outside its mask", 170, 30, 0xF0E8D8 },
        { "the background", 200, 110, 0xF0E8D8 },
    };
    // The software walk has no blend layers yet: the multiplied lens is
    // left out (its own test holds it to the software multiply).
    cached.gpuOnlyAreas = { { 80, 150, 10, 60 } };
    expectAgreementAtEveryQuality(cached);

    // In GPU mode the surfaces are GPU surfaces rendered by the renderer,
    // and a frame that changes nothing paints nothing again.
    HostSession session;
    ASSERT_TRUE(openMovie(session, VH_GPU_SHAPES_MOVIE, true)) << session.error();
    session.runFrame();
    cacheTheShapes(session);
    session.runFrame();
    SObject* sprite = firstSprite(session.player()->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    const CachedSurfaceState* state = findCachedState(sprite->ownTarget());
    ASSERT_NE(state, nullptr);
    const uint64_t painted = state->paintedRects;
    EXPECT_GT(painted, 0u);
    ASSERT_NE(sprite->ownTarget()->pixelSurface(), nullptr);
    EXPECT_NE(sprite->ownTarget()->pixelSurface()->gpuCompositing(), nullptr);
    EXPECT_FALSE(state->gpuFailed);
    redrawAll(session);
    EXPECT_EQ(state->paintedRects, painted);
}

// The spans a run reports, and what a probe read when each closed.
class SpanProbe final : public VHgc::TelemetrySession {
public:
    bool isRecording() const override { return true; }
    uint64_t spanStartValue() override { return 0; }
    void emitSpan(const char* name, uint64_t, uint64_t) override
    {
        names.emplace_back(name);
        readings.push_back(probe ? probe() : 0);
    }
    std::function<uint64_t()> probe;
    std::vector<std::string> names;
    std::vector<uint64_t> readings;
};

// A GPU frame of a changed tree with cached nodes refreshes their surfaces
// in the vector pre-pass, before the tree is drawn from them; a frame of
// an unchanged tree, or one without surfaces, has no pre-pass.
TEST(GPUModeFramesTest, TheVectorPrePassPaintsTheCachedSurfacesBeforeTheFrame)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    HostSession session;
    ASSERT_TRUE(openMovie(session, VH_GPU_SHAPES_MOVIE, true)) << session.error();
    SpanProbe spans;
    session.player()->gc()->setTelemetry(&spans);
    session.runFrame();
    EXPECT_EQ(std::count(spans.names.begin(), spans.names.end(), ".rend.calc.gpuvec"), 0) << "no surfaces";
    cacheTheShapes(session);
    SObject* sprite = firstSprite(session.player()->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    spans.probe = [sprite]() -> uint64_t {
        const CachedSurfaceState* state = findCachedState(sprite->ownTarget());
        return state ? state->paintedRects : 0;
    };
    spans.names.clear();
    spans.readings.clear();
    session.runFrame();
    const auto at = std::find(spans.names.begin(), spans.names.end(), ".rend.calc.gpuvec");
    ASSERT_NE(at, spans.names.end());
    EXPECT_GT(spans.readings[size_t(at - spans.names.begin())], 0u) << "painted in the pre-pass";
    EXPECT_EQ(spans.probe(), spans.readings[size_t(at - spans.names.begin())])
        << "and not again in the frame";
    spans.names.clear();
    session.runFrame();
    EXPECT_EQ(std::count(spans.names.begin(), spans.names.end(), ".rend.calc.gpuvec"), 0)
        << "nothing changed";
    session.player()->gc()->setTelemetry(nullptr);
}

// The shapes movie's drawn sprite cached and masked by its mask, itself
// cached: the mask's surface multiplies the sprite's by its alpha.
void cacheTheSpriteAndItsMask(HostSession& session)
{
    drawAndMaskTheSprite(session);
    CorePlayer* player = session.player();
    SObject* sprite = firstSprite(player->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    cacheAsBitmap(sprite, player);
    cacheAsBitmap(atDepth(sprite->parent(), 8), player);
}

// The square cached behind a scroll window of 30 x 25 pixels scrolled by
// (12, 8).
void scrollTheCachedSquare(HostSession& session)
{
    CorePlayer* player = session.player();
    SObject* sprite = firstSprite(player->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    SObject* square = atDepth(sprite->parent(), 1);
    ASSERT_NE(square, nullptr);
    scrollBy(square, player, 12, 8, 30, 25);
    cacheAsBitmap(square, player);
}

TEST(GPUModeFramesTest, CachedMasksAndScrollWindowsAgreeWithTheSoftwareFrame)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement masked;
    edgesOnTheMean(masked, { 1, 2, 4 });
    masked.movie = VH_GPU_SHAPES_MOVIE;
    masked.prepare = cacheTheSpriteAndItsMask;
    masked.inside = {
        { "the cached drawing's fill inside its cached mask", 185, 50, 0xC03070 },
        { "the cached drawing's fill outside its cached mask", 170, 30, 0xF0E8D8 },
        { "the background", 200, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(masked);

    Agreement scrolled;
    edgesOnTheMean(scrolled, { 1, 2, 4 });
    scrolled.movie = VH_GPU_SHAPES_MOVIE;
    scrolled.prepare = scrollTheCachedSquare;
    scrolled.inside = {
        { "the square's fill inside its window", 24, 24, 0x2080F0 },
        { "the square's fill, cut off by its window", 44, 34, 0xF0E8D8 },
        { "the square's outline, scrolled out of its window", 46, 44, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(scrolled);
}

TEST(GPUModeFramesTest, ACachedMorphKeepsWhatItDrawsPastItsStartShape)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    // At ratio 0.5 the morph covers 55 x 45 pixels, its start shape 40 x 40.
    Agreement morphed;
    edgesOnTheMean(morphed, { 1, 2, 4 });
    morphed.movie = VH_GPU_SHAPES_MOVIE;
    morphed.prepare = [](HostSession& session) {
        CorePlayer* player = session.player();
        SObject* sprite = firstSprite(player->mainDisplayList()->top());
        ASSERT_NE(sprite, nullptr);
        SObject* morph = atDepth(sprite->parent(), 3);
        ASSERT_NE(morph, nullptr);
        cacheAsBitmap(morph, player);
    };
    morphed.inside = {
        { "the cached morph inside its start shape", 20, 80, 0x800080 },
        { "the cached morph right of its start shape", 60, 100, 0x800080 },
        { "the cached morph below its start shape", 30, 113, 0x800080 },
        { "the background beside it", 70, 100, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(morphed);
}

// Without surfaces: the square gets an opaque background, the drawn
// sprite a scroll window of 40 x 30 pixels scrolled by (10, 6).
void backAndScrollWithoutSurfaces(HostSession& session)
{
    CorePlayer* player = session.player();
    SObject* sprite = firstSprite(player->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    drawInto(sprite);
    SObject* square = atDepth(sprite->parent(), 1);
    ASSERT_NE(square, nullptr);
    backWith(square, player, 0x55AA33);
    scrollBy(sprite, player, 10, 6, 40, 30);
}

// Windows on shapes, without surfaces: the square behind one of 30 x 25
// pixels scrolled by (12, 8), the morph behind one of 20 x 20 scrolled by
// (5, 5). A shape's own drawing is what its window moves and clips.
void scrollTheShapesWithoutSurfaces(HostSession& session)
{
    CorePlayer* player = session.player();
    SObject* sprite = firstSprite(player->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    SObject* square = atDepth(sprite->parent(), 1);
    SObject* morph = atDepth(sprite->parent(), 3);
    ASSERT_NE(square, nullptr);
    ASSERT_NE(morph, nullptr);
    scrollBy(square, player, 12, 8, 30, 25);
    scrollBy(morph, player, 5, 5, 20, 20);
}

TEST(GPUModeFramesTest, BackgroundsAndScrollWindowsWithoutSurfacesAgreeWithTheSoftwareFrame)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement plain;
    edgesOnTheMean(plain, { 1, 2, 4 });
    plain.movie = VH_GPU_SHAPES_MOVIE;
    plain.prepare = backAndScrollWithoutSurfaces;
    plain.inside = {
        { "the square's opaque background", 30, 5, 0x55AA33 },
        { "the drawing's fill inside its scroll window", 175, 25, 0xC03070 },
        { "the drawing's fill, cut off below its scroll window", 170, 60, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(plain);

    Agreement shapes;
    edgesOnTheMean(shapes, { 1, 2, 4 });
    shapes.movie = VH_GPU_SHAPES_MOVIE;
    shapes.prepare = scrollTheShapesWithoutSurfaces;
    shapes.inside = {
        { "the square's fill inside its window", 24, 24, 0x2080F0 },
        { "the square's right outline, scrolled into its window", 37, 20, 0x203040 },
        { "the square's outline, cut off right of its window", 44, 20, 0xF0E8D8 },
        { "the square's fill, cut off below its window", 24, 40, 0xF0E8D8 },
        { "the morph inside its window", 20, 80, 0x800080 },
        { "the morph, cut off right of its window", 35, 80, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(shapes);
}

// node turned by degrees about its origin, its translation kept.
void turn(SObject* node, double degrees)
{
    const double r = degrees * 3.14159265358979323846 / 180.0;
    node->matrix.set(node->matrix.tx, node->matrix.ty, std::cos(r), std::sin(r), -std::sin(r), std::cos(r));
    node->invalidate(SObject::kPositionChanged);
}

// Cached and turned: the square with an opaque background, the drawn
// sprite behind a scroll window of 40 x 30 pixels scrolled by (10, 6).
void turnTheCachedNodes(HostSession& session)
{
    CorePlayer* player = session.player();
    SObject* sprite = firstSprite(player->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    drawInto(sprite);
    SObject* square = atDepth(sprite->parent(), 1);
    ASSERT_NE(square, nullptr);
    backWith(square, player, 0x55AA33);
    cacheAsBitmap(square, player);
    turn(square, 20);
    scrollBy(sprite, player, 10, 6, 40, 30);
    cacheAsBitmap(sprite, player);
    turn(sprite, -15);
}

TEST(GPUModeFramesTest, TurnedCachedBackgroundsAndWindowsAgreeWithTheSoftwareFrame)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement turned;
    edgesOnTheMean(turned, { 1, 2, 4 });
    turned.movie = VH_GPU_SHAPES_MOVIE;
    turned.prepare = turnTheCachedNodes;
    turned.inside = {
        { "the turned square's background beside its outline", 26, 9, 0x55AA33 },
        { "the turned square's background below its outline", 6, 60, 0x55AA33 },
        { "the drawing's fill inside its turned window", 180, 28, 0xC03070 },
        { "the background", 200, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(turned);
}

// Software frames have no compositing interface; GPU frames composite
// through the root surface's face, and the run summary names the mode.
TEST(GPUModeFramesTest, GPUFramesCompositeThroughTheRootSurfacesFace)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    for (const bool gpu : { false, true }) {
        SCOPED_TRACE(gpu);
        HostSession session;
        ASSERT_TRUE(openMovie(session, VH_GPU_SHAPES_MOVIE, gpu)) << session.error();
        session.runFrame();
        DisplayList* list = session.player()->mainDisplayList();
        DisplayContext* context = session.view().displayContext();
        ASSERT_NE(context, nullptr);
        IGPUCompositing* g = list->getGPUCompositing();
        if (gpu) {
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g, context->getRootSurface()->gpuCompositing());
            // The frame told the context what it composited into.
            EXPECT_EQ(context->currentTarget().target, g);
            EXPECT_EQ(context->currentTarget().scale, list->rootTarget()->rasterScale());
            EXPECT_TRUE(context->currentTarget().hasRect);
        } else {
            EXPECT_EQ(g, nullptr);
            EXPECT_EQ(context->currentTarget().target, nullptr);
        }
        const uint32_t mask = logCategoryMask();
        setLogCategoryMask(1);
        session.player()->reportRunStatistics(1);
        setLogCategoryMask(mask);
        std::ifstream file(CTFileManager::hostRoot() + "/Documents/Logs/playerstats.txt");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(gpu ? ",mode=gpu," : ",mode=cpu,"), std::string::npos) << text;
    }
}

TEST(GPUModeFramesTest, TheRedrawRegionIsOutlinedOnTheGPU)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement outlined;
    outlined.edges = false;
    outlined.movie = VH_GPU_SHAPES_MOVIE;
    // Software paints only 100..140 x 60..90 in the last frame (its own
    // frame tests hold that outline); a GPU frame paints the whole view,
    // which it outlines.
    outlined.prepare = [](HostSession& session) {
        session.player()->setRedrawRegionsShown(true);
        RenderTarget* root = session.player()->mainDisplayList()->rootTarget();
        const int32_t s = root->rasterScale();
        root->invalidateRect(SRECT { 100 * s, 140 * s, 60 * s, 90 * s }, false);
    };
    outlined.inside = {
        { "the background inside the painted area", 120, 75, 0xF0E8D8 },
        { "the background beside it", 98, 75, 0xF0E8D8 },
    };
    outlined.gpuOnly = {
        { "the outline's top edge", 110, 0, 0xFF0000 },
        { "the outline's left edge", 0, 100, 0xFF0000 },
        { "the outline's right edge", kGPUMoviesWidth - 1, 110, 0xFF0000 },
        { "the outline's bottom edge", 200, kGPUMoviesHeight - 1, 0xFF0000 },
        { "inside the outline", 1, 100, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(outlined);
}

TEST(GPUModeFramesTest, AShapeIsDecodedOnceAndForgottenWithTheGPUResources)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    HostSession session;
    ASSERT_TRUE(openMovie(session, VH_GPU_SHAPES_MOVIE, true)) << session.error();
    const auto redraw = [&] { redrawAll(session); };
    redraw();
    SObject* sprite = firstSprite(session.player()->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    SObject* square = atDepth(sprite->parent(), 1);
    SObject* morph = atDepth(sprite->parent(), 3);
    ASSERT_NE(square, nullptr);
    ASSERT_NE(morph, nullptr);
    const CharacterMeshSlots& squareSlots = square->character()->meshSlots;
    const CharacterMeshSlots& morphSlots = morph->character()->meshSlots;
    void* squareMesh = squareSlots.mesh(0);
    void* morphMesh = morphSlots.mesh(0);
    ASSERT_NE(squareMesh, nullptr);
    ASSERT_NE(morphMesh, nullptr);
    // The next frame draws what the first decoded.
    redraw();
    EXPECT_EQ(squareSlots.mesh(0), squareMesh);
    EXPECT_EQ(morphSlots.mesh(0), morphMesh);
    // Released with the GPU's resources, the meshes leave no entry behind.
    auto* context = dynamic_cast<GLDisplayContext*>(session.view().displayContext());
    ASSERT_NE(context, nullptr);
    context->releaseGPUResources();
    EXPECT_EQ(squareSlots.mesh(0), nullptr);
    EXPECT_EQ(morphSlots.mesh(0), nullptr);
}

// The display list hears the release: the tree's GPU surfaces go with the
// context's resources, the whole stage is drawn again, and the frame after
// shows what the one before did.
TEST(GPUModeFramesTest, AReleaseOfTheGPUResourcesDropsTheTreesSurfacesAndTheNextFrameRebuildsThem)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    HostSession session;
    ASSERT_TRUE(openMovie(session, VH_GPU_SHAPES_MOVIE, true)) << session.error();
    session.runFrame();
    cacheTheShapes(session);
    session.runFrame();
    const std::vector<uint32_t> before = session.layer().presentedImage();
    SObject* sprite = firstSprite(session.player()->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->ownTarget()->pixelSurface(), nullptr);
    auto* context = dynamic_cast<GLDisplayContext*>(session.view().displayContext());
    ASSERT_NE(context, nullptr);
    context->releaseGPUResources();
    EXPECT_EQ(sprite->ownTarget()->pixelSurface(), nullptr);
    const RenderTarget* root = session.player()->mainDisplayList()->rootTarget();
    // The whole stage, in raster units.
    ASSERT_EQ(root->dirtyCount(), 1);
    const SRECT& dirty = root->dirtyRect(0);
    EXPECT_LE(dirty.xmin, 0);
    EXPECT_LE(dirty.ymin, 0);
    EXPECT_GE(dirty.xmax, kGPUMoviesWidth * root->rasterScale());
    EXPECT_GE(dirty.ymax, kGPUMoviesHeight * root->rasterScale());
    session.runFrame();
    ASSERT_NE(sprite->ownTarget()->pixelSurface(), nullptr);
    EXPECT_NE(sprite->ownTarget()->pixelSurface()->gpuCompositing(), nullptr);
    expectTheSameImage(session.layer().presentedImage(), before);
}

// The screen target's GL objects go while the display context stays (as
// when the context's resources are released one by one): the next frame
// sets the target up again, with the platform's colour buffer, and shows
// what the frame before did.
TEST(GPUModeFramesTest, AReleasedScreenTargetIsSetUpAgainAndTheNextFrameShowsTheSame)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    HostSession session;
    ASSERT_TRUE(openMovie(session, VH_GPU_SHAPES_MOVIE, true)) << session.error();
    session.runFrame();
    cacheTheShapes(session);
    redrawAll(session);
    const std::vector<uint32_t> before = session.layer().presentedImage();
    auto* context = dynamic_cast<GLDisplayContext*>(session.view().displayContext());
    ASSERT_NE(context, nullptr);
    // The platform draws offscreen: the stage goes through the screen target.
    ASSERT_TRUE(context->offscreenActive());
    GLScreenTargetResources* screen = context->offscreenTarget();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->needsSetup());
    ASSERT_TRUE(context->makeCurrent());
    screen->release();
    EXPECT_TRUE(screen->needsSetup());
    EXPECT_EQ(screen->framebufferCount(), 0);
    // Nothing changed on the stage: the whole of it is drawn again.
    session.player()->mainDisplayList()->invalidateAll();
    session.runFrame();
    EXPECT_EQ(session.view().displayContext(), context) << "the same context draws on";
    EXPECT_EQ(context->offscreenTarget(), screen);
    EXPECT_FALSE(screen->needsSetup());
    expectTheSameImage(session.layer().presentedImage(), before);
}

TEST(GPUModeFramesTest, ADrawingIsBuiltOnceUntilItChangesAndForgottenWithTheGPUResources)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    HostSession session;
    ASSERT_TRUE(openMovie(session, VH_GPU_SHAPES_MOVIE, true)) << session.error();
    const auto redraw = [&] { redrawAll(session); };
    redraw();
    drawAndMaskTheSprite(session);
    redraw();
    SObject* sprite = firstSprite(session.player()->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    VectorDrawing* drawing = sprite->vectorDrawing();
    ASSERT_NE(drawing, nullptr);
    void* built = drawing->gpuGeometry().mesh(0);
    ASSERT_NE(built, nullptr);
    // The next frame draws what the first built.
    redraw();
    EXPECT_EQ(drawing->gpuGeometry().mesh(0), built);
    // A change drops it at once; the next frame builds it anew.
    drawing->lineTo(sprite, 900, 900);
    EXPECT_FALSE(drawing->hasGpuGeometry());
    redraw();
    EXPECT_NE(drawing->gpuGeometry().mesh(0), nullptr);
    // Released with the GPU's resources, it leaves no entry behind.
    auto* context = dynamic_cast<GLDisplayContext*>(session.view().displayContext());
    ASSERT_NE(context, nullptr);
    context->releaseGPUResources();
    EXPECT_FALSE(drawing->hasGpuGeometry());
}

// The fills movie's sprite gets, through the drawing API, a 30 by 20 pixel
// rectangle of a reflected focal gradient (yellow within 0.3 of the way from
// its focus, at 115, 108) and three zigzags of 4-pixel
// strokes: round joins and caps, bevel joins and no caps, mitred joins and
// square caps. Each zigzag's first corner lies 45 pixels right of the
// previous one's, 16 down from the sprite's top.
void drawGradientAndJoins(HostSession& session)
{
    SObject* sprite = firstSprite(session.player()->mainDisplayList()->top());
    ASSERT_NE(sprite, nullptr);
    VectorDrawing* drawing = sprite->ensureVectorDrawing();
    const uint32_t colors[3] = { 0xFFE000, 0xFFE000, 0x8020C0 };
    const float alphas[3] = { 100, 100, 100 };
    const int32_t ratios[3] = { 0, 80, 255 };
    // A radius of 200 twips about the rectangle's middle, focus halfway out.
    MATRIX box;
    box.a = box.d = 800;
    box.tx = 300;
    box.ty = 200;
    ASSERT_TRUE(drawing->beginGradientFill(
        sprite, false, 3, colors, alphas, ratios, box, GradientFlags::kReflect | 128, false));
    drawing->moveTo(sprite, 0, 0);
    drawing->lineTo(sprite, 600, 0);
    drawing->lineTo(sprite, 600, 400);
    drawing->lineTo(sprite, 0, 400);
    drawing->lineTo(sprite, 0, 0);
    drawing->endFill(sprite);
    const uint16_t styles[3]
        = { 0, LineFlags::kBevel | LineFlags::kCapsNone, LineFlags::kMiter | LineFlags::kCapsSquare };
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t x = 650 + 600 * i;
        drawing->lineStyle(sprite, 4, 0x2050A0, false, styles[i], 768, 100);
        drawing->moveTo(sprite, x + 50, 80);
        drawing->lineTo(sprite, x + 250, 320);
        drawing->lineTo(sprite, x + 450, 80);
    }
}

TEST(GPUModeFramesTest, FillsOfEveryShapeVersionDrawOnTheGPUAsInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement fills;
    edgesOnTheMean(fills, { 1, 2, 4 });
    fills.movie = VH_GPU_FILLS_MOVIE;
    fills.prepare = drawGradientAndJoins;
    // Points where each fill is flat: a gradient's stops are doubled
    // around them, a bitmap's texels are 10 or 20 pixels wide.
    fills.inside = {
        { "a radial gradient's centre (DefineShape)", 25, 25, 0xFFFFFF },
        { "its corner, padded past the radius", 6, 6, 0x2040A0 },
        { "a reflected linear gradient's first stop (DefineShape2)", 58, 25, 0xF0C000 },
        { "its last stop", 78, 25, 0x004080 },
        { "a focal gradient at its focal point (DefineShape4)", 166, 25, 0xFFFF00 },
        { "its corner, padded past the radius", 135, 6, 0x008040 },
        { "a linear-light gradient padded before its start", 179, 25, 0xFF0000 },
        { "and after its end", 215, 25, 0x0000FF },
        { "a clipped bitmap fill's first texel (DefineShape)", 15, 65, 0xE02020 },
        { "its last texel", 35, 85, 0xE0E020 },
        { "a repeated bitmap fill's second texel (DefineShape2)", 63, 60, 0x20E020 },
        { "its third texel, repeated", 73, 90, 0x2020E0 },
        { "a solid fill (DefineShape)", 154, 75, 0xC04020 },
        { "its outline", 134, 75, 0x202020 },
        { "a solid fill within curves (DefineShape2)", 197, 75, 0x30A060 },
        { "an elliptic radial gradient's middle", 68, 107, 0xFFFFFF },
        { "a drawn round join", 140, 114, 0x2050A0 },
        { "a drawn bevel join", 170, 114, 0x2050A0 },
        { "a drawn mitred join", 200, 114, 0x2050A0 },
        { "the background", 200, 50, 0xF0E8D8 },
    };
    // A drawing's focal gradient, padded: software once sampled it in
    // pixels scaled again by the raster (179 per channel off at the focus).
    fills.inside.push_back({ "a drawn focal gradient at its focus", 115, 108, 0xFFE000 });
    expectAgreementAtEveryQuality(fills);
}

// The strokes movie's sprites masked by script: the diamond masks the
// outer sprite, the triangle the sprite inside it.
void maskTheSpritesTwoDeep(HostSession& session)
{
    std::vector<SObject*> sprites;
    ofType(session.player()->mainDisplayList()->top(), CharacterDefinition::kSprite, &sprites);
    ASSERT_FALSE(sprites.empty());
    SObject* timeline = sprites[0]->parent();
    SObject* outer = atDepth(timeline, 30);
    SObject* diamond = atDepth(timeline, 31);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(diamond, nullptr);
    SObject* inner = atDepth(outer, 2);
    SObject* triangle = atDepth(outer, 3);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(outer->setMask(diamond), 1);
    EXPECT_EQ(inner->setMask(triangle), 1);
}

TEST(GPUModeFramesTest, StrokesMorphsAndNestedMasksDrawOnTheGPUAsInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement strokes;
    // At scales 1 and 2 the raster's one or four samples beside the GPU's
    // two, and the thin outlines the GPU draws as hairlines without
    // corners, leave the edges' mean past the tolerance.
    edgesOnTheMean(strokes, { 4 });
    strokes.movie = VH_GPU_STROKES_MOVIE;
    strokes.prepare = maskTheSpritesTwoDeep;
    // Each 10-pixel stroke turns 20 pixels right of its shape's left and
    // 35 down; its ends start 5 pixels in.
    strokes.inside = {
        { "a round join, 3.5 pixels below its corner", 25, 41, 0x2050A0 },
        { "a bevel join cuts that far below its corner away", 80, 42, 0xF0E8D8 },
        { "a mitre reaches 7.5 pixels below its corner", 135, 45, 0x2050A0 },
        { "a round cap, 3.8 pixels past its end", 8, 4, 0x2050A0 },
        { "no cap: nothing past the end", 63, 4, 0xF0E8D8 },
        { "a square cap, as far past its end", 118, 4, 0x2050A0 },
        { "a morph at ratio 0: the start's red", 15, 68, 0xFF0000 },
        { "and the start square's lower part", 15, 76, 0xFF0000 },
        { "a morph at ratio 0.5, halfway to blue", 55, 68, 0x800080 },
        { "a morph at ratio 1: the end's blue", 95, 68, 0x0000FF },
        { "as wide as the end rectangle", 109, 68, 0x0000FF },
        { "and no lower than it", 95, 76, 0xF0E8D8 },
        { "three clip layers deep: the blue inside all three", 55, 113, 0x3040C0 },
        { "two deep: the green outside the triangle", 30, 103, 0x20A050 },
        { "one deep: the orange outside the rectangle", 15, 103, 0xF09020 },
        { "outside the diamond", 10, 91, 0xF0E8D8 },
        { "two script masks deep: the green inside the triangle", 165, 113, 0x20A050 },
        { "one deep: the orange outside the triangle", 140, 103, 0xF09020 },
        { "outside the diamond mask", 120, 91, 0xF0E8D8 },
        { "the background", 200, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(strokes);
}

TEST(GPUModeFramesTest, ScaleNineGridsDrawOnTheGPUAsTheyDrawInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement grids;
    grids.movie = VH_GPU_GRIDS_MOVIE;
    // The grid keeps the margins 240 twips wide and high (the outline and
    // 8 pixels of fill) and stretches the rest: the first sprite covers
    // 2..178 across and 8..52 down, the second 6..94 and 58..110.
    grids.inside = {
        { "a stretched sprite's fill", 90, 18, 0x3070C0 },
        { "its left outline, as wide as unstretched", 4, 30, 0x202020 },
        { "its right outline", 176, 30, 0x202020 },
        { "its top outline", 90, 10, 0x202020 },
        { "the fill just inside a corner", 9, 14, 0x3070C0 },
        { "beyond the stretched sprite", 182, 30, 0xF0E8D8 },
        { "the second sprite's fill", 50, 70, 0x3070C0 },
        { "the background", 200, 110, 0xF0E8D8 },
        // A fill keeps the place it has under the node's plain matrix,
        // spread over the sliced shape.
        { "the first bar's middle, halfway along its gradient", 90, 30, 0xEF8000 },
        { "the second bar's middle", 50, 84, 0xEF8000 },
    };
    expectAgreementAtEveryQuality(grids);
}

TEST(GPUModeFramesTest, StaticTextDrawsOnTheGPUAsItDrawsInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement text;
    // The glyphs' edges at scale 4; below it, see the Agreement.
    text.edgeScale = 4;
    text.movie = VH_GPU_TEXT_MOVIE;
    text.inside = {
        { "the H's left stem", 15, 35, 0x802040 },
        { "the T's bar", 60, 23, 0x802040 },
        // Half of 0x2040C0 over the background, scaled and skewed.
        { "the translucent H's left stem", 109, 88, 0x8894CC },
        { "the background", 200, 10, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(text);
}

// Glyph coverage from the glyph renderer, blended by the raster in
// software and drawn as glyph atlas quads on the GPU.
TEST(GPUModeFramesTest, AdvancedAntiAliasedTextDrawsThroughTheGlyphAtlasAsInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement text;
    text.movie = VH_GPU_AATEXT_MOVIE;
    text.modes = { "gpu", "direct" };
    text.inside = {
        { "the H's left stem", 15, 35, 0x802040 },
        // Glyphs stand upright: the T's bar is at its top.
        { "the T's bar", 60, 22, 0x802040 },
        { "below the T's bar", 55, 46, 0xF0E8D8 },
        { "the background", 200, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(text);

    // Drawn into a cached surface: the atlas draws into the surface's
    // target, the surface into the stage.
    Agreement cached = text;
    cached.modes = { "gpu" };
    // The surface's premultiplied pixels round the stem's colour.
    cached.inside = { { "the background", 200, 110, 0xF0E8D8 } };
    cached.prepare = [](HostSession& session) {
        std::vector<SObject*> texts;
        ofType(session.player()->mainDisplayList()->top(), CharacterDefinition::kStaticText, &texts);
        ASSERT_EQ(texts.size(), 3u);
        cacheAsBitmap(texts[0], session.player());
    };
    expectAgreement(cached, CorePlayer::kQualityHigh);

    // The glyphs went through the atlas: one page holds every glyph
    // bitmap of the frame, and the page was drawn.
    HostSession session;
    const GlyphAtlasCache* atlas = atlasAfterAWholeFrame(session, VH_GPU_AATEXT_MOVIE);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->pageCount(), 1);
    ASSERT_NE(atlas->firstPage(), nullptr);
    EXPECT_NE(atlas->firstPage()->texture, nullptr);
    EXPECT_TRUE(atlas->firstPage()->items);
}

TEST(GPUModeFramesTest, EditTextFieldsDrawOnTheGPUAsTheyDrawInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement fields;
    fields.movie = VH_GPU_FIELDS_MOVIE;
    // The GPU draws the fields' text with the glyph renderer, forced onto
    // it, and software as outlines: at scale 4 both anti-alias and the
    // edges hold pixel by pixel. At scale 1 the raster samples once a pixel
    // where the glyphs are anti-aliased, so the edges hold on the mean; at
    // scale 2, as for static text, they are left out (and the raster
    // centres its one-pixel border lines on the field's edges there, where
    // it covers the pixels right of and below them at scales 1 and 4).
    // The clip layer's field is empty: it gives the stencil no shape, and
    // clips nothing, as its empty mask fill does in software.
    fields.edgeScale = 4;
    fields.edgeMeanScales = { 1 };
    fields.inside = {
        { "the bordered field's background", 60, 50, 0xFFFFFF },
        { "its H's left stem", 17, 35, 0x802040 },
        { "the narrow field's H", 117, 35, 0x2040C0 },
        { "where the narrow field's bounds cut its I away", 148, 35, 0xF0E8D8 },
        // Half of 0x206020 over the background.
        { "the faded field's H, scaled", 121, 85, 0x88A47C },
        { "a rectangle under a field's clip layer, past the field", 70, 95, 0x20A050 },
        { "the background", 200, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(fields);
    // The border is one pixel wide, an outline the comparison leaves out:
    // where it lies in whole pixels it is black on the GPU too.
    const Frame gpu = play(fields.movie, true, CorePlayer::kQualityHigh, nullptr);
    ASSERT_EQ(gpu.pixels.size(), size_t(kGPUMoviesWidth * kGPUMoviesHeight));
    EXPECT_LE(channelDistance(at(gpu, 10, 30), 0x000000), 2) << std::hex << at(gpu, 10, 30);

    // The fields' glyphs went through the glyph atlas.
    HostSession session;
    const GlyphAtlasCache* atlas = atlasAfterAWholeFrame(session, VH_GPU_FIELDS_MOVIE);
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(atlas->firstPage(), nullptr);
    EXPECT_TRUE(atlas->firstPage()->items);
}

// Fields that clip: a clip layer's glyphs (of an embedded font, and of a
// device font), a bordered clip layer's whole box and a mask's glyphs cut
// what lies under them on the GPU, through the stencil, as the raster's one
// mask fill does.
TEST(GPUModeFramesTest, TextFieldsClipOnTheGPUAsTheyClipInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement clips;
    clips.movie = VH_GPU_MASKFIELDS_MOVIE;
    clips.edgeScale = 4;
    clips.prepare = [](HostSession& session) {
        SObject* sprite = firstSprite(session.player()->mainDisplayList()->top());
        ASSERT_NE(sprite, nullptr);
        SObject* field = atDepth(sprite->parent(), 6);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(sprite->setMask(field), 1);
    };
    clips.inside = {
        { "the clip layer's H's left stem", 17, 35, 0x20A050 },
        { "between its H's stems", 26, 25, 0xF0E8D8 },
        { "right of its I", 60, 35, 0xF0E8D8 },
        { "inside the bordered clip layer's box", 150, 40, 0x2040C0 },
        { "left of its box", 110, 40, 0xF0E8D8 },
        { "below its box", 150, 66, 0xF0E8D8 },
        { "the masked sprite in its mask's H", 17, 90, 0xC03030 },
        { "between the mask's H's stems", 26, 80, 0xF0E8D8 },
        { "right of the mask's I", 60, 90, 0xF0E8D8 },
        { "the device-font clip layer's H's left stem", 124, 82, 0x8030A0 },
        { "between its H's stems", 128, 80, 0xF0E8D8 },
        { "right of its text", 180, 85, 0xF0E8D8 },
        { "the background", 200, 112, 0xF0E8D8 },
        { "the box's top border line", 150, 20, 0x2040C0 },
        { "its left border line", 120, 40, 0x2040C0 },
    };
    // The bordered clip layer's scissor is its box's covering pixels; only
    // what the driver lets past it is left out.
    clips.gpuOnlyAreas = pastTheScissor({ 119, 181, 19, 61 });
    expectAgreementAtEveryQuality(clips);

    // The clip layer's field and the mask moved 10 pixels right: what they
    // leave and what they reach is repainted as a whole frame paints it.
    expectTheRepaintOfAWholeFrame(clips.movie, clips.prepare, [](HostSession& session) {
        SObject* sprite = firstSprite(session.player()->mainDisplayList()->top());
        ASSERT_NE(sprite, nullptr);
        for (const int32_t depth : { 1, 6 }) {
            SObject* field = atDepth(sprite->parent(), depth);
            ASSERT_NE(field, nullptr);
            field->matrix.tx += 200;
            field->invalidate(SObject::kPositionChanged);
        }
    });
}

// A bordered field with glyphs clips to the shape it paints, plain and
// mirrored, as a clip layer and as a mask: its glyphs and border lines lie
// over its background and take nothing out of it, and nothing shows past
// the box. In software each rectangle shows exactly where its field, drawn
// in its place as a plain field, covers the stage.
TEST(GPUModeFramesTest, BorderedFieldsClipToTheShapesTheyPaint)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement boxes;
    boxes.movie = VH_GPU_BOXMASKS_MOVIE;
    boxes.edgeScale = 4;
    boxes.prepare = [](HostSession& session) {
        SObject* root = timelineRoot(session.player());
        ASSERT_NE(root, nullptr);
        for (const int32_t depth : { 5, 6 }) {
            SObject* sprite = atDepth(root, depth);
            SObject* field = atDepth(root, depth + 2);
            ASSERT_NE(sprite, nullptr);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(sprite->setMask(field), 1);
        }
    };
    // The fields drawn as fields: the clip layers clip no more, and the
    // rectangles and sprites are moved off the stage.
    const Preparation painted = [](HostSession& session) {
        SObject* root = timelineRoot(session.player());
        ASSERT_NE(root, nullptr);
        for (const int32_t depth : { 1, 3 }) {
            SObject* field = atDepth(root, depth);
            ASSERT_NE(field, nullptr);
            field->setClipDepth(0);
            field->invalidate(SObject::kContentChanged);
        }
        for (const int32_t depth : { 2, 4, 5, 6 }) {
            SObject* node = atDepth(root, depth);
            ASSERT_NE(node, nullptr);
            node->matrix.tx += 20 * 1000;
            node->invalidate(SObject::kPositionChanged);
        }
    };
    const Frame fields = play(boxes.movie, false, CorePlayer::kQualityHigh, painted);
    const Frame clipped = play(boxes.movie, false, CorePlayer::kQualityHigh, boxes.prepare);
    ASSERT_EQ(fields.pixels.size(), size_t(kGPUMoviesWidth * kGPUMoviesHeight));
    ASSERT_EQ(clipped.pixels.size(), fields.pixels.size());
    struct Shown {
        const char* name;
        PixelArea around;
        uint32_t rgb;
    };
    const Shown shown[] = {
        { "the clip layer", { 0, 110, 0, 60 }, 0x2040C0 },
        { "the mirrored clip layer", { 110, 220, 0, 60 }, 0x20A050 },
        { "the mask", { 0, 110, 60, 120 }, 0xC03030 },
        { "the mirrored mask", { 110, 220, 60, 120 }, 0xC03030 },
    };
    constexpr uint32_t kStage = 0xF0E8D8;
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.name);
        // Pixels the field covers wholly are its white background or its
        // black border and glyphs; those half covered are left out.
        int32_t covered[2] = { 0, 0 };
        int32_t unlike = 0;
        for (int32_t y = s.around.ymin; y < s.around.ymax; ++y)
            for (int32_t x = s.around.xmin; x < s.around.xmax; ++x) {
                const uint32_t field = at(fields, x, y);
                const bool stage = channelDistance(field, kStage) <= 2;
                const bool ink = channelDistance(field, 0x000000) <= 2;
                if (!stage && !ink && channelDistance(field, 0xFFFFFF) > 2)
                    continue;
                if (!stage)
                    ++covered[ink ? 1 : 0];
                if (channelDistance(at(clipped, x, y), stage ? kStage : s.rgb) > 2 && unlike++ < 4)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << at(clipped, x, y)
                                  << " where the field shows " << field;
            }
        EXPECT_EQ(unlike, 0);
        EXPECT_GT(covered[0], 2000) << "the background";
        EXPECT_GT(covered[1], 300) << "the border and glyphs";
    }

    // The GPU agrees, border lines included, but for what the driver lets
    // past the clip layers' scissors (their boxes' covering pixels).
    boxes.inside = {
        { "the clip layer's H's left stem", 16, 20, 0x2040C0 },
        { "between its H's stems", 20, 20, 0x2040C0 },
        { "right of its I, in the box", 70, 30, 0x2040C0 },
        { "right of its box", 100, 30, 0xF0E8D8 },
        { "the mirrored clip layer's H, mirrored", 185, 20, 0x20A050 },
        { "right of its box", 208, 30, 0xF0E8D8 },
        { "the mask's top border line", 50, 70, 0xC03030 },
        { "its left border line", 10, 90, 0xC03030 },
        { "its H's left stem", 16, 80, 0xC03030 },
        { "right of its box", 100, 90, 0xF0E8D8 },
        { "the mirrored mask's top border line", 160, 70, 0xC03030 },
        { "its H, mirrored", 185, 80, 0xC03030 },
        { "right of its box", 208, 90, 0xF0E8D8 },
    };
    boxes.gpuOnlyAreas = pastTheScissor({ 9, 91, 9, 51 });
    for (const PixelArea& mirrored : pastTheScissor({ 119, 201, 9, 51 }))
        boxes.gpuOnlyAreas.push_back(mirrored);
    expectAgreementAtEveryQuality(boxes);

    // The plain clip layer and mask moved 10 pixels right: repainted as a
    // whole frame paints them.
    expectTheRepaintOfAWholeFrame(boxes.movie, boxes.prepare, [](HostSession& session) {
        SObject* root = timelineRoot(session.player());
        ASSERT_NE(root, nullptr);
        for (const int32_t depth : { 1, 7 }) {
            SObject* field = atDepth(root, depth);
            ASSERT_NE(field, nullptr);
            field->matrix.tx += 200;
            field->invalidate(SObject::kPositionChanged);
        }
    });
}

// Device-font fields: their runs through the device's text textures, their
// backgrounds and borders as the run renderer's pixel rectangles, on the GPU
// where the device draws them into the fields' surfaces in software.
TEST(GPUModeFramesTest, DeviceFontFieldsAndTheirBoxesDrawOnTheGPUAsInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement fields;
    fields.movie = VH_GPU_DEVICEFIELDS_MOVIE;
    fields.inside = {
        { "the bordered field's background", 80, 30, 0xFFFFFF },
        { "its border's top line", 50, 10, 0x000000 },
        { "its border's left line", 10, 30, 0x000000 },
        { "its border's right line, 90 pixels on", 100, 30, 0x000000 },
        { "its border's bottom line, 34 pixels down", 50, 44, 0x000000 },
        { "the scaled field's background", 200, 50, 0xFFFFFF },
        { "its border's bottom line, 51 pixels down", 180, 61, 0x000000 },
        { "outside the boxes", 105, 30, 0xF0E8D8 },
        { "the background", 200, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(fields);

    // The bordered field and the plain one moved 10 pixels down: repainted
    // as a whole frame paints them.
    expectTheRepaintOfAWholeFrame(fields.movie, nullptr, [](HostSession& session) {
        SObject* root = timelineRoot(session.player());
        ASSERT_NE(root, nullptr);
        for (const int32_t depth : { 1, 3 }) {
            SObject* field = atDepth(root, depth);
            ASSERT_NE(field, nullptr);
            field->matrix.ty += 200;
            field->invalidate(SObject::kPositionChanged);
        }
    });
}

TEST(GPUModeFramesTest, StaticTextSelectionsDrawOnTheGPUAsTheyDrawInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement text;
    // The glyphs' and the highlights' edges at scale 4.
    text.edgeScale = 4;
    text.movie = VH_GPU_TEXT_MOVIE;
    // The I of the opaque text, and the H and the T of the turned one. The
    // highlights reach below the text's own bounds: the node's bounds grow
    // to cover them, or the frame would cut them at its dirty rectangle.
    text.prepare = [](HostSession& session) {
        std::vector<SObject*> texts;
        ofType(session.player()->mainDisplayList()->top(), CharacterDefinition::kStaticText, &texts);
        ASSERT_EQ(texts.size(), 2u);
        SObject* opaque = atDepth(texts[0]->parent(), 1);
        SObject* turned = atDepth(texts[0]->parent(), 2);
        ASSERT_NE(opaque, nullptr);
        ASSERT_NE(turned, nullptr);
        SObject::setTextSelectColor(opaque, 3, 0xFF60C0F0);
        SObject::setTextSelected(opaque, 3, 1, 1, 1);
        SObject::setTextSelected(turned, 3, 0, 0, 1);
        SObject::setTextSelected(turned, 3, 2, 2, 1);
    };
    text.inside = {
        { "the I's highlight, left of its stem", 40, 35, 0x60C0F0 },
        { "the I's stem over its highlight", 46, 35, 0x802040 },
        { "the H, not selected", 15, 35, 0x802040 },
        { "between the H's stems, not selected", 24, 45, 0xF0E8D8 },
        // A new selection's colour is opaque yellow; the translucent glyph
        // lies over it.
        { "the turned H's highlight, turned with it", 106, 70, 0xFFFF00 },
        { "the turned H over its highlight", 110, 75, 0x8F9F60 },
        { "the background", 200, 10, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(text);
}

TEST(GPUModeFramesTest, BitmapsDrawOnTheGPUAsTheyDrawInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    // The movie's document class is the test script's.
    struct ScriptBlocks {
        ScriptBlocks() { tvmplus::installCompiledBlockTable(programBlocks()); }
        ~ScriptBlocks() { tvmplus::installCompiledBlockTable(nullptr); }
    } blocks;
    Agreement bitmaps;
    bitmaps.movie = VH_GPU_BITMAPS_MOVIE;
    bitmaps.inside = {
        { "an unscaled Bitmap's fill", 25, 15, 0x2060C0 },
        { "an unscaled Bitmap's quarter", 15, 15, 0xE0C020 },
        // 0x80C02020 over the background: half of each.
        { "a translucent Bitmap", 55, 15, 0xD8847C },
        { "a clipped bitmap fill's first texel", 15, 65, 0xFF0000 },
        { "a clipped bitmap fill's last texel", 45, 95, 0x80E080 },
        { "a repeated bitmap fill's texel of the second repeat", 97, 62, 0x00FF00 },
        { "the background", 200, 110, 0xF0E8D8 },
    };
    // Software draws a Bitmap node only as a copy of whole pixels, so
    // scaled ones and those under a colour transform are the GPU's alone so
    // far; nor does the display list's raster smooth bitmap fills yet.
    // Smoothing samples at pixel centres, edge texels clamped.
    bitmaps.gpuOnly = {
        { "a scaled Bitmap's white texel, not smoothed", 75, 15, 0xFFFFFF },
        { "next to it, the black texel, not smoothed", 85, 15, 0x000000 },
        { "a smoothed Bitmap in its clamped corner", 102, 12, 0xFFFFFF },
        // Half a pixel past the meeting point: 0.45 x 0.45 + 0.55 x 0.55
        // of white.
        { "a smoothed Bitmap where its four texels meet", 110, 20, 0x818181 },
        { "a Bitmap under a colour transform", 140, 20, 0x808020 },
        // Opaque red at alpha 0.5 over the background.
        { "a Bitmap at alpha 0.5", 170, 20, 0xF8746C },
        { "a smoothed bitmap fill in its clamped corner", 132, 62, 0xFF0000 },
        // Red, green, dark grey and yellow weighted as above.
        { "a smoothed bitmap fill where four texels meet", 140, 70, 0x899408 },
    };
    bitmaps.gpuOnlyAreas = { { 70, 180, 10, 30 }, { 130, 170, 60, 100 } };
    expectAgreementAtEveryQuality(bitmaps);
}

TEST(GPUModeFramesTest, ADrawingsBitmapTrianglesDrawOnTheGPU)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    struct ScriptBlocks {
        ScriptBlocks() { tvmplus::installCompiledBlockTable(programBlocks()); }
        ~ScriptBlocks() { tvmplus::installCompiledBlockTable(nullptr); }
    } blocks;
    Agreement triangles;
    triangles.movie = VH_GPU_BITMAPS_MOVIE;
    // The movie's timeline draws its 4 x 4 bitmap over two triangles of a
    // 32-pixel square at 180, 62: each texel 8 pixels wide.
    triangles.prepare = [](HostSession& session) {
        CharacterDefinition* bitmap = session.player()->rootMovie()->findCharacter(1);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_NE(bitmap->bitmapCore, nullptr);
        std::vector<SObject*> shapes;
        ofType(session.player()->mainDisplayList()->top(), CharacterDefinition::kShape, &shapes);
        ASSERT_FALSE(shapes.empty());
        SObject* timeline = shapes[0]->parent();
        auto reference = std::make_unique<BitmapReference>();
        reference->core = bitmap->bitmapCore.get();
        reference->node = timeline;
        VectorDrawing* drawing = timeline->ensureVectorDrawing();
        drawing->beginBitmapFill(timeline, std::move(reference), MATRIX {}, true, false, false);
        const double vertices[8] = { 180, 62, 212, 62, 212, 94, 180, 94 };
        const int32_t indices[6] = { 0, 1, 2, 0, 2, 3 };
        const double uv[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
        drawing->drawTriangles(timeline, vertices, 8, indices, 6, uv, 8, 0);
        drawing->endFill(timeline);
    };
    // Software draws them as textured triangles of its own.
    triangles.inside = {
        { "the first texel", 184, 66, 0xFF0000 },
        { "the fourth texel of the first row", 208, 66, 0xFFFFFF },
        { "the second texel of the second row", 192, 74, 0xFFFF00 },
        { "the last texel", 208, 90, 0x80E080 },
        { "the background", 200, 110, 0xF0E8D8 },
    };
    expectAgreement(triangles, CorePlayer::kQualityHigh);
}

} // namespace

namespace {

// The drawn movie's sixteen-colour bitmap and its sprite at the stage's
// corner, where one pixel is 20 twips of the drawing.
struct DrawnMovie {
    SObject* sprite = nullptr;
    VectorDrawing* drawing = nullptr;
    SBitmapCore* bitmap = nullptr;
};

DrawnMovie drawnMovie(HostSession& session)
{
    DrawnMovie movie;
    CharacterDefinition* bitmap = session.player()->rootMovie()->findCharacter(1);
    movie.sprite = firstSprite(session.player()->mainDisplayList()->top());
    if (!bitmap || !bitmap->bitmapCore || !movie.sprite)
        return movie;
    movie.bitmap = bitmap->bitmapCore.get();
    movie.drawing = movie.sprite->ensureVectorDrawing();
    return movie;
}

void beginDrawnBitmapFill(const DrawnMovie& movie, const MATRIX& matrix, bool clip, bool smooth)
{
    auto reference = std::make_unique<BitmapReference>();
    reference->core = movie.bitmap;
    reference->node = movie.sprite;
    movie.drawing->beginBitmapFill(movie.sprite, std::move(reference), matrix, clip, smooth, false);
}

// A bitmap fill as the drawing API makes it: bitmap pixels to twips.
MATRIX bitmapMatrix(double x, double y, double a, double b, double c, double d)
{
    MATRIX m;
    m.set(int32_t(x * 20), int32_t(y * 20), a * 20, b * 20, c * 20, d * 20);
    return m;
}

// Five rectangles of the top row filled with the bitmap, 40 pixels high
// from y = 5: clipped with texels of 8 pixels (its last texels clamped
// past the bitmap), repeated at 5, clipped and smoothed at 9, turned by 45
// degrees and repeated at 6, and repeated and smoothed at 9 from 18 pixels
// above and left of its rectangle.
void drawBitmapFills(HostSession& session)
{
    const DrawnMovie movie = drawnMovie(session);
    ASSERT_NE(movie.drawing, nullptr);
    const double turn = 6 * std::sqrt(0.5);
    struct Rectangle {
        int32_t x, width;
        MATRIX matrix;
        bool clip, smooth;
    } const rectangles[] = {
        { 5, 40, bitmapMatrix(5, 5, 8, 0, 0, 8), true, false },
        { 50, 40, bitmapMatrix(50, 5, 5, 0, 0, 5), false, false },
        { 95, 40, bitmapMatrix(95, 5, 9, 0, 0, 9), true, true },
        { 140, 40, bitmapMatrix(160, 25, turn, turn, -turn, turn), false, false },
        { 185, 30, bitmapMatrix(167, -13, 9, 0, 0, 9), false, true },
    };
    for (const Rectangle& r : rectangles) {
        beginDrawnBitmapFill(movie, r.matrix, r.clip, r.smooth);
        movie.drawing->moveTo(movie.sprite, r.x * 20, 100);
        movie.drawing->lineTo(movie.sprite, (r.x + r.width) * 20, 100);
        movie.drawing->lineTo(movie.sprite, (r.x + r.width) * 20, 900);
        movie.drawing->lineTo(movie.sprite, r.x * 20, 900);
        movie.drawing->lineTo(movie.sprite, r.x * 20, 100);
        movie.drawing->endFill(movie.sprite);
    }
}

} // namespace

TEST(GPUModeFramesTest, ADrawingsBitmapFillsDrawOnTheGPUAsInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement fills;
    // At low quality (raster scale 1) the raster does not smooth.
    edgesOnTheMean(fills, { 2, 4 });
    fills.movie = VH_GPU_DRAWN_MOVIE;
    fills.prepare = drawBitmapFills;
    // Points well inside a texel; the smoothed fills' at a texel's centre,
    // where smoothing gives the texel's own colour. A fill sampled at the
    // wrong scale shows other texels at most of them.
    fills.inside = {
        { "a clipped drawn fill's first texel", 9, 9, 0xFF0000 },
        { "its last texel of the second row", 33, 17, 0xFF00FF },
        { "its last texel clamped past the bitmap", 42, 42, 0x80E080 },
        { "a repeated drawn fill's first texel", 52, 7, 0xFF0000 },
        { "its second texel of the second row, repeated", 77, 12, 0xFFFF00 },
        { "its last texel, repeated", 87, 42, 0x80E080 },
        { "a smoothed clipped fill at its second texel's centre", 108, 18, 0xFFFF00 },
        { "at its third texel's centre", 117, 9, 0x0000FF },
        { "a turned repeated fill's second texel", 164, 33, 0x00FF00 },
        { "its last texel of the second row, wrapped", 151, 29, 0xFF00FF },
        { "a smoothed repeated fill at a texel's centre", 189, 9, 0x004080 },
        { "repeated across", 207, 9, 0x804000 },
        { "repeated across and down", 207, 36, 0x202020 },
        { "the movie's own bitmap-filled shape", 192, 92, 0xFF0000 },
        { "the background", 100, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(fills);
}

namespace {

// A square of two triangles, corners clockwise on the screen from the top
// left, drawn with the bitmap's (u, v, t) at each corner.
struct TexturedSquare {
    double x, y, size;
    bool clip;
    double uvt[4][3];
    int32_t culling = 0;
    bool stroked = false;
    // 0, 1, 2 and 0, 2, 3 both turn one way (positive area); 0, 3, 2 the
    // other way.
    bool mixedTurns = false;
};

// The second row: four squares of 32 pixels from y = 55 (clipped u, v
// from 0 to 1; repeated twice across and down; clipped in perspective, the
// right side twice as far as the left, t = 0.5 there; clipped under a
// 3-pixel stroke), then three 20-pixel squares from y = 95 whose upper
// right triangle turns the other way from the lower left one, drawn without
// culling, culling positive areas and culling negative ones.
void drawBitmapTriangles(HostSession& session)
{
    const DrawnMovie movie = drawnMovie(session);
    ASSERT_NE(movie.drawing, nullptr);
    const TexturedSquare squares[] = {
        { 5, 55, 32, true, { { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } } },
        { 45, 55, 32, false, { { 0, 0, 1 }, { 2, 0, 1 }, { 2, 2, 1 }, { 0, 2, 1 } } },
        { 85, 55, 32, true, { { 0, 0, 1 }, { 1, 0, 0.5 }, { 1, 1, 0.5 }, { 0, 1, 1 } } },
        { 125, 55, 32, true, { { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } }, 0, true },
        { 5, 95, 20, true, { { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } }, 0, false, true },
        { 30, 95, 20, true, { { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } }, 1, false, true },
        { 55, 95, 20, true, { { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } }, -1, false, true },
    };
    for (const TexturedSquare& s : squares) {
        const bool perspective = s.uvt[1][2] != 1;
        const double vertices[8]
            = { s.x, s.y, s.x + s.size, s.y, s.x + s.size, s.y + s.size, s.x, s.y + s.size };
        const int32_t sameTurns[6] = { 0, 1, 2, 0, 2, 3 };
        const int32_t mixed[6] = { 0, 1, 2, 0, 3, 2 };
        double uvt[12];
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                uvt[perspective ? 3 * k + j : 2 * k + j] = s.uvt[k][j];
        if (s.stroked)
            movie.drawing->lineStyle(movie.sprite, 3, 0x202020, false, 0, 3, 100);
        beginDrawnBitmapFill(movie, MATRIX {}, s.clip, false);
        movie.drawing->drawTriangles(movie.sprite, vertices, 8, s.mixedTurns ? mixed : sameTurns, 6, uvt,
            perspective ? 12 : 8, s.culling);
        movie.drawing->endFill(movie.sprite);
        if (s.stroked)
            movie.drawing->lineStyle(movie.sprite, 0, 0, true, 0, 3, 100);
    }
}

} // namespace

TEST(GPUModeFramesTest, ADrawingsBitmapTrianglesDrawOnTheGPUAsInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement triangles;
    edgesOnTheMean(triangles, { 1, 2, 4 });
    triangles.movie = VH_GPU_DRAWN_MOVIE;
    triangles.prepare = drawBitmapTriangles;
    triangles.inside = {
        { "a clipped textured square's first texel", 9, 59, 0xFF0000 },
        { "its last texel of the first row", 33, 59, 0xFFFFFF },
        { "its second texel of the second row", 17, 67, 0xFFFF00 },
        { "its last texel", 33, 83, 0x80E080 },
        { "a repeated textured square's first texel", 47, 57, 0xFF0000 },
        { "its second texel of the second row, repeated", 67, 61, 0xFFFF00 },
        { "its last texel, repeated", 75, 85, 0x80E080 },
        // Texel columns of 12.8, 8.5, 6.1 and 4.6 pixels across the top;
        // an affine map would show the third and fourth texels here.
        { "a square in perspective: its second texel, 17 pixels in", 102, 58, 0x00FF00 },
        { "its third texel, 24 pixels in", 109, 60, 0x0000FF },
        { "its last row's first texel", 91, 83, 0xC0C0C0 },
        { "a stroked textured square's second texel", 133, 59, 0x00FF00 },
        { "its lower triangle's texel", 135, 79, 0x606060 },
        { "its upper triangle's texel", 153, 63, 0xFF00FF },
        { "its stroke", 141, 55, 0x202020 },
        { "without culling: the triangle turning one way", 20, 99, 0xFFFFFF },
        { "and the one turning the other way", 9, 110, 0xC0C0C0 },
        { "culling positive areas: the positive triangle gone", 45, 99, 0xF0E8D8 },
        { "the negative one kept", 34, 110, 0xC0C0C0 },
        { "culling negative areas: the positive triangle kept", 70, 99, 0xFFFFFF },
        { "the negative one gone", 59, 110, 0xF0E8D8 },
        { "the background", 100, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(triangles);
}

namespace {

// The drawn movie's sprite, given a z of 0, draws through its own surface
// projected onto the stage: square boxes on whole pixels (a 3 x 3 one at
// (30, 40), a 1-pixel line at x = 200), and the bitmap at one texel a
// pixel at (150, 80), whose neighbouring texels differ most.
void drawBoxesAtZeroDepth(HostSession& session)
{
    const DrawnMovie movie = drawnMovie(session);
    ASSERT_NE(movie.drawing, nullptr);
    const auto box = [&](int32_t x, int32_t y, int32_t width, int32_t height) {
        movie.drawing->moveTo(movie.sprite, x * 20, y * 20);
        movie.drawing->lineTo(movie.sprite, (x + width) * 20, y * 20);
        movie.drawing->lineTo(movie.sprite, (x + width) * 20, (y + height) * 20);
        movie.drawing->lineTo(movie.sprite, x * 20, (y + height) * 20);
        movie.drawing->lineTo(movie.sprite, x * 20, y * 20);
        movie.drawing->endFill(movie.sprite);
    };
    movie.drawing->beginFill(movie.sprite, 0x102030, false, 100);
    box(30, 40, 3, 3);
    movie.drawing->beginFill(movie.sprite, 0x2040F0, false, 100);
    box(200, 10, 1, 90);
    beginDrawnBitmapFill(movie, bitmapMatrix(150, 80, 1, 0, 0, 1), true, false);
    box(150, 80, 4, 4);
    CorePlayer* player = session.player();
    // The movie's timeline root (a root without a script class) takes the
    // projection a script movie's root has.
    movie.sprite->parent()->makeDefaultPerspective(player);
    movie.sprite->enable3D(player);
    SurfaceTransform3D* record = movie.sprite->transform3D();
    ASSERT_NE(record, nullptr);
    record->setTranslation(2, 0);
    EXPECT_TRUE(movie.sprite->is3DActive());
    movie.sprite->ownTarget()->stateFlags |= RenderTarget::kTargetChanged;
    movie.sprite->invalidate(SObject::kContentChanged);
}

} // namespace

// A surface projected at depth 0 lies on the stage pixel for pixel: on
// the GPU each pixel centre samples its own texel's centre, so nothing
// moves or blurs, and every pixel, edges too, agrees with software.
TEST(GPUModeFramesTest, ANodeAtDepthZeroDrawsPixelForPixelAsInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    for (int32_t quality : { int32_t(CorePlayer::kQualityLow), int32_t(CorePlayer::kQualityHigh) }) {
        SCOPED_TRACE(quality);
        const Frame software = play(VH_GPU_DRAWN_MOVIE, false, quality, drawBoxesAtZeroDepth);
        ASSERT_EQ(software.pixels.size(), size_t(kGPUMoviesWidth * kGPUMoviesHeight));
        for (const NamedPoint& c : std::initializer_list<NamedPoint> {
                 { "the box", 31, 41, 0x102030 },
                 { "beside the box", 33, 41, 0xF0E8D8 },
                 { "below the box", 31, 43, 0xF0E8D8 },
                 { "the line", 200, 50, 0x2040F0 },
                 { "right of the line", 201, 50, 0xF0E8D8 },
                 { "the bitmap's first texel", 150, 80, 0xFF0000 },
                 { "its second texel", 151, 80, 0x00FF00 },
                 { "its last texel", 153, 83, 0x80E080 },
             })
            EXPECT_LE(channelDistance(at(software, c.x, c.y), c.rgb), 2)
                << c.name << ": " << std::hex << at(software, c.x, c.y);
        for (const char* mode : { "gpu", "direct" }) {
            SCOPED_TRACE(mode);
            const Frame gpu = playIn(VH_GPU_DRAWN_MOVIE, mode, quality, drawBoxesAtZeroDepth);
            ASSERT_EQ(gpu.pixels.size(), software.pixels.size());
            int32_t unlike = 0;
            for (int32_t y = 0; y < kGPUMoviesHeight; ++y)
                for (int32_t x = 0; x < kGPUMoviesWidth; ++x) {
                    if (channelDistance(at(gpu, x, y), at(software, x, y)) <= 2)
                        continue;
                    if (unlike++ < 8)
                        ADD_FAILURE() << "unlike at " << x << "," << y << ": " << std::hex << at(gpu, x, y)
                                      << " against " << at(software, x, y);
                }
            EXPECT_EQ(unlike, 0);
        }
    }
}

namespace {

// A drawing in the spirit of the grids movie's first sprite: a stroked
// square of 40 pixels, a small square in its top-right corner cell and a
// gradient bar across its middle, with a grid 10 pixels in from each side,
// stretched four times across at (10, 10).
void drawGridSprite(HostSession& session)
{
    const DrawnMovie movie = drawnMovie(session);
    ASSERT_NE(movie.drawing, nullptr);
    SObject* node = movie.sprite;
    VectorDrawing* d = movie.drawing;
    // Round joins: a miter's allowance would widen the drawing's bounds,
    // and with them the grid's margins, past the grids movie's.
    d->lineStyle(node, 2, 0x202020, false, LineFlags::kCapsNone, 0, 100);
    d->beginFill(node, 0x3070C0, false, 100);
    d->moveTo(node, 0, 0);
    d->lineTo(node, 800, 0);
    d->lineTo(node, 800, 800);
    d->lineTo(node, 0, 800);
    d->lineTo(node, 0, 0);
    d->endFill(node);
    d->lineStyle(node, 0, 0, true, 0, 0, 100);
    // A square in the top-right corner cell.
    d->beginFill(node, 0xC03020, false, 100);
    d->moveTo(node, 600, 100);
    d->lineTo(node, 700, 100);
    d->lineTo(node, 700, 180);
    d->lineTo(node, 600, 180);
    d->lineTo(node, 600, 100);
    d->endFill(node);
    const uint32_t colors[2] = { 0xFFE000, 0xE02000 };
    const float alphas[2] = { 100, 100 };
    const int32_t ratios[2] = { 0, 255 };
    MATRIX bar;
    bar.set(400, 400, 0.0366, 0, 0, 0.0366);
    d->beginGradientFill(node, true, 2, colors, alphas, ratios, bar, 0, false);
    d->moveTo(node, 100, 300);
    d->lineTo(node, 700, 300);
    d->lineTo(node, 700, 500);
    d->lineTo(node, 100, 500);
    d->lineTo(node, 100, 300);
    d->endFill(node);
    node->matrix.set(200, 200, 4.0, 0, 0, 1.0);
    node->setScale9Grid(SRECT { 200, 600, 200, 600 });
    node->invalidate();
}

} // namespace

TEST(GPUModeFramesTest, ADrawingUnderAScaleNineGridDrawsOnTheGPUAsInSoftware)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    Agreement grid;
    edgesOnTheMean(grid, { 1, 2, 4 });
    grid.movie = VH_GPU_DRAWN_MOVIE;
    grid.prepare = drawGridSprite;
    // The grid's margins are measured from the drawing's edge bounds, so
    // the square's outline runs along 10 and 170 pixels across and 10 and
    // 50 down, about 6 pixels wide (the grid's whole matrix widens it); the
    // corner's square keeps its size and its distance from the right side
    // (160..165 across, where the plain matrix would put it at 130..150);
    // the bar, sliced, spans 15..165 across with its gradient spread over
    // it, halfway along at its middle.
    grid.inside = {
        { "a stretched drawing's fill", 90, 20, 0x3070C0 },
        { "the fill in a corner, past its outline", 20, 20, 0x3070C0 },
        { "its left outline", 10, 30, 0x202020 },
        { "its right outline", 170, 30, 0x202020 },
        { "its top outline", 90, 10, 0x202020 },
        { "the corner's square, kept beside the right outline", 162, 17, 0xC03020 },
        { "where the plain matrix would have put it", 140, 17, 0x3070C0 },
        { "left of the drawing", 2, 30, 0xF0E8D8 },
        { "beyond the stretched drawing", 180, 30, 0xF0E8D8 },
        { "the bar's middle, halfway along its gradient", 90, 30, 0xEF8000 },
        { "the background", 100, 110, 0xF0E8D8 },
    };
    expectAgreementAtEveryQuality(grid);
}

// The player describes the surface its GL display context draws to: the
// stage view at its size in device pixels, 8 bits a channel, sampled in GPU
// mode; a software view has no GL device to describe.
TEST(GPUModeFramesTest, TheDisplaySurfaceIsTheStageViewsInGPUModeOnly)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    for (bool gpu : { true, false }) {
        SCOPED_TRACE(gpu ? "gpu" : "software");
        HostSession session;
        ASSERT_TRUE(openMovie(session, VH_GPU_SHAPES_MOVIE, gpu)) << session.error();
        session.runFrame();
        auto* player = dynamic_cast<CTPlayer*>(session.player());
        ASSERT_NE(player, nullptr);
        GLSurfaceDescription out;
        ASSERT_EQ(player->getDisplaySurfaceInfo(out), gpu);
        if (!gpu)
            continue;
        int32_t size[2];
        player->getViewPixelSize(size);
        EXPECT_GT(size[0], 0);
        EXPECT_EQ(out.width, size[0]);
        EXPECT_EQ(out.height, size[1]);
        EXPECT_EQ(out.firstHandle, 0u);
        EXPECT_EQ(out.secondHandle, reinterpret_cast<uintptr_t>(player->stageView()));
        EXPECT_TRUE(out.optionA);
        for (int32_t bits : out.formats)
            EXPECT_EQ(bits, 8);
        EXPECT_FALSE(out.force);
        EXPECT_TRUE(out.multisampleRequest && out.optionE && out.mainCoverageRequest);
    }
}
