// game/progress/tests/StickerAlbumTest.cpp: the sticker album in the game's
// movie over a new slot: its first page and count, its slide in, its sort
// orders, the link between a chosen badge and its sticker, and the badge
// list's slots, looks, fling and taps.
#include "game/core/tests/DayEndFixture.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"

#include <cmath>
#include <string>

namespace tvmplus::progresstest::album {

class StickerAlbumTest : public tvmplus::gametest::DayEndFixture {
protected:
    Atom user() { return get(module(), "userData"); }
    Atom badges() { return get(module(), "challengeManager"); }
    void start()
    {
        newSlot();
        standSound();
    }
    Atom openAlbum()
    {
        m_container = game::construct(m_t, "vexa.display.MovieClip");
        return game::construct(m_t, "verodIred.screens.StickerScreen", { module(), m_container, kNullAtom });
    }
    Atom child(Atom screen, const char* name) { return get(get(screen, "clip"), name); }
    double frameOf(Atom clip) { return numberOf(clip, "currentFrame"); }
    void press(Atom target)
    {
        call(target, "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") }) });
    }
    Atom cell(Atom vector, int i) { return get(vector, std::to_string(i).c_str()); }
    Atom page(Atom screen) { return get(screen, "stickerPage"); }
    // The sticker clip of that SKU on the page on show, null when absent.
    Atom stickerOnPage(Atom screen, const char* sku)
    {
        const Atom stickers = get(page(screen), "stickers");
        for (int i = 0; i < numberOf(stickers, "length"); ++i)
            if (textOf(get(cell(stickers, i), "sku")) == sku)
                return cell(stickers, i);
        return kNullAtom;
    }
    Atom strip(double viewWidth, std::initializer_list<double> entries, double start = 0)
    {
        ArrayObject* list = arrayClassOf(m_t)->newArray();
        for (double e : entries)
            list->push(num(e));
        return game::construct(m_t, "verodIred.models.StickerScrollingSet",
            { module(), game::construct(m_t, "vexa.display.MovieClip"), list->toAtom(), num(start),
                num(viewWidth), num(118), num(2), num(viewWidth), num(0) });
    }
    Atom slot(Atom set, int i) { return cell(get(set, "thumbs"), i); }
    Atom part(Atom panel, const char* name) { return get(get(panel, "clip"), name); }
    Atom m_container = kNullAtom;
};

