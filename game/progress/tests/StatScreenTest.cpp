// game/progress/tests/StatScreenTest.cpp: the statistics page in the game's
// movie over a new slot: the week's cells by day, the "--" of a day with no
// points or tips, the count to the next rank inside or past its bar, the
// special's area, and the name change that only a self-designed worker
// has and that is saved only when the name is new.
#include "game/core/tests/DayEndFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus::progresstest::stats {

// Builds the statistics page from the current save record, then checks what the page's clips show
// or drives it with dispatched events and direct calls. The game is started once for the whole
// suite, so each test begins with start() to get its own new slot. From there a test writes the
// record, opens a page, checks it and destroys it before opening another. Test bodies run inside
// inMovie, whose result must be an empty string.
class StatScreenTest : public tvmplus::gametest::DayEndFixture {
protected:
    StatScreenTest()
        : tvmplus::gametest::DayEndFixture(GameStart::kOncePerSuite)
    {
    }
    // Looked up through the module at each call and not kept, so it follows whatever record the
    // module holds after a new slot.
    Atom user() { return get(module(), "userData"); }
    void start()
    {
        newSlot();
        standSound();
    }
    // Every call builds a separate page in its own container. Tests set the record first, as the
    // checks read the page straight after it is built.
    Atom open()
    {
        const Atom container = game::construct(m_t, "vexa.display.MovieClip");
        return game::construct(m_t, "verodIred.screens.StatScreen", { module(), container, kNullAtom });
    }
    Atom child(Atom screen, const char* name) { return get(get(screen, "clip"), name); }
    std::string field(Atom screen, const char* panel, const char* name)
    {
        return textOf(get(get(child(screen, panel), name), "text"));
    }
    // The event goes straight to the target, so a test needs no pointer position. The page reacts
    // to the button going down, not to a full click.
    void press(Atom target)
    {
        call(target, "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") }) });
    }
};

TEST_F(StatScreenTest, TheWeeksCellsMarkTodayAndPayDay)
{
    ASSERT_EQ(inMovie([&] {
        start();
        struct Case {
            double day;
            std::vector<double> frames;
        };
        // Frames 1, 2 and 3 are a day to come, a day past and today; the seventh cell uses 4 while
        // ahead and 5 when it is today. Weeks wrap: day 8 is back in cell 0, and day 10 falls in
        // cell (10 - 1) % 7 = 2, with two past cells before it.
        for (const Case& c : { Case { 1, { 3, 1, 1, 1, 1, 1, 4 } }, Case { 7, { 2, 2, 2, 2, 2, 2, 5 } },
                 Case { 8, { 3, 1, 1, 1, 1, 1, 4 } }, Case { 10, { 2, 2, 3, 1, 1, 1, 4 } } }) {
            put(user(), "currentDay", num(c.day));
            const Atom screen = open();
            const Atom calendar = child(screen, "calendar");
            for (int i = 0; i < 7; ++i) {
                const Atom cell = get(calendar, ("day" + std::to_string(i)).c_str());
                EXPECT_EQ(numberOf(cell, "currentFrame"), c.frames[i]) << c.day << " " << i;
                const bool today = c.frames[i] == 3 || c.frames[i] == 5;
                EXPECT_EQ(get(get(cell, "day_txt"), "visible"), today ? kTrueAtom : kFalseAtom);
                if (today) {
                    // The label is the running day, not the weekday: on day 8 the first cell reads
                    // "8".
                    EXPECT_EQ(textOf(get(get(cell, "day_txt"), "text")), std::to_string(int(c.day)));
                }
            }
            call(screen, "destroy");
        }
    }),
        "");
}

TEST_F(StatScreenTest, NoPointsOrTipsTodayAndTheCountToTheNextRank)
{
    ASSERT_EQ(inMovie([&] {
        start();
        // The rank is set before the limits are read, so the next limit belongs to rank 5 and the
        // text must name rank 6.
        put(user(), "myRank", num(5));
        const double last = numberOf(user(), "lastRankLimit");
        const double next = m_t->core()->atomToNumber(call(user(), "getNextRankLimit"));
        put(user(), "todayScore", num(0));
        put(user(), "todayTips", num(0));
        struct Case {
            double total;
            bool inside;
        };
        // 1,250 short of rank 6 in a well-filled bar, then an empty bar.
        for (const Case& c : { Case { next - 1250, true }, Case { last, false } }) {
            // Both values are written again before each page is built, so the second round does
            // not lean on what the first left.
            put(user(), "lastRankLimit", num(last));
            put(user(), "totalScore", num(c.total));
            const Atom screen = open();
            EXPECT_EQ(field(screen, "points_panel", "pointstoday_txt"), "--");
            EXPECT_EQ(field(screen, "tips_panel", "tipstoday_txt"), "--");
            const Atom more = get(child(screen, "points_panel"), "morepoints_txt");
            const Atom bar = get(child(screen, "points_panel"), "bar");
            if (c.inside) {
                EXPECT_EQ(textOf(get(more, "text")), "1,250 POINTS TO RANK 6");
                EXPECT_EQ(numberOf(call(more, "getTextFormat"), "color"), 0xFFFFFF);
                // Inside the bar the text ends 5 short of the bar's right edge. With a bar at 10,
                // 200 wide, and a text 80 wide, x would be 10 + 200 - 80 - 5 = 125.
                EXPECT_EQ(numberOf(more, "x"),
                    std::round(numberOf(bar, "x") + numberOf(bar, "width") - numberOf(more, "width") - 5));
            } else {
                // With nothing filled the text changes colour and starts 22 from the bar's left
                // edge, whatever its own width.
                EXPECT_EQ(numberOf(call(more, "getTextFormat"), "color"), 0xCC3E31);
                EXPECT_EQ(numberOf(more, "x"), std::round(numberOf(bar, "x") + 22));
            }
            call(screen, "destroy");
        }
    }),
        "");
}

