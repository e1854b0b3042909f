// game/orders/tests/TakeOrderScreenTest.cpp: the order-taking scenes over a
// day's objects: the pace of the spoken steps by seal, the special's logo
// in the bubble, the stars and the name's colour, the sky by the time of
// day; and the dining scene's seated model and its outfit changes.
#include "game/orders/tests/OrdersFixture.h"
#include "runtime/builtins/classes/ArrayObject.h"

namespace tvmplus::gametest {
namespace {

// The customer type that the whole suite uses. It is also the slot that setRecord fills and the
// type whose clip name, order and display name the tests look up, so these must all stay the same
// number.
constexpr double kType = 2;

// Tests build a scene with openScene, then adjust user data, controls or the customer, and only
// then call begin or a single set-up method. Values such as the seal, the counter colour and the
// timer are therefore expected to be read when the order or the name is set up, not when the scene
// is constructed.
class TakeOrderScreenTest : public OrdersTest {
protected:
    TakeOrderScreenTest()
        : OrdersTest(GameStart::kOncePerSuite)
    {
    }
    // inMovie returns the text of a script error, so an empty string means the work ran to its
    // end. Expectations inside the work report their own failures separately.
    template <class Work> void expectNoError(Work work) { EXPECT_EQ(inMovie(work), ""); }
    // Replaces the whole per-type array in the user data, with zero for every type except kType. A
    // second call with another field leaves the first field alone, which lets the star test set
    // stars and seals together.
    void setRecord(const char* field, double value)
    {
        std::vector<double> values(117, 0);
        values[size_t(kType)] = value;
        put(get(module(), "userData"), field, game::numbers(m_t, values)->toAtom());
    }
    // The scene as the day makes it; the display is mid-switch, so that the
    // scene's request to leave changes nothing else.
    Atom openScene(const char* cls = "verodIred.screens.TakeOrderScreen")
    {
        // The rail, the customer manager and the controls are put on the module before the scene
        // is constructed with that module.
        openRail();
        addCustomerManager();
        const Atom m = module();
        put(m, "controls", game::construct(m_t, "verodIred.events.GameControls", { m }));
        put(get(m, "hud"), "duringTransition", kTrueAtom);
        return game::construct(m_t, cls, { m });
    }
    // A customer standing at the counter, speaking these steps (by default
    // its order of today, which its ticket draws), its body a plain clip.
    Atom customer(Atom giving = kNullAtom)
    {
        const Atom c = game::construct(m_t, "verodIred.models.Customer", { module(), num(kType) });
        put(c, "customerName", text("Tester"));
        // Clears the special roles so that a plain customer is the default. A test that needs one
        // sets it afterwards, as the critic test does with isCloser.
        for (const char* flag : { "isCloser", "isWaiter", "isPhoneOrder" })
            put(c, flag, kFalseAtom);
        put(c, "clip", newClip());
        put(c, "givingorder",
            atomIsNull(giving)
                ? call(get(module(), "customerData"), "getCustomerOrderForGiving", { num(kType) })
                : giving);
        return c;
    }
    // The scene on show with that customer's order begun.
    void begin(Atom scene, Atom who)
    {
        // The customer goes in before initializeOrder, which starts the order of the scene's
        // current customer.
        put(scene, "currentCustomer", who);
        put(scene, "isActive", kTrueAtom);
        call(scene, "initializeOrder");
    }
    // One spoken step as a script array of names. The special's test shows how two names are used:
    // the first picks the bubble's frame and the second the frame of the clip nested in it.
    Atom step(std::initializer_list<const char*> names)
    {
        const Atom s = newArray({});
        for (const char* name : names)
            call(s, "push", { text(name) });
        return s;
    }
};

TEST_F(TakeOrderScreenTest, TheSealSetsThePaceOfTheSpokenSteps)
{
    // Spacing is the number of updateScreen calls between one step and the next.
    const struct {
        double seal, spacing;
    } cases[] = { { 0, 30 }, { 1, 22 }, { 2, 15 }, { 3, 10 }, { 4, 40 } }; // 4: the day's first pace stays
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seal);
        expectNoError([&] {
            const Atom scene = openScene();
            setRecord("customerSeals", c.seal);
            const Atom who = customer();
            begin(scene, who);
            // The number of steps comes from the day's data, so the expected frames are worked out
            // from n rather than fixed.
            const int n = int(numberOf(get(who, "givingorder"), "length"));
            ASSERT_GT(n, 0);
            const Atom bubble = get(get(scene, "clip"), "bubble");
            std::vector<int> shownAt;
            int closedAt = 0, leftAt = 0;
            // Starts at -1 so that the wait before the first step is not recorded as a change;
            // whichStep has to stay there until frame 15.
            double last = -1;
            // The bound covers the slowest pace: at 40 frames a step the scene leaves at 15 + 40n
            // + 15, which is 25 frames inside the limit. If it never leaves, leftAt stays 0 and
            // the last comparison fails.
            for (int frame = 1; frame <= 15 + n * 40 + 40 && !leftAt; ++frame) {
                call(scene, "updateScreen");
                const double now = numberOf(scene, "whichStep");
                // Notes only the first frame of each step. Reaching n means that no step is left
                // to speak, so that change is handled below as the closing of the bubble.
                if (now != last && now < n)
                    shownAt.push_back(frame);
                if (now == n && last != n) {
                    closedAt = frame;
                    EXPECT_EQ(get(bubble, "visible"), kFalseAtom);
                }
                if (get(scene, "isPlacingOrder") == kFalseAtom)
                    leftAt = frame;
                last = now;
            }
            ASSERT_EQ(int(shownAt.size()), n);
            // With seal 1 and three steps, the steps show at frames 15, 37 and 59, the bubble
            // closes at 81 and the order ends at 96.
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(shownAt[size_t(k)], 15 + k * c.spacing) << k;
            EXPECT_EQ(closedAt, 15 + n * c.spacing);
            EXPECT_EQ(leftAt, 15 + n * c.spacing + 15);
            // Every panel of the new ticket has been revealed.
            const Atom panels = get(get(scene, "currentTicket"), "panelParts");
            for (int k = 0; k < int(numberOf(panels, "length")); ++k)
                EXPECT_EQ(get(get(panels, std::to_string(k)), "visible"), kTrueAtom) << k;
        });
    }
}

