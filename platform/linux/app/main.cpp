// platform/linux/app/main.cpp: the main program. Plays a movie (the game's
// movie by default) as the device's shell does: the application descriptor
// beside it (or the one given) read before the player is made, then on the
// virtual clock either headless, a fixed number of frames each written as a
// PNG of what the stage layer presented, or in a window until it is closed,
// one frame per player frame interval.
#include "platform/ios/ApplicationIdleTimer.h"
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/UserDefaults.h"
#include "platform/ios/app/ApplicationMain.h"
#include "platform/ios/app/CTAppController.h"
#include "platform/ios/app/CTAppRuntime.h"
#include "platform/ios/app/CTApplication.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/FramePacer.h"
#include "platform/linux/HostKeys.h"
#include "platform/linux/HostMicrophone.h"
#include "platform/linux/HostPointerEvents.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/HostViewClient.h"
#include "platform/linux/HostWindow.h"
#include "platform/linux/LetterboxOverlay.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/app/DeviceOptions.h"
#include "platform/linux/app/GameOptions.h"
#include "player/sharedobjects/SharedObjectFile.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Options {
    std::string movie = VH_GAME_MOVIE;
    std::string outDir = "frames";
    // Headless: where the screen PNGs go (none when empty).
    std::string screenDir;
    long frames = 24;
    bool framesGiven = false;
    bool window = false;
    bool help = false;
    bool wholeRepaint = false;
    // Headless: where each frame written goes again, painted whole (none
    // when empty).
    std::string wholeDir;
    // The frames painted whole for it: those written in any of the ranges,
    // each from its first to its last frame, every every-th of them counted
    // from its first (all the frames written when none is given).
    std::vector<FrameRange> wholeFrames;
    std::string input;
    std::string descriptor;
    std::string wav;
    // The system opens the application with this URL, for this application.
    std::string openUrl;
    std::vector<std::string> openFiles;
    std::optional<std::string> sourceApp;
    // The system opens the application from a notification of this payload.
    std::optional<std::map<std::string, std::string>> notification;
    // How long a background task content asks for may run (0: the
    // delegate's own limit).
    double backgroundTaskMs = 0;
    GameOptions game;
    // The platform debugs remotely (a movie's debug password connects).
    bool remoteDebug = false;
    // The device options as given, applied over the device once the user
    // defaults (its languages) are read; each checked as it is parsed.
    std::vector<std::pair<bool (*)(DeviceDescription&, const char*, std::string&), std::string>> device;
};

// A device option: checked now, applied with the others after parsing.
bool addDeviceOption(Options& options, bool (*set)(DeviceDescription&, const char*, std::string&),
    const char* value, std::string& error)
{
    DeviceDescription scratch;
    if (!set(scratch, value, error))
        return false;
    options.device.emplace_back(set, value);
    return true;
}

void applyDeviceOptions(const Options& options)
{
    if (options.device.empty())
        return;
    DeviceDescription device = PlatformCapabilities::device();
    std::string unused;
    for (const auto& [set, value] : options.device)
        set(device, value.c_str(), unused);
    PlatformCapabilities::setDevice(device);
}

// One option of the command line: its name, the word its value shows as in
// the usage (null when it takes none), its help (lines after the first
// start with the continuation indent), and what it does to the options;
// false with error for a bad value. A new option is one row.
struct Option {
    const char* name;
    const char* value;
    const char* help;
    bool (*apply)(Options& options, const char* value, std::string& error);
};

// A frame count of option: a whole number from 1 to 100000.
bool parseFrameCount(const char* option, const char* text, long& count, std::string& error)
{
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno || end == text || *end || n < 1 || n > 100000) {
        error = std::string(option) + " takes a whole number from 1 to 100000, not " + text;
        return false;
    }
    count = n;
    return true;
}

bool parseFrames(Options& options, const char* text, std::string& error)
{
    options.framesGiven = parseFrameCount("--frames", text, options.frames, error);
    return options.framesGiven;
}

// The background task's limit: seconds, more than 0 and at most a day.
bool parseBackgroundTime(Options& options, const char* text, std::string& error)
{
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text, &end);
    if (errno || end == text || *end || !(seconds > 0 && seconds <= 86400)) {
        error = std::string("--background-time takes seconds, more than 0 and at most 86400, not ") + text;
        return false;
    }
    options.backgroundTaskMs = seconds * 1000;
    return true;
}

