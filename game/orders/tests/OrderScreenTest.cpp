// game/orders/tests/OrderScreenTest.cpp: the counter station over a day's
// objects made as the game module makes them: the bubble, the press, the
// window's sky, the phone's ring and the end of the day; then the lobby's
// backdrop, its badges and its music pieces.
#include "gen/game/OrderScreen.h"
#include "game/orders/LobbyAhead.h"
#include "game/orders/tests/OrdersFixture.h"
#include "media/sound/SilentSoundMix.h"

#include <functional>

namespace tvmplus::gametest {
namespace {

// Drives the counter station's script object one call at a time and reads the outcome off its
// display parts, the sound channels and the trace log. Each test runs its body inside inMovie,
// whose returned text is the script error, so an empty string means none was raised. openDay
// builds the station and the objects it works with, and has to come before customerInLine, because
// it replaces the customer manager that holds the order line. The tests share one game module, so
// a test sets the fields it depends on and loops clear the log or restore values between cases.
class OrderScreenTest : public OrdersTest {
protected:
    OrderScreenTest()
        : OrdersTest(GameStart::kOncePerSuite)
    {
    }
    // The day's objects the counter asks, and the counter itself, as the
    // module's setupGame makes them; a customer is still to come unless
    // lastCustomerGone.
    Atom openDay(bool lastCustomerGone = false)
    {
        // The station is built last, from a module that already holds the hud, the controls and
        // both managers. Calling this again replaces all of them, so anything put on an earlier
        // manager or controls object is gone.
        const Atom m = module();
        put(m, "hud", game::construct(m_t, "verodIred.screens.GameHUD", { m }));
        put(m, "controls", game::construct(m_t, "verodIred.events.GameControls", { m }));
        put(m, "customerManager", game::construct(m_t, "verodIred.managers.CustomerManager", { m }));
        put(m, "ticketManager", game::construct(m_t, "verodIred.managers.TicketManager", { m }));
        // One waiting entry is enough to keep the day open. Without it, the first activateScreen
        // of a day with no tickets starts the end of the day, so a test that only wants a normal
        // arrival must leave lastCustomerGone false.
        if (!lastCustomerGone)
            put(manager(), "customerLineup", newArray({ num(5) }));
        const Atom screen = game::construct(m_t, "verodIred.screens.OrderScreen", { m });
        put(m, "orderScreen", screen);
        return screen;
    }
    Atom manager() { return get(module(), "customerManager"); }
    Atom hud() { return get(module(), "hud"); }
    Atom child(Atom screen, const char* name) { return get(get(screen, "clip"), name); }
    // A customer standing at the head of the order line.
    Atom customerInLine(bool phone, bool waiter = false)
    {
        // A plain script object with the fields these tests rely on, not a real customer. The line
        // is replaced rather than added to, so this customer is at its head and is its only
        // member. A start of 0 for the ringing means not yet stamped.
        const Atom customer = game::construct(m_t, "Object");
        put(customer, "isPhoneOrder", phone ? kTrueAtom : kFalseAtom);
        put(customer, "isWaiter", waiter ? kTrueAtom : kFalseAtom);
        put(customer, "isCloser", kFalseAtom);
        put(customer, "isWalking", kFalseAtom);
        put(customer, "currentLine", text("orderline"));
        put(customer, "timePhoneStartedRinging", num(0));
        put(manager(), "orderline", newArray({ customer }));
        return customer;
    }
    // A stand-in for a playing channel: a display object carries a sound
    // transform as a channel does.
    // A playing channel of its own: a looping effect at half volume.
    Atom channel()
    {
        // Half volume is a marker: the station sets furniture music to 0 or 1, so a channel still
        // at 0.5 has not been touched. It loops so that it does not run out while a test is
        // stepping frames.
        return call(
            get(module(), "soundManager"), "playSound", { text("buttonclick.wav"), kTrueAtom, num(0.5) });
    }
    double volumeOf(Atom channel) { return numberOf(get(channel, "soundTransform"), "volume"); }
    void frames(Atom screen, int count)
    {
        // Station time moves only by these calls, so a frame count in a test is exactly the number
        // of updateScreen steps taken.
        for (int i = 0; i < count; ++i)
            call(screen, "updateScreen");
    }
};

TEST_F(OrderScreenTest, TheBubbleBobsWithinTwoOfItsRestAndShowsTheCloser)
{
    // An ASSERT that fails in the lambda returns from the lambda alone. The failure is recorded,
    // but the code after inMovie, such as the next case of a loop, can still run.
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openDay();
        call(screen, "activateScreen", { num(-1) });
        // The slide must be over before the bob is measured; isActivating is checked so that a
        // longer slide fails here and not in the positions below.
        frames(screen, 8); // slid in
        ASSERT_EQ(get(screen, "isActivating"), kFalseAtom);
        const Atom bubble = child(screen, "takeorder_btn");
        EXPECT_EQ(get(bubble, "visible"), kFalseAtom);
        // The first flag marks the closer and picks the bubble's frame, 2 for the closer and 1
        // otherwise. The second marks a phone order and picks the tail's angle, 135 here because
        // it is false.
        call(screen, "showTakeOrderBubble", { kTrueAtom, kFalseAtom });
        EXPECT_EQ(get(bubble, "visible"), kTrueAtom);
        EXPECT_EQ(numberOf(bubble, "currentFrame"), 2);
        EXPECT_EQ(numberOf(get(bubble, "tail"), "rotation"), 135);
        std::vector<double> ys;
        // One move every third frame makes 30 frames ten moves. From rest at 152, going to one end
        // takes two moves and crossing to the other four, so six moves (18 frames) reach both ends
        // whichever way the bob starts.
        for (int i = 0; i < 30; ++i) {
            frames(screen, 1);
            ys.push_back(numberOf(bubble, "y"));
        }
        for (size_t i = 0; i < ys.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GE(ys[i], 150);
            EXPECT_LE(ys[i], 154);
            // A unit every third frame, never in between.
            const double before = i == 0 ? 152 : ys[i - 1];
            // Counting from the first frame after the bubble is shown, moves fall at i = 2, 5, 8
            // and so on: at i = 2, (2 + 1) % 3 is 0 and y differs by 1 from ys[1].
            EXPECT_EQ(std::abs(ys[i] - before), (i + 1) % 3 == 0 ? 1 : 0);
        }
        EXPECT_EQ(*std::min_element(ys.begin(), ys.end()), 150);
        EXPECT_EQ(*std::max_element(ys.begin(), ys.end()), 154);
        call(screen, "showTakeOrderBubble", { kFalseAtom, kFalseAtom });
        EXPECT_EQ(numberOf(bubble, "currentFrame"), 1);
    }),
        "");
}

