// game/customers/tests/GalleryActionsTest.cpp: what the player acts on under
// a customer's details in the gallery: the order ticket's layout, picture and
// zoom, the sticker row with its badge panel and the gift box, and the coupon
// button with the callbacks of the two scenes.
#include "game/customers/tests/GalleryFixture.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tvmplus::gametest::galleryactionstest {
namespace {

// Drives the gallery through its script methods and dispatched mouse events, then reads back its
// properties, its art, the recorded calls and the traced lines. The tests run their body inside
// inMovie and set up in a fixed order: customers met, sheet made, gallery opened, then a customer
// shown or an order laid out. Changes to the user record, badges or upscale are written first and
// picked up by a later showCustomerDetails call, event or callback. The outfit and delivery scenes
// are opened but not played: the tests remove them and call the gallery's callbacks themselves.
// The recorded calls and traces pile up, so they are cleared just before the step whose effect is
// looked for.
constexpr int kIvy = 10;

// Adds to the gallery fixture what a player's actions need: a mouse press on a clip, a known set
// of badges, and short reads of the sticker row, the context bubble and the learnt lessons.
class GalleryActionsTest : public GalleryFixture {
protected:
    Atom gallery() { return m_gallery; }
    // Dispatches a mouseDown straight to the target, with no pointer position or hit test, so a
    // clip gets the event even where a real pointer could not reach it. Checks of mouseEnabled are
    // therefore made separately.
    void press(Atom target)
    {
        call(target, "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") }) });
    }
    // The customers are met before the gallery opens. The sticker test runs these steps by hand,
    // because its badges must be in place between meeting and opening.
    void openOver(const std::vector<int>& met, double w = 480)
    {
        meet(met);
        setWidth(w);
        makeSheet(1);
        open();
    }
    Atom list(const std::vector<const char*>& items)
    {
        std::vector<std::string_view> views(items.begin(), items.end());
        return game::texts(m_t, views)->toAtom();
    }
    // n badges; the customer's three sticker tags on the badges at those
    // indexes, earned as given. A badge counts its tally when it is tagged.
    std::vector<std::string> badgeTheStickers(
        int customer, const std::vector<int>& at, const std::vector<bool>& earned, int n = 120)
    {
        // Tag s of this list goes with entry s of at and of earned, so both vectors need the same
        // length, and no more entries than the customer has tags.
        const Atom tags = call(registry(), "getCustomerStickers", { num(customer) });
        std::vector<std::string> names;
        auto* badges = game::numbers(m_t, std::vector<double> {});
        // Runs parallel to the badges: medal i belongs to badge i. The indexes in at must
        // therefore lie below n, as 119 does with the default of 120.
        std::vector<double> medals(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            const Atom badge = game::construct(m_t, "Object");
            // A filler tag, different on each badge, so that an untagged badge is not taken for
            // one of the customer's stickers.
            put(badge, "stickerSKU", text(("none" + std::to_string(i)).c_str()));
            put(badge, "title", text(("Badge " + std::to_string(i)).c_str()));
            put(badge, "description", text(("Does " + std::to_string(i)).c_str()));
            put(badge, "showTally", kTrueAtom);
            put(badge, "targetAmount", num(10));
            put(badge, "tally", num(3));
            call(badges->toAtom(), "push", { badge });
        }
        // With at { 6, 41, 119 } and earned { true, true, false }, the first tag lands on badge 6
        // with medal 1, the second on badge 41 with medal 1, and the third on badge 119 with medal
        // 0.
        for (size_t s = 0; s < at.size(); ++s) {
            const Atom tag = get(tags, std::to_string(s).c_str());
            names.push_back(textOf(tag));
            put(get(badges->toAtom(), std::to_string(at[s]).c_str()), "stickerSKU", tag);
            medals[size_t(at[s])] = earned[s] ? 1 : 0;
        }
        // Badges and medals are replaced together, as an index into one has to name the matching
        // entry of the other.
        put(get(module(), "challengeManager"), "badges", badges->toAtom());
        put(user(), "medalsEarned", game::numbers(m_t, medals)->toAtom());
        return names;
    }
    // Reads the row afresh at each call, so it still finds the right clip after the gallery has
    // built its stickers again.
    Atom sticker(int slot) { return get(get(gallery(), "stickers"), std::to_string(slot).c_str()); }
    // The key of the context bubble now up, or "none" when there is none.
    std::string bubble() { return textOf(get(gallery(), "whichContextTraining")); }
    bool trained(const char* key) { return call(user(), "hasTrained", { text(key) }) == kTrueAtom; }
};

