// game/progress/ChallengeManager.cpp: the badge tallies. Each hook walks the
// badges in index order, advances those of the kinds its event concerns and
// earns a badge the first time its test passes: the save slot records and
// pays it, and the drop-down announces it. The queries answer the album.
#include "gen/game/ChallengeManager.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/progress/BadgeParts.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace tvmplus {

namespace progress_manager {

using badgeparts::isText;
using badgeparts::numberOf;
using badgeparts::textIs;

// Turns game events into badge progress: a recording hook walks the badge list, picks the badges
// whose kind and filters fit the event, and hands finished ones to earn, which credits the user
// once. Manager is a short-lived view made per call; lasting state sits in the badge objects
// (tallies) and in the user data (badges held, visits, toppings). Some hooks add to a tally while
// others recount it from the user data, so the latter need that data brought up to date before
// they are called. The queries read the same state for display and locking.
struct Manager {
    explicit Manager(ScriptObject* self)
        : t(self->toplevel())
        , me(self->toAtom())
        , badges(dynamic_cast<ArrayObject*>(
              game::objectOf(game::get(t, me, gamelib::members::ChallengeManager::badges))))
    {
    }
    // Declared before badges because that member's initializer reads the field through t and me.
    Toplevel* t;
    Atom me;
    // Null when the field holds no Array. count() is then 0, so the loops do not run and valid()
    // refuses any index, which keeps badge() from using the null pointer.
    ArrayObject* badges;

    // Looked up anew on each use, as user() and customers() are, so a replaced module or user
    // record is picked up.
    Atom module() const { return game::get(t, me, gamelib::members::any::gameObj); }
    Atom user() const { return game::get(t, module(), "userData"); }
    Atom customers() const { return game::get(t, module(), gamelib::members::GameModule::customerData); }
    uint32_t count() const { return badges ? badges->getLength() : 0; }
    Atom badge(uint32_t i) const { return badges->getUintProperty(i); }
    // The index comes from script as a Number, so NaN is possible; it fails both comparisons and
    // is refused.
    bool valid(double i) const { return i > -1 && i < count(); }
    // Call only after valid(). The cast drops a fraction, so 2.7 reads badge 2.
    Atom badgeAt(double i) const { return badge(uint32_t(i)); }
    bool kindIs(Atom b, std::string_view kind) const
    {
        return textIs(t, b, gamelib::members::Challenge::challengeType, kind);
    }
    bool truth(Atom value) const { return t->core()->atomToBoolean(value); }
    double num(Atom value) const { return t->core()->atomToNumber(value); }
    bool hasBadge(double i) const
    {
        return truth(game::call(t, user(), gamelib::members::UserData::hasBadge, { game::number(t, i) }));
    }
    // The tally moves even when the badge is already held; earn is what prevents a second reward.
    // True means the target is reached or passed.
    bool add(Atom b, double amount) const
    {
        return truth(game::call(t, b, gamelib::members::Challenge::addToTally, { game::number(t, amount) }));
    }
    bool setTally(Atom b, double amount) const
    {
        return truth(game::call(t, b, gamelib::members::Challenge::setTally, { game::number(t, amount) }));
    }

    // The same steps in every hook: once only, recorded and paid, saved,
    // then announced (a silent topping unlock is not).
    bool earn(double i, bool announce = true) const
    {
        // The user's record decides, not the tally, since a tally past its target keeps reporting
        // success on later events.
        if (hasBadge(i))
            return false;
        // The reward is read from the badge at this moment and passed along with the index. Saving
        // follows the recording so that the saved state includes the new badge, and the
        // announcement comes last.
        const Atom b = badgeAt(i);
        game::call(t, user(), gamelib::members::UserData::earnBadge,
            { game::number(t, i), game::get(t, b, "title"),
                game::get(t, b, gamelib::members::Challenge::rewardMoney),
                game::get(t, b, gamelib::members::any::tickets) });
        game::call(t, user(), gamelib::members::UserData::saveAfterBadge);
        if (announce)
            game::call(t, me, gamelib::members::ChallengeManager::showEarningBadge, { game::number(t, i) });
        // Tells the caller that this call earned the badge, as opposed to finding it already held.
        return true;
    }

