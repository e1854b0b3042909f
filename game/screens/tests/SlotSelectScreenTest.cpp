// game/screens/tests/SlotSelectScreenTest.cpp: the save-slot screen as Play
// opens it: each slot's summary or "Empty Slot", deleting after the
// confirmation, the layout for a middle width, and the closing hand-over
// once the tray's hide animation ends.
#include "game/screens/tests/ScreensFixture.h"

#include <string>

namespace tvmplus::gametest {

namespace {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

class SlotSelectScreenTest : public ScreensTest {
protected:
    Atom screen() { return get(m_t, module(), "slotSelectScreen"); }
    Atom clip() { return get(m_t, screen(), "clip"); }
    Atom slot(int i)
    {
        return get(m_t, get(m_t, get(m_t, clip(), "slots"), "slot" + std::to_string(i)), "inside");
    }
    Atom user() { return get(m_t, module(), "userData"); }
    bool visible(Atom clip) { return get(m_t, clip, "visible") == kTrueAtom; }
    void press(Atom button)
    {
        call(m_t, button, "dispatchEvent",
            { construct(m_t, "vexa.events.MouseEvent", { textAtom(m_t, "mouseDown") }) });
    }
    // Slot 2 saved with a score of 12345 and 1205 cents of tips.
    void saveSlotTwo()
    {
        set(m_t, user(), "whichSlot", number(m_t, 2));
        set(m_t, user(), "myName", textAtom(m_t, "Ada"));
        set(m_t, user(), "myRank", number(m_t, 9));
        set(m_t, user(), "totalScore", number(m_t, 12345));
        set(m_t, user(), "totalTips", number(m_t, 1205));
        call(m_t, user(), "saveData");
    }
    void open()
    {
        call(m_t, module(), "showSlotSelectScreen");
        call(m_t, module(), "removeSplashScreen");
    }
};

TEST_F(SlotSelectScreenTest, EmptySlotsOfferOnlyNewAndASavedOneItsSummary)
{
    EXPECT_EQ(inMovie([&] {
        open();
        ASSERT_FALSE(atomIsNullOrUndefined(screen()));
        for (int i = 1; i <= 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(txt(get(m_t, slot(i), "name_txt"), "text"), "Empty Slot");
            EXPECT_TRUE(visible(get(m_t, slot(i), "new_btn")));
            EXPECT_FALSE(visible(get(m_t, slot(i), "select_btn")));
            EXPECT_FALSE(visible(get(m_t, slot(i), "delete_btn")));
            EXPECT_FALSE(visible(get(m_t, slot(i), "confirmMC")));
        }
        EXPECT_EQ(txt(get(m_t, clip(), "slots"), "currentLabel"), "show");
        saveSlotTwo();
        call(m_t, screen(), "showSlots");
        const Atom summary = get(m_t, slot(2), "textclip");
        EXPECT_EQ(txt(get(m_t, slot(2), "name_txt"), "text"), "Ada");
        EXPECT_EQ(txt(get(m_t, summary, "points_txt"), "text"), "12,345");
        EXPECT_EQ(txt(get(m_t, summary, "tips_txt"), "text"), "$12.05");
        EXPECT_EQ(txt(get(m_t, summary, "rank_txt"), "text"), "9");
        EXPECT_TRUE(visible(summary));
        EXPECT_FALSE(visible(get(m_t, slot(2), "new_btn")));
        EXPECT_TRUE(visible(get(m_t, slot(2), "select_btn")));
        EXPECT_TRUE(visible(get(m_t, slot(2), "delete_btn")));
    }),
        "");
}

// Delete opens the slot's confirmation; No closes every open one; Yes
// erases the slot, which reads "Empty Slot" again.
TEST_F(SlotSelectScreenTest, DeleteAsksFirstAndYesEmptiesTheSlot)
{
    EXPECT_EQ(inMovie([&] {
        saveSlotTwo();
        open();
        press(get(m_t, slot(2), "delete_btn"));
        EXPECT_TRUE(visible(get(m_t, slot(2), "confirmMC")));
        press(get(m_t, get(m_t, slot(2), "confirmMC"), "no_btn"));
        EXPECT_FALSE(visible(get(m_t, slot(2), "confirmMC")));
        EXPECT_EQ(txt(get(m_t, slot(2), "name_txt"), "text"), "Ada");
        press(get(m_t, slot(2), "delete_btn"));
        press(get(m_t, get(m_t, slot(2), "confirmMC"), "yes_btn"));
        EXPECT_FALSE(visible(get(m_t, slot(2), "confirmMC")));
        EXPECT_EQ(txt(get(m_t, slot(2), "name_txt"), "text"), "Empty Slot");
        EXPECT_TRUE(atomIsNull(call(m_t, user(), "loadLabelsForSlot", { number(m_t, 2) })));
        // A press that is no slot's button is logged and changes nothing.
        tracedLines().clear();
        press(get(m_t, clip(), "waiting"));
        call(m_t, screen(), "clickDeleteYes",
            { construct(m_t, "vexa.events.MouseEvent", { textAtom(m_t, "mouseDown") }) });
        EXPECT_TRUE(logged("Unknown slot to delete: "));
        call(m_t, screen(), "clickNewSlot", { kNullAtom });
        EXPECT_TRUE(logged("UNKNOWN SLOT"));
    }),
        "");
}

TEST_F(SlotSelectScreenTest, AMiddleWidthShiftsTheOuterSlotsAndTheButtons)
{
    EXPECT_EQ(inMovie([&] {
        set(m_t, module(), "OFFSCREEN_LEFT", number(m_t, 0));
        set(m_t, module(), "OFFSCREEN_RIGHT", number(m_t, 524));
        open();
        EXPECT_EQ(num(get(m_t, clip(), "mute_btn"), "x"), 474);
        EXPECT_EQ(num(get(m_t, clip(), "back_btn"), "x"), 24);
        EXPECT_EQ(num(slot(1), "x"), -10);
        EXPECT_EQ(num(slot(3), "x"), 10);
    }),
        "");
}

// Back returns to the title; the slot screen is gone.
TEST_F(SlotSelectScreenTest, BackReturnsToTheTitle)
{
    EXPECT_EQ(inMovie([&] {
        open();
        const Atom art = clip();
        press(get(m_t, clip(), "back_btn"));
        EXPECT_TRUE(atomIsNullOrUndefined(screen()));
        EXPECT_FALSE(atomIsNullOrUndefined(get(m_t, module(), "splashScreen")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, art, "parent")));
    }),
        "");
}

// Play on the title opens the slots and forgets the title.
TEST_F(SlotSelectScreenTest, PlayOnTheTitleOpensTheSlots)
{
    EXPECT_EQ(inMovie([&] {
        const Atom title = get(m_t, module(), "splashScreen");
        press(get(m_t, get(m_t, title, "clip"), "play_btn"));
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, module(), "splashScreen")));
        EXPECT_FALSE(atomIsNullOrUndefined(screen()));
    }),
        "");
}

