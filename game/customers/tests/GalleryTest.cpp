// game/customers/tests/GalleryTest.cpp: the customer gallery over a save slot:
// its layout by screen width and the page kept in view across a resize, the
// slide in, the grid's tally, pages, marks, presses, sort menu and the area a
// page change repaints and the pixels its portraits report to the collector, the hosts,
// the training bubble, the details side with its outfit buttons, and the
// thumbnail's colour frames.
#include "game/customers/tests/GalleryFixture.h"
#include "player/display/DisplayGeometry.h"
#include "player/display/DisplayList.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/gc/GCRoot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tvmplus::gametest::gallerytest {
namespace {

class GalleryTest : public GalleryFixture {
protected:
    Atom gallery() { return m_gallery; }
    Atom thumbs() { return art("thumbs"); }
    std::vector<double> pageIndexes() { return numbersOf(get(gallery(), "customerThumbCustomerIndexes")); }
    double clipsOnPage() { return numberOf(get(gallery(), "customerThumbClips"), "length"); }
    // The gallery's mouse-down listener on that child, as a press gives it.
    void press(const char* path, bool shift = false)
    {
        const Atom event = game::construct(m_t, "vexa.events.MouseEvent",
            { text("mouseDown"), kTrueAtom, kFalseAtom, num(0), num(0), kNullAtom, kFalseAtom, kFalseAtom,
                shift ? kTrueAtom : kFalseAtom });
        call(art(path), "dispatchEvent", { event });
    }
    // The gallery open at width w over the met customers.
    void openOver(const std::vector<int>& met, double w = 568)
    {
        meet(met);
        setWidth(w);
        makeSheet(1);
        open();
    }
    int clicks()
    {
        return int(std::count(m_calls.begin(), m_calls.end(), "sound.playSound buttonclick.wav"));
    }
};

TEST_F(GalleryTest, TheLayoutFollowsTheScreensWidth)
{
    ASSERT_EQ(inMovie([&] {
        meet(regulars(23));
        makeSheet(1);
        const struct {
            double width, holder, thumbs, columns, rightButton, room;
        } cases[] = {
            { 480, 403, 4, 5, 289, 279 },
            { 568, 445, -39, 7, 393, 364 },
            { 694, 455, -52, 7, 393, 387 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.width);
            setWidth(c.width);
            open();
            EXPECT_EQ(numberOf(art("holder"), "x"), c.holder);
            EXPECT_EQ(numberOf(thumbs(), "x"), c.thumbs);
            EXPECT_EQ(numberOf(gallery(), "thumbsPerRow"), c.columns);
            EXPECT_EQ(numberOf(gallery(), "thumbSpaceAvailable"), c.room);
            EXPECT_EQ(numberOf(art("thumbs.right_btn"), "x"), c.rightButton);
            EXPECT_EQ(clipsOnPage(), 2 * c.columns);
            // The cover reaches from the right button to the screen's edge.
            EXPECT_EQ(numberOf(art("thumbs.cover"), "width"),
                480 + (c.width - 480) / 2 - (c.rightButton + c.thumbs));
            call(gallery(), "destroy");
        }
    }),
        "");
}

TEST_F(GalleryTest, AResizeKeepsTheCustomerOnShowInView)
{
    ASSERT_EQ(inMovie([&] {
        openOver(regulars(23), 568);
        const double at12 = numberOf(get(get(gallery(), "customerArray"), "12"), "idx");
        call(gallery(), "showCustomerDetails", { num(at12), kFalseAtom });
        tracedLines().clear();
        setWidth(480);
        call(get(module(), "apiHelper"), "dispatchEvent",
            { game::construct(m_t, "vexa.events.Event", { text("screenResized") }) });
        EXPECT_TRUE(logged("Resolution changed, repopulate thumbs!"));
        EXPECT_EQ(numberOf(gallery(), "thumbsPerRow"), 5);
        EXPECT_EQ(numberOf(gallery(), "customerSet"), 1);
        EXPECT_TRUE(logged("Res changed, Customer " + std::to_string(int(at12))
            + " wasn't on page anymore, switch to page 1"));
        // Customer 12 of the list is slot 2 of page 1.
        EXPECT_EQ(pageIndexes().at(2), at12);
        EXPECT_EQ(numberOf(art("holder"), "x"), 403);
    }),
        "");
}

TEST_F(GalleryTest, TheGallerySlidesInHalvingTheDistanceAndDropsTheCover)
{
    ASSERT_EQ(inMovie([&] {
        openOver(regulars(3));
        call(gallery(), "addToContainer", { num(0), kTrueAtom });
        EXPECT_TRUE(atomIsNull(get(gallery(), "coverPiece")));
        EXPECT_EQ(numberOf(art(""), "x"), 0);
        call(gallery(), "addToContainer", { num(1), kTrueAtom });
        EXPECT_EQ(numberOf(art(""), "x"), 694);
        const Atom cover = get(gallery(), "coverPiece");
        ASSERT_FALSE(atomIsNull(cover));
        EXPECT_EQ(get(cover, "parent"), get(gallery(), "clip"));
        EXPECT_EQ(numberOf(cover, "x"), -44 - 200);
        double x = 694;
        int frames = 0;
        while (x != 0 && frames < 20) {
            call(gallery(), "updateScreen");
            const double now = numberOf(art(""), "x");
            ++frames;
            if (std::fabs(x) <= 1) {
                EXPECT_EQ(now, 0);
                EXPECT_TRUE(atomIsNull(get(gallery(), "coverPiece")));
                EXPECT_TRUE(atomIsNull(get(cover, "parent")));
            } else {
                // Positions are kept in twips.
                EXPECT_DOUBLE_EQ(now, std::trunc(x / 2 * 20) / 20);
                EXPECT_FALSE(atomIsNull(get(gallery(), "coverPiece")));
            }
            x = now;
        }
        EXPECT_EQ(x, 0);
        EXPECT_EQ(frames, 11);
    }),
        "");
}

TEST_F(GalleryTest, TheListCountsPagesMarksAndSorts)
{
    ASSERT_EQ(inMovie([&] {
        meet(regulars(23));
        // Stars: seal x 5 + stars; the mark hidden below 5.
        setRecord("customerStars", 0, { { 8, 4 } });
        setRecord("customerSeals", 0, { { 9, 1 }, { 10, 2 }, { 11, 3 } });
        setWidth(568);
        makeSheet(1);
        open();
        EXPECT_EQ(textAt("thumbs.tally_txt"), "23/116");
        EXPECT_EQ(textAt("thumbs.percent_txt"), "19%");
        EXPECT_EQ(numberOf(gallery(), "customerPages"), 9);
        EXPECT_EQ(pageIndexes().size(), 14u);
        EXPECT_EQ(textAt("thumbs.sort_txt"), "NAME");
        EXPECT_EQ(get(art("thumbs.left_btn"), "visible"), kFalseAtom);
        EXPECT_EQ(get(art("thumbs.right_btn"), "visible"), kTrueAtom);
        // The first thumbnail's customer is on show.
        EXPECT_EQ(numberOf(gallery(), "currentCustomer"), pageIndexes().at(0));
        // Page 1: 9 met customers, then 5 not met yet.
        call(gallery(), "populateCustomerThumbs", { num(1), num(0) });
        EXPECT_EQ(pageIndexes().size(), 9u);
        EXPECT_EQ(clipsOnPage(), 14);
        EXPECT_EQ(get(art("thumbs.left_btn"), "visible"), kTrueAtom);
        const Atom unmet = get(get(gallery(), "customerThumbClips"), "9");
        EXPECT_EQ(textOf(get(get(unmet, "bg"), "currentLabel")), "disabled");
        EXPECT_TRUE(atomIsNull(get(get(gallery(), "customerThumbBMPs"), "9")));
        // The last page is filled with empty slots.
        call(gallery(), "populateCustomerThumbs", { num(8), num(0) });
        EXPECT_EQ(clipsOnPage(), 14);
        EXPECT_EQ(get(art("thumbs.right_btn"), "visible"), kFalseAtom);
        m_calls.clear();
        press("thumbs.right_btn");
        EXPECT_EQ(get(gallery(), "pageIsChanging"), kFalseAtom);
        EXPECT_EQ(clicks(), 0);
        // By stars: the marks' frames.
        press("thumbs.sortbox.stars_btn");
        EXPECT_EQ(textAt("thumbs.sort_txt"), "MOST STARS");
        EXPECT_EQ(numberOf(gallery(), "customerSet"), 0);
        const struct {
            int customer;
            bool visible;
            double frame;
        } marks[] = { { 11, true, 4 }, { 10, true, 3 }, { 9, true, 2 }, { 8, false, 2 } };
        const std::vector<double> order = pageIndexes();
        for (const auto& mark : marks) {
            SCOPED_TRACE(mark.customer);
            const auto at = std::find(order.begin(), order.end(), mark.customer);
            ASSERT_NE(at, order.end());
            const Atom star
                = get(get(get(gallery(), "customerThumbClips"), std::to_string(at - order.begin()).c_str()),
                    "star");
            EXPECT_EQ(get(star, "visible"), mark.visible ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(numberOf(star, "currentFrame"), mark.frame);
        }
        EXPECT_EQ(order.at(0), 11);
        const struct {
            const char* button;
            const char* label;
        } sorts[] = { { "new_btn", "NEWEST" }, { "stickers_btn", "MOST STICKERS" }, { "abc_btn", "NAME" } };
        for (const auto& sort : sorts) {
            press((std::string("thumbs.sortbox.") + sort.button).c_str());
            EXPECT_EQ(textAt("thumbs.sort_txt"), sort.label);
        }
        // The sort menu opens sized to the grid, the current order chosen.
        press("thumbs.sort_btn");
        EXPECT_EQ(get(art("thumbs.sortbox"), "visible"), kTrueAtom);
        EXPECT_EQ(numberOf(art("thumbs.sortbox.bg"), "width"), 7 * 52 - 5);
        EXPECT_EQ(frameOf("thumbs.sortbox.bg_abc"), 2);
        EXPECT_EQ(frameOf("thumbs.sortbox.bg_new"), 1);
        press("thumbs.sort_btn");
        EXPECT_EQ(get(art("thumbs.sortbox"), "visible"), kFalseAtom);
    }),
        "");
}

TEST_F(GalleryTest, PagesSlideAndPressesChooseOnlyMetCustomers)
{
    ASSERT_EQ(inMovie([&] {
        openOver(regulars(23), 568);
        call(gallery(), "addToContainer", { num(0), kTrueAtom });
        m_calls.clear();
        press("thumbs.right_btn");
        EXPECT_EQ(get(gallery(), "pageIsChanging"), kTrueAtom);
        EXPECT_EQ(clicks(), 1);
        // The grid slides out left, the next page comes in from the right.
        int frames = 0;
        while (get(gallery(), "pageIsChanging") == kTrueAtom && frames < 20) {
            // A press while the page changes is ignored.
            press("thumbs.right_btn");
            call(gallery(), "updateScreen");
            ++frames;
        }
        EXPECT_EQ(numberOf(gallery(), "customerSet"), 1);
        EXPECT_EQ(numberOf(art("thumbs.holder"), "x"), 364);
        EXPECT_EQ(clicks(), 1);
        for (int i = 0; i < 12; ++i)
            call(gallery(), "updateScreen");
        EXPECT_EQ(numberOf(art("thumbs.holder"), "x"), 0);
    }),
        "");
    // Taps on the stage: a met customer's thumbnail shows the customer; an
    // unmet one and an empty slot are ignored.
    std::pair<int, int> met, unmet, again;
    double metIndex = 0, shown = 0;
    ASSERT_EQ(inMovie([&] {
        const Atom grid = art("thumbs.holder");
        metIndex = pageIndexes().at(3);
        met = onStage(grid, 29 + 3 * 52 + 20, 20);
        unmet = onStage(grid, 29 + 2 * 52 + 20, 52 + 20); // slot 9 of 14
        again = met;
        shown = numberOf(gallery(), "currentCustomer");
        m_calls.clear();
    }),
        "");
    tapThen(unmet, [&] {
        EXPECT_EQ(numberOf(gallery(), "currentCustomer"), shown);
        EXPECT_EQ(clicks(), 0);
    });
    tapThen(met, [&] {
        EXPECT_EQ(numberOf(gallery(), "currentCustomer"), metIndex);
        EXPECT_EQ(numberOf(gallery(), "lastClickedValue"), metIndex);
        EXPECT_EQ(clicks(), 1);
    });
    // The same customer again does nothing.
    tapThen(again, [&] { EXPECT_EQ(clicks(), 1); });
}

// A page change repaints the grid and its buttons, not the details beside
// it: the stand-in art's captions stay inside the thumbnail's parts, so
// the changed thumbnails' areas end where the grid does.
TEST_F(GalleryTest, APageChangeRepaintsOnlyTheGrid)
{
    ASSERT_EQ(inMovie([&] {
        meet(regulars(28));
        setWidth(568);
        makeSheet(2);
        open();
        call(gallery(), "addToContainer", { num(0), kTrueAtom });
    }),
        "");
    for (int i = 0; i < 3; ++i)
        step();
    std::pair<int, int> gridEnd;
    ASSERT_EQ(inMovie([&] {
        call(gallery(), "populateCustomerThumbs", { num(1), num(0) });
        const Atom grid = art("thumbs.holder");
        // The right button, hidden on the last page, ends 22 units past the
        // grid; the two rows end 2 spacings below their start.
        gridEnd = onStage(grid, numberOf(art("thumbs.right_btn"), "x") + 22,
            numberOf(gallery(), "thumbStartY") + 2 * numberOf(gallery(), "thumbSpacing"));
    }),
        "");
    SRECT rects[4];
    const int32_t count = m_session.player()->mainDisplayList()->collectDirtyRects(rects);
    ASSERT_GT(count, 0);
    SRECT all = rects[0];
    for (int32_t i = 1; i < count; ++i)
        rectUnion(&all, all, rects[i]);
    const int32_t scale = m_session.surface()->width() / m_session.stageWidth();
    EXPECT_LE(all.xmax, (gridEnd.first + 3) * scale);
    EXPECT_LE(all.ymax, (gridEnd.second + 3) * scale);
}

// The collector hears of each portrait's pixels once, while its page shows:
// a page change gives back what the last page's portraits reported before
// the new page's report their own.
TEST_F(GalleryTest, APageChangeGivesBackWhatTheLastPagesPortraitsReported)
{
    ASSERT_EQ(inMovie([&] {
        meet(regulars(28));
        setWidth(568);
        makeSheet(2);
        open();
        auto portraits = [&] {
            std::vector<BitmapDataObject*> shown;
            const Atom bitmaps = get(gallery(), "customerThumbBMPs");
            for (int i = 0, n = int(numberOf(bitmaps, "length")); i < n; ++i)
                shown.push_back(
                    dynamic_cast<BitmapDataObject*>(game::objectOf(get(bitmaps, std::to_string(i).c_str()))));
            return shown;
        };
        // The last page's portraits, kept alive to be asked after the change.
        std::array<BitmapDataObject*, 14> last {};
        VHgc::GCRoot keep(m_session.player()->gc(), last.data(), sizeof last);
        for (const double page : { 1.0, 0.0, 1.0 }) {
            SCOPED_TRACE(page);
            call(gallery(), "populateCustomerThumbs", { num(page), num(0) });
            const std::vector<BitmapDataObject*> shown = portraits();
            ASSERT_EQ(shown.size(), 14u);
            for (BitmapDataObject* portrait : shown) {
                ASSERT_NE(portrait, nullptr);
                EXPECT_EQ(portrait->bitmapCore()->reportedBytes(),
                    uint64_t(portrait->getWidth()) * uint64_t(portrait->getHeight()) * 4);
            }
            for (BitmapDataObject* gone : last) {
                const BitmapDataCore* core = gone ? gone->bitmapCore() : nullptr;
                EXPECT_EQ(core ? core->reportedBytes() : 0, 0u);
            }
            std::copy(shown.begin(), shown.end(), last.begin());
        }
    }),
        "");
}

// Nothing under or in the grid carries glyphs (a caption of the grid's area,
// a thumbnail's part or an empty slot): each page change would cross them
// again. The first page's thumbnails and the last page's, with the
// customers not met yet and the empty slots.
TEST_F(GalleryTest, NoTextLiesUnderOrInTheGrid)
{
    ASSERT_EQ(inMovie([&] {
        openOver(regulars(3));
        const Atom staticText = game::definition(m_t, "vexa.text.StaticText");
        const Atom container = get(game::definition(m_t, "vexa.display.DisplayObjectContainer"), "prototype");
        const double pages = numberOf(gallery(), "customerPages");
        for (double page : { 0.0, pages - 1 }) {
            SCOPED_TRACE(page);
            call(gallery(), "populateCustomerThumbs", { num(page), num(0) });
            const Atom grid = call(art("thumbs.holder"), "getBounds", { module() });
            std::vector<Atom> pending { get(gallery(), "clip") };
            int texts = 0;
            while (!pending.empty()) {
                const Atom at = pending.back();
                pending.pop_back();
                if (get(at, "constructor") == staticText) {
                    const Atom bounds = call(at, "getBounds", { module() });
                    if (m_t->core()->atomToBoolean(call(bounds, "intersects", { grid }))) {
                        ++texts;
                        ADD_FAILURE()
                            << "a text over " << numberOf(bounds, "x") << "," << numberOf(bounds, "y")
                            << " in the grid at " << numberOf(grid, "x") << "," << numberOf(grid, "y");
                    }
                    continue;
                }
                if (!m_t->core()->atomToBoolean(call(container, "isPrototypeOf", { at })))
                    continue;
                for (double i = 0; i < numberOf(at, "numChildren"); ++i)
                    pending.push_back(call(at, "getChildAt", { num(i) }));
            }
            EXPECT_EQ(texts, 0);
        }
    }),
        "");
}

// A thumbnail's fill and edge jump straight to their colour's frame; each
// frame shows its own shade however it is reached (from the first frame,
// back from the last, or a frame at a time), with one piece of art and no
// shade left behind from the frames passed on the way.
TEST_F(GalleryTest, AColourFrameShowsItsOwnShadeHoweverItIsReached)
{
    ASSERT_EQ(inMovie([&] {
        for (const char* part : { "menu_customer_thumb_bg", "menu_customer_thumb_edge" }) {
            SCOPED_TRACE(part);
            const Atom clip = game::construct(m_t, part);
            const double frames = numberOf(clip, "totalFrames");
            ASSERT_GT(frames, 2);
            // The shade in the middle of the edge's strip, which the fill
            // covers too; one piece of art on every frame.
            const auto drawn = [&] {
                EXPECT_EQ(numberOf(clip, "numChildren"), 1) << numberOf(clip, "currentFrame");
                const Atom pixels = game::construct(
                    m_t, "vexa.display.BitmapData", { num(47), num(47), kTrueAtom, num(0) });
                call(pixels, "draw", { clip });
                return m_t->core()->atomToNumber(call(pixels, "getPixel32", { num(23), num(45) }));
            };
            const auto shade = [&](double frame) {
                call(clip, "gotoAndStop", { num(frame) });
                return drawn();
            };
            std::vector<double> forward;
            for (double f = 1; f <= frames; ++f) {
                shade(1);
                forward.push_back(shade(f));
            }
            EXPECT_NE(forward.front(), forward.back());
            for (double f = frames; f >= 1; --f) {
                shade(frames);
                EXPECT_EQ(shade(f), forward[size_t(f - 1)]) << "back to " << f;
            }
            shade(1);
            for (double f = 2; f <= frames; ++f) {
                call(clip, "nextFrame");
                EXPECT_EQ(numberOf(clip, "currentFrame"), f);
                EXPECT_EQ(drawn(), forward[size_t(f - 1)]) << "step to " << f;
            }
        }
    }),
        "");
}

// Ivy's three stickers without her second outfit: a gift box waits.
TEST_F(GalleryTest, AWaitingGiftBoxOpensTheListByStickers)
{
    ASSERT_EQ(inMovie([&] {
        meet({ 8, 10, 12 });
        auto* badges = game::numbers(m_t, std::vector<double> {});
        for (const char* sku : { "coconuts", "coolada", "chilifeather", "pizza", "holipowder" }) {
            const Atom badge = game::construct(m_t, "Object");
            put(badge, "stickerSKU", text(sku));
            call(badges->toAtom(), "push", { badge });
        }
        put(get(module(), "challengeManager"), "badges", badges->toAtom());
        put(user(), "medalsEarned", game::numbers(m_t, std::vector<double> { 1, 1, 1, 1, 0 })->toAtom());
        makeSheet(1);
        open();
        EXPECT_EQ(textOf(get(gallery(), "customerSortMode")), "stickers");
        EXPECT_EQ(textAt("thumbs.sort_txt"), "MOST STICKERS");
        EXPECT_EQ(pageIndexes().at(0), 10);
        const Atom mark = get(get(get(gallery(), "customerThumbClips"), "0"), "sticker");
        EXPECT_EQ(get(mark, "visible"), kTrueAtom);
        EXPECT_EQ(numberOf(mark, "currentFrame"), 2);
        // Ivy's box shows its own bubble, which the sticker sort leaves be;
        // without it the sort is offered until its lesson is learnt.
        EXPECT_EQ(textOf(get(gallery(), "whichContextTraining")), "stickergivegift");
        call(gallery(), "addToContainer", { num(0) });
        EXPECT_EQ(textOf(get(gallery(), "whichContextTraining")), "stickergivegift");
        call(gallery(), "showCustomerDetails", { num(8), kFalseAtom });
        call(gallery(), "addToContainer", { num(0) });
        EXPECT_EQ(textOf(get(gallery(), "whichContextTraining")), "stickersort");
    }),
        "");
}

TEST_F(GalleryTest, TheHostsAndTheTrainingBubble)
{
    ASSERT_EQ(inMovie([&] {
        meet(regulars(2));
        makeSheet(1);
        tracedLines().clear();
        open();
        EXPECT_FALSE(logged("Customer Screen in Menu"));
        EXPECT_EQ(get(gallery(), "inMenu"), kFalseAtom);
        call(gallery(), "destroy");
        const Atom params = game::construct(m_t, "Object");
        put(params, "inMenu", kTrueAtom);
        open(params);
        EXPECT_TRUE(logged("Customer Screen in Menu"));
        EXPECT_EQ(get(gallery(), "inMenu"), kTrueAtom);
        // A key the bubble's art lacks: told, and no bubble.
        call(gallery(), "showContextTraining", { text("nosuchlesson") });
        EXPECT_TRUE(logged("Error - Context Training Doesn't Exist Yet: nosuchlesson"));
        const Atom bar = get(module(), "messageClip");
        ASSERT_FALSE(atomIsNullOrUndefined(bar));
        EXPECT_EQ(textOf(get(get(bar, "msg_txt"), "text")), "Training Doesn't Exist Yet: nosuchlesson");
        EXPECT_TRUE(atomIsNull(get(gallery(), "trainingClip")));
        EXPECT_EQ(textOf(get(gallery(), "whichContextTraining")), "none");
        // A known key: the bubble at its label, its pointer following the
        // layout.
        call(gallery(), "showContextTraining", { text("stickersort") });
        const Atom bubble = get(gallery(), "trainingClip");
        ASSERT_FALSE(atomIsNull(bubble));
        EXPECT_EQ(textOf(get(bubble, "currentLabel")), "stickersort");
        EXPECT_EQ(numberOf(get(bubble, "align_customersort"), "x"), numberOf(thumbs(), "x") + 13);
        call(gallery(), "removeContextTraining");
        EXPECT_TRUE(atomIsNull(get(gallery(), "trainingClip")));
        EXPECT_TRUE(atomIsNull(get(bubble, "parent")));
    }),
        "");
}

TEST_F(GalleryTest, TheCouponBubbleIsOfferedOncePerSlot)
{
    ASSERT_EQ(inMovie([&] {
        openOver(regulars(2));
        put(user(), "numCoupons", num(1));
        call(gallery(), "addToContainer", { num(0) });
        EXPECT_EQ(textOf(get(gallery(), "whichContextTraining")), "givecoupon");
        EXPECT_EQ(call(user(), "hasTrained", { text("givecoupon") }), kTrueAtom);
        call(gallery(), "destroy");
        open();
        call(gallery(), "addToContainer", { num(0) });
        EXPECT_EQ(textOf(get(gallery(), "whichContextTraining")), "none");
        // No customer met: no bubble, the flag stays unset.
        call(gallery(), "destroy");
        meet({});
        put(user(), "numCoupons", num(1));
        open();
        EXPECT_EQ(numberOf(gallery(), "lastClickedValue"), -1);
        call(gallery(), "addToContainer", { num(0) });
        EXPECT_EQ(textOf(get(gallery(), "whichContextTraining")), "none");
        EXPECT_EQ(call(user(), "hasTrained", { text("givecoupon") }), kFalseAtom);
        EXPECT_EQ(textAt("title.name_txt"), "No Customers Yet!");
        EXPECT_EQ(frameOf("holder.seal"), 4);
        EXPECT_EQ(get(art("info"), "visible"), kFalseAtom);
        EXPECT_EQ(get(art("styles"), "visible"), kFalseAtom);
        EXPECT_TRUE(atomIsNull(get(gallery(), "customerClip")));
    }),
        "");
}

TEST_F(GalleryTest, TheDetailsShowTheCustomer)
{
    ASSERT_EQ(inMovie([&] {
        meet({ 2, 8, 10, 80 });
        setRecord("customerFirstVisit", 0, { { 2, 3 }, { 8, 0 }, { 10, 4 }, { 80, 5 } });
        setRecord("customerSeals", 0, { { 80, 2 } });
        setRecord("customerStars", 0, { { 10, 3 }, { 80, 4 } });
        makeSheet(1);
        open();
        struct Case {
            int customer;
            const char* day;
            bool allHolidays;
            double infoFrame;
            double seal;
            std::vector<double> stars;
            bool credit;
        };
        const Case cases[] = {
            { 2, "3", true, 2, 4, { 1, 1, 1, 1, 1 }, false },
            { 8, "--", false, 1, 4, { 1, 1, 1, 1, 1 }, false },
            { 10, "4", false, 1, 4, { 2, 2, 2, 1, 1 }, false },
            { 80, "5", false, 1, 2, { 4, 4, 4, 4, 1 }, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.customer);
            call(gallery(), "showCustomerDetails", { num(c.customer), kFalseAtom });
            EXPECT_EQ(textAt("title.name_txt"),
                textOf(call(registry(), "getCustomerName", { num(c.customer), kTrueAtom })));
            EXPECT_EQ(textAt("info.day_txt"), c.day);
            if (c.allHolidays) {
                EXPECT_EQ(textAt("info.holiday_txt"), "ALL OF THEM!");
                EXPECT_EQ(get(art("info.holiday_icon"), "visible"), kFalseAtom);
            }
            EXPECT_EQ(frameOf("info"), c.infoFrame);
            EXPECT_EQ(frameOf("holder.seal"), c.seal);
            for (int i = 1; i <= 5; ++i)
                EXPECT_EQ(frameOf(("holder.star" + std::to_string(i)).c_str()), c.stars[size_t(i - 1)]) << i;
            EXPECT_EQ(get(art("info.created"), "visible"), c.credit ? kTrueAtom : kFalseAtom);
            // The figure stands in the holder.
            const Atom figure = get(gallery(), "customerClip");
            ASSERT_FALSE(atomIsNull(figure));
            EXPECT_EQ(get(figure, "parent"), art("holder"));
            EXPECT_EQ(textOf(get(figure, "currentLabel")), "portrait");
            EXPECT_EQ(numberOf(figure, "y"), -93);
            // The device draws the figure as it is.
            EXPECT_EQ(get(figure, "cacheAsBitmap"), kFalseAtom);
        }
        // Off the device the figure is cached at twice its size.
        put(module(), "isIOS", kFalseAtom);
        call(gallery(), "buildCustomer", { kFalseAtom });
        const Atom cached = get(gallery(), "customerClip");
        EXPECT_EQ(get(cached, "cacheAsBitmap"), kTrueAtom);
        EXPECT_EQ(numberOf(get(cached, "cacheAsBitmapMatrix"), "a"), 2);
        EXPECT_EQ(numberOf(get(cached, "cacheAsBitmapMatrix"), "d"), 2);
        // Hope's designer.
        EXPECT_EQ(textAt("info.created.name_txt"), "Brenwyle");
        EXPECT_EQ(numberOf(art("info.created"), "y"), 37);
        // The food critic's block.
        meet({ 1 });
        call(gallery(), "showCustomerDetails", { num(1), kFalseAtom });
        EXPECT_EQ(frameOf("info"), 3);
    }),
        "");
}

TEST_F(GalleryTest, TheOutfitButtonsStoreTheCodeAndTellTheShopOfAChange)
{
    ASSERT_EQ(inMovie([&] {
        // A customer with a holiday outfit, and the rank that brings its
        // month.
        double customer = 0, month = 0;
        meet({});
        for (int i = 8; i <= 116 && month == 0; ++i) {
            month = m_t->core()->atomToNumber(call(registry(), "getCustomerHolidayOutfitMonth", { num(i) }));
            customer = i;
        }
        ASSERT_GT(month, 0);
        meet({ int(customer) });
        setRecord("customerSecondOutfits", 0, { { int(customer), 1 } });
        makeSheet(1);
        open();
        int outfitEvents = 0;
        call(get(get(module(), "apiHelper"), "api"), "addEventListener",
            { text("eventOutfit"), function([&](const std::vector<Atom>& args) {
                 EXPECT_EQ(numberOf(args.at(0), "value"), customer);
                 ++outfitEvents;
                 return kUndefinedAtom;
             }) });
        const auto wearing
            = [&] { return m_t->core()->atomToNumber(call(user(), "getWearingOutfit", { num(customer) })); };
        // Out of season: regular 1, alternate 2; the same button again sends
        // nothing.
        ASSERT_NE(m_t->core()->atomToNumber(call(user(), "getHolidayMonth")), month);
        press("styles.styleB_btn");
        EXPECT_EQ(wearing(), 2);
        EXPECT_EQ(outfitEvents, 1);
        EXPECT_EQ(frameOf("styles.styleB_btn"), 2);
        press("styles.styleB_btn");
        EXPECT_EQ(outfitEvents, 1);
        press("styles.styleA_btn");
        EXPECT_EQ(wearing(), 1);
        EXPECT_EQ(outfitEvents, 2);
        EXPECT_TRUE(called("sound.playSound takephoto.wav"));
        // In the customer's holiday month: regular 3, alternate 4, and the
        // holiday button takes them back to 1 and 2.
        double rank = 1;
        for (; rank < 200; ++rank) {
            put(user(), "myRank", num(rank));
            if (m_t->core()->atomToNumber(call(user(), "getHolidayMonth")) == month)
                break;
        }
        ASSERT_LT(rank, 200);
        call(gallery(), "showCustomerDetails", { num(customer), kFalseAtom });
        EXPECT_EQ(get(art("styles.styleH_btn"), "visible"), kTrueAtom);
        const struct {
            const char* button;
            double code;
        } steps[] = { { "styles.styleA_btn", 3 }, { "styles.styleH_btn", 1 }, { "styles.styleB_btn", 4 },
            { "styles.styleH_btn", 2 } };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.button);
            press(s.button);
            EXPECT_EQ(wearing(), s.code);
        }
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::gallerytest
