// platform/linux/HostSession.cpp
#include "platform/linux/HostSession.h"

#include "media/stagevideo/CTStageVideoView.h"
#include "platform/api/extensions/host/NativeExtension.h"

#include "platform/linux/HostCamera.h"
#include "platform/linux/HostKeys.h"
#include "platform/linux/HostMicrophone.h"
#include "platform/linux/HostWebViews.h"
#include "player/core/VMBinding.h"
#include "text/engine/input/NativeTextView.h"
#include "text/engine/input/StageViewPan.h"

#include "media/library/MediaLibraryBackend.h"
#include "media/library/natives/InputMediaStreamObject.h"
#include "media/sound/SilentSoundMix.h"
#include "media/stream/netstream/NetStreamComponents.h"
#include "net/access/SecurityContext.h"
#include "net/access/url/FileReferenceManager.h"
#include "net/access/url/TransfersInFlight.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/NetConnectionNatives.h"
#include "platform/api/extensions/ExtensionState.h"
#include "platform/api/files/AsyncFileStream.h"
#include "platform/api/files/AsyncTaskRunner.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/CTUtilities.h"
#include "platform/ios/MainRunLoop.h"
#include "platform/ios/app/CTAppController.h"
#include "platform/ios/app/ZarnRuntime.h"
#include "platform/ios/audio/AudioEntryGate.h"
#include "platform/ios/audio/ClockedAudioSink.h"
#include "platform/ios/audio/SoundMixIOS.h"
#include "platform/ios/descriptor/BundleInfo.h"
#include "platform/ios/descriptor/CTAppDescriptorReader.h"
#include "platform/ios/descriptor/UITextTable.h"
#include "platform/ios/gameinput/CTGameInput.h"
#include "platform/ios/gameinput/GameController.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/CTStagePlatforms.h"
#include "platform/ios/player/CTWindow.h"
#include "platform/ios/player/DebuggerAlerts.h"
#include "platform/ios/sensors/LocationManager.h"
#include "platform/ios/sensors/MainQueue.h"
#include "platform/ios/sensors/MediaAuthorization.h"
#include "platform/ios/sensors/MotionManager.h"
#include "platform/linux/HostAudioDevice.h"
#include "platform/linux/HostHooks.h"
#include "platform/linux/HostMediaLibrary.h"
#include "platform/linux/HostPushService.h"
#include "platform/linux/HostViewClient.h"
#include "platform/linux/HostWindow.h"
#include "platform/linux/MessageBoxOverlay.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/ScreenCompositor.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/NativeOverlays.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/input/IMEClient.h"
#include "player/input/MouseState.h"
#include "player/input/TouchInput.h"
#include "player/input/View.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/UncompiledCodeNotice.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/surfaces/DisplayContext.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/platform/WallClock.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Why the root content is no movie the player plays, for its one line:
// what the intake said of content it could not make a movie of, else what
// the movie's status says, else that its bytes are of no kind it reads.
std::string refusalOf(const ScriptPlayer* movie, bool loaded)
{
    if (!loaded || !movie)
        return "the file cannot be read";
    if (!movie->contentRefusal().empty())
        return movie->contentRefusal();
    switch (movie->status()) {
    case ScriptPlayer::kStreamInvalid:
        return "its header is not a movie's";
    case ScriptPlayer::kStreamDecompressionFailed:
        return "its compressed body cannot be inflated";
    case ScriptPlayer::kStreamOutOfMemory:
        return "it needs more memory than the player may take";
    case ScriptPlayer::kStreamRefused:
        return "it came as a download";
    default:
        return "its first bytes are neither a movie's nor an image's";
    }
}

// A movie without a stage size still gets a window.
constexpr int32_t kDefaultWidth = 550;
constexpr int32_t kDefaultHeight = 400;

// How long, in wall time all told, a headless run waits for one URL transfer
// to end before the frame that follows its start: ample for a file or a
// peer on this machine, and for a name that does not resolve.
constexpr std::chrono::milliseconds kTransferBudget { 5000 };

// How long, in wall time all told, a headless frame waits for the streams'
// feeders and decoders before it mixes its sound: many passes of a feeder
// on a loaded machine; a decoder that never catches up is waited for once
// and then only briefly.
constexpr std::chrono::milliseconds kStreamDecodingBudget { 1000 };
// And for what the streams' connections read from their servers: a loaded
// machine's slow reads, while a server that sends nothing more is met by
// a short quiet wait, not by this budget.
constexpr std::chrono::milliseconds kStreamIntakeBudget { 1000 };
// The servers' answers to the commands sent (connect, createStream, calls
// with a responder): a round trip on a loaded machine, not a stream.
constexpr std::chrono::milliseconds kCommandAnswerBudget { 1000 };
// The image decodes asked for so far, and the loads (encodes) of the picked
// pictures' streams: many of them on a loaded machine. One that never ends
// is waited for once; later frames only look until the work has caught up.
constexpr std::chrono::milliseconds kDecodeBudget { 2000 };
constexpr std::chrono::milliseconds kMediaReadBudget { 2000 };
// A FileStream's thread reads or writes a few pieces ahead of the player.
constexpr std::chrono::milliseconds kFileStreamBudget { 2000 };

// The whole repaint copies the stage's pixels, megabytes, several times a
// frame. A vector's copy and std::copy move them as memmove does, which the
// address sanitizer's build runs in a byte loop of its own, five times
// slower than the C library's memcpy that the same build calls.
void copyBytes(std::vector<uint8_t>& to, const uint8_t* from, size_t size)
{
    to.resize(size);
    if (size)
        std::memcpy(to.data(), from, size);
}

void copyImage(std::vector<uint32_t>& to, const std::vector<uint32_t>& from)
{
    to.resize(from.size());
    if (!from.empty())
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
}

} // namespace

HostSession::HostSession(const std::string& dataFolder)
{
    // A session's main run loop starts empty: nothing of an earlier one
    // fires into it.
    MainRunLoop::main().reset();
    makeHostRoot(dataFolder);
    // The runtime's collector (and the heap under it) for the session.
    ZarnRuntime::getInstance();
    installHostHooks();
    // The extensions' objects are the session's: what they were told goes with them.
    extensions::resetExtensionState();
    startTaskRunner();
    // Every session's device starts upright.
    MainStagePlatform::setDeviceOrientation("default");
    // The player's message boxes are printed and show in the window's
    // screen from then on.
    CTPlayer::setMessageBoxShower([this](const CTPlayer::MessageBox& box) {
        std::fprintf(stderr, "message box: %s: %s [%s] [%s]\n", box.title.c_str(), box.text.c_str(),
            box.cancelButton.c_str(), box.otherButton.c_str());
        m_messageBoxShown = true;
    });
}

void HostSession::makeHostRoot(const std::string& dataFolder)
{
    // A data folder given keeps the device's documents and saves after the
    // run. Without one the player's documents and caches live in a root of
    // their own, removed with the session (under the device's root, not the
    // shared /tmp).
    if (!dataFolder.empty()) {
        CTFileManager::setHostRoot(dataFolder.c_str());
        return;
    }
    m_hostRoot = CTFileManager::makeSessionRoot();
    if (!m_hostRoot.empty())
        CTFileManager::setHostRoot(m_hostRoot.c_str());
}

void HostSession::startTaskRunner()
{
    // Image decodes run on its thread; runFrame completes them.
    m_tasks = std::make_unique<AsyncTaskRunner>();
    AsyncTaskRunner::install(m_tasks.get());
}

