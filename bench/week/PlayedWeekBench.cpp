// bench/week/PlayedWeekBench.cpp: the week a person plays from the title
// (game/content/play/week.txt, seven days in one run), played through the
// host as `parlour --seed 1 --input week.txt` plays it headless, every
// frame painted. Each frame's runFrame is timed on the wall clock: a frame
// has 33 ms, and the week is to have no frame over half of that and its
// 99th percentile under 4 ms.
//
//   BM_PlayedWeekFrames: "p50Ms", "p99Ms", "longestMs" and its frame
//     ("longestFrame"), "over16Ms" (frames over 16 ms; 0 meets the
//     budget), "frames" played and "day" (the slot's day at the end: 8
//     when the week was played whole); "gcPauses" (the collector's final
//     marking pauses), "gcMarkMs" (their time in all) and "gcLongestMarkMs",
//     "gcSweepMs" (the sweeps after them), so a change to the marking shows
//     apart from the painting's noise.
// A smoke run plays day 1's first frames only. With VH_WEEK_SLOW_FRAMES set
// each frame over 16 ms (over that many milliseconds when it is set to a
// number above 1, so the seams under the budget show too) is listed on
// stderr, for the profiler's next look, with the processor time it took and
// its start on the steady clock (the monotonic clock, which `perf record -k
// CLOCK_MONOTONIC` stamps its samples with). With VH_WEEK_FRAME_TIMES set to
// a file's path, every frame's number, wall and processor milliseconds are
// written there, for comparing two builds frame by frame.
#include "bench/BenchSmoke.h"
#include "game/core/ScriptCalls.h"
#include "game/core/tests/PlayedWeek.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/sharedobjects/SharedObjectFile.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/platform/MonotonicClock.h"
#include "runtime/vm/core/Random.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tvmplus;
using WeekClock = std::chrono::steady_clock;
namespace playedweek = gametest::playedweek;

constexpr long kSmokeFrames = 300;