    double customerIndex(Atom name) const
    {
        return num(game::call(t, customers(), gamelib::members::any::getCustomerIndex, { name }));
    }
    // A customer list as indexes: "any" or "all" (where the hook allows it)
    // every customer from 1, a list each name's index, another value its
    // own name's.
    std::vector<double> customerIndexes(Atom list, std::string_view everyone) const
    {
        // With a total of 3 the wildcard gives 1, 2, 3; customer indexes start at 1, so the loop
        // includes the total. A name repeated in the list gives a repeated index, which counts in
        // the size too. An empty "everyone" switches the wildcard off.
        std::vector<double> out;
        if (!everyone.empty() && isText(list, everyone)) {
            const double total
                = num(game::call(t, customers(), gamelib::members::CustomerData::getCustomerTotal));
            for (double i = 1; i <= total; ++i)
                out.push_back(i);
            return out;
        }
        if (auto* names = dynamic_cast<ArrayObject*>(game::objectOf(list))) {
            for (uint32_t k = 0; k < names->getLength(); ++k)
                out.push_back(customerIndex(names->getUintProperty(k)));
            return out;
        }
        out.push_back(customerIndex(list));
        return out;
    }
    // Compares doubles exactly, which suits whole-number indexes; NaN is found in no list.
    static bool holds(const std::vector<double>& list, double index)
    {
        return std::find(list.begin(), list.end(), index) != list.end();
    }
    // list.indexOf(value) > -1, in a list or as a substring of a text.
    bool contains(Atom list, Atom value) const
    {
        // An Array is searched for the whole value, but a text goes through script's indexOf and
        // matches on any part of it: "table" is found in "tablecloth". Use equalsText where only
        // the whole text should match.
        if (auto* items = dynamic_cast<ArrayObject*>(game::objectOf(list)))
            return game::positionOf(t, items, value) > -1;
        if (atomIsNullOrUndefined(list))
            return false;
        return num(game::call(t, list, "indexOf", { value })) > -1;
    }
    // Both sides must be texts, so null does not equal null: an event without a tag matches no
    // badge that lacks one.
    bool equalsText(Atom a, Atom b) const
    {
        return atomIsString(a) && atomIsString(b) && atomPointer<String>(a)->equals(atomPointer<String>(b));
    }
};

// Turns a null String pointer into script's null, so the helpers that take an Atom need no pointer
// check.
Atom text(Toplevel* t, String* s)
{
    return s ? s->toAtom() : kNullAtom;
}

// Gives null for a value that is not an Array; callers use this to tell a list from a text such as
// "any" or "all".
ArrayObject* listOf(Atom value)
{
    return dynamic_cast<ArrayObject*>(game::objectOf(value));
}

// Add one to every badge of the kind; earn those that reach their target.
void addToKind(ScriptObject* self, std::string_view kind)
{
    // The kind is tested before add, which has a side effect; swapping the two would raise the
    // tallies of unrelated badges.
    const Manager m(self);
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, kind) && m.add(b, 1))
            m.earn(i);
    }
}

} // namespace progress_manager

using progress_manager::Manager;

