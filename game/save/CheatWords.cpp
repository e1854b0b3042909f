// game/save/CheatWords.cpp: the hidden mode's code words. While the game
// module's cheat mode is on, the name typed for a new slot may be a code
// word that starts the slot at an advanced point: a rank replayed with its
// unlocks, money, furniture, prizes, specials, badges and customers.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tvmplus {

namespace save_cheats {

using Access = gamelib::UserDataSlotsAccess<>;

// The replay runs a step per rank: a typed number such as 1e9 would hold
// the slot screen for ever.
constexpr double kMaxCheatRank = 1000;
// A replay to rank 20 leaves the current day at 20, and these days then carry it to 80.
constexpr int kDaysAfterReplay = 60;
constexpr int kExtraDaysOfEverything = 50;
constexpr double kMoney = 100000;
// Beyond the 32-bit integer range, so the amount has to stay a double on its way to the tips slot.
constexpr double kLargeMoney = 10000000000.0;
constexpr double kTickets = 90;
// The same number as kGold in CustomerRecords.cpp: a customer at this seal drops out of the first
// pass of the customer pool.
constexpr double kGoldSeal = 3;
// UserData_getCustomerStars reads five or more as 0, so four is the highest count that reads back
// as itself.
constexpr double kMostStars = 4;

// One accepted spelling of a month. The text must be lower case, because it is compared whole with
// a name already lower-cased.
struct MonthWord {
    std::string_view text;
    double month;
};
// January is month 13, which gives the same rank as month 1.
constexpr MonthWord kMonthWords[] = { { "jan", 13 }, { "january", 13 }, { "1", 13 }, { "feb", 2 },
    { "february", 2 }, { "2", 2 }, { "mar", 3 }, { "march", 3 }, { "3", 3 }, { "apr", 4 }, { "april", 4 },
    { "4", 4 }, { "may", 5 }, { "5", 5 }, { "jun", 6 }, { "june", 6 }, { "6", 6 }, { "jul", 7 },
    { "july", 7 }, { "7", 7 }, { "aug", 8 }, { "august", 8 }, { "8", 8 }, { "sep", 9 }, { "sept", 9 },
    { "september", 9 }, { "9", 9 }, { "oct", 10 }, { "october", 10 }, { "10", 10 }, { "nov", 11 },
    { "november", 11 }, { "11", 11 }, { "dec", 12 }, { "december", 12 }, { "12", 12 } };

// A null name becomes an empty string, which holds no code word. The result is a std::string of
// its own, so it outlives the temporary copy.
std::string utf8Of(String* value)
{
    if (!value)
        return std::string();
    const StringUtf8Copy copy(value);
    return copy.c_str();
}

Atom moduleField(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    return game::get(t, game::get(t, self->toAtom(), gamelib::members::UserData::gameObj), name);
}

Atom catalogue(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::gameData);
}

// Asks the record for the unlocks of its current day and rank, so both must be set before the
// call. The second argument is true here, as for the ranks below the target in
// UserData_cheatLevelUp; false there leaves the target rank's unlocks new.
void unlockStep(ScriptObject* self, bool rankedUp)
{
    game::call(self->toplevel(), self->toAtom(), gamelib::members::UserData::unlockCustomerAndTopping,
        { rankedUp ? kTrueAtom : kFalseAtom, kTrueAtom });
}

void replayDays(ScriptObject* self, int days)
{
    Access slots(self);
    for (int i = 0; i < days; ++i) {
        // The day moves on before the step, so the unlock method sees the new day. The rank stays
        // where the caller left it.
        slots.setCurrentDay(slots.currentDay() + 1);
        unlockStep(self, false);
    }
}

// The text after the word's first occurrence, up to its next one.
std::string afterWord(const std::string& s, std::string_view word)
{
    // The word must occur in s: for a missing word, find gives npos and the addition wraps round
    // to a wrong start. The callers test contains first. With the word gloomvest, "gloomvest25"
    // gives "25" and "gloomvest12gloomvest30" gives "12".
    const size_t start = s.find(word) + word.size();
    const size_t next = s.find(word, start);
    return s.substr(start, next == std::string::npos ? std::string::npos : next - start);
}

// The script's Number(text): blank is 0, anything else not a number NaN.
double numberOf(Toplevel* t, const std::string& text)
{
    return t->core()->atomToNumber(game::textAtom(t, text));
}

void eraseFirst(std::string& text, char c)
{
    const size_t at = text.find(c);
    if (at != std::string::npos)
        text.erase(at, 1);
}

double monthNumber(std::string text)
{
    // One separator of each kind is dropped, so "plinkwater_mar" leaves "_mar", then "mar", which
    // is month 3. A second underscore stays in the text and no month word matches it.
    eraseFirst(text, '_');
    eraseFirst(text, ' ');
    for (const MonthWord& word : kMonthWords)
        if (word.text == text)
            return word.month;
    // No month matched, blank text included. The caller still passes this 0 to getMinRankForMonth
    // and replays to whatever rank comes back.
    return 0;
}

