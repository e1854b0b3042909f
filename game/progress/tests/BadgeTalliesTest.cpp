// game/progress/tests/BadgeTalliesTest.cpp: the badge record made from its
// kind and parameters, the catalogue the badge manager builds, and the hooks
// that tally, earn and announce badges on a new slot.
#include "game/progress/BadgeParts.h"
#include "game/save/tests/SaveRecordHelpers.h"

#include <cmath>
#include <set>
#include <string>

namespace tvmplus::progresstest::tallies {

using savetest::RecordTest;
using savetest::traceLines;

// Helpers for reading the badge manager of a user's module and for building badge records outside
// it. The tests share no fields here, and what they change lives in the script objects of the
// running game.
class BadgeTalliesTest : public RecordTest {
protected:
    static Atom badges(Toplevel* t, Atom user) { return game::get(t, moduleOf(t, user), "challengeManager"); }
    // Fetches the manager's list anew at each call and hands back the record in it, so a tally
    // written through the result is the one the manager's hooks go on counting. The index is also
    // the badge number that hasBadge and the manager's calls take.
    static Atom badge(Toplevel* t, Atom user, uint32_t i)
    {
        return listOf(game::get(t, badges(t, user), "badges"))->getUintProperty(i);
    }
    static Atom params(Toplevel* t) { return game::construct(t, "Object"); }
    // The record comes straight from its kind and parameters and is not put in the manager's list,
    // so the hooks do not tally it.
    static Atom make(Toplevel* t, const char* kind, Atom p)
    {
        return game::construct(t, "verodIred.data.Challenge", { str(t, kind), p });
    }
    static double field(Toplevel* t, Atom b, const char* name) { return numberOf(t, b, name); }
};

// Records of several kinds are built by hand to show which parameters a kind overrides, which it
// copies and which it fills in. One ribbon badge is then taken through its tally and percentage
// rules.
TEST_F(BadgeTalliesTest, RecordTakesItsKindsDefaultsAndCountsItsTally)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom) {
        Atom p = params(t);
        game::set(t, p, "targetAmount", num(t, 5));
        game::set(t, p, "tagName", str(t, "spring"));
        const Atom season = make(t, "unlockseason", p);
        // The 5 passed in is ignored: this kind fixes its target at 1, while the tagName beside it
        // is kept.
        EXPECT_EQ(field(t, season, "targetAmount"), 1);
        EXPECT_EQ(textOf(t, game::get(t, season, "tagName")), "spring");
        EXPECT_EQ(textOf(t, game::get(t, season, "title")), "");

        p = params(t);
        game::set(t, p, "targetAmount", num(t, 4));
        const Atom reward = make(t, "rewardany", p);
        // The 4 passed in gives way to 0, so the very first addToTally already reaches the target
        // and answers true.
        EXPECT_EQ(field(t, reward, "targetAmount"), 0);
        EXPECT_TRUE(holds(t, reward, "addToTally"));

        // Lists are the badge's own copies; the required toppings are not.
        const Atom customers = array(t, { str(t, "Joy") });
        const Atom required = array(t, { str(t, "pistachios") });
        p = params(t);
        game::set(t, p, "targetAmount", num(t, 1));
        game::set(t, p, "customers", customers);
        game::set(t, p, "reqToppings", required);
        const Atom served = make(t, "servecustomers", p);
        // Pushing to the caller's list after the badge is built shows the copy: the badge still
        // holds Joy alone. The reqToppings check below compares the object itself, so a change to
        // that list would be seen by both holders.
        listOf(customers)->push(str(t, "Moe"));
        EXPECT_EQ(cells(t, game::get(t, served, "customers")), "Joy");
        EXPECT_EQ(game::get(t, served, "reqToppings"), required);
        p = params(t);
        game::set(t, p, "targetAmount", num(t, 1));
        // This kind takes a single customer and a single topping text, and turns both into
        // one-entry lists under the plural names, so readers of the record handle one shape.
        game::set(t, p, "customer", str(t, "Joy"));
        game::set(t, p, "reqToppings", str(t, "kiwi"));
        const Atom secret = make(t, "servesecretspecial", p);
        EXPECT_EQ(cells(t, game::get(t, secret, "customers")), "Joy");
        EXPECT_EQ(cells(t, game::get(t, secret, "reqToppings")), "kiwi");
        p = params(t);
        game::set(t, p, "targetAmount", num(t, 1));
        const Atom clothing = make(t, "serveclothing", p);
        // With no customers given, the list holds the word any and is not left empty. The missing
        // clothing stays undefined.
        EXPECT_EQ(cells(t, game::get(t, clothing, "customers")), "any");
        EXPECT_EQ(game::get(t, clothing, "clothing"), kUndefinedAtom);

        p = params(t);
        game::set(t, p, "targetAmount", num(t, 20));
        const Atom b = make(t, "ribbon", p);
        // The target is 20. From 19, addToTally without an argument adds 1 and completes the badge
        // at 20; adding 5 more gives 25, so the tally is not capped at the target.
        ask(t, b, "setTally", { num(t, 19) });
        EXPECT_TRUE(holds(t, b, "addToTally"));
        EXPECT_TRUE(holds(t, b, "addToTally", { num(t, 5) }));
        EXPECT_EQ(field(t, b, "tally"), 25);
        // clearTally leaves a completed badge alone, so 25 stays. setTally has no such guard: it
        // lowers the tally to 3 and answers false because 3 is under 20.
        ask(t, b, "clearTally");
        EXPECT_EQ(field(t, b, "tally"), 25);
        EXPECT_FALSE(holds(t, b, "setTally", { num(t, 3) }));
        EXPECT_EQ(field(t, b, "tally"), 3);

        // The percentage is cut down, not rounded: 2 of 3 is 66.67 and gives 66. 7 of 3 would be
        // 233 and stops at 100. A target of 0 or NaN gives 0, so neither a division by zero nor a
        // NaN reaches the caller.
        const struct {
            double target, tally, percent;
        } percents[] = { { 3, 2, 66 }, { 3, 3, 100 }, { 3, 7, 100 }, { 0, 5, 0 }, { NAN, 2, 0 } };
        for (const auto& c : percents) {
            // Both fields are written directly on the record, so the percentage has to come from
            // their present values and not from one kept since the last tally call.
            game::set(t, b, "targetAmount", num(t, c.target));
            game::set(t, b, "tally", num(t, c.tally));
            EXPECT_EQ(askNumber(t, b, "getProgressPercent"), c.percent) << c.target << " " << c.tally;
        }
        // No target given: a badge that can never complete.
        const Atom untargeted = make(t, "ribbon", params(t));
        EXPECT_FALSE(holds(t, untargeted, "addToTally", { num(t, 100) }));
    }),
        "");
}