// Called once per served order. Each matching kind sets passes, and the shared step at the loop's
// end adds one and earns; "servecustomers" handles its tally itself. A null p_orderToppings raises
// the null-reference error before any tally changes, while null extras or clothing tags count as
// none.
void ChallengeManager_recordServeOrder(ScriptObject* self, String* p_customerName, double p_waitScore,
    double p_grillScore, double p_buildScore, double p_doughScore, double p_totalScore,
    ArrayObject* p_orderToppings, ArrayObject* p_extraToppings, ArrayObject* p_clothingTags, MethodEnv*)
{
    const Manager m(self);
    Toplevel* t = m.t;
    // The overall mark is the average of the four station marks, rounded down: 90, 85, 80 and 76
    // sum to 331, and 331 / 4 = 82.75 gives 82. p_totalScore has no part in it.
    const double overall = std::floor((p_waitScore + p_grillScore + p_buildScore + p_doughScore) / 4);
    if (!p_orderToppings)
        game::get(t, kNullAtom, "length");
    const Atom name = progress_manager::text(t, p_customerName);
    // Looked up once here, because names are compared by customer index in most branches below.
    const double served = m.customerIndex(name);
    const Atom clothingData = game::get(t, m.module(), gamelib::members::GameModule::clothingData);
    const double holidayMonth = m.num(game::call(t, m.user(), gamelib::members::UserData::getHolidayMonth));
    const uint32_t tagCount = p_clothingTags ? p_clothingTags->getLength() : 0;
    // Tests "any" first, which spares the lookup of names; otherwise the served customer's index
    // must be among those of the badge's list.
    const auto customerMatches = [&](Atom b) {
        const Atom list = game::get(t, b, gamelib::members::any::customers);
        return badgeparts::isText(list, "any") || Manager::holds(m.customerIndexes(list, ""), served);
    };
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        bool passes = false;
        if (m.kindIs(b, "usetopping")) {
            const Atom topping = game::get(t, b, gamelib::members::any::topping);
            // A topping counts once per order, however often it appears in it.
            passes = badgeparts::isText(topping, "any") || game::positionOf(t, p_orderToppings, topping) > -1;
        } else if (m.kindIs(b, "extraingredients")) {
            // The count runs over the order's extras that are on the badge's list and is measured
            // against that list's length; the served customer must also be the badge's own.
            ArrayObject* needed = progress_manager::listOf(game::get(t, b, gamelib::members::any::toppings));
            double found = 0;
            for (uint32_t k = 0; p_extraToppings && needed && k < p_extraToppings->getLength(); ++k)
                if (game::positionOf(t, needed, p_extraToppings->getUintProperty(k)) > -1)
                    ++found;
            passes = found >= game::lengthOf(needed)
                && m.customerIndex(game::get(t, b, gamelib::members::Challenge::customer)) == served;
        } else if (m.kindIs(b, "serveclothing")) {
            ArrayObject* needed = progress_manager::listOf(game::get(t, b, gamelib::members::any::clothing));
            if (!needed)
                game::get(t, kNullAtom, "length");
            double found = 0;
            for (uint32_t k = 0; k < tagCount; ++k) {
                // Worn tags are reduced to their base SKU before the comparison, so the badge's
                // list has to hold base SKUs.
                const Atom base = game::call(t, clothingData, gamelib::members::ClothingData::getBaseSKU,
                    { p_clothingTags->getUintProperty(k) });
                if (game::positionOf(t, needed, base) > -1)
                    ++found;
            }
            // A month of -1 sets no condition; another value must equal the user's current holiday
            // month.
            const double month = badgeparts::numberOf(t, b, "month");
            passes = found >= game::lengthOf(needed) && (month == -1 || month == holidayMonth)
                && customerMatches(b);
        } else if (m.kindIs(b, "serveclothingtheme")) {
            // Here -1 is replaced by the current holiday month, so a badge without a month of its
            // own is judged by the theme of the moment.
            double month = badgeparts::numberOf(t, b, "month");
            if (month == -1)
                month = holidayMonth;
            bool matched = false;
            // A month of 0 or below matches no theme, and a badge for another month is passed over
            // before its clothing is looked up.
            if (month > 0 && tagCount > 0 && holidayMonth == month) {
                for (uint32_t k = 0; k < tagCount && !matched; ++k) {
                    const Atom theme = game::call(t, clothingData,
                        gamelib::members::ClothingData::getClothingMatchingTheme,
                        { p_clothingTags->getUintProperty(k), game::number(t, month) });
                    // The lookup's result is compared with the month number; one matching piece of
                    // clothing is enough, and the loop stops there.
                    matched = m.num(theme) == month;
                }
                if (matched)
                    game::logDebug(t,
                        game::join(t,
                            { game::textAtom(t, "Outfit matched challenge theme ("), game::number(t, month),
                                game::textAtom(t, ")") }));
            }
            passes = matched && customerMatches(b);
        } else if (m.kindIs(b, "score")) {
            const Atom type = game::get(t, b, gamelib::members::any::scoreType);
            // Starts as NaN so that an unknown scoreType cannot pass: a comparison with NaN is
            // false, whatever score the badge asks for.
            double score = NAN;
            if (badgeparts::isText(type, "Waiting"))
                score = p_waitScore;
            else if (badgeparts::isText(type, "Build"))
                score = p_buildScore;
            else if (badgeparts::isText(type, "Grill"))
                score = p_grillScore;
            else if (badgeparts::isText(type, "Dough"))
                score = p_doughScore;
            else if (badgeparts::isText(type, "Overall"))
                score = overall;
            else if (badgeparts::isText(type, "Points"))
                score = p_totalScore;
            // Unlike the branches that work with indexes, this one compares the customer by name
            // text.
            const Atom customer = game::get(t, b, gamelib::members::Challenge::customer);
            passes = badgeparts::numberOf(t, b, gamelib::members::Challenge::score) <= score
                && (badgeparts::isText(customer, "any") || m.equalsText(customer, name));
        } else if (m.kindIs(b, "servecustomers")) {
            // The tally is recounted from the recorded visits, so serving the same customer again
            // does not raise it. With three listed customers and visits for two of them it becomes
            // 2; the third makes it 3 and earns the badge. customerVisits must already include
            // this order, or the count comes out one short for a first visit.
            const std::vector<double> list
                = m.customerIndexes(game::get(t, b, gamelib::members::any::customers), "all");
            if (Manager::holds(list, served)) {
                ArrayObject* visits = progress_manager::listOf(
                    game::get(t, m.user(), gamelib::members::UserData::customerVisits));
                double seen = 0;
                for (double index : list)
                    if (game::cellNumber(t, visits, index) > 0)
                        ++seen;
                m.setTally(b, seen);
                // Completion is judged by the number of listed customers, not by setTally's
                // answer, which goes by targetAmount.
                if (seen >= double(list.size()))
                    m.earn(i);
            }
            // Skips the shared step below, which would add one on top of the recount.
            continue;
        } else if (m.kindIs(b, "servecustomersinmonth")) {
            const std::vector<double> list
                = m.customerIndexes(game::get(t, b, gamelib::members::any::customers), "");
            // Both the month and the customer must fit; each such order then adds one, repeat
            // visits included.
            passes = badgeparts::numberOf(t, b, "month") == holidayMonth && Manager::holds(list, served);
        } else {
            // Kinds that an order does not concern keep their tallies.
            continue;
        }
        // add runs only for a badge that passed, and earn only when that addition reaches the
        // target.
        if (passes && m.add(b, 1))
            m.earn(i);
    }
}

