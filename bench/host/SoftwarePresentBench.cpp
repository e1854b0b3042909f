// bench/host/SoftwarePresentBench.cpp
//
// What a software frame pays outside the raster: a movie whose one small
// square moves 8 pixels a frame over a still stage, played headless by the
// host session as the main program plays it (software rendering), at the
// issue's 1136 x 640 and at the default device's 2048 x 1536. The square's
// rows are all that change, so the frame is mostly the present: the headless
// layer takes the committed rows straight from the root surface (a window
// layer would have them uploaded and drawn through the system's GL driver).
// The two-square case has
// a second square crossing near the stage's bottom, so a frame changes two
// bands of rows far apart and the still rows between them.
//
// The peer does the same frame's work with cairo: the square's old and new
// places painted again into an image surface of the stage (background, then
// the square), then the rows that changed copied into a second surface that
// stands for the screen the host keeps. "ms" is our frame, "cairoMs" the
// peer's, "ratio" ours / cairo's; "changedRows" is the rows the squares'
// moves touch.
#include "bench/BenchSmoke.h"
#include "platform/linux/HostSession.h"
#include "tools/movie/description/Description.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// Named, so that a unity batch keeps these apart from the other benchmarks'.
namespace softwarepresent {

constexpr int32_t kSide = 40;
constexpr int32_t kStep = 8;
constexpr int32_t kFrames = 60;
constexpr int32_t kTop = 200;
constexpr uint32_t kBackground = 0xF6D8E3;
constexpr uint32_t kSquare = 0xF2779A;

// Where the second square crosses: near the bottom of a stage height high.
int32_t lowerTop(int32_t height)
{
    return height - kSide - 40;
}

// The movie: a still panel and squares crossing it, a frame a step.
std::string movieText(int32_t width, int32_t height, int32_t squares)
{
    std::string text = "movie version=10 size=" + std::to_string(width) + "px," + std::to_string(height)
        + "px rate=30\nbackground #F6D8E3\n";
    text += "shape 1 bounds=0,0,8000,4000\n  fill solid #D9A05B\n  move 0 0 fill0=1\n"
            "  edge 8000 0\n  edge 0 4000\n  edge -8000 0\n  edge 0 -4000\nend\n";
    const int32_t side = kSide * 20;
    text += "shape 2 bounds=0,0," + std::to_string(side) + "," + std::to_string(side)
        + "\n  fill solid #F2779A\n  move 0 0 fill0=1\n  edge " + std::to_string(side) + " 0\n  edge 0 "
        + std::to_string(side) + "\n  edge -" + std::to_string(side) + " 0\n  edge 0 -" + std::to_string(side)
        + "\nend\n";
    text += "place 1 id=1 at=40px,40px\n";
    text += "place 2 id=2 at=100px," + std::to_string(kTop) + "px\n";
    if (squares > 1)
        text += "place 3 id=2 at=100px," + std::to_string(lowerTop(height)) + "px\n";
    text += "frame\n";
    for (int32_t frame = 1; frame < kFrames; ++frame) {
        const std::string x = std::to_string(100 + frame * kStep);
        text += "place 2 move at=" + x + "px," + std::to_string(kTop) + "px\n";
        if (squares > 1)
            text += "place 3 move at=" + x + "px," + std::to_string(lowerTop(height)) + "px\n";
        text += "frame\n";
    }
    return text;
}

// The peer's frame: the square at top moved from x to x + kStep on
// surface, the rows it touched copied onto screen.
void cairoFrame(cairo_surface_t* surface, cairo_surface_t* screen, int32_t x, int32_t top)
{
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, x, top, kSide + kStep, kSide);
    cairo_clip(cr);
    cairo_set_source_rgb(
        cr, (kBackground >> 16) / 255.0, (kBackground >> 8 & 0xFF) / 255.0, (kBackground & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(
        cr, (kSquare >> 16) / 255.0, (kSquare >> 8 & 0xFF) / 255.0, (kSquare & 0xFF) / 255.0);
    cairo_rectangle(cr, x + kStep, top, kSide, kSide);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_t* copy = cairo_create(screen);
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(copy, surface, 0, 0);
    cairo_rectangle(copy, 0, top, cairo_image_surface_get_width(surface), kSide);
    cairo_fill(copy);
    cairo_destroy(copy);
    cairo_surface_flush(screen);
}

void BM_SoftwarePresentFrame(benchmark::State& state)
{
    const auto width = int32_t(state.range(0));
    const auto height = int32_t(state.range(1));
    const auto squares = int32_t(state.range(2));
    const std::vector<uint8_t> bytes = qmvwriter::compileDescription(movieText(width, height, squares), {});
    const std::filesystem::path path
        = std::filesystem::temp_directory_path() / ("software-present-" + std::to_string(getpid()) + ".qmv");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    HostSession session;
    if (!session.open(path.string(), nullptr)) {
        state.SkipWithError(session.error().c_str());
        std::filesystem::remove(path);
        return;
    }
    // Past the first frame, which paints the stage whole.
    session.runFrame();
    session.runFrame();
    int64_t square = 0;
    for (uint32_t pixel : session.layer().presentedImage())
        square += (pixel & 0xFFFFFF) == kSquare ? 1 : 0;
    if (square == 0 || session.layer().presentedWidth() != width) {
        state.SkipWithError("the stage does not show the square");
        std::filesystem::remove(path);
        return;
    }
    double seconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        session.runFrame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    std::filesystem::remove(path);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    const int64_t peerFrames = vhbench::smokeOr(std::max<int64_t>(frames, 100), 2);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t frame = 0; frame < peerFrames; ++frame) {
        const int32_t x = 100 + int32_t(frame % kFrames) * kStep;
        cairoFrame(surface, screen, x, kTop);
        if (squares > 1)
            cairoFrame(surface, screen, x, lowerTop(height));
    }
    const double peerSeconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cairo_surface_destroy(screen);
    cairo_surface_destroy(surface);

    const double ms = frames > 0 ? seconds * 1000 / double(frames) : 0;
    const double cairoMs = peerSeconds * 1000 / double(peerFrames);
    state.counters["ms"] = ms;
    state.counters["cairoMs"] = cairoMs;
    state.counters["ratio"] = cairoMs > 0 ? ms / cairoMs : 0;
    state.counters["changedRows"] = kSide * squares;
}

BENCHMARK(BM_SoftwarePresentFrame)
    ->ArgNames({ "width", "height", "squares" })
    ->Args({ 1136, 640, 1 })
    ->Args({ 1136, 640, 2 })
    ->Args({ 2048, 1536, 1 })
    ->Args({ 2048, 1536, 2 })
    ->Unit(benchmark::kMillisecond);

} // namespace softwarepresent
