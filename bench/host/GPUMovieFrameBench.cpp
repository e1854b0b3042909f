// bench/host/GPUMovieFrameBench.cpp
//
// A frame of a 960 x 640 movie of 1,000 placed shapes (twenty curved and
// straight outlines, a third of the placements half transparent) played
// by the host session in GPU mode (render mode "gpu") on the system's
// driver, the whole stage drawn each frame. "ms" is one frame, from the
// timeline's step to the presented picture; "budgetMs" is the movie's
// frame budget (1000 / rate); "underBudget" is 1 when the frame keeps it.
// Without a headless GL ES 2 context the benchmark says so and skips.
#include "bench/BenchSmoke.h"
#include "bench/host/PaintedShare.h"
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "tools/movie/description/Description.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// Named, so that a unity batch keeps these apart from the other benchmarks'.
namespace gpumovieframe {

constexpr int32_t kRate = 30;
constexpr int32_t kShapes = 20;

// The movie's description: kShapes outlines placed count times.
std::string movieText(int32_t count)
{
    std::mt19937 random(7);
    std::string text = "movie version=10 size=960px,640px rate=" + std::to_string(kRate) + "\n";
    text += "background #F0E8D8\n";
    for (int32_t id = 1; id <= kShapes; ++id) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "#%06X", unsigned(random() & 0xFFFFFF));
        text += "shape " + std::to_string(id) + " bounds=-800,-800,800,800\n";
        text += std::string("  fill solid ") + colour + "\n";
        if (id % 2) {
            // A blob of four curves.
            const int32_t rx = 200 + int32_t(random() % 400), ry = 200 + int32_t(random() % 400);
            text += "  move " + std::to_string(-rx) + " 0 fill0=1\n";
            text += "  curve 0 " + std::to_string(-ry) + " " + std::to_string(rx) + " 0\n";
            text += "  curve " + std::to_string(rx) + " 0 0 " + std::to_string(ry) + "\n";
            text += "  curve 0 " + std::to_string(ry) + " " + std::to_string(-rx) + " 0\n";
            text += "  curve " + std::to_string(-rx) + " 0 0 " + std::to_string(-ry) + "\n";
        } else {
            // A quadrilateral.
            int32_t x[4], y[4];
            for (int32_t k = 0; k < 4; ++k) {
                x[k] = int32_t(random() % 800) - 400;
                y[k] = int32_t(random() % 800) - 400;
            }
            text += "  move " + std::to_string(x[0]) + " " + std::to_string(y[0]) + " fill0=1\n";
            for (int32_t k = 1; k <= 4; ++k)
                text += "  edge " + std::to_string(x[k % 4] - x[k - 1]) + " "
                    + std::to_string(y[k % 4] - y[k - 1]) + "\n";
        }
        text += "end\n";
    }
    for (int32_t depth = 1; depth <= count; ++depth) {
        const int32_t id = 1 + int32_t(random() % kShapes);
        const int32_t px = 30 + int32_t(random() % 900), py = 30 + int32_t(random() % 580);
        text += "place " + std::to_string(depth) + " id=" + std::to_string(id) + " at=" + std::to_string(px)
            + "px," + std::to_string(py) + "px" + (depth % 3 == 0 ? " mult=1,1,1,0.5" : "") + "\n";
    }
    text += "frame\n";
    return text;
}

void BM_GPUMovieFrame(benchmark::State& state)
{
    if (!EAGLContext::create(EAGLContext::kAPI2)) {
        state.SkipWithError("no headless GL ES 2 context on this host");
        return;
    }
    const int32_t count = int32_t(vhbench::smokeOr(1000, 50));
    const std::vector<uint8_t> bytes = qmvwriter::compileDescription(movieText(count), {});
    const std::filesystem::path path
        = std::filesystem::temp_directory_path() / ("gpu-movie-frame-" + std::to_string(getpid()) + ".qmv");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    CTAppDescriptor descriptor;
    descriptor.makeRoot("application").add("initialWindow").add("renderMode", "gpu");
    CTAppDescriptor::setActive(&descriptor);
    {
        HostSession session;
        const bool opened = session.open(path.string(), nullptr);
        CTAppDescriptor::setActive(nullptr);
        if (!opened) {
            state.SkipWithError(session.error().c_str());
        } else {
            session.runFrame();
            // What the stage shows: a blank frame would time nothing.
            state.counters["paintedShare"] = vhbench::paintedShare(session.layer().presentedImage());
            double seconds = 0;
            int64_t frames = 0;
            for (auto _ : state) {
                // The whole stage drawn again, as when every node changed.
                session.player()->mainDisplayList()->invalidateAll();
                const auto start = std::chrono::steady_clock::now();
                session.runFrame();
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ++frames;
            }
            const double ms = frames > 0 ? seconds * 1000 / double(frames) : 0;
            const double budget = 1000.0 / kRate;
            state.counters["ms"] = ms;
            state.counters["budgetMs"] = budget;
            state.counters["underBudget"] = ms <= budget ? 1 : 0;
        }
    }
    CTAppDescriptor::setActive(nullptr);
    std::filesystem::remove(path);
}

BENCHMARK(BM_GPUMovieFrame)->Unit(benchmark::kMillisecond);

} // namespace gpumovieframe
