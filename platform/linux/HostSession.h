// platform/linux/HostSession.h
//
// HostSession: one run of the player on the Linux host, as the main program
// and the on-screen tests make it: the heap, collector, globals and the
// platform's player on a virtual clock, the root movie loaded from a file,
// and the main view shown through a HostViewClient. Each frame moves the
// clock by one frame interval and runs one tick, so a run of N frames gives
// the same pictures on any machine. The session gives its player the
// device's game-input object, over the test controllers that the scripted
// input makes, presses and connects.
//
// Start-up, in order: the player's own file root, the application runtime
// (ZarnRuntime: its collector), every hook the subsystems declare
// (HostHooks.h) and the task runner; open launches the runtime, which makes
// the globals and the player, and runs the movie through its version gate.
// The application descriptor, when one is read, is active before the
// player is made and for as long as the session. The session's end tears
// the runtime down.
#pragma once

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/app/CTApplicationEvents.h"
#include "platform/ios/app/CTInitialWindow.h"
#include "platform/ios/app/CTStandaloneView.h"
#include "platform/ios/app/CTStandaloneViewController.h"
#include "platform/ios/input/CTStageView.h"
#include "platform/linux/HostLaunch.h"
#include "platform/linux/HostTouches.h"

#include "platform/ios/player/CTTestClock.h"
#include "platform/linux/ScriptedInput.h"
#include "player/display/DisplayGeometry.h"

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AsyncTaskRunner;
class CTPlayer;
class CTStandaloneViewController;
class CTWindow;
class EAGLLayer;
class GameController;
class ClockedAudioSink;
class HostAudioDevice;
class HostViewClient;
class PixelSurface;
class View;
class HostWindow;
struct VexaKey;

class HostSession {
public:
    // The player's documents and saves live in dataFolder when given (it
    // outlives the session), else in a root of the session's own, removed
    // with it.
    explicit HostSession(const std::string& dataFolder = "");
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // The application descriptor the player reads, from the file at path;
    // false with a one-line error() when it cannot be read or is not XML.
    // Called before open; without it the descriptor some other code made
    // active holds, and with none the player takes the defaults.
    bool readDescriptor(const std::string& path);
    // The descriptor that goes with a movie: "application.xml" in its folder.
    static std::string descriptorBeside(const std::string& moviePath);

    // How the application is opened, told before open: the process's
    // arguments (the launch's invoke carries those after "--"), and a URL
    // with the id of the application that opened it.
    void setLaunchArguments(std::vector<std::string> arguments) { m_launchArguments = std::move(arguments); }
    void openWithURL(std::string url, std::optional<std::string> sourceApp)
    {
        m_launchUrl = std::move(url);
        m_launchSourceApp = std::move(sourceApp);
    }
    // Files the system opens the running application with once it has
    // launched.
    void openFilesAfterLaunch(std::vector<std::string> files) { m_filesToOpen = std::move(files); }

    // Loads the movie at path and shows it in a view of the movie's stage
    // size, in window when given (else headless). False with a one-line
    // error() when the file is missing, unreadable or not a movie, or
    // ends before its first frame ("PATH ends before its first frame").
    bool open(const std::string& path, HostWindow* window);
    const std::string& error() const { return m_error; }
    // The player stopped the movie (a corrupt tag): the frame of this run
    // (1 is the first runFrame) in which it stopped; 0 while it plays on.
    int64_t stoppedAtFrame() const { return m_stoppedAt; }
    // The frames run so far (a scripted line of frame N runs before the Nth).
    int64_t framesRun() const { return m_ticks; }
    // The task runner display code submits to (image decodes); its tasks
    // complete at the start of each frame (headless: every task submitted
    // before it has run by then, or the frame's budget for them ran out).
    AsyncTaskRunner& tasks() const { return *m_tasks; }

