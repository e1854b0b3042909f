// game/save/LobbyScore.cpp: what the lobby is worth to the rest of the
// game: the customers' extra patience, the score furniture that rewards an
// order, the theme points the lobby editor's badges read, and the ageing of
// every owned piece once per finished day. The lobby's pieces are the
// placements in order, then the wallpaper, then the flooring.
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/StudioText.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

namespace save_lobby {

using Access = gamelib::UserDataSlotsAccess<>;

constexpr double kPlaced = 2;
constexpr double kFreshness = 3;
constexpr double kDaysPlaced = 4;
constexpr double kDailyLoss = 0.02;
// The third finished day in the lobby is the first that loses freshness.
constexpr double kDaysBeforeLoss = 3;

Atom catalogue(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return game::get(t, game::get(t, self->toAtom(), gamelib::members::UserData::gameObj),
        gamelib::members::GameModule::gameData);
}

// The catalogue records of the lobby's pieces. A piece whose tag the
// catalogue does not know (a slot may hold one) is left out, as the lobby
// screen leaves it out of the room, rather than failing every order graded.
void addRecord(ScriptObject* self, Atom tag, std::vector<Atom>& pieces)
{
    Toplevel* t = self->toplevel();
    const Atom found = game::call(t, catalogue(self), gamelib::members::GameData::getFurniFromTag,
        { t->core()->atomToString(tag)->toAtom() });
    if (!atomIsNullOrUndefined(found))
        pieces.push_back(found);
}

std::vector<Atom> placedRecords(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    ArrayObject* placements = Access(self).lobbyPlacement();
    std::vector<Atom> pieces;
    for (double i = 0, n = game::lengthOf(placements); i < n; ++i)
        addRecord(self, game::cellOf(t, game::listOf(game::cellOf(t, placements, i)), 0), pieces);
    return pieces;
}

std::vector<Atom> lobbyRecords(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    std::vector<Atom> pieces = placedRecords(self);
    addRecord(self, game::textAtom(t, "wall" + game::numberText(slots.lobbyWallpaper())), pieces);
    addRecord(self, game::textAtom(t, "floor" + game::numberText(slots.lobbyFlooring())), pieces);
    return pieces;
}

bool sameValue(Toplevel* t, Atom a, Atom b)
{
    return t->core()->equals(a, b) == kTrueAtom;
}

// One group a theme, in order of first appearance: the pieces' max points.
struct ThemeGroup {
    Atom theme;
    std::vector<double> points;
};

std::vector<ThemeGroup> themeGroups(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom holiday = game::call(t, self->toAtom(), gamelib::members::UserData::getHolidayThemeThisMonth);
    std::vector<ThemeGroup> groups;
    for (const Atom piece : lobbyRecords(self)) {
        const Atom theme = game::get(t, piece, gamelib::members::any::theme);
        const double points = t->core()->atomToNumber(
            game::call(t, piece, gamelib::members::FurniData::getMaxPoints, { holiday }));
        auto group = groups.begin();
        while (group != groups.end() && t->core()->strictEquals(group->theme, theme) != kTrueAtom)
            ++group;
        if (group == groups.end())
            groups.push_back({ theme, { points } });
        else
            group->points.push_back(points);
    }
    return groups;
}

// A theme of one piece is worth half its points, of two three quarters.
double groupWeight(size_t pieces)
{
    return pieces == 1 ? 0.5 : pieces == 2 ? 0.75 : 1;
}

} // namespace save_lobby

// Every copy taken out restores a piece to fresh at the next ageing. An
// entry a slot stored short is completed first (freshness 1, no days).
void UserData_updateFurniFreshness(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* inventory = save_lobby::Access(self).furniInventory();
    for (double i = 0, n = game::lengthOf(inventory); i < n; ++i) {
        ArrayObject* entry = game::listOf(game::cellOf(t, inventory, i));
        if (!entry)
            continue;
        if (game::cellIs(t, entry, save_lobby::kPlaced, 0)) {
            game::setCell(t, entry, save_lobby::kFreshness, intToAtom(1));
            game::setCell(t, entry, save_lobby::kDaysPlaced, intToAtom(0));
            continue;
        }
        if (game::lengthOf(entry) <= save_lobby::kFreshness)
            game::setCell(t, entry, save_lobby::kFreshness, intToAtom(1));
        if (game::lengthOf(entry) <= save_lobby::kDaysPlaced)
            game::setCell(t, entry, save_lobby::kDaysPlaced, intToAtom(0));
        const double days = game::cellNumber(t, entry, save_lobby::kDaysPlaced) + 1;
        game::setCell(t, entry, save_lobby::kDaysPlaced, game::number(t, days));
        if (days >= save_lobby::kDaysBeforeLoss) {
            const double freshness
                = game::cellNumber(t, entry, save_lobby::kFreshness) - save_lobby::kDailyLoss;
            game::setCell(t, entry, save_lobby::kFreshness, game::number(t, freshness < 0 ? 0 : freshness));
        }
    }
}