// Whether frame, written, is also painted whole beside the run.
bool wholeFrameDue(const Options& options, long frame)
{
    if (options.wholeDir.empty())
        return false;
    return options.wholeFrames.empty() || inFrameRanges(options.wholeFrames, frame);
}

const Option kOptions[] = {
    { "--window", nullptr, "show the stage in a window instead of writing frames",
        [](Options& o, const char*, std::string&) {
            o.window = true;
            // In a window the microphone records from the machine's device.
            setHostMicrophoneDevice(true);
            return true;
        } },
    { "--frames", "N",
        "frames to run on the virtual clock (default 24; 1..100000);\n"
        "in a window, run until it closes unless given",
        &parseFrames },
    { "--out", "DIR", "headless: write frame-0001.png... into DIR (default frames)",
        [](Options& o, const char* v, std::string&) {
            o.outDir = v;
            return true;
        } },
    { "--screen-png", "DIR",
        "headless: also write the screen as the window shows it (the\n"
        "launch picture, then the stage) as screen-0000.png (at the\n"
        "launch), screen-0001.png... into DIR",
        [](Options& o, const char* v, std::string&) {
            o.screenDir = v;
            return true;
        } },
    { "--descriptor", "FILE",
        "the application descriptor (XML) to read; without it,\n"
        "application.xml beside MOVIE when there is one, else the\n"
        "defaults (software rendering)",
        [](Options& o, const char* v, std::string&) {
            o.descriptor = v;
            return true;
        } },
    { "--default", "KEY=VALUE", "a user default of the device (VXPIsAccelerometerMuted=YES)",
        [](Options&, const char* v, std::string& e) { return UserDefaults::standard().setFromText(v, e); } },
    { "--defaults", "FILE", "user defaults from FILE, one KEY=VALUE a line",
        [](Options&, const char* v, std::string& e) { return UserDefaults::standard().loadFile(v, e); } },
    { "--input", "FILE",
        "input to play, a step a line: FRAME tap|down|move|up|hover X Y\n"
        "[stage|view] [finger N], FRAME key NAME, FRAME text TEXT,\n"
        "FRAME compose BEGIN END [TEXT] (the input method's),\n"
        "FRAME resize WIDTH HEIGHT, FRAME rotate [N], FRAME activate|\n"
        "deactivate|background|foreground|memory-warning|terminate,\n"
        "FRAME open-url URL, FRAME load-movie URL, FRAME unload-movie,\n"
        "FRAME message-box TITLE|TEXT",
        [](Options& o, const char* v, std::string&) {
            o.input = v;
            return true;
        } },
    { "--wav", "FILE", "headless: write the sound played, from the first, to FILE",
        [](Options& o, const char* v, std::string&) {
            o.wav = v;
            return true;
        } },
    { "--microphone", "FILE", "the microphone records FILE (WAV, 16-bit PCM), in a loop",
        [](Options&, const char* v, std::string&) {
            setHostMicrophoneFile(v);
            return true;
        } },
    { "--open-url", "URL", "the application is opened with URL (its launch's invoke event)",
        [](Options& o, const char* v, std::string&) {
            o.openUrl = v;
            return true;
        } },
    { "--open-file", "PATH", "once launched, the application is asked to open PATH (repeatable)",
        [](Options& o, const char* v, std::string&) {
            o.openFiles.push_back(v);
            return true;
        } },
    { "--source-app", "ID", "with --open-url: the id of the application that opened it",
        [](Options& o, const char* v, std::string&) {
            o.sourceApp = v;
            return true;
        } },
    { "--notification", "KEY=VALUE",
        "the application is opened from a notification whose payload\nholds KEY (its launch's invoke event); "
        "repeatable",
        [](Options& o, const char* v, std::string& e) {
            const char* equals = std::strchr(v, '=');
            if (!equals || equals == v) {
                e = "--notification takes KEY=VALUE, not " + std::string(v);
                return false;
            }
            if (!o.notification)
                o.notification.emplace();
            (*o.notification)[std::string(v, equals)] = equals + 1;
            return true;
        } },
    { "--background-time", "SECONDS",
        "how long the application runs on in the background when\n"
        "content asks for it (executeInBackground) before the\n"
        "system suspends it (default 180)",
        &parseBackgroundTime },
    { "--repaint-whole", nullptr,
        "paint the whole stage, not only what changed: on every frame\nwritten, or every frame when none is",
        [](Options& o, const char*, std::string&) {
            o.wholeRepaint = true;
            return true;
        } },
    { "--whole-out", "DIR",
        "headless: also write each frame written, painted whole\n"
        "beside the run (which goes on painting only what changed),\n"
        "under its name into DIR",
        [](Options& o, const char* v, std::string&) {
            o.wholeDir = v;
            return true;
        } },
    { "--whole-frames", "[FIRST-]LAST[/K][,...]",
        "with --whole-out: only the frames written from FIRST\n"
        "(default 1) to LAST, and of those only every K-th frame\nfrom FIRST on; "
        "ranges apart by commas add up",
        [](Options& o, const char* v, std::string& e) {
            return parseFrameRanges("--whole-frames", v, o.wholeFrames, e);
        } },
    { "--seed", "N", "fix Math.random's sequence (0..4294967295)",
        [](Options& o, const char* v, std::string& e) { return setGameSeed(o.game, v, e); } },
    { "--data", "DIR", "the game's data folder, where saves live\n(default $XDG_DATA_HOME/parlour)",
        [](Options& o, const char* v, std::string& e) { return setGameDataFolder(o.game, v, e); } },
    { "--png-every", "K", "headless: write every K-th frame (0: none; default 1)",
        [](Options& o, const char* v, std::string& e) { return setPngEvery(o.game, v, e); } },
    { "--png-frames", "[FIRST-]LAST[/K][,...]",
        "headless: write only the frames from FIRST (default 1) to\n"
        "LAST, every K-th from FIRST on (in place of --png-every);\n"
        "ranges apart by commas add up",
        [](Options& o, const char* v, std::string& e) { return setPngFrames(o.game, v, e); } },
    { "--game-log", nullptr, "print the game's log lines",
        [](Options& o, const char*, std::string&) {
            o.game.gameLog = true;
            return true;
        } },
    { "--machine", "ID", "the device's model (default iPad4,1)",
        [](Options& o, const char* v, std::string& e) {
            return addDeviceOption(o, &setDeviceMachine, v, e);
        } },
    { "--screen", "WxH@S",
        "the device's screen in points and its scale (default\n"
        "1024x768@2): the screen content reads (Capabilities), the\n"
        "launch picture and a \"high\" display resolution's scale; the\n"
        "game's stage keeps its own 1136x640, so its frames stay",
        [](Options& o, const char* v, std::string& e) {
            return addDeviceOption(o, &setDeviceScreen, v, e);
        } },
    { "--system-version", "V", "the device's system version (default 9.3)",
        [](Options& o, const char* v, std::string& e) {
            return addDeviceOption(o, &setDeviceSystemVersion, v, e);
        } },
    { "--remote-debug", nullptr,
        "debug remotely: a movie with a debug password connects to the\n"
        "debugger host on port 7935 (or listens on the descriptor's incoming\n"
        "debug port)",
        [](Options& o, const char*, std::string&) {
            o.remoteDebug = true;
            return true;
        } },
    { "--help", nullptr, "this text",
        [](Options& o, const char*, std::string&) {
            o.help = true;
            return true;
        } },
};

