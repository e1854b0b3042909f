// game/progress/tests/BadgeDayTest.cpp: a badge earned at a day's end as
// the game plays it: a slot saved with Piggy Bank one day short is loaded,
// its day ends without a purchase, the badge is announced by the drop-down,
// the day's save holds it, and the between-days album shows it.
#include "game/core/tests/DayEndFixture.h"

#include <string>

namespace tvmplus::progresstest::badgeday {

class BadgeDayTest : public tvmplus::gametest::DayEndFixture {
protected:
    Atom user() { return get(module(), "userData"); }
    Atom badges() { return get(module(), "challengeManager"); }
    Atom cell(Atom list, int i) { return game::objectOf(list)->getUintProperty(uint32_t(i)); }
    Atom child(Atom clip, const char* name) { return get(clip, name); }
    void press(Atom target)
    {
        call(target, "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") }) });
    }
};

TEST_F(BadgeDayTest, PiggyBankIsEarnedAtTheDaysEndAnnouncedSavedAndStuck)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        // The slot as saved six days without a purchase, read back.
        put(cell(get(badges(), "badges"), 30), "tally", num(6));
        call(user(), "saveData", { kFalseAtom });
        call(badges(), "resetAllTallies");
        call(user(), "loadData", { num(1) });
        EXPECT_EQ(numberOf(cell(get(badges(), "badges"), 30), "tally"), 6);
        for (int i = 0; i < 2; ++i)
            call(user(), "addToDailyScore", { num(90), num(80), num(70), num(60), num(100), num(150) });
        put(user(), "todayCustomers", num(2));
        gametest::tracedLines().clear();
        call(module(), "showEndOfDayScreen");
        EXPECT_TRUE(logged("EARN BADGE #30. ADD TO QUEUE!"));
        EXPECT_EQ(call(user(), "hasBadge", { num(30) }), kTrueAtom);
        // The banner: the badge's number, its task and its sticker.
        const Atom banner = get(badges(), "badgeDropdown");
        ASSERT_FALSE(atomIsNull(banner));
        EXPECT_EQ(call(get(module(), "badgeOverlay"), "contains", { banner }), kTrueAtom);
        const Atom face = get(banner, "panel");
        EXPECT_EQ(textOf(get(get(face, "title_txt"), "text")), "031");
        EXPECT_EQ(textOf(get(get(face, "description_txt"), "text")),
            "Don't spend any money in the Shop for 7 days");
        const Atom sticker = get(badges(), "badgeDropdownSticker");
        ASSERT_FALSE(atomIsNull(sticker));
        EXPECT_EQ(get(sticker, "parent"), face);
        EXPECT_EQ(numberOf(sticker, "scaleX"), 0.6);
        EXPECT_TRUE(called("sound.playSound getstar.wav"));
        EXPECT_EQ(numberOf(banner, "y"), -54);
    }),
        "");
    // The banner slides down in its own frames, rests and leaves.
    for (int i = 0; i < 20; ++i)
        m_session.runFrame();
    ASSERT_EQ(inMovie([&] {
        const Atom banner = get(badges(), "badgeDropdown");
        ASSERT_FALSE(atomIsNull(banner));
        EXPECT_EQ(numberOf(banner, "y"), 0);
        EXPECT_TRUE(paintedAsWhole());
    }),
        "");
    for (int i = 0; i < 140; ++i)
        m_session.runFrame();
    ASSERT_EQ(inMovie([&] {
        EXPECT_TRUE(atomIsNull(get(badges(), "badgeDropdown")));
        EXPECT_EQ(numberOf(get(badges(), "badgeQueue"), "length"), 0);
        // The day's save holds the badge and its tally.
        const Atom again = game::construct(m_t, "verodIred.data.UserData", { module() });
        call(again, "loadData", { num(1) });
        EXPECT_EQ(m_t->core()->atomToNumber(cell(get(again, "medalsEarned"), 30)), 1);
        EXPECT_EQ(m_t->core()->atomToNumber(cell(get(again, "medalProgress"), 30)), 7);
    }),
        "");
    // Between days, the album counts it and sorting by earned puts it first.
    ASSERT_EQ(inMovie([&] {
        call(module(), "showStartDayPanel");
        const Atom panel = get(module(), "startDayPanel");
        call(panel, "setSection", { text("stickers"), num(0) });
        const Atom screen = get(panel, "stickers");
        ASSERT_FALSE(atomIsNull(screen));
        const Atom clip = get(screen, "clip");
        EXPECT_EQ(textOf(get(child(clip, "tally_txt"), "text")), "1/90");
        EXPECT_EQ(textOf(get(child(clip, "percent_txt"), "text")), "1%");
        press(child(clip, "sort_btn"));
        press(get(child(clip, "sortbox"), "earned_btn"));
        EXPECT_EQ(textOf(get(child(clip, "sort_txt"), "text")), "SORT: EARNED");
        const Atom first = cell(get(get(screen, "scrollingPanels"), "thumbs"), 0);
        EXPECT_EQ(textOf(get(get(get(first, "clip"), "title_txt"), "text")), "031  Piggy Bank");
        const Atom page = get(screen, "stickerPage");
        EXPECT_EQ(numberOf(page, "pageNumber"), 2);
        Atom piggy = kNullAtom;
        const Atom stickers = get(page, "stickers");
        for (int i = 0; i < numberOf(stickers, "length"); ++i)
            if (textOf(get(cell(stickers, i), "sku")) == "discoplumm")
                piggy = cell(stickers, i);
        ASSERT_FALSE(atomIsNull(piggy));
        EXPECT_EQ(numberOf(piggy, "currentFrame"), 1);
        EXPECT_EQ(numberOf(get(piggy, "lines"), "alpha"), 1);
    }),
        "");
    for (int i = 0; i < 12; ++i)
        m_session.runFrame();
    ASSERT_EQ(inMovie([&] { EXPECT_TRUE(paintedAsWhole()); }), "");
}