// The replay starts the slot's rank, day and score over, so the code words call this first and put
// money, specials and customers on top.
void levelUp(ScriptObject* self, double rank)
{
    game::call(self->toplevel(), self->toAtom(), gamelib::members::UserData::cheatLevelUp,
        { game::number(self->toplevel(), rank) });
}

void levelUpToNumber(ScriptObject* self, const std::string& s, std::string_view word)
{
    Toplevel* t = self->toplevel();
    // "gloomvest25" gives 25. The bare word gives 0 and "gloomvestabc" gives NaN; with either,
    // UserData_cheatLevelUp stops at rank 1.
    const double rank = numberOf(t, afterWord(s, word));
    game::logDebug(
        t, game::join(t, { game::textAtom(t, "Cheat Leveling up to Rank "), game::number(t, rank) }));
    levelUp(self, rank);
}

// Both amounts replace what the slot holds; nothing is added to the old totals.
void money(ScriptObject* self, double tips)
{
    Access slots(self);
    slots.setTotalTips(tips);
    slots.setTotalTickets(kTickets);
}

void setCell(ScriptObject* self, ArrayObject* list, double index, double value)
{
    game::setCell(self->toplevel(), list, index, game::number(self->toplevel(), value));
}

// A prize SKU of the catalogue's furniture is won as furniture, any other as
// clothing.
void earnPrize(ScriptObject* self, Atom sku, double game, bool specialPrize)
{
    Toplevel* t = self->toplevel();
    // A missing SKU has to stay null: converted to a string it would become the text "null" and be
    // looked up as a tag.
    const Atom text = atomIsNullOrUndefined(sku) ? kNullAtom : t->core()->atomToString(sku)->toAtom();
    const Atom furniture
        = game::call(t, catalogue(self), gamelib::members::GameData::getFurniFromTag, { text });
    const bool isFurniture = !atomIsNullOrUndefined(furniture);
    // An ordinary furniture prize goes by the tag of the catalogue item found, while a special
    // one, like clothing, goes by the SKU text itself.
    game::call(t, self->toAtom(),
        isFurniture ? gamelib::members::UserData::earnMinigameFurniture
                    : gamelib::members::UserData::earnMinigameClothing,
        { isFurniture && !specialPrize ? game::get(t, furniture, gamelib::members::any::tag) : text,
            game::number(t, game), specialPrize ? kTrueAtom : kFalseAtom });
}

// The catalogue keeps one list of prizes for each minigame, and the outer index doubles as the
// game number the win is counted under. Ordinary clothing prizes also save the slot one by one,
// inside UserData_earnMinigameClothing.
void minigamePrizes(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    ArrayObject* boards = game::listOf(game::get(t, catalogue(self), gamelib::members::any::minigamePrizes));
    for (double m = 0, n = game::lengthOf(boards); m < n; ++m) {
        ArrayObject* prizes = game::listOf(game::cellOf(t, boards, m));
        for (double i = 0, k = game::lengthOf(prizes); i < k; ++i)
            earnPrize(self, game::cellOf(t, prizes, i), m, false);
    }
}

// Special prizes belong to no minigame, hence game number -1. With the special flag set, the
// clothing path records a special prize, counts no minigame win and does not save.
void specialPrizes(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    ArrayObject* specials = game::listOf(game::get(t, catalogue(self), gamelib::members::GameData::specials));
    for (double i = 0, n = game::lengthOf(specials); i < n; ++i)
        earnPrize(
            self, game::get(t, game::cellOf(t, specials, i), gamelib::members::any::prizeSKU), -1, true);
}

// The three lists run in parallel, one cell per special, and are written together so that an owned
// special has both a giver and a star count.
void ownSpecial(ScriptObject* self, double i, double customer, double stars)
{
    Access slots(self);
    setCell(self, slots.specialsOwned(), i, 1);
    setCell(self, slots.specialFromCustomer(), i, customer);
    setCell(self, slots.specialStars(), i, stars);
}

// Special 0 comes from customer 20, special 4 from customer 24, each with two stars. The count
// must not exceed the length of the specials list.
void specialsFromCustomer20(ScriptObject* self, double count)
{
    for (double i = 0; i < count; ++i)
        ownSpecial(self, i, i + 20, 2);
}

double specialCount(ScriptObject* self)
{
    return game::lengthOf(Access(self).specialsOwned());
}

// Has to follow the level up, since the toppings asked about are those the replay has unlocked by
// then. A special that qualifies comes from the customer eight places on, so special 3 is given by
// customer 11, with four stars.
void recipeSpecials(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    for (double i = 0, n = specialCount(self); i < n; ++i)
        if (game::call(
                t, self->toAtom(), gamelib::members::UserData::hasAllSpecialToppings, { game::number(t, i) })
            == kTrueAtom)
            ownSpecial(self, i, i + 8, 4);
}