HostSession::~HostSession()
{
    m_touches.setView(nullptr);
    CTPlayer::setMessageBoxShower(nullptr);
    if (m_answersAlerts)
        DebuggerAlerts::setAnswerer(nullptr);
    // The delegate's later opens no longer reach this session's trace.
    if (CTAppController* delegate = CTAppController::shared();
        delegate && m_launchEvents && delegate->launchEventSink() == m_launchEvents.get())
        delegate->setLaunchEventSink(nullptr, 0);
    // The controller's calls into the session end with it (the delegate,
    // which owns the controller, may have gone first).
    if (CTAppController* delegate = CTAppController::shared()) {
        if (&delegate->controller() == m_controller)
            m_controller->setHost({});
        if (delegate->controller().view() == m_standaloneView.get())
            delegate->controller().setView(nullptr);
    }
    // The display timer stops before the player goes.
    if (m_stageView) {
        m_stageView->stopAnimation();
        m_stageView->setPlayer(nullptr);
    }
    MainRunLoop::main().reset();
    StageViewPan::shared().setScroller(nullptr);
    StageViewPan::shared().setWebViewScrolledSink(nullptr);
    m_initialWindow.reset();
    m_window.reset();
    std::lock_guard gate(audioEntryGate());
    // The runner ends first: what it completes still finds the player.
    AsyncTaskRunner::install(nullptr);
    if (m_player) {
        enterPlayer(m_player, [&] { m_tasks->stop(); });
    }
    m_tasks.reset();
    if (m_ownDescriptor && CTAppDescriptor::active() == &m_descriptor)
        CTAppDescriptor::setActive(nullptr);
    // The process's own descriptor forgets how this run was opened; one a
    // caller made active is the caller's.
    if (m_launchWritten && !CTAppDescriptor::active()) {
        CTAppDescriptor& process = CTAppDescriptor::activeDescriptor();
        process.setArgs(std::nullopt);
        process.setUrlToOpen(std::nullopt);
        process.setSourceApp(std::nullopt);
        process.setAnnotation(std::nullopt);
    }
    // The player's native text views go with it: typing finds none.
    NativeTextView::abandonFirstResponder();
    // The runtime's teardown: the platform application and its player
    // first, the collector once the sound output is gone.
    if (m_player) {
        m_player->setLaunchEvents(nullptr);
        m_player->setKeyStateQuery(nullptr);
    }
    ZarnRuntime::getInstance().releasePlatformApplication();
    m_player = nullptr;
    // The mixer outlives the session; its device goes with the sink.
    processSoundMix().destroy();
    setAudioOutputSink(nullptr);
    m_audioDevice.reset();
    m_clockedAudio.reset();
    ZarnRuntime::runRuntimeTeardownOnce();
    // The interface texts were the bundle's: the next session reads its own.
    releaseUITextTable();
    // The process's last player is gone: so is its extension table.
    extensions::releaseExtensionTable();
    CTFileManager::setBundlePath(nullptr);
    if (!m_hostRoot.empty()) {
        CTFileManager::setHostRoot(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_hostRoot, ignored);
    }
}

bool HostSession::readDescriptor(const std::string& path)
{
    if (!descriptorreader::readFile(path, m_descriptor, m_error))
        return false;
    m_ownDescriptor = true;
    return true;
}

std::string HostSession::descriptorBeside(const std::string& moviePath)
{
    if (std::string packaged = bundleinfo::descriptorPath(moviePath); !packaged.empty())
        return packaged;
    return (std::filesystem::path(moviePath).parent_path() / "application.xml").string();
}