// The waiter's bubble is shown with the phone flag off, so in that case it is the customer's own
// isWaiter that sends the press to the dining scene.
TEST_F(OrderScreenTest, APressGoesToTheDiningSceneForTheWaiterOrAPhoneOrder)
{
    const struct {
        const char* name;
        bool phone, waiter;
        const char* destination;
    } cases[] = {
        { "walk-in", false, false, "takeOrder" },
        { "phone order", true, false, "diningTakeOrder" },
        { "the waiter", false, true, "diningTakeOrder" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(inMovie([&] {
            const Atom screen = openDay();
            // This has to follow openDay, which installs the manager whose order line is filled
            // here.
            customerInLine(c.phone, c.waiter);
            call(screen, "showTakeOrderBubble", { kFalseAtom, c.phone ? kTrueAtom : kFalseAtom });
            call(screen, "clickTakeOrder", { kNullAtom });
            // With no station shown yet the display goes there at once.
            EXPECT_EQ(textOf(get(hud(), "currentStation")), c.destination);
            // The press hides the bubble and ends the ringing in all three cases; for the phone
            // order the ringing had been started by showing the bubble.
            EXPECT_EQ(get(child(screen, "takeorder_btn"), "visible"), kFalseAtom);
            EXPECT_EQ(get(screen, "isPhoneRinging"), kFalseAtom);
        }),
            "");
    }
}

// The steps are offsets from the starting frame, which comes from the game data. The values sit on
// both sides of a bound, and the bound itself belongs to the earlier step: 0.2 is still step 0 and
// 0.21 is step 1, 0.5 is still 2 and 0.51 is 3.
TEST_F(OrderScreenTest, TheWindowShowsTheSkyOfTheDaysElapsedPart)
{
    const struct {
        double elapsed, step;
    } cases[] = { { 0, 0 }, { 0.2, 0 }, { 0.21, 1 }, { 0.5, 2 }, { 0.51, 3 }, { 0.8, 4 }, { 0.9, 5 },
        { 0.98, 5 }, { 0.99, 6 } };
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openDay();
        const double base = numberOf(call(get(module(), "gameData"), "getSkyStartingFrame"));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.elapsed);
            // The sky is chosen on arrival, so the timer must be set before activateScreen. The
            // same station is activated again for each case, which also shows that a later arrival
            // replaces the earlier sky.
            put(get(module(), "controls"), "gameplayTimer",
                num(c.elapsed * numberOf(module(), "timePerDay")));
            call(screen, "activateScreen", { num(1) });
            EXPECT_EQ(numberOf(child(screen, "outside"), "currentFrame"), base + c.step);
        }
    }),
        "");
}

