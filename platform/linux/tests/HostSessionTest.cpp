// A session on the demo movie: the view gets a software context of the
// stage's size, the first frame shows the movie's frame 0, each frame is
// painted and presented through the stage layer, which shows exactly the
// surface, and a window resize gives a new surface painted whole.
#include "platform/linux/HostSession.h"
#include "net/access/security/SecurityContextTable.h"
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/app/CTLaunchEvents.h"
#include "platform/ios/app/QMVPlayer.h"
#include "platform/ios/app/ZarnRuntime.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/gl/GLTestTables.h"
#include "platform/linux/HostViewClient.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/FrameTestSupport.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/input/View.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/surfaces/DisplayContext.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "tools/movie/description/Description.h"

#include "platform/ios/player/CTPlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Rows of the surface that differ from the layer's last presented image.
int32_t rowsUnlikeTheLayer(PixelSurface& surface, const EAGLLayer& layer)
{
    EXPECT_EQ(layer.presentedWidth(), surface.width());
    EXPECT_EQ(layer.presentedHeight(), surface.height());
    if (layer.presentedWidth() != surface.width() || layer.presentedHeight() != surface.height())
        return surface.height();
    EXPECT_TRUE(surface.lock(nullptr));
    int32_t differing = 0;
    for (int32_t y = 0; y < surface.height(); ++y) {
        const auto* row
            = reinterpret_cast<const uint32_t*>(surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes());
        const uint32_t* shown = layer.presentedImage().data() + size_t(y) * size_t(surface.width());
        for (int32_t x = 0; x < surface.width(); ++x)
            if ((row[x] & 0xFFFFFFu) != (shown[x] & 0xFFFFFFu)) {
                ++differing;
                break;
            }
    }
    // Only read: a commit would send the whole surface to the screen.
    surface.unlock(1);
    return differing;
}

uint32_t pixelAt(PixelSurface& surface, int32_t x, int32_t y)
{
    EXPECT_TRUE(surface.lock(nullptr));
    const uint32_t value
        = reinterpret_cast<const uint32_t*>(surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes())[x];
    surface.unlock(1);
    return value;
}

TEST(HostSessionTest, TheDemoMoviesFramesArePaintedAndPresented)
{
    HostSession session;
    ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
    EXPECT_EQ(session.stageWidth(), 320);
    EXPECT_EQ(session.stageHeight(), 240);
    session.runFrame();
    PixelSurface* surface = session.surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width(), 320);
    EXPECT_EQ(session.layer().presents(), 1);
    EXPECT_EQ(rowsUnlikeTheLayer(*surface, session.layer()), 0);

    // Frame 0 as the movie has it: its background, the cone and the scoop
    // above it (lifted by two pixels a frame from then on).
    EXPECT_EQ(pixelAt(*surface, 0, 0) & 0xFFFFFFu, 0xF6D8E3u);
    EXPECT_EQ(pixelAt(*surface, 160, 150) & 0xFFFFFFu, 0xD9A05Bu);
    EXPECT_EQ(pixelAt(*surface, 160, 86) & 0xFFFFFFu, 0xF2779Au);
    EXPECT_EQ(pixelAt(*surface, 160, 84) & 0xFFFFFFu, 0xF6D8E3u);
    session.runFrame();
    EXPECT_EQ(pixelAt(*surface, 160, 84) & 0xFFFFFFu, 0xF2779Au) << "the scoop rose";
    EXPECT_EQ(rowsUnlikeTheLayer(*surface, session.layer()), 0);

    session.resizeWindow(400, 300);
    session.runFrame();
    surface = session.surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width(), 400);
    EXPECT_EQ(surface->height(), 300);
    EXPECT_EQ(pixelAt(*surface, 399, 299) & 0xFFFFFFu, 0xF6D8E3u) << "repainted whole";
    EXPECT_EQ(pixelAt(*surface, 200, 180) & 0xFFFFFFu, 0xD9A05Bu) << "the unscaled stage centred";
    EXPECT_EQ(rowsUnlikeTheLayer(*surface, session.layer()), 0) << "the layer follows the new size";
}