std::string weekFolder()
{
    const std::string folder
        = std::filesystem::temp_directory_path().string() + "/vh-bench-week-" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The processor time this thread has used: beside a frame's wall time it
// tells the frame's own work from waits and from other programs' load.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The slot's day as the game's record holds it; -1 without a game.
double currentDay(HostSession& session)
{
    SObject* root = session.player()->mainDisplayList()->top()->firstChild();
    ScriptObject* main = root ? root->scriptObject() : nullptr;
    if (!main)
        return -1;
    double day = -1;
    enterPlayer(session.player(), [&] {
        Toplevel* t = main->toplevel();
        CodeContextFrameGuard context(t->core(), static_cast<PlayerToplevel*>(t)->codeContext());
        const Atom module = game::get(t, main->toAtom(), "gameModule");
        const Atom user = atomIsNullOrUndefined(module) ? kUndefinedAtom : game::get(t, module, "userData");
        if (!atomIsNullOrUndefined(user))
            day = t->core()->atomToNumber(game::get(t, user, "currentDay"));
    });
    return day;
}

struct CollectorTimes {
    double pauses = 0;
    double markMs = 0;
    double longestMarkMs = 0;
    double sweepMs = 0;
};

// What a frame added: the counts and totals after it less those before.
CollectorTimes operator-(const CollectorTimes& after, const CollectorTimes& before)
{
    return { after.pauses - before.pauses, after.markMs - before.markMs,
        std::max(after.longestMarkMs, before.longestMarkMs), after.sweepMs - before.sweepMs };
}

CollectorTimes collectorTimes(HostSession& session)
{
    CollectorTimes times;
    VHgc::GC* gc = session.player() ? session.player()->gc() : nullptr;
    if (!gc)
        return times;
    const VHgc::GCPolicy& policy = gc->policy();
    const double msPerTick = 1000.0 / double(tvmplus::monotonicTicksPerSecond());
    times.pauses = double(policy.phaseCount(VHgc::GCPolicy::kFinalKind));
    times.markMs = double(policy.phaseTotalTicks(VHgc::GCPolicy::kFinalKind)) * msPerTick;
    times.longestMarkMs = double(policy.phaseMaxTicks(VHgc::GCPolicy::kFinalKind)) * msPerTick;
    times.sweepMs = double(policy.phaseTotalTicks(VHgc::GCPolicy::kSweepKind)) * msPerTick;
    return times;
}

void BM_PlayedWeekFrames(benchmark::State& state)
{
    const std::string file = vhbench::benchSmoke() ? "day1.txt" : "week.txt";
    const long frames = vhbench::smokeOr(playedweek::framesOf(file), kSmokeFrames);
    for (auto _ : state) {
        const std::string folder = weekFolder();
        std::vector<double> times, starts, processor;
        std::vector<CollectorTimes> frameCollector;
        times.reserve(size_t(frames));
        frameCollector.reserve(size_t(frames));
        starts.reserve(size_t(frames));
        processor.reserve(size_t(frames));
        double day = -1;
        CollectorTimes collector;
        {
            installCompiledBlockTable(programBlocks());
            Random::setFixedSeed(1);
            // As the main program saves: the syncs off the frame.
            SharedObjectFile::setBackgroundWrites(true);
            HostSession session(folder);
            if (!session.open(VH_GAME_MOVIE, nullptr) || !session.loadInput(playedweek::playFile(file))) {
                state.SkipWithError(session.error().c_str());
                break;
            }
            for (long frame = 1; frame <= frames && !session.ended(); ++frame) {
                const CollectorTimes before = collectorTimes(session);
                const double used = threadSeconds();
                const auto start = WeekClock::now();
                session.runFrame();
                const auto end = WeekClock::now();
                frameCollector.push_back(collectorTimes(session) - before);
                processor.push_back(threadSeconds() - used);
                times.push_back(std::chrono::duration<double>(end - start).count());
                starts.push_back(std::chrono::duration<double>(start.time_since_epoch()).count());
                if (session.inputRefused()) {
                    state.SkipWithError(session.error().c_str());
                    break;
                }
            }
            day = currentDay(session);
            collector = collectorTimes(session);
        }
        installCompiledBlockTable(nullptr);
        std::filesystem::remove_all(folder);
        if (times.empty())
            continue;
        const auto longest = std::max_element(times.begin(), times.end());
        state.counters["longestMs"] = *longest * 1000;
        state.counters["longestFrame"] = double(longest - times.begin() + 1);
        if (const char* slow = std::getenv("VH_WEEK_SLOW_FRAMES")) {
            const long asked = std::strtol(slow, nullptr, 10);
            const double limitMs = asked > 1 ? double(asked) : 16;
            for (size_t i = 0; i < times.size(); ++i)
                if (times[i] * 1000 > limitMs)
                    std::fprintf(stderr,
                        "frame %zu: %.1f ms, %.1f ms of processor (from %.6f s); %.0f final pauses, %.1f ms "
                        "marking, %.1f ms sweeping\n",
                        i + 1, times[i] * 1000, processor[i] * 1000, starts[i], frameCollector[i].pauses,
                        frameCollector[i].markMs, frameCollector[i].sweepMs);
        }
        if (const char* path = std::getenv("VH_WEEK_FRAME_TIMES"))
            if (FILE* out = std::fopen(path, "w")) {
                for (size_t i = 0; i < times.size(); ++i)
                    std::fprintf(out, "%zu %.4f %.4f\n", i + 1, times[i] * 1000, processor[i] * 1000);
                std::fclose(out);
            }
        state.counters["over16Ms"]
            = double(std::count_if(times.begin(), times.end(), [](double s) { return s > 0.016; }));
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        state.counters["p50Ms"] = sorted[sorted.size() / 2] * 1000;
        state.counters["p99Ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)] * 1000;
        state.counters["frames"] = double(times.size());
        state.counters["day"] = day;
        state.counters["gcPauses"] = collector.pauses;
        state.counters["gcMarkMs"] = collector.markMs;
        state.counters["gcLongestMarkMs"] = collector.longestMarkMs;
        state.counters["gcSweepMs"] = collector.sweepMs;
    }
}
// One week is minutes of frames: one iteration, timed whole.
BENCHMARK(BM_PlayedWeekFrames)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