// Accepts "any" as the wildcard, the default that setupServeSecretSpecial stores. Each fitting
// call adds one, so it belongs to a single serving.
void ChallengeManager_recordServeSecretSpecial(ScriptObject* self, String* p_customerName, MethodEnv*)
{
    const Manager m(self);
    const double served = m.customerIndex(progress_manager::text(m.t, p_customerName));
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, "servesecretspecial")
            && Manager::holds(
                m.customerIndexes(game::get(m.t, b, gamelib::members::any::customers), "any"), served)
            && m.add(b, 1))
            m.earn(i);
    }
}

// Adds one per call and does not check whether the customer was unlocked before, so call it once
// for each unlock. Its wildcard is "all", as stored by setupUnlockCustomers.
void ChallengeManager_recordUnlockCustomer(ScriptObject* self, String* p_customerName, MethodEnv*)
{
    const Manager m(self);
    const double unlocked = m.customerIndex(progress_manager::text(m.t, p_customerName));
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, "unlockcustomer")
            && Manager::holds(
                m.customerIndexes(game::get(m.t, b, gamelib::members::any::customers), "all"), unlocked)
            && m.add(b, 1))
            m.earn(i);
    }
}

// Works on the rank alone, with no tally. Because it takes all targets up to the rank, a jump from
// 4 to 6 still earns the badges for 5 and 6; those already held are stopped in earn.
void ChallengeManager_recordRank(ScriptObject* self, double p_rank, MethodEnv*)
{
    const Manager m(self);
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, "rank")
            && badgeparts::numberOf(m.t, b, gamelib::members::Challenge::targetAmount) <= p_rank)
            m.earn(i);
    }
}

// The badge's tagName holds the season and must equal it as a whole text; one call is enough to
// earn.
void ChallengeManager_recordUnlockSeason(ScriptObject* self, String* p_season, MethodEnv*)
{
    const Manager m(self);
    const Atom season = progress_manager::text(m.t, p_season);
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, "unlockseason")
            && m.equalsText(game::get(m.t, b, gamelib::members::Challenge::tagName), season))
            m.earn(i);
    }
}

// targetAmount holds a month here, so the test is equality and a later month does not earn an
// earlier one's badge.
void ChallengeManager_recordUnlockHoliday(ScriptObject* self, double p_month, MethodEnv*)
{
    const Manager m(self);
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, "unlockholiday")
            && badgeparts::numberOf(m.t, b, gamelib::members::Challenge::targetAmount) == p_month)
            m.earn(i);
    }
}

// Recounts instead of adding, so repeated calls do no harm, but the user's toppings must be up to
// date first. With p_silent the badge is still recorded, paid and saved; only the drop-down is
// left out.
void ChallengeManager_recordUnlockTopping(ScriptObject* self, bool p_silent, MethodEnv*)
{
    const Manager m(self);
    Toplevel* t = m.t;
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (!m.kindIs(b, "unlocktopping"))
            continue;
        // "all" is resolved to the user's toppingIndexes, so both forms are then counted in the
        // same way.
        Atom toppings = game::get(t, b, gamelib::members::any::toppings);
        if (badgeparts::isText(toppings, "all"))
            toppings = game::get(t, m.user(), gamelib::members::UserData::toppingIndexes);
        ArrayObject* list = progress_manager::listOf(toppings);
        double owned = 0;
        for (uint32_t k = 0; list && k < list->getLength(); ++k)
            if (m.truth(game::call(
                    t, m.user(), gamelib::members::UserData::hasTopping, { list->getUintProperty(k) })))
                ++owned;
        m.setTally(b, owned);
        // Compares with the length of the list rather than with targetAmount: owning 4 of 5 listed
        // toppings sets the tally to 4, and the fifth earns.
        if (owned >= game::lengthOf(list))
            m.earn(i, !p_silent);
    }
}

void ChallengeManager_recordPlayingMinigame(ScriptObject* self, MethodEnv*)
{
    const Manager m(self);
    ArrayObject* played
        = progress_manager::listOf(game::get(m.t, m.user(), gamelib::members::UserData::minigamesPlayed));
    // Counts the games with a positive play count, not the plays: counts of 3, 0 and 1 give 2. The
    // result is the same for all "minigame" badges, so it is worked out once before the loop.
    double n = 0;
    for (uint32_t k = 0; played && k < played->getLength(); ++k)
        if (m.num(played->getUintProperty(k)) > 0)
            ++n;
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, "minigame") && m.setTally(b, n))
            m.earn(i);
    }
}

