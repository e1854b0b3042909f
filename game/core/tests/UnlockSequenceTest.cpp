// game/core/tests/UnlockSequenceTest.cpp: the announcements before a day,
// played in the game's movie over a new save slot: the hiring day without a
// waiter, the lineups that the day number, a new month and new toppings
// make, a day with nothing to announce, and a tap that cuts an item short.
#include "game/core/tests/DayEndFixture.h"

#include <string>

namespace unlocktest {
namespace {

using namespace tvmplus;

class UnlockSequenceTest : public tvmplus::gametest::DayEndFixture {
protected:
    Atom unlocks() { return get(module(), "unlockScreen"); }
    Atom user() { return get(module(), "userData"); }
    std::string lineup() { return textOf(call(get(unlocks(), "lineupTypes"), "join", { text(",") })); }
    std::string details() { return textOf(call(get(unlocks(), "lineupDetails"), "join", { text(",") })); }
    std::string currentKind()
    {
        return textOf(get(get(unlocks(), "lineupTypes"),
            std::to_string(int(numberOf(unlocks(), "currentLineupIndex"))).c_str()));
    }
    // A new slot on a day of its own, the day's lineup opening with a
    // customer of the roster, no new customer to show.
    void dayOf(double day)
    {
        newSlot();
        standSound();
        put(user(), "currentDay", num(day));
        // A waiter is hired unless a test says otherwise.
        put(user(), "didCreateWaiter", kTrueAtom);
        const Atom customers
            = recorder("customers", { "startSpawningCustomers", "updateManager", "setupLineup" });
        const Atom lineup = game::construct(m_t, "Array");
        call(lineup, "push", { num(5) });
        put(customers, "customerLineup", lineup);
        put(customers, "showNewCustomer", kFalseAtom);
        gamelib::GameModuleSlotsAccess<>(moduleClip()).setCustomerManager(game::objectOf(customers));
        // Nothing new to reveal unless a test says so.
        call(call(user(), "getAllToppingsToReveal"), "forEach",
            { function([this](const std::vector<Atom>& args) {
                call(user(), "rememberRevealedTopping", { args[0] });
                return kUndefinedAtom;
            }) });
    }
    // Plays the lineup to its end (or the limit of frames).
    void playThrough(int limit)
    {
        for (int i = 0; i < limit && !atomIsNull(unlocksOrNull()); ++i)
            frame([] {});
    }
    Atom unlocksOrNull()
    {
        Atom screen = kNullAtom;
        EXPECT_EQ(inMovie([&] { screen = unlocks(); }), "");
        return screen;
    }
};

TEST_F(UnlockSequenceTest, TheHiringDayWithoutAWaiterHiresFirst)
{
    ASSERT_EQ(inMovie([&] {
        dayOf(5);
        put(user(), "didCreateWaiter", kFalseAtom);
        // The hiring screen is its own folder's; its stand-in holds the
        // module's field, so that showing it makes no other.
        gamelib::GameModuleSlotsAccess<>(moduleClip())
            .setHireWaiterScreen(game::objectOf(recorder("hiring", { "destroy" })));
        call(module(), "showUnlockScreen");
        EXPECT_EQ(lineup(), "");
        EXPECT_EQ(get(unlocks(), "shouldShowNewHire"), kTrueAtom);
        // The screen with bars (694 units wide and its outline), not the
        // black frame (900).
        EXPECT_NEAR(numberOf(get(unlocks(), "clip"), "width"), 695, 2);
    }),
        "");
    frame([&] {
        EXPECT_TRUE(atomIsNull(unlocks()));
        EXPECT_TRUE(logged("Show the NEW HIRE screen before doing anything!"));
        // The waiter is hired: the hiring screen shows the sequence again.
        put(user(), "didCreateWaiter", kTrueAtom);
        put(user(), "waiterName", text("Bob"));
        call(module(), "showUnlockScreen", { kTrueAtom });
        EXPECT_EQ(lineup(), "fadein,hire,fadeout");
        EXPECT_EQ(details(), ",Bob,");
    });
    // After the fade the hire item shows the waiter's name.
    for (int i = 0; i < 10; ++i)
        frame([] {});
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(currentKind(), "hire");
        EXPECT_EQ(
            textOf(get(get(get(get(unlocks(), "subclip"), "circleMC"), "customername"), "text")), "Bob");
        EXPECT_EQ(textOf(get(get(unlocks(), "worker"), "lastAnimation")), "levelup");
        EXPECT_TRUE(called("sound.playMusicClip customer_overjoyed.wav"));
    }),
        "");
}

TEST_F(UnlockSequenceTest, TheDayAndTheMonthMakeTheLineup)
{
    ASSERT_EQ(inMovie([&] {
        const double perMonth = 5;
        const struct {
            double day, rank, lastSeen;
            const char* lineup;
            const char* details;
        } cases[] = {
            { 7, 1, 2, "fadein,payday,fadeout", ",," }, // a payday; February's first year brings nothing
            { 8, perMonth + 1, 2, "fadein,season,holiday,fadeout", ",spring,3," }, // into March
            { 9, perMonth * 2 + 1, 3, "fadein,holiday,fadeout", ",4," }, // into April
            { 9, perMonth * 2 + 1, 4, "", "" }, // April seen: nothing
        };
        dayOf(1);
        for (const auto& each : cases) {
            SCOPED_TRACE(each.lineup);
            put(user(), "currentDay", num(each.day));
            put(user(), "myRank", num(each.rank));
            put(user(), "lastMonthSeen", num(each.lastSeen));
            gametest::tracedLines().clear();
            call(module(), "showUnlockScreen");
            EXPECT_EQ(lineup(), each.lineup);
            EXPECT_EQ(details(), each.details);
            EXPECT_TRUE(logged(std::string("Unlocks: ") + each.lineup));
            call(module(), "removeUnlockScreen");
        }
        // The month shown is remembered.
        EXPECT_EQ(numberOf(user(), "lastMonthSeen"), 4);
    }),
        "");
}