bool HostSession::open(const std::string& path, HostWindow* window)
{
    // The player's GL context is made on the window's display, so that the
    // stage layer can show in the window.
    if (window)
        EAGLContext::setHostDisplay(window->x11Display());
    m_headless = window == nullptr;
    // Headless, the stand-in cameras deliver their frames by the virtual
    // clock too, and the connections' receive threads mark their waits for
    // the server's bytes, which each frame waits on.
    if (m_headless) {
        useVirtualCameraClock();
        useVirtualMicrophoneClock();
        NetConnectionIO::setIntakeWatched(true);
    }
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    if (failure || !std::filesystem::is_regular_file(absolute, failure)) {
        m_error = "no movie file at " + path;
        return false;
    }
    // The bundle's settings: its Info.plist, keys it lacks from the
    // descriptor. The player reads its render mode and the rest from the
    // active descriptor as it is made.
    bool hasInfoList = false;
    // A bundle carries its descriptor in its own place: read when none was
    // given, as the device reads it.
    if (!m_ownDescriptor) {
        const std::filesystem::path packaged
            = absolute.parent_path() / "META-INF" / "ZARN" / "application.xml";
        if (std::filesystem::is_regular_file(packaged, failure) && !readDescriptor(packaged.string()))
            return false;
    }
    if (!bundleinfo::readBundle(absolute.string(), m_descriptor, hasInfoList, m_error))
        return false;
    m_ownDescriptor = m_ownDescriptor || hasInfoList;
    if (m_ownDescriptor)
        CTAppDescriptor::setActive(&m_descriptor);
    // The movie's folder is the application's bundle: the player's
    // configuration files are read from it.
    CTFileManager::setBundlePath(absolute.parent_path().c_str());
    // How the application was opened, before the VM is entered: the
    // launch's invoke event carries it.
    m_launchWritten = m_launchArguments || m_launchUrl;
    if (m_launchArguments)
        CTAppDescriptor::activeDescriptor().setArgs(m_launchArguments);
    // The system hands the URL to the application's delegate; a session
    // run without one (a test's) keeps it for the launch itself.
    if (m_launchUrl) {
        if (CTAppController* delegate = CTAppController::shared())
            delegate->openURL(*m_launchUrl, m_launchSourceApp, std::nullopt);
        else
            keepLaunchURL(CTAppDescriptor::activeDescriptor(), *m_launchUrl, m_launchSourceApp, std::nullopt);
    }
    // The application runtime makes the platform application and its
    // player; the session's end tears it down.
    ZarnRuntime& runtime = ZarnRuntime::getInstance();
    if (runtime.launch(CTFileManager::hostRoot(), absolute.parent_path().string(), m_remoteDebugging))
        m_player = runtime.player();
    runtime.setExitHandler([this](int32_t) { m_ended = true; });
    if (!m_player) {
        m_error = "the player could not be made";
        return false;
    }
    // The application's identity: the descriptor's id; no publisher here.
    runtime.setApplicationIdentity(CTAppDescriptor::activeDescriptor().appID(), "");
    m_player->setTestClock(&m_clock);
    m_keysDown.clear();
    m_player->setKeyStateQuery([this](int32_t keyCode) { return m_keysDown.count(keyCode) != 0; });
    // The player tells of the launch's end once the root's first frame is
    // placed; the session dispatches its events at the end of that frame's
    // turn, once the delegate has also entered the VM (the host starts the
    // root content before the delegate runs, where the device starts it
    // from the delegate's VM entry, so a root placed while the movie opens
    // launches in the first frame, after the content's own start-up).
    m_player->setLaunchEvents([this] { m_rootPlaced = true; });
    // The window shows the launch picture until the stage has loaded.
    const CTAppDescriptor& launching = CTAppDescriptor::activeDescriptor();
    m_launchScreen = std::make_unique<hostlaunch::LaunchScreen>(launching, absolute.parent_path().string());
    m_launchScreen->controller().loadView(launching.hasDefaultOrientation(), launching.wantsLandscape());
    m_launchScreen->decode(m_player);
    if (window) {
        m_audioDevice = std::make_unique<HostAudioDevice>();
        setAudioOutputSink(m_audioDevice.get());
    } else {
        m_clockedAudio = std::make_unique<ClockedAudioSink>();
        m_clockedAudio->advanceTo(m_clock.now());
        setAudioOutputSink(m_clockedAudio.get());
    }
    // The device's game controllers: the player's pass announces them.
    // Only this player gets them: controllers and their observers live on
    // the main thread, and a worker sees no devices.
    m_player->setGameInput(std::make_unique<CTGameInput>(m_player->apiLevel(), m_player));
    m_player->setUncompiledCodeNotice(&showUncompiledCodeNotice);
    // The player's window, in the application's content window; its close
    // ends the application.
    m_window = std::make_unique<CTWindow>(m_player);
    if (CTAppController* delegate = CTAppController::shared())
        m_window->retainHostWindow(&delegate->window());
    m_window->setCloseCallback([](CTWindow&) { ZarnRuntime::getInstance().onInitialWindowClosed(false); });
    // The launch's NativeWindow is bound to it: made before content runs,
    // or when content first asks for a window.
    m_initialWindow = std::make_unique<CTInitialWindow>(*m_window);
    // The touches are in the screen's points, and the stage's
    // text fields size their fonts, at the scale the application is shown.
    m_touches.setScreenScale(CTUtilities::scale());
    StageViewPan::shared().setScreenScale(CTUtilities::scale());
    StageViewPan::shared().setPanningEnabled(
        CTAppDescriptor::activeDescriptor().softKeyboardBehavior() != "none");
    // The stage above the keyboard moves as the stage view's controller
    // moves it.
    if (CTAppController::shared())
        StageViewPan::shared().setScroller([](const NativeRect& rect, const NativeRect& viewRect) {
            CTAppController* shared = CTAppController::shared();
            CTStageViewController* controller = shared ? shared->controller().stageViewController() : nullptr;
            if (!controller)
                return 0.0;
            controller->setViewHeight(StageViewPan::shared().bounds().height);
            controller->scrollRectIntoView({ rect.x, rect.y, rect.width, rect.height },
                { viewRect.x, viewRect.y, viewRect.width, viewRect.height });
            return controller->translationY();
        });
    if (CTAppController::shared())
        StageViewPan::shared().setWebViewScrolledSink([](bool scrolled) {
            CTAppController* shared = CTAppController::shared();
            if (CTStageViewController* controller
                = shared ? shared->controller().stageViewController() : nullptr)
                controller->setStageWebViewScrolled(scrolled);
        });
    // The client is in place before the movie runs its first frame, so that
    // what script makes there (a BitmapData in a document class's
    // constructor) gets its memory surfaces; it takes the stage's size once
    // the header is read.
    auto client = std::make_unique<HostViewClient>(
        kDefaultWidth, kDefaultHeight, m_player, window ? window->x11Window() : 0);
    m_client = client.get();
    view().setClient(std::move(client));
    // The stage view, its display timer running, is laid out once the
    // stage's size is known; until then it answers the header's size.
    // It is the root view controller's view; the stage view fills it.
    CTAppController* delegate = CTAppController::shared();
    if (!delegate)
        m_ownController = std::make_unique<CTStandaloneViewController>();
    CTStandaloneViewController& root = delegate ? delegate->controller() : *m_ownController;
    m_standaloneView = std::make_unique<CTStandaloneView>(CTStandaloneView::Rect(), root);
    root.setView(m_standaloneView.get());
    m_stageView = &m_standaloneView->stageView();
    m_stageView->setHeaderSizeSource([this](double& width, double& height) {
        if (ScriptPlayer* movie = m_player->rootMovie(); movie && movie->headerParsed()) {
            width = movie->stageWidth();
            height = movie->stageHeight();
        }
    });
    m_player->mainDisplayList()->setPlatformView(m_stageView);
    m_player->setStageView(m_stageView);
    m_stageView->setPlayer(m_player);
    CTTouchInfo::restartIds();
    m_touches.setView(m_stageView);
    // The runtime starts the root content: the movie named on the command
    // line, in its bundle. Content newer than the descriptor allows raises
    // its error in the root toplevel and the stage stays empty.
    const ZarnRuntime::RootContent started = runtime.startRootContent(CTAppDescriptor::activeDescriptor(),
        absolute.string(), hostlaunch::registerBundleExtensions(m_player));
    m_contentRefused = started == ZarnRuntime::RootContent::Refused;
    if (m_contentRefused) {
        showStage(kDefaultWidth, kDefaultHeight);
        return true;
    }
    const bool loaded = started == ZarnRuntime::RootContent::Loaded;
    ScriptPlayer* movie = m_player->rootMovie();
    // The whole file is in. A movie's container header with no frame
    // complete after it (the movie's own header, or a frame count below 0)
    // is a movie cut short.
    const bool isMovie = loaded && movie && movie->status() == 0 && movie->declaredLength() > 0;
    if (isMovie && (!movie->headerParsed() || movie->framesLoaded() < 0)) {
        m_error = path + " ends before its first frame";
        return false;
    }
    if (!isMovie || !movie->headerParsed()) {
        m_error = path + " is not a movie this player can read: " + refusalOf(movie, loaded);
        return false;
    }
    // The stage is drawn into surfaces of its size: one the movie's own
    // version could not have as a bitmap is refused before any is made.
    const int32_t width = movie->stageWidth() > 0 ? movie->stageWidth() : kDefaultWidth;
    const int32_t height = movie->stageHeight() > 0 ? movie->stageHeight() : kDefaultHeight;
    if (!CorePlayer::isBitmapSizeAllowed(width, height, movie->version())) {
        m_error = path + " declares a stage of " + std::to_string(width) + "x" + std::to_string(height)
            + " pixels, more than a bitmap may have";
        return false;
    }
    showStage(width, height);
    return true;
}

void HostSession::showStage(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    m_client->setStageSize(m_width, m_height);
    layOutStageView();
    attachController();
    m_windowLandscape = m_width >= m_height;
    // The aspect ratio the application asks for in its descriptor.
    const CTAppDescriptor* descriptor = CTAppDescriptor::active();
    const CTAppDescriptor::Element* root = descriptor ? descriptor->root() : nullptr;
    const CTAppDescriptor::Element* initial = root ? root->child("initialWindow") : nullptr;
    const CTAppDescriptor::Element* aspect = initial ? initial->child("aspectRatio") : nullptr;
    view().aspectRatio = View::aspectRatioNamed(aspect ? aspect->text.c_str() : nullptr);
}

View& HostSession::view() const
{
    return m_player->mainDisplayList()->view();
}

