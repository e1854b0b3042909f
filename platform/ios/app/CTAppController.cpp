// platform/ios/app/CTAppController.cpp
#include "platform/ios/app/CTAppController.h"

#include "media/sound/SilentSoundMix.h"
#include "platform/api/ApplicationObject.h"
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/CTUtilities.h"
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/VexaFileString.h"
#include "platform/ios/app/CTAppRuntime.h"
#include "platform/ios/app/CTApplication.h"
#include "platform/ios/app/CTApplicationEvents.h"
#include "platform/ios/audio/SoundMixIOS.h"
#include "platform/ios/input/CTStageView.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/CTViewClient.h"
#include "player/core/PlayerEntry.h"
#include "player/core/PlayerPacing.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "player/sensors/DeviceServices.h"
#include "player/sensors/GeolocationEventSource.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/vm/core/CompatibilityFlags.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace ctappcontroller {

// Turns the system's life-cycle calls into work on the runtime's player, which is fetched anew for
// each call. Launching prepares the window and the player, and the VM is entered one run loop turn
// later; files queued before that become launch arguments. Resigning, entering the background and
// activating share a few flags and a task timer, which decide whether the player keeps running, is
// paused or is resumed. Work inside the player goes through enterPlayer. Timer and posted
// callbacks look the delegate up through this pointer, so one that fires after the delegate is
// gone does nothing.
CTAppController* g_shared = nullptr;

constexpr char kSystemEventsArgument[] = "-RegisterForSystemEvents";
constexpr char kUrlContentFolder[] = "ZARN.app/TestApps/URL/application.xml";

// The player's request for a pass while its movie plays.
void notifyShared()
{
    if (CTAppController* delegate = CTAppController::shared())
        delegate->notifyASyncMessages();
}

// The windows' question whether the system is ending the application.
bool inSystemExit()
{
    CTAppController* delegate = CTAppController::shared();
    return delegate && delegate->inSystemInitiatedExitSequence();
}

} // namespace ctappcontroller

CTAppController::CTAppController(CTAppRuntime& runtime)
    : m_runtime(runtime)
{
    // Registers this delegate for the whole process: the pointer, the player's notifier, the
    // windows' exit query and the application object's shell. A delegate constructed later
    // replaces all four.
    ctappcontroller::g_shared = this;
    CTPlayer::setPlayingASyncNotifier(&ctappcontroller::notifyShared);
    CTWindow::setSystemExitQuery(&ctappcontroller::inSystemExit);
    tvmplus::ApplicationObject::setShell(this);
}

CTAppController::~CTAppController()
{
    stopRedrawTimer();
    // Only the delegate still registered clears the hooks; one that was replaced leaves its
    // successor's registrations alone.
    if (ctappcontroller::g_shared == this) {
        ctappcontroller::g_shared = nullptr;
        CTPlayer::setPlayingASyncNotifier(nullptr);
        CTWindow::setSystemExitQuery(nullptr);
        tvmplus::ApplicationObject::setShell(nullptr);
    }
}

CTAppController* CTAppController::shared()
{
    return ctappcontroller::g_shared;
}

CTPlayer* CTAppController::player() const
{
    return m_runtime.player();
}

std::vector<std::string> CTAppController::launchArguments(
    const std::vector<std::string>& process, const std::vector<std::string>& openQueue)
{
    std::vector<std::string> arguments;
    if (!openQueue.empty()) {
        // Queued files replace the process's own arguments except the executable. For example,
        // process {"app", "-x"} with queue {"a.txt", "b.txt"} gives {"app", "a.txt", "b.txt"};
        // with an empty queue it stays {"app", "-x"}.
        if (!process.empty())
            arguments.push_back(process.front());
        arguments.insert(arguments.end(), openQueue.begin(), openQueue.end());
    } else {
        arguments = process;
    }
    if (arguments.size() > 1 && arguments[1] == ctappcontroller::kSystemEventsArgument)
        arguments.erase(arguments.begin() + 1);
    return arguments;
}

std::string CTAppController::contentDirectory(
    const std::string& home, const std::string& initialWindowContent)
{
    const std::string content = initialWindowContent.rfind("http://", 0) == 0
        ? std::string(ctappcontroller::kUrlContentFolder)
        : initialWindowContent;
    // Joining inserts the separator, and parent_path drops the last element: home "/h" with
    // content "sub/main.bin" gives "/h/sub". An absolute content path would replace home
    // altogether, as the path operator does.
    std::filesystem::path path = std::filesystem::path(home) / content;
    return path.parent_path().string();
}

