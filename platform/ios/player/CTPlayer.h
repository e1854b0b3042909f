// platform/ios/player/CTPlayer.h
//
// CTPlayer: the platform's player, the one kind of CorePlayer the
// application makes (through the globals' player factory). It answers the
// player's platform questions: its clock is the runtime's elapsed time
// unless a test clock replaces it; its frame timer is the application's own
// timer, so starting one does nothing and succeeds; it keeps running while
// inactive when its flag says so, and runs in the background when the
// application declares the background mode "audio" or "location", or else
// while content asked for a background task; it
// writes the run summary for run events 1 and 2; its localized texts are
// the table the shell loads.
//
// At construction it makes the main GL context the render configuration
// asks for: engine 3 an API 2 context, engine 4 API 3 or else API 2 (both
// switch the player to GPU render mode), anything else, or a refusal, an
// API 1 context and the software rendering level. The player holds it;
// display contexts hold references of their own.
//
// The device's frames come from the stage view's display timer: while the
// root movie plays (its frame timer runs), doPlayFromDisplayLink runs the
// tick of the player's timer glue (CTPlayerTimerGlue.h), which also sends
// the stage view its one didLoad. Every entry from the device (the tick,
// the input entries, shutdown) runs inside the player entry.
//
// Its host commands ("VSCommand:" texts, CTPlayerHost.cpp) answer the
// device's way: "allowscale" switches the stage between show-all and no
// scale, "showmenu" stores the context-menu flag, "quit" and "exec" are not
// taken, anything else is.
//
// Its input: touch points and gestures (input modes 3, gesture selected
// while it is made), 11 touch points on a tablet and 5 on a phone, its own
// gesture list, no cursor, no toggled key, no physical keyboard and a
// virtual one. Whether a key is held is the host's keyboard's answer, when
// the host gives one (every key is up without it).
#pragma once

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/player/CTFontCache.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/CTGlobals.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CTPlayerTimerGlue;
class CTTestClock;
class Context3DCore;
class DisplayContext;
class EAGLContext;
class GLDeviceBase;
struct GLSurfaceDescription;
class PlatformView;
class View;
struct GestureEventData;
struct TouchEventData;

class CTPlayer : public CorePlayer {
public:
    CTPlayer(CTGlobals* globals, VHgc::GC* gc, void* startArgument);
    ~CTPlayer() override;

    // The process's lifecycle listener, which each player made afterwards
    // registers as it is made and removes as it goes.
    static void setLifecycleListener(EventListener* listener);
    static EventListener* lifecycleListener();

    // The factory the shell gives the globals.
    static CorePlayer* create(CTGlobals* globals, VHgc::GC* gc, void* startArgument);
    static void installFactory(CTGlobals& globals) { globals.setPlayerFactory(&CTPlayer::create); }

    int32_t clock() override;
    // A test clock replaces the elapsed-time clock while it is set.
    void setTestClock(CTTestClock* clock) { m_testClock = clock; }
    bool hasVirtualClock() const override { return m_testClock != nullptr; }

    bool keepsRunningWhileInactive() override { return m_keepRunning; }
    // The device's motion sensors deliver no faster than this.
    uint32_t minimumSensorInterval() override { return 15; }
    void setKeepRunningWhileInactive(bool flag) { m_keepRunning = flag; }
    bool allowsBackgroundExecution() override;
    // The application's idle timer is switched off in mode 1 (keep awake).
    void applySystemIdleMode() override;
    // The reachability watch (the host's route netlink).
    NetworkDetector* createNetworkDetector() override;
    // The device's file references: a download only alerts.
    std::unique_ptr<FileReferenceManager> createFileReferenceManager() override;
    // The stage web view of the device (the first flag is not used): made
    // through the maker the web view's layer registers at start-up, for
    // the client (whose owner gives the VM core), with the media flag.
    PlatformWebView* createPlatformWebView(CoreWebViewClient* client, bool useNative, bool media) override;
    using StageWebViewMaker = PlatformWebView* (*)(CoreWebViewClient* client, bool media);
    static void setStageWebViewMaker(StageWebViewMaker maker);
    static StageWebViewMaker stageWebViewMaker();
    // The launch's status and invoke events are the shell's: it hands the
    // player what dispatches them, run when the launch completes.
    void dispatchLaunchInvoke() override
    {
        if (m_launchEvents)
            m_launchEvents();
    }
    void setLaunchEvents(std::function<void()> dispatch) { m_launchEvents = std::move(dispatch); }
    // The application's "UIBackgroundModes" (the descriptor's when made).
    void setBackgroundModes(std::vector<std::string> modes) { m_backgroundModes = std::move(modes); }
    const std::vector<std::string>& backgroundModes() const { return m_backgroundModes; }