TEST_F(TakeOrderScreenTest, TheSpecialsLogoShowsForItsStepOnly)
{
    expectNoError([&] {
        const Atom scene = openScene();
        // The bitmap is in place before the order begins, so the logo step has something to show.
        put(get(module(), "customerManager"), "specialBMP",
            game::construct(m_t, "vexa.display.BitmapData", { num(40), num(20) }));
        begin(
            scene, customer(newArray({ step({ "speciallogo" }), step({ "cookie_fudge", "mix_peanuts" }) })));
        const Atom content = get(get(get(scene, "clip"), "bubble"), "clip");
        // Fifteen updates reach exactly the frame on which the first step appears.
        for (int frame = 0; frame < 15; ++frame)
            call(scene, "updateScreen");
        const Atom logo = get(scene, "specialBitmap");
        ASSERT_FALSE(atomIsNull(logo));
        EXPECT_EQ(get(logo, "parent"), content);
        EXPECT_EQ(textOf(get(content, "currentLabel")), "speciallogo");
        // Runs on until the second step arrives instead of counting frames, so this test does not
        // depend on the pace that goes with the seal.
        while (numberOf(scene, "whichStep") < 1)
            call(scene, "updateScreen");
        // The bitmap must be taken off the bubble's clip when the step changes, otherwise it would
        // cover the next ingredient.
        EXPECT_TRUE(atomIsNull(get(logo, "parent")));
        EXPECT_EQ(textOf(get(content, "currentLabel")), "cookie_fudge");
        EXPECT_EQ(textOf(get(get(content, "mixable"), "currentLabel")), "mix_peanuts");
    });
}