std::string CTAppController::homeDirectory()
{
    std::error_code failure;
    // The error_code form reports an unreadable current directory without throwing; the HOME
    // variable is then tried, and "/" is the last resort when it is unset or empty.
    const std::filesystem::path current = std::filesystem::current_path(failure);
    if (!failure && current != current.root_path())
        return current.string();
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

void CTAppController::queueOpenFile(const std::string& path)
{
    if (!m_haveEnteredTvm)
        m_openQueue.push_back(path);
}

bool CTAppController::openFiles(const std::vector<std::string>& files)
{
    if (!m_haveEnteredTvm) {
        const std::vector<std::string> process
            = CTApplication::shared() ? CTApplication::shared()->arguments() : std::vector<std::string> {};
        if (process.size() > 1 && process[1].rfind("-psn_", 0) == 0)
            m_openQueue.insert(m_openQueue.end(), files.begin(), files.end());
        return true;
    }
    if (LaunchEventSink* sink = m_opener.sink()) {
        InvokeRequest request;
        request.arguments.assign(files.begin(), files.end());
        m_lastInvokeEventCancelled = sink->invoke(request);
    }
    return true;
}

int CTAppController::didFinishLaunching()
{
    const CTAppDescriptor& descriptor = CTAppDescriptor::activeDescriptor();
    m_debuggerMode = descriptor.debugMode();
    const std::string home = homeDirectory();
    m_contentDirectory = contentDirectory(home, descriptor.initialWindowContent());
    // The window has the device's bounds, and is key before the player is made.
    const DeviceDescription& device = PlatformCapabilities::device();
    m_contentWindow.width = device.windowWidth;
    m_contentWindow.height = device.windowHeight;
    m_contentWindow.makeKeyAndVisible();
    m_controller.setPad(CTAppDescriptor::isPadDevice());
    m_controller.setHasDefaultOrientation(descriptor.hasDefaultOrientation());
    // A nonzero status returns before the entry is scheduled, so a failed launch never enters the
    // VM. The API level is read only afterwards because the player comes from this call.
    if (const int status = m_runtime.launch(home, m_contentDirectory, m_debuggerMode))
        return status;
    if (CTPlayer* player = m_runtime.player())
        m_controller.setApiLevel(player->apiLevel());
    // Entered on the next turn, outside the launch.
    MainRunLoop::main().schedule(0, [] {
        if (CTAppController* delegate = shared())
            delegate->enterTVM();
    });
    return 0;
}

int CTAppController::didFinishLaunchingWithOptions(const CTLaunchOptions& options)
{
    m_launchOptions = options;
    if (const int status = didFinishLaunching())
        return status;
    // The entry scheduled by the launch waits for a later turn of the run loop, so the payload is
    // in the descriptor before the VM is entered.
    if (m_launchOptions.remoteNotification && !m_haveEnteredTvm)
        CTAppDescriptor::activeDescriptor().setNotificationPayload(m_launchOptions.remoteNotification);
    return 0;
}

void CTAppController::enterTVM()
{
    if (m_haveEnteredTvm)
        return;
    CTPlayer* player = m_runtime.player();
    if (CTApplication* application = CTApplication::shared())
        application->setPlatformPlayer(player);
    const std::vector<std::string> process
        = CTApplication::shared() ? CTApplication::shared()->arguments() : std::vector<std::string> {};
    const std::vector<std::string> arguments = launchArguments(process, m_openQueue);
    // Set after the arguments were built from the queue and before the player is entered. From
    // here on queueOpenFile drops paths and openFiles sends invoke events, so nothing is added to
    // the queue that is cleared below.
    m_haveEnteredTvm = true;
    enterTvmWithArguments(arguments);
    m_openQueue.clear();
    if (player)
        player->setActive(true);
}

namespace {

// The text of the bundle's own descriptor file, as the script world reads
// it; none without one.
std::optional<std::string> readBundleDescriptorXml()
{
    VexaFileString bundle;
    CTFileManager files(2);
    if (!files.getBundleDirectory(bundle))
        return std::nullopt;
    const std::filesystem::path path
        = std::filesystem::path(bundle.utf8()) / "META-INF" / "ZARN" / "application.xml";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file answers an empty string, not an unset value: a copy of no characters marks
    // only the text stream as failed, and that one is not tested.
    if (!in.good() && !in.eof())
        return std::nullopt;
    return text.str();
}

} // namespace

std::optional<std::string> CTAppController::applicationDescriptorXml() const
{
    // Content that runs as the root movie loads asks before the VM was
    // entered: the bundle's file answers then.
    return m_descriptorXml ? m_descriptorXml : readBundleDescriptorXml();
}

std::optional<std::string> CTAppController::applicationVersion() const
{
    return CTAppDescriptor::activeDescriptor().version();
}

std::optional<std::string> CTAppController::declaredDisplayMode() const
{
    return CTAppDescriptor::activeDescriptor().displayMode();
}

void CTAppController::enterTvmWithArguments(const std::vector<std::string>& arguments)
{
    enterPlayer(m_runtime.player(), [&] {
        // Kept so that later requests need not read the file again. When the file is missing this
        // stays unset, and each request tries the bundle anew.
        m_descriptorXml = readBundleDescriptorXml();
        CTAppDescriptor& descriptor = CTAppDescriptor::activeDescriptor();
        descriptor.setArgs(arguments);
    });
}

void CTAppController::stageLoaded()
{
    ++m_stageLoads;
}

void CTAppController::startRedrawTimer(uint32_t ms)
{
    // A second start loses track of the first, which still fires once.
    m_redrawTimer = MainRunLoop::main().schedule(double(ms), [] {
        if (CTAppController* delegate = shared()) {
            delegate->m_redrawTimer = 0;
            delegate->redrawTimerAction();
        }
    });
}

void CTAppController::stopRedrawTimer()
{
    // Invalidating comes before the id is zeroed, since the id is the only handle on the timer.
    // Zero means no timer, so stopping twice does nothing.
    if (m_redrawTimer)
        MainRunLoop::main().invalidate(m_redrawTimer);
    m_redrawTimer = 0;
}

bool CTAppController::redrawTimerRunning() const
{
    return m_redrawTimer && MainRunLoop::main().isValid(m_redrawTimer);
}

void CTAppController::redrawTimerAction()
{
    if (CTPlayer* player = m_runtime.player())
        if (DisplayList* list = player->mainDisplayList())
            list->invalidateAll();
}

int32_t CTAppController::asyncBudgetMs(double frameIntervalMs)
{
    // An interval of 40 ms gives 40 / 0.33 = 121.2, so 121. Zero, negative and NaN intervals fail
    // the first comparison, and values too large for an int32_t fail the second; all of them
    // answer 0, and the conversion never overflows.
    const double budget = frameIntervalMs / 0.33;
    return budget > 0 && budget < 2147483647.0 ? int32_t(budget) : 0;
}

void CTAppController::notifyASyncMessages()
{
    bool expected = false;
    // Of several threads calling at once, exactly one changes the flag from false to true and
    // posts the pass; the others return, as their messages are covered by the pass already
    // pending.
    if (!m_asyncNotificationPending.compare_exchange_strong(expected, true))
        return;
    MainRunLoop::main().post([] {
        if (CTAppController* delegate = shared())
            delegate->processASyncMessages();
    });
}

void CTAppController::processASyncMessages()
{
    CTPlayer* player = m_runtime.player();
    if (!player) {
        m_asyncNotificationPending = false;
        return;
    }
    const int32_t budget = asyncBudgetMs(player->frameInterval());
    // A refused entry leaves the pass pending, as an abort inside it does.
    bool done = false;
    enterPlayer(player, [&] {
        player->processMessageQueueOutsidePlay(budget);
        done = true;
    });
    // Cleared only after the queue was processed, so notifications raised from inside the pass do
    // not post another one.
    if (done)
        m_asyncNotificationPending = false;
}

bool CTAppController::isAudioAllowedInBackground() const
{
    CTPlayer* player = m_runtime.player();
    if (!player || player->soundActivityCount() <= 0)
        return false;
    const std::vector<std::string>& modes = player->backgroundModes();
    return std::find(modes.begin(), modes.end(), "audio") != modes.end();
}

bool CTAppController::isLocationUpdateEnabled() const
{
    CTPlayer* player = m_runtime.player();
    CTGlobals* globals = player ? player->globals() : nullptr;
    DeviceServices* hub = globals ? globals->deviceServices() : nullptr;
    // A null at any link is carried down the chain, so a missing player, globals, services or
    // source all end in the same answer, false.
    GeolocationEventSource* source = hub ? hub->geolocationSource() : nullptr;
    if (!source || !source->firstListener())
        return false;
    // Older systems report no muting.
    if (std::strtod(PlatformCapabilities::device().systemVersion.c_str(), nullptr) < 7)
        return true;
    return !source->isMuted();
}

bool CTAppController::keepsRunningInBackground() const
{
    if (isAudioAllowedInBackground())
        return true;
    CTPlayer* player = m_runtime.player();
    if (!player)
        return false;
    const std::vector<std::string>& modes = player->backgroundModes();
    // Reached also when "audio" is declared but silent, so an application declaring both modes can
    // still run on for its location updates.
    return std::find(modes.begin(), modes.end(), "location") != modes.end() && isLocationUpdateEnabled();
}

namespace {

// The running content's switch for restarting the stage view's display
// timer around activation: 0 active again, 1 resigned (the timer then
// ticks slowly).
void restartDisplayUnderSwitch(CTPlayer* player, int inactive)
{
    // Without a binding, a VM core or the compatibility flag the display timer is left as it is,
    // and a stage view of another type is ignored.
    CorePlayer::VMBinding* binding = player->vmBinding();
    tvmplus::TvmCore* core = binding ? binding->vmCore() : nullptr;
    if (!core || !(core->currentCompatibilityFlags() & tvmplus::kCompatRestartDisplayOnActivation))
        return;
    if (auto* view = dynamic_cast<CTStageView*>(player->stageView()))
        view->restartAnimation(inactive);
}

} // namespace

void CTAppController::applicationDidBecomeActive()
{
    // The flag starts false, so the activation that follows a launch returns here; enterTVM makes
    // the player active in that case. Only an activation that follows a resignation does the work
    // below.
    if (!m_inResignation)
        return;
    m_inResignation = false;
    CTPlayer* player = m_runtime.player();
    if (!player)
        return;
    enterPlayer(player, [&] {
        if (SoundMixIOS* mix = backgroundAudioMix())
            mix->becomeActive();
        restartDisplayUnderSwitch(player, 0);
        player->setAppInForeground(true);
        // Back on screen: the lifecycle listeners' on-screen step.
        player->handlePlayerEvent(8, nullptr);
        // The task is cancelled, not ended: going through endBackgroundTask would dispatch
        // "suspend" and pause the player just as it returns to the foreground.
        cancelBackgroundTask();
        // Resumes only a pause made by the background path. If the player ran on, for a declared
        // mode or an unexpired task, the flag is false and there is nothing to undo.
        if (m_playerWasPaused) {
            player->resume();
            m_playerWasPaused = false;
        }
        player->setActive(true);
        ctapplicationevents::dispatchActivationInvoke(player);
    });
    // That device's display needs one whole redraw after activation.
    if (PlatformCapabilities::device().model.rfind("iPad3", 0) == 0)
        startRedrawTimer(250);
}

void CTAppController::applicationWillResignActive()
{
    if (m_inResignation)
        return;
    // Set before the player is looked up, so the resignation is remembered even without a player
    // and the next activation clears it.
    m_inResignation = true;
    CTPlayer* player = m_runtime.player();
    if (!player)
        return;
    enterPlayer(player, [&] {
        // Sound playing on in the background keeps more queued.
        if (SoundMixIOS* mix = backgroundAudioMix())
            mix->resignActive();
        stopRedrawTimer();
        restartDisplayUnderSwitch(player, 1);
        player->setActive(false);
        player->pacing().updateDisplay();
        // Off screen: the lifecycle listeners' off-screen step.
        player->handlePlayerEvent(7, nullptr);
        player->setAppInForeground(false);
    });
}

void CTAppController::applicationDidEnterBackground()
{
    // The background step builds on a resigned state. When the system already reported the
    // resignation, this call returns at once and its events are not dispatched twice.
    applicationWillResignActive();
    // The native views over the stage close what they showed for the
    // foreground (a pending certificate question).
    CTUtilities::postNotice(CTUtilities::kDidEnterBackgroundNotification);
    CTPlayer* player = m_runtime.player();
    if (!player)
        return;
    enterPlayer(player, [&] {
        // The field being edited stays in view over the keyboard.
        DisplayList* list = player->mainDisplayList();
        if (auto* client = list ? dynamic_cast<CTViewClient*>(&list->view().client()) : nullptr;
            client && client->isKeyboardActive())
            client->scrollEditTextIntoView();
        // The returns in this block leave only the lambda. Here neither "suspend" is dispatched
        // nor the player paused, and no task timer is started.
        if (CTAppDescriptor::activeDescriptor().exitsOnSuspend())
            return;
        // A declared mode in use keeps the player running.
        if (keepsRunningInBackground())
            return;
        if (player->isBackgroundTaskRequested()) {
            // A repeated background step keeps the timer already running, so the allowed time,
            // 180000 ms unless set otherwise, counts from the first one.
            if (!m_backgroundTask)
                m_backgroundTask = MainRunLoop::main().schedule(m_backgroundTaskTime, [] {
                    if (CTAppController* delegate = shared())
                        delegate->endBackgroundTask();
                });
            return;
        }
        // Content hears "suspend" before the player pauses, and the flag is set so that the next
        // activation resumes it.
        ctapplicationevents::dispatchSuspend(player);
        m_playerWasPaused = true;
        player->pause();
    });
}

void CTAppController::cancelBackgroundTask()
{
    if (m_backgroundTask)
        MainRunLoop::main().invalidate(m_backgroundTask);
    m_backgroundTask = 0;
}

SoundMixIOS* CTAppController::backgroundAudioMix() const
{
    // Null unless the "audio" mode is declared, a sound is active and the process's mixer is the
    // device's type, so callers test the pointer before adjusting the queue.
    return isAudioAllowedInBackground() ? dynamic_cast<SoundMixIOS*>(&processSoundMix()) : nullptr;
}

void CTAppController::endBackgroundTask()
{
    // Zeroing the timer id first makes isBackgroundTaskRunning false before content hears
    // "suspend". A listener that then sets executeInBackground to false does not come back into
    // this method.
    cancelBackgroundTask();
    m_playerWasPaused = true;
    CTPlayer* player = m_runtime.player();
    if (!player)
        return;
    // The expiry comes from the run loop, content giving the task up from
    // inside the player: entries nest.
    enterPlayer(player, [&] {
        ctapplicationevents::dispatchSuspend(player);
        player->pause();
    });
}

bool CTAppController::executeInBackground()
{
    CTPlayer* player = m_runtime.player();
    return player && player->isBackgroundTaskRequested();
}

void CTAppController::setExecuteInBackground(bool value)
{
    // The player's request is updated before a running task is ended, so content that reads
    // executeInBackground while handling "suspend" gets the new value.
    if (CTPlayer* player = m_runtime.player())
        player->requestBackgroundTask(value);
    if (!value && isBackgroundTaskRunning())
        endBackgroundTask();
}

void CTAppController::exitWithCode(int32_t code)
{
    // Only records the outcome: the loop is not stopped here, and applicationMain returns the code
    // once the loop has ended with status 0.
    m_exitCode = code;
    m_inSystemInitiatedExitSequence = false;
}

void CTAppController::applicationWillTerminate()
{
    if (m_autoExited)
        return;
    // Set before the player is entered, so a termination requested again while the window closes
    // or "exiting" is handled returns at the top.
    m_autoExited = true;
    // Must precede the window's close, because the windows' exit query reads this flag through
    // inSystemExit.
    m_inSystemInitiatedExitSequence = true;
    CTPlayer* player = m_runtime.player();
    enterPlayer(player, [&] {
        // The window closes at once: the system is ending the application.
        if (CTWindow* window = m_runtime.playerWindow())
            window->close();
        ctapplicationevents::dispatchExiting(player, false);
    });
    // These steps stand outside the entry, so the timers stop and the runtime is told to terminate
    // even when entering the player is refused.
    stopRedrawTimer();
    cancelBackgroundTask();
    m_runtime.terminate();
}

void CTAppController::applicationDidReceiveMemoryWarning()
{
    std::fprintf(stderr, "Application received a memory warning from the system.\n");
    CTPlayer* player = m_runtime.player();
    enterPlayer(player, [player] {
        // Cached drawings are made again as frames need them.
        if (player)
            player->releaseCachedGraphics();
        // The heap is trimmed whether or not there is a player; only the cached drawings depend on
        // one.
        if (VHgc::GCHeap* heap = VHgc::GCHeap::instance())
            heap->decommit();
    });
}