// The number of badges comes from the badge manager's own list, and its indexes are used for the
// slot's medal lists. Earned and viewed are set together, so no badge is left earned but unseen.
void allBadges(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    const Atom badges = moduleField(self, gamelib::members::GameModule::challengeManager);
    for (double b = 0,
                n
         = game::lengthOf(game::listOf(game::get(t, badges, gamelib::members::ChallengeManager::badges)));
         b < n; ++b) {
        setCell(self, slots.medalsEarned(), b, 1);
        setCell(self, slots.medalsViewed(), b, 1);
    }
    game::set(t, badges, gamelib::members::ChallengeManager::dropdownDisabled, kTrueAtom);
}

// Customer 1 is first met on day 2 and customer 7 on day 8. The day must be above 0, or
// UserData_alreadyEarnedCustomer would still answer no.
void closers(ScriptObject* self)
{
    Access slots(self);
    for (double i = 1; i <= 7; ++i) {
        setCell(self, slots.customersUnlocked(), i, 1);
        setCell(self, slots.customerFirstVisit(), i, i + 1);
        setCell(self, slots.customerVisits(), i, 1);
    }
}

// Covers the list from customer 1 on, locked customers included; everything() instead gives seals
// to unlocked customers alone.
void seals(ScriptObject* self)
{
    Access slots(self);
    for (double i = 1, n = game::lengthOf(slots.customersUnlocked()); i < n; ++i) {
        setCell(self, slots.customerSeals(), i, kGoldSeal);
        setCell(self, slots.customerStars(), i, kMostStars);
    }
}

// Every customer met once, with the alternate outfit and holiday costume;
// keptPlain is a customer left in the first outfit (-1 for none).
void allCustomers(ScriptObject* self, double keptPlain = -1)
{
    Access slots(self);
    for (double i = 0, n = game::lengthOf(slots.customersUnlocked()); i < n; ++i) {
        setCell(self, slots.customersUnlocked(), i, 1);
        // The added 1 keeps the first day above 0 even for customer 0; a zero there means not met
        // yet.
        setCell(self, slots.customerFirstVisit(), i, i + 1);
        setCell(self, slots.customerVisits(), i, 1);
        // Outfit and style must agree: style 2 without the alternate outfit is logged as an error
        // and read as style 1. With keptPlain 8, customer 8 gets 0 and 1, the others 1 and 2.
        setCell(self, slots.customerSecondOutfits(), i, i == keptPlain ? 0 : 1);
        setCell(self, slots.customerWearing(), i, i == keptPlain ? 1 : 2);
    }
}

void everything(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    // The replay ends on day 65 + 60 = 125, and the extra days bring it to 175.
    levelUp(self, 65);
    replayDays(self, kExtraDaysOfEverything);
    for (double i = 1, n = game::lengthOf(slots.customersUnlocked()); i < n; ++i) {
        // Seals and stars go to the customers the replay itself unlocked. allCustomers unlocks the
        // rest further down, so running it before this loop would give gold to them all.
        if (!game::cellIs(t, slots.customersUnlocked(), i, 1))
            continue;
        setCell(self, slots.customerVisits(), i, 5);
        setCell(self, slots.customerFirstVisit(), i, 5);
        setCell(self, slots.customerSeals(), i, kGoldSeal);
        setCell(self, slots.customerStars(), i, kMostStars);
    }
    specialsFromCustomer20(self, specialCount(self));
    // Replaces the visits and first days written by the loop above, but leaves its seals and stars
    // alone.
    allCustomers(self);
    allBadges(self);
    money(self, kMoney);
}

void allFurniture(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    ArrayObject* furniture = game::listOf(game::get(t, catalogue(self), gamelib::members::any::furniItems));
    for (double i = 0, n = game::lengthOf(furniture); i < n; ++i)
        game::call(t, self->toAtom(), gamelib::members::UserData::purchaseFurniture,
            { game::get(t, game::cellOf(t, furniture, i), gamelib::members::any::tag), kTrueAtom });
}