TEST_F(BadgeDayTest, BannersQueueAndLeaveOneAtATime)
{
    Atom banner = kNullAtom;
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            m_session.runFrame();
    };
    const auto title
        = [&] { return textOf(get(get(get(get(badges(), "badgeDropdown"), "panel"), "title_txt"), "text")); };
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        // Two badges of one order: both queued, in order.
        call(badges(), "showEarningBadge", { num(4) });
        call(badges(), "showEarningBadge", { num(9) });
        EXPECT_EQ(numberOf(get(badges(), "badgeQueue"), "length"), 2);
        EXPECT_EQ(title(), "005");
        banner = get(badges(), "badgeDropdown");
    }),
        "");
    frames(30);
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(numberOf(banner, "y"), 0);
        // A press while it rests: it leaves from the next frame.
        press(banner);
        EXPECT_EQ(numberOf(badges(), "dropdownOnScreenTimer"), 119);
    }),
        "");
    frames(2);
    ASSERT_EQ(inMovie([&] { EXPECT_LT(numberOf(banner, "y"), 0); }), "");
    frames(20);
    ASSERT_EQ(inMovie([&] {
        // The second started as the first was removed.
        EXPECT_TRUE(atomIsNull(get(banner, "parent")));
        EXPECT_EQ(title(), "010");
        EXPECT_EQ(numberOf(get(badges(), "badgeQueue"), "length"), 1);
        // A special with no recipe still runs its course, logged.
        gametest::tracedLines().clear();
        call(badges(), "showSpecialProgress", { num(999) });
        EXPECT_TRUE(logged("SHOW PROGRESS ON TODAY'S SPECIAL"));
        EXPECT_EQ(textOf(get(badges(), "badgeQueueType")), "badge,special");
    }),
        "");
    frames(320);
    ASSERT_EQ(inMovie([&] {
        EXPECT_TRUE(logged("Error with special dropdown."));
        EXPECT_TRUE(atomIsNull(get(badges(), "badgeDropdown")));
        EXPECT_EQ(numberOf(get(badges(), "badgeQueue"), "length"), 0);
        // Turned off, requests only queue.
        put(badges(), "dropdownDisabled", kTrueAtom);
        call(badges(), "showEarningBadge", { num(1) });
        EXPECT_TRUE(atomIsNull(get(badges(), "badgeDropdown")));
        EXPECT_EQ(numberOf(get(badges(), "badgeQueue"), "length"), 1);
        // The catalogue agrees with itself; a new slot has new quests until
        // each is viewed.
        gametest::tracedLines().clear();
        call(badges(), "verifyStickers");
        EXPECT_TRUE(logged("DEBUG - VERIFYING STICKERS....."));
        EXPECT_FALSE(logged(" >> "));
        EXPECT_EQ(call(badges(), "hasNewStickerQuests"), kTrueAtom);
        for (int i = 0; i < 90; ++i)
            call(user(), "setViewedBadge", { num(i) });
        EXPECT_EQ(call(badges(), "hasNewStickerQuests"), kFalseAtom);
    }),
        "");
}

} // namespace tvmplus::progresstest::badgeday
