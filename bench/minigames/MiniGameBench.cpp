// bench/minigames/MiniGameBench.cpp: a frame of each minigame in play in the
// game's movie, the game's updateScreen and the host's rendered frame, with
// the game's clip on the stage as the host shows it (budget 2 ms a frame at
// 30 fps at the 99th percentile: each frame benchmark reports "p99_ms" of
// its frames beside the mean).
//
//   BM_SliderFrame: Ravura Rivuze's ball sliding across maze 1 and back,
//     swiped at each stop; the maze art is cached, so only the ball is
//     drawn again.
//   BM_SkeeballFrame: Zozevoz Ovoz on layout 14, seven masked swirls turning,
//     the power meter running.
//   BM_SkeeballUpdate: its updateScreen alone, the game's own share.
//   BM_MessFrame: Dazuz's Mess's search frame with its timer, and a tap.
//   BM_SliderStep/lua_pcall: the peer's step of a slide: the same grid lookups
//     and speed-up in a protected script call.
//   BM_HotshotFrame: Duvo Dezo at level 12, its 26 targets coming in and
//     moving, the gun following the pointer.
//   BM_PitchingFrame: Vurure Vod! with the dot bouncing and both workers
//     animating.
//   BM_HotshotUpdate: Duvo Dezo's updateScreen alone at level 12, the game's
//     own share of its frame.
//   BM_VevazuveruFrame: Zuza's Vevazuveru after the check with 50 chili
//     drops falling over the board of level 14.
//   BM_HotshotSplat / BM_HotshotSplat_cairo: one miss's splat stamped into
//     the device-size canvas, beside cairo filling the same rotated, scaled
//     square into a same-size surface.
//   BM_HotshotShot / BM_HotshotShot_cairo: a shot's shape-exact hit tests over
//     26 targets that it misses, beside cairo_in_fill on the same 26 paths.
#include "bench/BenchSmoke.h"
#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <benchmark/benchmark.h>

#include <cairo/cairo.h>
#include <lua5.4/lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tvmplus;

class Game : public bench::GameMovieSession {
public:
    static Game& get() { return shared<Game>(); }

    Game()
    {
        if (ready())
            leaveTitleScreen();
    }

    // A game made in the host's holder for a player with the given prizes
    // won, the host's clip at "showgame" in the overlay the host put it in,
    // as it stands while a game is played: fitted to the device (twice the
    // movie's size on the 1136 x 640 stage), under the badges and the
    // frame art.
    Atom makeGame(Toplevel* t, const char* cls, const char* type, double won)
    {
        const char* games[] = { "hotshot", "skeeball", "fashion", "slider", "chili", "mess", "pitching" };
        const Atom counts = game::construct(t, "Array");
        for (const char* each : games)
            game::call(t, counts, "push", { game::number(t, std::string(each) == type ? won : 0) });
        game::set(t, module(t, "userData"), "minigamePrizes", counts);
        // Silent: the games' sounds are not what is timed, and a session
        // whose sounds opened the audio device outlives it at exit. The
        // stand-in answers every call with nothing (Function.prototype).
        const Atom silent = game::construct(t, "vexa.display.MovieClip");
        const Atom nothing = game::get(t, game::definition(t, "Function"), "prototype");
        for (const char* method : { "switchMusic", "playMusicClip", "playSound" })
            game::set(t, silent, method, nothing);
        gamelib::GameModuleSlotsAccess<>(static_cast<MovieClipObject*>(game::objectOf(module(t))))
            .setSoundManager(static_cast<MovieClipObject*>(game::objectOf(silent)));
        const Atom host
            = game::construct(t, "verodIred.screens.MiniGameScreen", { module(t), game::textAtom(t, "") });
        game::set(t, module(t), "miniGameScreen", host);
        const Atom clip = game::get(t, host, "clip");
        game::call(t, clip, "gotoAndStop", { game::textAtom(t, "showgame") });
        // A game starts at the host's frame 141 at the earliest, when
        // Verovev's intro and its speech (the model's frames 2 to 106) are
        // over and the model stands in its loop; made at once here, the
        // model would still speak through the game's first hundred frames.
        game::call(t, host, "playVerovevAnimation", { game::textAtom(t, "stand") });
        return game::construct(t, (std::string("verodIred.screens.") + cls).c_str(),
            { host, game::get(t, clip, "holder"), game::textAtom(t, type) });
    }
    // The game destroyed, then its host taken down as the game's next
    // screen takes it down: a host left standing keeps its frame listener,
    // and every later frame of the program would run its frame script too.
    void drop(Toplevel* t, Atom g)
    {
        game::call(t, g, "destroy");
        game::call(t, module(t), "removeMiniGameScreen");
    }
};

