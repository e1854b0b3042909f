// game/save/DayScores.cpp: the day's counters that every served order and
// every customer walking in add to, the averages and totals read from them,
// the blue ribbon, and the end-of-day roll-up that moves the day into the
// lifetime totals, raises the rank, unlocks, ages the lobby and saves.
#include "game/core/ScriptCalls.h"
#include "game/save/RankRules.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

namespace save_days {

using Access = gamelib::UserDataSlotsAccess<>;

// A day without customers (or a quality over no orders) averages 0 rather
// than the not-a-number the screens would show.
double flooredShare(double total, double count)
{
    // Only a count of exactly 0 is caught. Rounding goes down, so 250 points over 3 customers read
    // as 83.
    return count == 0 ? 0 : std::floor(total / count);
}

// The manager is looked up through the game object on each call, so no pointer to it is kept here
// between calls.
Atom badgeManager(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return game::get(t, game::get(t, self->toAtom(), gamelib::members::UserData::gameObj),
        gamelib::members::GameModule::challengeManager);
}

// Returning an Atom lets one getter hand back either formatted text or the plain number. The tips
// getters below pass their flag straight through.
Atom cents(ScriptObject* self, double amount, bool asMoneyText)
{
    Toplevel* t = self->toplevel();
    return asMoneyText ? game::textAtom(t, game::moneyText(amount)) : game::number(t, amount);
}

} // namespace save_days

void UserData_addToDailyScore(ScriptObject* self, double p_waitScore, double p_grillScore,
    double p_buildScore, double p_doughScore, double p_points, double p_tips, double p_tickets, MethodEnv*)
{
    // The four station scores are kept as plain sums. The getters below turn them into averages,
    // dividing by the customers or by an order count, so nothing may be averaged before it is
    // added here.
    save_days::Access slots(self);
    slots.setTodayWaitScore(slots.todayWaitScore() + p_waitScore);
    slots.setTodayGrillScore(slots.todayGrillScore() + p_grillScore);
    slots.setTodayBuildScore(slots.todayBuildScore() + p_buildScore);
    slots.setTodayDoughScore(slots.todayDoughScore() + p_doughScore);
    slots.setTodayScore(slots.todayScore() + p_points);
    slots.setTodayTips(slots.todayTips() + p_tips);
    slots.setTodayTickets(slots.todayTickets() + p_tickets);
    // Tickets that come with an order are natural ones, so the same amount goes on both counters.
    // Only earnExtraDailyTicket can make the two drift apart.
    slots.setTodayNaturalTickets(slots.todayNaturalTickets() + p_tickets);
}

// Bonus tickets count for the day but not towards the heads-up display's
// three natural tickets.
void UserData_earnExtraDailyTicket(ScriptObject* self, double p_tickets, bool p_bonus, MethodEnv*)
{
    save_days::Access slots(self);
    slots.setTodayTickets(slots.todayTickets() + p_tickets);
    if (!p_bonus)
        slots.setTodayNaturalTickets(slots.todayNaturalTickets() + p_tickets);
}

// A customer who enters counts as unlocked from then on; one never served
// (no visits yet) takes today as the first visit.
void UserData_addToCustomersToday(ScriptObject* self, double p_customer, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    save_days::Access slots(self);
    // This count divides the station sums, so the averages dip between a customer's entry and that
    // customer's scores. With a waiting sum of 90, one customer gives 90, and a second walking in
    // makes it 45 until more is added.
    slots.setTodayCustomers(slots.todayCustomers() + 1);
    if (game::cellIs(t, slots.customersUnlocked(), p_customer, 0))
        game::setCell(t, slots.customersUnlocked(), p_customer, intToAtom(1));
    // The second test lets the day move on while no visit is recorded. A customer who enters on
    // day 4 and again on day 6, with visits still 0, ends up with 6. Once recordCustomerVisit has
    // raised the count, a first-visit day other than 0 stays.
    if (game::cellIs(t, slots.customerFirstVisit(), p_customer, 0)
        || game::cellIs(t, slots.customerVisits(), p_customer, 0))
        game::setCell(t, slots.customerFirstVisit(), p_customer, game::number(t, slots.currentDay()));
}

// An empty cell has no number and stays without one.
void UserData_recordCustomerVisit(ScriptObject* self, double p_customer, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* visits = save_days::Access(self).customerVisits();
    game::setCell(t, visits, p_customer, game::number(t, game::cellNumber(t, visits, p_customer) + 1));
}

// The divisor is everyone who came in today, served or not. The three getters after this one work
// the same way on their own sums.
double UserData_getTodayWaitingAverage(ScriptObject* self, MethodEnv*)
{
    save_days::Access slots(self);
    return save_days::flooredShare(slots.todayWaitScore(), slots.todayCustomers());
}

double UserData_getTodayGrillAverage(ScriptObject* self, MethodEnv*)
{
    save_days::Access slots(self);
    return save_days::flooredShare(slots.todayGrillScore(), slots.todayCustomers());
}

double UserData_getTodayBuildAverage(ScriptObject* self, MethodEnv*)
{
    save_days::Access slots(self);
    return save_days::flooredShare(slots.todayBuildScore(), slots.todayCustomers());
}

double UserData_getTodayDoughAverage(ScriptObject* self, MethodEnv*)
{
    save_days::Access slots(self);
    return save_days::flooredShare(slots.todayDoughScore(), slots.todayCustomers());
}

// The mean of the four averages, each already floored.
double UserData_getTodayTotalAverage(ScriptObject* self, MethodEnv* env)
{
    // Rounding twice can cost a point. Averages of 80.75, 80.75, 80.75 and 81.75 have a mean of
    // 81, but floored first they are 80, 80, 80 and 81, whose mean of 80.25 becomes 80.
    return std::floor(0.25
        * (UserData_getTodayWaitingAverage(self, env) + UserData_getTodayBuildAverage(self, env)
            + UserData_getTodayGrillAverage(self, env) + UserData_getTodayDoughAverage(self, env)));
}