    // One tick one frame interval later on the virtual clock; the first
    // shows the frame the movie starts on.
    void runFrame();
    // Whole repaint: every frame paints the whole stage, not only the
    // rectangles that changed. The frames of such a run are what the
    // dirty rectangles of an ordinary run must add up to.
    void setWholeRepaint(bool whole) { m_wholeRepaint = whole; }
    // The platform debugs remotely: a movie with a debug password connects
    // to the debugger host (or listens for it, as the descriptor's
    // incoming debug port says). Set before open.
    void setRemoteDebugging(bool on) { m_remoteDebugging = on; }
    bool wholeRepaint() const { return m_wholeRepaint; }
    // Headless: the frames run while unread is set do all a frame does
    // (scripts, events, timers, sound, the calc pass) but, in software,
    // paint nothing and draw nothing onto the stage layer, which nobody
    // reads then: what they would have painted stays pending, and the
    // first frame run without it paints all of it and shows on the layer
    // what it would have shown had every frame been painted and drawn
    // there. A run that writes every tenth frame sets it for the nine
    // between.
    void setFrameUnread(bool unread);
    // After runFrame: the same frame painted whole, without moving the run
    // on. image takes what the stage layer shows once every pixel of the
    // stage is painted from nothing (empty before the first present);
    // then the frame's own painting is put back (its pixels, its pending
    // rectangles, what the layer shows), so the next frame paints only
    // what changed on what this one painted, exactly as without the call.
    // A frame whose view draws nothing (rendering suppressed, no surface)
    // shows what the layer last presented. False with error() when the
    // display context keeps a back buffer on the GPU, which cannot be put
    // back.
    bool paintWholeBeside(std::vector<uint32_t>& image);
    int32_t stageWidth() const { return m_width; }
    int32_t stageHeight() const { return m_height; }
    CTPlayer* player() const { return m_player; }
    // The application's one window as script sees it (none before open).
    const CTInitialWindow* initialWindow() const { return m_initialWindow.get(); }
    View& view() const;
    HostViewClient& client() const { return *m_client; }
    // The view's current root surface; null before the first frame.
    PixelSurface* surface() const;
    CTStageView* stageView() const { return m_stageView; }
    // The stage layer: what the last frame showed.
    EAGLLayer& layer() const;
    // The window changed size: the surface follows at the next frame.
    void resizeWindow(int32_t width, int32_t height);
    // The device's screen takes a new size (a scripted resize): the stage
    // and the frames take it, and content hears the stage's resize.
    void resizeScreen(int32_t width, int32_t height);