// Each frame's wall time, from its script's start to its rendered end; the
// 99th percentile goes into the state's counters as the frame ends its run.
// Each benchmark runs the frame that first shows its game (the whole stage
// painted) before the timed ones, which are frames of play.
class FrameTimes {
public:
    explicit FrameTimes(benchmark::State& state)
        : m_state(state)
    {
    }
    ~FrameTimes()
    {
        if (m_times.empty())
            return;
        std::sort(m_times.begin(), m_times.end());
        m_state.counters["p99_ms"] = m_times[std::min(m_times.size() - 1, m_times.size() * 99 / 100)];
    }
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    template <class Frame> void time(Frame frame)
    {
        const auto start = Clock::now();
        frame();
        m_times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

private:
    using Clock = std::chrono::steady_clock;
    benchmark::State& m_state;
    std::vector<double> m_times;
};

double numberOf(Toplevel* t, Atom object, const char* name)
{
    return t->core()->atomToNumber(game::get(t, object, name));
}

void BM_SliderFrame(benchmark::State& state)
{
    Game& g = Game::get();
    Atom slider = kNullAtom;
    g.run([&](Toplevel* t) {
        slider = g.makeGame(t, "MiniGameSlider", "slider", 0);
        game::call(t, slider, "updateScreen");
        // Row 2 of maze 1 is open from tile 1 to tile 10.
        const Atom ball = game::get(t, game::get(t, slider, "clip"), "ball");
        game::set(t, ball, "x", game::number(t, 75));
        game::set(t, ball, "y", game::number(t, 125));
    });
    g.runFrame();
    FrameTimes frames(state);
    for (auto _ : state) {
        frames.time([&] {
            g.run([&](Toplevel* t) {
                // Keep it sliding along row 2, across and back: each stop
                // is followed by a swipe the other way through the game's
                // own press, a press 100 pixels back from where the pointer
                // stands, as the game would see a swipe. That hides the
                // training panel, as the first swipe of a first game does,
                // and turns the ball to face its way.
                if (game::get(t, slider, "isMoving") != kTrueAtom
                    && game::get(t, slider, "isClicking") != kTrueAtom) {
                    const Atom clip = game::get(t, slider, "clip");
                    const double way = numberOf(t, game::get(t, clip, "ball"), "x") < 300 ? 1 : -1;
                    game::set(
                        t, slider, "clickStartX", game::number(t, numberOf(t, clip, "mouseX") - way * 100));
                    game::set(t, slider, "clickStartY", game::number(t, numberOf(t, clip, "mouseY")));
                    game::set(t, slider, "isClicking", kTrueAtom);
                }
                game::call(t, slider, "updateScreen");
            });
            g.runFrame();
        });
    }
    g.run([&](Toplevel* t) { g.drop(t, slider); });
}
BENCHMARK(BM_SliderFrame)->Unit(benchmark::kMicrosecond);

void BM_SkeeballFrame(benchmark::State& state)
{
    Game& g = Game::get();
    Atom skeeball = kNullAtom;
    g.run([&](Toplevel* t) {
        skeeball = g.makeGame(t, "MiniGameSkeeball", "skeeball", 13);
        if (numberOf(t, game::get(t, skeeball, "holes"), "length") != 7)
            std::abort();
    });
    g.runFrame();
    FrameTimes frames(state);
    for (auto _ : state) {
        frames.time([&] {
            g.run([&](Toplevel* t) { game::call(t, skeeball, "updateScreen"); });
            g.runFrame();
        });
    }
    g.run([&](Toplevel* t) { g.drop(t, skeeball); });
}
BENCHMARK(BM_SkeeballFrame)->Unit(benchmark::kMicrosecond);

// The same game's updateScreen alone, without the host's render: the
// game's own share of the frame.
void BM_SkeeballUpdate(benchmark::State& state)
{
    Game& g = Game::get();
    g.run([&](Toplevel* t) {
        const Atom skeeball = g.makeGame(t, "MiniGameSkeeball", "skeeball", 13);
        for (auto _ : state)
            game::call(t, skeeball, "updateScreen");
        g.drop(t, skeeball);
    });
}
BENCHMARK(BM_SkeeballUpdate)->Unit(benchmark::kMicrosecond);

void BM_MessFrame(benchmark::State& state)
{
    Game& g = Game::get();
    Atom mess = kNullAtom;
    g.run([&](Toplevel* t) {
        mess = g.makeGame(t, "MiniGameMess", "mess", 7);
        for (int i = 0; i < 30; ++i)
            game::call(t, mess, "updateScreen");
    });
    g.runFrame();
    FrameTimes frames(state);
    for (auto _ : state) {
        frames.time([&] {
            g.run([&](Toplevel* t) {
                // The timer held up so that the search goes on; a tap each frame
                // that finds nothing (the strikes cleared).
                game::set(t, mess, "currTime", game::number(t, 600));
                game::set(t, mess, "currentMisses", game::number(t, 0));
                game::call(t, mess, "updateScreen");
                game::call(t, mess, "clickScreen", { kNullAtom });
            });
            g.runFrame();
        });
    }
    g.run([&](Toplevel* t) { g.drop(t, mess); });
}
BENCHMARK(BM_MessFrame)->Unit(benchmark::kMicrosecond);

// Duvo Dezo at level 12 (11 prizes won): the sign passed, play going on; a
// play that ends starts its targets again.
Atom hotshotInPlay(Game& g, Toplevel* t)
{
    const Atom hotshot = g.makeGame(t, "MiniGameHotshot", "hotshot", 11);
    if (numberOf(t, game::get(t, hotshot, "enemies"), "length") != 26)
        std::abort();
    for (int i = 0; i < 105; ++i)
        game::call(t, hotshot, "updateScreen");
    return hotshot;
}

void keepPlaying(Toplevel* t, Atom hotshot)
{
    if (game::get(t, hotshot, "isDone") == kTrueAtom
        || numberOf(t, game::get(t, hotshot, "enemies"), "length") == 0) {
        game::call(t, hotshot, "setupEnemies");
        game::set(t, hotshot, "gameTimer", game::number(t, 0));
        game::set(t, hotshot, "isDone", kFalseAtom);
    }
}

void BM_HotshotFrame(benchmark::State& state)
{
    Game& g = Game::get();
    Atom hotshot = kNullAtom;
    g.run([&](Toplevel* t) { hotshot = hotshotInPlay(g, t); });
    g.runFrame();
    FrameTimes frames(state);
    for (auto _ : state) {
        frames.time([&] {
            g.run([&](Toplevel* t) {
                keepPlaying(t, hotshot);
                game::call(t, hotshot, "updateScreen");
            });
            g.runFrame();
        });
    }
    g.run([&](Toplevel* t) { g.drop(t, hotshot); });
}
BENCHMARK(BM_HotshotFrame)->Unit(benchmark::kMicrosecond);

void BM_HotshotUpdate(benchmark::State& state)
{
    Game& g = Game::get();
    g.run([&](Toplevel* t) {
        const Atom hotshot = hotshotInPlay(g, t);
        for (auto _ : state) {
            keepPlaying(t, hotshot);
            game::call(t, hotshot, "updateScreen");
        }
        g.drop(t, hotshot);
    });
}
BENCHMARK(BM_HotshotUpdate)->Unit(benchmark::kMicrosecond);

void BM_VevazuveruFrame(benchmark::State& state)
{
    Game& g = Game::get();
    Atom board = kNullAtom;
    Atom drops = kNullAtom;
    g.run([&](Toplevel* t) {
        board = g.makeGame(t, "MiniGameVevazUveru", "chili", 13);
        game::call(t, board, "clickWheel", { kNullAtom });
        for (int i = 0; i < 20; ++i)
            game::call(t, board, "updateScreen");
        // No more drops thrown: the 50 below are kept falling.
        game::set(t, board, "finishedFillingBowl", kTrueAtom);
        drops = game::get(t, board, "particles");
        const Atom holder = game::get(t, game::get(t, board, "clip"), "holder");
        for (int i = 0; i < 50; ++i) {
            const Atom drop = game::construct(t, "vevazuveru_chilibit");
            game::set(t, drop, "x", game::number(t, 192 + 5 * i));
            game::set(t, drop, "speedX", game::number(t, 0));
            game::set(t, drop, "speedY", game::number(t, 0));
            game::set(t, drop, "isFinal", kFalseAtom);
            game::call(t, holder, "addChild", { drop });
            game::call(t, drops, "push", { drop });
        }
    });
    g.runFrame();
    FrameTimes frames(state);
    for (auto _ : state) {
        frames.time([&] {
            g.run([&](Toplevel* t) {
                for (int i = 0; i < 50; ++i) {
                    const Atom drop = game::get(t, drops, std::to_string(i));
                    if (numberOf(t, drop, "y") > 400) {
                        game::set(t, drop, "y", game::number(t, 100));
                        game::set(t, drop, "speedY", game::number(t, 0));
                    }
                }
                game::call(t, board, "updateScreen");
            });
            g.runFrame();
        });
    }
    g.run([&](Toplevel* t) { g.drop(t, board); });
}
BENCHMARK(BM_VevazuveruFrame)->Unit(benchmark::kMicrosecond);

void BM_PitchingFrame(benchmark::State& state)
{
    Game& g = Game::get();
    Atom pitching = kNullAtom;
    g.run([&](Toplevel* t) {
        pitching = g.makeGame(t, "MiniGamePitching", "pitching", 13);
        for (int i = 0; i < 110 && game::get(t, pitching, "isAiming") != kTrueAtom; ++i)
            game::call(t, pitching, "updateScreen");
    });
    g.runFrame();
    FrameTimes frames(state);
    for (auto _ : state) {
        frames.time([&] {
            g.run([&](Toplevel* t) { game::call(t, pitching, "updateScreen"); });
            g.runFrame();
        });
    }
    g.run([&](Toplevel* t) { g.drop(t, pitching); });
}
BENCHMARK(BM_PitchingFrame)->Unit(benchmark::kMicrosecond);

void BM_HotshotSplat(benchmark::State& state)
{
    Game& g = Game::get();
    g.run([&](Toplevel* t) {
        const Atom hotshot = g.makeGame(t, "MiniGameHotshot", "hotshot", 11);
        double x = 0;
        for (auto _ : state) {
            x = std::fmod(x + 37, 640);
            game::call(t, hotshot, "addSplat", { game::number(t, x), game::number(t, 240), kTrueAtom });
        }
        g.drop(t, hotshot);
    });
}
BENCHMARK(BM_HotshotSplat)->Unit(benchmark::kMicrosecond);

// The splat stand-in is a 40-unit square; upscale 1.6, size 0.5 to 1, turned.
void BM_HotshotSplat_cairo(benchmark::State& state)
{
    cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 768);
    cairo_t* cr = cairo_create(canvas);
    double x = 0;
    double angle = 0;
    for (auto _ : state) {
        x = std::fmod(x + 37, 640);
        angle = std::fmod(angle + 1.3, 6.283185307179586);
        cairo_save(cr);
        cairo_translate(cr, 1.6 * x, 1.6 * 240);
        cairo_rotate(cr, angle);
        cairo_scale(cr, 1.2, 1.2);
        cairo_rectangle(cr, -20, -20, 40, 40);
        cairo_set_source_rgb(cr, 0.19, 0.56, 0.88);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_surface_flush(canvas);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(canvas));
    cairo_destroy(cr);
    cairo_surface_destroy(canvas);
}
BENCHMARK(BM_HotshotSplat_cairo)->Unit(benchmark::kMicrosecond);