TEST_F(StatScreenTest, OnlyACustomWorkerRenamesAndANewNameIsSavedOnLeaving)
{
    ASSERT_EQ(inMovie([&] {
        start();
        Atom screen = open();
        // A premade worker keeps its name: only the click.
        press(child(screen, "nameholder"));
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        EXPECT_TRUE(atomIsNull(get(screen, "inputScreen")));
        call(screen, "destroy");

        put(user(), "whichCharacter", text("custom"));
        // A known name, so that typing "Tester" below counts as no change.
        put(user(), "myName", text("Tester"));
        screen = open();
        press(child(screen, "nameholder"));
        EXPECT_FALSE(atomIsNull(get(screen, "inputScreen")));
        struct Case {
            const char* typed;
            const char* name;
            bool changed;
        };
        // Blanks alone and the present name leave both name and flag untouched. "Ada" has to come
        // last: once it is taken, "Tester" would itself be a new name.
        for (const Case& c : { Case { "   ", "Tester", false }, Case { "Tester", "Tester", false },
                 Case { "Ada", "Ada", true } }) {
            // Only the first round has an input open; the later two call this with inputScreen
            // already null, which must work too.
            call(screen, "closeTextInput", { text(c.typed) });
            EXPECT_EQ(textOf(get(user(), "myName")), c.name) << c.typed;
            EXPECT_EQ(get(screen, "didClickChangeName"), c.changed ? kTrueAtom : kFalseAtom) << c.typed;
            EXPECT_TRUE(atomIsNull(get(screen, "inputScreen")));
        }
        EXPECT_EQ(field(screen, "nameholder", "name_txt"), "Ada");
        // Earlier lines are dropped so that the save message looked for next belongs to leaving
        // the page.
        gametest::tracedLines().clear();
        call(screen, "destroy");
        EXPECT_TRUE(logged("STAT SCREEN - CHANGED NAME - SAVE CHARACTER CHANGES"));
    }),
        "");
}

TEST_F(StatScreenTest, TheSpecialsAreaAndItsHints)
{
    ASSERT_EQ(inMovie([&] {
        start();
        // The special is earned but not chosen, so the "no special" and "new special" marks show
        // together.
        call(user(), "earnSpecial", { num(2), num(1) });
        Atom screen = open();
        const Atom tips = child(screen, "tips_panel");
        EXPECT_EQ(get(get(tips, "nospecial"), "visible"), kTrueAtom);
        EXPECT_EQ(get(child(screen, "trainspecial"), "visible"), kTrueAtom);
        EXPECT_EQ(get(get(tips, "newspecial"), "visible"), kTrueAtom);
        // The special button hands over to the cookbook.
        press(get(tips, "special_btn"));
        EXPECT_TRUE(logged("CLICK CHANGE SPECIAL"));
        // The press also records the hint as learned in the save record.
        EXPECT_EQ(call(user(), "hasTrained", { text("openspecial") }), kTrueAtom);
        // A special set elsewhere shows on the next visit's entry.
        put(user(), "currentSpecial", num(2));
        // The checks follow both the event and the entry, so they do not tell which of the two
        // redraws the area.
        call(get(module(), "apiHelper"), "broadcastEvent", { text("updateSpecial") });
        call(screen, "addToContainer", { num(0) });
        EXPECT_EQ(get(get(tips, "nospecial"), "visible"), kFalseAtom);
        EXPECT_FALSE(atomIsNull(get(screen, "specialBitmap")));
        EXPECT_EQ(get(get(tips, "special_star"), "visible"), kFalseAtom);
        call(screen, "destroy");
        // Mastered: the mark.
        put(get(user(), "specialStars"), "2", num(5));
        screen = open();
        EXPECT_EQ(get(get(child(screen, "tips_panel"), "special_star"), "visible"), kTrueAtom);
        call(screen, "destroy");
    }),
        "");
}

} // namespace tvmplus::progresstest::stats