// The first code word the name holds, applied; false for none.
bool applyWord(ScriptObject* self, const std::string& typed)
{
    Toplevel* t = self->toplevel();
    // Lower-casing makes the words match in any case, so "GloomVest25" still reaches rank 25.
    const StringUtf8Copy lower(game::text(t, typed)->toLowerCase());
    const std::string s = lower.c_str();
    const auto contains = [&](std::string_view word) { return s.find(word) != std::string::npos; };
    const auto starts = [&](std::string_view word) { return s.starts_with(word); };
    // The branches are tried in order and the first match wins. Words followed by a number or
    // month may stand anywhere in the name, while those compared with == must be the whole name.
    if (contains("gloomvest")) {
        levelUpToNumber(self, s, "gloomvest");
        money(self, kMoney);
    } else if (contains("plinkwater")) {
        const double month = monthNumber(afterWord(s, "plinkwater"));
        levelUp(self,
            t->core()->atomToNumber(game::call(t, self->toAtom(),
                gamelib::members::UserData::getMinRankForMonth, { game::number(t, month) })));
        money(self, kMoney);
    } else if (s == "frostlanterns") {
        levelUp(self, 80);
        // The tips are set before the furniture is bought; the other way round, this would
        // overwrite whatever the purchases did to them.
        money(self, kLargeMoney);
        allFurniture(self);
    } else if (s == "woolcabin") {
        levelUp(self, 80);
        money(self, kLargeMoney);
        minigamePrizes(self);
    } else if (s == "marblecougar") {
        levelUp(self, 80);
        money(self, kLargeMoney);
        minigamePrizes(self);
        specialPrizes(self);
    } else if (s == "mintgrove") {
        everything(self);
    } else if (s == "duskharbors") {
        levelUp(self, 66);
        money(self, kMoney);
        specialsFromCustomer20(self, specialCount(self));
    } else if (s == "quietmeadows") {
        levelUp(self, 20);
        money(self, kMoney);
        // The minimum keeps the writes inside the specials list when it holds fewer than five.
        specialsFromCustomer20(self, std::min(5.0, specialCount(self)));
    } else if (contains("tumbleweeds")) {
        levelUpToNumber(self, s, "tumbleweeds");
        money(self, kMoney);
        recipeSpecials(self);
    } else if (contains("copperfloat")) {
        levelUpToNumber(self, s, "copperfloat");
        money(self, kMoney);
        allBadges(self);
        recipeSpecials(self);
        closers(self);
        seals(self);
    } else if (s == "brickpaths") {
        levelUp(self, 66);
        money(self, kMoney);
        allCustomers(self);
    } else if (starts("gravelponds")) {
        levelUp(self, 66);
        money(self, kMoney);
        allBadges(self);
        // Compares the name as typed, not the lower-cased copy: "gravelponds7" keeps customer 8
        // plain, and "Gravelponds7" keeps nobody plain.
        allCustomers(self, typed == "gravelponds7" ? 8 : -1);
    } else {
        return false;
    }
    return true;
}

} // namespace save_cheats

// Only a real boolean true in isCheatMode opens the words. The result tells whether a word was
// applied; the badge manager's topping check runs after it in either case.
bool UserData_checkForCheats(ScriptObject* self, String* p_name, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    if (game::get(t, game::get(t, self->toAtom(), gamelib::members::UserData::gameObj),
            gamelib::members::GameModule::isCheatMode)
        != kTrueAtom)
        return false;
    const bool applied = save_cheats::applyWord(self, save_cheats::utf8Of(p_name));
    BodyScope s(env);
    game::call(t, save_cheats::moduleField(self, gamelib::members::GameModule::challengeManager),
        gamelib::members::ChallengeManager::recordUnlockTopping, { kTrueAtom });
    return applied;
}

// Replays rank by rank from rank 1, each rank's unlocks met except the
// target's (they stay new, to be presented), then 60 days more for the
// filler customers and toppings. The day's counters are left as they are.
void UserData_cheatLevelUp(ScriptObject* self, double p_targetRank, double, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    save_cheats::Access slots(self);
    // A NaN target passes through std::min unchanged, because it is the first argument and no
    // comparison with it holds.
    const double target = std::min(p_targetRank, save_cheats::kMaxCheatRank);
    slots.setMyRank(1);
    slots.setCurrentDay(1);
    slots.setTotalScore(0);
    slots.setLastRankLimit(0);
    save_cheats::unlockStep(self, false);
    // Written as a negation so that NaN returns here too. Such a slot stays at rank 1, day 1,
    // without the extra days.
    if (!(target > 1))
        return;
    for (double k = 2; k <= target; ++k) {
        slots.setCurrentDay(k);
        slots.setMyRank(k);
        // getLastRankLimit takes no argument and works from the record, so the new rank has to be
        // in place before the call.
        slots.setLastRankLimit(t->core()->atomToNumber(
            game::call(t, self->toAtom(), gamelib::members::UserData::getLastRankLimit)));
        // One point past the limit, so the score agrees with having reached rank k.
        slots.setTotalScore(slots.lastRankLimit() + 1);
        game::call(t, self->toAtom(), gamelib::members::UserData::unlockCustomerAndTopping,
            { kTrueAtom, k < target ? kTrueAtom : kFalseAtom });
    }
    save_cheats::replayDays(self, save_cheats::kDaysAfterReplay);
}

} // namespace tvmplus
