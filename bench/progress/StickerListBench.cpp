// bench/progress/StickerListBench.cpp: a frame of the sticker album's badge
// list gliding in the game's movie, the list's updateScreen (motion, panel
// recycling and refills) and the host's rendered frame (budget 2 ms a frame
// at 30 fps).
//
//   BM_StickerListGlide: the 90 badges at a width of 694, flung again each
//     time the glide stops, so that panels wrap and refill as it moves.
//   BM_StickerListUpdate: its updateScreen alone, the list's own share.
//   BM_StickerListStep/lua_pcall: the peer's step of the same glide: the
//     speed's decay, the bounds and the ten slots' wrap tests in a protected
//     script call.
#include "bench/BenchSmoke.h"
#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include <cstdlib>
#include <memory>

namespace {

using namespace tvmplus;

class Game : public bench::GameMovieSession {
public:
    static Game& get()
    {
        static Game game;
        if (!game.ready())
            std::abort();
        return game;
    }
    // The list of every badge on the stage, as the album shows it.
    Atom makeList(Toplevel* t)
    {
        game::call(t, module(t, "userData"), "createNewSlot",
            { game::number(t, 1), game::textAtom(t, "Bench"), game::textAtom(t, "zorev") });
        gamelib::GameModuleSlotsAccess<>(static_cast<MovieClipObject*>(game::objectOf(module(t))))
            .setSoundManager(nullptr);
        ArrayObject* badges = arrayClassOf(t)->newArray();
        for (int i = 0; i < 90; ++i)
            badges->push(game::number(t, i));
        m_holder = game::construct(t, "vexa.display.MovieClip");
        game::call(t, root()->toAtom(), "addChild", { m_holder });
        return game::construct(t, "verodIred.models.StickerScrollingSet",
            { module(t), m_holder, badges->toAtom(), game::number(t, 0), game::number(t, 694),
                game::number(t, 118), game::number(t, 2), game::number(t, 586), game::number(t, 0) });
    }
    void drop(Toplevel* t, Atom list)
    {
        game::call(t, list, "destroy");
        game::call(t, root()->toAtom(), "removeChild", { m_holder });
    }
    // A new fling whenever the glide has stopped, back the other way at an end.
    static void keepGliding(Toplevel* t, Atom list)
    {
        if (t->core()->atomToNumber(game::get(t, list, "scrollSpeed")) != 0)
            return;
        const double x = t->core()->atomToNumber(game::get(t, game::get(t, list, "holder"), "x"));
        const double left = t->core()->atomToNumber(game::get(t, list, "boundsLeft"));
        game::set(t, list, "scrollSpeed", game::number(t, x < left / 2 ? 50 : -50));
    }

private:
    Atom m_holder = kNullAtom;
};

void BM_StickerListGlide(benchmark::State& state)
{
    Game& g = Game::get();
    Atom list = kNullAtom;
    g.run([&](Toplevel* t) { list = g.makeList(t); });
    for (auto _ : state) {
        g.run([&](Toplevel* t) {
            Game::keepGliding(t, list);
            game::call(t, list, "updateScreen");
        });
        g.runFrame();
    }
    g.run([&](Toplevel* t) { g.drop(t, list); });
}
BENCHMARK(BM_StickerListGlide)->Unit(benchmark::kMicrosecond);

void BM_StickerListUpdate(benchmark::State& state)
{
    Game& g = Game::get();
    g.run([&](Toplevel* t) {
        const Atom list = g.makeList(t);
        for (auto _ : state) {
            Game::keepGliding(t, list);
            game::call(t, list, "updateScreen");
        }
        g.drop(t, list);
    });
}
BENCHMARK(BM_StickerListUpdate)->Unit(benchmark::kMicrosecond);

void BM_StickerListStep_lua(benchmark::State& state)
{
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    if (luaL_dostring(L.get(),
            "x, speed, left = 0, -50, -8543\n"
            "slots = {}\n"
            "for i = 0, 9 do slots[i] = { x = math.floor(i / 2) * 203, pos = i } end\n"
            "function step()\n"
            "  if speed == 0 then speed = (x < left / 2) and 50 or -50 end\n"
            "  if math.abs(speed) > 50 then speed = speed > 0 and 50 or -50 end\n"
            "  speed = speed * 0.95\n"
            "  if math.abs(speed) <= 1 then speed = 0 end\n"
            "  x = x + speed\n"
            "  if x > 0 then x, speed = 0, 0 elseif x < left then x, speed = left, 0 end\n"
            "  for i = 0, 9 do local s = slots[i]\n"
            "    while s.x + x >= 694 do s.x = s.x - 1015 s.pos = s.pos - 10 end\n"
            "    while s.x + x <= -203 do s.x = s.x + 1015 s.pos = s.pos + 10 end\n"
            "  end\n"
            "end\n")
        != LUA_OK)
        std::abort();
    for (auto _ : state) {
        lua_getglobal(L.get(), "step");
        if (lua_pcall(L.get(), 0, 0, 0) != LUA_OK)
            std::abort();
    }
}
BENCHMARK(BM_StickerListStep_lua);

} // namespace