// Two kinds are handled apart: "prize" adds one per call, while "multiprize" is recounted from the
// prizes stored per game and so needs minigamePrizes updated beforehand.
void ChallengeManager_recordEarningPrize(ScriptObject* self, MethodEnv*)
{
    const Manager m(self);
    Toplevel* t = m.t;
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, "prize")) {
            if (m.add(b, 1))
                m.earn(i);
        } else if (m.kindIs(b, "multiprize")) {
            // Extra prizes in one game make up for none in another.
            const double games
                = badgeparts::numberOf(t, m.user(), gamelib::members::UserData::numberOfMinigames);
            // An equal share of the target for each game, rounded to the nearest whole number: 30
            // over 12 games is 2.5, which gives 3.
            const double perGame = std::floor(
                badgeparts::numberOf(t, b, gamelib::members::Challenge::targetAmount) / games + 0.5);
            ArrayObject* prizes
                = progress_manager::listOf(game::get(t, m.user(), gamelib::members::any::minigamePrizes));
            // Each game counts up to its share. With a target of 6 over 3 games the share is 2, so
            // prizes of 5, 1 and 0 add up to 2 + 1 + 0 = 3, not 6.
            double sum = 0;
            for (uint32_t k = 0; prizes && k < prizes->getLength(); ++k)
                sum += std::min(m.num(prizes->getUintProperty(k)), perGame);
            if (m.setTally(b, sum))
                m.earn(i);
        }
    }
}

void ChallengeManager_recordEarningSpecialPrize(ScriptObject* self, MethodEnv*)
{
    progress_manager::addToKind(self, "specialprize");
}

// Adds one to the same "specials" tallies that recordEarningSpecialRecipeAmount overwrites with a
// total.
void ChallengeManager_recordEarningSpecialRecipe(ScriptObject* self, MethodEnv*)
{
    progress_manager::addToKind(self, "specials");
}

// Takes the total so far and puts it in place of the tally. It returns true only if this call
// earned a badge, not if the target was reached before, and it goes on through the list after a
// first success.
bool ChallengeManager_recordEarningSpecialRecipeAmount(ScriptObject* self, double p_amount, MethodEnv*)
{
    const Manager m(self);
    bool earned = false;
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, "specials") && m.setTally(b, p_amount) && m.earn(i))
            earned = true;
    }
    return earned;
}

void ChallengeManager_recordUpgrade(ScriptObject* self, String* p_tag, MethodEnv*)
{
    const Manager m(self);
    const Atom tag = progress_manager::text(m.t, p_tag);
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (!m.kindIs(b, "upgrades"))
            continue;
        // A filter may be "any", a list of tags or a text; contains handles the last two, and for
        // a text part of it is enough.
        const Atom filter = game::get(m.t, b, gamelib::members::Challenge::upgrades);
        if ((badgeparts::isText(filter, "any") || m.contains(filter, tag)) && m.add(b, 1))
            m.earn(i);
    }
}

// Adds p_amount instead of one, and reports whether this call earned a badge.
bool ChallengeManager_recordTagged(ScriptObject* self, String* p_tag, double p_amount, MethodEnv*)
{
    const Manager m(self);
    const Atom tag = progress_manager::text(m.t, p_tag);
    bool earned = false;
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, "tagged")
            && m.equalsText(game::get(m.t, b, gamelib::members::Challenge::tagName), tag)
            && m.add(b, p_amount) && m.earn(i))
            earned = true;
    }
    return earned;
}

// Overwrites the tally without earning, even when the amount reaches the target; a later
// recordTagged has to do that. Badges already held are left out, so a reset does not lower a
// finished tally.
void ChallengeManager_setTagged(ScriptObject* self, String* p_tag, double p_amount, MethodEnv*)
{
    const Manager m(self);
    const Atom tag = progress_manager::text(m.t, p_tag);
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, "tagged")
            && m.equalsText(game::get(m.t, b, gamelib::members::Challenge::tagName), tag) && !m.hasBadge(i))
            m.setTally(b, p_amount);
    }
}

void ChallengeManager_recordPurchase(ScriptObject* self, String* p_category, MethodEnv*)
{
    const Manager m(self);
    // A purchase first puts the unearned badges tagged "piggybank" back to 0, whatever was bought,
    // so their progress has to be built up without a purchase in between.
    game::call(m.t, m.me, gamelib::members::ChallengeManager::setTagged,
        { game::textAtom(m.t, "piggybank"), game::number(m.t, 0) });
    const Atom category = progress_manager::text(m.t, p_category);
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (!m.kindIs(b, "purchases"))
            continue;
        const Atom filter = game::get(m.t, b, gamelib::members::Challenge::upgrades);
        // The category must equal the filter as a whole text; contains, as used for upgrades,
        // would also accept part of it.
        if ((badgeparts::isText(filter, "any") || m.equalsText(filter, category)) && m.add(b, 1))
            m.earn(i);
    }
}