// The slots slide in with their sound; Yes on a delete drops a topping.
TEST_F(SlotSelectScreenTest, TheTraySlidesInAndADeleteDropsATopping)
{
    EXPECT_EQ(inMovie([&] {
        saveSlotTwo();
        open();
        EXPECT_TRUE(playsTone(500, 200)); // trayslide.wav
        EXPECT_FALSE(playsTone(900, 100));
        press(get(m_t, slot(2), "delete_btn"));
        press(get(m_t, get(m_t, slot(2), "confirmMC"), "yes_btn"));
        EXPECT_TRUE(playsTone(900, 100)); // droptopping.wav
    }),
        "");
}

// New on slot 2, then the premade male: the slot is written with his name
// and character, and once the choice's tray has hidden the intro of day 1
// takes over from the slot screen.
TEST_F(SlotSelectScreenTest, NewWithThePremadeMaleWritesTheSlotAndOpensTheIntro)
{
    EXPECT_EQ(inMovie([&] {
        open();
        press(get(m_t, slot(2), "new_btn"));
        EXPECT_EQ(txt(screen(), "currentMode"), "character");
        EXPECT_EQ(num(screen(), "selectedSlot"), 2);
        press(get(m_t, get(m_t, get(m_t, clip(), "characters"), "slot1"), "inside"));
        const Atom labels = call(m_t, user(), "loadLabelsForSlot", { number(m_t, 2) });
        ASSERT_FALSE(atomIsNullOrUndefined(labels));
        EXPECT_EQ(txt(labels, "name"), "Vidur Vediru");
        EXPECT_EQ(txt(user(), "whichCharacter"), "zorev");
        EXPECT_EQ(num(user(), "currentDay"), 1);
    }),
        "");
    EXPECT_GT(runUntil([&] { return atomIsNullOrUndefined(screen()); }, 30), 0);
    EXPECT_EQ(inMovie([&] { EXPECT_FALSE(atomIsNullOrUndefined(get(m_t, module(), "introScreen"))); }), "");
}

// Custom writes no slot: the worker is made in the editor first.
TEST_F(SlotSelectScreenTest, CustomWritesNothingAndOpensTheEditor)
{
    EXPECT_EQ(inMovie([&] {
        open();
        press(get(m_t, slot(2), "new_btn"));
        press(get(m_t, get(m_t, get(m_t, clip(), "characters"), "slot3"), "inside"));
        EXPECT_EQ(txt(screen(), "selectedCharacter"), "custom");
        EXPECT_TRUE(atomIsNull(call(m_t, user(), "loadLabelsForSlot", { number(m_t, 2) })));
    }),
        "");
    // The tray's hide animation, then the hand-over.
    runFrames(5);
    const std::string error = inMovie([&] { call(m_t, screen(), "closeSlotSelectScreen", { kNullAtom }); });
    // The editor is the workers folder's: it opens, or its constructor is
    // the one that answers that it is not written yet.
    bool opened = false;
    inMovie([&] { opened = !atomIsNullOrUndefined(get(m_t, module(), "newCustomWorkerScreen")); });
    EXPECT_TRUE(opened || error.find("NewCustomWorkerScreen") != std::string::npos) << error;
    EXPECT_EQ(inMovie([&] {
        EXPECT_TRUE(atomIsNull(call(m_t, user(), "loadLabelsForSlot", { number(m_t, 2) })));
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, module(), "introScreen")));
    }),
        "");
}

} // namespace

} // namespace tvmplus::gametest
