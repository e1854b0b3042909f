// platform/ios/app/CTAppController.h
//
// CTAppController: the application's delegate. Launching makes the player
// through the application runtime (CTAppRuntime.h) with the home and
// content directories, and schedules the entry into the script VM for the
// next turn of the main run loop; entering it gives the application its
// player, hands the launch arguments and the bundle's descriptor file to
// the script world and activates the player. It also owns the one-shot
// redraw timer and the main-thread pump of the player's asynchronous
// messages, to which the player turns while its movie plays.
//
// The profiler companion's settings are not taken from the pasteboard: any
// application may write it, and those settings name a host and a password
// to connect to, so the launch reads none.
#pragma once

#include "platform/api/ApplicationObject.h"
#include "platform/ios/MainRunLoop.h"
#include "platform/ios/app/CTAppRuntime.h"
#include "platform/ios/app/CTLaunchEvents.h"
#include "platform/ios/app/CTStandaloneViewController.h"
#include "platform/ios/player/CTWindow.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CTAppRuntime;
class SoundMixIOS;
class CTPlayer;

class CTAppController final : public tvmplus::ApplicationShell {
public:
    explicit CTAppController(CTAppRuntime& runtime);
    ~CTAppController() override;
    CTAppController(const CTAppController&) = delete;
    CTAppController& operator=(const CTAppController&) = delete;

    // The delegate of the process's application (null when none lives).
    static CTAppController* shared();

    // --- Start-up ------------------------------------------------------------
    // The launch; answers 0, or the runtime's status when it cannot launch.
    int didFinishLaunching();
    // The same with the system's launch options, kept: a notification the
    // application is opened from goes to the active descriptor, for the
    // launch's invoke, while the VM has not been entered.
    int didFinishLaunchingWithOptions(const CTLaunchOptions& options);
    const CTLaunchOptions& launchOptions() const { return m_launchOptions; }
    // The first turn's entry into the VM (scheduled by the launch).
    void enterTVM();
    bool haveEnteredTvm() const { return m_haveEnteredTvm; }
    // The stage view loaded: the launch image goes (once).
    void stageLoaded();
    int stageLoads() const { return m_stageLoads; }

    // The arguments content receives: the process's, or the executable
    // followed by the files queued before the VM was entered; a second
    // element "-RegisterForSystemEvents" (the system's own) is dropped.
    static std::vector<std::string> launchArguments(
        const std::vector<std::string>& process, const std::vector<std::string>& openQueue);
    // The folder of the initial content: home followed by the content's
    // path (or, for content served over "http://", the test application's
    // folder), less the content file's name.
    static std::string contentDirectory(const std::string& home, const std::string& initialWindowContent);
    // The home directory: the current one, or the user's home when that
    // is the root.
    static std::string homeDirectory();
    const std::string& launchedContentDirectory() const { return m_contentDirectory; }
    // The bundle's descriptor file as the VM read it, or as the bundle holds
    // it when asked before (unset when missing).
    std::optional<std::string> applicationDescriptorXml() const override;
    // The active descriptor's version, the application object's from the
    // VM's entry on.
    std::optional<std::string> applicationVersion() const override;
    // The active descriptor's requested display resolution ("standard"
    // unless it asks for another).
    std::optional<std::string> declaredDisplayMode() const override;
    // A file handed to the application before the VM was entered.
    void queueOpenFile(const std::string& path);

    // --- Opening (CTLaunchEvents.h) ------------------------------------------
    // URLs and web-browsing activities the system opens the application
    // with: kept for the launch's invoke event until the VM is entered, each
    // its own invoke event on the sink after. Every request is accepted.
    bool openURL(const std::string& url, const std::optional<std::string>& sourceApplication,
        const std::optional<URLAnnotation>& annotation)
    {
        return m_opener.openURL(m_haveEnteredTvm, url, sourceApplication, annotation);
    }
    bool handleOpenURL(const std::string& url) { return openURL(url, std::nullopt, std::nullopt); }
    // Files the system asks the application to open: before the VM is
    // entered kept for the launch's arguments (only for a process started
    // with the system's "-psn_" argument), after it one invoke event of
    // the paths, without entering the player. Always accepted.
    bool openFiles(const std::vector<std::string>& files);
    bool lastInvokeEventCancelled() const { return m_lastInvokeEventCancelled; }
    bool continueUserActivity(const std::string& activityType, const std::string& webpageURL)
    {
        return m_opener.continueUserActivity(m_haveEnteredTvm, activityType, webpageURL);
    }
    // Where the later opens' invoke events go (the application object's
    // dispatch), at the player's API version; null: nowhere.
    void setLaunchEventSink(LaunchEventSink* sink, int apiVersion) { m_opener.setSink(sink, apiVersion); }
    LaunchEventSink* launchEventSink() const { return m_opener.sink(); }