// Lays out five orders, one after another, in the same open gallery and compares the position of
// each panel. A panel left over from the previous order would show up as a wrong count.
TEST_F(GalleryActionsTest, TheTicketPlacesItsPanelsByTheOrder)
{
    // A failed ASSERT inside the lambda leaves the lambda alone; the result of inMovie is still
    // checked after it.
    ASSERT_EQ(inMovie([&] {
        openOver({ kIvy });
        struct Panel {
            double x, y;
        };
        struct Case {
            const char* name;
            std::vector<const char*> cookies, icecreams, toppings, drops;
            std::vector<Panel> panels; // cookies, ice creams, toppings, drops
        };
        // The number of cookies sets the columns: one stands at x 31, two at 14 and 46, three at
        // 3, 31 and 59. In the second case six parts give five panels: the first drop makes none
        // but keeps its column, so the cherry stays at 46. Toppings stack downwards from the top,
        // here from y 29 above the drop's place to 125.5 for the first one, and the banana, though
        // a drop by name, is placed among the toppings when it is listed there.
        const Case cases[] = {
            { "one section", { "cookie_regular" }, { "icecream_vanilla" }, {}, { "drop_cherry" },
                { { 31, 179 }, { 31, 147 }, { 31, 29 } } },
            { "two sections, an empty drop", { "cookie_regular", "cookie_fudge" },
                { "icecream_vanilla", "icecream_chocolate" }, {}, { "", "drop_cherry" },
                { { 14, 179 }, { 46, 179 }, { 14, 147 }, { 46, 147 }, { 46, 29 } } },
            { "three sections", { "cookie_regular", "cookie_fudge", "cookie_oatmeal" }, {}, {}, {},
                { { 3, 179 }, { 31, 179 }, { 59, 179 } } },
            { "toppings over drops", { "cookie_regular" }, {},
                { "syrup_chocolate", "rainbowsprinkles", "drop_banana", "syrup_strawberry" },
                { "drop_cherry" },
                { { 31, 179 }, { 44, 125.5 }, { 44, 102.5 }, { 31, 56.5 }, { 44, 56.5 }, { 31, 29 } } },
            { "a long drop alone", { "cookie_regular" }, {}, { "drop_banana" }, {},
                { { 31, 179 }, { 31, 31 } } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Atom order = game::construct(m_t, "verodIred.data.CustomerOrder");
            put(order, "cookies", list(c.cookies));
            // One mix-in for each cookie, so that entry i of both lists describes the same
            // section.
            put(order, "mixables", list(std::vector<const char*>(c.cookies.size(), "mix_chocolatechips")));
            put(order, "icecreams", list(c.icecreams));
            put(order, "toppings", list(c.toppings));
            put(order, "drops", list(c.drops));
            put(gallery(), "orderData", order);
            // Called directly because showCustomerDetails goes on to turn the panels into one
            // picture and lets go of panelHolder and panelParts, which are read here.
            call(gallery(), "createOrderPanels");
            const Atom parts = get(gallery(), "panelParts");
            // Stops the case on a wrong count, before the loop reads panels that are not there.
            ASSERT_EQ(numberOf(parts, "length"), double(c.panels.size()));
            for (size_t i = 0; i < c.panels.size(); ++i) {
                const Atom panel = get(parts, std::to_string(i).c_str());
                EXPECT_EQ(numberOf(panel, "x"), c.panels[i].x) << i;
                EXPECT_EQ(numberOf(panel, "y"), c.panels[i].y) << i;
                EXPECT_EQ(get(panel, "visible"), kFalseAtom);
            }
            // Each cookie carries its mix-in.
            const Atom mix = get(get(gallery(), "panelSubParts"), "0");
            EXPECT_EQ(get(mix, "parent"), get(parts, "0"));
            // The mix-in is a child of the cookie's panel, so this 16 is measured from the cookie
            // and stays the same in any column.
            EXPECT_EQ(numberOf(mix, "y"), 16);
            // The holder's offset is the same for one, two or three sections; the columns are
            // centred by the panels' own positions.
            EXPECT_EQ(numberOf(get(gallery(), "panelHolder"), "x"), -44);
        }
    }),
        "");
}

// Follows one ticket from its small size to full size, back, and round again in mid-way, then
// checks that a new customer's ticket takes over the zoom.
TEST_F(GalleryActionsTest, TheTicketIsOnePictureThatZoomsOnATap)
{
    ASSERT_EQ(inMovie([&] {
        openOver({ 1, 8, kIvy });
        // Has to be set before the customer is shown, since the picture is drawn at that moment.
        put(module(), "upscaleAmount", num(2));
        call(gallery(), "showCustomerDetails", { num(kIvy), kFalseAtom });
        const Atom ticket = get(gallery(), "ticketClip");
        ASSERT_FALSE(atomIsNull(ticket));
        EXPECT_EQ(get(ticket, "parent"), get(gallery(), "clip"));
        EXPECT_EQ(numberOf(ticket, "scaleX"), 0.25);
        EXPECT_EQ(numberOf(ticket, "x"), 17);
        EXPECT_EQ(numberOf(ticket, "y"), 211);
        // Only the picture is left, drawn at the upscale and shown at half.
        EXPECT_TRUE(atomIsNull(get(gallery(), "panelHolder")));
        EXPECT_TRUE(atomIsNull(get(gallery(), "panelParts")));
        const Atom picture = get(gallery(), "ticketBitmap");
        EXPECT_EQ(get(picture, "parent"), ticket);
        EXPECT_EQ(numberOf(picture, "scaleX"), 0.5);
        EXPECT_GT(numberOf(get(gallery(), "ticketBMP"), "width"), 40);
        EXPECT_EQ(get(ticket, "mouseChildren"), kFalseAtom);
        // The food critic has no ticket, and the last one is gone.
        call(gallery(), "showCustomerDetails", { num(1), kFalseAtom });
        EXPECT_TRUE(atomIsNull(get(gallery(), "ticketClip")));
        // The test still holds the old clip, so it can tell that the ticket was taken off the
        // display and not merely forgotten by the gallery.
        EXPECT_TRUE(atomIsNull(get(ticket, "parent")));
        // A layout under a pixel still makes a 1 x 1 picture.
        put(module(), "upscaleAmount", num(0.001));
        // Showing Ivy again makes a new picture at the new upscale; changing the number alone
        // would leave the old one.
        call(gallery(), "showCustomerDetails", { num(kIvy), kFalseAtom });
        EXPECT_EQ(numberOf(get(gallery(), "ticketBMP"), "width"), 1);
        EXPECT_EQ(numberOf(get(gallery(), "ticketBMP"), "height"), 1);
        // Back to a normal upscale and a new picture, so that the zoom below does not run on the 1
        // x 1 ticket.
        put(module(), "upscaleAmount", num(1));
        call(gallery(), "showCustomerDetails", { num(kIvy), kFalseAtom });

        // A tap eases it to full size, snapping on the seventh frame.
        m_calls.clear();
        press(get(gallery(), "ticketClip"));
        EXPECT_TRUE(called("sound.playSound grabticket.wav"));
        const Atom big = get(gallery(), "ticketClip");
        int frames = 0;
        // Half of the remaining way is covered in a frame: 0.25, 0.625, 0.8125 and so on to about
        // 0.988 after six frames, and the seventh lands on exactly 1. The limit of 20 ends the
        // loop if the ticket never gets there.
        while (numberOf(big, "scaleX") != 1 && frames < 20) {
            call(gallery(), "updateScreen");
            ++frames;
        }
        EXPECT_EQ(frames, 7);
        EXPECT_EQ(numberOf(big, "x"), 48);
        EXPECT_EQ(numberOf(big, "y"), 164);
        // A second tap on the way back turns it round where it is.
        press(big);
        EXPECT_TRUE(called("sound.playSound dropticket.wav"));
        call(gallery(), "updateScreen");
        call(gallery(), "updateScreen");
        // Two frames into the way back the ticket must lie strictly between its two sizes;
        // otherwise the third tap would not test a turn in mid-way.
        const double between = numberOf(big, "scaleX");
        EXPECT_GT(between, 0.25);
        EXPECT_LT(between, 1);
        press(big);
        call(gallery(), "updateScreen");
        // The turned ticket eases from where it stood and does not jump to either end. Were it at
        // 0.4375, for example, one frame would bring it to 0.71875.
        EXPECT_NEAR(numberOf(big, "scaleX"), between + (1 - between) / 2, 0.01);
        // The zoom outlives a change of customer: the new ticket grows too.
        call(gallery(), "showCustomerDetails", { num(8), kFalseAtom });
        // The change of customer made a new clip, so it is fetched again; big is still the old
        // ticket. The new one starts at 0.25 and takes the same seven frames with no tap.
        const Atom next = get(gallery(), "ticketClip");
        EXPECT_EQ(numberOf(next, "scaleX"), 0.25);
        for (int i = 0; i < 7; ++i)
            call(gallery(), "updateScreen");
        EXPECT_EQ(numberOf(next, "scaleX"), 1);
    }),
        "");
}

// Walks through the sticker row's states in order: two of three earned, all three earned with the
// gift box, the box opened, and the second outfit owned. Each stage builds on what the one before
// left in the user record.
TEST_F(GalleryActionsTest, TheStickersShowTheirBadgesAndGiveWayToTheGiftBox)
{
    ASSERT_EQ(inMovie([&] {
        meet({ 8, kIvy });
        const std::vector<std::string> tags = badgeTheStickers(kIvy, { 6, 41, 119 }, { true, true, false });
        // Badge 119 waits for a customer the player has not met.
        put(get(get(get(module(), "challengeManager"), "badges"), "119"), "reqCustomer",
            call(registry(), "getCustomerName", { num(50) }));
        makeSheet(1);
        open();
        call(gallery(), "showCustomerDetails", { num(kIvy), kFalseAtom });
        // No customer was pressed here, so the test itself records Ivy as the last one clicked.
        put(gallery(), "lastClickedValue", num(kIvy));
        // Earned on frame 1, the others on 2; the hint while the second
        // outfit is locked.
        ASSERT_EQ(numberOf(get(gallery(), "stickers"), "length"), 3);
        const double frames[] = { 1, 1, 2 };
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(numberOf(sticker(i), "currentFrame"), frames[i]) << i;
            EXPECT_EQ(numberOf(sticker(i), "x"), -60 + 60 * i);
            EXPECT_EQ(get(get(sticker(i), "lines"), "visible"), kFalseAtom);
        }
        EXPECT_EQ(get(art("stickers.message"), "visible"), kTrueAtom);
        EXPECT_EQ(get(art("stickers.gift_btn"), "visible"), kFalseAtom);
        // The panel of each: its number, title, tally and look.
        struct Panel {
            const char* title;
            const char* description;
            const char* tally;
            double bgFrame, panelX, titleColour, pointerX;
            bool check;
        };
        // The number shown is the badge's index plus one, padded to three digits: 6 gives 007 and
        // 119 gives 120. The tally joins the badge's tally and targetAmount, 3 and 10. The hidden
        // badge gives up neither its title nor its tally, and has the plain frame, a grey title
        // and no check mark. The pointer follows the stickers at -60, 0 and 60 to within two
        // pixels.
        const Panel panels[] = {
            { "007  Badge 6", "Does 6", "(3/10)", 2, 15, 0xFF8417, -58, true },
            { "042  Badge 41", "Does 41", "(3/10)", 2, 15, 0xFF8417, 1, true },
            { "120  (Hidden Achievement)", "You don't have everything available to earn this Sticker yet!",
                "", 1, 4, 0x666666, 60, false },
        };
        // Pressing another sticker while a panel is open moves the panel over in one press; no
        // closing press is needed between them.
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            press(sticker(i));
            EXPECT_EQ(get(gallery(), "isOverSticker"), kTrueAtom);
            EXPECT_EQ(numberOf(gallery(), "showingWhichStickerDetails"), i);
            EXPECT_EQ(textAt("stickerinfo.panel.title_txt"), panels[i].title);
            EXPECT_EQ(textAt("stickerinfo.panel.description_txt"), panels[i].description);
            EXPECT_EQ(textAt("stickerinfo.panel.tally_txt"), panels[i].tally);
            EXPECT_EQ(frameOf("stickerinfo.panel.bg"), panels[i].bgFrame);
            EXPECT_EQ(frameOf("stickerinfo.pointer"), panels[i].bgFrame);
            EXPECT_EQ(numberOf(art("stickerinfo.panel"), "x"), panels[i].panelX);
            EXPECT_EQ(numberOf(art("stickerinfo.panel.title_txt"), "textColor"), panels[i].titleColour);
            EXPECT_EQ(numberOf(art("stickerinfo.pointer"), "x"), panels[i].pointerX);
            EXPECT_EQ(
                get(art("stickerinfo.panel.checkmark"), "visible"), panels[i].check ? kTrueAtom : kFalseAtom);
        }
        // The open sticker again closes its panel. The panel fades in by a
        // fifth a frame; as alpha is kept in 256ths, five frames bring it
        // short of 1 and the sixth to 1.
        press(sticker(2));
        EXPECT_EQ(get(gallery(), "isOverSticker"), kFalseAtom);
        EXPECT_EQ(numberOf(gallery(), "showingWhichStickerDetails"), -1);
        press(sticker(1));
        for (int i = 0; i < 5; ++i)
            call(gallery(), "updateScreen");
        // A fifth is kept as 51/256, so five frames reach 255/256, about 0.996: above 0.99 but not
        // yet 1.
        EXPECT_GT(numberOf(art("stickerinfo"), "alpha"), 0.99);
        call(gallery(), "updateScreen");
        EXPECT_EQ(numberOf(art("stickerinfo"), "alpha"), 1);

        // The third earned meanwhile: the row is built again, the gift box
        // waits in the stickers' place with its bubble.
        put(get(user(), "medalsEarned"), "119", num(1));
        call(get(get(module(), "apiHelper"), "api"), "dispatchEvent",
            { game::construct(m_t, "vexa.events.Event", { text("earnedSticker") }) });
        EXPECT_EQ(get(art("stickers.gift_btn"), "visible"), kTrueAtom);
        EXPECT_EQ(get(art("stickers.gift_btn"), "mouseEnabled"), kTrueAtom);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(get(sticker(i), "visible"), kFalseAtom);
        EXPECT_EQ(bubble(), "stickergivegift");
        // The second sticker's panel was still open until now; building the row again closes it.
        EXPECT_EQ(get(gallery(), "isOverSticker"), kFalseAtom);
        // Another customer puts the box and its bubble away.
        call(gallery(), "showCustomerDetails", { num(8), kFalseAtom });
        EXPECT_EQ(get(art("stickers.gift_btn"), "visible"), kFalseAtom);
        EXPECT_EQ(bubble(), "none");

        // Opening the box hands over to the outfit scene and marks the
        // lessons learnt.
        call(gallery(), "showCustomerDetails", { num(kIvy), kFalseAtom });
        m_calls.clear();
        // Puts the gallery on display first, so that its missing parent after the press shows that
        // it stepped aside.
        call(gallery(), "addToContainer", { num(0), kTrueAtom });
        press(art("stickers.gift_btn"));
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        EXPECT_EQ(get(art("stickers.gift_btn"), "mouseEnabled"), kFalseAtom);
        for (const char* key :
            { "stickergivegift", "stickersort", "stickeropencustomers", "stickeropenmenu" })
            EXPECT_TRUE(trained(key)) << key;
        EXPECT_FALSE(atomIsNull(get(module(), "unlockOutfitScreen")));
        EXPECT_TRUE(atomIsNull(get(art(""), "parent")));
        // The outfit scene is not played. The test removes it and makes the two changes to the
        // user record itself, before the callback reads them.
        call(module(), "removeUnlockOutfitScreen");
        // Its callback: the figure dressed anew, the box closed, the shop told.
        call(user(), "unlockAlternateOutfit", { num(kIvy) });
        call(user(), "setWearingOutfit", { num(kIvy), num(2) });
        std::vector<double> outfitEvents;
        call(get(get(module(), "apiHelper"), "api"), "addEventListener",
            { text("eventOutfit"), function([&](const std::vector<Atom>& args) {
                 outfitEvents.push_back(numberOf(args.at(0), "value"));
                 return kUndefinedAtom;
             }) });
        // Kept to compare clips by identity: a figure dressed anew is a new clip, not the old one
        // changed.
        const Atom before = get(gallery(), "customerClip");
        tracedLines().clear();
        call(gallery(), "finishedGivingOutfit");
        EXPECT_EQ(outfitEvents, std::vector<double> { kIvy });
        EXPECT_NE(get(gallery(), "customerClip"), before);
        EXPECT_EQ(get(art(""), "parent"), m_container);
        EXPECT_EQ(get(art("stickers.gift_btn"), "visible"), kFalseAtom);
        EXPECT_EQ(get(art("stickers.message"), "visible"), kFalseAtom);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(get(sticker(i), "visible"), kTrueAtom);
        EXPECT_EQ(bubble(), "customeroutfit");
        EXPECT_TRUE(logged("(Start of Day - Save Data.)"));
        // With the second outfit the row is plain stickers, whatever is
        // earned.
        put(get(user(), "medalsEarned"), "6", num(0));
        call(gallery(), "showCustomerDetails", { num(kIvy), kFalseAtom });
        EXPECT_EQ(get(art("stickers.message"), "visible"), kFalseAtom);
        EXPECT_EQ(get(art("stickers.gift_btn"), "visible"), kFalseAtom);
        EXPECT_EQ(get(sticker(0), "visible"), kTrueAtom);
        (void)tags;
    }),
        "");
}

