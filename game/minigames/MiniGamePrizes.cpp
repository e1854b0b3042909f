// game/minigames/MiniGamePrizes.cpp: the sixteen prizes every minigame pays
// out over many plays. The count of prizes already won in a game (kept in
// the save record) picks both the next prize and the difficulty a play
// starts at, so a player meets the big prizes only after the regular ones.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/minigames/MiniGameParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/MiniGame.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

namespace minigameprizes {

using Game = gamelib::MiniGameSlotsAccess<>;
using namespace game::minigames;

// The game's position in the host's list of games (-1 when it is none).
double gameIndex(Toplevel* t, ScriptObject* self)
{
    const Atom games
        = childAt(t, atomOf(Game(self).screen()), { gamelib::members::MiniGameScreen::possibleGames });
    // With no screen or no list of games the answer is -1, the same number indexOf gives for a
    // type it can't find, so callers need just one test, index < 0.
    if (isNull(games))
        return -1;
    return numberOf(t, game::call(t, games, "indexOf", { atomOf(Game(self).type()) }));
}

// Prizes won so far in this game; a record without the game's entry counts
// none, so that an old save starts at the first prize.
double prizesWon(Toplevel* t, ScriptObject* self)
{
    // The number that finds a game in the list is also the key of its count in the save record:
    // the third game, number 2, has its count under key 2. Reordering the list would hand one
    // game's count to another.
    const double index = gameIndex(t, self);
    const Atom counts = childAt(t, atomOf(Game(self).screen()),
        { gamelib::members::any::gameObj, "userData", gamelib::members::any::minigamePrizes });
    if (index < 0 || isNull(counts))
        return 0;
    const double count = numberOf(t, game::get(t, counts, indexKey(index)));
    // NaN would fail the comparisons in MiniGame_decidePrize one after another and end in the
    // random draw. As 0 it leads to the first prize.
    return std::isnan(count) ? 0 : count;
}

// A missing list reads as undefined, like a position past the end of an Array. Callers compare the
// result with true or 1 or test it for a string, so such a place counts as holding no prize.
Atom entry(Toplevel* t, ArrayObject* list, double index)
{
    return list ? game::get(t, list->toAtom(), indexKey(index)) : kUndefinedAtom;
}

// A missing list has length 0, so loops bounded by this don't run at all.
double length(Toplevel* t, ArrayObject* list)
{
    return list ? numberAt(t, list->toAtom(), "length") : 0;
}

// Goes through the list's own script method. Unlike entry and length it has no answer for a null
// list, so the four prize lists must exist before MiniGame_setupPrizes fills them.
void push(Toplevel* t, ArrayObject* list, Atom value)
{
    game::call(t, list->toAtom(), "push", { value });
}

// The script's a == b.
bool same(Toplevel* t, Atom a, Atom b)
{
    return t->core()->equals(a, b) == kTrueAtom;
}

void log(Toplevel* t, std::initializer_list<Atom> parts)
{
    game::logDebug(t, game::join(t, parts));
}

// The prize at a position of the list, with its clothing flag and mode.
void choose(Toplevel* t, ScriptObject* self, double position)
{
    Game g(self);
    const Atom sku = entry(t, g.prizeSKUs(), position);
    // A position outside the list yields no string and so a null SKU, which
    // MiniGameScreen_updateScreen takes as a play that won nothing.
    g.setSkuToWin(atomIsString(sku) ? atomPointer<String>(sku) : nullptr);
    g.setSkuIsClothing(entry(t, g.prizeIsClothing(), position) == kTrueAtom);
    const Atom mode = entry(t, g.prizeClothingMode(), position);
    // The mode falls back to an empty text instead of null, so a prize without a mode still has a
    // string to report.
    g.setSkuClothingMode(atomIsString(mode) ? atomPointer<String>(mode) : game::text(t, ""));
}

// Reads the 0 or 1 that MiniGame_setupPrizes wrote for this position. A missing entry is not equal
// to 1 either, so a short or absent list permits no repeat.
bool allowedAgain(Toplevel* t, ScriptObject* self, double position)
{
    return numberOf(t, entry(t, Game(self).allowedForRandom(), position)) == 1;
}

} // namespace minigameprizes