// The whole repaint painted beside a frame: a corner left unpainted (as a
// dirty rectangle missed would leave it) shows in the frame and not in its
// whole repaint, which is otherwise the same frame; and the frame's own
// painting is put back, so the fault still shows in the frames after it,
// and is caught there too.
TEST(HostSessionTest, TheWholeRepaintBesideAFrameLeavesTheFramesOwnPaintingInPlace)
{
    HostSession session;
    ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
    session.runFrame();
    PixelSurface* surface = session.surface();
    ASSERT_NE(surface, nullptr);
    const SurfaceRect corner { 0, 12, 0, 12 };
    ASSERT_TRUE(surface->lock(&corner));
    surface->fillRect(corner, 0xFF00FF00u);
    surface->unlock();
    const EAGLLayer& layer = session.layer();
    for (int frame = 2; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        session.runFrame();
        const std::vector<uint32_t> painted = layer.presentedImage();
        ASSERT_EQ(painted.size(), size_t(320) * 240);
        EXPECT_EQ(painted[5 * 320 + 5] & 0xFFFFFFu, 0x00FF00u) << "the fault shows in the frame";
        std::vector<uint32_t> whole;
        ASSERT_TRUE(session.paintWholeBeside(whole)) << session.error();
        ASSERT_EQ(whole.size(), painted.size());
        size_t differing = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            differing += (whole[i] & 0xFFFFFFu) != (painted[i] & 0xFFFFFFu);
        EXPECT_EQ(whole[5 * 320 + 5] & 0xFFFFFFu, 0xF6D8E3u);
        EXPECT_EQ(differing, size_t(12) * 12) << "only the corner differs";
        EXPECT_TRUE(layer.presentedImage() == painted) << "the layer shows the frame's own painting again";
        EXPECT_EQ(pixelAt(*surface, 5, 5) & 0xFFFFFFu, 0x00FF00u);
        EXPECT_EQ(rowsUnlikeTheLayer(*surface, layer), 0);
    }
    EXPECT_EQ(pixelAt(*surface, 160, 82) & 0xFFFFFFu, 0xF2779Au) << "the scoop rose on";
}

// Frames nobody reads (those between the frames a run writes) are neither
// painted nor drawn onto the layer; the next frame read paints what they
// would have painted and shows what drawing every frame would have shown.
// One that paints nothing itself shows the last frame painted.
TEST(HostSessionTest, FramesNobodyReadsReachTheLayerWithTheNextFrameRead)
{
    HostSession session;
    ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
    session.runFrame();
    PixelSurface* surface = session.surface();
    ASSERT_NE(surface, nullptr);
    const EAGLLayer& layer = session.layer();
    const std::vector<uint32_t> first = layer.presentedImage();
    session.setFrameUnread(true);
    session.runFrame();
    session.runFrame();
    EXPECT_EQ(pixelAt(*surface, 160, 84) & 0xFFFFFFu, 0xF6D8E3u) << "the risen scoop is not painted";
    EXPECT_EQ(rowsUnlikeTheLayer(*surface, layer), 0) << "the surface holds the first frame";
    EXPECT_TRUE(layer.presentedImage() == first) << "the layer still shows the first frame";
    EXPECT_EQ(layer.presents(), 1);
    // Rendering suppressed, the frame read paints and presents nothing:
    // the layer shows the frames painted before it all the same.
    session.setFrameUnread(false);
    session.player()->setRenderSuppression(1);
    session.runFrame();
    EXPECT_EQ(rowsUnlikeTheLayer(*surface, layer), 0);
    EXPECT_EQ(layer.presents(), 2);
    session.player()->setRenderSuppression(0);
    session.runFrame();
    EXPECT_EQ(pixelAt(*surface, 160, 80) & 0xFFFFFFu, 0xF2779Au);
    EXPECT_EQ(rowsUnlikeTheLayer(*surface, layer), 0);
    EXPECT_EQ(layer.presents(), 3);
}