    // Touches on the stage (the window's mouse and fingers, the scripted
    // fingers) reach the stage view through this layer once a movie is open.
    HostTouches& touches() { return m_touches; }
    // The pointer moved over the view (view pixels) with no button held:
    // the view's mouse move (roll-overs, the hand cursor) and a hover point
    // of its own (a stylus held over the screen), never the mouse.
    void hover(int32_t x, int32_t y);
    // The hovering pointer left the view.
    void hoverEnded();
    // The hover point's id, which no finger has.
    static constexpr int32_t kHoverId = -2;
    // A press or release of the secondary (1) or middle (2) button: its own
    // down flag, which MouseEvent.buttonDown reads. The view has no entry
    // for them (nor for the wheel), so nothing else happens.
    void setButtonDown(int button, bool down);
    // The device turns a quarter: content hears "orientationChanging" and
    // may prevent it; otherwise the screen's sides swap, the orientation
    // changes and "orientationChange" follows. True when it turned.
    bool rotate();
    // The device turns to orientation (1 portrait, 2 upside down, 3 and 4
    // the landscapes) and the interface follows as the application's root
    // view controller allows; nothing without the application's delegate.
    // True when the interface turned.
    bool rotateDevice(int64_t orientation);
    // The device's orientation: "default", or "rotatedRight" once turned.
    const std::string& orientation() const { return m_orientation; }
    // Scripted input for the frames to come (ScriptedInput.h); false with
    // error() when the file cannot be read or has a bad line.
    bool loadInput(const std::string& path);
    // A scripted finger's point lay outside the visible stage when its step
    // came due: the run ends there (ended()), error() naming the line
    // ("FILE:LINE: the point X,Y is outside the visible stage").
    bool inputRefused() const { return m_inputRefused; }
    // A change of the application's life cycle, told to its delegate.
    void changeLifecycle(ScriptedInput::LifecycleChange change);
    // The player's window; closing it ends the application.
    CTWindow* window() const { return m_window.get(); }
    // The application ended (terminate): the host's loop stops.
    void end() { m_ended = true; }
    bool ended() const { return m_ended; }
    // Keys and text for the main view (HostKeys.h): a key down, its press,
    // its up; typed text as one press per UTF-16 unit; pressKey all three.
    // The keys held between a down and its up are the player's key state
    // (its events' modifier flags).
    void keyDown(const VexaKey& key);
    void keyPress(const VexaKey& key);
    void keyUp(const VexaKey& key);
    void pressKey(const VexaKey& key);
    void typeText(const std::string& utf8);
    // The platform keyboard's composition (an input method's marked text):
    // kept by the view (its text and clauses) and shown in the focused
    // field, its caret from caretBegin to caretEnd (UTF-16 units of text);
    // empty text ends it unconfirmed. typeText then confirms it with the
    // text it types, which the view commits. Nothing without a text-input
    // client (a focused field).
    void composeText(const std::string& utf8, int32_t caretBegin, int32_t caretEnd);
    bool composing() const;
    // A stage pixel as a view pixel, through the stage's current scaling
    // (and, in full screen with a source rectangle, the root view's fit).
    void stageToView(int32_t& x, int32_t& y) const;
    // Whether a view pixel lies on the view, where the stage shows.
    bool onView(int32_t x, int32_t y) const;
    // Headless: the screen as the window shows it (ScreenCompositor.h), as
    // a PNG at path: the launch picture from the launch until the stage has
    // loaded (the first frame), then the stage. False when it cannot be
    // written.
    bool writeScreenPng(const std::string& path) const;
    // The launch picture (its controller and what it shows); null before open.
    hostlaunch::LaunchScreen* launchScreen() const { return m_launchScreen.get(); }
    // Headless: everything the mixer plays from its first open goes to a
    // WAV file at path (44.1 kHz 16-bit stereo). False with error() when
    // it cannot be made, or in a window, where sound plays aloud.
    bool writeWav(const std::string& path);

private:
    void makeHostRoot(const std::string& dataFolder);
    // The stage of that size shown in the view, the interface's turns
    // followed.
    void showStage(int32_t width, int32_t height);
    // The runtime's version gate refused the root movie: nothing loaded.
    bool m_contentRefused = false;
    void startTaskRunner();
    // The root view takes the client's rectangle (fitted to a source
    // rectangle in full screen) and the stage view its size.
    void layOutStageView();
    // The host's side of the root view's frame: the fingers' origin and
    // where a window shows the layer.
    void followRootView();
    // The root view refitted when the source rectangle changed in full screen.
    void followFullScreenSource();
    // Full screen with a source rectangle: the stage layer holds the source
    // alone and the screen shows it scaled into the root view's frame
    // (unless a GPU compositor fits the stage into the whole view itself).
    bool stageFitted() const;
    void refreshOverlays();
    // What the root view was last fitted for.
    bool m_fitted = false;
    SRECT m_fittedSource;
    // The application's root view controller takes the interface's turns.
    void attachController();
    CTStandaloneViewController* m_controller = nullptr;

