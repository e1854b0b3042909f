// game/customers/tests/DeliveryScenesTest.cpp: the gallery's two scenes: the
// backdrop of where the customer is (its sizes by upscale, its place, its
// tints and the seasonal house), the outfit-unlock scene's figures and
// timeline, the coupon delivery's booking, and how both close.
#include "game/customers/tests/GalleryFixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tvmplus::gametest::deliveryscenestest {
namespace {

// The tests open the two gallery scenes through the module's show functions inside the running
// movie, then read the outcome from the scene's properties, the recorded calls and the traced
// lines. No test waits for real frames: a helper puts the scene's clip on a chosen frame and runs
// the scene's update by hand, so effects tied to a frame can be checked exactly. The module holds
// the open scene of each kind, and going to the last frame closes it and frees that place. A loop
// that opens several scenes therefore has to close each one before the next.
constexpr int kIvy = 10;

// The test framework builds a new fixture object for each test, so the callback counter and the
// failure switch start fresh every time. Values a test writes into the user or the module are not
// reset here, so a test should set the ones it relies on.
class DeliveryScenesTest : public GalleryFixture {
protected:
    DeliveryScenesTest()
        : GalleryFixture(GameStart::kOncePerSuite)
    {
    }
    void SetUp() override
    {
        GalleryFixture::SetUp();
        ASSERT_EQ(inMovie([&] {
            meet({ 8, kIvy });
            m_sound = standSound();
            // These two tracks decide which music a closing scene brings back. With nothing fading
            // it is the playing track, music_shop, as the coupon test expects; the outfit test
            // sets a fading track, and that one is taken instead.
            put(m_sound, "playingWhichTrack", text("music_shop"));
            put(m_sound, "fadingWhichTrack", text("none"));
        }),
            "");
    }
    double indexOf(const char* name)
    {
        return numberOf(call(registry(), "getCustomerIndex", { text(name) }));
    }
    // A numberOf declared in this class hides the base's versions that take an object and a
    // property name; the using line below brings them back beside this one.
    double numberOf(Atom value) { return m_t->core()->atomToNumber(value); }
    using GalleryFixture::numberOf;
    // The scene's callback: a clip's next frame, so that its frame counts
    // the calls (the clip stays on the stage); or, failing, its gotoAndStop
    // without a frame.
    Atom callback()
    {
        // The counter is made once and kept for the whole test, so calls from several scenes add
        // up. It is stopped on frame 1, so that only the callback moves it.
        if (atomIsNull(m_counter)) {
            m_counter = game::construct(m_t, "customer_gift_btn");
            call(m_counter, "gotoAndStop", { num(1) });
            call(get(module(), "gameOverlay"), "addChild", { m_counter });
        }
        // The method is chosen when the scene is opened, so m_callbackFails must be set before
        // that; changing it later does not affect an open scene.
        return game::method(m_t, m_counter, m_callbackFails ? "gotoAndStop" : "nextFrame");
    }
    // Frames count from 1, so frame 4 means three calls. The clip cannot go past its last frame,
    // which limits how many calls can be told apart. It needs a counter, so a scene must have been
    // opened first.
    int callbacks() { return int(numberOf(m_counter, "currentFrame")) - 1; }
    Atom outfitScene(double customer)
    {
        call(module(), "showUnlockOutfitScreen", { num(customer), callback() });
        // This reads what the module holds rather than what was just asked for. If an outfit scene
        // is already running, that one comes back, which the test of a second open relies on.
        return get(module(), "unlockOutfitScreen");
    }
    Atom couponScene(double customer, bool inMenu)
    {
        call(module(), "showDeliverCouponScreen",
            { num(customer), callback(), inMenu ? kTrueAtom : kFalseAtom });
        return get(module(), "deliverCouponScreen");
    }
    // The scene's timeline at that frame, as its enter-frame sees it.
    void at(Atom scene, double frame)
    {
        // A negative frame stands for the last one, where the scene closes. The update runs for
        // the chosen frame only: going from 56 to 117 runs nothing for the frames between, so a
        // test must visit each frame whose effect it checks.
        const Atom clip = get(scene, "clip");
        call(clip, "gotoAndStop", { num(frame < 0 ? numberOf(clip, "totalFrames") : frame) });
        call(scene, "updateScreen", { kNullAtom });
    }
    // Every ninth pixel of a bitmap's data.
    std::vector<uint32_t> pixelsOf(Atom bitmap)
    {
        const Atom data = get(bitmap, "bitmapData");
        std::vector<uint32_t> out;
        // Sampling keeps the comparison quick: a 695 by 320 bitmap gives 78 columns by 36 rows,
        // 2808 values. A difference lying wholly between the sampled pixels goes unnoticed.
        for (double y = 0; y < numberOf(data, "height"); y += 9)
            for (double x = 0; x < numberOf(data, "width"); x += 9)
                out.push_back(uint32_t(numberOf(call(data, "getPixel32", { num(x), num(y) }))));
        return out;
    }
    // A manager whose order line holds the customer.
    void inShop(double customer)
    {
        // Each call puts a new manager in the module, so the customer of an earlier call is no
        // longer in the shop. A bare object with a customerType is enough for the scene to find
        // the customer.
        const Atom manager = game::construct(m_t, "verodIred.managers.CustomerManager", { module() });
        const Atom someone = game::construct(m_t, "Object");
        put(someone, "customerType", num(customer));
        call(get(manager, "orderline"), "push", { someone });
        put(module(), "customerManager", manager);
    }