TEST_F(UnlockSequenceTest, PaydayPaysTheWageIntoTheTipsWhenItsItemStarts)
{
    double before = 0, wage = 0;
    ASSERT_EQ(inMovie([&] {
        dayOf(14);
        before = numberOf(user(), "totalTips");
        wage = m_t->core()->atomToNumber(call(user(), "getWeeklyWage"));
        call(module(), "showUnlockScreen");
        EXPECT_EQ(lineup(), "fadein,payday,fadeout");
        EXPECT_EQ(numberOf(user(), "totalTips"), before);
    }),
        "");
    for (int i = 0; i < 10; ++i)
        frame([] {});
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(currentKind(), "payday");
        EXPECT_EQ(numberOf(user(), "totalTips"), before + wage);
        EXPECT_EQ(
            textOf(get(get(get(get(get(unlocks(), "subclip"), "starburst"), "burst"), "money"), "text")),
            textOf(call(user(), "getWeeklyWage", { kTrueAtom })));
    }),
        "");
    // The coins burst on the payday clip's frame 40; a tap at 50 of 100
    // cuts it to 94, one at 95 does nothing.
    bool burst = false, onPayday = true;
    for (int i = 0; i < 120 && onPayday; ++i) {
        m_calls.clear();
        frame([&] {
            onPayday = currentKind() == "payday";
            if (!onPayday)
                return;
            const Atom item = get(unlocks(), "subclip");
            const double at = numberOf(item, "currentFrame");
            if (at == 40)
                burst = called("sound.playSound multicoin.wav")
                    && numberOf(get(item, "starburst"), "currentFrame") == 2;
            if (at == 50) {
                call(unlocks(), "clickScreen", { kNullAtom });
                EXPECT_EQ(numberOf(item, "currentFrame"), 94);
            } else if (at == 95) {
                call(unlocks(), "clickScreen", { kNullAtom });
                EXPECT_EQ(numberOf(item, "currentFrame"), 95);
            }
        });
    }
    EXPECT_FALSE(onPayday);
    EXPECT_TRUE(burst);
}

TEST_F(UnlockSequenceTest, EachNewToppingIsAnnouncedOnce)
{
    std::vector<std::string> keys;
    ASSERT_EQ(inMovie([&] {
        dayOf(2);
        // Two toppings unlocked and not yet revealed.
        const Atom indexes = get(user(), "toppingIndexes");
        const Atom unlocked = get(user(), "toppingsUnlocked");
        const Atom revealed = get(user(), "toppingsRevealed");
        int found = 0;
        for (int i = 0; i < int(numberOf(indexes, "length")) && found < 2; ++i) {
            const std::string cell = std::to_string(i);
            if (numberOf(unlocked, cell.c_str()) == 1)
                continue;
            put(unlocked, cell.c_str(), num(1));
            put(revealed, cell.c_str(), num(0));
            keys.push_back(textOf(get(indexes, cell.c_str())));
            ++found;
        }
        ASSERT_EQ(keys.size(), 2u);
        call(module(), "showUnlockScreen");
        EXPECT_EQ(lineup(), "fadein,topping,topping,fadeout");
        EXPECT_EQ(details(), "," + keys[0] + "," + keys[1] + ",");
    }),
        "");
    std::vector<std::string> shown;
    for (int i = 0; i < 300 && !atomIsNull(unlocksOrNull()); ++i)
        frame([&] {
            if (atomIsNull(unlocks()) || currentKind() != "topping"
                || atomIsNull(get(unlocks(), "toppingClip")))
                return;
            const std::string label = textOf(get(get(unlocks(), "toppingClip"), "currentLabel"));
            if (shown.empty() || shown.back() != label)
                shown.push_back(label);
        });
    EXPECT_EQ(shown, keys);
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(numberOf(call(user(), "getAllToppingsToReveal"), "length"), 0);
        // The last item leads to the day-start scene.
        EXPECT_FALSE(atomIsNull(get(module(), "startDayScreen")));
    }),
        "");
}

TEST_F(UnlockSequenceTest, NothingToAnnounceShowsABlackFrameThenTheDay)
{
    ASSERT_EQ(inMovie([&] {
        dayOf(2);
        call(module(), "showUnlockScreen");
        EXPECT_EQ(lineup(), "");
        const Atom clip = get(unlocks(), "clip");
        EXPECT_EQ(numberOf(clip, "width"), 900);
        EXPECT_EQ(numberOf(clip, "numChildren"), 0);
    }),
        "");
    frame([&] {
        EXPECT_TRUE(atomIsNull(unlocks()));
        EXPECT_TRUE(logged("No unlocks."));
        EXPECT_FALSE(atomIsNull(get(module(), "startDayScreen")));
    });
}

} // namespace
} // namespace unlocktest
