// bench/progress/CookbookListBench.cpp: the cookbook's list in the game's
// movie: a sort change rebuilding every ingredient row (each owned one's
// name fitted to its field; budget one 33 ms frame) and a coasting frame of
// the list (its scroll step and the host's rendered frame; budget 2 ms).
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
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include <cstdio>

#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include <cstdlib>
#include <memory>
#include <string>

namespace vhbench_cookbook {

using namespace tvmplus;

class Book : public bench::GameMovieSession {
public:
    static Book& get()
    {
        static Book book;
        if (!book.ready())
            std::abort();
        return book;
    }
    // The cookbook on the stage over a slot owning every topping and special.
    Atom open(Toplevel* t)
    {
        try {
            return opened(t);
        } catch (const ScriptException& e) {
            std::fprintf(
                stderr, "%s\n", StringUtf8Copy(t->core()->atomToString(game::errorMessage(t, e))).c_str());
            throw;
        }
    }
    Atom opened(Toplevel* t)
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
    void close(Toplevel* t, Atom screen)
    {
        game::call(t, screen, "destroy");
        game::call(t, root()->toAtom(), "removeChild", { m_holder });
    }

private:
    Atom m_holder = kNullAtom;
};

void BM_CookbookSortChange(benchmark::State& state)
{
    Book& b = Book::get();
    b.run([&](Toplevel* t) {
        const Atom screen = b.open(t);
        game::set(t, screen, "cookbookMode", game::textAtom(t, "ingredient"));
        bool byType = false;
        for (auto _ : state) {
            byType = !byType;
            game::set(t, screen, "cookbookSortMode", game::textAtom(t, byType ? "type" : "abc"));
            game::call(t, screen, "populateCookbookLinks", { kTrueAtom, kFalseAtom });
        }
        state.counters["rows"]
            = t->core()->atomToNumber(game::get(t, game::get(t, screen, "cookbookLinks"), "length"));
        b.close(t, screen);
    });
}
BENCHMARK(BM_CookbookSortChange)->Unit(benchmark::kMillisecond);

void BM_CookbookCoast(benchmark::State& state)
{
    Book& b = Book::get();
    Atom screen = kNullAtom;
    b.run([&](Toplevel* t) { screen = b.open(t); });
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
    b.run([&](Toplevel* t) { b.close(t, screen); });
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

} // namespace vhbench_cookbook