    Atom m_sound = kNullAtom;
    Atom m_counter = kNullAtom;
    bool m_callbackFails = false;
};

TEST_F(DeliveryScenesTest, TheBackdropIsSizedByTheUpscaleAndCentred)
{
    ASSERT_EQ(inMovie([&] {
        const Atom scene = couponScene(kIvy, false);
        ASSERT_FALSE(atomIsNull(scene));
        // The sizes are written out because they are not plain multiples of the first row: twice
        // 695 is 1390, yet the bitmap is 1389 wide. The rows for 2 and 3 are equal, since the
        // upscale stops counting at 2.
        const struct {
            double upscale, outsideW, outsideH, lobbyW, lobbyH;
        } cases[] = {
            { 1, 695, 320, 694, 320 },
            { 1.5, 1042, 480, 1041, 480 },
            { 2, 1389, 639, 1387, 640 },
            { 3, 1389, 639, 1387, 640 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.upscale);
            put(module(), "upscaleAmount", num(c.upscale));
            // The bitmap is scaled back down by the same capped upscale, so it covers about the
            // same width on the stage: 1042 / 1.5 is 694.67 and 1389 / 2 is 694.5.
            const double shownAt = c.upscale < 2 ? c.upscale : 2;
            for (const char* builder : { "createApartmentBackdropBitmap", "createOutsideBackdropBitmap" }) {
                const Atom bitmap = call(scene, builder);
                EXPECT_EQ(numberOf(get(bitmap, "bitmapData"), "width"), c.outsideW) << builder;
                EXPECT_EQ(numberOf(get(bitmap, "bitmapData"), "height"), c.outsideH) << builder;
                EXPECT_NEAR(numberOf(bitmap, "width"), c.outsideW / shownAt, 0.05) << builder;
            }
            const Atom lobby = call(scene, "createLobbyBackdropBitmap");
            EXPECT_EQ(numberOf(get(lobby, "bitmapData"), "width"), c.lobbyW);
            EXPECT_EQ(numberOf(get(lobby, "bitmapData"), "height"), c.lobbyH);
        }
        EXPECT_TRUE(logged("Lobby, use Bitmap Width: 694"));
        EXPECT_TRUE(logged("Created Outside Backdrop: 695 x 320, Final Scaled Bitmap: 695 x 320"));
        // Placed centred on x 240 behind the figures, the old one let go.
        put(module(), "upscaleAmount", num(1));
        const Atom old = get(scene, "backdropBitmap");
        call(scene, "initBackdrop");
        const Atom shown = get(scene, "backdropBitmap");
        EXPECT_TRUE(atomIsNull(get(old, "parent")));
        EXPECT_EQ(get(shown, "parent"), get(get(scene, "clip"), "bgholder"));
        // Half of 695 is 347.5, so the left edge lies at -107.5, off the stage's left side.
        EXPECT_EQ(numberOf(shown, "x"), 240 - 695.0 / 2);
        // The lobby only for a customer in the shop.
        const bool apartment = call(registry(), "getCustomerInApartment", { num(kIvy) }) == kTrueAtom;
        // The trace is emptied before each build, or a line from an earlier one could satisfy the
        // check.
        tracedLines().clear();
        call(scene, "initBackdrop");
        EXPECT_TRUE(logged(apartment ? "Created Apartment Backdrop" : "Created Outside Backdrop"));
        // Somebody is in the shop now, but not this scene's customer, so the lobby must still not
        // be used.
        inShop(8);
        tracedLines().clear();
        call(scene, "initBackdrop");
        EXPECT_FALSE(logged("Lobby, use Bitmap Width"));
        inShop(kIvy);
        call(scene, "initBackdrop");
        EXPECT_TRUE(logged("Lobby, use Bitmap Width"));
        EXPECT_EQ(numberOf(get(scene, "backdropBitmap"), "x"), 240 - 694.0 / 2);
    }),
        "");
}

TEST_F(DeliveryScenesTest, TintsSeasonsAndTheApartmentsColoursFollowTheCustomer)
{
    ASSERT_EQ(inMovie([&] {
        const Atom scene = couponScene(kIvy, false);
        const struct {
            // Each colour byte divided by 255 becomes a multiplier: 0x336699 has 51, 102 and 153,
            // giving 0.2, 0.4 and 0.6. The colour carries no alpha, so that multiplier stays 1.
            double colour, red, green, blue;
        } tints[] = { { 0, 0, 0, 0 }, { 0xFFFFFF, 1, 1, 1 }, { 0x336699, 0.2, 0.4, 0.6 } };
        for (const auto& c : tints) {
            const Atom tint = call(scene, "createColorTransform", { num(c.colour) });
            EXPECT_DOUBLE_EQ(numberOf(tint, "redMultiplier"), c.red);
            EXPECT_DOUBLE_EQ(numberOf(tint, "greenMultiplier"), c.green);
            EXPECT_DOUBLE_EQ(numberOf(tint, "blueMultiplier"), c.blue);
            EXPECT_EQ(numberOf(tint, "alphaMultiplier"), 1);
            EXPECT_EQ(numberOf(tint, "redOffset"), 0);
        }
        // The house's garden changes with the month, but for Santa's.
        const auto houseIn = [&](double customer, double rank) {
            // The rank sets the month and the index sets whose house is drawn. Both are written
            // into the live user and scene and stay there after the call.
            put(user(), "myRank", num(rank));
            put(scene, "customerIndex", num(customer));
            return pixelsOf(call(scene, "createOutsideBackdropBitmap"));
        };
        // This also shows that ranks 1 and 6 give different gardens, without which the equality
        // for Santa below would prove nothing.
        EXPECT_NE(houseIn(kIvy, 1), houseIn(kIvy, 6));
        const double santa = indexOf("Santa");
        EXPECT_EQ(houseIn(santa, 1), houseIn(santa, 6));
        // The apartment's trim and floor come again for the same name.
        put(scene, "customerIndex", num(kIvy));
        const std::vector<uint32_t> first = pixelsOf(call(scene, "createApartmentBackdropBitmap"));
        // Another seed is forced between the two builds. Equal pixels then mean that the build
        // does not depend on where the random sequence stood before.
        call(scene, "setRandomSeed", { num(99) });
        EXPECT_EQ(pixelsOf(call(scene, "createApartmentBackdropBitmap")), first);
        // The house has sky where its art leaves gaps.
        const Atom sky = get(call(scene, "createOutsideBackdropBitmap"), "bitmapData");
        EXPECT_EQ(uint32_t(numberOf(call(sky, "getPixel32", { num(1), num(1) }))), 0xFF92E1F5u);
    }),
        "");
}

TEST_F(DeliveryScenesTest, TheOutfitSceneHandsOverTheSecondOutfit)
{
    ASSERT_EQ(inMovie([&] {
        // The track has to be set before the scene opens, because the scene notes on opening which
        // music to bring back.
        put(m_sound, "fadingWhichTrack", text("music_next"));
        const Atom scene = outfitScene(kIvy);
        ASSERT_FALSE(atomIsNull(scene));
        const Atom clip = get(scene, "clip");
        EXPECT_EQ(get(clip, "parent"), get(module(), "gameOverlay"));
        // The mail person, mirrored, 52 to the left of the customer.
        const Atom customer = get(scene, "customerClip");
        const Atom mail = get(scene, "mailpersonClip");
        EXPECT_EQ(numberOf(customer, "x"), 268);
        EXPECT_EQ(numberOf(customer, "y"), 51);
        EXPECT_EQ(textOf(get(customer, "currentLabel")), "getgift");
        EXPECT_EQ(numberOf(mail, "x"), 216);
        // The negative sign mirrors the clip, and its size is three quarters.
        EXPECT_EQ(numberOf(mail, "scaleX"), -0.75);
        EXPECT_EQ(textOf(get(mail, "currentLabel")), "givegift");
        EXPECT_TRUE(atomIsNull(get(scene, "worker")));
        EXPECT_EQ(textOf(get(scene, "lastMusic")), "music_next");
        EXPECT_LT(
            positionOf("sound.switchMusic none"), positionOf("sound.playMusicClip giveorder_drumroll.wav"));
        // A second open leaves the first running.
        EXPECT_EQ(outfitScene(8), scene);
        EXPECT_EQ(numberOf(scene, "customerIndex"), kIvy);

        // The last child of a container is drawn on top, so from the index the customer stands in
        // front of the other figures at this frame.
        at(scene, 56);
        const Atom holder = get(clip, "holder");
        EXPECT_EQ(numberOf(call(holder, "getChildIndex", { customer })), numberOf(holder, "numChildren") - 1);
        // At this frame the outfit is given and put on, and both figures leave the holder for one
        // new customer clip. The old customer clip must not be used for the checks that follow.
        at(scene, 117);
        EXPECT_EQ(call(user(), "hasAlternateOutfit", { num(kIvy) }), kTrueAtom);
        EXPECT_EQ(numberOf(call(user(), "getWearingOutfit", { num(kIvy) })), 2);
        const Atom joyful = get(scene, "customerClip");
        EXPECT_NE(joyful, customer);
        EXPECT_TRUE(atomIsNull(get(scene, "mailpersonClip")));
        EXPECT_TRUE(atomIsNull(get(mail, "parent")));
        EXPECT_EQ(numberOf(joyful, "x"), 186);
        EXPECT_EQ(numberOf(joyful, "y"), 57);
        // Finding the text at position 0 is a test of how the label begins; its ending is left
        // open.
        EXPECT_EQ(textOf(get(joyful, "currentLabel")).rfind("lookoverjoyed", 0), 0u);
        EXPECT_EQ(numberOf(holder, "numChildren"), 1);
        m_calls.clear();
        at(scene, 130);
        EXPECT_TRUE(called("sound.playMusicClip music_newseason"));
        // The last frame: the music that was coming back, the callback, and
        // the scene gone.
        at(scene, -1);
        EXPECT_TRUE(called("sound.switchMusic music_next"));
        EXPECT_EQ(callbacks(), 1);
        EXPECT_TRUE(atomIsNull(get(module(), "unlockOutfitScreen")));
        EXPECT_TRUE(atomIsNull(get(clip, "parent")));
        EXPECT_TRUE(atomIsNull(get(scene, "backdropBitmap")));
    }),
        "");
}

TEST_F(DeliveryScenesTest, TheWorkerDeliversToTheMailPersonAndInTheShop)
{
    ASSERT_EQ(inMovie([&] {
        // A customer with a holiday outfit in its own month wears code 4.
        double seasonal = 0, month = 0;
        // The search stops at the first customer with a holiday month other than 0, and seasonal
        // is then that customer's index.
        for (int i = 8; i <= 116 && month == 0; ++i) {
            month = numberOf(call(registry(), "getCustomerHolidayOutfitMonth", { num(i) }));
            seasonal = i;
        }
        // The holiday month follows from the rank, so ranks are tried until it matches. The
        // matching rank stays set for both cases below.
        for (double rank = 1; rank < 200; ++rank) {
            put(user(), "myRank", num(rank));
            if (numberOf(call(user(), "getHolidayMonth")) == month)
                break;
        }
        // The two cases reach the worker by different ways: the mail person cannot deliver to
        // himself, and a customer in the shop is served there. Only the second gets code 4, having
        // a holiday outfit in season.
        const struct {
            const char* name;
            double customer;
            bool shop;
            double wearing;
        } cases[] = {
            { "the mail person", indexOf("Diveved"), false, 2 },
            { "in the shop", seasonal, true, 4 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.shop)
                inShop(c.customer);
            tracedLines().clear();
            const Atom scene = outfitScene(c.customer);
            const Atom worker = get(scene, "worker");
            ASSERT_FALSE(atomIsNull(worker));
            EXPECT_TRUE(atomIsNull(get(scene, "mailpersonClip")));
            EXPECT_EQ(numberOf(worker, "x"), 216);
            EXPECT_EQ(get(worker, "flipped"), kTrueAtom);
            EXPECT_EQ(textOf(get(get(worker, "clip"), "currentLabel")), "givegift");
            EXPECT_EQ(logged("Lobby, use Bitmap Width"), c.shop);
            at(scene, 65);
            EXPECT_EQ(textOf(get(get(worker, "clip"), "currentLabel")), "score_happy");
            at(scene, 117);
            EXPECT_EQ(numberOf(call(user(), "getWearingOutfit", { num(c.customer) })), c.wearing);
            // The worker is only hidden at the handover and still belongs to the scene; the
            // reference is dropped when the scene closes.
            EXPECT_EQ(get(get(worker, "clip"), "visible"), kFalseAtom);
            at(scene, -1);
            EXPECT_TRUE(atomIsNull(get(module(), "unlockOutfitScreen")));
            EXPECT_TRUE(atomIsNull(get(scene, "worker")));
        }
    }),
        "");
}

TEST_F(DeliveryScenesTest, TheCouponSceneBooksTheVisit)
{
    ASSERT_EQ(inMovie([&] {
        put(user(), "currentDay", num(7));
        const double diveved = indexOf("Diveved");
        // The current day is 7. A delivery from the panel books that same day, while one from the
        // pause menu books day 8. When the customer is the usual deliverer, Vored takes over.
        const struct {
            const char* name;
            double customer;
            bool inMenu;
            double day;
            const char* line;
            const char* deliverer;
        } cases[] = {
            { "from the panel", kIvy, false, 7, "Customer will come in TODAY", "Diveved" },
            { "from the pause menu", 8, true, 8, "Customer will come in TOMORROW", "Diveved" },
            { "to the mail person", diveved, false, 7, "Customer will come in TODAY", "Vored" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Every delivery spends a coupon, so each case starts again with one.
            put(user(), "numCoupons", num(1));
            const Atom scene = couponScene(c.customer, c.inMenu);
            ASSERT_FALSE(atomIsNull(scene));
            EXPECT_EQ(textOf(get(scene, "mailpersonName")), c.deliverer);
            const Atom mail = get(scene, "mailpersonClip");
            ASSERT_FALSE(atomIsNull(mail));
            EXPECT_EQ(textOf(get(mail, "currentLabel")), "givecoupon");
            EXPECT_EQ(textOf(get(get(scene, "customerClip"), "currentLabel")), "getcoupon");
            // Frames 112 and 113 fix the exact moment of the booking: just before it the coupon is
            // still held, and one frame later it is spent and the visit is set.
            at(scene, 112);
            EXPECT_EQ(numberOf(user(), "numCoupons"), 1);
            tracedLines().clear();
            at(scene, 113);
            EXPECT_EQ(numberOf(user(), "couponCustomer"), c.customer);
            EXPECT_EQ(numberOf(user(), "couponDay"), c.day);
            EXPECT_EQ(numberOf(user(), "numCoupons"), 0);
            EXPECT_TRUE(logged(c.line));
            m_calls.clear();
            at(scene, 125);
            EXPECT_TRUE(called("sound.playMusicClip music_newseason"));
            at(scene, -1);
            EXPECT_TRUE(called("sound.switchMusic music_shop"));
            EXPECT_TRUE(atomIsNull(get(module(), "deliverCouponScreen")));
            EXPECT_TRUE(atomIsNull(get(mail, "parent")));
        }
        // One call for each closed scene; the counter was kept across all three cases.
        EXPECT_EQ(callbacks(), 3);
    }),
        "");
}

TEST_F(DeliveryScenesTest, AFailingCallbackIsToldAndTheSceneStillCloses)
{
    ASSERT_EQ(inMovie([&] {
        // This comes before the scene is opened, since the callback is bound at that point.
        m_callbackFails = true;
        // A customer without back hair is cleared without a line.
        const Atom scene = couponScene(indexOf("Hank"), false);
        tracedLines().clear();
        at(scene, -1);
        // The error is traced and goes no further: the movie code ends without one, and the
        // module's reference to the scene is still cleared.
        EXPECT_TRUE(logged("Error with callback: "));
        EXPECT_FALSE(logged("Error removing parts"));
        EXPECT_TRUE(atomIsNull(get(module(), "deliverCouponScreen")));
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::deliveryscenestest