TEST_F(OrderScreenTest, AwayFromTheCounterThePhoneRingFadesAndItsStartIsStampedOnce)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openDay();
        const Atom caller = customerInLine(true);
        // The stamp is read from this timer when the bubble is shown, so the time has to be in
        // place first.
        put(get(module(), "controls"), "gameplayTimer", num(77));
        call(screen, "showTakeOrderBubble", { kFalseAtom, kTrueAtom });
        EXPECT_EQ(get(screen, "isPhoneRinging"), kTrueAtom);
        EXPECT_EQ(numberOf(get(child(screen, "takeorder_btn"), "tail"), "rotation"),
            numberOf(screen, "bubbleTailPhoneAngle"));
        EXPECT_EQ(numberOf(caller, "timePhoneStartedRinging"), 77);
        // The ring of the stand-in content cannot play; a channel stands in.
        const Atom ring = channel();
        put(screen, "phoneSound", ring);
        // The ring's volume as the station computes it (the channel keeps it
        // to a hundredth).
        std::vector<double> volumes;
        // 140 frames cover the whole course: indexes 0 to 99 hold 0.75, index 100 is the first
        // frame of the fade, index 133 is its 34th and reaches 0.25, and the last six frames show
        // that the volume stays there.
        for (int i = 0; i < 140; ++i) {
            frames(screen, 1);
            volumes.push_back(numberOf(screen, "phoneVolume"));
            EXPECT_NEAR(volumeOf(ring), volumes.back(), 0.01) << i;
        }
        for (int i = 0; i < 100; ++i)
            EXPECT_DOUBLE_EQ(volumes[size_t(i)], 0.75) << i;
        EXPECT_GT(volumes[132], 0.25); // the 33rd frame of the fade
        EXPECT_DOUBLE_EQ(volumes[133], 0.25); // the 34th
        EXPECT_DOUBLE_EQ(volumes[139], 0.25);

        // Silent while paused or muted; full at the counter.
        put(module(), "isPaused", kTrueAtom);
        // Setting a flag does not touch the channel; the station applies it in updateScreen, so
        // each change needs one frame before the volume is read. The channel is silenced and not
        // stopped, which is why the same one can return to full volume below.
        frames(screen, 1);
        EXPECT_EQ(volumeOf(ring), 0);
        put(module(), "isPaused", kFalseAtom);
        put(get(module(), "soundManager"), "isMute", kTrueAtom);
        frames(screen, 1);
        EXPECT_EQ(volumeOf(ring), 0);
        put(get(module(), "soundManager"), "isMute", kFalseAtom);
        // The field is set directly instead of calling activateScreen, so nothing else that an
        // arrival does can affect the ring.
        put(screen, "isActive", kTrueAtom);
        frames(screen, 1);
        EXPECT_EQ(volumeOf(ring), 1);
        put(screen, "isActive", kFalseAtom);

        // A second ring for the same customer keeps the first stamp.
        put(get(module(), "controls"), "gameplayTimer", num(500));
        // The timer now stands at 500, so a new stamp would show. The value stays 77, and the log
        // holds a single stamping line for both rings.
        call(screen, "startPhoneRinging");
        EXPECT_EQ(numberOf(caller, "timePhoneStartedRinging"), 77);
        EXPECT_EQ(logged("Set the phone the phone started ringing for the first-in-line customer."), 1);
    }),
        "");
}

