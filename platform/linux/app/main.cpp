// platform/linux/app/main.cpp: the main program. Plays a movie (the demo
// movie by default) on the virtual clock: headless, a fixed number of
// frames each written as a PNG; or in a window until it is closed.
#include "platform/ios/gl/UserDefaults.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostKeys.h"
#include "platform/linux/HostPointerEvents.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/HostViewClient.h"
#include "platform/linux/HostWindow.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/app/GameOptions.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct Options {
    std::string movie = VH_DEMO_MOVIE;
    std::string outDir = "frames";
    long frames = 24;
    bool framesGiven = false;
    bool window = false;
    bool help = false;
    std::string input;
    GameOptions game;
};

const char kUsage[] = "usage: parlour [--window] [--frames N] [--out DIR] [--default KEY=VALUE]...\n"
                      "               [--defaults FILE] [--input FILE] [MOVIE]\n"
                      "  Plays MOVIE (default: the game's movie the build makes).\n"
                      "  --frames N  frames to run on the virtual clock (default 24; 1..100000);\n"
                      "              in a window, run until it closes unless given\n"
                      "  --out DIR   headless: write frame-0001.png... into DIR (default frames)\n"
                      "  --window    show the stage in a window instead of writing frames\n"
                      "  --default KEY=VALUE  a user default of the device (VXPIsAccelerometerMuted=YES)\n"
                      "  --defaults FILE      user defaults from FILE, one KEY=VALUE a line\n"
                      "  --input FILE  input to play, a step a line: FRAME tap|down|move|up X Y\n"
                      "                [stage|view] [finger N], FRAME key NAME, FRAME text TEXT,\n"
                      "                FRAME resize WIDTH HEIGHT\n"
                      "  --help      this text\n";

// False with a message for an option it does not know or a bad value.
bool parse(int argc, char** argv, Options& options, std::string& error)
{
    bool movieGiven = false;
    for (int i = 1; i < argc; ++i) {
        if (const int taken = takeGameOption(argc, argv, i, options.game, error)) {
            if (taken < 0)
                return false;
            continue;
        }
        const std::string arg = argv[i];
        const bool takesValue = arg == "--frames" || arg == "--out" || arg == "--default"
            || arg == "--defaults" || arg == "--input";
        if (takesValue && i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--window") {
            options.window = true;
        } else if (arg == "--frames") {
            const char* text = argv[++i];
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(text, &end, 10);
            if (errno || end == text || *end || n < 1 || n > 100000) {
                error = std::string("--frames takes a whole number from 1 to 100000, not ") + text;
                return false;
            }
            options.frames = n;
            options.framesGiven = true;
        } else if (arg == "--out") {
            options.outDir = argv[++i];
        } else if (arg == "--input") {
            options.input = argv[++i];
        } else if (arg == "--default") {
            if (!UserDefaults::standard().setFromText(argv[++i], error))
                return false;
        } else if (arg == "--defaults") {
            if (!UserDefaults::standard().loadFile(argv[++i], error))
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

int runHeadless(HostSession& session, const Options& options)
{
    std::error_code failure;
    std::filesystem::create_directories(options.outDir, failure);
    if (failure) {
        std::fprintf(
            stderr, "parlour: cannot make %s: %s\n", options.outDir.c_str(), failure.message().c_str());
        return 1;
    }
    for (long frame = 1; frame <= options.frames; ++frame) {
        session.runFrame();
        if (!framePngDue(options.game, frame))
            continue;
        PixelSurface* surface = session.surface();
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04ld.png", frame);
        const std::string path = options.outDir + "/" + name;
        if (!surface || !writeSurfacePng(*surface, path)) {
            std::fprintf(stderr, "parlour: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("parlour: %ld frames of %dx%d written to %s\n", options.frames, session.stageWidth(),
        session.stageHeight(), options.outDir.c_str());
    return 0;
}

int runWindow(HostSession& session, HostWindow& window, const Options& options)
{
    long frame = 0;
    uint32_t next = SDL_GetTicks();
    for (bool running = true; running;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                running = false;
            if (feedPointerEvent(session, event) || feedKeyEvent(session, event))
                continue;
            if (event.type != SDL_WINDOWEVENT)
                continue;
            switch (event.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                session.resizeWindow(event.window.data1, event.window.data2);
                break;
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_MINIMIZED:
                session.client().setVisible(false);
                break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_EXPOSED:
                session.client().setVisible(true);
                break;
            default:
                break;
            }
        }
        if (!running || (options.framesGiven && frame >= options.frames))
            break;
        // A frame rate of 0 stops frames: the loop only waits for events.
        const uint32_t delay = windowFrameDelay(session.player()->frameRate());
        if (delay == 0) {
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        // The virtual clock moves a frame at a time; the window waits for
        // the wall clock so the movie plays at its rate.
        const uint32_t now = SDL_GetTicks();
        if (int32_t(next - now) > 0) {
            SDL_Delay(std::min<uint32_t>(next - now, 10));
            continue;
        }
        session.runFrame();
        ++frame;
        next = now + delay;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!parse(argc, argv, options, error)) {
        std::fprintf(stderr, "parlour: %s\n%s%s", error.c_str(), kUsage, kGameUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        std::fputs(kGameUsage, stdout);
        return 0;
    }
    if (!applyGameOptions(options.game, error)) {
        std::fprintf(stderr, "parlour: %s\n", error.c_str());
        return 1;
    }
    // The stubs of movies name the content libraries compiled in.
    tvmplus::installCompiledBlockTable(programBlocks());
    HostWindow window;
    HostSession session(options.game.dataDir);
    if (options.window && !window.open("Ice-cream parlour", 320, 240)) {
        std::fprintf(stderr, "parlour: no window: %s\n", window.error().c_str());
        return 1;
    }
    if (!session.open(options.movie, options.window ? &window : nullptr)) {
        std::fprintf(stderr, "parlour: %s\n", session.error().c_str());
        return 1;
    }
    if (!options.input.empty() && !session.loadInput(options.input)) {
        std::fprintf(stderr, "parlour: %s\n", session.error().c_str());
        return 1;
    }
    if (options.window) {
        SDL_SetWindowSize(window.window(), session.stageWidth(), session.stageHeight());
        return runWindow(session, window, options);
    }
    return runHeadless(session, options);
}