TEST_F(StickerAlbumTest, OpensOnTheFirstPageAndSlidesInFromTheRight)
{
    ASSERT_EQ(inMovie([&] {
        start();
        call(user(), "earnBadge", { num(30) });
        const Atom screen = openAlbum();
        EXPECT_EQ(frameOf(child(screen, "dot_0")), 2);
        for (const char* dot : { "dot_1", "dot_8" })
            EXPECT_EQ(frameOf(child(screen, dot)), 1);
        EXPECT_EQ(frameOf(child(screen, "left_btn")), 2);
        EXPECT_EQ(frameOf(child(screen, "right_btn")), 1);
        EXPECT_EQ(textOf(get(child(screen, "tally_txt"), "text")), "1/90");
        EXPECT_EQ(textOf(get(child(screen, "percent_txt"), "text")), "1%");
        EXPECT_EQ(textOf(get(child(screen, "sort_txt"), "text")), "SORT: 123");
        EXPECT_EQ(get(child(screen, "sortbox"), "visible"), kFalseAtom);
        const Atom list = get(screen, "scrollingPanels");
        EXPECT_EQ(get(slot(list, 0), "isSelected"), kTrueAtom);
        EXPECT_EQ(get(slot(list, 1), "isSelected"), kFalseAtom);
        const Atom stickers = get(page(screen), "stickers");
        ASSERT_EQ(numberOf(stickers, "length"), 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(numberOf(get(cell(stickers, i), "lines"), "alpha"), 0);
        // Earned stickers show frame 1, the rest frame 2 (page 0 has none earned).
        EXPECT_EQ(frameOf(cell(stickers, 0)), 2);

        call(screen, "addToContainer", { num(1) });
        const Atom clip = get(screen, "clip");
        EXPECT_EQ(call(m_container, "contains", { clip }), kTrueAtom);
        EXPECT_EQ(numberOf(clip, "x"), 694);
        const Atom cover = get(screen, "coverPiece");
        ASSERT_FALSE(atomIsNull(cover));
        EXPECT_EQ(numberOf(cover, "x"), numberOf(module(), "OFFSCREEN_LEFT") - 400);
        EXPECT_EQ(numberOf(cover, "width"), 400);
        EXPECT_EQ(numberOf(cover, "height"), 320);
        for (int i = 1; i <= 10; ++i) {
            call(screen, "updateScreen");
            EXPECT_NE(numberOf(clip, "x"), 0) << i;
        }
        call(screen, "updateScreen");
        EXPECT_EQ(numberOf(clip, "x"), 0);
        EXPECT_TRUE(atomIsNull(get(screen, "coverPiece")));
        call(screen, "removeFromContainer");
        EXPECT_EQ(call(m_container, "contains", { clip }), kFalseAtom);
        call(screen, "destroy");
        EXPECT_TRUE(atomIsNull(get(screen, "clip")));
    }),
        "");
}

TEST_F(StickerAlbumTest, SortingRebuildsTheListAndTurnsToItsFirstSticker)
{
    ASSERT_EQ(inMovie([&] {
        start();
        call(user(), "earnBadge", { num(30) });
        const Atom screen = openAlbum();
        const Atom box = child(screen, "sortbox");
        press(child(screen, "sort_btn"));
        EXPECT_EQ(get(box, "visible"), kTrueAtom);
        EXPECT_EQ(frameOf(get(box, "bg_number")), 2);
        EXPECT_EQ(frameOf(get(box, "bg_abc")), 1);
        const struct {
            const char* button;
            const char* label;
        } modes[] = { { "abc_btn", "SORT: NAME" }, { "need_btn", "SORT: NEED" },
            { "number_btn", "SORT: 123" }, { "earned_btn", "SORT: EARNED" } };
        for (const auto& m : modes) {
            m_calls.clear();
            press(get(box, m.button));
            EXPECT_EQ(textOf(get(child(screen, "sort_txt"), "text")), m.label);
            EXPECT_EQ(get(box, "visible"), kFalseAtom);
            EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        }
        // Earned first: Piggy Bank, whose sticker is on page 2, outlined.
        const Atom list = get(screen, "scrollingPanels");
        EXPECT_EQ(textOf(get(part(slot(list, 0), "title_txt"), "text")), "031  Piggy Bank");
        EXPECT_TRUE(called("sound.playSound dropticket.wav"));
        EXPECT_EQ(numberOf(page(screen), "pageNumber"), 2);
        EXPECT_EQ(frameOf(child(screen, "dot_2")), 2);
        const Atom piggy = stickerOnPage(screen, "discoplumm");
        ASSERT_FALSE(atomIsNull(piggy));
        EXPECT_EQ(numberOf(get(piggy, "lines"), "alpha"), 1);
        EXPECT_EQ(frameOf(piggy), 1);
        // The "need" order puts earned badges last.
        const Atom need = call(screen, "getBadges", { text("need") });
        EXPECT_EQ(numberOf(need, "length"), 90);
        EXPECT_EQ(textOf(cell(need, 89)), "30");
    }),
        "");
}

TEST_F(StickerAlbumTest, ChoosingABadgeTurnsToItsStickerAndAStickerScrollsTheList)
{
    ASSERT_EQ(inMovie([&] {
        start();
        const Atom screen = openAlbum();
        const auto choose = [&](double badge) {
            m_calls.clear();
            call(get(module(), "apiHelper"), "dispatchEvent",
                { game::construct(m_t, "verodIred.events.ValueEvent",
                    { text("stickerPanel"), kFalseAtom, kFalseAtom, num(badge) }) });
        };
        // "egg" (badge 5) is on page 0: outlined in place, no page sound.
        choose(5);
        EXPECT_EQ(numberOf(page(screen), "pageNumber"), 0);
        EXPECT_FALSE(called("sound.playSound dropticket.wav"));
        EXPECT_EQ(numberOf(get(stickerOnPage(screen, "egg"), "lines"), "alpha"), 1);
        // "turkeys" (badge 0) is on page 1: the album turns there.
        choose(0);
        EXPECT_EQ(numberOf(page(screen), "pageNumber"), 1);
        EXPECT_TRUE(called("sound.playSound dropticket.wav"));
        // The same badge again: nothing beyond the click.
        choose(0);
        EXPECT_FALSE(called("sound.playSound dropticket.wav"));
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        // A sticker far down the list scrolls the list to its badge without
        // turning the page.
        const Atom sticker = stickerOnPage(screen, "woollies"); // badge 18
        ASSERT_FALSE(atomIsNull(sticker));
        const Atom list = get(screen, "scrollingPanels");
        press(sticker);
        EXPECT_EQ(numberOf(page(screen), "pageNumber"), 1);
        EXPECT_EQ(numberOf(list, "selectedPanelIndex"), 18);
        EXPECT_EQ(get(list, "isScrollingToPanel"), kTrueAtom);
        for (int i = 0; i < 60 && get(list, "isScrollingToPanel") == kTrueAtom; ++i)
            call(screen, "updateScreen");
        EXPECT_EQ(get(list, "isScrollingToPanel"), kFalseAtom);
        EXPECT_LT(numberOf(get(list, "holder"), "x"), 0);
        bool shown = false;
        for (int i = 0; i < numberOf(get(list, "thumbs"), "length"); ++i)
            shown |= numberOf(slot(list, i), "index") == 18 && get(slot(list, i), "isSelected") == kTrueAtom;
        EXPECT_TRUE(shown);
        // Paging: previous at the first page and next at the last do nothing.
        call(screen, "showStickerPage", { num(0), kNullAtom, num(-1) });
        m_calls.clear();
        press(child(screen, "left_btn"));
        EXPECT_TRUE(m_calls.empty());
        EXPECT_EQ(numberOf(page(screen), "pageNumber"), 0);
        press(child(screen, "right_btn"));
        EXPECT_EQ(numberOf(page(screen), "pageNumber"), 1);
        EXPECT_FALSE(atomIsNull(get(screen, "lastStickerPage")));
        call(screen, "destroy");
    }),
        "");
}

TEST_F(StickerAlbumTest, ListSlotsLooksFlingAndTaps)
{
    ASSERT_EQ(inMovie([&] {
        start();
        EXPECT_EQ(numberOf(strip(568, { 0, 1, 2 }), "numPanels"), 8);
        EXPECT_EQ(numberOf(strip(694, { 0, 1, 2 }), "numPanels"), 10);

        call(user(), "earnBadge", { num(1) });
        const Atom set = strip(568, { 0, 1, 16, 70 });
        const Atom first = slot(set, 0);
        const Atom title = part(first, "title_txt");
        EXPECT_EQ(textOf(get(title, "text")), "001  Spring Has Sprung");
        EXPECT_EQ(numberOf(title, "textColor"), 0x1E6669);
        EXPECT_EQ(numberOf(title, "x"), 4);
        const Atom earned = part(slot(set, 1), "title_txt");
        EXPECT_EQ(numberOf(earned, "textColor"), 0xFF8417);
        EXPECT_EQ(numberOf(earned, "x"), 15);
        EXPECT_EQ(get(part(slot(set, 1), "checkmark"), "visible"), kTrueAtom);
        // A quest in full view when the list is built is marked viewed.
        EXPECT_EQ(call(user(), "hasViewedBadge", { num(16) }), kTrueAtom);
        // Go Nuts needs Hugo and the pistachios, which a new slot lacks.
        const Atom locked = slot(set, 3);
        EXPECT_EQ(textOf(get(part(locked, "title_txt"), "text")), "071  (Hidden Achievement)");
        EXPECT_EQ(numberOf(part(locked, "title_txt"), "textColor"), 0x666666);
        EXPECT_EQ(textOf(get(part(locked, "description_txt"), "text")),
            "You don't have everything available to earn this Sticker yet!");
        EXPECT_EQ(numberOf(part(locked, "description_txt"), "textColor"), 0x999999);
        // Fewer entries than fill the view: the strip cannot move, and the
        // ball rests at the start.
        EXPECT_EQ(numberOf(set, "boundsLeft"), 0);
        EXPECT_EQ(m_t->core()->atomToNumber(call(set, "getPercent")), 0);

        // A tap more than 101.5 from every panel's centre selects nothing,
        // silently; one just within selects the nearest panel.
        m_calls.clear();
        call(set, "selectNearestThumb", { num(-3), num(28.5) });
        EXPECT_TRUE(m_calls.empty());
        EXPECT_EQ(get(first, "isSelected"), kTrueAtom);
        call(set, "selectNearestThumb", { num(203 + 100 + 101), num(28.5) });
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        EXPECT_EQ(get(slot(set, 2), "isSelected"), kTrueAtom);
        EXPECT_EQ(get(first, "isSelected"), kFalseAtom);

        // A fling from faster than the cap: 50, then ×0.95 a frame, resting
        // on the 77th frame about 931 units on.
        ArrayObject* many = arrayClassOf(m_t)->newArray();
        for (int i = 0; i < 90; ++i)
            many->push(num(i));
        const Atom fling = game::construct(m_t, "verodIred.models.StickerScrollingSet",
            { module(), game::construct(m_t, "vexa.display.MovieClip"), many->toAtom(), num(0), num(568),
                num(118), num(2), num(568), num(0) });
        put(fling, "scrollSpeed", num(-80));
        const Atom holder = get(fling, "holder");
        int frames = 0;
        while (numberOf(fling, "scrollSpeed") != 0 && frames < 200) {
            call(fling, "updateScrolling", { kFalseAtom });
            ++frames;
        }
        EXPECT_EQ(frames, 77);
        // Each frame's position is kept in twips, so the sum rounds a little.
        EXPECT_NEAR(-numberOf(holder, "x"), 931, 3);
        // The panels wrapped round: the leftmost in view shows its place.
        double smallest = 1e9;
        for (int i = 0; i < 8; ++i)
            smallest = std::min(smallest, numberOf(slot(fling, i), "index"));
        EXPECT_GE(smallest, 8);
    }),
        "");
}

} // namespace tvmplus::progresstest::album