TEST_F(OrderScreenTest, ArrivingWithEveryCustomerGoneAndNoTicketEndsTheDay)
{
    for (const bool gone : { true, false }) {
        SCOPED_TRACE(gone ? "all gone" : "a customer to come");
        ASSERT_EQ(inMovie([&] {
            // The lines are counted per case. Without clearing, the second case, which expects no
            // end of day, would still find the line logged by the first.
            tracedLines().clear();
            const Atom screen = openDay(gone);
            const Atom jukebox = channel();
            const Atom gameData = get(module(), "gameData");
            put(get(module(), "soundManager"), "track_jukebox", jukebox);
            put(get(module(), "userData"), "lobbyPlacement",
                newArray({ newArray({ get(gameData, "jukeboxTag"), num(1), num(0) }) }));
            // Counted after the jukebox's channel has been started, so the difference below holds
            // only what the arrival itself starts.
            const int playing = processSoundMix().channelCount();
            call(screen, "activateScreen", { num(-1) });
            EXPECT_EQ(logged("End the Day! - Lobby Version"), gone ? 1 : 0);
            // The day's end jingle is in the content: it plays, the one
            // sound the arrival starts (the music only changes volume).
            EXPECT_EQ(logged("Error Playing Sound"), 0);
            EXPECT_EQ(processSoundMix().channelCount() - playing, gone ? 1 : 0);
            EXPECT_EQ(get(screen, "isWaitingToEnd"), gone ? kTrueAtom : kFalseAtom);
            // 0.5 is the volume channel() started with, so it means the music was left alone when
            // the day ended; 1 means that playing the furniture music set it to full.
            EXPECT_EQ(volumeOf(jukebox), gone ? 0.5 : 1); // the furniture music starts only then
        }),
            "");
    }
}

TEST_F(OrderScreenTest, TheDoorSignFlipsOnceAndOneWaiterServesTheDay)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openDay();
        call(screen, "activateScreen", { num(-1) });
        const Atom open = child(screen, "opensign");
        const Atom closed = child(screen, "closedsign");
        // The distance is chosen so that the steps are easy to follow, and it must be set before
        // the closing starts.
        put(open, "y", num(280)); // 40 above signDownY
        call(screen, "startClosingSign");
        std::vector<double> steps;
        for (int i = 0; i < 7; ++i) {
            const double before = numberOf(open, "y");
            frames(screen, 1);
            steps.push_back(numberOf(open, "y") - before);
        }
        // Positions are kept in twentieths of a pixel.
        const double halves[] = { 20, 10, 5, 2.5, 1.25, 0.625, 0.625 };
        // Each frame covers half of what is left of the 40: 20, 10, 5, 2.5, 1.25, 0.625. The
        // seventh step takes the whole remaining 0.625 instead of half, so the sign lands exactly
        // on 320 rather than creeping towards it.
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_NEAR(steps[i], halves[i], 0.05) << i;
        EXPECT_EQ(numberOf(open, "y"), 320);
        const double closedStart = numberOf(closed, "y");
        frames(screen, 1); // the closed sign starts to rise on the next frame
        // The closed sign moves by the same rule, half the remaining distance to 274 in its first
        // frame. It waits for the open sign to arrive, so the two are not in motion together.
        EXPECT_NEAR(numberOf(closed, "y"), closedStart + (274 - closedStart) * 0.5, 0.05);
        // More frames than the rise needs; once the sign is at rest the station has cleared
        // shouldCloseSign.
        frames(screen, 20);
        EXPECT_EQ(numberOf(closed, "y"), 274);
        EXPECT_EQ(get(screen, "shouldCloseSign"), kFalseAtom);

        const Atom first = game::construct(m_t, "vexa.display.MovieClip");
        const Atom second = game::construct(m_t, "vexa.display.MovieClip");
        // The waiter is made once and handed out again. The second request returns the same object
        // and moves its clip to the second customer, and as a display object has one parent, it
        // leaves the first.
        const Atom waiter = call(screen, "getWaiterForCustomer", { first });
        EXPECT_EQ(call(screen, "getWaiterForCustomer", { second }), waiter);
        EXPECT_EQ(get(get(waiter, "clip"), "parent"), second);
        EXPECT_EQ(get(screen, "waiterIsAttached"), kTrueAtom);
        // Kept before destroy, since the station cannot be asked for its parts afterwards.
        const Atom avatar = get(waiter, "clip");
        call(screen, "destroy");
        EXPECT_TRUE(atomIsNull(get(avatar, "parent")));
        // A destroyed station answers further calls with the script's
        // null-reference error, as its script would.
        for (const char* method : { "activateScreen", "destroy", "updateLayout" }) {
            SCOPED_TRACE(method);
            // The inner inMovie catches the expected error and returns its text, so it does not
            // reach the outer one, which must end with no error.
            const std::string error = inMovie([&] { call(screen, method); });
            EXPECT_NE(error.find("Error #1009"), std::string::npos) << error;
        }
    }),
        "");
}