std::string usage()
{
    std::string text = "usage: parlour [OPTION]... [MOVIE] [-- ARGUMENT...]\n"
                       "  Plays MOVIE (default: the game's movie the build makes) with the\n"
                       "  application descriptor application.xml beside it, when there is one.\n"
                       "  The arguments after -- are the application's (its launch's invoke event).\n";
    constexpr size_t kColumn = 23;
    for (const Option& option : kOptions) {
        std::string head
            = std::string("  ") + option.name + (option.value ? std::string(" ") + option.value : "");
        head += head.size() + 2 <= kColumn ? std::string(kColumn - head.size(), ' ') : "  ";
        text += head;
        for (const char* help = option.help; *help; ++help) {
            text += *help;
            if (*help == '\n')
                text += std::string(kColumn, ' ');
        }
        text += '\n';
    }
    return text;
}

const Option* findOption(const std::string& name)
{
    for (const Option& option : kOptions)
        if (name == option.name)
            return &option;
    return name == "-h" ? findOption("--help") : nullptr;
}

// False with a message for an option it does not know or a bad value.
bool parse(int argc, char** argv, Options& options, std::string& error)
{
    bool movieGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The rest is the application's.
        if (arg == "--")
            break;
        if (const Option* option = findOption(arg)) {
            if (option->value && i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            if (!option->apply(options, option->value ? argv[++i] : nullptr, error))
                return false;
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (movieGiven) {
            error = "only one movie at a time";
            return false;
        } else {
            options.movie = arg;
            movieGiven = true;
        }
    }
    return true;
}

// The movie stopped (a corrupt tag): one line, exit 1.
int reportStopped(const HostSession& session, const Options& options)
{
    std::fprintf(stderr, "parlour: %s is corrupt (stopped at frame %lld)\n", options.movie.c_str(),
        static_cast<long long>(session.stoppedAtFrame()));
    return 1;
}

// SIGTERM and SIGINT end the application as the system does: the next
// frame's turn runs its termination.
volatile std::sig_atomic_t g_terminateSignal = 0;

void onTerminateSignal(int)
{
    g_terminateSignal = 1;
}

void installTerminateSignals()
{
    std::signal(SIGTERM, &onTerminateSignal);
    std::signal(SIGINT, &onTerminateSignal);
}

// Between frames: a termination signal reaches the delegate; true once the
// application has ended.
bool applicationEnded(HostSession& session)
{
    if (g_terminateSignal)
        if (CTAppController* delegate = CTAppController::shared())
            delegate->applicationWillTerminate();
    return session.ended();
}

// The scripted input tapped where the screen shows nothing of the stage.
int inputRefused(const HostSession& session)
{
    std::fprintf(stderr, "parlour: %s\n", session.error().c_str());
    return 1;
}

// A frame as the screen would show it, in every render mode: the stage
// layer's image (empty: the stage never presented, as for content the
// runtime refused to load, and the screen's background is written) with
// the letterbox extension's bars when content asked for any that show.
bool writeFrame(const HostSession& session, const std::vector<uint32_t>& image, const std::string& path)
{
    if (image.empty())
        return session.writeScreenPng(path);
    const EAGLLayer& layer = session.layer();
    const extensions::ExtensionState& bars = extensions::extensionState();
    if (!bars.horizontal.shown() && !bars.vertical.shown())
        return writeImagePng(image, layer.presentedWidth(), layer.presentedHeight(), path);
    std::vector<uint32_t> shown = image;
    drawLetterbox(shown, layer.presentedWidth(), layer.presentedHeight(), bars);
    return writeImagePng(shown, layer.presentedWidth(), layer.presentedHeight(), path);
}

int runHeadless(HostSession& session, const Options& options)
{
    std::error_code failure;
    // A run that writes no frame makes no folder for them.
    const bool writesFrames = framesWritten(options.game);
    if (writesFrames)
        std::filesystem::create_directories(options.outDir, failure);
    if (failure) {
        std::fprintf(
            stderr, "parlour: cannot make %s: %s\n", options.outDir.c_str(), failure.message().c_str());
        return 1;
    }
    if (writesFrames && !options.wholeDir.empty()) {
        std::filesystem::create_directories(options.wholeDir, failure);
        if (failure) {
            std::fprintf(
                stderr, "parlour: cannot make %s: %s\n", options.wholeDir.c_str(), failure.message().c_str());
            return 1;
        }
    }
    if (!options.screenDir.empty()) {
        std::filesystem::create_directories(options.screenDir, failure);
        if (failure || !session.writeScreenPng(options.screenDir + "/screen-0000.png")) {
            std::fprintf(stderr, "parlour: cannot write the screen into %s\n", options.screenDir.c_str());
            return 1;
        }
    }
    long ran = 0;
    // A whole repaint is the reference the frames written are compared with;
    // painting it on frames nobody sees only costs time, so with pictures
    // written it is painted on their frames alone (each paints the stage
    // from nothing, whatever the frames before it painted).
    const bool wholeOnWrittenFrames = options.wholeRepaint && writesFrames;
    // A frame painted whole beside the run (its memory kept for the next).
    std::vector<uint32_t> whole;
    for (long frame = 1; frame <= options.frames && !applicationEnded(session); ++frame) {
        if (wholeOnWrittenFrames)
            session.setWholeRepaint(framePngDue(options.game, frame));
        // Only the frames written are read off the stage layer.
        session.setFrameUnread(!framePngDue(options.game, frame));
        session.runFrame();
        if (session.inputRefused())
            return inputRefused(session);
        if (session.ended())
            break;
        ran = frame;
        if (session.stoppedAtFrame() > 0)
            return reportStopped(session, options);
        if (!framePngDue(options.game, frame))
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04ld.png", frame);
        const std::string path = options.outDir + "/" + name;
        if (!writeFrame(session, session.layer().presentedImage(), path)) {
            std::fprintf(stderr, "parlour: cannot write %s\n", path.c_str());
            return 1;
        }
        // Painted after the frame's own picture was taken, and put back:
        // the frames after it paint on what this one painted.
        if (wholeFrameDue(options, frame)) {
            if (!session.paintWholeBeside(whole)) {
                std::fprintf(stderr, "parlour: --whole-out: %s\n", session.error().c_str());
                return 1;
            }
            // The same pixels make the same file: a frame that painted all
            // it had to is copied, not encoded again.
            const std::string wholePath = options.wholeDir + "/" + name;
            std::error_code copyFailure;
            const bool same = whole == session.layer().presentedImage()
                && std::filesystem::copy_file(
                    path, wholePath, std::filesystem::copy_options::overwrite_existing, copyFailure);
            if (!same && !writeFrame(session, whole, wholePath)) {
                std::fprintf(stderr, "parlour: cannot write %s\n", wholePath.c_str());
                return 1;
            }
        }
        const std::string screen = options.screenDir + "/screen-" + (name + 6);
        if (!options.screenDir.empty() && !session.writeScreenPng(screen)) {
            std::fprintf(stderr, "parlour: cannot write %s\n", screen.c_str());
            return 1;
        }
    }
    if (writesFrames)
        std::printf("parlour: %ld frames of %dx%d written to %s\n", ran, session.stageWidth(),
            session.stageHeight(), options.outDir.c_str());
    else
        std::printf("parlour: %ld frames of %dx%d played; no frames were written\n", ran,
            session.stageWidth(), session.stageHeight());
    return 0;
}

// The window's events since the last frame; false once it is closed.
bool pollWindow(HostSession& session)
{
    bool running = true;
    SDL_Event event;
    CTAppController* delegate = CTAppController::shared();
    while (SDL_PollEvent(&event)) {
        // Closing the window ends the application.
        if (event.type == SDL_QUIT) {
            if (delegate)
                delegate->applicationWillTerminate();
            running = false;
        }
        if (feedPointerEvent(session, event) || feedKeyEvent(session, event))
            continue;
        if (event.type != SDL_WINDOWEVENT)
            continue;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            session.resizeWindow(event.window.data1, event.window.data2);
            break;
        // The window's focus is the application's activation; minimising
        // and restoring it are the background and the foreground.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (delegate)
                delegate->applicationDidBecomeActive();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (delegate)
                delegate->applicationWillResignActive();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (delegate)
                delegate->applicationDidEnterBackground();
            session.client().setVisible(false);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (delegate)
                delegate->applicationWillEnterForeground();
            session.client().setVisible(true);
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            session.client().setVisible(false);
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            session.client().setVisible(true);
            break;
        default:
            break;
        }
    }
    // Whatever change of the fingers is under way is its own event.
    session.touches().send();
    return running;
}