// Frames nobody reads between those read, over a movie changing in several
// places (a square sliding, one recoloured each frame, one shown and gone
// again between two frames read, one crossing the others, and one drawn
// through a cached surface with a drop shadow), then still: the unread
// frames paint nothing, and each frame read shows the same pixels as the
// run that paints every frame and as its own whole repaint, also when it
// changes nothing itself.
TEST(HostSessionTest, AFrameReadAfterUnreadOnesPaintsWhatTheyWouldHavePainted)
{
    std::string text = "movie version=10 size=320px,240px rate=30\nbackground #F6D8E3\n"
                       "shape 1 bounds=0,0,400,400\n  fill solid #F2779A\n  move 0 0 fill0=1\n"
                       "  edge 400 0\n  edge 0 400\n  edge -400 0\n  edge 0 -400\nend\n"
                       "shape 2 bounds=0,0,600,600\n  fill solid #3366CC\n  move 0 0 fill0=1\n"
                       "  edge 600 0\n  edge 0 600\n  edge -600 0\n  edge 0 -600\nend\n"
                       "place 1 id=1 at=10px,10px\nplace 2 id=2 at=30px,150px\nplace 4 id=1 at=150px,0px\n"
                       "place 5 id=2 at=250px,20px\nframe\n";
    // The movie's frames after kChanging (from 0, the first) change
    // nothing: a frame read there paints only what the unread ones before
    // it left.
    constexpr int kFrames = 12, kChanging = 8;
    for (int frame = 1; frame < kFrames; ++frame) {
        if (frame > kChanging) {
            text += "frame\n";
            continue;
        }
        const auto px = [](int value) { return std::to_string(value) + "px"; };
        text += "place 1 move at=" + px(10 + frame * 9) + ",10px\n";
        text += "place 2 move mult=" + std::to_string(1.0 - frame * 0.07) + ",1,1\n";
        if (frame % 4 == 2)
            text += "place 3 id=1 at=" + px(60 + frame * 10) + ",100px\n";
        if (frame % 4 == 3)
            text += "remove 3\n";
        text += "place 4 move at=150px," + px(frame * 17) + "\n";
        text += "place 5 move at=" + px(250 - frame * 5) + "," + px(20 + frame * 11) + "\n";
        text += "frame\n";
    }
    const std::vector<uint8_t> bytes = qmvwriter::compileDescription(text, {});
    const std::filesystem::path path
        = std::filesystem::temp_directory_path() / ("unread-frames-" + std::to_string(getpid()) + ".qmv");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The movie with every gap-th frame read (1: all of them): each frame
    // read as the layer shows it and painted whole beside it.
    struct Read {
        std::vector<uint32_t> shown, whole;
    };
    const auto play = [&](int gap) {
        std::vector<Read> frames(kFrames);
        HostSession session;
        EXPECT_TRUE(session.open(path.string(), nullptr)) << session.error();
        if (!session.player())
            return frames;
        for (int frame = 1; frame <= kFrames; ++frame) {
            SCOPED_TRACE(frame);
            const bool read = (frame - 1) % gap == 0;
            session.setFrameUnread(!read);
            session.runFrame();
            if (frame == 1) {
                SObject* root = timelineRoot(session.player());
                SObject* cached = root ? atDepth(root, 5) : nullptr;
                EXPECT_NE(cached, nullptr);
                if (cached) {
                    requestReason(cached, session.player(), RenderTarget::kCacheAsBitmap);
                    dropShadow(cached, session.player());
                }
            }
            if (!read) {
                EXPECT_EQ(rowsUnlikeTheLayer(*session.surface(), session.layer()), 0) << "nothing painted";
                continue;
            }
            frames[size_t(frame - 1)].shown = session.layer().presentedImage();
            // Only where some frame was left unread: the run painting every
            // frame is the plain reference.
            if (gap > 1) {
                EXPECT_TRUE(session.paintWholeBeside(frames[size_t(frame - 1)].whole)) << session.error();
            }
        }
        return frames;
    };
    const std::vector<Read> everyFrame = play(1);
    for (const int gap : { 2, 3, 5 }) {
        SCOPED_TRACE(gap);
        const std::vector<Read> frames = play(gap);
        for (int frame = 1 + gap; frame <= kFrames; frame += gap) {
            SCOPED_TRACE(frame);
            const Read& read = frames[size_t(frame - 1)];
            ASSERT_EQ(read.shown.size(), size_t(320) * 240);
            EXPECT_TRUE(read.shown == everyFrame[size_t(frame - 1)].shown) << "as painted every frame";
            EXPECT_TRUE(read.shown == read.whole) << "as painted whole";
            if (frame - gap < kChanging) {
                EXPECT_FALSE(read.shown == frames[size_t(frame - 1 - gap)].shown) << "the movie moved on";
            }
        }
    }
    std::filesystem::remove(path);
}

