// bench/customers/CustomerDayBench.cpp
//
// A frame of a working day's customers: seven customers walking in the
// order line (each one's enter-frame step), the manager's spawn rules and
// the display's end-of-day test, beside a Lua function stepping seven walker
// tables and testing five queues for emptiness; and the activities chosen
// for seven standing customers when the counter is shown. A 30 fps frame
// leaves each a budget of 2 ms.
#include <benchmark/benchmark.h>
#include <lua5.4/lua.hpp>

#include <memory>
#include <string>

#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace customerday {

using namespace tvmplus;

// The Lua script below spells its seven walkers and its lineup of 7 as literals, so a change here
// has to be made there too for the two to stay comparable.
constexpr int kWalkers = 7;

// Converts a value of whatever type by the script's own string rules, then returns a std::string
// that outlives the temporary UTF-8 copy.
std::string textOf(Toplevel* t, Atom value)
{
    const StringUtf8Copy text(t->core()->atomToString(value));
    return text.c_str();
}

// Holds the game session and builds the state both benchmarks need. Its methods take the session's
// toplevel, so they are called inside run, and open has to succeed before customer can find anyone
// in the order line.
class Day : public bench::GameMovieSession {
public:
    // A day (as the game module's set-up makes it) with seven customers in
    // the order line; "" or the script error that stopped it.
    std::string open(Toplevel* t)
    {
        // A script exception is turned into text here, so the benchmarks can leave the session
        // normally and report it afterwards through SkipWithError.
        try {
            const Atom m = module(t);
            const Atom user = module(t, "userData");
            // The lists have 117 entries, one for each customer number including the placeholder.
            // game::numbers is called again for each field, so no two fields share one list.
            const std::vector<double> ones(117, 1);
            for (const char* field :
                { "customersUnlocked", "customerVisits", "customerFirstVisit", "customerWearing" })
                game::set(t, user, field, game::numbers(t, ones)->toAtom());
            for (const char* field : { "customerStars", "customerSeals", "customerSecondOutfits" })
                game::set(t, user, field, game::numbers(t, std::vector<double>(117, 0))->toAtom());
            // The day and the training flag are written before the objects below are constructed,
            // since each constructor is handed the module and can read them.
            game::set(t, user, "currentDay", game::number(t, 3));
            game::set(t, m, "training", kFalseAtom);
            // Each pair is the module's property and the class whose instance goes into it. They
            // are built in this order and each is stored before the next is constructed, so a
            // later constructor can reach the earlier ones through the module.
            static const char* const objects[][2] = {
                { "hud", "verodIred.screens.GameHUD" },
                { "controls", "verodIred.events.GameControls" },
                { "customerManager", "verodIred.managers.CustomerManager" },
                { "ticketManager", "verodIred.managers.TicketManager" },
                { "orderScreen", "verodIred.screens.OrderScreen" },
            };
            for (const auto& object : objects)
                game::set(t, m, object[0], game::construct(t, object[1], { m }));
            // This has to follow the loop above, which puts the hud in place.
            game::set(t, module(t, "hud"), "currentStation", game::textAtom(t, "order"));
            const Atom manager = module(t, "customerManager");
            // The lineup holds customers 10 to 16, and the same numbers are added below, so the
            // people in line agree with the manager's list. The lineup is set first, before
            // addCustomer is called.
            std::vector<double> lineup;
            for (int i = 0; i < kWalkers; ++i)
                lineup.push_back(10 + i);
            game::set(t, manager, "customerLineup", game::numbers(t, lineup)->toAtom());
            for (int i = 0; i < kWalkers; ++i)
                game::call(
                    t, manager, "addCustomer", { game::number(t, 10 + i), kFalseAtom, game::number(t, -1) });
        } catch (const ScriptException& e) {
            // Callers take an empty string as success and any other text as the reason to skip.
            return textOf(t, e.atom());
        }
        return "";
    }
    // Looks the order line up through the manager on every call instead of keeping it, so it
    // follows the list as it stands; i counts from 0 at the front of that list.
    Atom customer(Toplevel* t, uint32_t i)
    {
        return game::objectOf(game::get(t, module(t, "customerManager"), "orderline"))->getUintProperty(i);
    }
};

void BM_CustomerDayFrame(benchmark::State& state)
{
    Day day;
    if (!day.ready()) {
        state.SkipWithError("the game did not start");
        return;
    }
    // Lives outside the callback so that it can be reported once run has returned. When open
    // fails, the callback returns before the timed loop is entered.
    std::string error;
    day.run([&](Toplevel* t) {
        error = day.open(t);
        if (!error.empty())
            return;
        const Atom manager = day.module(t, "customerManager");
        for (auto _ : state) {
            // The customer lookups, the arrival test and the reset below are inside the timed
            // loop, so their cost is part of the frame's figure.
            for (uint32_t i = 0; i < kWalkers; ++i) {
                const Atom c = day.customer(t, i);
                // Arrived: back to the door, so that all seven keep walking.
                if (game::get(t, c, "isWalking") != kTrueAtom) {
                    // Both writes are needed: the position gives the customer a way to go again,
                    // and the flag marks it as walking. The Lua walkers restart from the same 725.
                    game::set(t, game::get(t, c, "clip"), "x", game::number(t, 725));
                    game::set(t, c, "isWalking", kTrueAtom);
                }
                // The step is called directly with a null argument, so no frame event has to be
                // dispatched to reach it.
                game::call(t, c, "walkCustomer", { kNullAtom });
            }
            // The manager runs after all seven have moved, and the end-of-day test comes last, the
            // order the Lua function keeps too.
            game::call(t, manager, "updateManager");
            benchmark::DoNotOptimize(game::call(t, manager, "outOfCustomers", { kTrueAtom }));
        }
    });
    if (!error.empty())
        state.SkipWithError(error.c_str());
}
BENCHMARK(BM_CustomerDayFrame)->Unit(benchmark::kMicrosecond);