// Fills four lists in step: SKU, clothing flag, clothing mode and the right to be paid again.
// Whatever branch a prize takes, it adds one entry to each list, so one position means the same
// prize in all four. A new branch must do the same, or the later prizes take the flags of their
// neighbours. The function appends and doesn't empty the lists first, so it expects to run once
// for a game.
void MiniGame_setupPrizes(ScriptObject* self, String* p_type, MethodEnv*)
{
    using namespace minigameprizes;
    Toplevel* t = self->toplevel();
    Game g(self);
    const Atom screen = atomOf(g.screen());
    const Atom games = childAt(t, screen, { gamelib::members::MiniGameScreen::possibleGames });
    const Atom sets = childAt(t, screen, { gamelib::members::MiniGameScreen::prizeSets });
    const Atom catalogue
        = childAt(t, screen, { gamelib::members::any::gameObj, gamelib::members::GameModule::gameData });
    const Atom clothing
        = childAt(t, screen, { gamelib::members::any::gameObj, gamelib::members::GameModule::clothingData });
    if (isNull(games) || isNull(sets) || isNull(catalogue))
        return;
    const Atom index = game::call(t, games, "indexOf", { atomOf(p_type) });
    // A type outside the list has no prize set: its plays win nothing.
    if (numberOf(t, index) < 0)
        return;
    // The set is found under its number as a name, as an Array's entry is.
    const StringUtf8Copy setName(game::join(t, { game::get(t, sets, indexKey(numberOf(t, index))) }));
    // The game's number goes through prizeSets first: game 2 with entry 2 there leads to the set
    // named "2" in the catalogue's minigamePrizes. Two games could share a set by holding the same
    // number.
    const Atom set
        = game::get(t, game::get(t, catalogue, gamelib::members::any::minigamePrizes), setName.c_str());
    if (isNull(set))
        return;
    const double count = numberAt(t, set, "length");
    for (double i = 0; i < count; ++i) {
        const Atom sku = game::get(t, set, indexKey(i));
        push(t, g.prizeSKUs(), sku);
        // Clothing is asked about twice, first with false and then with true. The order decides
        // the mode: a SKU found by the first question keeps an empty mode, and one found by the
        // second alone is marked "gender", which makes the screen add the worker's gender to the
        // name before paying it out.
        if (game::call(t, clothing, gamelib::members::ClothingData::clothingExists, { sku, kFalseAtom })
            == kTrueAtom) {
            push(t, g.prizeIsClothing(), kTrueAtom);
            push(t, g.prizeClothingMode(), game::textAtom(t, ""));
            push(t, g.allowedForRandom(), game::number(t, 0));
        } else if (game::call(t, clothing, gamelib::members::ClothingData::clothingExists, { sku, kTrueAtom })
            == kTrueAtom) {
            log(t, { game::textAtom(t, "GENDERED CLOTHING STILL EXISTS?????? "), sku });
            push(t, g.prizeIsClothing(), kTrueAtom);
            push(t, g.prizeClothingMode(), game::textAtom(t, "gender"));
            push(t, g.allowedForRandom(), game::number(t, 0));
        } else {
            push(t, g.prizeIsClothing(), kFalseAtom);
            push(t, g.prizeClothingMode(), game::textAtom(t, ""));
            const Atom furni = game::call(t, catalogue, gamelib::members::GameData::getFurniFromTag, { sku });
            double again = 0;
            // An unknown SKU is logged but stays in the list, so the prizes after it keep their
            // positions. Its 0 keeps it out of the repeats.
            if (isNull(furni)) {
                game::logError(
                    t, game::join(t, { game::textAtom(t, "ERROR - UNKNOWN FURNI FOR MINIGAME: "), sku }));
            } else {
                const Atom kind = game::get(t, furni, "type");
                const Atom furniClass = game::definition(t, "verodIred.data.FurniData");
                const bool surface
                    = same(t, kind, game::get(t, furniClass, gamelib::members::FurniData::TYPE_FLOORING))
                    || same(t, kind, game::get(t, furniClass, gamelib::members::FurniData::TYPE_WALLPAPER));
                // Flooring and wallpaper get 0 and other furniture gets 1. Together with the 0
                // pushed for clothing, this decides what MiniGame_decidePrize may hand out a
                // second time.
                again = surface ? 0 : 1;
            }
            push(t, g.allowedForRandom(), game::number(t, again));
        }
    }
}

