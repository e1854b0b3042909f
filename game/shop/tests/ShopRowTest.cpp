// game/shop/tests/ShopRowTest.cpp: the shop's scrolling row and its cells:
// taps, slow releases and flings, the pause that keeps a fling's speed, the
// pool of a short list, the entries that are never centred, the scroll
// position, and a cell's frames and badge.
#include "game/shop/tests/ShopFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus::gametest::shoprowtest {
namespace {

class ShopRowTest : public ShopFixture {
protected:
    ShopRowTest()
        : ShopFixture(GameStart::kOncePerSuite)
    {
    }
    Atom list(std::initializer_list<const char*> entries)
    {
        const Atom out = game::construct(m_t, "Array");
        for (const char* each : entries)
            call(out, "push", { text(each) });
        return out;
    }
    Atom items(int n)
    {
        const Atom out = game::construct(m_t, "Array");
        for (int i = 0; i < n; ++i)
            call(out, "push", { text(("item" + std::to_string(i)).c_str()) });
        return out;
    }
    Atom row(Atom entries, double width = 694, double padding = 307,
        const char* cls = "verodIred.models.ShopScrollingSet")
    {
        const Atom container = game::construct(m_t, "vexa.display.MovieClip");
        return game::construct(m_t, cls,
            { module(), container, entries, num(0), num(width), num(80), num(padding), num(padding) });
    }
    Atom holder(Atom r) { return get(r, "holder"); }
    double x(Atom r) { return numberOf(holder(r), "x"); }
    // A drag: a press, then each frame's move of the pointer, then the release.
    void drag(Atom r, std::initializer_list<double> moves)
    {
        call(r, "clickScroller", { kNullAtom });
        for (double d : moves) {
            put(holder(r), "x", num(x(r) + d));
            call(r, "updateScrolling", { kFalseAtom });
        }
        call(r, "releaseScroller", { kNullAtom, kFalseAtom });
    }
};

TEST_F(ShopRowTest, TapsStopSlowReleasesStopAndFlingsCoastDecayingToRest)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        // A tap: moved 3, never 5; the speed is quartered and gone next frame.
        Atom r = row(items(40));
        const double start = x(r);
        drag(r, { 3 });
        EXPECT_EQ(numberOf(r, "scrollSpeed"), 0.75);
        call(r, "updateScrolling", { kFalseAtom });
        EXPECT_EQ(numberOf(r, "scrollSpeed"), 0);
        EXPECT_EQ(x(r), start + 3);
        // Moved, with a last frame of 3: it stops dead where it is.
        r = row(items(40));
        drag(r, { -10, -3 });
        EXPECT_EQ(numberOf(r, "scrollSpeed"), 0);
        EXPECT_EQ(numberOf(r, "lastScrollX"), x(r));
        // A last frame of 80: capped at 50 and 5 % less each frame.
        r = row(items(40));
        drag(r, { -80 });
        EXPECT_EQ(numberOf(r, "scrollSpeed"), -80);
        double before = x(r);
        call(r, "updateScrolling", { kFalseAtom });
        EXPECT_EQ(numberOf(r, "scrollSpeed"), -47.5);
        EXPECT_EQ(x(r), before - 47.5);
        double speed = 47.5;
        int frames = 1;
        while (numberOf(r, "scrollSpeed") != 0 && frames < 200) {
            call(r, "updateScrolling", { kFalseAtom });
            const double now = std::fabs(numberOf(r, "scrollSpeed"));
            if (now != 0)
                EXPECT_DOUBLE_EQ(now, speed * 0.95);
            else
                EXPECT_LE(speed * 0.95, 1);
            speed = now;
            ++frames;
        }
        EXPECT_GT(frames, 60);
        EXPECT_LT(frames, 200);
        // Three still frames keep the speed for the fling; the fourth drops it.
        r = row(items(40));
        call(r, "clickScroller", { kNullAtom });
        put(holder(r), "x", num(x(r) - 20));
        call(r, "updateScrolling", { kFalseAtom });
        for (int i = 0; i < 3; ++i) {
            call(r, "updateScrolling", { kFalseAtom });
            EXPECT_EQ(numberOf(r, "scrollSpeed"), -20) << i;
        }
        call(r, "updateScrolling", { kFalseAtom });
        EXPECT_EQ(numberOf(r, "scrollSpeed"), 0);
        // A disabled row ends its drag and ignores the next press.
        call(r, "disableScrolling");
        EXPECT_EQ(get(r, "isScrolling"), kFalseAtom);
        call(r, "clickScroller", { kNullAtom });
        EXPECT_EQ(get(r, "isScrolling"), kFalseAtom);
        call(r, "enableScrolling");
        call(r, "clickScroller", { kNullAtom });
        EXPECT_EQ(get(r, "isScrolling"), kTrueAtom);
        call(r, "destroy");
    }),
        "");
}