TEST_F(TakeOrderScreenTest, StarsTakeTheSealsColourAndTheNameContrastsWithTheCounter)
{
    // Frame 1 is an unearned star. An earned one shows frame seal + 2, but no higher than 4, so
    // seals 2 and 3 look alike. With 3 stars and seal 1, the first three stars show frame 3 and
    // the last two frame 1.
    const struct {
        double stars, seal;
        std::vector<double> frames;
    } cases[] = {
        // A fifth star makes the next seal, so four is the most kept.
        { 4, 2, { 4, 4, 4, 4, 1 } },
        { 4, 3, { 4, 4, 4, 4, 1 } },
        { 4, 0, { 2, 2, 2, 2, 1 } },
        { 3, 1, { 3, 3, 3, 1, 1 } },
        { 0, 0, { 1, 1, 1, 1, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stars) + " stars, seal " + std::to_string(c.seal));
        expectNoError([&] {
            const Atom scene = openScene();
            setRecord("customerStars", c.stars);
            setRecord("customerSeals", c.seal);
            put(scene, "currentCustomer", customer());
            const Atom clip = get(scene, "clip");
            // The method fills in the clip it is given and also returns the customer's seal. It
            // needs only the current customer, so the order is not begun here.
            EXPECT_EQ(numberOf(call(scene, "setupNameAndStars", { clip })), c.seal);
            for (int i = 1; i <= 5; ++i)
                EXPECT_EQ(
                    numberOf(get(clip, "star" + std::to_string(i)), "currentFrame"), c.frames[size_t(i - 1)])
                    << i;
            // Seal 0 means none has been earned, so the seal's clip is hidden.
            EXPECT_EQ(get(get(clip, "currentseal"), "visible"), c.seal == 0 ? kFalseAtom : kTrueAtom);
        });
    }
    // Light counters take black text and dark ones white.
    const struct {
        double lobbyTop, colour;
    } counters[] = { { 0xFFFFFF, 0x000000 }, { 0xCCCCCC, 0x000000 }, { 0x404040, 0xFFFFFF } };
    for (const auto& c : counters)
        expectNoError([&] {
            const Atom scene = openScene();
            put(get(module(), "userData"), "lobbyTop", num(c.lobbyTop));
            put(scene, "currentCustomer", customer());
            call(scene, "setupNameAndStars", { get(scene, "clip") });
            EXPECT_EQ(numberOf(get(get(scene, "clip"), "customername_txt"), "textColor"), c.colour)
                << c.lobbyTop;
            // The name shown comes from the customer data for the type, not from the "Tester" that
            // the helper puts on the customer.
            EXPECT_EQ(textOf(get(get(get(scene, "clip"), "customername_txt"), "text")),
                textOf(call(get(module(), "customerData"), "getCustomerName", { num(kType), kTrueAtom })));
        });
}

// The ribbon of the dining scene is the same whatever the lobby's colours.
TEST_F(TakeOrderScreenTest, TheDiningNameIsBlackOnAnyCounter)
{
    expectNoError([&] {
        const Atom scene = openScene("verodIred.screens.DiningTakeOrderScreen");
        // This is the dark counter that turns the name white in the ordinary scene, so black here
        // shows that the counter is ignored.
        put(get(module(), "userData"), "lobbyTop", num(0x404040));
        put(scene, "currentCustomer", customer());
        const Atom ribbon = call(scene, "getNameContainer");
        EXPECT_EQ(ribbon, get(get(scene, "clip"), "ribbon"));
        call(scene, "setupNameAndStars", { ribbon });
        EXPECT_EQ(numberOf(get(ribbon, "customername_txt"), "textColor"), 0x000000);
    });
}