// Turns the count of prizes won into a level from 0 to 14. The flag matters from 14 prizes on:
// with it the levels begin again, without it they stay at the top.
double MiniGame_getStartingLevel(ScriptObject* self, bool p_wrap, MethodEnv*)
{
    using namespace minigameprizes;
    Toplevel* t = self->toplevel();
    const double count = prizesWon(t, self);
    // With 5 prizes the level is 5 either way. With 20 it is 6 when wrapping (20 - 14) and 14 when
    // not, and with 28 wrapping gives 0 again. A wrapped level never reaches 14.
    const double level = count < 14 ? count : p_wrap ? std::fmod(count, 14) : 14;
    log(t, { game::textAtom(t, "Get starting level: "), game::number(t, level) });
    return level;
}

// Chooses by the number of prizes already won, in this order: a big prize at three exact counts,
// the prize at the count's own position below 13, then repeats. It changes no count itself, so two
// calls without a payout between them see the same number, though a random draw may differ.
void MiniGame_decidePrize(ScriptObject* self, MethodEnv*)
{
    using namespace minigameprizes;
    Toplevel* t = self->toplevel();
    Game g(self);
    const double n = prizesWon(t, self);
    // The counts are of prizes won before this play, so 13, 27 and 41 mean the 14th, 28th and 42nd
    // win. These are the wins that complete a row of fourteen stars in MiniGameScreen_updateStars.
    // The big prizes sit at positions 13 to 15, after the regular ones.
    const struct {
        double count, position;
        const char* line;
    } big[]
        = { { 13, 13, "BIG BRONZE PRIZE" }, { 27, 14, "BIG SILVER PRIZE" }, { 41, 15, "BIG GOLD PRIZE" } };
    bool chosen = false;
    for (const auto& each : big) {
        if (n == each.count) {
            log(t, { game::textAtom(t, each.line) });
            choose(t, self, each.position);
            chosen = true;
        }
    }
    if (!chosen && n < 13) {
        log(t, { game::textAtom(t, "Regular Prize") });
        choose(t, self, n);
        chosen = true;
    }
    if (!chosen) {
        // Later rounds walk the regular prizes again: after 20 wins the remainder is 6, so
        // position 6 is tried. A remainder of 13 gets this far from 55 wins on and is refused,
        // since position 13 holds the bronze prize.
        const double r = std::fmod(n, 14);
        if (r != 13 && r < length(t, g.prizeSKUs()) && allowedAgain(t, self, r)) {
            log(t, { game::textAtom(t, "Duplicate Prize (#"), game::number(t, r), game::textAtom(t, ")") });
            choose(t, self, r);
        } else {
            // Clothing, wallpaper and flooring are paid once: their places
            // pay a piece of furniture again instead.
            std::vector<double> candidates;
            // The bound of 13 keeps the big prizes out of the draw even where they are furniture
            // that may be repeated. A SKU standing at two allowed places is entered twice and so
            // comes up twice as often.
            for (double i = 0; i < 13 && i < length(t, g.prizeSKUs()); ++i)
                if (allowedAgain(t, self, i))
                    candidates.push_back(i);
            log(t, { game::textAtom(t, "Random Prize") });
            // With nothing left to repeat, the play wins no prize and the SKU is cleared, so none
            // remains from an earlier choice.
            if (candidates.empty()) {
                g.setSkuToWin(nullptr);
            } else {
                // With 5 candidates a random number of 0.5 gives floor(2.5) = 2, the third of
                // them. The limits below keep the index inside the vector should the draw be
                // negative or equal to the size.
                const double draw = std::floor(randomNumber(t) * double(candidates.size()));
                const size_t at = draw < 0              ? 0
                    : draw >= double(candidates.size()) ? candidates.size() - 1
                                                        : size_t(draw);
                // The first place of that prize gives its clothing flag and mode.
                const Atom sku = entry(t, g.prizeSKUs(), candidates[at]);
                // If the same SKU stands at positions 3 and 7 and 7 is drawn, indexOf returns 3
                // and the prize is chosen from there.
                choose(t, self, numberOf(t, game::call(t, atomOf(g.prizeSKUs()), "indexOf", { sku })));
            }
        }
    }
    log(t, { game::textAtom(t, "("), atomOf(g.skuToWin()), game::textAtom(t, ")") });
    g.setAmountToWin(1);
}