// A shot past every target: each of the 26 is tested shape-exactly.
void BM_HotshotShot(benchmark::State& state)
{
    Game& g = Game::get();
    g.run([&](Toplevel* t) {
        const Atom hotshot = hotshotInPlay(g, t);
        // All 26 in play at once, where the shot is not.
        const Atom enemies = game::get(t, hotshot, "enemies");
        game::set(t, hotshot, "gameTimer", game::number(t, 1000));
        for (int i = 0; i < 26; ++i)
            game::call(t, game::get(t, enemies, std::to_string(i)), "initEnemy");
        for (auto _ : state)
            for (int i = 0; i < 26; ++i)
                benchmark::DoNotOptimize(game::call(t, game::get(t, enemies, std::to_string(i)),
                    "checkHittingEnemy", { game::number(t, 5), game::number(t, 5) }));
        g.drop(t, hotshot);
    });
}
BENCHMARK(BM_HotshotShot)->Unit(benchmark::kMicrosecond);

void BM_HotshotShot_cairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        int inside = 0;
        for (int i = 0; i < 26; ++i) {
            cairo_new_path(cr);
            cairo_save(cr);
            cairo_translate(cr, 1.2 * (40 + 22 * i), 1.2 * 330);
            cairo_rotate(cr, 0.1 * i);
            cairo_rectangle(cr, -25, -55, 50, 60);
            cairo_restore(cr);
            inside += cairo_in_fill(cr, 5, 5);
        }
        benchmark::DoNotOptimize(inside);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_HotshotShot_cairo)->Unit(benchmark::kMicrosecond);

void BM_SliderStep_lua(benchmark::State& state)
{
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    if (luaL_dostring(L.get(),
            "level = {}\n"
            "for r = 0, 8 do level[r] = {} for c = 0, 12 do level[r][c] = (c == 11) and 1 or 0 end end\n"
            "x, speed = 75, 10\n"
            "function step()\n"
            "  if speed < 40 then speed = math.min(speed + 2, 40) end\n"
            "  local nx = x + speed\n"
            "  local c, r = math.floor((nx + 25) / 50), 2\n"
            "  if level[r][c] == 1 then x, speed = 50 * c - 25, 10 x = 75 else x = nx end\n"
            "end\n")
        != LUA_OK)
        std::abort();
    for (auto _ : state) {
        lua_getglobal(L.get(), "step");
        if (lua_pcall(L.get(), 0, 0, 0) != LUA_OK)
            std::abort();
    }
}
BENCHMARK(BM_SliderStep_lua);

} // namespace