// ---- The lobby.

// The backdrop drawn ahead in the day-start scene is the one the shift's
// start takes while the lobby's looks, its counter top and the scale are as
// they were; after a change it is drawn anew. Either way the picture is the
// one drawn at once.
TEST_F(OrderScreenTest, TheBackdropDrawnAheadIsTakenOnlyForTheSameLobby)
{
    // The first row changes nothing and is the one case in which the early picture may be used.
    // The other rows each alter one input of the drawing, so a new input that affects the picture
    // needs a row here too.
    const struct {
        const char* field; // changed by one after the drawing ahead
        bool ofModule; // else of the save record
    } changes[] = { { nullptr, false }, { "lobbyWallpaper", false }, { "lobbyFlooring", false },
        { "lobbyTrim", false }, { "lobbyTop", false }, { "upscaleAmount", true } };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.field ? c.field : "nothing");
        ASSERT_EQ(inMovie([&] {
            put(module(), "upscaleAmount", num(1));
            const Atom screen = openDay();
            const Atom owner = c.ofModule ? module() : get(module(), "userData");
            // Remembered so that it can be put back at the end of the case; otherwise a changed
            // look would carry over into the next one.
            const Atom was = c.field ? get(owner, c.field) : kUndefinedAtom;
            game::lobbyahead::drawOrderBackdropAhead(game::objectOf(screen));
            // Read before createLobbyBackdropBitmap runs, because that call uses the early picture
            // up.
            BitmapObject* ahead = gamelib::OrderScreenSlotsAccess<>(game::objectOf(screen)).aheadBackdrop();
            ASSERT_NE(ahead, nullptr);
            if (c.field)
                put(owner, c.field, num(m_t->core()->atomToNumber(was) + 1));
            tracedLines().clear();
            const Atom taken = call(screen, "createLobbyBackdropBitmap");
            EXPECT_EQ(taken == ahead->toAtom(), c.field == nullptr);
            EXPECT_TRUE(logged("Use Bitmap Width: "));
            EXPECT_TRUE(logged("Returned Bitmap: "));
            // The early picture is given out at most once, so this second call draws afresh from
            // the same looks and serves as the reference.
            const Atom atOnce = call(screen, "createLobbyBackdropBitmap");
            EXPECT_NE(atOnce, taken);
            // BitmapData.compare gives 0 only for bitmaps of equal size with identical pixels, so
            // this covers the dimensions as well as the picture.
            EXPECT_EQ(call(get(taken, "bitmapData"), "compare", { get(atOnce, "bitmapData") }), intToAtom(0));
            if (c.field)
                put(owner, c.field, was);
            call(screen, "destroy");
        }),
            "");
    }
}

