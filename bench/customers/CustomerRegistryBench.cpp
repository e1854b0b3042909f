// bench/customers/CustomerRegistryBench.cpp
//
// The customer registry's construction (CustomerData's constructor: the
// placeholder and the 116 roster classes, each with its fields and its
// stored orders made through CustomerOrder's methods) beside nlohmann-json
// parsing the same definitions written as a document; and the day's match
// of the pool's orders against the special (getCustomersForSpecial over
// every customer unlocked) beside the same scoring over that document with
// the standard containers. Each has a budget of 2 ms.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace {

using namespace tvmplus;

// These names serve as the order's script properties and as the document's keys. rosterDocument
// writes them and BM_JsonSpecialMatch reads them back, so both sides depend on this one list.
constexpr const char* kLists[] = { "cookies", "mixables", "icecreams", "drops", "toppings" };

// Used for names, colours and list entries alike: atomToString converts values that are not
// strings, so the document holds text whatever type the script keeps.
std::string textOf(Toplevel* t, Atom value)
{
    const StringUtf8Copy text(t->core()->atomToString(value));
    return text.c_str();
}

// Reads the script's length property on each call; the loops below call it in their conditions, so
// it is read again on every pass.
uint32_t lengthOf(Toplevel* t, Atom list)
{
    return uint32_t(t->core()->atomToNumber(game::get(t, list, "length")));
}

// Does no range check of its own; callers keep i below lengthOf of the same list.
Atom at(Atom list, uint32_t i)
{
    return game::objectOf(list)->getUintProperty(i);
}

// The registry's definitions as one document: names, colours and orders.
std::string rosterDocument(Toplevel* t, Atom registry)
{
    // Definitions are appended in registry order, so a customer's position in the document equals
    // its index in customerDataFiles. BM_JsonSpecialMatch relies on this when it picks entries by
    // number.
    nlohmann::json out = nlohmann::json::array();
    const Atom files = game::get(t, registry, "customerDataFiles");
    for (uint32_t k = 0; k < lengthOf(t, files); ++k) {
        const Atom definition = at(files, k);
        // nlohmann takes a braced list of pairs that each begin with a string as an object, so
        // these become four keys and not an array of arrays.
        nlohmann::json record = { { "name", textOf(t, game::get(t, definition, "customerName")) },
            { "clip", textOf(t, game::get(t, definition, "customerClipName")) },
            { "colour", textOf(t, game::get(t, definition, "thumbColor")) },
            { "closer", game::get(t, definition, "isCloser") == kTrueAtom } };
        // Starts as an explicit array, so a customer without stored orders gets [] and not null.
        nlohmann::json orders = nlohmann::json::array();
        const Atom stored = game::get(t, definition, "customerOrders");
        for (uint32_t o = 0; o < lengthOf(t, stored); ++o) {
            const Atom order = at(stored, o);
            // The double braces matter: the outer list holds one pair, which makes an object with
            // the key month, to which the five lists are added.
            nlohmann::json entry = { { "month", t->core()->atomToNumber(game::get(t, order, "month")) } };
            for (const char* list : kLists) {
                nlohmann::json items = nlohmann::json::array();
                const Atom values = game::get(t, order, list);
                for (uint32_t i = 0; i < lengthOf(t, values); ++i)
                    items.push_back(textOf(t, at(values, i)));
                // Moved, like the orders and the record further down, so the finished lists are
                // handed over without a deep copy.
                entry[list] = std::move(items);
            }
            orders.push_back(std::move(entry));
        }
        record["orders"] = std::move(orders);
        out.push_back(std::move(record));
    }
    return out.dump();
}

// Adds to the session the unlocked state that the special's match is measured in; the construction
// and parsing benchmarks do not call it.
class Game : public bench::GameMovieSession {
public:
    // Every customer unlocked and met, every ingredient owned.
    void openEverything(Toplevel* t)
    {
        const Atom user = module(t, "userData");
        // One entry for the placeholder and each of the 116 roster classes.
        const std::vector<double> ones(117, 1);
        const std::vector<double> zeros(117, 0);
        for (const char* field :
            { "customersUnlocked", "customerVisits", "customerFirstVisit", "customerWearing" })
            game::set(t, user, field, game::numbers(t, ones)->toAtom());
        for (const char* field : { "customerStars", "customerSeals", "customerSecondOutfits" })
            game::set(t, user, field, game::numbers(t, zeros)->toAtom());
        // The unlocked list is sized from the user's own toppingIndexes, so the two stay equally
        // long if toppings are added.
        const uint32_t toppings = lengthOf(t, game::get(t, user, "toppingIndexes"));
        game::set(t, user, "toppingsUnlocked", game::numbers(t, std::vector<double>(toppings, 1))->toAtom());
        game::set(t, user, "myRank", game::number(t, 30));
    }
};