namespace progress_manager {

// A shop item or a prize: the bought kind, or the reward kinds for a prize;
// each badge filtered by its list, its category or "any".
void recordItem(ScriptObject* self, std::string_view boughtKind, std::string_view prizeKind, String* p_tag,
    String* p_category, bool p_prize)
{
    // Shared by furniture and clothing. A prize does not advance the bought kind, nor a purchase
    // the reward kinds; "rewardany" takes prizes from both callers.
    const Manager m(self);
    const Atom tag = text(m.t, p_tag);
    const Atom category = text(m.t, p_category);
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        const bool kind
            = p_prize ? (m.kindIs(b, prizeKind) || m.kindIs(b, "rewardany")) : m.kindIs(b, boughtKind);
        if (!kind)
            continue;
        const Atom filter = game::get(m.t, b, gamelib::members::Challenge::upgrades);
        // A tag may be in a list or part of a text, but a category must be equal. An item that
        // fits in both ways still adds only one, as the tests are joined by "or".
        if ((badgeparts::isText(filter, "any") || m.contains(filter, tag) || m.equalsText(filter, category))
            && m.add(b, 1))
            m.earn(i);
    }
}

} // namespace progress_manager

void ChallengeManager_recordFurniture(
    ScriptObject* self, String* p_tag, String* p_category, bool p_prize, MethodEnv*)
{
    progress_manager::recordItem(self, "furniture", "rewardfurni", p_tag, p_category, p_prize);
}

void ChallengeManager_recordClothing(
    ScriptObject* self, String* p_tag, String* p_category, bool p_prize, MethodEnv*)
{
    progress_manager::recordItem(self, "clothing", "rewardclothing", p_tag, p_category, p_prize);
}

void ChallengeManager_recordCustomerSeal(ScriptObject* self, double p_level, String* p_name, MethodEnv*)
{
    const Manager m(self);
    // Levels 1 to 3 fix the seal's name whatever p_name says; for another level p_name itself is
    // compared with sealType.
    const Atom seal = p_level == 1 ? game::textAtom(m.t, "bronze")
        : p_level == 2             ? game::textAtom(m.t, "silver")
        : p_level == 3             ? game::textAtom(m.t, "gold")
                                   : progress_manager::text(m.t, p_name);
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, "seals")
            && m.equalsText(game::get(m.t, b, gamelib::members::Challenge::sealType), seal) && m.add(b, 1))
            m.earn(i);
    }
}

void ChallengeManager_recordCustomerOutfit(ScriptObject*, String*, MethodEnv*)
{
}

void ChallengeManager_recordRibbon(ScriptObject* self, MethodEnv*)
{
    progress_manager::addToKind(self, "ribbon");
}

void ChallengeManager_recordSpecialStar(ScriptObject* self, MethodEnv*)
{
    progress_manager::addToKind(self, "specialstar");
}

void ChallengeManager_recordPayDay(ScriptObject* self, MethodEnv*)
{
    progress_manager::addToKind(self, "payday");
}

// Both the score type and the machine must fit, and a badge may leave either open with "any".
void ChallengeManager_recordMeterAward(ScriptObject* self, String* p_machine, String* p_scoreType, MethodEnv*)
{
    const Manager m(self);
    const Atom machine = progress_manager::text(m.t, p_machine);
    const Atom type = progress_manager::text(m.t, p_scoreType);
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (!m.kindIs(b, "meter"))
            continue;
        const Atom ownType = game::get(m.t, b, gamelib::members::any::scoreType);
        const Atom ownMachine = game::get(m.t, b, gamelib::members::Challenge::machine);
        // The type may be one of a list or part of a text, while the machine has to match as a
        // whole.
        const bool typeOk = badgeparts::isText(ownType, "any") || m.contains(ownType, type);
        const bool machineOk = badgeparts::isText(ownMachine, "any") || m.equalsText(ownMachine, machine);
        if (typeOk && machineOk && m.add(b, 1))
            m.earn(i);
    }
}

// percentQuality is a minimum: a badge asking for 90 counts a call with 95 but not one with 89.
// Each call that counts adds one.
void ChallengeManager_recordServiceQuality(ScriptObject* self, double p_percent, MethodEnv*)
{
    const Manager m(self);
    for (uint32_t i = 0; i < m.count(); ++i) {
        const Atom b = m.badge(i);
        if (m.kindIs(b, "servicequality")
            && badgeparts::numberOf(m.t, b, gamelib::members::Challenge::percentQuality) <= p_percent
            && m.add(b, 1))
            m.earn(i);
    }
}

// ---- The queries. A negative index is no badge's.

double ChallengeManager_getNumberOfBadges(ScriptObject* self, MethodEnv*)
{
    return Manager(self).count();
}

// An index outside the list gives 0, which cannot be told from a badge without progress.
double ChallengeManager_getBadgeTally(ScriptObject* self, double p_index, MethodEnv*)
{
    const Manager m(self);
    return m.valid(p_index) ? badgeparts::numberOf(m.t, m.badgeAt(p_index), gamelib::members::any::tally) : 0;
}

bool ChallengeManager_getBadgeIsQuest(ScriptObject* self, double p_index, MethodEnv*)
{
    const Manager m(self);
    return m.valid(p_index)
        && badgeparts::truthOf(m.t, m.badgeAt(p_index), gamelib::members::Challenge::isQuest);
}