// Checks the coupon button's states first, then the bubble, the press that opens the delivery
// scene, and last the callback from both places the gallery can be opened.
TEST_F(GalleryActionsTest, TheCouponGoesToOneCustomerAtATime)
{
    ASSERT_EQ(inMovie([&] {
        openOver({ 2, 8, kIvy });
        struct Case {
            const char* name;
            int customer;
            // A holder of -1 means that no customer has a coupon waiting.
            double coupons, holder;
            bool shown, clickable, check, other;
        };
        // The button shows when a coupon is owned or already out, and takes a press just when one
        // is owned and none is out. So Ivy, holding one with none left, sees the check mark, while
        // customer 8 with two left is still blocked by hers. A closer gets no button even with
        // three coupons owned.
        const Case cases[] = {
            { "a closer", 2, 3, -1, false, false, false, false },
            { "the holder", kIvy, 0, kIvy, true, false, true, false },
            { "another holds one", 8, 2, kIvy, true, false, false, true },
            { "none out", 8, 1, -1, true, true, false, false },
            { "none owned", 8, 0, -1, false, false, false, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            put(user(), "numCoupons", num(c.coupons));
            put(user(), "couponCustomer", num(c.holder));
            // The second argument is false here, so the case where a coupon can go does not use up
            // the bubble that is tested after the loop.
            call(gallery(), "showCustomerDetails", { num(c.customer), kFalseAtom });
            EXPECT_EQ(get(art("coupon"), "visible"), c.shown ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(get(art("coupon"), "mouseEnabled"), c.clickable ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(get(art("coupon"), "mouseChildren"), kFalseAtom);
            if (c.shown) {
                EXPECT_EQ(get(art("coupon.checkmark"), "visible"), c.check ? kTrueAtom : kFalseAtom);
                EXPECT_EQ(get(art("coupon.other"), "visible"), c.other ? kTrueAtom : kFalseAtom);
            }
        }
        // The bubble once, when a customer is chosen and a coupon can go.
        put(user(), "numCoupons", num(1));
        put(user(), "couponCustomer", num(-1));
        // A coupon can go, yet the closer gets no bubble and the lesson stays unlearnt for Ivy.
        // Customer 8 could take one too, but by then the lesson has been learnt.
        call(gallery(), "showCustomerDetails", { num(2), kTrueAtom });
        EXPECT_EQ(bubble(), "none");
        call(gallery(), "showCustomerDetails", { num(kIvy), kTrueAtom });
        EXPECT_EQ(bubble(), "givecoupon");
        EXPECT_TRUE(trained("givecoupon"));
        call(gallery(), "showCustomerDetails", { num(8), kTrueAtom });
        EXPECT_EQ(bubble(), "none");

        // Sending it: the delivery scene opens and the gallery steps aside.
        call(gallery(), "addToContainer", { num(0), kTrueAtom });
        call(gallery(), "showCustomerDetails", { num(kIvy), kFalseAtom });
        m_calls.clear();
        press(art("coupon"));
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        EXPECT_EQ(get(art("coupon"), "mouseEnabled"), kFalseAtom);
        EXPECT_EQ(get(art("coupon.checkmark"), "visible"), kTrueAtom);
        const Atom scene = get(module(), "deliverCouponScreen");
        ASSERT_FALSE(atomIsNull(scene));
        EXPECT_EQ(numberOf(scene, "customerIndex"), kIvy);
        EXPECT_EQ(get(scene, "inMenu"), kFalseAtom);
        EXPECT_TRUE(atomIsNull(get(art(""), "parent")));
        // Removes the scene without playing it; its callback is called directly further down.
        call(module(), "removeDeliverCouponScreen");

        // The callback: from the panel "visittoday" and the record stored,
        // from the pause menu "visittomorrow" and nothing stored; "coupon"
        // counted once a coupon.
        int tallied = 0;
        const Atom badge = game::construct(m_t, "Object");
        put(badge, "challengeType", text("tagged"));
        put(badge, "tagName", text("coupon"));
        // A script function in place of a real badge's counting, so the test sees how often the
        // "coupon" tag is reported.
        put(badge, "addToTally", function([&](const std::vector<Atom>&) {
            ++tallied;
            return kFalseAtom;
        }));
        auto* badges = game::numbers(m_t, std::vector<double> {});
        call(badges->toAtom(), "push", { badge });
        put(get(module(), "challengeManager"), "badges", badges->toAtom());
        // Runs on over both passes, unlike tallied, which starts from 0 in each; hence the 2 after
        // the loop.
        int broadcasts = 0;
        call(get(get(module(), "apiHelper"), "api"), "addEventListener",
            { text("gaveCoupon"), function([&](const std::vector<Atom>&) {
                 ++broadcasts;
                 return kUndefinedAtom;
             }) });
        const struct {
            bool inMenu;
            const char* bubble;
            bool stored;
        } callbacks[] = { { false, "visittoday", true }, { true, "visittomorrow", false } };
        for (const auto& c : callbacks) {
            SCOPED_TRACE(c.bubble);
            put(gallery(), "inMenu", c.inMenu ? kTrueAtom : kFalseAtom);
            // Taken off the display before each callback, so that the parent check proves the
            // callback puts the gallery back.
            call(gallery(), "removeFromContainer");
            // Without this the save traced in the first pass would still be found in the second,
            // where nothing may be stored.
            tracedLines().clear();
            tallied = 0;
            call(gallery(), "finishedGivingCoupon");
            EXPECT_EQ(get(art(""), "parent"), m_container);
            EXPECT_EQ(bubble(), c.bubble);
            EXPECT_EQ(tallied, 1);
            EXPECT_EQ(logged("(Start of Day - Save Data after giving coupon.)"), c.stored);
        }
        EXPECT_EQ(broadcasts, 2);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::galleryactionstest