TEST_F(ShopRowTest, AShortListKeepsTheWholePoolAndNeverCentresADisabledEntry)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        // Three upgrades in a 694 view: 9 cells, 6 of them empty; any item
        // may come to where the first starts.
        const Atom r = row(
            list({ "doorbell", "boost0", "coupon" }), 694, 0, "verodIred.models.ShopScrollingUpgradeSet");
        EXPECT_EQ(numberOf(r, "numPanels"), 9);
        EXPECT_EQ(numberOf(r, "boundsLeft"), numberOf(r, "boundsRight") - 180);
        const Atom thumbs = get(r, "thumbs");
        EXPECT_EQ(numberOf(thumbs, "length"), 9);
        int empty = 0;
        for (int i = 0; i < 9; ++i) {
            const Atom cell = at(thumbs, i);
            if (numberOf(get(cell, "clip"), "currentFrame") == 4)
                ++empty;
        }
        EXPECT_EQ(empty, 6);
        // "disabled" stands at the exact middle and is still not centred.
        const Atom d = row(list({ "a", "disabled", "b" }), 694, 0);
        put(holder(d), "x", num(347 - 130));
        EXPECT_EQ(numberOf(d, "numPanels"), 9);
        EXPECT_EQ(m_t->core()->atomToNumber(call(d, "getCenteredPanelItemIndex")), -1);
        put(holder(d), "x", num(347 - 40));
        EXPECT_EQ(m_t->core()->atomToNumber(call(d, "getCenteredPanelItemIndex")), 0);
        // The scroll position runs from 0 at the start to 1 at the end.
        const Atom p = row(items(40));
        put(holder(p), "x", get(p, "boundsRight"));
        EXPECT_EQ(m_t->core()->atomToNumber(call(p, "getPercent")), 0);
        put(holder(p), "x", get(p, "boundsLeft"));
        EXPECT_EQ(m_t->core()->atomToNumber(call(p, "getPercent")), 1);
        // An empty row has no bounds and no centre.
        const Atom none = row(items(0));
        EXPECT_EQ(numberOf(none, "boundsLeft"), 0);
        EXPECT_EQ(numberOf(none, "boundsRight"), 0);
        EXPECT_EQ(m_t->core()->atomToNumber(call(none, "getCenteredPanelItemIndex")), -1);
        EXPECT_EQ(call(get(none, "clip"), "hasEventListener", { text("mouseDown") }), kFalseAtom);
    }),
        "");
}

TEST_F(ShopRowTest, AFlingWrapsCellsAndEachItemInViewHasOneCell)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        const Atom r = row(items(40));
        drag(r, { -60 });
        for (int i = 0; i < 30; ++i)
            call(r, "updateScrolling", { kFalseAtom });
        // The pool's items are consecutive after the wraps, each once.
        std::vector<double> shown;
        const Atom indexes = get(r, "panelIndexes");
        for (int i = 0; i < 9; ++i)
            shown.push_back(m_t->core()->atomToNumber(at(indexes, i)));
        std::sort(shown.begin(), shown.end());
        EXPECT_GT(shown.front(), 0);
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], shown[i - 1] + 1);
        EXPECT_TRUE(logged("OFF LEFT: Switch from "));
    }),
        "");
}

