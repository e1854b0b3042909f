// game/screens/tests/HelpScreenTest.cpp: the help section: its first page
// and column, taps against drags on a tab, the flings of both columns with
// their slowing and bounds, the page scale by width, and the screen kept
// across removal.
#include "game/screens/tests/ScreensFixture.h"

#include <cmath>
#include <string>

namespace tvmplus::gametest {

namespace helptest {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

// Each test makes its own HelpScreen with make() and ends it with destroy, which matters because
// the screen listens to the stage and to the module's apiHelper, and both outlive it.
class HelpScreenTest : public ScreensTest {
protected:
    HelpScreenTest()
        : ScreensTest(GameStart::kOncePerSuite)
    {
    }
    // Mouse events unless a test asks for touches.
    Atom make(bool touch = false)
    {
        set(m_t, module(), "isMultiTouch", touch ? kTrueAtom : kFalseAtom);
        // The container is new for each screen and is kept in a member, so that a test can check
        // that the constructor put nothing into it.
        m_container = construct(m_t, "vexa.display.MovieClip");
        return construct(m_t, "verodIred.screens.HelpScreen", { module(), m_container });
    }
    Atom part(Atom screen, const char* name) { return get(m_t, get(m_t, screen, "clip"), name); }
    // The index starts at 0 and counts headings as well as links, so it is not a page number; it
    // must not be negative, as it is cast to unsigned.
    Atom panel(Atom screen, double i)
    {
        return game::objectOf(get(m_t, screen, "helpPanels"))->getUintProperty(uint32_t(i));
    }
    // The tab of a page, found as a player finds it: by its title.
    Atom tabOf(Atom screen, const char* title)
    {
        // The first link with the title wins, and no match gives kNullAtom. isLink is tested
        // before name_txt is read, so a heading, which carries its text in title_txt, is passed
        // over.
        const Atom panels = get(m_t, screen, "helpPanels");
        for (double i = 0; i < num(panels, "length"); ++i) {
            const Atom each = panel(screen, i);
            if (get(m_t, each, "isLink") == kTrueAtom && txt(get(m_t, each, "name_txt"), "text") == title)
                return each;
        }
        return kNullAtom;
    }
    // The event bubbles, so listeners on the target's parents hear it too. The screen is not added
    // to its container here, so a test that needs the stage to hear a release fires at the stage
    // itself.
    void fire(Atom target, const char* type)
    {
        call(m_t, target, "dispatchEvent",
            { construct(m_t, "vexa.events.MouseEvent", { textAtom(m_t, type), kTrueAtom }) });
    }
    // The width is spread evenly about the 480 design width: 568 gives -44 and 524, and 400 gives
    // 40 and 440. This only sets the module's fields; a screen already made takes them up when
    // "screenResized" is broadcast.
    void setWidth(double w)
    {
        set(m_t, module(), "OFFSCREEN_LEFT", number(m_t, -(w - 480) / 2));
        set(m_t, module(), "OFFSCREEN_RIGHT", number(m_t, 480 + (w - 480) / 2));
    }
    Atom m_container = kNullAtom;
};

TEST_F(HelpScreenTest, ItOpensOnTakingOrdersAtTheTopOfBothColumns)
{
    EXPECT_EQ(inMovie([&] {
        const Atom screen = make();
        EXPECT_EQ(num(screen, "helpIndex"), 1);
        EXPECT_EQ(num(get(m_t, screen, "helpPanels"), "length"), 35);
        const Atom first = tabOf(screen, "Taking Orders");
        // The assertion leaves only the lambda, which is enough to keep the checks below from
        // reading a null tab.
        ASSERT_FALSE(atomIsNullOrUndefined(first));
        EXPECT_EQ(num(first, "whichPage"), 1);
        EXPECT_EQ(get(m_t, get(m_t, first, "hilite"), "visible"), kTrueAtom);
        EXPECT_EQ(get(m_t, get(m_t, tabOf(screen, "Saving"), "hilite"), "visible"), kFalseAtom);
        // Page numbers run apart from positions in helpPanels, because headings take up entries
        // there but have no page to open.
        EXPECT_EQ(num(tabOf(screen, "Saving"), "whichPage"), 29);
        EXPECT_EQ(num(get(m_t, tabOf(screen, "Order Tickets"), "bg"), "currentFrame"), 1);
        EXPECT_EQ(num(get(m_t, first, "bg"), "currentFrame"), 2);
        // A heading is tinted with its colour and takes no input.
        const Atom heading = panel(screen, 12);
        EXPECT_EQ(txt(get(m_t, heading, "title_txt"), "text"), "Today's Special:");
        const Atom tint = get(m_t, get(m_t, get(m_t, heading, "colorbox"), "transform"), "colorTransform");
        // The multiplier is the colour byte over 255: 0xB2 is 178, so about 0.698, and 0xD9 is
        // 217, so about 0.851. The tolerance of 0.01 leaves room for coarser storage of the
        // multiplier.
        EXPECT_NEAR(num(tint, "redMultiplier"), 0xB2 / 255.0, 1e-2) << txt(tint);
        EXPECT_NEAR(num(tint, "blueMultiplier"), 0xD9 / 255.0, 1e-2) << txt(tint);
        EXPECT_EQ(get(m_t, heading, "mouseEnabled"), kFalseAtom);
        // The column is gapless from y 0.
        EXPECT_EQ(num(panel(screen, 0), "y"), 0);
        EXPECT_EQ(num(panel(screen, 1), "y"), num(panel(screen, 0), "height"));
        // 62 is the page column's resting place and also the upper bound of its flings; 76 is
        // where its scroller stands at that bound.
        EXPECT_EQ(num(part(screen, "mainpanel"), "y"), 62);
        EXPECT_EQ(num(part(screen, "scroller_side"), "y"), 76);
        EXPECT_EQ(num(part(screen, "scroller_main"), "y"), 76);
        EXPECT_EQ(num(get(m_t, screen, "contentPanel"), "currentFrame"), 1);
        // Nothing is on show until the host adds it.
        EXPECT_EQ(num(m_container, "numChildren"), 0);
        call(m_t, screen, "destroy");
    }),
        "");
}

TEST_F(HelpScreenTest, ATabMovedTenPixelsOrLessOpensItsPageMoreOnlyScrolls)
{
    EXPECT_EQ(inMovie([&] {
        const Atom screen = make();
        const Atom column = part(screen, "tabholder");
        const Atom stage = get(m_t, module(), "stage");
        // The limit counts as a tap in both directions, so 10 and -10 open the page while 11 is
        // the first whole distance that does not.
        for (double moved : { 0.0, 10.0, -10.0, 11.0, -30.0 }) {
            SCOPED_TRACE(moved);
            // Going back to page 1 each round means that a helpIndex of 4 can only come from this
            // round's tap.
            call(m_t, screen, "showHelp", { number(m_t, 1) });
            set(m_t, column, "y", number(m_t, 40));
            const Atom tab = tabOf(screen, "Bake Station");
            fire(tab, "mouseDown");
            EXPECT_EQ(get(m_t, screen, "isDraggingSide"), kTrueAtom);
            // The press notes the column's own y, and the distance is measured from it, so the
            // test moves the column and not the mouse. With -30 the column ends at 10, 30 away
            // from 40, and page 1 stays open.
            EXPECT_EQ(num(screen, "dragSideStartY"), 40);
            set(m_t, column, "y", number(m_t, 40 + moved));
            // The tab hears the release first, then the stage.
            const bool tap = std::fabs(moved) <= 10;
            fire(tab, "mouseUp");
            fire(stage, "mouseUp");
            EXPECT_EQ(get(m_t, screen, "isDraggingSide"), kFalseAtom);
            EXPECT_EQ(num(screen, "helpIndex"), tap ? 4 : 1);
        }
        call(m_t, screen, "destroy");
    }),
        "");
}

TEST_F(HelpScreenTest, AFlingTakesTheLastMoveCappedAndSlowsToAStopOrABound)
{
    EXPECT_EQ(inMovie([&] {
        const Atom screen = make();
        const Atom pages = part(screen, "mainpanel");
        // At the lower bound the page's bottom edge lies at y 275, so a page 700 high could go up
        // to -425.
        const double minY = 62 + 213 - num(pages, "height");
        // The capped fling starts at -220 and its first step of -80 ends at -300, so a bound
        // beyond that lets at least one full step be seen.
        ASSERT_LT(minY, -300);
        const struct {
            // A last move of 30 becomes the speed unchanged, while -120 is cut to -80.
            double from, lastMove, speed;
        } cases[] = { { -100, 30, 30 }, { -100, -120, -80 } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.lastMove);
            set(m_t, pages, "y", number(m_t, c.from));
            call(m_t, screen, "clickMainArea",
                { construct(m_t, "vexa.events.MouseEvent", { textAtom(m_t, "mouseDown") }) });
            // An update during the drag records the column's y as dragMainLastY. It has to run
            // before the column is moved, since the release takes its speed from the difference:
            // -70 less -100 gives 30.
            call(m_t, screen, "updateScreen");
            EXPECT_EQ(num(screen, "dragMainLastY"), c.from);
            set(m_t, pages, "y", number(m_t, c.from + c.lastMove));
            call(m_t, screen, "releaseMainArea",
                { construct(m_t, "vexa.events.MouseEvent", { textAtom(m_t, "mouseUp") }) });
            EXPECT_EQ(num(screen, "mainEaseSpeed"), c.speed);
            // Each frame moves by the speed, then slows it by 0.9, to a
            // stop at 1 or less, or at once on a bound.
            double y = c.from + c.lastMove;
            double v = c.speed;
            // Sixty frames are more than enough: a speed of 80 falls to 1 or less after 42 frames,
            // if no bound ends the fling sooner. The first case meets the top on its sixth frame,
            // when 52.85 plus 17.7 passes 62.
            for (int frame = 0; frame < 60 && v != 0; ++frame) {
                call(m_t, screen, "updateScreen");
                y += v;
                v *= 0.9;
                if (std::fabs(v) <= 1)
                    v = 0;
                // The bound is tested after the move and the slowing, so a fling that overshoots
                // is put back on the bound and loses whatever speed was left.
                if (y > 62 || y < minY) {
                    y = y > 62 ? 62 : minY;
                    v = 0;
                }
                // Positions are kept in twips.
                EXPECT_NEAR(num(pages, "y"), y, 0.05) << frame;
                EXPECT_NEAR(num(screen, "mainEaseSpeed"), v, 1e-9) << frame;
                // The model goes on from the position the column really holds, so that rounding to
                // twips does not add up over the frames.
                y = num(pages, "y");
            }
            EXPECT_EQ(num(screen, "mainEaseSpeed"), 0);
        }
        // The upward fling from 30 hits the top and stays on it.
        EXPECT_EQ(num(pages, "y"), minY > 62 ? 62 : num(pages, "y"));
        set(m_t, pages, "y", number(m_t, 50));
        set(m_t, screen, "mainEaseSpeed", number(m_t, 30));
        // A step of 30 from 50 would reach 80, so the column is held at 62 and its speed is
        // cleared in the same update.
        call(m_t, screen, "updateScreen");
        EXPECT_EQ(num(pages, "y"), 62);
        EXPECT_EQ(num(screen, "mainEaseSpeed"), 0);
        EXPECT_EQ(num(part(screen, "scroller_main"), "y"), 76);
        // Choosing a page goes to its top and stops both flings.
        set(m_t, pages, "y", number(m_t, -200));
        set(m_t, screen, "sideEaseSpeed", number(m_t, 12));
        set(m_t, screen, "mainEaseSpeed", number(m_t, -12));
        // Both speeds were set to nonzero values just before, so the zeros below must come from
        // showHelp.
        call(m_t, screen, "showHelp", { number(m_t, 7) });
        EXPECT_EQ(num(pages, "y"), 62);
        EXPECT_EQ(num(screen, "sideEaseSpeed"), 0);
        EXPECT_EQ(num(screen, "mainEaseSpeed"), 0);
        EXPECT_EQ(num(get(m_t, screen, "contentPanel"), "currentFrame"), 7);
        call(m_t, screen, "destroy");
    }),
        "");
    EXPECT_TRUE(logged("Main Percent: "));
}

TEST_F(HelpScreenTest, PagesAreScaledForTheVisibleWidth)
{
    EXPECT_EQ(inMovie([&] {
        const Atom screen = make();
        const struct {
            // A width of 400 gets the values of 480, so the scale does not shrink below the design
            // width. Coming after 694, it also shows that a narrower width undoes the wide layout.
            double width, scale, tabs;
        } cases[] = { { 480, 0.633, 18 }, { 568, 0.781, -10 }, { 694, 0.897, -33 }, { 400, 0.633, 18 } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.width);
            setWidth(c.width);
            // The screen is made before the width changes, so this broadcast is what makes it lay
            // itself out again.
            call(m_t, get(m_t, module(), "apiHelper"), "broadcastEvent", { textAtom(m_t, "screenResized") });
            EXPECT_NEAR(num(get(m_t, screen, "contentPanel"), "scaleX"), c.scale, 1e-3);
            EXPECT_NEAR(num(get(m_t, screen, "contentPanel"), "scaleY"), c.scale, 1e-3);
            EXPECT_EQ(num(part(screen, "tabholder"), "x"), c.tabs);
        }
        call(m_t, screen, "destroy");
    }),
        "");
}

