// game/save/Calendar.cpp: the game's calendar, which follows the rank and
// not real time: five ranks a month from the starter month (February, whose
// holiday waits for the second year), the lowest rank of a month, and the
// day's two teams.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/StudioText.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <string>

namespace tvmplus {

using namespace game;

namespace {

using Access = gamelib::UserDataSlotsAccess<>;

constexpr double kMonths = 12;
constexpr double kTeams = 13;
constexpr double kDaysPerTeam = 3;

double starterMonth(Toplevel* t)
{
    return t->core()->atomToNumber(
        get(t, definition(t, "verodIred.data.GameData"), gamelib::members::GameData::STARTER_MONTH));
}

double rankOf(ScriptObject* self, double rank)
{
    return rank > -1 ? rank : Access(self).myRank();
}

double monthOf(ScriptObject* self, double rank)
{
    const double k = std::ceil(rankOf(self, rank) / Access(self).ranksPerMonth());
    const double m = std::fmod(k - 1 + starterMonth(self->toplevel()), kMonths);
    return m == 0 ? kMonths : m;
}

bool newYear(ScriptObject* self, double rank)
{
    return rankOf(self, rank) > Access(self).ranksPerMonth() * kMonths;
}

// The starter month brings no holiday until the year has come round.
bool inStarterMonthOfFirstYear(ScriptObject* self)
{
    return monthOf(self, -1) == starterMonth(self->toplevel()) && !newYear(self, -1);
}

double homeTeam(ScriptObject* self)
{
    return std::fmod(std::ceil(Access(self).currentDay() / kDaysPerTeam) - 1, kTeams) + 1;
}

} // namespace

double UserData_getMonth(ScriptObject* self, double p_rank, MethodEnv*)
{
    return monthOf(self, p_rank);
}

bool UserData_isNewYear(ScriptObject* self, double p_rank, MethodEnv*)
{
    return newYear(self, p_rank);
}

bool UserData_isBeyondFullYear(ScriptObject* self, double p_rank, MethodEnv*)
{
    return rankOf(self, p_rank) > Access(self).ranksPerMonth() * (kMonths + 1);
}

double UserData_getHolidayMonth(ScriptObject* self, MethodEnv*)
{
    return inStarterMonthOfFirstYear(self) ? 0 : monthOf(self, -1);
}

String* UserData_getHolidayThemeThisMonth(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double month = monthOf(self, -1);
    String* theme = text(t, "unknown");
    const Atom catalogue = get(t, get(t, self->toAtom(), gamelib::members::UserData::gameObj),
        gamelib::members::GameModule::gameData);
    ArrayObject* tags = listOf(get(t, catalogue, gamelib::members::GameData::themeTagsPerMonth));
    if (month < lengthOf(tags))
        theme = t->core()->atomToString(cellOf(t, tags, month));
    if (inStarterMonthOfFirstYear(self))
        theme = text(t, "nothing");
    logDebug(t, join(t, { textAtom(t, "Holiday Theme This Month: "), theme->toAtom() }));
    return theme;
}

// Counted from rank 1; the starter month's first rank with a holiday is
// that of its second coming. The factor is five whatever ranksPerMonth
// holds.
double UserData_getMinRankForMonth(ScriptObject* self, double p_month, MethodEnv*)
{
    double k = p_month - (starterMonth(self->toplevel()) - 1);
    if (k < 1)
        k += kMonths;
    else if (k == 1)
        k = kMonths + 1;
    return 5 * (k - 1) + 1;
}

double UserData_getDay(ScriptObject* self, MethodEnv*)
{
    return Access(self).currentDay();
}

double UserData_getHomeTeam(ScriptObject* self, MethodEnv*)
{
    return homeTeam(self);
}

// The pick depends on the day alone; it moves the record's generator.
double UserData_getAwayTeam(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double home = homeTeam(self);
    double others[int(kTeams) - 1];
    int count = 0;
    for (double team = 1; team <= kTeams; ++team)
        if (team != home)
            others[count++] = team;
    const Atom me = self->toAtom();
    call(t, me, gamelib::members::UserData::setRandomSeed, { number(t, Access(self).currentDay()) });
    call(t, me, gamelib::members::UserData::randomize, { kTrueAtom });
    call(t, me, gamelib::members::UserData::randomize, { kTrueAtom });
    const double u
        = t->core()->atomToNumber(call(t, me, gamelib::members::UserData::randomize, { kTrueAtom }));
    const double pick = std::floor(u * (kTeams - 1));
    // A draw is below 1, so the pick is in range; a day that is no number
    // draws NaN, which script reads as undefined.
    return pick >= 0 && pick < count ? others[int(pick)] : std::nan("");
}

} // namespace tvmplus
