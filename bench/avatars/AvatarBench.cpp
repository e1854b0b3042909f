// bench/avatars/AvatarBench.cpp: the worker avatar in the game's movie,
// played through the host as the main program plays it.
//
//   BM_AvatarConstruction: new Worker(...) for the premade female: the
//     workerModel, its tints and face parts, added to a holder and then
//     destroyed.
//   BM_AnimateModel/worker: one animateModel step while the timeline's six
//     numbers hold (six reads, six compares and the blink count; budget
//     2 us); beside it
//   BM_AnimateModel/lua_pcall: a protected call of a script function that
//     reads six fields of a table, compares each with its last value and
//     counts the blink, the peer's per-frame step.
//   BM_UpdateModelLook: the premade female, dressed (hair, bangs, hat,
//     shirt, skirt, belt, gloves, shoes), rebuilt whole from her record:
//     skin, face and every clothing layer (budget 2 ms).
//   BM_EditorChange/<slot>: one choice in the character editor: the slot's
//     code set and that group alone redrawn on the front and mirror
//     avatars, the theme icon, the holiday meter and the badge checks
//     (the hat the head group, the shirt the body group, the shoes the
//     feet); beside BM_UpdateModelLook, the whole rebuild it avoids.
//   BM_HireScreenSetup: the hiring scene made for a custom player, its four
//     avatars in their panels, then destroyed outside the timing.
//   BM_HireScreenFrame: the frame the scene opens in: made as above, then
//     the host's frame that runs its first step and draws it, as the main
//     program draws (budget: inside one 33 ms frame).
//   BM_EditorRowOpen: the editor's clothing row opened on the shirts a new
//     worker may wear: its 16 cells and their thumbnails (budget: inside
//     one 33 ms frame, "frameShare" the part of it used).
//   BM_EditorRowCoast/row: one frame of that row coasting at its cap
//     (50 pixels a frame, decayed): the move, the sorts, the walk and the
//     cells recycled ("thumbnails" made a frame, at most 2); beside it
//   BM_EditorRowCoast/lua_pcall: a protected call of a script function
//     that does the same step over a table of 16 cells (the move, the sort
//     by place, the walk and the recycled indexes, without pictures).
#include "bench/BenchSmoke.h"
#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/verodIred_models_Worker.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tvmplus;

class Game : public bench::GameMovieSession {
public:
    static Game& get() { return shared<Game>(); }

    // The premade female in a holder on the stage, as a screen shows her.
    Atom makeWorker(Toplevel* t)
    {
        const Atom look = game::construct(t, "verodIred.data.WorkerData");
        game::call(t, look, "setupPremadeFemale");
        const Atom holder = game::construct(t, "vexa.display.MovieClip");
        game::call(t, root()->toAtom(), "addChild", { holder });
        return game::construct(t, "verodIred.models.Worker",
            { module(t), holder, look, game::number(t, 100), game::number(t, 100), game::number(t, 1) });
    }
};

void BM_AvatarConstruction(benchmark::State& state)
{
    Game& g = Game::get();
    g.run([&](Toplevel* t) {
        for (auto _ : state) {
            const Atom worker = g.makeWorker(t);
            state.PauseTiming();
            game::call(t, worker, "destroy");
            state.ResumeTiming();
        }
    });
}
BENCHMARK(BM_AvatarConstruction)->Unit(benchmark::kMicrosecond);

void BM_AnimateModel_worker(benchmark::State& state)
{
    Game& g = Game::get();
    g.run([&](Toplevel* t) {
        const Atom worker = g.makeWorker(t);
        // A blink period well past the run, so each step is the steady one.
        game::set(t, worker, "blinkTimerMax", game::number(t, 1e12));
        // The step's body as an owner's frame handler reaches it.
        ScriptObject* self = game::objectOf(worker);
        for (auto _ : state)
            verodIred_models_Worker_animateModel(self, nullptr, nullptr);
        game::call(t, worker, "destroy");
    });
}
BENCHMARK(BM_AnimateModel_worker)->Name("BM_AnimateModel/worker");

void BM_AnimateModel_lua(benchmark::State& state)
{
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    if (luaL_dostring(L.get(),
            "model = { eyeFrame = 0, mouthFrame = 0, frontHandFrame = 1, backHandFrame = 1,\n"
            "          frontShoeFrame = 1, backShoeFrame = 1 }\n"
            "last = { eyeFrame = 0, mouthFrame = 0, frontHandFrame = 1, backHandFrame = 1,\n"
            "         frontShoeFrame = 1, backShoeFrame = 1 }\n"
            "names = { 'eyeFrame', 'mouthFrame', 'frontHandFrame', 'backHandFrame', 'frontShoeFrame',\n"
            "          'backShoeFrame' }\n"
            "blink, blinkMax = 0, 1e12\n"
            "function animate()\n"
            "  for i = 1, 6 do\n"
            "    local n = names[i]\n"
            "    if model[n] ~= last[n] then last[n] = model[n] end\n"
            "  end\n"
            "  if last.eyeFrame == 0 then blink = blink + 1 end\n"
            "end")
        != LUA_OK)
        std::abort();
    for (auto _ : state) {
        lua_getglobal(L.get(), "animate");
        if (lua_pcall(L.get(), 0, 0, 0) != LUA_OK)
            std::abort();
    }
}
BENCHMARK(BM_AnimateModel_lua)->Name("BM_AnimateModel/lua_pcall");

