// game/progress/Challenge.cpp: one badge made from its kind and its
// parameter object, and its tally. A key the object does not own keeps the
// field's default, or gives the kind's own default where it has one.
#include "gen/game/Challenge.h"
#include "game/core/ScriptCalls.h"
#include "game/progress/BadgeParts.h"
#include "gen/game/GameMembers.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <string_view>

namespace tvmplus {

namespace progress_challenge {

using namespace badgeparts;

// Builds a badge's fields from its kind and its parameter object, then keeps the running tally
// that decides when its target is reached. The constructor stores the parameters first, since the
// setups it then calls by name pick them up from the object through a fresh Record. A kind's setup
// fills the goal fields; setupTitles and setupRequirements fill the common ones. The tally calls
// read targetAmount back from the script object, so its fields, not the Record, are the state that
// lasts. ChallengeManager drives those calls and reads the same fields by name.
struct Record {
    explicit Record(ScriptObject* self)
        : t(self->toplevel())
        , me(self->toAtom())
        , params(game::get(t, me, gamelib::members::Challenge::params))
    {
    }
    // Kept in this order: params is read through t and me, and C++ initializes members in
    // declaration order whatever the initializer list says.
    Toplevel* t;
    Atom me;
    // Fetched once, when the Record is made; a params stored on the object later is not seen by
    // this Record.
    Atom params;