    // The main GL context (null when none could be made) and the
    // rendering level it gave: 3 or 4 for a GPU context of that engine
    // type, 1 otherwise.
    // Display contexts keep a reference, so a context outlives the player
    // when a view still holds one.
    const std::shared_ptr<EAGLContext>& mainContext() const { return m_mainContext; }
    int32_t renderingLevel() const { return m_renderingLevel; }
    // Construction's step: (re)makes the main context for an engine type.
    // Public so that tests reach engine types no descriptor gives.
    void createMainContext(int32_t engineType);

    const CTAppDescriptor* applicationDescriptor() override { return &m_descriptor; }
    CTAppDescriptor& descriptor() { return m_descriptor; }

    bool startPlatformTimer(int32_t /*intervalMs*/, int32_t /*toleranceMs*/) override { return true; }
    void stopPlatformTimer() override { }
    // 1 when the host took the command (handleVSCommand).
    int hostCommand(const char* command, const char* argument, bool flag) override;
    void reportRunStatistics(int kind) override;
    // The device's GL context never keeps textures across its events.
    int32_t gpuContextState() override { return 4; }
    const char* localizedText(int id) override;
    void setLocalizedText(int id, const char* text) { m_localizedTexts[id] = text ? text : ""; }

    // A window navigation of an "http:" or "https:" URL is printed and
    // recorded for the shell, which shows it; any other is refused with one
    // line. No URL ever reaches a command line.
    struct Navigation {
        std::string url;
        std::string target;
        std::string data;
        std::string headers;
        int32_t method = 0;
    };
    void navigateWindow(URLRequest* request) override;
    static bool shellOpensURL(const char* url);
    const std::vector<Navigation>& navigations() const { return m_navigations; }

    // --- Input (CTPlayerInput.cpp) ----------------------------------------------------
    static constexpr uint32_t kSupportedInputModes = 3;
    // Also written into the platform's input-mode mask.
    uint32_t supportedInputModes() override;
    // 11 when the device is a tablet (its model names one), else 5.
    int32_t getMaxTouchPoints() override;
    void buildSupportedGestures() override;
    bool hasMouseCursor() override { return false; }
    bool isKeyToggled(int32_t /*keyCode*/) override { return false; }
    // The key-state query by script key code (16 shift, 17 control, 18 alt,
    // 15 command): the modifier flags of the input events and the legacy
    // key test read it.
    bool isKeyDown(int32_t keyCode) override { return m_keyState && m_keyState(keyCode); }
    void setKeyStateQuery(std::function<bool(int32_t)> query) { m_keyState = std::move(query); }
    uint32_t physicalKeyboardFlags() override { return 0; }
    bool hasVirtualKeyboard() override { return true; }
    void setCursorVisible(bool /*visible*/) override { }