// A sticker's badge is found by the sticker's text, made apart from the
// catalogue's own; a text no badge has, or none, finds none; an object in
// the list that is no badge record is compared as script compares it.
TEST_F(BadgeTalliesTest, AStickersBadgeIsFoundByItsText)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        const Atom m = badges(t, user);
        const Atom stranger = game::construct(t, "Object");
        game::set(t, stranger, "stickerSKU", str(t, "notInTheCatalogue"));
        // The push goes into the manager's live list behind its 90 badges, so this object has
        // index 90, the answer the last case expects.
        listOf(game::get(t, m, "badges"))->push(stranger);
        // The match is exact: a capital letter or a trailing space is enough to miss, and a miss
        // is -1, never an index that could be mistaken for badge 0.
        const struct {
            Atom sku;
            double index;
        } cases[] = { { str(t, "turkeys"), 0 }, { str(t, "mangoby"), 44 }, { str(t, "samurais"), 89 },
            { str(t, "Turkeys"), -1 }, { str(t, "turkeys "), -1 }, { str(t, ""), -1 }, { kNullAtom, -1 },
            { str(t, "notInTheCatalogue"), 90 } };
        for (const auto& c : cases)
            EXPECT_EQ(askNumber(t, m, "getChallengeIndexForSticker", { c.sku }), c.index) << textOf(t, c.sku);
    }),
        "");
}