void BM_UpdateModelLook(benchmark::State& state)
{
    Game& g = Game::get();
    g.run([&](Toplevel* t) {
        const Atom worker = g.makeWorker(t);
        for (auto _ : state)
            game::call(t, worker, "updateModelLook", { kNullAtom });
        game::call(t, worker, "destroy");
    });
}
BENCHMARK(BM_UpdateModelLook)->Unit(benchmark::kMicrosecond);

// Two codes a slot, taken in turn so that every choice is a change.
struct EditorChoice {
    const char* slot;
    const char* first;
    const char* second;
};
constexpr EditorChoice kEditorChoices[]
    = { { "hat", "hat_onionjenny", "" }, { "shirt", "tint_tshirt_solid:W", "tint_tshirt_solid:R" },
          { "shoes", "tint_shoes_wingtips2:LW-BR-W-L", "" } };

void BM_EditorChange(benchmark::State& state)
{
    Game& g = Game::get();
    const EditorChoice& choice = kEditorChoices[state.range(0)];
    state.SetLabel(choice.slot);
    g.run([&](Toplevel* t) {
        const Atom module = g.module(t);
        game::set(t, game::get(t, module, "userData"), "whichCharacter", game::textAtom(t, "custom"));
        game::call(t, game::get(t, module, "workerData"), "setupPremadeFemale");
        const Atom container = game::construct(t, "vexa.display.MovieClip");
        game::call(t, g.root()->toAtom(), "addChild", { container });
        Atom editor = kNullAtom;
        try {
            editor = game::construct(
                t, "verodIred.screens.CharacterEditorScreen", { module, container, kNullAtom });
        } catch (const ScriptException& e) {
            state.SkipWithError(StringUtf8Copy(t->core()->atomToString(e.atom())).c_str());
            return;
        }
        const Atom slot = game::textAtom(t, choice.slot);
        const Atom codes[] = { game::textAtom(t, choice.first), game::textAtom(t, choice.second) };
        size_t turn = 0;
        for (auto _ : state)
            game::call(t, editor, "changeClothingItem", { codes[turn++ & 1], slot });
        // Closing after a change saves the record; that is the host's end,
        // not a choice's cost.
        game::set(t, editor, "didChange", kFalseAtom);
        game::call(t, editor, "destroy");
    });
}
BENCHMARK(BM_EditorChange)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_HireScreenSetup(benchmark::State& state)
{
    Game& g = Game::get();
    g.run([&](Toplevel* t) {
        const Atom module = g.module(t);
        game::set(t, game::get(t, module, "userData"), "whichCharacter", game::textAtom(t, "custom"));
        for (auto _ : state) {
            Atom screen = kNullAtom;
            try {
                screen = game::construct(t, "verodIred.screens.HireWaiterScreen", { module });
            } catch (const ScriptException& e) {
                state.SkipWithError(StringUtf8Copy(t->core()->atomToString(e.atom())).c_str());
                break;
            }
            state.PauseTiming();
            game::call(t, screen, "destroy");
            state.ResumeTiming();
        }
    });
}
BENCHMARK(BM_HireScreenSetup)->Unit(benchmark::kMillisecond);

// The shirts a new worker may wear, repeated to length entries.
Atom shirtList(Toplevel* t, Atom module, uint32_t length)
{
    const Atom offered = game::call(t, game::get(t, module, "clothingData"), "getAvailableClothingTags",
        { game::textAtom(t, "shirt"), game::textAtom(t, "male"), kFalseAtom, kTrueAtom });
    const uint32_t n = uint32_t(t->core()->atomToNumber(game::get(t, offered, "length")));
    const Atom list = game::construct(t, "Array");
    for (uint32_t i = 0; n > 0 && i < length; ++i)
        game::call(t, list, "push", { game::get(t, offered, std::to_string(i % n)) });
    return list;
}

// A clothing row 450 wide: (ceil(450 / 70) + 1) x 2 = 16 cells.
Atom editorRow(Toplevel* t, Atom module, Atom container, Atom list)
{
    return game::construct(t, "verodIred.models.CharacterScrollingClothingSet",
        { module, container, list, game::number(t, 0), game::number(t, 450), game::number(t, 141),
            game::number(t, 2), game::number(t, 0), game::number(t, 0), game::textAtom(t, "male"),
            game::textAtom(t, "shirt") });
}