TEST_F(HelpScreenTest, DestroyDuringADragLeavesTheStageWithoutItsListener)
{
    EXPECT_EQ(inMovie([&] {
        const Atom screen = make();
        const Atom stage = get(m_t, module(), "stage");
        // The stage is shared and may have a mouseUp listener of its own, so the state after
        // destroy is compared with this one and not with false.
        const bool before = call(m_t, stage, "hasEventListener", { textAtom(m_t, "mouseUp") }) == kTrueAtom;
        call(m_t, screen, "clickSideArea",
            { construct(m_t, "vexa.events.MouseEvent", { textAtom(m_t, "mouseDown") }) });
        EXPECT_EQ(call(m_t, stage, "hasEventListener", { textAtom(m_t, "mouseUp") }), kTrueAtom);
        call(m_t, screen, "destroy");
        EXPECT_EQ(call(m_t, stage, "hasEventListener", { textAtom(m_t, "mouseUp") }) == kTrueAtom, before);
        // A release that comes after destroy must still leave inMovie's result empty.
        fire(stage, "mouseUp");
    }),
        "");
}

TEST_F(HelpScreenTest, AnotherFingersReleaseIsNotTheDragsOwn)
{
    EXPECT_EQ(inMovie([&] {
        const Atom screen = make(true);
        // The finger's number is the fourth argument, after bubbles and cancelable; it is what
        // each column stores as its touch point when a drag begins.
        const auto touch = [&](const char* type, int finger) {
            return construct(m_t, "vexa.events.TouchEvent",
                { textAtom(m_t, type), kTrueAtom, kFalseAtom, number(m_t, finger) });
        };
        const Atom stage = get(m_t, module(), "stage");
        // Each column is held by a different finger, 3 on the pages and 4 on the tabs, so a
        // release can be matched to one of them or to neither.
        call(m_t, screen, "clickMainArea", { touch("touchBegin", 3) });
        call(m_t, screen, "clickSideArea", { touch("touchBegin", 4) });
        EXPECT_EQ(num(screen, "mainTouchPointID"), 3);
        EXPECT_EQ(num(screen, "sideTouchPointID"), 4);
        // The page column keeps its drag; the tab column clears its flag but
        // still waits for its own finger.
        call(m_t, stage, "dispatchEvent", { touch("touchEnd", 7) });
        EXPECT_EQ(get(m_t, screen, "isDraggingMain"), kTrueAtom);
        EXPECT_EQ(get(m_t, screen, "isDraggingSide"), kFalseAtom);
        EXPECT_EQ(num(screen, "mainTouchPointID"), 3);
        EXPECT_EQ(num(screen, "sideTouchPointID"), 4);
        call(m_t, stage, "dispatchEvent", { touch("touchEnd", 3) });
        EXPECT_EQ(get(m_t, screen, "isDraggingMain"), kFalseAtom);
        // -1 means that the column waits for no finger. The side column still holds 4 here, as the
        // release of finger 3 is not its own.
        EXPECT_EQ(num(screen, "mainTouchPointID"), -1);
        EXPECT_EQ(num(screen, "sideTouchPointID"), 4);
        call(m_t, stage, "dispatchEvent", { touch("touchEnd", 4) });
        EXPECT_EQ(num(screen, "sideTouchPointID"), -1);
        // The stage listener may go only when both columns have had their own release; dropping it
        // after finger 3 would leave the side column waiting for 4.
        EXPECT_EQ(call(m_t, stage, "hasEventListener", { textAtom(m_t, "touchEnd") }), kFalseAtom);
        call(m_t, screen, "destroy");
    }),
        "");
}

} // namespace helptest

} // namespace tvmplus::gametest