double UserData_getFurniItemFreshness(ScriptObject* self, String* p_tag, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* inventory = save_lobby::Access(self).furniInventory();
    const Atom tag = p_tag ? p_tag->toAtom() : kNullAtom;
    for (double i = 0, n = game::lengthOf(inventory); i < n; ++i) {
        ArrayObject* entry = game::listOf(game::cellOf(t, inventory, i));
        if (!save_lobby::sameValue(t, game::cellOf(t, entry, 0), tag))
            continue;
        if (game::lengthOf(entry) <= save_lobby::kFreshness)
            return 1;
        return game::cellNumber(t, entry, save_lobby::kFreshness);
    }
    return 0;
}

// Fixed: the callers multiply by them.
double UserData_getLobbyPercent(ScriptObject*, MethodEnv*)
{
    return 1;
}

double UserData_getLobbyFreshness(ScriptObject*, MethodEnv*)
{
    return 1;
}

ArrayObject* UserData_getLobbyItemsPerTheme(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* counts = arrayClassOf(t)->newArray();
    for (const save_lobby::ThemeGroup& group : save_lobby::themeGroups(self))
        counts->push(game::number(t, double(group.points.size())));
    return counts;
}

double UserData_getLobbyMatchingInTheme(ScriptObject* self, String* p_theme, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom theme = p_theme ? p_theme->toAtom() : kNullAtom;
    double matching = 0;
    for (const Atom piece : save_lobby::lobbyRecords(self))
        matching
            += save_lobby::sameValue(t, game::get(t, piece, gamelib::members::any::theme), theme) ? 1 : 0;
    return matching;
}

// Each theme's points, weighted by how many pieces share it, rounded up.
double UserData_getLobbyMatchingPoints(ScriptObject* self, MethodEnv*)
{
    double total = 0;
    for (const save_lobby::ThemeGroup& group : save_lobby::themeGroups(self)) {
        double sum = 0;
        for (const double points : group.points)
            sum += points;
        total += std::ceil(sum * save_lobby::groupWeight(group.points.size()));
    }
    return total;
}

double UserData_getLobbyMaxPoints(ScriptObject* self, MethodEnv*)
{
    double total = 0;
    for (const save_lobby::ThemeGroup& group : save_lobby::themeGroups(self))
        for (const double points : group.points)
            total += points;
    return total;
}

// In units of 30 frames. A piece of the current holiday's theme counts
// twice; the wallpaper and the flooring add nothing.
double UserData_getBonusWaitOffset(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    save_lobby::Access slots(self);
    const Atom catalogue = save_lobby::catalogue(self);
    const Atom theme = game::call(t, catalogue, gamelib::members::GameData::getHolidayTag,
        { game::call(t, self->toAtom(), gamelib::members::UserData::getHolidayMonth) });
    double total = 0;
    ArrayObject* shopItems = game::listOf(game::get(t, catalogue, gamelib::members::GameData::shopItems));
    for (double i = 1; i <= slots.totalBonuses(); ++i)
        if (game::cellIs(t, slots.bonusUpgrades(), i, 1))
            total += t->core()->atomToNumber(
                game::get(t, game::cellOf(t, shopItems, i - 1), gamelib::members::any::waitingOffset));
    for (const Atom piece : save_lobby::placedRecords(self))
        total += t->core()->atomToNumber(
            game::call(t, piece, gamelib::members::FurniData::getWaitingOffset, { theme }));
    game::traceDebug(t, game::text(t, "Get Bonus Wait Offset: " + game::numberText(total) + ". "));
    return total;
}

// Only placed pieces reward an order; the wallpaper and flooring do not.
bool UserData_hasBonusFurniture(ScriptObject* self, String* p_scoreType, String* p_toppingType, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom key = game::call(t, self->toAtom(), gamelib::members::UserData::adjustBonusTagForCombos,
        { p_toppingType ? p_toppingType->toAtom() : kNullAtom });
    const Atom scoreType = p_scoreType ? p_scoreType->toAtom() : kNullAtom;
    for (const Atom piece : save_lobby::placedRecords(self)) {
        const Atom special = game::get(t, piece, gamelib::members::FurniData::special);
        const bool scores = save_lobby::sameValue(t, special, game::textAtom(t, "score"))
            || save_lobby::sameValue(t, special, game::textAtom(t, "scorebubblegum"));
        if (scores
            && save_lobby::sameValue(t, game::get(t, piece, gamelib::members::any::scoreType), scoreType)
            && save_lobby::sameValue(t, game::get(t, piece, gamelib::members::any::toppingType), key))
            return true;
    }
    return false;
}

// Combination toppings score as they are named.
String* UserData_adjustBonusTagForCombos(ScriptObject*, String* p_tag, MethodEnv*)
{
    return p_tag;
}

} // namespace tvmplus