void BM_EditorRowOpen(benchmark::State& state)
{
    Game& g = Game::get();
    g.run([&](Toplevel* t) {
        const Atom module = g.module(t);
        const Atom container = game::construct(t, "vexa.display.MovieClip");
        game::call(t, g.root()->toAtom(), "addChild", { container });
        const Atom list = shirtList(t, module, 40);
        double cells = 0;
        for (auto _ : state) {
            const Atom row = editorRow(t, module, container, list);
            state.PauseTiming();
            cells = t->core()->atomToNumber(game::get(t, game::get(t, row, "thumbs"), "length"));
            game::call(t, row, "destroy");
            state.ResumeTiming();
        }
        state.counters["thumbnails"] = cells;
        state.counters["frameShare"] = benchmark::Counter(
            double(state.iterations()) / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        game::call(t, g.root()->toAtom(), "removeChild", { container });
    });
}
BENCHMARK(BM_EditorRowOpen)->Unit(benchmark::kMillisecond);

void BM_EditorRowCoast(benchmark::State& state)
{
    Game& g = Game::get();
    g.run([&](Toplevel* t) {
        const Atom module = g.module(t);
        const Atom container = game::construct(t, "vexa.display.MovieClip");
        game::call(t, g.root()->toAtom(), "addChild", { container });
        const Atom list = shirtList(t, module, uint32_t(vhbench::smokeOr(4000, 200)));
        Atom row = editorRow(t, module, container, list);
        const auto indexes = [&] {
            std::vector<double> out;
            const Atom v = game::get(t, row, "panelIndexes");
            for (int i = 0; i < 16; ++i)
                out.push_back(t->core()->atomToNumber(game::get(t, v, std::to_string(i))));
            return out;
        };
        double most = 0;
        for (auto _ : state) {
            state.PauseTiming();
            // Back to the start before the row's end, as a new row.
            if (t->core()->atomToNumber(game::get(t, game::get(t, row, "holder"), "x"))
                < t->core()->atomToNumber(game::get(t, row, "boundsLeft")) + 200) {
                game::call(t, row, "destroy");
                row = editorRow(t, module, container, list);
            }
            game::set(t, row, "scrollSpeed", game::number(t, -60));
            const std::vector<double> before = indexes();
            state.ResumeTiming();
            game::call(t, row, "updateScreen");
            state.PauseTiming();
            const std::vector<double> after = indexes();
            double made = 0;
            for (size_t i = 0; i < before.size(); ++i)
                made += before[i] != after[i];
            most = std::max(most, made);
            state.ResumeTiming();
        }
        state.counters["thumbnails"] = most;
        game::call(t, row, "destroy");
        game::call(t, g.root()->toAtom(), "removeChild", { container });
    });
}
BENCHMARK(BM_EditorRowCoast)->Name("BM_EditorRowCoast/row")->Unit(benchmark::kMicrosecond);

void BM_EditorRowCoast_lua(benchmark::State& state)
{
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    if (luaL_dostring(L.get(),
            "cells = {} for i = 0, 15 do cells[#cells + 1] = { idx = i, x = 2 + (i // 2) * 70,"
            " y = 2 + (i % 2) * 70, v = i } end\n"
            "holder, speed = 0, -60\n"
            "function step()\n"
            "  local s = speed if s < -50 then s = -50 end s = s * 0.95\n"
            "  holder = holder + s if holder < -1e9 then holder = 0 end\n"
            "  table.sort(cells, function(a, b) if a.x ~= b.x then return a.x < b.x end return a.y < b.y "
            "end)\n"
            "  for _, c in ipairs(cells) do\n"
            "    if c.x + holder <= -70 then c.x = c.x + 8 * 70 c.v = c.v + 16 end\n"
            "  end\n"
            "end")
        != LUA_OK) {
        state.SkipWithError(lua_tostring(L.get(), -1));
        return;
    }
    for (auto _ : state) {
        lua_getglobal(L.get(), "step");
        if (lua_pcall(L.get(), 0, 0, 0) != LUA_OK)
            state.SkipWithError(lua_tostring(L.get(), -1));
    }
}
BENCHMARK(BM_EditorRowCoast_lua)->Name("BM_EditorRowCoast/lua_pcall");

void BM_HireScreenFrame(benchmark::State& state)
{
    Game& g = Game::get();
    g.run([&](Toplevel* t) {
        game::set(t, g.module(t, "userData"), "whichCharacter", game::textAtom(t, "custom"));
    });
    // The stage as it stands before the scene, drawn once.
    g.runFrame();
    for (auto _ : state) {
        Atom screen = kNullAtom;
        bool made = true;
        g.run([&](Toplevel* t) {
            try {
                screen = game::construct(t, "verodIred.screens.HireWaiterScreen", { g.module(t) });
            } catch (const ScriptException& e) {
                state.SkipWithError(StringUtf8Copy(t->core()->atomToString(e.atom())).c_str());
                made = false;
            }
        });
        if (!made)
            break;
        g.runFrame();
        state.PauseTiming();
        g.run([&](Toplevel* t) { game::call(t, screen, "destroy"); });
        g.runFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HireScreenFrame)->Unit(benchmark::kMillisecond);

} // namespace