// Returns a fraction from 0 to 1, unlike Challenge_getProgressPercent with its 0 to 100: 3 of 4
// gives 0.75. A held badge is 1 whatever its tally says, and one that does not show its tally
// stays at 0 until earned.
double ChallengeManager_getBadgePercentCompletion(ScriptObject* self, double p_index, MethodEnv*)
{
    const Manager m(self);
    if (!m.valid(p_index))
        return 0;
    if (m.hasBadge(p_index))
        return 1;
    const Atom b = m.badgeAt(p_index);
    if (!badgeparts::truthOf(m.t, b, gamelib::members::Challenge::showTally))
        return 0;
    const double target = badgeparts::numberOf(m.t, b, gamelib::members::Challenge::targetAmount);
    const double tally = badgeparts::numberOf(m.t, b, gamelib::members::any::tally);
    // Dividing only while the target is above the tally keeps the result below 1 and avoids 0 / 0
    // when both are zero.
    return target > tally ? tally / target : 1;
}

// Gives "(3/10)" for a tally of 3 and a target of 10. Once the target is reached, or when
// showTally is off, the text is empty; it is not null, so callers can append it directly.
String* ChallengeManager_getBadgeTallyString(ScriptObject* self, double p_index, MethodEnv*)
{
    const Manager m(self);
    if (m.valid(p_index)) {
        const Atom b = m.badgeAt(p_index);
        const Atom target = game::get(m.t, b, gamelib::members::Challenge::targetAmount);
        const Atom tally = game::get(m.t, b, gamelib::members::any::tally);
        if (badgeparts::truthOf(m.t, b, gamelib::members::Challenge::showTally)
            && m.num(target) > m.num(tally))
            return game::join(m.t,
                { game::textAtom(m.t, "("), tally, game::textAtom(m.t, "/"), target,
                    game::textAtom(m.t, ")") });
    }
    return game::text(m.t, "");
}

// Tells whether the user still lacks something needed to work on the badge. The kind's own
// conditions come first, then the common requirements, which can turn locked on but not off, so
// one unmet condition is enough.
bool ChallengeManager_shouldLockBadge(ScriptObject* self, double p_index, MethodEnv*)
{
    const Manager m(self);
    if (!m.valid(p_index))
        return false;
    Toplevel* t = m.t;
    const Atom b = m.badgeAt(p_index);
    const Atom user = m.user();
    ArrayObject* unlocked
        = progress_manager::listOf(game::get(t, user, gamelib::members::UserData::customersUnlocked));
    const auto lacks = [&](Atom topping) {
        return !m.truth(game::call(t, user, gamelib::members::UserData::hasTopping, { topping }));
    };
    // customersUnlocked is indexed by customer, and a cell of 0 means still locked.
    const auto notUnlocked
        = [&](Atom name) { return game::cellNumber(t, unlocked, m.customerIndex(name)) == 0; };
    bool locked = false;
    if (m.kindIs(b, "usetopping")) {
        const Atom topping = game::get(t, b, gamelib::members::any::topping);
        locked = !badgeparts::isText(topping, "any") && lacks(topping);
    } else if (m.kindIs(b, "servesecretspecial")) {
        const Atom list = game::get(t, b, gamelib::members::any::customers);
        ArrayObject* names = progress_manager::listOf(list);
        // For a list only the first name is looked at; the others do not affect the lock.
        const Atom name = names ? names->getUintProperty(0) : list;
        if (!atomIsNullOrUndefined(name)) {
            const double customer = m.customerIndex(name);
            const double special = m.num(
                game::call(t, m.customers(), gamelib::members::CustomerData::getCustomerSecretSpecialIndex,
                    { game::number(t, customer) }));
            // A customer without a secret special sets no lock in this step. Otherwise the user
            // needs both the special and the customer.
            if (special > -1)
                locked = !m.truth(game::call(
                             t, user, gamelib::members::UserData::hasSpecial, { game::number(t, special) }))
                    || game::cellNumber(t, unlocked, customer) == 0;
        }
    } else if (m.kindIs(b, "extraingredients")) {
        // The customer is checked first, and the toppings only if that passes, up to the first one
        // lacking.
        if (notUnlocked(game::get(t, b, gamelib::members::Challenge::customer))) {
            locked = true;
        } else {
            ArrayObject* toppings
                = progress_manager::listOf(game::get(t, b, gamelib::members::any::toppings));
            for (uint32_t k = 0; toppings && k < toppings->getLength() && !locked; ++k)
                locked = lacks(toppings->getUintProperty(k));
        }
    }
    const double reqMonth = badgeparts::numberOf(t, b, gamelib::members::Challenge::reqMonth);
    if (reqMonth > 0) {
        const double starter = badgeparts::numberOf(
            t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::STARTER_MONTH);
        // Turns the month into its place counted from the starter month, at five ranks a month. If
        // STARTER_MONTH were 6, month 8 would give 8 - 5 = 3 and unlock at rank (3 - 1) * 5 + 1 =
        // 11; month 3 would give -2, wrapped to 10, and rank 46. The starter month itself gives 1
        // and wraps to 13, hence rank 61.
        double months = reqMonth - (starter - 1);
        if (months <= 1)
            months += 12;
        if (m.num(game::call(t, user, gamelib::members::UserData::getRank)) < (months - 1) * 5 + 1)
            locked = true;
    }
    // A null customer means no requirement, so the name lookup is skipped.
    const Atom reqCustomer = game::get(t, b, gamelib::members::Challenge::reqCustomer);
    if (!atomIsNullOrUndefined(reqCustomer) && notUnlocked(reqCustomer))
        locked = true;
    if (ArrayObject* reqToppings
        = progress_manager::listOf(game::get(t, b, gamelib::members::Challenge::reqToppings)))
        for (uint32_t k = 0; k < reqToppings->getLength() && !locked; ++k)
            locked = lacks(reqToppings->getUintProperty(k));
    return locked;
}

