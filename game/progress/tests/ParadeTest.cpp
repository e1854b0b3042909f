// game/progress/tests/ParadeTest.cpp: the parade in the game's movie over
// a new slot: its groups (what nobody would fill dropped, the award sets of
// five, a named customer kept out of them), a run from the start button to
// its end with a walking group last, and the street flattened into two
// bitmaps; the closing scene's parade starting at once.
#include "game/progress/tests/ParadeFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus::progresstest::parade {

class ParadeTest : public ParadeFixture {
protected:
    ParadeTest()
        : ParadeFixture(GameStart::kOncePerSuite)
    {
    }
};

TEST_F(ParadeTest, GroupsDropWhatNobodyFillsAndCutTheAwardsIntoSets)
{
    ASSERT_EQ(inMovie([&] {
        start();
        Atom screen = open(true);
        EXPECT_EQ(textOf(get(screen, "paradeOrder")), "verovev,dollopia");
        EXPECT_EQ(numberOf(user(), "seenFloatsInParade"), 0);
        call(screen, "destroy");

        const std::vector<double> gold = twelveGoldAndACloser();
        gametest::tracedLines().clear();
        screen = open(true);
        EXPECT_TRUE(logged("Award Level 3: 3 sets."));
        EXPECT_EQ(textOf(get(screen, "paradeOrder")), "verovev,dollopia,closer,gold");
        const Atom sets = get(screen, "goldCustomerIDs");
        ASSERT_EQ(numberOf(sets, "length"), 3);
        EXPECT_EQ(numberOf(cell(sets, 0), "length"), 5);
        EXPECT_EQ(numberOf(cell(sets, 1), "length"), 5);
        EXPECT_EQ(numberOf(cell(sets, 2), "length"), 2);
        EXPECT_EQ(numberOf(cell(sets, 0), "0"), gold[0]);
        EXPECT_EQ(numberOf(cell(sets, 2), "1"), gold[11]);
        // The gold closer walks with the closers alone.
        EXPECT_EQ(textOf(get(screen, "closerCustomerIDs")), std::to_string(int(indexOf("Verudu"))));
        EXPECT_EQ(call(screen, "alreadyInGroup", { num(indexOf("Verudu")) }), kTrueAtom);
        EXPECT_EQ(call(screen, "alreadyInGroup", { num(indexOf("Verovev")) }), kTrueAtom);
        call(screen, "destroy");
    }),
        "");
}

TEST_F(ParadeTest, ARunReleasesEachGroupInTurnAndEndsWithTheStreetEmpty)
{
    ASSERT_EQ(inMovie([&] {
        start();
        twelveGoldAndACloser();
        const Atom screen = open(true);
        call(screen, "addToContainer", { num(0) });
        const Atom parts = get(screen, "movingParts");
        call(screen, "updateScreen");
        EXPECT_EQ(numberOf(parts, "length"), 0); // nothing moves before the start
        call(get(get(screen, "clip"), "start_btn"), "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") }) });
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        EXPECT_TRUE(called("sound.switchMusic title"));
        EXPECT_EQ(get(get(get(screen, "clip"), "start_btn"), "visible"), kFalseAtom);
        ASSERT_EQ(numberOf(parts, "length"), 1);
        const Atom verovev = cell(parts, 0);
        // The own float once Verovev passes 320, with the chef alone.
        while (numberOf(parts, "length") == 1)
            call(screen, "updateScreen");
        EXPECT_GT(numberOf(verovev, "x"), 320);
        EXPECT_LE(numberOf(verovev, "x"), 322);
        EXPECT_EQ(textOf(cell(get(screen, "movingPartsType"), 1)), "carmain");
        EXPECT_EQ(numberOf(get(screen, "workers"), "length"), 1);
        // Then the closers, and the three gold sets one after another.
        std::vector<double> whichOrders, setsShown;
        gametest::tracedLines().clear();
        for (int frame = 0; frame < 6000 && !logged("Parade: Finished with parade lineup."); ++frame) {
            const double before = numberOf(screen, "goldSetsShown");
            call(screen, "updateScreen");
            if (numberOf(screen, "goldSetsShown") != before)
                setsShown.push_back(numberOf(screen, "goldSetsShown"));
        }
        EXPECT_TRUE(logged("Parade: Finished with parade lineup."));
        // Each gold set once, then the count back to the first for a rerun.
        EXPECT_EQ(setsShown, std::vector<double>({ 1, 2, 3, 0 }));
        // Ready to run again: the button, the sets from their first, the
        // street and the figures gone, the music back.
        EXPECT_EQ(numberOf(screen, "whichOrder"), -1);
        EXPECT_EQ(numberOf(screen, "goldSetsShown"), 0);
        EXPECT_EQ(numberOf(get(screen, "workers"), "length"), 0);
        EXPECT_EQ(numberOf(get(screen, "movingParts"), "length"), 0);
        EXPECT_EQ(get(get(get(screen, "clip"), "start_btn"), "visible"), kTrueAtom);
        EXPECT_EQ(get(screen, "didSwitchMusic"), kFalseAtom);
        EXPECT_EQ(get(user(), "didShowParade"), kFalseAtom);
        call(screen, "destroy");
        EXPECT_TRUE(atomIsNull(get(screen, "clip")));
    }),
        "");
}

TEST_F(ParadeTest, TheStreetIsFlattenedAndTheClosingScenesParadeStartsAtOnce)
{
    ASSERT_EQ(inMovie([&] {
        start();
        // The closing scene's callback: here one that empties the tallies.
        const Atom badges = get(module(), "challengeManager");
        const auto finished = [&] { return numberOf(get(get(badges, "badges"), "30"), "tally") == 0; };
        put(get(get(badges, "badges"), "30"), "tally", num(6));
        const Atom screen = open(false, get(badges, "resetAllTallies"));
        const double left = numberOf(module(), "OFFSCREEN_LEFT");
        const double right = numberOf(module(), "OFFSCREEN_RIGHT");
        for (const char* layer : { "backdrop", "foreground" }) {
            const Atom shown = get(screen, (std::string(layer) + "Bitmap").c_str());
            const Atom pixels = get(screen, (std::string(layer) + "BMP").c_str());
            EXPECT_EQ(numberOf(pixels, "width"), std::ceil((right - left) * 1.6)) << layer;
            EXPECT_EQ(numberOf(pixels, "height"), 512) << layer;
            EXPECT_EQ(numberOf(shown, "scaleX"), 0.625) << layer;
            EXPECT_EQ(numberOf(shown, "x"), left) << layer;
        }
        EXPECT_TRUE(atomIsNull(get(get(get(screen, "clip"), "bg"), "parent")));
        // Started in the constructor, without the click.
        EXPECT_EQ(get(screen, "didStart"), kTrueAtom);
        EXPECT_FALSE(called("sound.playSound buttonclick.wav"));
        EXPECT_EQ(get(user(), "didShowParade"), kTrueAtom);
        // Verovev and the own float, the float last: the function once.
        for (int i = 0; i < 3000 && !finished(); ++i)
            call(screen, "updateScreen");
        EXPECT_TRUE(finished());
        EXPECT_TRUE(logged("Parade: Run outro complete function."));
        EXPECT_EQ(get(screen, "didStart"), kFalseAtom);
        // The host closing: the music is the host's.
        call(screen, "isClosingContainerScreen");
        m_calls.clear();
        call(screen, "destroy");
        EXPECT_FALSE(called("sound.switchMusic none"));
        EXPECT_TRUE(atomIsNull(get(screen, "backdropBMP")));
    }),
        "");
}

} // namespace tvmplus::progresstest::parade