    std::string m_hostRoot;
    CTTestClock m_clock;
    std::unique_ptr<AsyncTaskRunner> m_tasks;
    // The last frame's wait for the decodes ran out of its budget: until
    // they catch up, frames only look.
    bool m_decodesStalled = false;
    CTAppDescriptor m_descriptor;
    bool m_ownDescriptor = false;
    CTPlayer* m_player = nullptr;
    HostViewClient* m_client = nullptr;
    // The root view controller's view, which holds the stage view: made
    // here for the delegate's controller, or for one of the session's own
    // when there is no delegate.
    std::unique_ptr<CTStandaloneViewController> m_ownController;
    std::unique_ptr<CTStandaloneView> m_standaloneView;
    CTStageView* m_stageView = nullptr;
    std::unique_ptr<CTWindow> m_window;
    // The launch's NativeWindow over m_window (goes before it).
    std::unique_ptr<CTInitialWindow> m_initialWindow;
    int32_t m_width = 0;
    int32_t m_height = 0;
    // The exact time the frames played so far take, and the clock's whole
    // milliseconds since the session began.
    double m_playedTime = 0;
    double m_clockTime = 0;
    int64_t m_ticks = 0;
    int64_t m_stoppedAt = 0;
    bool m_wholeRepaint = false;
    // The frame's own pixels while it is painted whole beside the run.
    std::vector<uint8_t> m_keptPixels;
    bool m_ended = false;
    bool m_headless = true;
    bool m_remoteDebugging = false;
    // Headless, on the virtual clock, a frame waits for the debugger host
    // to have seen the last one end, so that the frames come out as
    // without a debugger.
    static constexpr std::chrono::milliseconds kDebuggerHostBudget { 10000 };
    void awaitDebuggerHost();
    HostTouches m_touches;
    // The hover point is over the view, where it was last.
    bool m_hovering = false;
    int32_t m_hoverX = 0;
    int32_t m_hoverY = 0;
    void hoverPoint(uint8_t stage);
    ScriptedInput m_input;
    bool m_inputRefused = false;
    // The alert buttons the script tapped and not yet taken (their lines).
    std::deque<ScriptedInput::Step> m_alertTaps;
    bool m_answersAlerts = false;
    // The key down went to a native text view: its press and release too.
    bool m_editorKey = false;
    // The script key codes of the keys held down.
    std::set<int32_t> m_keysDown;
    // Sound: played on the virtual clock headless, through the host's
    // audio device in a window.
    std::unique_ptr<ClockedAudioSink> m_clockedAudio;
    std::unique_ptr<HostAudioDevice> m_audioDevice;
    bool m_wasVisible = true;
    // The stage's view matrix the native overlays last followed.
    MATRIX m_overlayMatrix;
    void playAudio();
    void followActivity();
    void followStageMatrix();
    void runScriptedInput(int64_t frame);
    void runControllerStep(const ScriptedInput::Step& step);
    // The scripted controllers by name, for the whole session: a device
    // refers to its controller while it is connected.
    struct ScriptedController {
        std::unique_ptr<GameController> controller;
        bool connected = false;
    };
    std::map<std::string, ScriptedController> m_controllers;
    std::string m_orientation = "default";
    // Whether the window was last wider than high (a resize across it turns
    // the device).
    bool m_windowLandscape = true;
    // The device's quarter turn (with swapScreen, the screen's sides swap
    // too): false when content prevented it.
    // Whether the aspect ratio content asked the stage for lets the screen
    // be landscape (or, false, upright).
    bool aspectAllows(bool landscape) const;
    bool turn(bool swapScreen);
    // The launch: what it was opened with (written into the active
    // descriptor at open), and where its events go.
    std::optional<std::vector<std::string>> m_launchArguments;
    std::optional<std::string> m_launchUrl;
    std::optional<std::string> m_launchSourceApp;
    std::vector<std::string> m_filesToOpen;
    // The player showed a message box: the screen shows it from then on.
    bool m_messageBoxShown = false;
    bool m_launchWritten = false;
    // The launch's and later opens' events, on the application object.
    std::unique_ptr<ApplicationEventSink> m_launchEvents;
    std::unique_ptr<hostlaunch::LaunchScreen> m_launchScreen;
    // The player said the root's first frame is placed.
    bool m_rootPlaced = false;
    static bool delegateEnteredVM();
    void launchComplete();
    std::string m_error;
};
