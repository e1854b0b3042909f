// bench/anim/CustomerBodyBench.cpp: the customer body (customerMC) in the
// game's movie, played through the host as the main program plays it.
//
//   BM_CustomerConstruction: new customerMC(): the MovieClip constructor
//     and the registration of 508 frame methods, which the clip keeps as its
//     class's list, binding none (budget 0.2 ms).
//   BM_SixPoseFrame/customerMC: frame 10's script (six poses, the flag
//     read) run by the clip as the frame driver runs it; beside it
//   BM_SixPoseFrame/lua_pcall: a protected call of a script function that
//     makes six C calls, the peer's frame script.
//   BM_TwentyCustomersFrame: 20 bodies each entering a six-pose frame by a
//     goto (budget 0.5 ms); a goto with nothing queued walks no tree.
//   BM_ParadeFrame: the parade's 40 walking figures (customerParadeMC) and
//     20 customers each entering a six-pose frame (budget 0.5 ms).
#include "bench/BenchSmoke.h"
#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include <memory>
#include <vector>

namespace {

using namespace tvmplus;

const char* const kPosed[] = { "mouth", "eyes", "fronthand", "front_shoe", "back_shoe", "backhand" };
const char* const kPartArt[] = { "customer_Ivy_mouth", "customer_Ivy_eyes", "customer_Ivy_hand",
    "customer_Ivy_foot", "customer_Ivy_foot", "customer_Ivy_hand2" };

// One session of the game's movie for every benchmark of the program.
class Game : public bench::GameMovieSession {
public:
    static Game& get() { return shared<Game>(); }

    template <class Work> void inGame(Work work) { run(work); }
    // A body with its part art, on the stage (which keeps it alive).
    MovieClipObject* makeCustomer(Toplevel* t, const char* cls = "customerMC")
    {
        const Atom clip = game::construct(t, cls);
        for (size_t i = 0; i < std::size(kPosed); ++i)
            game::call(t, game::get(t, clip, kPosed[i]), "addChild", { game::construct(t, kPartArt[i]) });
        game::call(t, root()->toAtom(), "addChild", { clip });
        game::set(t, clip, "frontHandClosed", kTrueAtom);
        return static_cast<MovieClipObject*>(game::objectOf(clip));
    }
};

void BM_CustomerConstruction(benchmark::State& state)
{
    Game& g = Game::get();
    g.inGame([&](Toplevel* t) {
        const Atom cls = game::definition(t, "customerMC");
        for (auto _ : state)
            benchmark::DoNotOptimize(game::construct(cls));
    });
}
BENCHMARK(BM_CustomerConstruction)->Unit(benchmark::kMicrosecond);

void BM_SixPoseFrame_customerMC(benchmark::State& state)
{
    Game& g = Game::get();
    g.inGame([&](Toplevel* t) {
        MovieClipObject* clip = g.makeCustomer(t);
        for (auto _ : state)
            clip->runFrameScript(9); // frame 10: six poses and the flag
    });
}
BENCHMARK(BM_SixPoseFrame_customerMC)->Name("BM_SixPoseFrame/customerMC");

int g_frames[6];

int luaPose(lua_State* L)
{
    g_frames[lua_tointeger(L, 1)] = int(lua_tointeger(L, 2));
    return 0;
}

void BM_SixPoseFrame_lua(benchmark::State& state)
{
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    lua_register(L.get(), "pose", luaPose);
    if (luaL_dostring(L.get(),
            "function frame10(closed)\n"
            "  pose(0, 1) pose(1, 1) pose(2, closed and 6 or 1) pose(3, 1) pose(4, 1) pose(5, 1)\n"
            "end")
        != LUA_OK)
        std::abort();
    for (auto _ : state) {
        lua_getglobal(L.get(), "frame10");
        lua_pushboolean(L.get(), 1);
        if (lua_pcall(L.get(), 1, 0, 0) != LUA_OK)
            std::abort();
    }
    benchmark::DoNotOptimize(g_frames);
}
BENCHMARK(BM_SixPoseFrame_lua)->Name("BM_SixPoseFrame/lua_pcall");

void BM_TwentyCustomersFrame(benchmark::State& state)
{
    Game& g = Game::get();
    g.inGame([&](Toplevel* t) {
        std::vector<MovieClipObject*> bodies;
        for (int i = 0; i < 20; ++i)
            bodies.push_back(g.makeCustomer(t));
        for (auto _ : state) {
            state.PauseTiming();
            for (MovieClipObject* body : bodies)
                body->gotoAndStop(intToAtom(9), nullptr);
            state.ResumeTiming();
            for (MovieClipObject* body : bodies)
                body->gotoAndStop(intToAtom(10), nullptr);
        }
    });
}
BENCHMARK(BM_TwentyCustomersFrame)->Unit(benchmark::kMicrosecond);

void BM_ParadeFrame(benchmark::State& state)
{
    Game& g = Game::get();
    g.inGame([&](Toplevel* t) {
        std::vector<MovieClipObject*> figures, customers;
        for (int i = 0; i < 40; ++i)
            figures.push_back(g.makeCustomer(t, "customerParadeMC"));
        for (int i = 0; i < 20; ++i)
            customers.push_back(g.makeCustomer(t));
        for (auto _ : state) {
            state.PauseTiming();
            for (MovieClipObject* figure : figures)
                figure->gotoAndStop(intToAtom(19), nullptr);
            for (MovieClipObject* body : customers)
                body->gotoAndStop(intToAtom(9), nullptr);
            state.ResumeTiming();
            // The figures' frame 20 and the customers' frame 10: six poses each.
            for (MovieClipObject* figure : figures)
                figure->gotoAndStop(intToAtom(20), nullptr);
            for (MovieClipObject* body : customers)
                body->gotoAndStop(intToAtom(10), nullptr);
        }
    });
}
BENCHMARK(BM_ParadeFrame)->Unit(benchmark::kMicrosecond);

} // namespace