TEST_F(OrderScreenTest, TheBackdropIsDrawnAtTheDevicesScaleUpToTwice)
{
    // The scale stops at 2: an amount of 3 gives 640 rows, not 960, shown at 0.5 to keep its size
    // on screen. The widths fit a base of 693.5 rounded up, as 1 gives 694 and 2 gives 1387. The
    // logged memory is four bytes a pixel: 694 × 320 × 4 / 1024 = 867.5.
    const struct {
        double upscale, width, height, shown;
        const char* ram;
    } cases[] = { { 1, 694, 320, 1, "RAM = 867.5 K" }, { 3, 1387, 640, 0.5, "RAM = 3467.5 K" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upscale);
        ASSERT_EQ(inMovie([&] {
            tracedLines().clear();
            put(module(), "upscaleAmount", num(c.upscale));
            const Atom screen = openDay();
            call(screen, "initStationUpgrades");
            const Atom backdrop = get(screen, "backdropBitmap");
            EXPECT_EQ(get(backdrop, "parent"), child(screen, "bgholder"));
            EXPECT_EQ(numberOf(get(backdrop, "bitmapData"), "width"), c.width);
            EXPECT_EQ(numberOf(get(backdrop, "bitmapData"), "height"), c.height);
            EXPECT_EQ(numberOf(backdrop, "scaleX"), c.shown);
            EXPECT_EQ(get(backdrop, "smoothing"), kTrueAtom);
            EXPECT_EQ(logged(c.ram), 1);
            // A second day start replaces the backdrop.
            call(screen, "initStationUpgrades");
            const Atom next = get(screen, "backdropBitmap");
            EXPECT_NE(next, backdrop);
            EXPECT_TRUE(atomIsNull(get(backdrop, "parent")));
            call(screen, "destroy");
            // destroy releases the pixels as well as taking the bitmap off the display, so a
            // backdrop must not be used after its station is gone.
            EXPECT_TRUE(atomIsNull(get(next, "bitmapData")));
            EXPECT_TRUE(atomIsNull(get(next, "parent")));
        }),
            "");
    }
}

// The trim and the countertop are drawn tinted by the player's colours: a
// grey part times the colour's channels.
TEST_F(OrderScreenTest, TheBackdropsTrimAndCountertopTakeThePlayersColours)
{
    ASSERT_EQ(inMovie([&] {
        put(module(), "upscaleAmount", num(1));
        const Atom userData = get(module(), "userData");
        // The colours are read while the backdrop is being drawn, so they must be set before
        // initStationUpgrades.
        put(userData, "lobbyTrim", num(0xFF8000));
        put(userData, "lobbyTop", num(0x0080FF));
        const Atom screen = openDay();
        call(screen, "initStationUpgrades");
        const Atom pixels = get(get(screen, "backdropBitmap"), "bitmapData");
        const auto rgbAt = [&](double x, double y) {
            return uint32_t(numberOf(call(pixels, "getPixel", { num(x), num(y) })));
        };
        // Compared channel by channel, with two levels allowed for rounding. A difference of the
        // whole numbers would not do, since one level of red alone is 65536.
        const auto near = [](uint32_t actual, uint32_t expected) {
            for (int shift : { 16, 8, 0 })
                if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 2)
                    return false;
            return true;
        };
        // The stand-in parts are grey C0C0C0.
        EXPECT_PRED2(near, rgbAt(100, 133), 0xC06000u); // the trim, at art y 200
        EXPECT_PRED2(near, rgbAt(400, 306), 0x0060C0u); // the countertop, at art y 460
        // White has to leave a part as it is: each colour multiplier is 1, and the alpha is not
        // reduced.
        const Atom tint = call(screen, "createColorTransform", { num(0xFFFFFF) });
        for (const char* channel :
            { "redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier" })
            EXPECT_EQ(numberOf(tint, channel), 1) << channel;
    }),
        "");
}