// Checks the catalogue's totals first, then a few entries by position. Positions matter because
// badge numbers and saved tallies are both indexes into this list, so an insertion or a swap would
// move a player's progress to another badge.
TEST_F(BadgeTalliesTest, CatalogueHoldsEveryBadgeAndSticker)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        const Atom m = badges(t, user);
        ArrayObject* all = listOf(game::get(t, m, "badges"));
        ArrayObject* stickers = listOf(game::get(t, m, "stickers"));
        // A failed ASSERT returns from the lambda, so the loops below do not read 90 entries from
        // a shorter list.
        ASSERT_EQ(all->getLength(), 90u);
        ASSERT_EQ(stickers->getLength(), 90u);
        int quests = 0, tallies = 0;
        std::set<std::string> kinds;
        for (uint32_t i = 0; i < 90; ++i) {
            const Atom b = all->getUintProperty(i);
            quests += game::get(t, b, "isQuest") == kTrueAtom;
            tallies += game::get(t, b, "showTally") == kTrueAtom;
            kinds.insert(textOf(t, game::get(t, b, "challengeType")));
            // Each badge's sticker is found once, and names it back.
            const Atom sku = game::get(t, b, "stickerSKU");
            // This also proves the skus distinct: two badges sharing one would both get the same
            // index back, and one of them would fail.
            EXPECT_EQ(askNumber(t, m, "getChallengeIndexForSticker", { sku }), i);
            EXPECT_NE(ask(t, m, "getStickerData", { sku }), kNullAtom);
        }
        EXPECT_EQ(quests, 41);
        EXPECT_EQ(tallies, 54);
        EXPECT_EQ(kinds.size(), 20u);
        const struct {
            uint32_t index;
            const char *title, *sticker;
            double target;
        } rows[]
            = { { 0, "Spring Has Sprung", "turkeys", 1 }, { 40, "The Gang's All Here", "zumpabartolo", 116 },
                  { 44, "Grand Prize Winner", "mangoby", 35 }, { 89, "Special Delivery", "samurais", 50 } };
        for (const auto& r : rows) {
            const Atom b = all->getUintProperty(r.index);
            EXPECT_EQ(textOf(t, game::get(t, b, "title")), r.title);
            EXPECT_EQ(textOf(t, game::get(t, b, "stickerSKU")), r.sticker);
            EXPECT_EQ(field(t, b, "targetAmount"), r.target);
        }
        EXPECT_EQ(cells(t, game::get(t, all->getUintProperty(40), "customers")), "all");
        EXPECT_EQ(textOf(t, game::get(t, all->getUintProperty(89), "tagName")), "diningroom");
        // The peanut counts as a mixable and as a shaker.
        EXPECT_EQ(
            cells(t, game::get(t, all->getUintProperty(56), "toppings")).find("peanuts") != std::string::npos,
            true);

        // Stickers have an order of their own: sticker 0 is egg, while badge 0 carries turkeys. An
        // index into one list must not be used on the other; the sku is the link.
        const Atom first = stickers->getUintProperty(0), last = stickers->getUintProperty(89);
        EXPECT_EQ(textOf(t, game::get(t, first, "sku")), "egg");
        EXPECT_EQ(field(t, first, "x"), -181);
        EXPECT_EQ(field(t, first, "y"), 24);
        EXPECT_EQ(textOf(t, game::get(t, last, "sku")), "shrooms");
        EXPECT_EQ(field(t, last, "x"), -226);
        EXPECT_EQ(field(t, last, "y"), -12);
        // 90 stickers at 10 to a page make 9 pages, numbered 0 to 8 below. Page 9 gives an empty
        // list and not null, so its length can still be read.
        EXPECT_EQ(askNumber(t, m, "getTotalStickerPages"), 9);
        // The drop-down's three-digit numbers, past the catalogue too.
        for (const auto& [index, shown] :
            { std::pair { 0.0, "001" }, { 4.0, "005" }, { 89.0, "090" }, { 99.0, "100" } })
            EXPECT_EQ(badgeparts::badgeNumber(index), shown) << index;
        for (int page = 0; page < 9; ++page)
            EXPECT_EQ(listOf(ask(t, m, "getStickersForPage", { num(t, page) }))->getLength(), 10u) << page;
        EXPECT_EQ(listOf(ask(t, m, "getStickersForPage", { num(t, 9) }))->getLength(), 0u);
        EXPECT_EQ(cells(t, ask(t, m, "getStickersForPage", { num(t, 3) })),
            "barryblue,blondie,derps,honeydew,jillberry,onion,zumpabartolo,pasta,radley,sizzlers");
        // NaN needs its own case because it is neither below 0 nor at least 90, so a range check
        // made of just those two comparisons would let it through.
        for (double outside : { -1.0, 90.0, double(NAN) })
            EXPECT_EQ(textOf(t, ask(t, m, "getStickerForChallenge", { num(t, outside) })), "");
        EXPECT_EQ(askNumber(t, m, "getStickerPage", { str(t, "nothing") }), 0);
        EXPECT_TRUE(atomIsNull(ask(t, m, "getStickerData", { str(t, "nothing") })));
        EXPECT_EQ(textOf(t, ask(t, m, "getChallengeTitle", { num(t, -1) })), "");
        EXPECT_EQ(textOf(t, ask(t, m, "getChallengeTitle", { num(t, 90) })), "");
    }),
        "");
}