namespace progress_manager {

// Gives undefined for an index outside the list, which the callers turn into their own empty
// answer: an empty text, 0 or false.
Atom validField(ScriptObject* self, double index, std::string_view name)
{
    const Manager m(self);
    return m.valid(index) ? game::get(m.t, m.badgeAt(index), name) : kUndefinedAtom;
}

// A badge counts as having an ID only if the field holds a text that is not empty; the null that
// setupTitles stores for a missing "mochiID" does not.
bool hasMochiID(ScriptObject* self, double index)
{
    const Atom id = validField(self, index, gamelib::members::Challenge::mochiAchievementID);
    return atomIsString(id) && atomPointer<String>(id)->length() > 0;
}

} // namespace progress_manager

String* ChallengeManager_getChallengeTitle(ScriptObject* self, double p_index, MethodEnv*)
{
    const Atom title = progress_manager::validField(self, p_index, "title");
    // A title that is null or missing becomes an empty text, so the album does not receive null.
    return atomIsString(title) ? atomPointer<String>(title) : game::text(self->toplevel(), "");
}

String* ChallengeManager_getChallengeDescription(ScriptObject* self, double p_index, MethodEnv*)
{
    const Atom description = progress_manager::validField(self, p_index, "description");
    return atomIsString(description) ? atomPointer<String>(description) : game::text(self->toplevel(), "");
}

double ChallengeManager_getChallengeRewardAmount(ScriptObject* self, double p_index, MethodEnv*)
{
    const Manager m(self);
    return m.valid(p_index)
        ? badgeparts::numberOf(m.t, m.badgeAt(p_index), gamelib::members::Challenge::rewardMoney)
        : 0;
}

double ChallengeManager_getChallengeTicketAmount(ScriptObject* self, double p_index, MethodEnv*)
{
    const Manager m(self);
    return m.valid(p_index) ? badgeparts::numberOf(m.t, m.badgeAt(p_index), gamelib::members::any::tickets)
                            : 0;
}

bool ChallengeManager_getChallengeIsMochi(ScriptObject* self, double p_index, MethodEnv*)
{
    return progress_manager::hasMochiID(self, p_index);
}

String* ChallengeManager_getChallengeMochiID(ScriptObject* self, double p_index, MethodEnv*)
{
    if (!progress_manager::hasMochiID(self, p_index))
        return game::text(self->toplevel(), "");
    // The cast relies on the check above having found a text in this field.
    return atomPointer<String>(
        progress_manager::validField(self, p_index, gamelib::members::Challenge::mochiAchievementID));
}

double ChallengeManager_getChallengeMochiPointsAmount(ScriptObject* self, double p_index, MethodEnv*)
{
    // Tested first so that an index outside the list gives 0; its undefined field would convert to
    // NaN.
    if (!progress_manager::hasMochiID(self, p_index))
        return 0;
    return self->core()->atomToNumber(
        progress_manager::validField(self, p_index, gamelib::members::Challenge::mochiAchievementPoints));
}

// undefined converts to false, so an index outside the list needs no test of its own.
bool ChallengeManager_getChallengeMochiEarned(ScriptObject* self, double p_index, MethodEnv*)
{
    return self->core()->atomToBoolean(
        progress_manager::validField(self, p_index, gamelib::members::Challenge::hasEarnedMochiAchievement));
}

// Marks all badges that carry the ID, as the loop does not stop at the first. It only sets the
// flag: no badge is earned, paid or saved here, and a null ID matches none.
void ChallengeManager_setChallengeMochiEarned(ScriptObject* self, String* p_id, MethodEnv*)
{
    const Manager m(self);
    const Atom id = progress_manager::text(m.t, p_id);
    for (uint32_t i = 0; i < m.count(); ++i)
        if (m.equalsText(game::get(m.t, m.badge(i), gamelib::members::Challenge::mochiAchievementID), id))
            game::set(m.t, m.badge(i), gamelib::members::Challenge::hasEarnedMochiAchievement, kTrueAtom);
}

void ChallengeManager_syncMochiAchievements(ScriptObject*, MethodEnv*)
{
}

void ChallengeManager_destroy(ScriptObject*, MethodEnv*)
{
}

} // namespace tvmplus