// Two squares crossing the stage far apart: each frame's two dirty places
// reach the layer as two bands of rows, each read back alone through GL
// (or, as the headless host presents, copied from the surface with no
// read-back), and the layer shows exactly the surface.
TEST(HostSessionTest, TwoPlacesChangingFarApartArePresentedAsTwoBands)
{
    std::string text = "movie version=10 size=320px,240px rate=30\nbackground #F6D8E3\n"
                       "shape 1 bounds=0,0,400,400\n  fill solid #F2779A\n  move 0 0 fill0=1\n"
                       "  edge 400 0\n  edge 0 400\n  edge -400 0\n  edge 0 -400\nend\n"
                       "place 1 id=1 at=20px,20px\nplace 2 id=1 at=20px,180px\nframe\n";
    for (int32_t frame = 1; frame < 8; ++frame) {
        const std::string x = std::to_string(20 + frame * 8);
        text += "place 1 move at=" + x + "px,20px\nplace 2 move at=" + x + "px,180px\nframe\n";
    }
    const std::vector<uint8_t> bytes = qmvwriter::compileDescription(text, {});
    const std::filesystem::path path
        = std::filesystem::temp_directory_path() / ("two-bands-" + std::to_string(getpid()) + ".qmv");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    for (const bool throughGL : { true, false }) {
        SCOPED_TRACE(throughGL ? "through GL" : "from the surface");
        HostSession session;
        ASSERT_TRUE(session.open(path.string(), nullptr)) << session.error();
        session.layer().presentsThroughGL = throughGL;
        session.runFrame();
        PixelSurface* surface = session.surface();
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(rowsUnlikeTheLayer(*surface, session.layer()), 0);
        for (int frame = 2; frame <= 4; ++frame) {
            SCOPED_TRACE(frame);
            GLCallRecorder calls;
            session.runFrame();
            EXPECT_EQ(calls.count(GLCall::glReadPixels), throughGL ? 2 : 0) << "a read-back a band";
            EXPECT_EQ(calls.count(GLCall::glTexSubImage2D), throughGL ? 2 : 0) << "an upload a band";
            EXPECT_EQ(rowsUnlikeTheLayer(*surface, session.layer()), 0);
            EXPECT_EQ(pixelAt(*surface, 20 + frame * 8 - 4, 190) & 0xFFFFFFu, 0xF2779Au)
                << "the lower square moved";
        }
    }
    std::filesystem::remove(path);
}

// On the GPU: a context that keeps no back buffer paints every frame whole
// already, and its whole repaint is the frame; one that keeps it (direct
// mode) cannot have it put back, and says so.
TEST(HostSessionTest, TheWholeRepaintBesideAFrameOnTheGPU)
{
    for (const char* mode : { "gpu", "direct" }) {
        SCOPED_TRACE(mode);
        CTAppDescriptor descriptor;
        descriptor.makeRoot("application").add("initialWindow").add("renderMode", mode);
        CTAppDescriptor::setActive(&descriptor);
        HostSession session;
        ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
        CTAppDescriptor::setActive(nullptr);
        session.runFrame();
        session.runFrame();
        const bool retained = DisplayContextEntry::get()->retainsBackBuffer(session.view().displayContext());
        EXPECT_EQ(retained, std::string(mode) == "direct");
        const std::vector<uint32_t> painted = session.layer().presentedImage();
        std::vector<uint32_t> whole;
        EXPECT_EQ(session.paintWholeBeside(whole), !retained) << session.error();
        if (retained) {
            EXPECT_NE(session.error().find("back buffer"), std::string::npos) << session.error();
        } else {
            EXPECT_TRUE(whole == painted);
            EXPECT_TRUE(session.layer().presentedImage() == painted);
        }
    }
}

