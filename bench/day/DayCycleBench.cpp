// bench/day/DayCycleBench.cpp: a day's game cycle in the game's movie,
// played through the host as the main program plays it. A new slot on day
// 2 is opened as its button opens it and the between-days panel's Start
// pressed; once the day's first customers walk in, the day's own enter-frame cycle is taken
// off the stage and each iteration runs `GameControls.gameCycle` (the
// display, the customer and ticket managers, every station's frame), then
// the host's frame (the customers' walks, the rendering) untimed.
//
//   BM_DayGameCycle: one frame's game cycle; a frame of the game has 33 ms,
//     and the cycle is to stay under 2 ms at the 99th percentile
//     ("p99Ms"; "underTwoMs" is 1 when it does).
//   BM_DayGameCycleStationsBusy: the same with ten cookies baking in the
//     oven ("baking") and a darid falling at the build station ("daridFell",
//     30 a frame), to stay under 1 ms ("underOneMs").
#include "bench/BenchSmoke.h"
#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "runtime/vm/core/TvmCore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tvmplus;
using DayClock = std::chrono::steady_clock;

std::string dayFolder()
{
    const std::string folder
        = std::filesystem::temp_directory_path().string() + "/vh-bench-day-" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The session with the day under way and its cycle in the benchmark's hands.
class DaySession : public bench::GameMovieSession {
public:
    DaySession()
        : GameMovieSession(folder())
    {
        if (!GameMovieSession::ready())
            return;
        // Slot 1 on day 2, set up as its slot's button does, and the
        // between-days panel's Start once it has slid in.
        run([&](Toplevel* t) {
            const Atom user = module(t, "userData");
            game::call(t, user, "createNewSlot",
                { game::number(t, 1), game::textAtom(t, "Tester"), game::textAtom(t, "zorev") });
            game::set(t, user, "currentDay", game::number(t, 2));
            game::call(t, module(t), "setupGame");
        });
        for (int frame = 0; frame < 60; ++frame)
            runFrame();
        run([&](Toplevel* t) {
            const Atom panel = module(t, "startDayPanel");
            if (!atomIsNullOrUndefined(panel))
                game::call(t, panel, "clickStart", { kNullAtom });
        });
        // The day-start street, then the day's first customers walk in.
        for (int frame = 0; frame < 300; ++frame)
            runFrame();
        run([&](Toplevel* t) {
            m_controls = module(t, "controls");
            if (!atomIsNullOrUndefined(m_controls))
                game::call(t, m_controls, "removeGameCycle");
        });
    }
    ~DaySession() { std::filesystem::remove_all(folder()); }
    bool ready() const { return GameMovieSession::ready() && !atomIsNullOrUndefined(m_controls); }
    Atom controls() const { return m_controls; }

private:
    static const std::string& folder()
    {
        static const std::string made = dayFolder();
        return made;
    }
    Atom m_controls = kUndefinedAtom;
};

// Each iteration one frame's cycle, timed, then the host's frame; the 99th
// percentile of the cycles as counters.
void timeCycles(benchmark::State& state, DaySession& day)
{
    std::vector<double> frames;
    for (auto _ : state) {
        double seconds = 0;
        day.run([&](Toplevel* t) {
            const auto start = DayClock::now();
            game::call(t, day.controls(), "gameCycle", { kNullAtom });
            seconds = std::chrono::duration<double>(DayClock::now() - start).count();
        });
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
        day.runFrame();
    }
    if (!frames.empty()) {
        std::sort(frames.begin(), frames.end());
        const double p99 = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
        state.counters["p99Ms"] = p99 * 1000;
        state.counters["underTwoMs"] = p99 < 0.002 ? 1 : 0;
        state.counters["underOneMs"] = p99 < 0.001 ? 1 : 0;
    }
}

void BM_DayGameCycle(benchmark::State& state)
{
    timeCycles(state, bench::GameMovieSession::shared<DaySession>());
}
BENCHMARK(BM_DayGameCycle)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same day with the four stations busy: the bake station's ten oven
// spots each baking a regular chocolate-chip cookie (put in as a dragged
// ball lands there), and at the build station a plate taken from its queue
// with a darid falling onto it from so high that it falls at full speed
// through the whole benchmark.
void BM_DayGameCycleStationsBusy(benchmark::State& state)
{
    DaySession& day = bench::GameMovieSession::shared<DaySession>();
    // The benchmark library calls this more than once: the stations are
    // made busy on the first call only.
    static bool busy = false;
    day.run([&](Toplevel* t) {
        if (busy)
            return;
        busy = true;
        const Atom m = day.module(t);
        const Atom food = game::definition(t, "verodIred.data.FoodData");
        const auto cookie = [&](double cookTime) {
            return game::construct(t, "verodIred.models.Cookie",
                { m, game::get(t, food, "DOUGH_REGULAR"), game::get(t, food, "MIXABLE_CHOCOLATECHIPS"),
                    game::number(t, 100), game::number(t, cookTime) });
        };
        const Atom bake = day.module(t, "bakeScreen");
        for (int spot = 0; spot < 10; ++spot) {
            const Atom each = cookie(0);
            game::call(t, bake, "addToWaitingCookies", { each });
            game::call(t, bake, "updateWaitingQueue");
            game::call(t, each, "moveToOven", { game::number(t, spot) });
        }
        const Atom order = game::construct(t, "verodIred.models.FoodOrder", { m });
        const Atom baked = cookie(1500);
        game::call(t, baked, "setupCookie");
        game::call(t, order, "addCookie", { baked, game::number(t, 0), game::number(t, 0) });
        const Atom build = day.module(t, "buildScreen");
        game::call(t, build, "addToWaitingQueue", { order });
        game::call(t, build, "checkForFoodOrder");
        game::call(t, order, "addIceCreamDarid",
            { game::textAtom(t, "icecream_vanilla"), game::number(t, 240), game::number(t, -1e6),
                game::number(t, 100) });
    });
    double baking = 0;
    day.run([&](Toplevel* t) {
        const Atom cooking = game::get(t, day.module(t, "bakeScreen"), "cookingCookies");
        for (int spot = 0; spot < 10; ++spot)
            baking += !atomIsNullOrUndefined(game::get(t, cooking, std::to_string(spot).c_str()));
    });
    state.counters["baking"] = baking;
    const auto daridY = [&] {
        double y = 0;
        day.run([&](Toplevel* t) {
            const Atom order = game::get(t, day.module(t, "buildScreen"), "currentOrder");
            const Atom darid = game::get(t, game::get(t, order, "scoops"), "0");
            y = t->core()->atomToNumber(game::get(t, game::get(t, darid, "clip"), "y"));
        });
        return y;
    };
    const double from = daridY();
    timeCycles(state, day);
    // How far the darid fell over the frames timed (30 a frame at full speed).
    state.counters["daridFell"] = daridY() - from;
}
BENCHMARK(BM_DayGameCycleStationsBusy)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