    // --- The device's tick and entries (CTPlayerShell.cpp) ---------------------------
    CTPlayerTimerGlue& timerGlue() { return *m_timerGlue; }
    // The root movie plays while its frame timer runs.
    bool isPlaying() const { return timerCount() > 0; }
    // The stage view's display timer: the glue's tick while playing.
    void doPlayFromDisplayLink();
    PlatformView* stageView() const { return m_stageView; }
    void setStageView(PlatformView* view) { m_stageView = view; }
    void setStageViewContentSize(double width, double height);
    // The root movie's stage in whole pixels as the stage view's content.
    void updateStageViewContentSize();
    // Loads url over the root movie (level 0), sizes the stage view to it
    // and starts the network timer, all inside the player's entry; false
    // when the entry was refused.
    bool loadMovieWithURL(const char* url);
    // Stops the play and network timers and marks every sound channel of
    // this player for stopping.
    void unloadMovie();
    // The tick's step: didLoad to the stage view, once, when there is one.
    void notifyStageViewOnce();
    bool stageViewNotified() const { return m_stageViewNotified; }
    // The pending events of the player's platform sockets: each is polled
    // once, unless the player is resetting or inside script or busy work
    // (a socket's callbacks enter the player).
    void deliverSocketEvents();
    // Asynchronous messages wait: the frames (and the delegate's pump) pass
    // them while the movie plays; otherwise one pass with an hour's budget runs on the main
    // thread, posted through the poster the shell installs.
    void requestASyncService() override;
    static constexpr int32_t kASyncServiceBudgetMs = 3600000;
    using MainThreadPoster = void (*)(std::function<void()> work);
    static void setMainThreadPoster(MainThreadPoster poster);
    static MainThreadPoster mainThreadPoster();
    // While the movie plays, the application delegate's message pump is
    // told instead (its pass runs between frames); without one the frames
    // alone pass the queue.
    using PlayingASyncNotifier = void (*)();
    static void setPlayingASyncNotifier(PlayingASyncNotifier notifier);

    // The input entries of the stage view, each inside the player entry.
    // Mouse kinds: 0 down, 1 up, 2 move, in stage pixels; only while
    // touches stand for the mouse.
    void mouseEntry(int32_t kind, double x, double y);
    // Only in the touch-point input mode.
    void touchEntry(const TouchEventData& record);
    // Only in the gesture input mode; all but a begin or an all-at-once
    // gesture reuse the target the gesture began on.
    void gestureEntry(GestureEventData& record);
    void doubleClickEntry(double x, double y);

    // The root movie's parameters the host gives, taken once.
    void setHostParameters(const char* text);
    const char* hostParameters() const { return m_hostParameters ? m_hostParameters->c_str() : nullptr; }
    void clearHostParameters() { m_hostParameters.reset(); }

    // Remote notifications: the type mask a style list asks for ("alert"
    // 4, "sound" 2, "badge" 1; none or an empty list 7), -1 for a list
    // with another style, which registers nothing.
    static int32_t notificationTypeMask(const std::vector<std::string>* styles);
    void subscribeRemoteNotifications(const std::vector<std::string>* styles);
    void unsubscribeRemoteNotifications() { m_registeredNotificationMask = 0; }
    // The mask last registered with the device; -1 before any.
    int32_t registeredNotificationMask() const { return m_registeredNotificationMask; }
    void requestBackgroundTask(bool flag) { m_backgroundTaskRequested = flag; }
    // The application is in the foreground (cleared as it resigns active).
    bool appInForeground() const { return m_appInForeground; }
    void setAppInForeground(bool flag) { m_appInForeground = flag; }
    bool isBackgroundTaskRequested() const { return m_backgroundTaskRequested; }

    // A context in the main context's sharegroup, current on the calling
    // thread, with a 200 x 200 colour and depth target; false for the
    // software engine or when none can be made.
    bool createSharedGLContext();
    bool createSharedGLContext(int32_t engineType);
    void destroySharedGLContext();
    EAGLContext* sharedContext() const { return m_sharedContext.get(); }
    uint32_t sharedFramebuffer() const { return m_sharedFramebuffer; }

    // The device fonts the device-font code used last.
    CTFontCache& fontCache() { return m_fontCache; }

    // The end of the application: the timers die and the player shuts
    // down, then, inside the entry, closes everything and cleans up.
    void shutdown();
    // The lowest stack address script may reach on the calling thread.
    static uintptr_t getStackLimit();

    // --- Host commands (CTPlayerHost.cpp) ---------------------------------------
    bool handleVSCommand(const char* command, const char* argument);