// One hint an order, the first that applies: a critic who closes the day
// is told about critics only.
TEST_F(TakeOrderScreenTest, ACriticWhoClosesGetsTheCriticHintOnly)
{
    expectNoError([&] {
        const Atom scene = openScene();
        const Atom critic = customer();
        // Makes both hints apply at once; with only one of them set, the test could not tell which
        // takes precedence.
        put(critic, "customerType", num(1));
        put(critic, "isCloser", kTrueAtom);
        begin(scene, critic);
        const Atom user = get(module(), "userData");
        EXPECT_EQ(call(user, "hasTrained", { text("critic") }), kTrueAtom);
        EXPECT_EQ(call(user, "hasTrained", { text("closer") }), kFalseAtom);
    });
}

TEST_F(TakeOrderScreenTest, TheSkyFollowsTheShareOfTheDayGone)
{
    // A step's upper limit belongs to that step: exactly 0.2 of the day is still step 0 and 0.21
    // is step 1, just as 0.5 is step 2 and 0.51 is step 3.
    const struct {
        double share, step;
    } cases[] = { { 0, 0 }, { 0.2, 0 }, { 0.21, 1 }, { 0.5, 2 }, { 0.51, 3 }, { 0.99, 6 } };
    for (const auto& c : cases)
        expectNoError([&] {
            const Atom scene = openScene();
            // The share is scaled by the length of the day, so the table holds whatever that
            // length is. The timer is set before begin because the sky is checked straight after
            // it, without any update.
            put(get(module(), "controls"), "gameplayTimer", num(c.share * numberOf(module(), "timePerDay")));
            begin(scene, customer());
            const double start = numberOf(call(get(module(), "gameData"), "getSkyStartingFrame"));
            EXPECT_EQ(numberOf(get(get(scene, "clip"), "bg"), "currentFrame"), start + c.step) << c.share;
        });
}

TEST_F(TakeOrderScreenTest, TheSeatedModelTakesItsPlaceAtTheFirstLayoutAndKeepsItsOutfit)
{
    expectNoError([&] {
        const Atom scene = openScene("verodIred.screens.DiningTakeOrderScreen");
        EXPECT_EQ(get(scene, "hasSky"), kFalseAtom);
        // No layout has happened yet, so the position is still zero; the resize event below is
        // what sets it.
        EXPECT_EQ(numberOf(scene, "customerX"), 0);
        call(scene, "setupCustomerModel",
            { call(get(module(), "customerData"), "getCustomerClipName", { num(kType) }) });
        const Atom model = get(scene, "sittingModel");
        ASSERT_FALSE(atomIsNull(model));
        const Atom api = get(module(), "apiHelper");
        call(api, "dispatchEvent", { game::construct(m_t, "vexa.events.Event", { text("screenResized") }) });
        // The expected place is computed with the game's own coordinate helper, so the check
        // follows the current screen size instead of a fixed pixel value.
        const double expected = numberOf(call(game::definition(m_t, "quillane.api.utils.CoordUtility"),
            "getX", { num(36), num(-8), num(-28) }));
        EXPECT_EQ(numberOf(scene, "customerX"), expected);
        EXPECT_EQ(numberOf(model, "x"), expected);

        // Another customer's outfit, or any while the scene is away: the
        // model stays as it is.
        put(scene, "currentCustomer", customer());
        // Sends the outfit event through the API object, with the customer type as the event's
        // value.
        const auto outfit = [&](double type) {
            call(get(api, "api"), "dispatchEvent",
                { game::construct(m_t, "verodIred.events.ValueEvent",
                    { text("eventOutfit"), kFalseAtom, kFalseAtom, num(type) }) });
        };
        put(scene, "isActive", kTrueAtom);
        // Each of the first two events breaks one condition: here the scene is active but the type
        // is another customer's, and next the type matches but the scene is inactive. The third
        // meets both, and the model is replaced by a new object.
        outfit(kType + 1);
        EXPECT_EQ(get(scene, "sittingModel"), model);
        put(scene, "isActive", kFalseAtom);
        outfit(kType);
        EXPECT_EQ(get(scene, "sittingModel"), model);
        put(scene, "isActive", kTrueAtom);
        outfit(kType);
        EXPECT_NE(get(scene, "sittingModel"), model);
    });
}

} // namespace
} // namespace tvmplus::gametest
