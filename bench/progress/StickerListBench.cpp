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
//
// And the cookbook's list: a sort change rebuilding every ingredient row
// (each owned one's name fitted to its field; budget one 33 ms frame) and a
// coasting frame (its scroll step and the rendered frame; budget 2 ms).
//
//   BM_CookbookSortChange: ingredient mode with every topping owned, the
//     sort box's choice between "abc" and "type".
//   BM_CookbookCoast: the recipe list flung again whenever it stops.
//   BM_CookbookSort/lua_pcall: the peer's share of a sort change: the
//     entries sorted by a field and a row record made for each.
#include "bench/BenchSmoke.h"
#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace tvmplus;

class Game : public bench::GameMovieSession {
public:
    static Game& get() { return shared<Game>(); }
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

    // The cookbook on the stage over a slot owning every topping and special.
    Atom openBook(Toplevel* t)
    {
        try {
            return openedBook(t);
        } catch (const ScriptException& e) {
            std::fprintf(
                stderr, "%s\n", StringUtf8Copy(t->core()->atomToString(game::errorMessage(t, e))).c_str());
            throw;
        }
    }
    Atom openedBook(Toplevel* t)
    {
        const Atom user = module(t, "userData");
        game::call(t, user, "createNewSlot",
            { game::number(t, 1), game::textAtom(t, "Bench"), game::textAtom(t, "zorev") });
        gamelib::GameModuleSlotsAccess<>(static_cast<MovieClipObject*>(game::objectOf(module(t))))
            .setSoundManager(nullptr);
        const Atom unlocked = game::get(t, user, "toppingsUnlocked");
        const double n = t->core()->atomToNumber(game::get(t, unlocked, "length"));
        for (double i = 0; i < n; ++i)
            game::set(t, unlocked, std::to_string(int(i)), game::number(t, 1));
        // The badges the specials earn are not shown (no sound manager here).
        game::set(t, module(t, "challengeManager"), "dropdownDisabled", kTrueAtom);
        for (int i = 0; i < 40; ++i)
            game::call(t, user, "earnSpecial", { game::number(t, i), game::number(t, 1) });
        game::call(t, user, "setTrained", { game::textAtom(t, "listspecial") });
        m_holder = game::construct(t, "vexa.display.MovieClip");
        game::call(t, root()->toAtom(), "addChild", { m_holder });
        return game::construct(t, "verodIred.screens.CookbookScreen", { module(t), m_holder, kNullAtom });
    }
    void closeBook(Toplevel* t, Atom screen)
    {
        game::call(t, screen, "destroy");
        game::call(t, root()->toAtom(), "removeChild", { m_holder });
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

void BM_CookbookSortChange(benchmark::State& state)
{
    Game& b = Game::get();
    b.run([&](Toplevel* t) {
        const Atom screen = b.openBook(t);
        game::set(t, screen, "cookbookMode", game::textAtom(t, "ingredient"));
        bool byType = false;
        for (auto _ : state) {
            byType = !byType;
            game::set(t, screen, "cookbookSortMode", game::textAtom(t, byType ? "type" : "abc"));
            game::call(t, screen, "populateCookbookLinks", { kTrueAtom, kFalseAtom });
        }
        state.counters["rows"]
            = t->core()->atomToNumber(game::get(t, game::get(t, screen, "cookbookLinks"), "length"));
        b.closeBook(t, screen);
    });
}
BENCHMARK(BM_CookbookSortChange)->Unit(benchmark::kMillisecond);

void BM_CookbookCoast(benchmark::State& state)
{
    Game& b = Game::get();
    Atom screen = kNullAtom;
    b.run([&](Toplevel* t) { screen = b.openBook(t); });
    for (auto _ : state) {
        b.run([&](Toplevel* t) {
            if (t->core()->atomToNumber(game::get(t, screen, "sideEaseSpeed")) == 0) {
                const Atom list = game::get(t, game::get(t, screen, "clip"), "scrollarea");
                const bool atTop = t->core()->atomToNumber(game::get(t, list, "y")) >= 0;
                game::set(t, screen, "sideEaseSpeed", game::number(t, atTop ? -80 : 80));
            }
            game::call(t, screen, "updateScreen");
        });
        b.runFrame();
    }
    b.run([&](Toplevel* t) { b.closeBook(t, screen); });
}
BENCHMARK(BM_CookbookCoast)->Unit(benchmark::kMicrosecond);

void BM_CookbookSort_lua(benchmark::State& state)
{
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    if (luaL_dostring(L.get(),
            "entries = {}\n"
            "for i = 1, 125 do entries[i] = { title = 'Topping ' .. ((i * 37) % 125), type = 'kind' .. (i % "
            "7) } end\n"
            "byType = false\n"
            "function sortChange()\n"
            "  byType = not byType\n"
            "  local key = byType and 'type' or 'title'\n"
            "  table.sort(entries, function(a, b) return a[key] < b[key] end)\n"
            "  local rows = {}\n"
            "  for r, e in ipairs(entries) do rows[r] = { y = (r - 1) * 30, text = e.title, colour = 0 } "
            "end\n"
            "  return #rows\n"
            "end\n")
        != LUA_OK)
        std::abort();
    for (auto _ : state) {
        lua_getglobal(L.get(), "sortChange");
        if (lua_pcall(L.get(), 0, 1, 0) != LUA_OK)
            std::abort();
        lua_pop(L.get(), 1);
    }
}
BENCHMARK(BM_CookbookSort_lua);

} // namespace