void HostSession::awaitDebuggerHost()
{
    PlayerDebugger& debugger = m_player->debugger();
    if (!debugger.isFrameEndPending())
        return;
    const auto deadline = std::chrono::steady_clock::now() + kDebuggerHostBudget;
    enterPlayer(m_player, [&] {
        while (debugger.poll() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

void HostSession::runFrame()
{
    // Whole milliseconds on the clock, rounded up from the exact time of
    // the frame: the player rounds its frame grid to milliseconds, and a
    // clock rounded down would land just short of every other frame.
    // The first tick shows frame 0, which the movie reached as it loaded.
    const double interval = m_player->frameInterval();
    if (m_ticks++ > 0)
        m_playedTime += interval >= 1 && interval <= 60000 ? interval : 1000.0 / 12;
    const double target = std::ceil(m_playedTime);
    m_clock.advance(int32_t(target - m_clockTime));
    m_clockTime = target;
    // A stream's sound that starts before this frame's mix starts now,
    // not in the span the mix plays up to now.
    if (m_clockedAudio) {
        std::lock_guard gate(audioEntryGate());
        m_clockedAudio->noteClock(m_clock.now());
    }
    // The shell's one-shot timers (rotation notices, a fatal alert's exit).
    CTUtilities::runDueTimers();
    // Headless, the streams' threads are waited for however slowly the
    // machine ran them, in their order: the servers' answers owed to the
    // commands sent (a slow one would move the frame a stream starts on),
    // the media their connections took in by the frame's end, and the sound
    // due by now decoded by their feeders and decoders (the mix below would
    // play silence in its place).
    if (m_headless) {
        const auto deadline = std::chrono::steady_clock::now() + kCommandAnswerBudget;
        for (NetConnection* s = netconnectionnatives::firstSession(*m_player); s; s = s->nextSession())
            s->settleAnswers(deadline);
        NetStreamComponents::settleIntake(*m_player, kStreamIntakeBudget, int32_t(std::ceil(interval)));
        NetStreamComponents::settleDecoding(*m_player, kStreamDecodingBudget);
    }
    // What the device played up to now was mixed between the ticks.
    playAudio();
    std::lock_guard gate(audioEntryGate());
    // Decodes that ended since the last frame tell their loaders now.
    // Headless, on the virtual clock, every decode asked for so far has
    // ended (within its budget): the frames come out the same however fast
    // the machine is.
    if (m_headless) {
        const auto now = std::chrono::steady_clock::now();
        m_decodesStalled = !m_tasks->waitUntilRun(m_decodesStalled ? now : now + kDecodeBudget);
        // And every camera frame due by now has arrived.
        advanceHostCameras(int64_t(m_clockTime));
        advanceHostMicrophones(int64_t(m_clockTime));
        // And the File operations on the player's shared runner and the
        // database connections' runners, which the player's message pass
        // of this frame then delivers.
        AsyncTaskRunner::waitUntilRunOf(m_player);
        // And the asynchronous file streams' threads have done what they
        // can before the player's next step (read ahead, written, ended).
        tvmplus::AsyncFileStream::settleAll(*m_player, kFileStreamBudget);
        // And the picked pictures' streams have loaded, each with its next
        // step posted, which the message pass of this frame delivers: the
        // frame a picture shows in does not hang on the worker's pace.
        tvmplus::InputMediaStreamReader::settleAll(*m_player, kMediaReadBudget);
        // So have the URL transfers asked for so far (within their budget:
        // a peer that never answers is met by the content's own timeout).
        urltransfers::settle(kTransferBudget);
        // And the file references' load and save threads their next chunk.
        if (FileReferenceManager* files = m_player->fileReferenceManagerIfAny())
            files->settleTransfers(kTransferBudget);
        // And a debugger host's answer to the last frame's end (within a
        // budget: a host that never answers is left behind).
        awaitDebuggerHost();
    }
    enterPlayer(m_player, [&] { m_tasks->runCompletions(); });
    // The touches of this frame happen at its time.
    m_touches.setTime(m_clockTime / 1000);
    runScriptedInput(m_ticks);
    // The application ended: nothing of this frame runs on.
    if (m_ended)
        return;
    // The services' callbacks, posted since the last frame.
    MainQueue::shared().drain();
    followActivity();
    // What changed between the frames (a state the view was told of, a
    // rectangle set) is laid out before this one paints.
    followFullScreenSource();
    if (m_wholeRepaint)
        if (DisplayList* list = m_player->mainDisplayList())
            list->invalidateAll();
    // A turn of the main run loop, a screen refresh: what other threads
    // posted, the delegate's calls and timers, then the stage view's
    // display timer, whose tick runs while the movie plays.
    MainRunLoop::main().runTurn(m_clockTime);
    // The web views' loads, their events entering the player.
    pumpStageWebViews();
    followFullScreenSource();
    followStageMatrix();
    if (m_stoppedAt == 0 && m_player->abortFlag())
        m_stoppedAt = m_ticks;
    // The first tick with the stage view: the stage has loaded and the
    // launch picture goes.
    if (m_ticks == 1)
        m_launchScreen->controller().stageLoaded();
    // The root placed, in this turn or before the delegate entered the
    // VM: the launch completes now.
    if (m_rootPlaced && delegateEnteredVM())
        launchComplete();
    // A frame read after unread ones that changed nothing painted nothing
    // of what they left, nor presented: the layer would show an earlier
    // frame than every frame painted shows.
    EAGLLayer& shown = layer();
    DisplayList* list = m_player->mainDisplayList();
    if (list && !list->framesUnread && list->holdsUnpaintedRects() && !m_player->renderSuppression()) {
        enterPlayer(m_player, [&] {
            if (!view().ensureDisplay(true))
                return;
            view().present();
            shown.presentSkipped = false;
        });
    }
    if (!shown.presentsUnread && shown.presentSkipped) {
        shown.presentSkipped = false;
        enterPlayer(m_player, [&] { view().present(); });
    }
}

void HostSession::setFrameUnread(bool unread)
{
    layer().presentsUnread = unread && m_headless;
    if (DisplayList* list = m_player ? m_player->mainDisplayList() : nullptr)
        list->framesUnread = unread && m_headless;
}

bool HostSession::paintWholeBeside(std::vector<uint32_t>& image)
{
    const EAGLLayer& shown = layer();
    DisplayList* list = m_player ? m_player->mainDisplayList() : nullptr;
    const DisplayContextEntry* entry = DisplayContextEntry::get();
    DisplayContext* context = list ? list->view().displayContext() : nullptr;
    PixelSurface* surface = context && entry ? entry->getRootSurface(context) : nullptr;
    // What the frame's own render would have skipped, the whole paint
    // skips too: the layer shows what it last presented.
    if (!surface || !surface->hasPixels() || m_player->renderSuppression() || entry->isBlocked(context)
        || !m_client->canDraw()) {
        copyImage(image, shown.presentedImage());
        return true;
    }
    // A context that keeps no back buffer paints every frame whole
    // already; one that keeps it on the GPU cannot be put back.
    const bool retained = entry->retainsBackBuffer(context);
    if (retained && entry->getContextKind(context) != DisplayContext::kSoftware) {
        m_error = "the whole repaint beside the frames needs software rendering or a display context "
                  "that keeps no back buffer";
        return false;
    }
    std::lock_guard gate(audioEntryGate());
    bool painted = true;
    enterPlayer(m_player, [&] {
        View& view = list->view();
        RenderTarget& root = *list->rootTarget();
        // Changes not painted yet are calculated now and stay pending for
        // the next frame, as the rectangles they make, with those frames
        // nobody read left.
        list->calculate();
        list->restoreUnpaintedRects();
        std::vector<SRECT> pending;
        for (int32_t i = 0; i < root.dirtyCount(); ++i)
            pending.push_back(root.dirtyRect(i));
        const SurfaceRect all { 0, surface->width(), 0, surface->height() };
        // Kept from frame to frame: a fresh buffer of the stage's size
        // each time costs more than the copy.
        std::vector<uint8_t>& kept = m_keptPixels;
        if (retained) {
            if (!surface->lock(&all)) {
                painted = false;
                return;
            }
            const uint8_t* pixels = surface->getPixels();
            copyBytes(kept, pixels, surface->byteSize());
            // Nothing changed: the screen's texture keeps its rows.
            surface->unlock(1);
        }
        list->invalidateAll();
        // Read now, whatever the run's frames are.
        const bool unread = list->framesUnread;
        list->framesUnread = false;
        view.ensureDisplay(true);
        list->framesUnread = unread;
        view.present();
        copyImage(image, shown.presentedImage());
        // The view took a surface of another size meanwhile (its window
        // changed and the frame painted nothing since): the frame's own
        // pixels went with the old one, and the whole paint stands.
        if (view.displayContext() != context || entry->getRootSurface(context) != surface)
            return;
        root.clearDirty();
        for (const SRECT& rect : pending)
            root.invalidateRect(rect, false);
        if (!retained || !surface->lock(&all))
            return;
        // The frame's own pixels, on the surface and on the screen: only
        // the rows the whole paint changed, none where the frame painted
        // all it had to (the screen then shows the frame already).
        const size_t stride = kept.size() / size_t(surface->height());
        const uint8_t* pixels = surface->getPixels();
        int32_t first = 0, last = surface->height();
        while (first < last
            && std::equal(pixels + first * stride, pixels + (first + 1) * stride,
                kept.begin() + ptrdiff_t(first * stride)))
            ++first;
        while (last > first
            && std::equal(pixels + (last - 1) * stride, pixels + last * stride,
                kept.begin() + ptrdiff_t((last - 1) * stride)))
            --last;
        surface->unlock(1);
        if (first == last)
            return;
        const SurfaceRect rows { 0, surface->width(), first, last };
        if (surface->lock(&rows)) {
            std::memcpy(surface->getPixels() + first * stride, kept.data() + first * stride,
                size_t(last - first) * stride);
            surface->unlock();
        }
        view.present();
    });
    if (!painted)
        copyImage(image, shown.presentedImage());
    return true;
}

void HostSession::followStageMatrix()
{
    // The native views over the stage keep to it as its matrix changes:
    // the first render places a stage made before the view was laid out,
    // and a change of scale moves it without a "resize" for content.
    DisplayList* list = m_player->mainDisplayList();
    if (!list)
        return;
    MATRIX matrix;
    list->getViewMatrix(&matrix);
    if (matrix == m_overlayMatrix)
        return;
    m_overlayMatrix = matrix;
    refreshOverlays();
}

void HostSession::refreshOverlays()
{
    CorePlayer::VMBinding* binding = m_player->vmBinding();
    auto* core = binding ? dynamic_cast<tvmplus::PlayerTvmCore*>(binding->vmCore()) : nullptr;
    if (core && core->stage())
        enterPlayer(m_player, [&] { tvmplus::refreshNativeOverlays(core->stage()); });
    // The web views too: one made before the stage was first laid out (by
    // a document class's constructor) would keep the place it had then.
    enterPlayer(m_player, [] { refreshStageWebViews(); });
}

bool HostSession::writeScreenPng(const std::string& path) const
{
    const EAGLLayer& shown = layer();
    int32_t width = shown.presentedWidth() > 0 ? shown.presentedWidth() : m_width;
    int32_t height = shown.presentedHeight() > 0 ? shown.presentedHeight() : m_height;
    // The layer fills the root view. In full screen with a source rectangle
    // it holds the source alone, at its own size, and the root view fitted
    // to the source's aspect scales it up within the whole client.
    ScreenCompositor::Frame stageFrame { 0, 0, shown.presentedWidth(), shown.presentedHeight() };
    if (stageFitted()) {
        const SRECT client = m_client->windowClientRect();
        width = client.xmax - client.xmin;
        height = client.ymax - client.ymin;
        const CTStandaloneView::Rect& root = m_standaloneView->frame();
        stageFrame = { int32_t(std::lround(root.x)), int32_t(std::lround(root.y)),
            int32_t(std::lround(root.width)), int32_t(std::lround(root.height)) };
    }
    // The window's background is black.
    ScreenCompositor screen(width, height, 0xFF000000u);
    const std::vector<uint32_t>& stage = shown.presentedImage();
    const double scale = StageViewPan::shared().screenScale();
    // The device player's video views lie behind the stage, each showing
    // its player's picture of now at its frame (points at the screen's
    // scale); the stage is transparent where they show.
    if (DisplayList* list = m_player->mainDisplayList())
        for (const CTVideoView* video : CTStageVideoView::videoViewsOf(&list->view())) {
            if (video->hidden || !video->player)
                continue;
            const std::shared_ptr<const DeviceVideoPlayer::Picture> picture = video->player->currentPicture();
            const ScreenCompositor::Frame frame { int32_t(std::lround(video->frame.x * scale)),
                int32_t(std::lround(video->frame.y * scale)),
                int32_t(std::lround(video->frame.width * scale)),
                int32_t(std::lround(video->frame.height * scale)) };
            if (picture)
                screen.drawImageView({ picture->pixels.data(), picture->width, picture->height }, frame, 0);
        }
    if (!stage.empty())
        screen.drawStageLayer({ stage.data(), shown.presentedWidth(), shown.presentedHeight() }, stageFrame);
    // The native text views over the stage, oldest below, each drawn into a
    // picture of its frame (points at the screen's scale): a secure view's
    // text shows only as bullets.
    for (NativeTextView* native : NativeTextView::views()) {
        if (!native->superview || native->hidden)
            continue;
        const ScreenCompositor::Frame frame { int32_t(std::lround(native->frame.x * scale)),
            int32_t(std::lround(native->frame.y * scale)), int32_t(std::lround(native->frame.width * scale)),
            int32_t(std::lround(native->frame.height * scale)) };
        if (frame.width <= 0 || frame.height <= 0 || frame.width > width || frame.height > height)
            continue;
        std::vector<uint32_t> picture(size_t(frame.width) * size_t(frame.height), 0);
        NativeViewCanvas canvas;
        canvas.pixels = reinterpret_cast<uint8_t*>(picture.data());
        canvas.width = frame.width;
        canvas.height = frame.height;
        canvas.rowBytes = frame.width * 4;
        canvas.scaleX = canvas.scaleY = scale;
        if (native->renderInContext(canvas))
            screen.drawImageView({ picture.data(), frame.width, frame.height }, frame, 0);
    }
    // The web views over the stage, in the order they were attached.
    drawStageWebViews(screen, scale, stageFrame.x, stageFrame.y);
    if (const ScreenCompositor::Picture* picture = m_launchScreen ? m_launchScreen->picture() : nullptr)
        screen.drawImageView(*picture, { 0, 0, width, height }, m_launchScreen->orientation());
    if (m_messageBoxShown)
        drawMessageBox(screen, scale);
    return writeImagePng(screen.pixels(), width, height, path);
}

bool HostSession::delegateEnteredVM()
{
    const CTAppController* delegate = CTAppController::shared();
    return !delegate || delegate->haveEnteredTvm();
}

void HostSession::launchComplete()
{
    // Refused content hears nothing: there is none. A root placed again
    // (content loaded into level 0) launches nothing more.
    if (m_contentRefused || m_launchEvents)
        return;
    // The API version the runtime's version gate let the content run at.
    const int version = ZarnRuntime::getInstance().contentApiVersion();
    m_launchEvents = std::make_unique<ApplicationEventSink>(m_player);
    // The delegate has entered the VM in this frame's turn: later opens
    // are invoke events of their own.
    if (CTAppController* delegate = CTAppController::shared())
        delegate->setLaunchEventSink(m_launchEvents.get(), version);
    // The descriptor active now: one made active only to open the movie has
    // gone, and what it carried with it.
    const CTAppDescriptor& descriptor = CTAppDescriptor::activeDescriptor();
    enterPlayer(m_player, [&] { dispatchLaunchEvents(descriptor, version, *m_launchEvents); });
    if (CTAppController* delegate = CTAppController::shared(); delegate && !m_filesToOpen.empty())
        delegate->openFiles(m_filesToOpen);
}

void HostSession::playAudio()
{
    std::lock_guard gate(audioEntryGate());
    if (m_clockedAudio)
        m_clockedAudio->advanceTo(m_clock.now());
    if (m_audioDevice)
        m_audioDevice->deliverPending();
}

void HostSession::followActivity()
{
    // A hidden window is the application resigning active: the mixer
    // keeps more queued while background audio is allowed and a sound plays.
    const bool visible = m_client && m_client->canDraw();
    if (visible == m_wasVisible)
        return;
    m_wasVisible = visible;
    auto* mix = dynamic_cast<SoundMixIOS*>(&processSoundMix());
    if (!mix)
        return;
    if (visible) {
        mix->becomeActive();
        return;
    }
    const auto& modes = m_player->backgroundModes();
    if (std::find(modes.begin(), modes.end(), "audio") != modes.end() && mix->channelCount() > 0)
        mix->resignActive();
}

bool HostSession::writeWav(const std::string& path)
{
    if (!m_clockedAudio) {
        m_error = "--wav writes the sound of a headless run only";
        return false;
    }
    if (!m_clockedAudio->writeWav(path)) {
        m_error = "cannot write " + path;
        return false;
    }
    return true;
}

bool HostSession::loadInput(const std::string& path)
{
    if (!m_input.load(path)) {
        m_error = m_input.error();
        return false;
    }
    if (!m_input.hasStepsAhead(ScriptedInput::Action::Alert))
        return true;
    // The script is the person at the device: its alert lines answer the
    // alerts on the screen, which wait for them.
    m_answersAlerts = true;
    DebuggerAlerts::setAnswerer([this](const DebuggerAlerts::Alert& alert) {
        while (!m_alertTaps.empty()) {
            const ScriptedInput::Step tap = m_alertTaps.front();
            m_alertTaps.pop_front();
            if (tap.text == alert.cancelButton || tap.text == alert.otherButton) {
                DebuggerAlerts::Answer answer;
                answer.button = tap.text == alert.cancelButton ? 0 : 1;
                answer.pressed = true;
                return answer;
            }
            std::fprintf(stderr, "%s: the alert on the screen has no button \"%s\"\n",
                m_input.where(tap).c_str(), tap.text.c_str());
        }
        if (!alert.modal && m_input.hasStepsAhead(ScriptedInput::Action::Alert))
            return DebuggerAlerts::Answer {};
        return DebuggerAlerts::unanswered(alert);
    });
    return true;
}

void HostSession::stageToView(int32_t& x, int32_t& y) const
{
    DisplayList* list = m_player->mainDisplayList();
    SPOINT raster;
    list->getStageMatrix().transformPoint(
        SPOINT { saturateInt32(int64_t(x) * 20), saturateInt32(int64_t(y) * 20) }, &raster);
    const int32_t scale = std::max(1, DisplayList::getRasterScale(list, m_player));
    x = raster.x / scale;
    y = raster.y / scale;
    // In full screen with a source rectangle that is a pixel of the layer,
    // which holds the source at its own size; the root view shows the layer
    // scaled into its fitted frame.
    if (!stageFitted())
        return;
    const SRECT layer = m_client->getClientRect();
    const int64_t layerWidth = int64_t(layer.xmax) - layer.xmin;
    const int64_t layerHeight = int64_t(layer.ymax) - layer.ymin;
    if (layerWidth <= 0 || layerHeight <= 0)
        return;
    const CTStandaloneView::Rect& frame = m_standaloneView->frame();
    const auto shown = [](double v) { return saturateInt32(std::llround(std::clamp(v, -1e18, 1e18))); };
    x = shown(frame.x + double(x) * frame.width / double(layerWidth));
    y = shown(frame.y + double(y) * frame.height / double(layerHeight));
}

bool HostSession::onView(int32_t x, int32_t y) const
{
    // Where the root view shows the stage: the whole client, or the source
    // rectangle's fit in full screen.
    const CTStandaloneView::Rect& r = m_standaloneView->frame();
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

void HostSession::runScriptedInput(int64_t frame)
{
    for (ScriptedInput::Step step : m_input.take(frame)) {
        // Any other step comes after the fingers' event named before it.
        using enum ScriptedInput::Action;
        if (step.action != Tap && step.action != DoubleTap && step.action != Down && step.action != Move
            && step.action != Up)
            m_touches.send();
        if (step.action == ScriptedInput::Action::Key) {
            VexaKey key;
            if (!keyByName(step.text, &key))
                continue;
            // A shifted key is pressed as a person presses it: with the
            // shift key held around it.
            const VexaKey shift = VexaKey::special(VexaKey::kShift);
            if (key.shift)
                keyDown(shift);
            pressKey(key);
            if (key.shift)
                keyUp(shift);
            continue;
        }
        if (step.action == ScriptedInput::Action::Text) {
            typeText(step.text);
            continue;
        }
        if (step.action == ScriptedInput::Action::Compose) {
            composeText(step.text, step.x, step.y);
            continue;
        }
        if (step.action == ScriptedInput::Action::OpenUrl) {
            // The system tells the application's delegate; a session run
            // without one has nobody to tell.
            if (CTAppController* delegate = CTAppController::shared())
                enterPlayer(m_player, [&] { delegate->openURL(step.text, std::nullopt, std::nullopt); });
            continue;
        }
        if (step.action == ScriptedInput::Action::LoadMovie) {
            m_player->loadMovieWithURL(step.text.c_str());
            continue;
        }
        if (step.action == ScriptedInput::Action::UnloadMovie) {
            m_player->unloadMovie();
            continue;
        }
        if (step.action == ScriptedInput::Action::PushToken
            || step.action == ScriptedInput::Action::PushNotification
            || step.action == ScriptedInput::Action::PushFailure) {
            deliverScriptedPush(m_player, step);
            continue;
        }
        if (step.action == ScriptedInput::Action::Picker) {
            // The user answering the picker on the screen.
            HostMediaLibrary* library = hostMediaLibrary();
            if (!library || !library->answer(step.text, step.x, step.path, m_ticks))
                std::fprintf(stderr, "input line %lld: no picker on the screen takes \"%s\"\n",
                    static_cast<long long>(step.line), step.text.c_str());
            continue;
        }
        if (step.action == ScriptedInput::Action::Alert) {
            // Taken by the alert's next question for its answer.
            m_alertTaps.push_back(step);
            continue;
        }
        if (step.action == ScriptedInput::Action::MessageBox) {
            const size_t bar = step.text.find('|');
            const std::string title = step.text.substr(0, bar);
            const std::string text = bar == std::string::npos ? std::string() : step.text.substr(bar + 1);
            m_player->showMessageBox(title.c_str(), text.c_str());
            continue;
        }
        if (step.action == ScriptedInput::Action::Accelerometer) {
            // Stamped with the virtual clock, in seconds of uptime.
            MotionManager::deliverAccelerometerSample(
                { m_clockTime / 1000, step.acceleration[0], step.acceleration[1], step.acceleration[2] });
            continue;
        }
        if (step.action == ScriptedInput::Action::Attitude) {
            MotionManager::deliverDeviceMotionSample({ m_clockTime / 1000, step.attitude[0], step.attitude[1],
                step.attitude[2], step.attitude[3] });
            continue;
        }
        if (step.action == ScriptedInput::Action::Authorization) {
            LocationManager::setAuthorizationStatus(step.x);
            continue;
        }
        if (step.action == ScriptedInput::Action::Permission) {
            // The user answering the device's own question.
            const bool granted = step.x != 0;
            if (step.text == "photos")
                mediaauthorization::answerPhotoLibrary(granted);
            else
                mediaauthorization::answerCapture(step.text == "microphone"
                        ? mediaauthorization::Media::Audio
                        : mediaauthorization::Media::Video,
                    granted);
            continue;
        }
        if (step.action == ScriptedInput::Action::Controller) {
            runControllerStep(step);
            continue;
        }
        if (step.action == ScriptedInput::Action::Resize) {
            resizeScreen(step.x, step.y);
            continue;
        }
        if (step.action == ScriptedInput::Action::Rotate) {
            if (step.x > 0)
                rotateDevice(step.x);
            else
                rotate();
            continue;
        }
        if (step.action == ScriptedInput::Action::Lifecycle) {
            changeLifecycle(step.lifecycle);
            continue;
        }
        // The fingers' own numbers: finger N is touch N + 1.
        const int64_t kFinger = int64_t(step.finger) + 1;
        const int32_t stageX = step.x;
        const int32_t stageY = step.y;
        if (!step.viewPixels)
            stageToView(step.x, step.y);
        // A finger lands only where the screen shows the stage: a script
        // that taps beyond it tests what no person can do.
        if (ScriptedInput::touchesAPoint(step.action) && !onView(step.x, step.y)) {
            m_error = m_input.where(step) + ": the point " + std::to_string(stageX) + ","
                + std::to_string(stageY) + " is outside the visible stage";
            m_inputRefused = true;
            m_ended = true;
            return;
        }
        switch (step.action) {
        case ScriptedInput::Action::Tap:
        case ScriptedInput::Action::DoubleTap:
            m_touches.down(kFinger, step.x, step.y);
            m_touches.up(kFinger, step.x, step.y, step.action == ScriptedInput::Action::Tap ? 1 : 2);
            break;
        case ScriptedInput::Action::Down:
            m_touches.down(kFinger, step.x, step.y);
            break;
        case ScriptedInput::Action::Move:
            m_touches.move(kFinger, step.x, step.y);
            break;
        case ScriptedInput::Action::Up:
            m_touches.up(kFinger, step.x, step.y, 1);
            break;
        case ScriptedInput::Action::Hover:
            hover(step.x, step.y);
            break;
        case ScriptedInput::Action::Gesture: {
            HostTouches::Gesture gesture;
            gesture.kind = step.gesture;
            gesture.phase = step.phase;
            gesture.x = step.x;
            gesture.y = step.y;
            // The offset's end, where the view shows it.
            const auto reach = [](double v) { return saturateInt32(int64_t(std::clamp(v, -1e9, 1e9))); };
            gesture.offsetX = reach(double(stageX) + step.offset[0]);
            gesture.offsetY = reach(double(stageY) + step.offset[1]);
            if (!step.viewPixels)
                stageToView(gesture.offsetX, gesture.offsetY);
            gesture.scale = step.scale;
            gesture.rotation = step.rotation;
            m_touches.gesture(gesture);
            break;
        }
        case ScriptedInput::Action::Key:
        case ScriptedInput::Action::Text:
        case ScriptedInput::Action::Accelerometer:
        case ScriptedInput::Action::Attitude:
        case ScriptedInput::Action::Authorization:
        case ScriptedInput::Action::Permission:
        case ScriptedInput::Action::Controller:
        case ScriptedInput::Action::Resize:
        case ScriptedInput::Action::Rotate:
        case ScriptedInput::Action::OpenUrl:
        case ScriptedInput::Action::LoadMovie:
        case ScriptedInput::Action::UnloadMovie:
        case ScriptedInput::Action::MessageBox:
        case ScriptedInput::Action::PushToken:
        case ScriptedInput::Action::PushNotification:
        case ScriptedInput::Action::PushFailure:
        case ScriptedInput::Action::Picker:
        case ScriptedInput::Action::Alert:
        case ScriptedInput::Action::Compose:
        case ScriptedInput::Action::Lifecycle:
            break;
        }
    }
    // The fingers of the frame's last lines are one event.
    m_touches.send();
}

void HostSession::runControllerStep(const ScriptedInput::Step& step)
{
    // An extended gamepad, so that every control of the table exists.
    constexpr int kExtendedGamepad = 2;
    ScriptedController& scripted = m_controllers[step.text];
    if (!scripted.controller)
        scripted.controller = std::make_unique<GameController>(step.text, kExtendedGamepad);
    GameController& controller = *scripted.controller;
    switch (step.controllerChange) {
    case ScriptedInput::ControllerChange::Connect:
        // Connected once: a second device of one controller would steal its
        // handlers.
        if (!scripted.connected)
            GameController::connect(controller);
        scripted.connected = true;
        break;
    case ScriptedInput::ControllerChange::Disconnect:
        if (scripted.connected)
            GameController::disconnect(controller);
        scripted.connected = false;
        break;
    case ScriptedInput::ControllerChange::Press:
        if (step.control == 0)
            controller.pressPause();
        else
            controller.report(step.control, step.value);
        break;
    }
}

void HostSession::keyDown(const VexaKey& key)
{
    if (!m_player)
        return;
    // Held from its down on, so its own down already reads it as held.
    m_keysDown.insert(VexaKey(key).keyCode());
    // A native text view that has the keyboard takes the keys it edits
    // with, their press and release too.
    if (NativeTextView* editor = NativeTextView::first()) {
        if (key.isSpecial && (key.code == VexaKey::kEnter || key.code == VexaKey::kBackspace)) {
            m_editorKey = true;
            if (key.code == VexaKey::kEnter)
                editor->pressReturn();
            else
                editor->deleteBackward();
            return;
        }
    }
    bool prevented = false;
    view().onKeyDown(key, &prevented);
}

void HostSession::keyPress(const VexaKey& key)
{
    if (m_editorKey)
        return;
    if (m_player)
        view().onKeyPress(key, false, nullptr);
}

void HostSession::keyUp(const VexaKey& key)
{
    m_keysDown.erase(VexaKey(key).keyCode());
    if (m_editorKey) {
        m_editorKey = false;
        return;
    }
    if (m_player)
        view().onKeyUp(key);
}

void HostSession::pressKey(const VexaKey& key)
{
    keyDown(key);
    keyPress(key);
    keyUp(key);
}

void HostSession::typeText(const std::string& utf8)
{
    if (NativeTextView::first()) {
        const std::vector<uint16_t> units = utf16Units(utf8);
        // One change a character, as the device's keyboard types them. The
        // editor is asked for again each time: a change's listeners may have
        // disposed of it (the rest of the text then goes nowhere).
        for (uint16_t unit : units)
            if (NativeTextView* editor = NativeTextView::first())
                editor->typeText(std::u16string(1, char16_t(unit)));
        return;
    }
    if (m_player && view().imeComposing()) {
        // The keyboard confirms its composition with the typed text, the
        // text's first character as the confirming code.
        const std::vector<uint16_t> units = utf16Units(utf8);
        View& shown = view();
        shown.setIMEComposing(false);
        shown.imeText().assign(units.begin(), units.end());
        shown.commitIMEText(units.empty() ? 0 : units.front());
        return;
    }
    for (uint16_t unit : utf16Units(utf8))
        keyPress(VexaKey::character(unit));
}

bool HostSession::composing() const
{
    return m_player && view().imeComposing();
}

void HostSession::composeText(const std::string& utf8, int32_t caretBegin, int32_t caretEnd)
{
    if (!m_player)
        return;
    const std::vector<uint16_t> units = utf16Units(utf8);
    const std::u16string text(units.begin(), units.end());
    enterPlayer(m_player, [&] {
        View& shown = view();
        IIMEClientInterface* client = shown.imeClient();
        if (!client)
            return;
        // The view keeps the composition: its text, one clause over all of
        // it, and the part the caret selects as a clause of its own.
        shown.imeText() = text;
        IMECompositionClauses& clauses = shown.imeClauses();
        clauses.clear();
        const int32_t length = int32_t(std::min<size_t>(text.size(), INT32_MAX));
        const int32_t begin = std::clamp(caretBegin, 0, length);
        const int32_t end = std::clamp(caretEnd, begin, length);
        if (length > 0)
            clauses.add({ 0, length, begin == end, false });
        if (begin < end)
            clauses.add({ begin, end, true, false });
        shown.setIMEComposing(length > 0);
        // The field shows it as marked text; empty text ends it unconfirmed.
        client->setMarkedText(text, begin, end);
    });
}

EAGLLayer& HostSession::layer() const
{
    return m_client->layer();
}

PixelSurface* HostSession::surface() const
{
    DisplayContext* context = view().displayContext();
    const DisplayContextEntry* entry = DisplayContextEntry::get();
    return context && entry ? entry->getRootSurface(context) : nullptr;
}

void HostSession::attachController()
{
    // With the application's delegate, its root view controller holds the
    // interface's orientation and decides the device's turns.
    CTAppController* delegate = CTAppController::shared();
    if (!delegate)
        return;
    CTStandaloneViewController& controller = delegate->controller();
    m_controller = &controller;
    // Each launch starts with the status bar showing.
    CTStandaloneViewController::hideStatusBar(false);
    m_client->setOrientationChain(&controller);
    const CTAppDescriptor& descriptor = CTAppDescriptor::activeDescriptor();
    m_client->setAspectRatio(descriptor.wantsPortrait() ? "portrait"
            : descriptor.wantsLandscape()               ? "landscape"
                                                        : "any");
    controller.setAutoOrients(descriptor.autoOrients());
    CTStandaloneViewController::Host host;
    host.orientationChanging = [this](const char* before, const char* after) {
        return view().onOrientationChanging(before, after);
    };
    host.orientationChange = [this](const char* before, const char* after) {
        m_orientation = after;
        MainStagePlatform::setDeviceOrientation(after);
        view().onOrientationChange(before, after);
    };
    host.turnWindow = [this](int64_t orientation) {
        // A quarter turn swaps the screen's sides.
        const auto landscape = [](int64_t o) { return o == 3 || o == 4; };
        if (landscape(orientation) != landscape(m_controller->orientation())) {
            resizeScreen(m_height, m_width);
            m_windowLandscape = m_width >= m_height;
        }
    };
    host.stageShown = [] {
        if (CTAppController* shown = CTAppController::shared())
            shown->stageLoaded();
    };
    // The controller has placed the root view for the new state.
    host.fullScreenChanged = [this](bool fullScreen) {
        followRootView();
        view().onFullScreen(fullScreen, m_client->isFullScreenInteractive());
    };
    controller.setHost(std::move(host));
    m_stageView->setLoadListener([this] { m_controller->stageLoaded(); });
}

void HostSession::layOutStageView()
{
    // The host lays its views out in device pixels: the key window is the
    // whole client. The root view fills it, or in full screen with a
    // source rectangle takes that rectangle's aspect fitted into it.
    const SRECT r = m_client->windowClientRect();
    m_standaloneView->setKeyWindowBounds(
        CTStandaloneView::Rect { 0, 0, double(r.xmax - r.xmin), double(r.ymax - r.ymin) });
    const CTStandaloneView::Rect frame = m_stageView->fullScreenRect();
    m_standaloneView->setFrame(frame);
    // The player's surface is the client here: its view places the stage
    // in it, so the stage view's points map one to one onto it.
    m_stageView->setContentSize(frame.width, frame.height);
    followRootView();
}

void HostSession::followRootView()
{
    // The fingers land in the root view's space, wherever its frame puts it.
    const CTStandaloneView::Rect& frame = m_standaloneView->frame();
    m_touches.setViewOrigin(frame.x, frame.y);
    // A window shows the layer scaled into a frame fitted to a source
    // rectangle, and whole otherwise.
    EAGLLayer::WindowFrame shown;
    if (m_player && stageFitted())
        shown = { int32_t(std::lround(frame.x)), int32_t(std::lround(frame.y)),
            int32_t(std::lround(frame.width)), int32_t(std::lround(frame.height)) };
    layer().setWindowFrame(shown);
}

void HostSession::followFullScreenSource()
{
    // Full screen with a source rectangle entered, left or given another
    // rectangle lays the root view out anew, as the root view controller
    // does for a full-screen change (a session without the application's
    // delegate has none, nor is any told of a new rectangle); the web views
    // on the stage follow the fit, which moves no stage matrix.
    const bool fitted = stageFitted();
    const SRECT source = fitted ? m_player->stageSizeOverride() : SRECT();
    if (fitted == m_fitted && source == m_fittedSource)
        return;
    m_fitted = fitted;
    m_fittedSource = source;
    m_stageView->updateFullScreenRect();
    followRootView();
    refreshOverlays();
    // The surface takes the client's new size at the next paint, all of it
    // painted, whether or not the stage's matrix moved.
    if (DisplayList* list = m_player->mainDisplayList())
        list->invalidateAll();
    view().setNeedsDisplay(true);
}

bool HostSession::stageFitted() const
{
    if (!m_client->isFullScreen() || !m_player->hasStageSizeOverride())
        return false;
    // A GPU compositor fits the stage into the whole view itself: its layer
    // already fills the screen.
    const DisplayList* list = m_player->mainDisplayList();
    return !(list && list->getGPUCompositing() && list->baseStageScale == 1);
}

void HostSession::resizeScreen(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    m_client->setStageSize(width, height);
    // The standalone view's new bounds lay the stage out again.
    const SRECT r = m_client->windowClientRect();
    const CTStandaloneView::Rect bounds { 0, 0, double(r.xmax - r.xmin), double(r.ymax - r.ymin) };
    m_standaloneView->setKeyWindowBounds(bounds);
    m_standaloneView->setBounds(bounds);
    followRootView();
}

void HostSession::resizeWindow(int32_t width, int32_t height)
{
    m_client->setClientRect(SRECT { 0, width, 0, height });
    layOutStageView();
    view().setNeedsDisplay(true);
    // A window turned from wider to higher (or back) is the device turned;
    // a square one keeps its orientation. The window has its size whatever
    // content says: a prevented turn only keeps the orientation's name.
    if (width == height || !m_player)
        return;
    const bool landscape = width > height;
    if (landscape == m_windowLandscape)
        return;
    m_windowLandscape = landscape;
    turn(false);
}

bool HostSession::turn(bool swapScreen)
{
    // A turn that would show the screen in the aspect content keeps away
    // from (a landscape game held upright) leaves the interface as it is.
    if (swapScreen && m_width != m_height && !aspectAllows(m_height > m_width))
        return false;
    const std::string before = m_orientation;
    const char* after = before == "default" ? "rotatedRight" : "default";
    if (view().onOrientationChanging(before.c_str(), after))
        return false;
    m_orientation = after;
    MainStagePlatform::setDeviceOrientation(after);
    if (swapScreen) {
        resizeScreen(m_height, m_width);
        m_windowLandscape = m_width >= m_height;
    }
    view().onOrientationChange(before.c_str(), after);
    return true;
}

bool HostSession::rotateDevice(int64_t orientation)
{
    return m_player && m_controller && m_controller->deviceDidRotate(orientation);
}

bool HostSession::aspectAllows(bool landscape) const
{
    const std::string wanted = MainStagePlatform::currentAspectRatio();
    return !(wanted == "landscape" && !landscape) && !(wanted == "portrait" && landscape);
}

bool HostSession::rotate()
{
    return m_player && turn(true);
}

void HostSession::hover(int32_t x, int32_t y)
{
    if (!m_player)
        return;
    enterPlayer(m_player, [&] { view().onMouseMove(x, y, false, false); });
    const uint8_t stage = m_hovering ? TouchEventData::kHoverMove : TouchEventData::kHoverBegin;
    m_hovering = true;
    m_hoverX = x;
    m_hoverY = y;
    hoverPoint(stage);
}

void HostSession::hoverEnded()
{
    if (!m_hovering)
        return;
    m_hovering = false;
    hoverPoint(TouchEventData::kHoverEnd);
}

void HostSession::hoverPoint(uint8_t stage)
{
    if (!m_player)
        return;
    TouchEventData record;
    record.timestamp = uint64_t(tvmplus::currentTimeMillis());
    record.id = kHoverId;
    record.x = float(m_hoverX);
    record.y = float(m_hoverY);
    record.contactX = record.contactY = record.pressure = 1.0f;
    record.stage = stage;
    m_player->touchEntry(record);
}

void HostSession::setButtonDown(int button, bool down)
{
    if (m_player && button >= 1 && button <= 2)
        m_player->mouse().buttonDownFlags[button] = down;
}

void HostSession::changeLifecycle(ScriptedInput::LifecycleChange change)
{
    // The system tells the application's delegate; a session run without
    // one (a test's) has nobody to tell.
    CTAppController* delegate = CTAppController::shared();
    if (!delegate)
        return;
    switch (change) {
    case ScriptedInput::LifecycleChange::Activate:
        delegate->applicationDidBecomeActive();
        break;
    case ScriptedInput::LifecycleChange::Deactivate:
        delegate->applicationWillResignActive();
        break;
    case ScriptedInput::LifecycleChange::Background:
        delegate->applicationDidEnterBackground();
        break;
    case ScriptedInput::LifecycleChange::Foreground:
        delegate->applicationWillEnterForeground();
        break;
    case ScriptedInput::LifecycleChange::MemoryWarning:
        delegate->applicationDidReceiveMemoryWarning();
        // The requests that watch for warnings (a photo save) hear it too.
        medialibrary::deliverMemoryWarning();
        break;
    case ScriptedInput::LifecycleChange::Terminate:
        delegate->applicationWillTerminate();
        break;
    }
}