TEST_F(OrderScreenTest, TheLobbysPiecesRecordTheDecorationBadges)
{
    ASSERT_EQ(inMovie([&] {
        const Atom gameData = get(module(), "gameData");
        const Atom items = get(gameData, "furniItems");
        // The catalogue's pieces by what they carry.
        std::vector<Atom> gumballs, large, christmas;
        for (uint32_t i = 0; i < uint32_t(numberOf(items, "length")); ++i) {
            const Atom item = get(items, std::to_string(i));
            const std::string tag = textOf(get(item, "tag"));
            const std::string special = textOf(get(item, "special"));
            if (special == "bubblegum" || special == "scorebubblegum")
                gumballs.push_back(get(item, "tag"));
            // The suffix has six characters; the length test keeps the subtraction from wrapping
            // below zero and also leaves out a tag that is nothing but the suffix.
            if (tag.size() > 6 && tag.substr(tag.size() - 6) == "_large")
                large.push_back(get(item, "tag"));
            if (textOf(get(item, "theme")) == "X" && textOf(get(item, "type")) == "furni")
                christmas.push_back(get(item, "tag"));
        }
        // These are ASSERTs because the code below takes the first ten gumball pieces, the first
        // large one and the first three Christmas ones without checking again.
        ASSERT_GE(gumballs.size(), 10u);
        ASSERT_GE(large.size(), 1u);
        ASSERT_GE(christmas.size(), 3u);
        const Atom userData = get(module(), "userData");
        // Sets up one lobby, runs the day start over it and returns the tallies in the order of
        // the tags listed inside: bubblegum, getthetables, xmasjuly. Placements, badges and the
        // station are new in each call, so a result does not build on the one before.
        const auto tallies = [&](std::vector<Atom> tags, double rank, double wallpaper, double flooring) {
            const Atom placements = newArray({});
            for (size_t i = 0; i < tags.size(); ++i)
                call(placements, "push", { newArray({ tags[i], num(double(i)), num(1) }) });
            put(userData, "lobbyPlacement", placements);
            put(userData, "myRank", num(rank));
            put(userData, "lobbyWallpaper", num(wallpaper));
            put(userData, "lobbyFlooring", num(flooring));
            const Atom badges = newArray({});
            for (const char* tag : { "bubblegum", "getthetables", "xmasjuly" }) {
                // A tagged badge out of reach, so that none is earned.
                const Atom params = game::construct(m_t, "Object");
                put(params, "tagName", text(tag));
                put(params, "targetAmount", num(1000));
                const Atom badge
                    = game::construct(m_t, "verodIred.data.Challenge", { text("tagged"), params });
                put(badge, "tally", num(0));
                call(badges, "push", { badge });
            }
            // The badges must be in place before initStationUpgrades, which does the recording.
            put(get(module(), "challengeManager"), "badges", badges);
            call(openDay(), "initStationUpgrades");
            std::vector<double> out;
            for (uint32_t i = 0; i < 3; ++i)
                out.push_back(numberOf(get(badges, std::to_string(i)), "tally"));
            return out;
        };
        using T = std::vector<double>;
        const std::vector<Atom> tenGumballs(gumballs.begin(), gumballs.begin() + 10);
        EXPECT_EQ(tallies(tenGumballs, 1, 1, 1), (T { 1, 0, 0 }));
        // The gumball badge counts different pieces, so ten copies of one leave it at 0, while the
        // large-table badge below does count copies: eight of one are enough and seven are not.
        EXPECT_EQ(tallies(std::vector<Atom>(10, gumballs[0]), 1, 1, 1), (T { 0, 0, 0 })); // copies of one
        EXPECT_EQ(tallies(std::vector<Atom>(8, large[0]), 1, 1, 1), (T { 0, 1, 0 }));
        EXPECT_EQ(tallies(std::vector<Atom>(7, large[0]), 1, 1, 1), (T { 0, 0, 0 }));
        // All Christmas, walls and floor too, in holiday month 7 (rank 26).
        const std::vector<Atom> threeChristmas(christmas.begin(), christmas.begin() + 3);
        EXPECT_EQ(tallies(threeChristmas, 26, 32, 22), (T { 0, 0, 1 }));
        EXPECT_EQ(tallies(threeChristmas, 21, 32, 22), (T { 0, 0, 0 })); // month 6
        // Two pieces are too few even with matching walls, floor and month; three are enough.
        EXPECT_EQ(tallies({ christmas[0], christmas[1] }, 26, 32, 22), (T { 0, 0, 0 }));
        EXPECT_EQ(tallies(threeChristmas, 26, 1, 22), (T { 0, 0, 1 })); // the starter wall is general
    }),
        "");
}