// Unlike the averages above, this divides by the order count the caller passes and rounds once, at
// the end. Sums of 270, 240, 255 and 231 over 3 orders give 90, 80, 85 and 77, so the result is
// 83.
double UserData_getCurrentPercentQuality(ScriptObject* self, double p_orders, MethodEnv*)
{
    save_days::Access slots(self);
    if (p_orders == 0)
        return 0;
    return std::floor(0.25
        * (slots.todayWaitScore() / p_orders + slots.todayBuildScore() / p_orders
            + slots.todayGrillScore() / p_orders + slots.todayDoughScore() / p_orders));
}

double UserData_getTodayTotalScore(ScriptObject* self, MethodEnv*)
{
    return save_days::Access(self).todayScore();
}

double UserData_getTotalPoints(ScriptObject* self, bool p_withToday, MethodEnv*)
{
    save_days::Access slots(self);
    // After saveScores has added the day to the total, the day's points sit in both counters until
    // they are reset. Asking with p_withToday in that gap would count them twice.
    return slots.totalScore() + (p_withToday ? slots.todayScore() : 0);
}

Atom UserData_getTipsToday(ScriptObject* self, bool p_asMoneyText, MethodEnv*)
{
    return save_days::cents(self, save_days::Access(self).todayTips(), p_asMoneyText);
}

Atom UserData_getTipsTotal(ScriptObject* self, bool p_asMoneyText, bool p_withToday, MethodEnv*)
{
    save_days::Access slots(self);
    return save_days::cents(self, slots.totalTips() + (p_withToday ? slots.todayTips() : 0), p_asMoneyText);
}

double UserData_getTicketsTotal(ScriptObject* self, bool p_withToday, MethodEnv*)
{
    save_days::Access slots(self);
    const double tickets = slots.totalTickets() + (p_withToday ? slots.todayTickets() : 0);
    // The floor at 0 applies to the value returned. The stored total is left as it is.
    return tickets <= 0 ? 0 : tickets;
}

void UserData_useTicket(ScriptObject* self, double p_tickets, MethodEnv*)
{
    save_days::Access slots(self);
    // Spending draws on the lifetime stock alone, so today's tickets can't be used before the
    // roll-up. Asking for 5 with 3 left stores 0 and reports nothing, so a caller that must refuse
    // a shortfall has to check first. The count of tickets ever earned is not lowered.
    const double left = slots.totalTickets() - p_tickets;
    slots.setTotalTickets(left < 0 ? 0 : left);
}

void UserData_earnBlueRibbon(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    save_days::Access slots(self);
    // The day is stored before the manager is called, so the record already names today when the
    // ribbon is reported.
    slots.setLastRibbon(slots.currentDay());
    game::call(
        self->toplevel(), save_days::badgeManager(self), gamelib::members::ChallengeManager::recordRibbon);
}

// The unlock step sees the day just finished: the day advances after it.
double UserData_saveScores(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    save_days::Access slots(self);
    // The totals come first because the rank test below reads totalScore with the day included.
    slots.setTotalScore(slots.totalScore() + slots.todayScore());
    slots.setTotalTips(slots.totalTips() + slots.todayTips());
    // totalMoneyEarned takes the same tips as totalTips, but buying furniture lowers only
    // totalTips, so this one keeps the sum earned. The two ticket totals split in the same way
    // when useTicket spends.
    slots.setTotalMoneyEarned(slots.totalMoneyEarned() + slots.todayTips());
    slots.setTotalTicketsEarned(slots.totalTicketsEarned() + slots.todayTickets());
    slots.setTotalTickets(slots.totalTickets() + slots.todayTickets());

    // The limit is read before myRank changes, so it belongs to the rank held during the day. The
    // same value is then kept as lastRankLimit.
    const double limit
        = t->core()->atomToNumber(game::call(t, me, gamelib::members::UserData::getNextRankLimit));
    // Reaching the limit exactly is enough. One roll-up raises the rank by one at most: 950 points
    // plus a day of 300 against a limit of 1000 gives one rank, however far 1250 reaches beyond
    // it.
    const bool rankedUp = slots.totalScore() >= limit;
    if (rankedUp) {
        slots.setLastRankLimit(limit);
        slots.setMyRank(slots.myRank() + 1);
        game::call(t, save_days::badgeManager(self), gamelib::members::ChallengeManager::recordRank,
            { game::number(t, slots.myRank()) });
    }
    game::call(t, me, gamelib::members::UserData::unlockCustomerAndTopping,
        { rankedUp ? kTrueAtom : kFalseAtom, kFalseAtom });

    game::call(t, me, gamelib::members::UserData::updateFurniFreshness);
    // A customer of -1 means no coupon is out. The test runs before the day advances, so at the
    // end of day 7 a coupon for day 7 is dropped and one for day 8 stays.
    if (slots.couponCustomer() > -1 && slots.couponDay() <= slots.currentDay())
        slots.setCouponCustomer(-1);
    slots.setCurrentDay(slots.currentDay() + 1);
    // Clearing waits until the totals have taken the day's counters, and saving comes last so that
    // the stored record has the new day number and the updated totals together.
    game::call(t, me, gamelib::members::UserData::clearScoresForToday);
    game::call(t, me, gamelib::members::UserData::saveData, { kTrueAtom });
    // The caller gets the rank after any raise, not a sign of whether it rose.
    return slots.myRank();
}

} // namespace tvmplus