// The steps run on one slot and build on each other: tallies and earned badges carry over, so
// moving or adding a serve or a purchase changes the numbers expected further down.
TEST_F(BadgeTalliesTest, HooksTallyAndEarnOnce)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        const Atom m = badges(t, user);
        traceLines().clear();
        const Atom none = array(t, {});
        // Of the three lists at the end of the call, the first holds the order's own toppings and
        // the second the extras, which is the one this helper fills.
        const auto serve = [&](const char* who, double w, double g, double b, double d, Atom extras) {
            ask(t, m, "recordServeOrder",
                { str(t, who), num(t, w), num(t, g), num(t, b), num(t, d), num(t, 0), none, extras, none });
        };
        serve("Hugo", 0, 0, 0, 0, array(t, { str(t, "pistachios") }));
        EXPECT_TRUE(holds(t, user, "hasBadge", { num(t, 70) }));
        EXPECT_TRUE(logged("EARN BADGE #70. ADD TO QUEUE!"));
        EXPECT_EQ(cells(t, game::get(t, m, "badgeQueue")), "70");
        // The trace is emptied so that the line from the first serve cannot satisfy or spoil the
        // next check. The second serve raises the tally to 2 but announces nothing, because the
        // badge is already held.
        traceLines().clear();
        serve("Hugo", 0, 0, 0, 0, array(t, { str(t, "pistachios") }));
        EXPECT_EQ(field(t, badge(t, user, 70), "tally"), 2);
        EXPECT_FALSE(logged("EARN BADGE"));
        // The order's own toppings are no extras.
        ask(t, m, "recordServeOrder",
            { str(t, "Mindy"), num(t, 0), num(t, 0), num(t, 0), num(t, 0), num(t, 0),
                array(t, { str(t, "minimallows") }), none, none });
        EXPECT_EQ(field(t, badge(t, user, 71), "tally"), 0);

        // One 99 among three scores of 100 keeps badge 27 at 0, yet the same serve counts for
        // badge 23.
        serve("Joy", 100, 100, 100, 99, none);
        EXPECT_EQ(field(t, badge(t, user, 27), "tally"), 0);
        EXPECT_EQ(field(t, badge(t, user, 23), "tally"), 1);

        // Piggy bank: a purchase starts it again, until it is earned.
        for (int day = 0; day < 3; ++day)
            ask(t, m, "recordTagged", { str(t, "piggybank"), num(t, 1) });
        // The purchase drops badge 30 from 3 to 0 and counts 1 towards badges 31 and 33. The seven
        // days that follow then end at 7, where without the restart they would end at 10. Once the
        // badge is earned, a further purchase leaves that 7 in place.
        ask(t, m, "recordPurchase", { str(t, "furni") });
        EXPECT_EQ(field(t, badge(t, user, 30), "tally"), 0);
        EXPECT_EQ(field(t, badge(t, user, 33), "tally"), 1);
        EXPECT_EQ(field(t, badge(t, user, 31), "tally"), 1);
        for (int day = 0; day < 7; ++day)
            ask(t, m, "recordTagged", { str(t, "piggybank"), num(t, 1) });
        EXPECT_TRUE(holds(t, user, "hasBadge", { num(t, 30) }));
        ask(t, m, "recordPurchase");
        EXPECT_EQ(field(t, badge(t, user, 30), "tally"), 7);

        // A prize count above 5 counts as 5, so the tally is 6 times 5 plus 4, or 34, and not the
        // plain sum of 38. The target is 35, so the surplus of the first entry cannot make up for
        // the 4 in the last.
        game::set(t, user, "minigamePrizes", numberArray(t, { 9, 5, 5, 5, 5, 5, 4 }));
        ask(t, m, "recordEarningPrize");
        EXPECT_EQ(field(t, badge(t, user, 44), "tally"), 34);
        EXPECT_FALSE(holds(t, user, "hasBadge", { num(t, 44) }));
        EXPECT_TRUE(holds(t, user, "hasBadge", { num(t, 43) }));

        EXPECT_FALSE(holds(t, m, "recordTagged", { str(t, "redpipes") }));
        // The same tag answers true once and false when repeated, so the result is news about this
        // call and not a lasting state.
        EXPECT_TRUE(holds(t, m, "recordTagged", { str(t, "coordinated") }));
        EXPECT_FALSE(holds(t, m, "recordTagged", { str(t, "coordinated") }));

        // A silent topping unlock earns without a drop-down.
        ArrayObject* owned = listOf(game::get(t, user, "toppingsUnlocked"));
        // Writing into the user's own list marks the toppings as owned without running a hook, so
        // badge 53 can only be earned by the call below.
        for (uint32_t i = 0; i < owned->getLength(); ++i)
            owned->setUintProperty(i, intToAtom(1));
        traceLines().clear();
        ask(t, m, "recordUnlockTopping", { kTrueAtom });
        EXPECT_TRUE(holds(t, user, "hasBadge", { num(t, 53) }));
        EXPECT_FALSE(logged("EARN BADGE #53"));

        const Atom coupon = badge(t, user, 86);
        // The tally is set on the record itself, past the hooks, so the text is made from the
        // tally and target as they stand: 7 of 10 gives (7/10).
        game::set(t, coupon, "tally", num(t, 7));
        EXPECT_EQ(textOf(t, ask(t, m, "getBadgeTallyString", { num(t, 86) })), "(7/10)");
        game::set(t, coupon, "tally", num(t, 10));
        EXPECT_EQ(textOf(t, ask(t, m, "getBadgeTallyString", { num(t, 86) })), "");
        // Despite its name this is a fraction from 0 to 1, unlike getProgressPercent with its 0 to
        // 100. Badge 70 has a tally of 2, past its target, and still gives 1.
        EXPECT_EQ(askNumber(t, m, "getBadgePercentCompletion", { num(t, 70) }), 1);
        EXPECT_EQ(askNumber(t, m, "getBadgePercentCompletion", { num(t, 16) }), 0);
    }),
        "");
}