TEST_F(OrderScreenTest, AnUnknownPlacementIsSkippedWithALine)
{
    ASSERT_EQ(inMovie([&] {
        const Atom gameData = get(module(), "gameData");
        // The unknown piece comes first, so finding the jukebox afterwards shows that the loop
        // skips an entry and goes on rather than stopping.
        put(get(module(), "userData"), "lobbyPlacement",
            newArray({ newArray({ text("furni_from_elsewhere"), num(1), num(0) }),
                newArray({ get(gameData, "jukeboxTag"), num(2), num(0) }) }));
        const Atom screen = openDay();
        call(screen, "initStationUpgrades");
        EXPECT_EQ(logged("Skip unknown lobby furniture: furni_from_elsewhere"), 1);
        const Atom pieces = get(screen, "furniItems");
        // A skipped placement leaves no gap: the second placement becomes piece 0, so indexes in
        // furniItems need not match those in lobbyPlacement.
        ASSERT_EQ(numberOf(pieces, "length"), 1);
        EXPECT_EQ(get(get(get(pieces, "0"), "data"), "tag"), get(gameData, "jukeboxTag"));
        EXPECT_EQ(get(get(pieces, "0"), "container"), child(screen, "floor0_layer"));
    }),
        "");
}

TEST_F(OrderScreenTest, AJukeboxMutesAndComesBackAtTheMusicsVolume)
{
    ASSERT_EQ(inMovie([&] {
        const Atom gameData = get(module(), "gameData");
        const Atom sound = get(module(), "soundManager");
        const Atom jukebox = channel();
        const Atom boombox = channel();
        put(sound, "track_jukebox", jukebox);
        put(sound, "track_boombox", boombox);
        put(get(module(), "userData"), "lobbyPlacement",
            newArray({ newArray({ get(gameData, "jukeboxTag"), num(1), num(0) }),
                newArray({ get(gameData, "boomboxTag"), num(5), num(1) }) }));
        const Atom screen = openDay();
        // Both channels start at 0.5, so reading 1 shows that this call set them.
        call(screen, "playFurniMusic");
        EXPECT_EQ(volumeOf(jukebox), 1);
        EXPECT_EQ(volumeOf(boombox), 1);
        call(screen, "toggleMusicMute", { get(gameData, "jukeboxTag") });
        EXPECT_EQ(volumeOf(jukebox), 0);
        EXPECT_EQ(volumeOf(boombox), 1); // only the jukebox
        call(screen, "toggleMusicMute", { get(gameData, "jukeboxTag") });
        EXPECT_EQ(volumeOf(jukebox), 1);
        // Mutes the jukebox a third time, so that the next toggle is a return and happens while
        // all music is muted.
        call(screen, "toggleMusicMute", { get(gameData, "jukeboxTag") });
        put(sound, "isMusicMute", kTrueAtom);
        call(screen, "toggleMusicMute", { get(gameData, "jukeboxTag") });
        EXPECT_EQ(volumeOf(jukebox), 0); // back, at the muted music's volume
        put(sound, "isMusicMute", kFalseAtom);
        // A tag of no music piece changes nothing.
        call(screen, "toggleMusicMute", { text("furni_holi_table_large") });
        // The jukebox is silent at this point and yet not marked as muted: a piece's own mute and
        // the music's mute are kept apart, and the volume of 0 came from the second.
        EXPECT_EQ(get(screen, "muted_jukebox"), kFalseAtom);
        EXPECT_EQ(get(screen, "muted_boombox"), kFalseAtom);
        // Muting the music silences all; unmuting brings them back only at
        // the counter.
        call(screen, "onMusicIsMuted", { kNullAtom });
        EXPECT_EQ(volumeOf(boombox), 0);
        call(screen, "onMusicIsNotMuted", { kNullAtom });
        EXPECT_EQ(volumeOf(boombox), 0);
        // The same call that left the boombox at 0 now brings it to 1; isActive is the only thing
        // changed between the two.
        put(screen, "isActive", kTrueAtom);
        call(screen, "onMusicIsNotMuted", { kNullAtom });
        EXPECT_EQ(volumeOf(boombox), 1);
        call(screen, "stopFurniMusic");
        EXPECT_EQ(volumeOf(jukebox), 0);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