void BM_CustomerRegistryConstruction(benchmark::State& state)
{
    Game game;
    if (!game.ready()) {
        state.SkipWithError("the game did not start");
        return;
    }
    game.run([&](Toplevel* t) {
        // Class and module are fetched before timing starts, so an iteration is one constructor
        // call with the module as its argument.
        const Atom cls = game::definition(t, "verodIred.data.CustomerData");
        const Atom module = game.module(t);
        for (auto _ : state)
            benchmark::DoNotOptimize(game::construct(cls, { module }));
    });
}
BENCHMARK(BM_CustomerRegistryConstruction)->Unit(benchmark::kMillisecond);

void BM_JsonRosterParse(benchmark::State& state)
{
    Game game;
    if (!game.ready()) {
        state.SkipWithError("the game did not start");
        return;
    }
    // Filled inside the session and parsed after it, so reading the registry and writing the text
    // stay out of the measurement.
    std::string document;
    game.run([&](Toplevel* t) { document = rosterDocument(t, game.module(t, "customerData")); });
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(document));
}
BENCHMARK(BM_JsonRosterParse)->Unit(benchmark::kMillisecond);

void BM_CustomersForSpecial(benchmark::State& state)
{
    Game game;
    if (!game.ready()) {
        state.SkipWithError("the game did not start");
        return;
    }
    std::string error;
    game.run([&](Toplevel* t) {
        // Has to come before the calls below, since the match is meant to run with every customer
        // unlocked.
        game.openEverything(t);
        const Atom registry = game.module(t, "customerData");
        // One untimed call with the loop's own argument. If the script throws, its text is kept
        // and the callback returns before any iteration is timed.
        try {
            game::call(t, registry, "getCustomersForSpecial", { game::number(t, 0) });
        } catch (const ScriptException& e) {
            error = textOf(t, e.atom());
            return;
        }
        for (auto _ : state)
            benchmark::DoNotOptimize(
                game::call(t, registry, "getCustomersForSpecial", { game::number(t, 0) }));
    });
    if (!error.empty())
        state.SkipWithError(error.c_str());
}
BENCHMARK(BM_CustomersForSpecial)->Unit(benchmark::kMillisecond);

// The same scoring over the document's year-round orders: the recipe's
// ingredients a set a category, each customer's matches counted.
void BM_JsonSpecialMatch(benchmark::State& state)
{
    Game game;
    if (!game.ready()) {
        state.SkipWithError("the game did not start");
        return;
    }
    std::string document;
    game.run([&](Toplevel* t) { document = rosterDocument(t, game.module(t, "customerData")); });
    // Parsed once ahead of the loop, so this measures scoring alone; BM_JsonRosterParse measures
    // the parsing.
    const nlohmann::json roster = nlohmann::json::parse(document);
    // A reference into roster, which must therefore outlive it unchanged. Indexing a const json
    // does not check the range, so there must be at least eleven customers, and each one from 8 on
    // needs a first order.
    const nlohmann::json& recipe = roster[10]["orders"][0];
    for (auto _ : state) {
        std::vector<std::pair<double, size_t>> scores;
        // The first eight entries are passed over; with 117 in the document, 109 are scored. Entry
        // 10 is among them and is compared with its own order.
        for (size_t c = 8; c < roster.size(); ++c) {
            const nlohmann::json& order = roster[c]["orders"][0];
            double score = 0;
            for (const char* list : kLists) {
                // The set drops duplicates from the recipe, but the order's items are counted one
                // by one: a recipe of a, a, b against an order of a, a, c scores 2. The sets are
                // built again for each customer, and that cost is timed.
                const std::set<std::string> wanted(recipe[list].begin(), recipe[list].end());
                for (const auto& item : order[list])
                    score += wanted.count(item.get<std::string>());
            }
            // Customers with no match are left out. The score is stored negated, so the plain
            // ascending sort below puts the best first and settles ties by the lower index: 3
            // points for customer 12, 3 for 9 and 5 for 20 come out as 20, 9, 12.
            if (score > 0)
                scores.emplace_back(-score, c);
        }
        std::sort(scores.begin(), scores.end());
        benchmark::DoNotOptimize(scores);
    }
}
BENCHMARK(BM_JsonSpecialMatch)->Unit(benchmark::kMillisecond);

} // namespace
