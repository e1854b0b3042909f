// game/save/UserDataSeason.cpp: the save data's answers about the season and
// the lobby that the stations ask: the game month of a rank, the second
// year, the holiday month, the ribbon period and the placed furniture.
#include "game/core/ScriptCalls.h"
#include "gen/game/UserData.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <string>

namespace tvmplus {

using namespace game;

namespace {

using Slots = gamelib::UserDataSlotsAccess<>;

double starterMonth(Toplevel* t)
{
    return t->core()->atomToNumber(get(t, definition(t, "verodIred.data.GameData"), "STARTER_MONTH"));
}

// -1 or less: the player's own rank.
double rankOr(ScriptObject* self, double rank)
{
    return rank <= -1 ? Slots(self).myRank() : rank;
}

double numberOf(Toplevel* t, Atom value)
{
    return t->core()->atomToNumber(value);
}

} // namespace

// Each ranksPerMonth ranks are a month, counted from the starting month.
double UserData_getMonth(ScriptObject* self, double p_rank, MethodEnv*)
{
    const double rank = rankOr(self, p_rank);
    const double month
        = std::fmod(std::ceil(rank / Slots(self).ranksPerMonth()) - 1 + starterMonth(self->toplevel()), 12);
    return month == 0 ? 12 : month;
}

bool UserData_isNewYear(ScriptObject* self, double p_rank, MethodEnv*)
{
    return rankOr(self, p_rank) > Slots(self).ranksPerMonth() * 12;
}

// No holiday in the first starting month: its items wait for the second year.
double UserData_getHolidayMonth(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double month = numberOf(t, call(t, self->toAtom(), "getMonth", { number(t, -1) }));
    if (month == starterMonth(t) && call(t, self->toAtom(), "isNewYear", { number(t, -1) }) != kTrueAtom)
        return 0;
    return month;
}

// A ribbon lasts ribbonDaysActive days after the day it was won.
bool UserData_hasRibbon(ScriptObject* self, MethodEnv*)
{
    Slots slots(self);
    return slots.lastRibbon() > 0 && slots.currentDay() <= slots.lastRibbon() + slots.ribbonDaysActive();
}

// Some placement [tag, column, row] carries the tag, read as a String.
bool UserData_isFurniInLobby(ScriptObject* self, String* p_tag, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom placements = get(t, self->toAtom(), "lobbyPlacement");
    if (!p_tag || atomIsNullOrUndefined(placements))
        return false;
    const uint32_t length = uint32_t(t->core()->atomToInt32(get(t, placements, "length")));
    for (uint32_t i = 0; i < length; ++i) {
        const Atom tag = get(t, get(t, placements, std::to_string(i)), "0");
        if (t->core()->atomToString(tag)->equals(p_tag))
            return true;
    }
    return false;
}

} // namespace tvmplus