// A descriptor asking for the GPU gets the GPU display context (render
// engine 3) where the host has a GL ES 2 context; without API 2 the player
// stays at the software level and the view in the software context on the
// player's API 1 context. Either way each frame is presented once.
TEST(HostSessionTest, ADescriptorAskingForTheGPUGetsTheGPUContextWhereAPI2Exists)
{
    const struct {
        const char* name;
        uint32_t refused;
        int32_t level;
        int32_t kind;
    } cases[] = {
        { "gpu", 0, 3, int32_t(DisplayContext::kGPU) },
        { "gpu without API 2", 1u << EAGLContext::kAPI2, 1, int32_t(DisplayContext::kSoftware) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTAppDescriptor descriptor;
        descriptor.makeRoot("application").add("initialWindow").add("renderMode", "gpu");
        CTAppDescriptor::setActive(&descriptor);
        EAGLContext::setRefusedAPIs(c.refused);
        HostSession session;
        ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
        CTAppDescriptor::setActive(nullptr);
        EAGLContext::setRefusedAPIs(0);
        EXPECT_EQ(session.player()->renderingLevel(), c.level);
        session.player()->mainDisplayList()->setBackgroundColor(0xF6D8E3, -1);
        session.runFrame();
        DisplayContext* context = session.view().displayContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(DisplayContextEntry::get()->getContextKind(context), c.kind);
        EXPECT_EQ(session.layer().presents(), 1);
        // The software surface is what the layer shows; the GPU frame is
        // compared with software in GPUModeFramesTest.cpp.
        if (c.kind == int32_t(DisplayContext::kSoftware)) {
            EXPECT_EQ(rowsUnlikeTheLayer(*session.surface(), session.layer()), 0);
        }
    }
}

// The view records the display surface's making and its mode in the
// collector's telemetry session, as it makes it at the first frame.
TEST(HostSessionTest, TheDisplaySurfacesMakingIsRecorded)
{
    struct Log final : VHgc::TelemetrySession {
        std::vector<std::string> events;
        bool isRecording() const override { return true; }
        uint64_t spanStartValue() override { return 0; }
        void emitSpan(const char* name, uint64_t, uint64_t) override { events.push_back(name); }
        void emitText(const char* name, const char* text) override
        {
            events.push_back(std::string(name) + " " + text);
        }
    } log;
    HostSession session;
    ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
    VHgc::TelemetrySession* previous = session.player()->gc()->telemetry();
    session.player()->gc()->setTelemetry(&log);
    session.runFrame();
    session.player()->gc()->setTelemetry(previous);
    ASSERT_NE(session.view().displayContext(), nullptr);
    std::vector<std::string> display;
    for (const std::string& event : log.events)
        if (event.rfind(".rend.display", 0) == 0)
            display.push_back(event);
    EXPECT_EQ(display, (std::vector<std::string> { ".rend.display.mode auto", ".rend.display.create" }));
}

// What asks for pixels before the first frame made the display context (a
// BitmapData of a document class's constructor) gets them from the client.
TEST(HostSessionTest, PixelSurfacesComeFromTheClientBeforeTheFirstDisplayContext)
{
    HostSession session;
    ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
    ASSERT_EQ(session.view().displayContext(), nullptr);
    std::unique_ptr<PixelSurface> surface(
        session.view().createPixelSurface(16, 8, int32_t(kSurface32Premultiplied), View::kClientSurface));
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->hasPixels());
    EXPECT_EQ(surface->width(), 16);
    EXPECT_EQ(surface->height(), 8);
    EXPECT_EQ(session.view().createPixelSurface(16, 8, int32_t(kSurface32Premultiplied), 0), nullptr)
        << "only surfaces the CPU may reach come from the client";
}