// Covers the rank lock and the restoring of saved tallies, both through the manager and the new
// slot's user.
TEST_F(BadgeTalliesTest, MonthRequirementLocksUntilItsRank)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        const Atom m = badges(t, user);
        const Atom b = badge(t, user, 16);
        // The unlocking ranks do not rise with the month number. The three cases fit five ranks a
        // month counted from month 3 at rank 6: month 1 is ten months on, 6 plus 50, and month 2
        // follows at 61. The rank just below must still lock.
        const struct {
            double month, below, at;
        } cases[] = { { 3, 5, 6 }, { 2, 60, 61 }, { 1, 55, 56 } };
        for (const auto& c : cases) {
            // The requirement is written onto badge 16 for each case, so the result does not
            // depend on the month the catalogue gives it.
            game::set(t, b, "reqMonth", num(t, c.month));
            setNumber(t, user, "myRank", c.below);
            EXPECT_TRUE(holds(t, m, "shouldLockBadge", { num(t, 16) })) << c.month;
            setNumber(t, user, "myRank", c.at);
            EXPECT_FALSE(holds(t, m, "shouldLockBadge", { num(t, 16) })) << c.month;
        }
        // The saved tallies come back entry for entry; a short list leaves
        // the rest at 0.
        ask(t, m, "resetAllTallies");
        // Entries are turned into numbers as they are read: null becomes 0 and the text 2 becomes
        // the number 2. Only the first four results are compared.
        ask(t, m, "populateMedalProgress", { array(t, { num(t, 3), kNullAtom, str(t, "2") }) });
        EXPECT_EQ(cells(t, ask(t, m, "getMedalProgressArray")).substr(0, 8), "3,0,2,0,");
        // A saved list is read to the badges' count whatever length the
        // file gives it.
        ask(t, m, "resetAllTallies");
        const Atom sparse = array(t, { num(t, 4), num(t, 5) });
        // This is 2 to the 32nd less 1, with only two entries really present. A loop up to that
        // length would run over four billion times; the entries after the second are holes and
        // read back as 0.
        game::set(t, sparse, "length", num(t, 4294967295.0));
        ask(t, m, "populateMedalProgress", { sparse });
        EXPECT_EQ(cells(t, ask(t, m, "getMedalProgressArray")).substr(0, 6), "4,5,0,");
    }),
        "");
}

} // namespace tvmplus::progresstest::tallies