// Writes warnings to the log for prizes that the catalogue also marks as inStore, and changes
// nothing. The three lists are parallel, one position for one prize, as MiniGame_setupPrizes
// builds them.
void MiniGame_tempCheckPrizes(ScriptObject* self, ArrayObject* p_skus, ArrayObject* p_isClothing,
    ArrayObject* p_clothingModes, MethodEnv*)
{
    using namespace minigameprizes;
    Toplevel* t = self->toplevel();
    const Atom screen = atomOf(Game(self).screen());
    log(t, { game::textAtom(t, "____CHECK PRIZES IN STORE______") });
    auto warn = [&](Atom item) {
        game::logError(t,
            game::join(t,
                { game::textAtom(t, "WARNING!!! "), game::get(t, item, gamelib::members::any::tag),
                    game::textAtom(t, " -- inStore = "),
                    game::get(t, item, gamelib::members::any::inStore) }));
    };
    for (double i = 0; i < length(t, p_skus); ++i) {
        const Atom sku = entry(t, p_skus, i);
        // Just a true flag means clothing; false and a missing entry both lead to the furniture
        // list.
        if (entry(t, p_isClothing, i) != kTrueAtom) {
            const Atom items = childAt(t, screen,
                { gamelib::members::any::gameObj, gamelib::members::GameModule::gameData,
                    gamelib::members::any::furniItems });
            for (double k = 0; !isNull(items) && k < numberAt(t, items, "length"); ++k) {
                const Atom item = game::get(t, items, indexKey(k));
                if (!same(t, game::get(t, item, gamelib::members::any::tag), sku))
                    continue;
                if (game::get(t, item, gamelib::members::any::inStore) == kTrueAtom)
                    warn(item);
                // The furniture search ends at the first item with the tag, whether it was warned
                // about or not. The clothing search further down runs through the whole list
                // instead, because a gendered prize can match two items.
                break;
            }
            continue;
        }
        // On the stack, where the collector sees them: the gendered names
        // are new strings held nowhere else while the catalogue is read.
        Atom names[2] = { sku, sku };
        const Atom mode = entry(t, p_clothingModes, i);
        if (same(t, mode, game::textAtom(t, "gender"))) {
            // For a SKU "hat" the catalogue is searched for "hat_male" and "hat_female", since the
            // prize itself carries just the common part of the name.
            names[0] = game::join(t, { sku, game::textAtom(t, "_male") })->toAtom();
            names[1] = game::join(t, { sku, game::textAtom(t, "_female") })->toAtom();
        }
        const Atom items = childAt(t, screen,
            { gamelib::members::any::gameObj, gamelib::members::GameModule::clothingData, "clothing" });
        for (double k = 0; !isNull(items) && k < numberAt(t, items, "length"); ++k) {
            const Atom item = game::get(t, items, indexKey(k));
            // A plain name is looked for once.
            for (int n = 0; n < (names[0] == names[1] ? 1 : 2); ++n)
                if (same(t, game::get(t, item, gamelib::members::any::tag), names[n])
                    && game::get(t, item, gamelib::members::any::inStore) == kTrueAtom)
                    warn(item);
        }
    }
}

} // namespace tvmplus