// The same frame's work as a script of Lua: seven walkers a step towards
// their places, then the spawn rules' and the end of day's queue tests.
void BM_CustomerDayFrame_lua(benchmark::State& state)
{
    // The deleter closes the Lua state on every way out, the early returns included.
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    // Running the chunk only defines the tables and the function; the loop below calls it. The
    // first walker goes from 725 to 136 in steps of 4: after 147 frames it is at 137, the 148th
    // would pass the target, so it is set to 136 and stops, and the next frame sends it back to
    // 725. Since total equals lineup, no spawn happens, and the seven walkers in orderline make
    // the result false.
    if (luaL_dostring(L.get(),
            "walkers = {}\n"
            "for i = 1, 7 do walkers[i] = { x = 725, target = 136 + (i - 1) * 57, dir = -1, speed = 4, "
            "walking = true } end\n"
            "lines = { orderline = walkers, waitline = {}, leaveline = {}, dining_wait_line = {}, "
            "dining_order_line = {} }\n"
            "manager = { total = 7, lineup = 7, last = 0, spacing = 1800, padding = 0 }\n"
            "function frame(timer)\n"
            "  for _, w in ipairs(walkers) do\n"
            "    if not w.walking then w.x = 725; w.walking = true end\n"
            "    local step = w.dir * w.speed\n"
            "    if w.x + step <= w.target then w.x = w.target; w.walking = false else w.x = w.x + step end\n"
            "  end\n"
            "  local empty = #lines.orderline == 0 and #lines.waitline == 0 and #lines.leaveline == 0\n"
            "  if manager.total < manager.lineup and (empty or timer - manager.last >= manager.spacing + "
            "manager.padding) then\n"
            "    manager.total = manager.total + 1\n"
            "  end\n"
            "  local gone = manager.total == manager.lineup\n"
            "  for _, l in pairs(lines) do gone = gone and #l == 0 end\n"
            "  return gone\n"
            "end\n")
        != LUA_OK) {
        // The message belongs to the Lua state, so it is handed over before the return closes that
        // state.
        state.SkipWithError(lua_tostring(L.get(), -1));
        return;
    }
    // Grows by one a frame and is passed in as the script's clock.
    lua_Integer timer = 0;
    for (auto _ : state) {
        lua_getglobal(L.get(), "frame");
        lua_pushinteger(L.get(), ++timer);
        // The call consumes the function and its argument and leaves either one result or an error
        // message. After SkipWithError the loop has to be left at once, hence the return.
        if (lua_pcall(L.get(), 1, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L.get(), -1));
            return;
        }
        benchmark::DoNotOptimize(lua_toboolean(L.get(), -1));
        // Takes the result off again, so the stack is level between iterations however many are
        // run.
        lua_pop(L.get(), 1);
    }
}
BENCHMARK(BM_CustomerDayFrame_lua)->Name("BM_CustomerDayFrame/lua_pcall")->Unit(benchmark::kMicrosecond);

// Seven standing customers in reach of the lobby's pieces choose and start
// their activities (the counter's activation).
void BM_CustomersForBonuses(benchmark::State& state)
{
    Day day;
    if (!day.ready()) {
        state.SkipWithError("the game did not start");
        return;
    }
    std::string error;
    day.run([&](Toplevel* t) {
        error = day.open(t);
        if (!error.empty())
            return;
        // open catches its own exceptions; this block covers the placing of the furniture and the
        // timed calls.
        try {
            const Atom station = day.module(t, "orderScreen");
            const Atom items = day.module(t, "gameData");
            const Atom catalogue = game::get(t, items, "furniItems");
            // One piece of each activity along the front row.
            double column = 1;
            for (const char* wanted : { "music", "coffee", "book", "arcade", "scorebubblegum" }) {
                // Searches the catalogue for the first piece whose special is the wanted one and
                // places only that piece.
                const uint32_t n = uint32_t(t->core()->atomToNumber(game::get(t, catalogue, "length")));
                for (uint32_t i = 0; i < n; ++i) {
                    const Atom data = game::objectOf(catalogue)->getUintProperty(i);
                    if (textOf(t, game::get(t, data, "special")) != wanted)
                        continue;
                    game::call(t, station, "addFurni",
                        { data, kFalseAtom, game::number(t, column), game::number(t, 1) });
                    // Moves on only after a piece was placed: with all five found they stand at
                    // columns 1, 5, 9, 13 and 17, and a kind missing from the catalogue leaves no
                    // gap.
                    column += 4;
                    break;
                }
            }
            // Customers are made to stand once, before timing. Nothing is reset inside the loop,
            // so each call starts from the state the previous one left.
            for (uint32_t i = 0; i < kWalkers; ++i)
                game::set(t, day.customer(t, i), "isWalking", kFalseAtom);
            const Atom manager = day.module(t, "customerManager");
            for (auto _ : state)
                game::call(t, manager, "updateCustomersForBonuses");
        } catch (const ScriptException& e) {
            error = textOf(t, e.atom());
        }
    });
    if (!error.empty())
        state.SkipWithError(error.c_str());
}
BENCHMARK(BM_CustomersForBonuses)->Unit(benchmark::kMicrosecond);

} // namespace customerday