// The movie's folder is the application's bundle: its configuration files
// are the player's. The session's own files stay out of the shared /tmp.
TEST(HostSessionTest, TheConfigurationComesFromTheMoviesFolder)
{
    char pattern[] = "/tmp/vh-session-config-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    std::filesystem::copy_file(VH_DEMO_MOVIE, folder / "movie.qmv");
    std::ofstream(folder / "vhs.cfg") << "AssetCacheSize=50\n";
    {
        HostSession session;
        EXPECT_NE(CTFileManager::hostRoot().rfind("/tmp/", 0), 0u) << CTFileManager::hostRoot();
        ASSERT_TRUE(session.open((folder / "movie.qmv").string(), nullptr)) << session.error();
        EXPECT_EQ(session.player()->globals()->config().assetCacheSize, 50);
        VexaFileString scratch;
        CTFileManager files;
        ASSERT_TRUE(files.makeScratchFilePath(scratch));
        EXPECT_NE(scratch.utf8().rfind("/tmp/", 0), 0u) << scratch.utf8();
    }
    std::filesystem::remove_all(folder);
}

// The session makes the runtime's start-up contexts from the player's
// table before the movie loads: the runtime's own code at version 32, and
// the root "app:/" and the movie's name, application content, untrusted,
// its record marked as the application's root. The player is the
// application runtime's, which answers the binding's host questions (a
// movie with script has a binding), ran the movie at its content's API
// version and goes with the session.
TEST(HostSessionTest, TheRootMovieRunsUnderTheApplicationsRootContext)
{
    {
        HostSession session;
        ASSERT_TRUE(session.open(VH_SCRIPT_MOVIE, nullptr)) << session.error();
        ZarnRuntime& runtime = ZarnRuntime::getInstance();
        EXPECT_EQ(runtime.player(), session.player());
        QMVPlayer* application = QMVPlayer::instance(!runtime.debuggerMode());
        EXPECT_EQ(application, runtime.platformApplication()) << "a second request answers the first";
        EXPECT_EQ(application->debuggerMode(), runtime.debuggerMode());
        ASSERT_NE(runtime.vmCore(), nullptr);
        EXPECT_EQ(runtime.vmCore()->runtimeServices(), runtime.hostServices());
        EXPECT_EQ(session.player()->apiLevel(), contentApiVersion(session.player()->rootMovie()->version()));
        // The root content's folder is the application's directory, and
        // its initial window bears the descriptor's title (the default).
        EXPECT_EQ(runtime.contentDirectory(), std::filesystem::path(VH_SCRIPT_MOVIE).parent_path().string());
        ASSERT_NE(session.initialWindow(), nullptr);
        EXPECT_NE(session.initialWindow()->nativeWindow(), nullptr);
        EXPECT_EQ(session.initialWindow()->title(), u"TestApp");
    }
    EXPECT_FALSE(ZarnRuntime::exists());
    EXPECT_EQ(QMVPlayer::existing(), nullptr);
    HostSession session;
    ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
    SecurityContextTable& table = session.player()->securityTable();
    const SecurityContext* runtime = table.runtimeContext();
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime->qmvVersion(), 32);
    EXPECT_EQ(runtime->sandboxType(), 4);
    const SecurityContext* root = session.player()->rootMovie()->securityContext();
    ASSERT_EQ(root, table.rootContext());
    const std::string name = std::filesystem::path(VH_DEMO_MOVIE).filename().string();
    EXPECT_EQ(std::string(root->getUrl()), "app:/" + name);
    EXPECT_EQ(root->sandboxType(), 5);
    EXPECT_FALSE(root->isTrusted());
    EXPECT_TRUE(root->effectiveRecord()->isApplicationRoot());
}

