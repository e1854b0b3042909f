// bench/catalog/ClothingCatalogueBench.cpp
//
// The clothing catalogue's construction (ClothingData's constructor: the
// colour codes, the palettes and the 663 items, each made through its
// script constructor with its 25 arguments and its own list literals)
// beside nlohmann-json parsing the same catalogue written as a document,
// one object of 25 fields an item. Both make every record and list afresh
// from data; the catalogue's budget is 5 ms a construction.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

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
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace {

using namespace tvmplus;

// Each name is read as a property of a script item and reused as the key in its JSON record, so an
// entry must match the item's property exactly. nlohmann's default object sorts its keys, so the
// order here does not reach the document.
const char* const kItemFields[] = { "tag", "title", "description", "type", "price", "gender", "options",
    "inStore", "addToDefaultInventory", "holidayBonus", "tintSKU", "tintColor1", "tintColor2", "tintColor3",
    "tintDecal", "tintDecalColor", "limitColor1", "limitColor2", "limitColor3", "limitDecalColor",
    "decalSwap", "decalMatchColor", "tintHolidayBonus", "colorForceMatch", "minorColors" };

// Converts by testing the atom's kind from the narrowest case down. Lists recurse, so they must
// not contain themselves, and what no test claims, a non-list object included, ends in the number
// conversion.
nlohmann::json toJson(Toplevel* t, Atom value)
{
    if (atomIsNullOrUndefined(value))
        return nullptr;
    if (atomIsBoolean(value))
        return value == kTrueAtom;
    if (atomIsString(value)) {
        // The UTF-8 copy owns the characters, so it has to live until the std::string has taken
        // its own.
        const StringUtf8Copy text(atomPointer<String>(value));
        return std::string(text.c_str());
    }
    // The tag is tested before the pointer is taken; an object of another class gives null here
    // and falls through.
    if (auto* list
        = atomIsObject(value) ? dynamic_cast<ArrayObject*>(atomPointer<ScriptObject>(value)) : nullptr) {
        // Made an array explicitly: a default json value is null, so an empty list would otherwise
        // be written as null instead of [].
        nlohmann::json out = nlohmann::json::array();
        for (uint32_t i = 0; i < list->getLength(); ++i)
            out.push_back(toJson(t, list->getUintProperty(i)));
        return out;
    }
    // Numbers go in as doubles, so a price of 5 is written as 5.0 and parsed back as floating
    // point.
    return t->core()->atomToNumber(value);
}

class Game : public bench::GameMovieSession {
public:
    // Hides the base's run, hence the qualified call inside; the module is fetched within the
    // session and handed on with the toplevel.
    template <class Work> void run(Work work)
    {
        GameMovieSession::run([&](Toplevel* t) { work(t, module(t)); });
    }
};

void BM_ClothingCatalogueConstruction(benchmark::State& state)
{
    Game game;
    if (!game.ready()) {
        state.SkipWithError("the game did not start");
        return;
    }
    game.run([&](Toplevel* t, Atom module) {
        // The class is looked up once, outside the timed loop, which leaves only the construction
        // to be measured.
        const Atom cls = game::definition(t, "verodIred.data.ClothingData");
        for (auto _ : state)
            benchmark::DoNotOptimize(game::construct(cls, { module }));
    });
}
BENCHMARK(BM_ClothingCatalogueConstruction)->Unit(benchmark::kMillisecond);

void BM_JsonCatalogueParse(benchmark::State& state)
{
    Game game;
    if (!game.ready()) {
        state.SkipWithError("the game did not start");
        return;
    }
    // Declared outside the session's callback because the timed loop reads it after the callback
    // has returned.
    std::string document;
    game.run([&](Toplevel* t, Atom module) {
        const Atom items = game::get(t, game::get(t, module, "clothingData"), "clothing");
        nlohmann::json out = nlohmann::json::array();
        const uint32_t count = uint32_t(t->core()->atomToNumber(game::get(t, items, "length")));
        for (uint32_t i = 0; i < count; ++i) {
            // Items are reached by their index as a property name, "0" up to count - 1.
            const Atom item = game::get(t, items, std::to_string(i));
            nlohmann::json record = nlohmann::json::object();
            for (const char* field : kItemFields)
                record[field] = toJson(t, game::get(t, item, field));
            out.push_back(std::move(record));
        }
        document = out.dump();
    });
    // Only parsing is timed, and the parsed value is destroyed within each iteration, so freeing
    // it counts as well.
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(document));
}
BENCHMARK(BM_JsonCatalogueParse)->Unit(benchmark::kMillisecond);

} // namespace
