// platform/linux/fuzz/HostMovieFuzz.cpp
//
// libFuzzer target of the whole main-program path: each input is a file
// the player is asked to open as its root movie (HostSession::open: the
// URL load, the content sniffing, a movie's intake or an image or sound
// made into one), then, when it opened, a few headless frames with taps
// at the stage's centre and corners and typed text between them. A file
// refused with a one-line error, and a movie the player stops, are
// answers; a crash, a sanitizer report or a hang is a fault.
//
// Run: scripts/fuzz.sh HostMovie [seconds]. Seeds: small movies the movie
// tool makes from the host tests' descriptions, and the codecs' image
// seeds; the test build replays them as linuxhost.Fuzz.HostMovie.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/linux/HostSession.h"

namespace hostmoviefuzz {

constexpr int kFrames = 4;
constexpr size_t kLargestInput = 256 * 1024;

// The fuzzer's own folder, made once a process and removed at its exit
// (every run had left one behind). The removal is registered once the path
// is made, so it runs before the path is destroyed.
const std::filesystem::path& inputFolder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path made
            = std::filesystem::temp_directory_path() / ("vh-hostmovie-" + std::to_string(getpid()));
        std::error_code failure;
        std::filesystem::create_directories(made, failure);
        return made;
    }();
    [[maybe_unused]] static const int removal = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(inputFolder(), ignored);
    });
    return folder;
}

// The input as a file of that folder, named so no extension decides its
// kind: sniffing does.
std::string writeInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& folder = inputFolder();
    const std::string path = (folder / "input").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return out ? path : std::string();
}

// A tap (down and up) at a stage pixel, as the window's mouse gives it.
void tap(HostSession& session, int32_t x, int32_t y)
{
    session.stageToView(x, y);
    session.touches().down(1, x, y);
    session.touches().up(1, x, y, 1);
    session.touches().send();
}

} // namespace hostmoviefuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > hostmoviefuzz::kLargestInput)
        return 0;
    const std::string path = hostmoviefuzz::writeInput(data, size);
    if (path.empty())
        return 0;
    HostSession session;
    if (!session.open(path, nullptr))
        return 0;
    const int32_t w = session.stageWidth();
    const int32_t h = session.stageHeight();
    for (int frame = 0; frame < hostmoviefuzz::kFrames && !session.stoppedAtFrame(); ++frame) {
        session.runFrame();
        if (frame == 0)
            hostmoviefuzz::tap(session, w / 2, h / 2);
        else if (frame == 1)
            session.typeText("Az9 \xC3\xA9");
        else if (frame == 2)
            hostmoviefuzz::tap(session, w - 1, h - 1);
    }
    return 0;
}