TEST_F(ShopRowTest, ACellShowsSelectedOwnedAndItsBadge)
{
    ASSERT_EQ(inMovie([&] {
        const Atom container = game::construct(m_t, "vexa.display.MovieClip");
        const Atom picture = game::construct(m_t, "vexa.display.MovieClip");
        const Atom cell = game::construct(m_t, "verodIred.models.ShopScrollingThumb",
            { container, num(90), num(0), picture, num(2), kNullAtom, kFalseAtom, num(0) });
        const Atom c = get(cell, "clip");
        EXPECT_EQ(numberOf(c, "x"), 90);
        EXPECT_EQ(numberOf(c, "currentFrame"), 1);
        EXPECT_FALSE(get(get(c, "theme"), "visible") == kTrueAtom);
        call(cell, "setOwned", { kTrueAtom });
        EXPECT_EQ(numberOf(c, "currentFrame"), 2);
        EXPECT_EQ(numberOf(get(c, "theme_edge"), "currentFrame"), 4);
        call(cell, "selectThumb");
        EXPECT_EQ(numberOf(c, "currentFrame"), 5);
        EXPECT_EQ(numberOf(get(c, "theme_edge"), "currentFrame"), 3);
        call(cell, "deselectThumb");
        EXPECT_EQ(numberOf(c, "currentFrame"), 2);
        // Themes 1 and 12 show the badge and its edge; 0 and 13 hide them.
        for (double theme : { 1.0, 12.0, 0.0, 13.0 }) {
            call(cell, "updateContent", { picture, kNullAtom, num(-1), kTrueAtom, num(theme), kFalseAtom });
            const bool shown = theme >= 1 && theme <= 12;
            EXPECT_EQ(get(get(c, "theme"), "visible") == kTrueAtom, shown) << theme;
            EXPECT_EQ(get(get(c, "theme_edge"), "visible") == kTrueAtom, shown) << theme;
            if (shown) {
                EXPECT_EQ(numberOf(get(c, "theme"), "currentFrame"), theme);
            }
            EXPECT_EQ(numberOf(cell, "index"), 2); // -1 keeps the index
            EXPECT_EQ(numberOf(c, "currentFrame"), 3);
        }
        // Re-filling lets the old bitmap's pixels go; an empty cell is frame 4.
        const Atom pixels = game::construct(m_t, "vexa.display.BitmapData", { num(4), num(4) });
        const Atom bitmap = game::construct(m_t, "vexa.display.Bitmap", { pixels });
        call(cell, "updateContent", { bitmap, kNullAtom, num(5), kFalseAtom, num(0), kFalseAtom });
        EXPECT_EQ(get(bitmap, "parent"), get(c, "thumb"));
        call(cell, "updateContent", { kNullAtom, kNullAtom, num(-1), kFalseAtom, num(0), kFalseAtom });
        EXPECT_TRUE(atomIsNull(get(bitmap, "bitmapData")));
        EXPECT_TRUE(atomIsNull(get(bitmap, "parent")));
        EXPECT_EQ(numberOf(c, "currentFrame"), 4);
        call(cell, "destroy");
        EXPECT_TRUE(atomIsNull(get(c, "parent")));
    }),
        "");
}

TEST_F(ShopRowTest, ACellsArtStaysInsideItsPlaceInTheRow)
{
    // On every frame, its theme badge shown, a cell is no wider than its 80
    // units: a caption that ran under the cells beside it was drawn nine
    // times over one another each frame the row moved.
    ASSERT_EQ(inMovie([&] {
        const Atom container = game::construct(m_t, "vexa.display.MovieClip");
        const Atom picture = game::construct(m_t, "vexa.display.MovieClip");
        const Atom cell = game::construct(m_t, "verodIred.models.ShopScrollingThumb",
            { container, num(90), num(0), picture, num(2), kNullAtom, kFalseAtom, num(0) });
        const Atom c = get(cell, "clip");
        call(cell, "updateContent", { picture, kNullAtom, num(-1), kTrueAtom, num(12), kFalseAtom });
        for (double frame = 1; frame <= 5; ++frame) {
            call(c, "gotoAndStop", { num(frame) });
            const Atom bounds = call(c, "getBounds", { container });
            EXPECT_GE(numberOf(bounds, "x"), 90 - 1) << frame;
            EXPECT_LE(numberOf(bounds, "x") + numberOf(bounds, "width"), 90 + 80 + 1) << frame;
        }
        call(cell, "destroy");
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::shoprowtest