    // --- Host queries and the message box (CTPlayerHostFunctions.cpp) ----------
    // The stage view's bounds in device pixels (points times the screen's
    // scale, each truncated); (0, 0) before a stage view is attached.
    void getViewPixelSize(int32_t out[2]) const;
    // 11 on a tablet, 5 on any other device.
    int32_t getDeviceIdiomCode() const;
    // The text of a localized message id as the platform's utilities name
    // it (its identifier, "IDS_<?>" for an unknown id).
    VexaString getLocalizedString(int32_t id) const;
    // The surface the main display list's view draws to on the GPU; false
    // while that view has no GL display device.
    bool getDisplaySurfaceInfo(GLSurfaceDescription& out);
    // The GL display device a display context draws with (null: none);
    // the render layer, above this one, registers it at start-up.
    using GLDeviceFinder = GLDeviceBase* (*)(DisplayContext* context);
    static void setGLDeviceFinder(GLDeviceFinder finder);
    static GLDeviceFinder glDeviceFinder();
    // A 3D back end for a Stage3D of a view: render modes 0, 2 and 4 make
    // one through the factory the 3D API registers at start-up (profile -1:
    // the best the device supports); others get none. A view that cannot
    // take one yet (none, or no GL display) sets retry: ask again next tick.
    using Context3DFactory
        = Context3DCore* (*)(View* view, int32_t profile, bool& retry, int32_t stage3DIndex);
    static void setContext3DFactory(Context3DFactory factory);
    static Context3DFactory context3DFactory();
    Context3DCore* createContext3D(
        View* view, int32_t renderMode, int32_t profile, bool& retry, int32_t stage3DIndex);
    // An alert with the two texts and the buttons " Cancel ? " and " OK ? ",
    // shown through the message-box shower the shell installs (standard
    // error, one line, without one).
    void showMessageBox(const char* title, const char* text);
    struct MessageBox {
        std::string title;
        std::string text;
        std::string cancelButton;
        std::string otherButton;
    };
    using MessageBoxShower = std::function<void(const MessageBox& box)>;
    static void setMessageBoxShower(MessageBoxShower shower);
    // The debugger's platform operations, through the debugger alerts
    // (DebuggerAlerts.h): the host prompt, whose answer becomes the
    // "debuggerMachine" setting, and listening with a countdown.
    std::string askDebuggerHost() override;
    int listenForDebugger(const std::string& host, int32_t port) override;
    // The local-access prompt: the device has no settings page to trust a
    // local file from, so the refusal is only shown (a message box: a
    // dialog in the window, a line headless) and the answer is a refusal.
    int32_t promptLocalAccess(const char* localPath, const char* target, bool targetIsLocal) override;
    static constexpr char kLocalAccessTitle[] = "Local content security";
    // The device's system log: the text and a line end, on standard error.
    void writeLogLine(const char* text);
    // The device's settings never hide the screen from content, so full
    // screen is never forbidden; the display states change nothing, and no
    // container receives script's callbacks.
    bool isFullScreenForbidden() const { return false; }
    void applyDisplayState() { }
    void exposeExternalCallback(const char* /*name*/) { }
    // The bridge's new callback is exposed to the container (none here).
    void platformCallbackAdded(const char* name) override { exposeExternalCallback(name); }
    // The language of the VM's own messages.
    const char* getUILanguage() const { return "en"; }

private:
    CTTestClock* m_testClock = nullptr;
    bool m_keepRunning = false;
    std::vector<std::string> m_backgroundModes;
    CTAppDescriptor m_descriptor;
    std::map<int, std::string> m_localizedTexts;
    std::vector<Navigation> m_navigations;
    int32_t m_renderingLevel = 1;
    std::shared_ptr<EAGLContext> m_mainContext;
    std::unique_ptr<EAGLContext> m_sharedContext;
    uint32_t m_sharedFramebuffer = 0;
    uint32_t m_sharedColorRenderbuffer = 0;
    uint32_t m_sharedDepthRenderbuffer = 0;
    std::unique_ptr<CTPlayerTimerGlue> m_timerGlue;
    PlatformView* m_stageView = nullptr;
    bool m_stageViewNotified = false;
    std::unique_ptr<std::string> m_hostParameters;
    int32_t m_registeredNotificationMask = -1;
    bool m_backgroundTaskRequested = false;
    bool m_appInForeground = true;
    CTFontCache m_fontCache;
    EventListener* m_lifecycleListener = nullptr;
    std::function<void()> m_launchEvents;
    std::function<bool(int32_t)> m_keyState;
};