TEST(HostSessionTest, TheBundlesDescriptorTitlesTheInitialWindow)
{
    const std::string bundle
        = std::filesystem::temp_directory_path().string() + "/vh-session-bundle-" + std::to_string(getpid());
    std::filesystem::remove_all(bundle);
    std::filesystem::copy(std::string(VH_SOURCE_ROOT) + "/platform/linux/tests/bundle", bundle,
        std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(VH_APPLICATION_MOVIE, bundle + "/application.qmv");
    {
        HostSession session;
        ASSERT_TRUE(session.readDescriptor(HostSession::descriptorBeside(bundle + "/application.qmv")))
            << session.error();
        ASSERT_TRUE(session.open(bundle + "/application.qmv", nullptr)) << session.error();
        ASSERT_NE(session.initialWindow(), nullptr);
        EXPECT_EQ(session.initialWindow()->title(), u"Application");
        EXPECT_EQ(ZarnRuntime::getInstance().contentDirectory(), bundle);
    }
    std::filesystem::remove_all(bundle);
}

TEST(HostSessionTest, AMissingOrBrokenMovieIsRefusedWithOneLine)
{
    for (const char* path : { "/nonexistent/movie.qmv", "/etc/hostname", "/tmp" }) {
        SCOPED_TRACE(path);
        HostSession session;
        EXPECT_FALSE(session.open(path, nullptr));
        EXPECT_FALSE(session.error().empty());
        EXPECT_EQ(session.error().find('\n'), std::string::npos);
    }
}

// The descriptor file the session reads before it makes the player: its
// "initialWindow" / "renderMode" picks the render engine and the view's
// display context; any other value, another case, or none at all (no
// file) gives the software engine. Direct mode reads "depthAndStencil".
TEST(HostSessionTest, TheDescriptorsRenderModeChoosesEngineAndContext)
{
    const std::string path = "/tmp/vh-host-descriptor-" + std::to_string(getpid()) + ".xml";
    const struct {
        const char* name;
        const char* window;
        int32_t engine;
        int32_t kind;
        bool depthAndStencil;
        bool depthAndStencilSet;
    } cases[] = {
        { "gpu", "<renderMode>gpu</renderMode>", 3, int32_t(DisplayContext::kGPU), false, false },
        { "direct", "<renderMode>direct</renderMode>", 4, int32_t(DisplayContext::kDirect), false, true },
        { "direct with depth and stencil",
            "<renderMode>direct</renderMode><depthAndStencil>true</depthAndStencil>", 4,
            int32_t(DisplayContext::kDirect), true, true },
        { "cpu", "<renderMode>cpu</renderMode>", 1, int32_t(DisplayContext::kSoftware), false, false },
        { "auto", "<renderMode>auto</renderMode>", 1, int32_t(DisplayContext::kSoftware), false, false },
        { "GPU", "<renderMode>GPU</renderMode>", 1, int32_t(DisplayContext::kSoftware), false, false },
        { "no render mode", "<content>demo.qmv</content>", 1, int32_t(DisplayContext::kSoftware), false,
            false },
        { "no descriptor", nullptr, 1, int32_t(DisplayContext::kSoftware), false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostSession session;
        if (c.window) {
            std::ofstream(path) << "<?xml version=\"1.0\"?>\n<application><initialWindow>" << c.window
                                << "</initialWindow></application>\n";
            ASSERT_TRUE(session.readDescriptor(path)) << session.error();
        }
        ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
        EXPECT_EQ(CTAppDescriptor::active() != nullptr, c.window != nullptr) << "active while the session is";
        EXPECT_EQ(session.player()->renderingLevel(), c.engine);
        session.runFrame();
        DisplayContext* context = session.view().displayContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(DisplayContextEntry::get()->getContextKind(context), c.kind);
        EXPECT_EQ(session.player()->depthAndStencil(), c.depthAndStencil);
        EXPECT_EQ(session.player()->depthAndStencilSet(), c.depthAndStencilSet);
        EXPECT_EQ(session.layer().presents(), 1);
        EXPECT_EQ(session.layer().presentedWidth(), 320);
    }
    EXPECT_EQ(CTAppDescriptor::active(), nullptr) << "no longer once the session ends";
    std::remove(path.c_str());
}

} // namespace