    // An own key holding null still counts as present, so a default chosen through this test
    // covers a missing key, not a null value.
    bool has(std::string_view key) const { return present(t, params, key); }
    void put(std::string_view field, Atom value) const { game::set(t, me, field, value); }
    void putNumber(std::string_view field, double value) const { put(field, game::number(t, value)); }
    // Fields read without a presence test.
    void number(std::string_view key) const { putNumber(key, numberAt(t, params, key)); }
    // A missing key and a null value both store null here. Use textOr where absence has a meaning
    // of its own.
    void text(std::string_view key) const { put(key, textAt(t, params, key)); }
    // No default stands in for a missing targetAmount, which is read as NaN, so the parameters of
    // a kind that counts have to carry the key.
    void target() const { number(gamelib::members::Challenge::targetAmount); }
    // The list rule: an Array copied, any other value as given, the kind's
    // default when absent.
    void list(std::string_view key, std::string_view absent) const
    {
        // The copy keeps the badge's list apart from the array in the parameters, so changing one
        // leaves the other as it was. The default is a plain text such as "any" or "all", so
        // readers of these fields must cope with a text as well as an Array.
        put(key, has(key) ? copied(t, game::get(t, params, key)) : game::textAtom(t, absent));
    }
    void textOr(std::string_view key, std::string_view absent) const
    {
        put(key, has(key) ? textAt(t, params, key) : game::textAtom(t, absent));
    }
    void numberOr(std::string_view key, double absent) const
    {
        // Only absence selects the default. A present value goes through Number(), so a text that
        // is no number gives NaN, not the default.
        putNumber(key, has(key) ? numberAt(t, params, key) : absent);
    }
    // Reads the object's field as it is now, unlike params, which was fetched when the Record was
    // made.
    double field(std::string_view name) const { return numberOf(t, me, name); }
};

// The kinds in the order the constructor tries them, with the setup each
// runs; the reward kinds run none.
struct KindSetup {
    std::string_view kind;
    std::string_view setup;
};
// A new kind needs a row here as well as a test in the manager hook that counts it; without the
// row its goal fields keep their defaults. Two kinds may share a setup, as "specialstar" and
// "specials" do.
constexpr KindSetup kSetups[] = {
    { "rank", gamelib::members::Challenge::setupRank },
    { "upgrades", gamelib::members::Challenge::setupUpgrades },
    { "furniture", gamelib::members::Challenge::setupFurniture },
    { "purchases", gamelib::members::Challenge::setupPurchases },
    { "clothing", gamelib::members::any::setupClothing },
    { "seals", gamelib::members::Challenge::setupSeals },
    { "usetopping", gamelib::members::Challenge::setupUseTopping },
    { "score", gamelib::members::Challenge::setupScore },
    { "ribbon", gamelib::members::Challenge::setupRibbon },
    { "specialstar", gamelib::members::Challenge::setupSpecialStar },
    { "specials", gamelib::members::Challenge::setupSpecialStar },
    { "servicequality", gamelib::members::Challenge::setupServiceQuality },
    { "servecustomers", gamelib::members::Challenge::setupServeCustomers },
    { "payday", gamelib::members::any::setupPayDay },
    { "unlocktopping", gamelib::members::Challenge::setupUnlockTopping },
    { "hat", gamelib::members::Challenge::setupHat },
    { "meter", gamelib::members::any::setupMeter },
    { "minigame", gamelib::members::Challenge::setupMinigame },
    { "prize", gamelib::members::Challenge::setupPrize },
    { "multiprize", gamelib::members::Challenge::setupMultiPrize },
    { "specialprize", gamelib::members::Challenge::setupSpecialPrize },
    { "tagged", gamelib::members::Challenge::setupTagged },
    { "unlockcustomer", gamelib::members::Challenge::setupUnlockCustomers },
    { "unlockholiday", gamelib::members::Challenge::setupUnlockHoliday },
    { "unlockseason", gamelib::members::Challenge::setupUnlockSeason },
    { "servecustomersinmonth", gamelib::members::Challenge::setupServeCustomersInMonth },
    { "serveclothing", gamelib::members::Challenge::setupServeClothing },
    { "serveclothingtheme", gamelib::members::Challenge::setupServeClothingTheme },
    { "servesecretspecial", gamelib::members::Challenge::setupServeSecretSpecial },
    { "extraingredients", gamelib::members::Challenge::setupExtraIngredients },
};

} // namespace progress_challenge

using progress_challenge::Record;

// The superclass constructor runs first, then the two fields, the one matching setup and the
// common steps. A null kind matches no row and is stored as null, yet titles and requirements are
// still set up.
void Challenge_construct(ScriptObject* self, String* p_kind, Atom p_params, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    callSuperConstructor(env, me, 0, nullptr);
    game::set(t, me, gamelib::members::Challenge::challengeType, p_kind ? p_kind->toAtom() : kNullAtom);
    // Has to come before the setup calls below, because each builds its own Record from this
    // field.
    game::set(t, me, gamelib::members::Challenge::params, p_params);
    for (const auto& entry : progress_challenge::kSetups) {
        // The std::string copy gives equalsLatin1 a null-terminated text, which a string_view does
        // not promise; the temporary lives until the call returns.
        if (p_kind && p_kind->equalsLatin1(std::string(entry.kind).c_str())) {
            game::call(t, me, entry.setup);
            // The kinds in the table are distinct, so no later row could match.
            break;
        }
    }
    // Runs whether or not a kind matched. A missing parameter object raises its error in here,
    // after the kind's own setup has run.
    game::call(t, me, gamelib::members::Challenge::setupTitles);
    game::call(t, me, gamelib::members::Challenge::setupRequirements);
}

// A missing title or description leaves the field untouched, while the other fields written here
// get an explicit default: 0 for the amounts, null for the texts, false for showTally.
void Challenge_setupTitles(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    // The first read of a missing parameter object is the null-reference
    // error, as script raises it.
    if (atomIsNullOrUndefined(r.params))
        game::get(r.t, r.params, "title");
    if (r.has("title"))
        r.text("title");
    if (r.has("description"))
        r.text("description");
    r.numberOr(gamelib::members::Challenge::rewardMoney, 0);
    r.numberOr(gamelib::members::Challenge::tickets, 0);
    // The parameter key and the field are named differently here, as with "sticker" and "mochiID"
    // below, so numberOr, which uses one name for both, does not fit.
    r.putNumber(gamelib::members::Challenge::mochiAchievementPoints,
        r.has("mochiPoints") ? badgeparts::numberAt(r.t, r.params, "mochiPoints") : 0);
    r.put(gamelib::members::Challenge::stickerSKU,
        r.has("sticker") ? badgeparts::textAt(r.t, r.params, "sticker") : kNullAtom);
    // A present but falsy value, such as 0, gives false just as a missing key does.
    r.put(gamelib::members::Challenge::showTally,
        r.has("showTally") && badgeparts::truthAt(r.t, r.params, gamelib::members::Challenge::showTally)
            ? kTrueAtom
            : kFalseAtom);
    r.put(gamelib::members::Challenge::mochiAchievementID,
        r.has("mochiID") ? badgeparts::textAt(r.t, r.params, "mochiID") : kNullAtom);
}

// Sets what ChallengeManager_shouldLockBadge tests, with defaults that mean no requirement: -1
// fails its test for a month above 0, and a null customer or topping list skips those checks.
void Challenge_setupRequirements(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.numberOr(gamelib::members::Challenge::reqMonth, -1);
    r.put(gamelib::members::Challenge::reqCustomer,
        r.has("reqCustomer") ? badgeparts::textAt(r.t, r.params, gamelib::members::Challenge::reqCustomer)
                             : kNullAtom);
    // One topping and a list of them end up in the same shape: the text "x" becomes the list
    // ["x"]. A value that is neither text nor Array leaves null, hence no topping requirement.
    Atom toppings = kNullAtom;
    if (r.has("reqToppings")) {
        const Atom given = game::get(r.t, r.params, gamelib::members::Challenge::reqToppings);
        if (atomIsString(given)) {
            ArrayObject* one = arrayClassOf(r.t)->newArray();
            one->push(given);
            toppings = one->toAtom();
        } else if (dynamic_cast<ArrayObject*>(game::objectOf(given))) {
            // Kept, not copied: the one list the badge shares with its maker.
            toppings = given;
        }
    }
    r.put(gamelib::members::Challenge::reqToppings, toppings);
    r.put(gamelib::members::Challenge::isQuest,
        r.has("isQuest") && badgeparts::truthAt(r.t, r.params, gamelib::members::Challenge::isQuest)
            ? kTrueAtom
            : kFalseAtom);
}

// The target is a number of different minigames played, which recordPlayingMinigame recounts on
// each call.
void Challenge_setupMinigame(ScriptObject* self, MethodEnv*)
{
    Record(self).target();
}

void Challenge_setupPrize(ScriptObject* self, MethodEnv*)
{
    Record(self).target();
}

// The target is a total over the minigames; recordEarningPrize divides it by their number to cap
// what one game may contribute.
void Challenge_setupMultiPrize(ScriptObject* self, MethodEnv*)
{
    Record(self).target();
}

void Challenge_setupSpecialPrize(ScriptObject* self, MethodEnv*)
{
    Record(self).target();
}

// The target is the rank itself, not a count: recordRank compares it with the rank reached and
// leaves the tally alone.
void Challenge_setupRank(ScriptObject* self, MethodEnv*)
{
    Record(self).target();
}

void Challenge_setupPayDay(ScriptObject* self, MethodEnv*)
{
    Record(self).target();
}

void Challenge_setupRibbon(ScriptObject* self, MethodEnv*)
{
    Record(self).target();
}

void Challenge_setupSpecialStar(ScriptObject* self, MethodEnv*)
{
    Record(self).target();
}

// The target is a month number, which recordUnlockHoliday matches for equality.
void Challenge_setupUnlockHoliday(ScriptObject* self, MethodEnv*)
{
    Record(self).target();
}

void Challenge_setupUpgrades(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.list(gamelib::members::Challenge::upgrades, "any");
}

// The upgrades field is reused here for furniture tags or categories; recordItem matches them
// against the item.
void Challenge_setupFurniture(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.list(gamelib::members::Challenge::upgrades, "any");
}

// Here the upgrades field holds a purchase category, which recordPurchase compares as a whole
// text.
void Challenge_setupPurchases(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.list(gamelib::members::Challenge::upgrades, "any");
}

void Challenge_setupClothing(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.list(gamelib::members::Challenge::upgrades, "any");
}

// A missing sealType is stored as null, which equals no seal in recordCustomerSeal.
void Challenge_setupSeals(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.text(gamelib::members::Challenge::sealType);
}

void Challenge_setupUseTopping(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.text(gamelib::members::Challenge::topping);
}

void Challenge_setupTagged(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.text(gamelib::members::Challenge::tagName);
}

void Challenge_setupHat(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.text(gamelib::members::Challenge::hat);
}

// Two thresholds: percentQuality is the least percentage that counts, targetAmount how many times
// it must be reached.
void Challenge_setupServiceQuality(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.number(gamelib::members::Challenge::percentQuality);
}

// score is the least mark to reach, targetAmount how many orders must reach it. scoreType picks
// which of the order's marks is compared and has no default, whereas a missing customer means
// "any".
void Challenge_setupScore(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.textOr(gamelib::members::Challenge::customer, "any");
    r.number(gamelib::members::Challenge::score);
    r.text(gamelib::members::any::scoreType);
}

void Challenge_setupMeter(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.textOr(gamelib::members::Challenge::machine, "any");
    r.textOr(gamelib::members::any::scoreType, "any");
}

void Challenge_setupExtraIngredients(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.textOr(gamelib::members::Challenge::customer, "any");
    r.list(gamelib::members::Challenge::toppings, "all");
}

void Challenge_setupUnlockTopping(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.list(gamelib::members::Challenge::toppings, "all");
}

// "all" is the wildcard word recordUnlockCustomer accepts. The hooks differ in the word they take,
// so a default changed here must be changed there too.
void Challenge_setupUnlockCustomers(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.list(gamelib::members::Challenge::customers, "all");
}

void Challenge_setupServeCustomers(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.list(gamelib::members::Challenge::customers, "all");
}

// month has no default here, in contrast to the clothing kinds, where -1 stands for no fixed
// month.
void Challenge_setupServeCustomersInMonth(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.list(gamelib::members::Challenge::customers, "all");
    r.number("month");
}

void Challenge_setupServeClothing(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.list(gamelib::members::Challenge::customers, "any");
    // The parameters should give clothing for this kind, because recordServeOrder measures its
    // matches against the length of this list.
    if (r.has("clothing")) {
        const Atom given = game::get(r.t, r.params, gamelib::members::any::clothing);
        if (dynamic_cast<ArrayObject*>(game::objectOf(given))) {
            r.put(gamelib::members::Challenge::clothing, badgeparts::copied(r.t, given));
        } else {
            // A single value is wrapped, so the manager meets a list whichever way the clothing
            // was given.
            ArrayObject* one = arrayClassOf(r.t)->newArray();
            one->push(given);
            r.put(gamelib::members::Challenge::clothing, one->toAtom());
        }
    }
    r.numberOr("month", -1);
}

void Challenge_setupServeClothingTheme(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    r.list(gamelib::members::Challenge::customers, "any");
    r.numberOr("month", -1);
    r.textOr(gamelib::members::Challenge::theme, "any");
}

void Challenge_setupServeSecretSpecial(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    r.target();
    // The plural key wins when both are given. The singular one is stored as it is, which the
    // manager's customerIndexes accepts as a single name.
    if (r.has("customers"))
        r.list(gamelib::members::Challenge::customers, "any");
    else if (r.has("customer"))
        r.put(gamelib::members::Challenge::customers,
            game::get(r.t, r.params, gamelib::members::Challenge::customer));
    else
        r.put(gamelib::members::Challenge::customers, game::textAtom(r.t, "any"));
}

void Challenge_setupUnlockSeason(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    // A fixed target: recordUnlockSeason earns the badge without touching the tally, so the 1 only
    // serves code that reads targetAmount.
    r.putNumber(gamelib::members::Challenge::targetAmount, 1);
    r.text(gamelib::members::Challenge::tagName);
}

// Without p_force the call leaves the tally as it was.
void Challenge_clearTally(ScriptObject* self, bool p_force, MethodEnv*)
{
    if (p_force)
        Record(self).putNumber(gamelib::members::Challenge::tally, 0);
}

// Replaces the tally and tells whether the new amount reaches the target. The amount is stored as
// given, even above the target.
bool Challenge_setTally(ScriptObject* self, double p_amount, MethodEnv*)
{
    const Record r(self);
    r.putNumber(gamelib::members::Challenge::tally, p_amount);
    return p_amount >= r.field(gamelib::members::Challenge::targetAmount);
}

// With a target of 10 and a tally of 9, adding 1 returns true, and so does the next call at 11.
// The result means "at or past the target", not "just reached", so the caller has to guard against
// earning twice.
bool Challenge_addToTally(ScriptObject* self, double p_amount, MethodEnv*)
{
    const Record r(self);
    const double tally = r.field(gamelib::members::Challenge::tally) + p_amount;
    r.putNumber(gamelib::members::Challenge::tally, tally);
    return tally >= r.field(gamelib::members::Challenge::targetAmount);
}

double Challenge_getRewardAmount(ScriptObject* self, MethodEnv*)
{
    return Record(self).field(gamelib::members::Challenge::rewardMoney);
}

double Challenge_getTicketAmount(ScriptObject* self, MethodEnv*)
{
    return Record(self).field(gamelib::members::Challenge::tickets);
}

// A whole percentage from the tally: 1 of 3 gives 33. Rounding down keeps 999 of 1000 at 99, so
// 100 shows only once the target is reached. The zero test comes first to avoid dividing by it.
double Challenge_getProgressPercent(ScriptObject* self, MethodEnv*)
{
    const Record r(self);
    const double target = r.field(gamelib::members::Challenge::targetAmount);
    const double tally = r.field(gamelib::members::Challenge::tally);
    if (target == 0)
        return 0;
    if (tally < target)
        return std::floor(tally / target * 100);
    // A NaN in either number fails this test as well as the one before it, and so gives 0.
    return tally >= target ? 100 : 0;
}

} // namespace tvmplus