int runWindow(HostSession& session, const Options& options)
{
    FramePacer pacer;
    for (long frame = 0; pollWindow(session) && !applicationEnded(session);) {
        if (options.framesGiven && frame >= options.frames)
            break;
        // A frame rate of 0 stops frames: the loop only waits for events.
        const uint32_t delay = windowFrameDelay(session.player()->frameRate());
        if (delay == 0) {
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        // The virtual clock moves a frame at a time; the window waits for
        // the wall clock so the movie plays at its rate.
        const uint64_t now = SDL_GetTicks64();
        if (const uint64_t wait = pacer.wait(now)) {
            SDL_Delay(uint32_t(std::min<uint64_t>(wait, 10)));
            continue;
        }
        session.runFrame();
        if (session.inputRefused())
            return inputRefused(session);
        if (session.stoppedAtFrame() > 0)
            return reportStopped(session, options);
        ++frame;
        pacer.ran(now, session.player()->frameInterval());
    }
    return 0;
}

// The application runtime of the main program: the launch makes the
// session and its player on the movie of the command line, and its loop
// is the headless run or the window's.
class ParlourRuntime final : public CTAppRuntime {
public:
    explicit ParlourRuntime(const Options& options)
        : m_options(options)
    {
    }

    int launch(const std::string&, const std::string&, bool) override
    {
        // A frame that saves the game does not wait for the disk's syncs;
        // the session's end waits for the saves instead.
        tvmplus::SharedObjectFile::setBackgroundWrites(true);
        m_session = std::make_unique<HostSession>(m_options.game.dataDir);
        HostSession& session = *m_session;
        session.setWholeRepaint(m_options.wholeRepaint);
        session.setRemoteDebugging(m_options.remoteDebug);
        if (CTAppController* delegate = CTAppController::shared(); delegate && m_options.backgroundTaskMs > 0)
            delegate->setBackgroundTaskTime(m_options.backgroundTaskMs);
        // The descriptor given, else the one beside the movie when it exists.
        std::string descriptor = m_options.descriptor;
        if (descriptor.empty()) {
            const std::string beside = HostSession::descriptorBeside(m_options.movie);
            std::error_code failure;
            if (std::filesystem::exists(beside, failure))
                descriptor = beside;
        }
        // How the system opens the application: a URL, and the process's
        // arguments (the launch's invoke carries those after "--").
        if (!m_options.openUrl.empty())
            session.openWithURL(m_options.openUrl, m_options.sourceApp);
        session.openFilesAfterLaunch(m_options.openFiles);
        if (const CTApplication* application = CTApplication::shared())
            session.setLaunchArguments(application->arguments());
        if (!descriptor.empty() && !session.readDescriptor(descriptor))
            return fail(session.error());
        if (m_options.window && !m_window.open("Ice-cream parlour", 320, 240)) {
            std::fprintf(stderr, "parlour: no window: %s\n", m_window.error().c_str());
            return 1;
        }
        // Content that keeps the device awake holds the screen saver off.
        if (m_options.window)
            ApplicationIdleTimer::setObserver(
                [](bool disabled) { disabled ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver(); });
        if (!session.open(m_options.movie, m_options.window ? &m_window : nullptr))
            return fail(session.error());
        if (!m_options.wav.empty() && !session.writeWav(m_options.wav))
            return fail(session.error());
        if (!m_options.input.empty() && !session.loadInput(m_options.input))
            return fail(session.error());
        return 0;
    }

    CTPlayer* player() override { return m_session ? m_session->player() : nullptr; }
    CTLaunchOptions launchOptions() override { return { m_options.notification }; }
    CTWindow* playerWindow() override { return m_session ? m_session->window() : nullptr; }
    void terminate() override
    {
        if (m_session)
            m_session->end();
    }

    int run() override
    {
        if (m_options.window) {
            SDL_SetWindowSize(m_window.window(), m_session->stageWidth(), m_session->stageHeight());
            // Placed anew for its new size: grown from the first small
            // window's place, its far side would run off the display.
            SDL_SetWindowPosition(m_window.window(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            return runWindow(*m_session, m_options);
        }
        return runHeadless(*m_session, m_options);
    }

private:
    static int fail(const std::string& error)
    {
        std::fprintf(stderr, "parlour: %s\n", error.c_str());
        return 1;
    }

    const Options& m_options;
    // The window outlives the session that shows in it.
    HostWindow m_window;
    std::unique_ptr<HostSession> m_session;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!parse(argc, argv, options, error)) {
        std::fprintf(stderr, "parlour: %s\n%s", error.c_str(), usage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    applyDeviceOptions(options);
    if (!applyGameOptions(options.game, error)) {
        std::fprintf(stderr, "parlour: %s\n", error.c_str());
        return 1;
    }
    if (options.sourceApp && options.openUrl.empty()) {
        std::fprintf(stderr, "parlour: --source-app comes with --open-url\n%s", usage().c_str());
        return 2;
    }
    // The process starts as the device's does: the application and its
    // delegate, which makes the player through the runtime.
    installTerminateSignals();
    ParlourRuntime runtime(options);
    return applicationMain(argc, argv, runtime);
}
