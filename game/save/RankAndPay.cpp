// game/save/RankAndPay.cpp: the rank ladder (the points at which each rank
// begins and the way to the next), the rank titles, paydays and the weekly
// wage, the meter awards, and the one text the record writes money in.
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/StudioText.h"
#include "game/save/RankRules.h"
#include "gen/game/UserData.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>

namespace tvmplus {

using namespace game;

namespace game {

// Rank r begins at multiplier × (min(2, P) + … + min(r, P)); rank 1 at 0.
// Summed in closed form: a rank read from a save may be any Number, and
// the ladder must not take that many steps to answer.
double rankThreshold(double rank, double plateau, double multiplier)
{
    if (!(rank >= 2))
        return 0;
    const double last = std::floor(rank);
    // Steps 2..rising climb by one; every later step is the plateau.
    const double rising = std::min(last, std::floor(plateau));
    const double climbing = rising >= 2 ? rising * (rising + 1) / 2 - 1 : 0;
    const double flat = last > rising ? (last - std::max(rising, 1.0)) * plateau : 0;
    return (climbing + flat) * multiplier;
}

std::string moneyText(double cents)
{
    const double dollars = std::floor(cents / 100);
    std::string rest = numberText(cents - 100 * dollars);
    if (rest.size() < 2)
        rest = "0" + rest;
    return "$" + addCommas(numberText(dollars)) + "." + rest;
}

std::string paydayMessage(double day, bool withAmount, const std::string& wageText)
{
    const double x = 7 - std::fmod(day, 7);
    if (x == 0 || x == 7)
        return withAmount ? "Payday! " + wageText : "Payday Today!";
    if (x == 1)
        return "Payday in 1 Day!";
    return "Payday in " + numberText(x) + " Days!";
}

double meterAward(std::string_view kind)
{
    if (kind == "awesome")
        return 100;
    if (kind == "great")
        return 50;
    if (kind == "good")
        return 25;
    return 0;
}

} // namespace game

namespace {

using Access = gamelib::UserDataSlotsAccess<>;

String* stringOf(ScriptObject* self, const std::string& value)
{
    return text(self->toplevel(), value);
}

double weeklyWage(Access& slots)
{
    return slots.baseWeeklyWage() + slots.wageIncreasePerRank() * (slots.myRank() - 1);
}

double nextRankLimit(Access& slots)
{
    const double rank = slots.myRank();
    return rankThreshold(rank, slots.rankPlateauLimit(), slots.rankMultiplier())
        + slots.rankMultiplier() * std::min(rank + 1, slots.rankPlateauLimit());
}

} // namespace

double UserData_getRank(ScriptObject* self, MethodEnv*)
{
    return Access(self).myRank();
}

double UserData_getLastRankLimit(ScriptObject* self, MethodEnv*)
{
    Access slots(self);
    return rankThreshold(slots.myRank(), slots.rankPlateauLimit(), slots.rankMultiplier());
}

double UserData_getNextRankLimit(ScriptObject* self, MethodEnv*)
{
    Access slots(self);
    return nextRankLimit(slots);
}

// Not clamped: negative once the score passes the next rank's threshold.
double UserData_getPointsUntilNextRank(ScriptObject* self, bool p_withToday, MethodEnv*)
{
    Access slots(self);
    double points = nextRankLimit(slots) - slots.totalScore();
    if (p_withToday)
        points -= slots.todayScore();
    return points;
}

// Measured from the stored lastRankLimit, which the roll-up and the load
// keep equal to the current rank's threshold.
double UserData_getCurrentPointPercentage(ScriptObject* self, bool p_withToday, MethodEnv*)
{
    Access slots(self);
    const double score = slots.totalScore() + (p_withToday ? slots.todayScore() : 0);
    const double p = (score - slots.lastRankLimit()) / (nextRankLimit(slots) - slots.lastRankLimit());
    if (p <= 0)
        return 0;
    if (p > 1)
        return 1;
    return p;
}

// Ranks past the table keep its last title.
String* UserData_getRankTitle(ScriptObject* self, double p_rank, MethodEnv*)
{
    Access slots(self);
    Toplevel* t = self->toplevel();
    const double rank = p_rank > -1 ? p_rank : slots.myRank();
    ArrayObject* titles = slots.rankTitles();
    const double length = titles->getLength();
    const Atom title = rank < length ? get(t, titles->toAtom(), numberText(rank))
                                     : titles->getUintProperty(uint32_t(length) - 1);
    // As a String result takes it: undefined and null stay null.
    return atomIsNullOrUndefined(title) ? nullptr : t->core()->atomToString(title);
}

bool UserData_isPayday(ScriptObject* self, MethodEnv*)
{
    return std::fmod(Access(self).currentDay(), 7) == 0;
}

Atom UserData_getWeeklyWage(ScriptObject* self, bool p_asMoneyText, MethodEnv*)
{
    Access slots(self);
    const double wage = weeklyWage(slots);
    if (p_asMoneyText)
        return stringOf(self, moneyText(wage))->toAtom();
    return number(self->toplevel(), wage);
}

String* UserData_getPaydayMessage(ScriptObject* self, bool p_withAmount, MethodEnv*)
{
    Access slots(self);
    return stringOf(self, paydayMessage(slots.currentDay(), p_withAmount, moneyText(weeklyWage(slots))));
}

Atom UserData_getMeterAward(ScriptObject* self, String* p_kind, bool p_asMoneyText, MethodEnv*)
{
    double amount = 0;
    if (p_kind) {
        const StringUtf8Copy kind(p_kind);
        amount = meterAward(kind.c_str());
    }
    if (p_asMoneyText)
        return stringOf(self, moneyText(amount))->toAtom();
    return intToAtom(int32_t(amount));
}

} // namespace tvmplus