    // --- Timers and the message pump -----------------------------------------
    void startRedrawTimer(uint32_t ms);
    void stopRedrawTimer();
    bool redrawTimerRunning() const;
    // The redraw timer's tick: the whole main display list is drawn again.
    void redrawTimerAction();
    // Any thread: one main-thread pass over the player's messages, unless
    // one is already scheduled.
    void notifyASyncMessages();
    void processASyncMessages();
    bool asyncNotificationPending() const { return m_asyncNotificationPending.load(); }
    // A pass's budget: about three frame intervals (interval / 0.33).
    static int32_t asyncBudgetMs(double frameIntervalMs);

    // --- Life cycle ----------------------------------------------------------
    // Activation resumes what resignation or the background stopped: the
    // player back on screen and active, resumed when it was paused there,
    // a running background task ended, and an invoke event without
    // arguments for content; on an "iPad3" device the stage is drawn again
    // whole 250 ms later. Both do nothing a second time.
    void applicationDidBecomeActive();
    void applicationWillEnterForeground() { applicationDidBecomeActive(); }
    void applicationWillResignActive();
    bool inResignation() const { return m_inResignation; }
    // Resigns, then (unless the application exits on suspend, or a declared
    // background mode is in use) begins a background task
    // when content asked for one, or dispatches "suspend" and pauses the
    // player.
    void applicationDidEnterBackground();
    // The task's end (its expiry, or content giving it up): "suspend" on
    // the application object, and the player pauses.
    void endBackgroundTask();
    bool isBackgroundTaskRunning() const { return m_backgroundTask != 0; }
    // How long a background task may run before it expires.
    void setBackgroundTaskTime(double ms) { m_backgroundTaskTime = ms; }
    bool playerWasPaused() const { return m_playerWasPaused; }
    // The "audio" background mode is declared and a sound plays.
    bool isAudioAllowedInBackground() const;
    // Location updates reach a listener and the source is not muted (on
    // systems before 7 a listener is enough).
    bool isLocationUpdateEnabled() const;
    // A declared background mode is in use, so the application runs on in
    // the background: "audio" while a sound plays, "location" while
    // location updates are enabled (the modes looked at in their order).
    bool keepsRunningInBackground() const;
    // The end of the application, once: the window closes at once,
    // "exiting" goes to content, the timers stop and the runtime's loop ends (the process then exits with
    // exitCode()).
    void applicationWillTerminate();
    bool terminated() const { return m_autoExited; }
    // The heap gives back what it can.
    void applicationDidReceiveMemoryWarning();

    // Content's request to run on in the background (the application
    // object's executeInBackground); giving it up ends a running task.
    bool executeInBackground() override;
    void setExecuteInBackground(bool value) override;

    // --- Exit ----------------------------------------------------------------
    void setExitCode(int32_t code) { m_exitCode = code; }
    // The runtime's exit: the code the process ends with, and the exit is
    // no longer the system's.
    void exitWithCode(int32_t code);
    int32_t exitCode() const { return m_exitCode; }
    bool inSystemInitiatedExitSequence() const { return m_inSystemInitiatedExitSequence; }
    void setInSystemInitiatedExitSequence(bool value) { m_inSystemInitiatedExitSequence = value; }

    CTPlayer* player() const;
    // The application's content window, made with the delegate; the
    // launch gives it the device's window bounds and makes it key.
    CTContentWindow& window() { return m_contentWindow; }
    // The root view controller, made with the delegate.
    CTStandaloneViewController& controller() { return m_controller; }

private:
    void enterTvmWithArguments(const std::vector<std::string>& arguments);
    void cancelBackgroundTask();
    // The device's mixer while a sound plays on in the background.
    SoundMixIOS* backgroundAudioMix() const;

    CTAppRuntime& m_runtime;
    CTContentWindow m_contentWindow;
    CTStandaloneViewController m_controller;
    std::vector<std::string> m_openQueue;
    LaunchURLOpener m_opener;
    std::string m_contentDirectory;
    std::optional<std::string> m_descriptorXml;
    MainRunLoop::TimerId m_redrawTimer = 0;
    bool m_haveEnteredTvm = false;
    bool m_lastInvokeEventCancelled = false;
    bool m_debuggerMode = false;
    bool m_inSystemInitiatedExitSequence = false;
    int32_t m_exitCode = 0;
    CTLaunchOptions m_launchOptions;
    bool m_inResignation = false;
    bool m_playerWasPaused = false;
    bool m_autoExited = false;
    // The background task's expiry timer (0: no task runs).
    MainRunLoop::TimerId m_backgroundTask = 0;
    double m_backgroundTaskTime = kBackgroundTaskTimeMs;
    static constexpr double kBackgroundTaskTimeMs = 180000;
    int m_stageLoads = 0;
    std::atomic<bool> m_asyncNotificationPending { false };
};
