// game/orders/tests/ServingTest.cpp: the serving scenes over a day's objects:
// the building grade of a made sundae against a wanted order, the order's
// grades, points and tip, the presentation's pace, stars and hand-back, and
// the delivery scene's seeded apartment and backdrops. The plate is a food
// order of its own class; the models on it are instances of their classes
// made without their constructors, their fields set as the stations would.
#include "game/orders/GiveOrderParts.h"
#include "game/orders/LobbyAhead.h"
#include "game/orders/OrderParts.h"
#include "game/orders/tests/OrdersFixture.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/tests/NativeFunction.h"

#include <functional>
#include <map>
#include <vector>

namespace tvmplus::gametest::servingtest {
namespace {

using tvmplus::array_test::NativeFunction;
using Slots = gamelib::GameModuleSlotsAccess<>;

constexpr double kType = 2;
constexpr const char* kSauce = "syrup_chocolate";
constexpr const char* kShaker = "shaker_sprinkles";

class ServingTest : public OrdersTest {
protected:
    ServingTest()
        : OrdersTest(GameStart::kOncePerSuite)
    {
    }
    void TearDown() override
    {
        NativeFunction::bodies().clear();
        OrdersTest::TearDown();
    }
    Slots slots() { return Slots(static_cast<MovieClipObject*>(game::objectOf(module()))); }
    Atom function(std::function<Atom(const std::vector<Atom>&)> body)
    {
        const Atom like = get(get(game::definition(m_t, "Array"), "prototype"), "join");
        return NativeFunction::create(static_cast<FunctionObject*>(game::objectOf(like)),
            [body](Atom, const std::vector<Atom>& args) { return body(args); })
            ->toAtom();
    }
    // An object whose methods record "name.method arg..." and answer
    // from m_answers (undefined when none is given).
    Atom recorder(const std::string& name, std::initializer_list<const char*> methods)
    {
        const Atom object = game::construct(m_t, "Object");
        for (const char* method : methods) {
            const std::string key = name + "." + method;
            put(object, method, function([this, key](const std::vector<Atom>& args) {
                std::string line = key;
                for (const Atom a : args)
                    line += " " + textOf(a);
                m_calls.push_back(line);
                const auto found = m_answers.find(key);
                return found == m_answers.end() ? kUndefinedAtom : found->second;
            }));
        }
        return object;
    }
    // What the test holds between calls is kept reachable from the day (the
    // collector does not see this fixture's fields).
    Atom keep(Atom value)
    {
        call(get(m_hud, "kept"), "push", { value });
        return value;
    }
    void answer(const std::string& key, Atom value) { m_answers[key] = keep(value); }
    bool called(const std::string& line) const
    {
        return std::find(m_calls.begin(), m_calls.end(), line) != m_calls.end();
    }
    // An instance of a game class made without its constructor.
    Atom bare(const char* cls)
    {
        auto* c = static_cast<ClassClosure*>(game::objectOf(game::definition(m_t, cls)));
        return c->createInstanceProc()(c)->toAtom();
    }
    Atom clipAt(double x)
    {
        const Atom clip = newClip();
        put(clip, "x", num(x));
        return clip;
    }
    void setRecord(const char* field, double value)
    {
        std::vector<double> values(117, 0);
        values[size_t(kType)] = value;
        put(get(module(), "userData"), field, game::numbers(m_t, values)->toAtom());
    }

    // The day around the scene: the display and the customer data answer
    // through recorders; the wanted order is m_wanted; the build station's
    // plate is m_made.
    Atom openScene(const char* cls = "verodIred.screens.GiveOrderScreen")
    {
        openRail();
        addCustomerManager();
        const Atom m = module();
        put(m, "controls", game::construct(m_t, "verodIred.events.GameControls", { m }));
        // Made while the day's display and customer data answer (they stand
        // in below; an earlier scene of this test left its stand-ins).
        if (m_customers == get(m, "customerData"))
            slots().setCustomerData(
                game::objectOf(game::construct(m_t, "verodIred.data.CustomerData", { m })));
        const Atom customer = game::construct(m_t, "verodIred.models.Customer", { m, num(kType) });
        m_hud = recorder("hud",
            { "setTipJarText", "startTransition", "hideStationButtons", "finishTransition",
                "triggerTransition", "adjustTipJarCoins", "showTipjarTipsFalling", "showTipjarBurst",
                "fillGameTicketsMeter", "setGameTicketsMeterTarget", "hideTipJarBurst",
                "hideBonusGameTickets" });
        put(m_hud, "transitionSpeed", num(40));
        slots().setHud(game::objectOf(m_hud));
        put(m_hud, "kept", newArray({}));
        m_customer = keep(customer);
        put(m_customer, "customerName", text("Tester"));
        put(m_customer, "clip", newClip());
        for (const char* flag : { "isCloser", "isWaiter", "isPhoneOrder" })
            put(m_customer, flag, kFalseAtom);
        m_customers = keep(recorder("customerData",
            { "getCustomerOrderData", "getCustomerSecretSpecialIndex", "getCustomerName",
                "getCustomerColorValue", "getCustomerInApartment", "getCustomerClipName", "buildCustomer" }));
        put(m_customers, "colorValues", newArray({ num(0xFF0000), num(0x00FF00), num(0x0000FF) }));
        answer("customerData.getCustomerSecretSpecialIndex", num(-1));
        answer("customerData.getCustomerName", text("Tester"));
        answer("customerData.getCustomerColorValue", num(0xFFFFFF));
        answer("customerData.getCustomerClipName", text("tester"));
        slots().setCustomerData(game::objectOf(m_customers));
        const Atom toppings = recorder("toppingData", { "getToppingItemData" });
        const Atom item = game::construct(m_t, "Object");
        put(item, "capacity", num(20));
        answer("toppingData.getToppingItemData", item);
        slots().setToppingData(game::objectOf(toppings));
        slots().setChallengeManager(game::objectOf(recorder("challenges",
            { "recordServeOrder", "recordTagged", "recordServeSecretSpecial", "showSpecialProgress",
                "recordSpecialStar", "recordCustomerSeal", "recordRibbon" })));
        m_build = keep(recorder("build", { "restoreAfterServing" }));
        put(m_build, "waitingQueue", newArray({}));
        slots().setBuildScreen(game::objectOf(m_build));
        m_wanted = keep(game::construct(m_t, "verodIred.data.CustomerOrder", { num(0) }));
        answer("customerData.getCustomerOrderData", m_wanted);
        // The plate is the order's own, made as the bake station makes it
        // (its clip goes onto the scene's plate holder).
        m_made = keep(game::construct(m_t, "verodIred.models.FoodOrder", { m }));
        put(m_made, "cookies", game::newVectorOf(m_t, "verodIred.models.Cookie"));
        put(m_made, "scoops", game::newVectorOf(m_t, "verodIred.models.IceCream"));
        put(m_made, "placeables", game::newVectorOf(m_t, "verodIred.models.PlaceableTopping"));
        const Atom topping = bare("verodIred.models.SundaeTopping");
        put(topping, "foodOrder", m_made);
        for (const char* list : { "layerTypes", "layerNodeTallies", "layerNodeDistributions" })
            put(topping, list, newArray({}));
        put(m_made, "topping", topping);
        const Atom ticket = bare("verodIred.models.Ticket");
        put(ticket, "ticketNumber", num(2));
        put(ticket, "customerType", num(kType));
        put(ticket, "clip", newClip()); // hidden while the plate is served
        put(m_made, "attachedTicket", ticket);
        put(m_build, "currentOrder", m_made);
        const Atom scene = game::construct(m_t, cls, { m });
        put(scene, "currentCustomer", m_customer);
        return scene;
    }
    // One wanted section and what was made for it, each at its place.
    void addCookie(const char* dough, const char* mix, double x, double cookTime = 1500, double frame = 11)
    {
        const Atom cookie = bare("verodIred.models.Cookie");
        put(cookie, "type", text(dough));
        put(cookie, "mixType", text(mix));
        put(cookie, "percentScore", num(100));
        put(cookie, "cookTime", num(cookTime));
        put(cookie, "doughFrame", num(frame));
        put(cookie, "clip", clipAt(x));
        call(get(m_made, "cookies"), "push", { cookie });
    }
    void addScoop(const char* flavour, double x, double size = 100)
    {
        const Atom scoop = bare("verodIred.models.IceCream");
        put(scoop, "type", text(flavour));
        put(scoop, "percentScore", num(size));
        put(scoop, "clip", clipAt(x));
        call(get(m_made, "scoops"), "push", { scoop });
    }
    void addDrop(const char* type, double x)
    {
        const Atom drop = bare("verodIred.models.PlaceableTopping");
        put(drop, "type", text(type));
        put(drop, "clip", clipAt(x));
        call(get(m_made, "placeables"), "push", { drop });
    }
    // A poured layer: its nodes, spread over the six bins.
    void pour(const char* type, std::initializer_list<double> bins)
    {
        const Atom topping = get(m_made, "topping");
        double nodes = 0;
        const Atom spread = newArray({});
        for (const double b : bins) {
            nodes += b;
            call(spread, "push", { num(b) });
        }
        call(get(topping, "layerTypes"), "push", { text(type) });
        call(get(topping, "layerNodeTallies"), "push", { num(nodes) });
        call(get(topping, "layerNodeDistributions"), "push", { spread });
    }
    // The plain perfect sundae: one cookie, one scoop at the middle.
    void perfectSundae()
    {
        call(m_wanted, "addSection",
            { text("cookie_fudge"), text("mix_chocolatechips"), text("icecream_vanilla") });
        addCookie("cookie_fudge", "mix_chocolatechips", 153);
        addScoop("icecream_vanilla", 153);
    }
    // The save data's rank set to the first of that month's.
    void setMonth(double month)
    {
        const Atom user = get(module(), "userData");
        for (int rank = 1; rank < 1000; ++rank)
            if (numberOf(call(user, "getMonth", { num(rank) })) == month) {
                put(user, "myRank", num(rank));
                return;
            }
        ADD_FAILURE() << "no rank in month " << month;
    }
    double cellOf(Atom list, int i) { return numberOf(get(list, std::to_string(i))); }

    std::vector<std::string> m_calls;
    std::map<std::string, Atom> m_answers;
    Atom m_hud = kNullAtom, m_customers = kNullAtom, m_build = kNullAtom, m_wanted = kNullAtom,
         m_made = kNullAtom, m_customer = kNullAtom;
};

TEST_F(ServingTest, DaridsAndDropsScoreByFlavourSizeAndDistance)
{
    const struct {
        const char* flavour;
        double x, size, score;
    } darids[] = { { "icecream_vanilla", 168, 100, 95 }, { "icecream_strawberry", 153, 100, 50 },
        { "icecream_vanilla", 153, 85, 85 }, { "icecream_vanilla", 220, 100, 60 } }; // at most 40 off
    for (const auto& c : darids) {
        SCOPED_TRACE(c.x);
        ASSERT_EQ(inMovie([&] {
            const Atom scene = openScene();
            call(
                m_wanted, "addSection", { text("cookie_fudge"), text("mix_none"), text("icecream_vanilla") });
            addCookie("cookie_fudge", "mix_none", 153);
            addScoop(c.flavour, c.x, c.size);
            const Atom result = call(scene, "gradeIceCream", { m_wanted, m_made });
            EXPECT_EQ(numberOf(result, "length"), 1);
            EXPECT_EQ(cellOf(result, 0), c.score);
        }),
            "");
    }
    // A cherry 25 px from its darid loses 15; one nobody wanted scores 0.
    ASSERT_EQ(inMovie([&] {
        const Atom scene = openScene();
        call(m_wanted, "addSection",
            { text("cookie_fudge"), text("mix_none"), text("icecream_vanilla"), text("drop_cherry") });
        addCookie("cookie_fudge", "mix_none", 153);
        addScoop("icecream_vanilla", 153);
        addDrop("drop_cherry", 178);
        addDrop("drop_cherry", 150);
        const Atom result = call(scene, "gradePlaceableToppings", { m_wanted, m_made });
        EXPECT_EQ(numberOf(result, "length"), 2);
        EXPECT_EQ(cellOf(result, 1), 100); // the nearer one is taken
        EXPECT_EQ(cellOf(result, 0), 0);
    }),
        "");
    ASSERT_EQ(inMovie([&] {
        const Atom scene = openScene();
        call(m_wanted, "addSection",
            { text("cookie_fudge"), text("mix_none"), text("icecream_vanilla"), text("drop_cherry") });
        addCookie("cookie_fudge", "mix_none", 153);
        addScoop("icecream_vanilla", 153);
        addDrop("drop_cherry", 178);
        EXPECT_EQ(cellOf(call(scene, "gradePlaceableToppings", { m_wanted, m_made }), 0), 85);
    }),
        "");
}

// Cookies are matched to the wanted ones in the best order: three resting
// at 85, 219 and 150 as they were put on the plate fit the first, third
// and second wanted; two swapped fit as well as in order; a wrong cookie
// scores half, less its distance.
TEST_F(ServingTest, CookiesAreMatchedInTheOrderThatFitsBest)
{
    const char* doughs[] = { "cookie_fudge", "cookie_sugar", "cookie_oatmeal" };
    const struct {
        std::vector<int> made; // wanted index of each made cookie
        std::vector<double> x;
        double layout;
    } cases[] = { { { 0, 2, 1 }, { 85, 219, 150 }, 100 }, { { 1, 0 }, { 190, 118 }, 100 },
        { { 0, 0 }, { 118, 190 }, 75 }, { { 0 }, { 163 }, 94 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_EQ(inMovie([&] {
            const Atom scene = openScene();
            for (size_t i = 0; i < c.made.size(); ++i) {
                call(m_wanted, "addSection", { text(doughs[i]), text("mix_none"), text("icecream_vanilla") });
                addCookie(doughs[c.made[i]], "mix_none", c.x[i]);
            }
            EXPECT_EQ(numberOf(call(scene, "gradeCookieLayout", { m_wanted, m_made })), c.layout);
        }),
            "");
    }
}

TEST_F(ServingTest, PouredLayersScoreByPresenceOrderAmountAndSpread)
{
    // Three wanted layers of 20 nodes each over one cookie, evenly spread.
    const auto grade = [&](std::initializer_list<const char*> poured, std::initializer_list<double> bins) {
        std::vector<double> scores;
        EXPECT_EQ(inMovie([&] {
            const Atom scene = openScene();
            perfectSundae();
            for (const char* t : { "syrup_chocolate", "shaker_sprinkles", "syrup_caramel" })
                call(m_wanted, "addTopping", { text(t) });
            for (const char* t : poured)
                pour(t, bins);
            const Atom result = call(scene, "gradePourableToppings",
                { call(m_wanted, "getToppingsWithoutLongDrops"), get(m_made, "topping") });
            for (int i = 0; i < int(numberOf(result, "length")); ++i)
                scores.push_back(cellOf(result, i));
        }),
            "");
        return scores;
    };
    const std::initializer_list<double> even = { 0, 5, 5, 5, 5, 0 };
    EXPECT_EQ(grade({ "syrup_chocolate", "shaker_sprinkles", "syrup_caramel" }, even),
        (std::vector<double> { 100, 100, 100 }));
    // Sprinkles at the bottom: a right layer above it, the bottom's own
    // half of the credit (75); chocolate in the middle between two wrong
    // neighbours (50); caramel on top in its place.
    EXPECT_EQ(grade({ "shaker_sprinkles", "syrup_chocolate", "syrup_caramel" }, even),
        (std::vector<double> { 75, 50, 100 }));
    // Too little poured: 10 nodes short lose 5 of the amount's half.
    EXPECT_EQ(grade({ "syrup_chocolate" }, { 0, 2, 3, 3, 2, 0 }), (std::vector<double> { 97.5, 0, 0 }));
    // One cookie: only the balance counts; all on the left loses it.
    EXPECT_EQ(grade({ "syrup_chocolate" }, { 0, 10, 10, 0, 0, 0 }), (std::vector<double> { 80, 0, 0 }));
}

TEST_F(ServingTest, ABuildLosesPointsForFallenAndStrayNodes)
{
    // Three perfect sections under one layer of the full 40 nodes: a node
    // off the plate costs the layer 2, which the average rounds away, and
    // then the build 2; a particle on a cookie costs 1.
    const struct {
        std::initializer_list<double> bins;
        bool onCookie;
        double score;
    } cases[] = { { { 0, 10, 10, 10, 10, 0 }, false, 100 }, { { 1, 10, 10, 10, 9, 0 }, false, 98 },
        { { 0, 10, 10, 10, 10, 0 }, true, 99 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        ASSERT_EQ(inMovie([&] {
            const Atom scene = openScene();
            const double cookieX[] = { 85, 150, 219 }, scoopX[] = { 70, 153, 236 };
            for (int i = 0; i < 3; ++i) {
                call(m_wanted, "addSection",
                    { text("cookie_fudge"), text("mix_chocolatechips"), text("icecream_vanilla") });
                addCookie("cookie_fudge", "mix_chocolatechips", cookieX[i]);
                addScoop("icecream_vanilla", scoopX[i]);
            }
            call(m_wanted, "addTopping", { text(kSauce) });
            pour(kSauce, c.bins);
            put(get(m_made, "topping"), "anyParticlesOnCookie", c.onCookie ? kTrueAtom : kFalseAtom);
            call(scene, "gradeBuilding", { num(-1) });
            EXPECT_EQ(numberOf(scene, "buildScore"), c.score);
            EXPECT_EQ(get(scene, "buildHadParticlesOff"), c.score == 98 ? kTrueAtom : kFalseAtom);
        }),
            "");
    }
    // Nothing wanted and nothing made: no entries to average, a grade of 0.
    ASSERT_EQ(inMovie([&] {
        const Atom scene = openScene();
        call(scene, "gradeBuilding", { num(-1) });
        EXPECT_EQ(numberOf(scene, "buildScore"), 0);
    }),
        "");
}

TEST_F(ServingTest, CookiesGradeByTheirTimeInTheOven)
{
    const struct {
        double time, frame, grill;
    } cases[]
        = { { 1440, 11, 96 }, { 1710, 11, 98 }, { 1500, 11, 100 }, { 1650, 11, 100 }, { 1600, 12, 99 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        ASSERT_EQ(inMovie([&] {
            const Atom scene = openScene();
            call(
                m_wanted, "addSection", { text("cookie_fudge"), text("mix_none"), text("icecream_vanilla") });
            addCookie("cookie_fudge", "mix_none", 153, c.time, c.frame);
            call(scene, "gradeGrilling", { num(-1) });
            EXPECT_EQ(numberOf(scene, "grillScore"), c.grill);
        }),
            "");
    }
}

TEST_F(ServingTest, APerfectOrderEarnsItsPointsAndTip)
{
    const struct {
        double stars, points;
        const char* tip;
    } cases[] = { { 0, 100, "$5.00" }, { 4, 300, "$15.00" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stars);
        ASSERT_EQ(inMovie([&] {
            const Atom scene = openScene();
            perfectSundae();
            setRecord("customerStars", c.stars);
            setRecord("customerSeals", 0);
            call(scene, "determineAccuracy");
            for (const char* grade : { "waitScore", "grillScore", "buildScore", "doughScore" })
                EXPECT_EQ(numberOf(scene, grade), 100) << grade;
            EXPECT_EQ(textOf(get(scene, "customerReaction")), "overjoyed");
            EXPECT_EQ(numberOf(scene, "totalScore"), c.points);
            EXPECT_EQ(numberOf(scene, "coinFrame"), 6);
            EXPECT_TRUE(called(std::string("hud.setTipJarText ") + c.tip));
            const Atom bubbles = get(get(scene, "clip"), "bubbles");
            EXPECT_EQ(get(get(bubbles, "perfect"), "visible"), kTrueAtom);
            EXPECT_EQ(textOf(get(get(get(get(bubbles, "score1"), "inside"), "score_txt"), "text")), "100%");
            EXPECT_EQ(textOf(get(get(get(bubbles, "totalscore"), "score_txt"), "text")),
                std::to_string(int(c.points)));
        }),
            "");
    }
}

TEST_F(ServingTest, ClosersAndBadOrdersEarnLittleOrNothing)
{
    // A closer's total past the cut is stretched: 80 -> 50 (no tip,
    // upset), 60 -> 0 (pissed). The others at 100, a build of 20 (a wrong
    // flavour 40 px off) averages 80; a wrong cookie (dough 0) and a build
    // of 40 (a wrong flavour, 80 per cent big) 60.
    const struct {
        const char *dough, *mix;
        double scoopX, size, percent;
        const char* reaction;
    } closers[] = { { "cookie_fudge", "mix_none", 193, 100, 50, "upset" },
        { "cookie_sugar", "mix_chocolatechips", 153, 80, 0, "pissed" } };
    for (const auto& c : closers) {
        SCOPED_TRACE(c.percent);
        ASSERT_EQ(inMovie([&] {
            const Atom scene = openScene();
            call(
                m_wanted, "addSection", { text("cookie_fudge"), text("mix_none"), text("icecream_vanilla") });
            addCookie(c.dough, c.mix, 153);
            addScoop("icecream_strawberry", c.scoopX, c.size);
            put(m_customer, "isCloser", kTrueAtom);
            call(scene, "determineAccuracy");
            EXPECT_EQ(numberOf(scene, "totalScore"), c.percent);
            EXPECT_EQ(textOf(get(scene, "customerReaction")), c.reaction);
            EXPECT_TRUE(called("hud.setTipJarText  $0.00 "));
            EXPECT_EQ(numberOf(scene, "coinFrame"), c.percent == 50 ? 2 : 1);
        }),
            "");
    }
    // 49 per cent: a wrong cookie and scoop, and a long wait.
    ASSERT_EQ(inMovie([&] {
        const Atom scene = openScene();
        call(m_wanted, "addSection", { text("cookie_fudge"), text("mix_none"), text("icecream_vanilla") });
        addCookie("cookie_sugar", "mix_chocolatechips", 153);
        addScoop("icecream_strawberry", 153);
        const Atom user = get(module(), "userData");
        const double lobby = std::ceil(
            numberOf(call(user, "getLobbyPercent")) * numberOf(call(user, "getBonusWaitOffset")) * 30);
        const double allowed = lobby + numberOf(call(m_customer, "getOkayWaitingTime")) + 2400;
        put(get(module(), "controls"), "gameplayTimer", num(allowed + 5100));
        call(scene, "determineAccuracy");
        EXPECT_EQ(numberOf(scene, "waitScore"), 49);
        EXPECT_EQ(numberOf(scene, "totalScore"), 49);
        EXPECT_EQ(textOf(get(scene, "customerReaction")), "pissed");
    }),
        "");
}

TEST_F(ServingTest, TheSealPacesTheBubblesAndTheFifthStarRaisesIt)
{
    for (const double seal : { 0.0, 3.0 }) {
        SCOPED_TRACE(seal);
        ASSERT_EQ(inMovie([&] {
            const Atom scene = openScene();
            perfectSundae();
            setRecord("customerStars", 0);
            setRecord("customerSeals", seal);
            call(scene, "startPresentation");
            const Atom bubbles = get(get(scene, "clip"), "bubbles");
            int openedAt = 0;
            for (int frame = 1; frame <= 80 && !openedAt; ++frame) {
                call(scene, "updateScreen");
                if (textOf(get(scene, "currentStep")) == "bubbles")
                    openedAt = frame;
            }
            EXPECT_EQ(openedAt, seal == 0 ? 71 : 29);
            EXPECT_EQ(numberOf(bubbles, "currentFrame"), 2); // from "reveal"
        }),
            "");
    }
    // Four stars and seal 2: the fifth star in the seal's colour, seal 3,
    // the stars start again and the award shows the new seal.
    ASSERT_EQ(inMovie([&] {
        const Atom scene = openScene();
        perfectSundae();
        setRecord("customerStars", 4);
        setRecord("customerSeals", 2);
        call(scene, "startPresentation");
        for (int frame = 0; frame < 200 && textOf(get(scene, "currentStep")) != "react"; ++frame)
            call(scene, "updateScreen");
        const Atom clip = get(scene, "clip");
        EXPECT_EQ(numberOf(get(clip, "star5"), "currentFrame"), 7);
        const Atom user = get(module(), "userData");
        EXPECT_EQ(numberOf(call(user, "getCustomerSeal", { num(kType) })), 3);
        EXPECT_EQ(numberOf(call(user, "getCustomerStars", { num(kType) })), 0);
        EXPECT_EQ(numberOf(get(get(get(clip, "earning"), "award"), "seal"), "currentFrame"), 3);
        EXPECT_EQ(numberOf(get(get(clip, "earning"), "award"), "currentFrame"), 2);
    }),
        "");
}

// A whole serving: the waiting customer of the plate's ticket comes to the
// counter as the scene slides in, the timeline runs to its end and hands
// back, and once the scene has slid out the customer is gone and the build
// station has its plate back.
TEST_F(ServingTest, AServingRunsFromSlideInToSlideOut)
{
    ASSERT_EQ(inMovie([&] {
        const Atom scene = openScene();
        slots().setGiveOrderScreen(game::objectOf(scene));
        perfectSundae();
        const Atom manager = get(module(), "customerManager");
        call(get(manager, "waitline"), "push", { m_customer });
        // The line closes up behind a served customer, toward the counter.
        const Atom counter = keep(game::construct(m_t, "Object"));
        put(counter, "waitLineTargetX", num(300));
        put(counter, "customerSpacing", num(40));
        slots().setOrderScreen(game::objectOf(counter));
        call(scene, "activateScreen", { num(1) });
        EXPECT_EQ(get(scene, "currentCustomer"), m_customer);
        const Atom clip = get(scene, "clip");
        EXPECT_EQ(get(get(m_customer, "clip"), "parent"), get(clip, "customer_holder"));
        EXPECT_EQ(get(clip, "parent"), get(module(), "gameStage"));
        EXPECT_LT(numberOf(clip, "x"), 0);
        EXPECT_EQ(get(scene, "isActivating"), kTrueAtom);
        EXPECT_EQ(logged("Waiting Score: 100"), 1);
        EXPECT_EQ(logged("Build Score: 100"), 1);
        int slidIn = 0, handedBack = 0;
        for (int frame = 1; frame <= 400 && !handedBack; ++frame) {
            call(scene, "updateScreen");
            if (!slidIn && called("hud.finishTransition"))
                slidIn = frame;
            if (get(scene, "isPresentingOrder") == kFalseAtom)
                handedBack = frame;
        }
        EXPECT_GT(slidIn, 0);
        EXPECT_EQ(numberOf(clip, "x"), 0);
        EXPECT_EQ(textOf(get(scene, "currentStep")), "returning");
        // look 70, bubbles 30, react 45, tip 30, tip total 60: each acts a
        // frame after its length.
        EXPECT_EQ(handedBack, 71 + 31 + 46 + 31 + 61);
        EXPECT_TRUE(called("hud.showTipjarBurst"));
        call(scene, "deactivateScreen", { num(-1) });
        for (int frame = 0; frame < 100 && get(scene, "isActive") == kTrueAtom; ++frame)
            call(scene, "updateScreen");
        EXPECT_EQ(get(scene, "isActive"), kFalseAtom);
        EXPECT_TRUE(atomIsNullOrUndefined(get(clip, "parent")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(scene, "currentCustomer")));
        EXPECT_EQ(numberOf(get(manager, "waitline"), "length"), 0);
        EXPECT_TRUE(called("build.restoreAfterServing"));
        EXPECT_TRUE(called("hud.triggerTransition"));
    }),
        "");
}

TEST_F(ServingTest, TheServingHandsBackToTheStationThatNeedsThePlayer)
{
    const struct {
        bool training;
        double alarms;
        bool queued;
        double cooking;
        const char* mode;
        const char* station;
    } cases[] = { { true, 1, true, 1, "mixable", "order" }, { false, 1, true, 1, "mixable", "bake" },
        { false, 0, true, 1, "mixable", "build" }, { false, 0, false, 1, "mixable", "bake" },
        { false, 0, false, 0, "mixable", "dough" }, { false, 0, false, 0, "dough", "order" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.station);
        ASSERT_EQ(inMovie([&] {
            const Atom scene = openScene();
            put(module(), "training", c.training ? kTrueAtom : kFalseAtom);
            const Atom bake
                = recorder("bake", { "alarmsRunning", "getTotalCookiesCooking", "cookiesWaitingOnPlate" });
            answer("bake.alarmsRunning", num(c.alarms));
            answer("bake.getTotalCookiesCooking", num(c.cooking));
            answer("bake.cookiesWaitingOnPlate", kFalseAtom);
            slots().setBakeScreen(game::objectOf(bake));
            if (c.queued)
                call(get(m_build, "waitingQueue"), "push", { m_made });
            const Atom dough = game::construct(m_t, "Object");
            put(dough, "MODE_MIXABLE", text("mixable"));
            put(dough, "whichMode", text(c.mode));
            put(dough, "selectedDough", kNullAtom);
            slots().setDoughScreen(game::objectOf(dough));
            call(scene, "finishGivingOrder", { kFalseAtom });
            EXPECT_TRUE(called(std::string("hud.startTransition ") + c.station + " 1"));
            EXPECT_EQ(get(module(), "dayIsOver"), kFalseAtom);
        }),
            "");
    }
    ASSERT_EQ(inMovie([&] {
        const Atom scene = openScene();
        call(scene, "finishGivingOrder", { kTrueAtom });
        EXPECT_EQ(get(module(), "dayIsOver"), kTrueAtom);
        EXPECT_TRUE(called("hud.hideStationButtons"));
        EXPECT_TRUE(called("hud.startTransition ending -1"));
    }),
        "");
}

TEST_F(ServingTest, TheLobbyPictureIsDrawnOnceOutOfFocus)
{
    ASSERT_EQ(inMovie([&] {
        const Atom scene = openScene();
        const Atom bitmap = call(scene, "createLobbyBackdropBitmap");
        const Atom pixels = get(bitmap, "bitmapData");
        EXPECT_EQ(numberOf(pixels, "width"), 694);
        EXPECT_EQ(numberOf(pixels, "height"), 321);
        EXPECT_EQ(logged("Give Order Backdrop: 694 x 321.  RAM = 870.2109375 K"), 1);
        // The multipliers of a colour's bytes.
        const Atom tint = call(scene, "createColorTransform", { num(0xFF8000) });
        EXPECT_EQ(numberOf(tint, "redMultiplier"), 1);
        EXPECT_DOUBLE_EQ(numberOf(tint, "greenMultiplier"), 128.0 / 255);
        EXPECT_EQ(numberOf(tint, "blueMultiplier"), 0);
    }),
        "");
}

// The lobby drawn ahead in the day-start scene is the one the shift's start
// takes while the lobby's looks, the width it is drawn for and the upscale
// are as they were; after a change it is drawn anew. Either way the picture
// is the one drawn at once.
TEST_F(ServingTest, TheLobbyDrawnAheadIsTakenOnlyForTheSameLobby)
{
    const struct {
        const char* field; // changed by one after the drawing ahead
        char owner; // 'u' the save record, 'm' the module, 's' the scene
    } changes[] = { { nullptr, 'u' }, { "lobbyWallpaper", 'u' }, { "lobbyFlooring", 'u' },
        { "lobbyTrim", 'u' }, { "upscaleAmount", 'm' }, { "largestBitmapWidth", 's' } };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.field ? c.field : "nothing");
        ASSERT_EQ(inMovie([&] {
            const Atom scene = openScene();
            const Atom owner = c.owner == 's' ? scene : c.owner == 'm' ? module() : get(module(), "userData");
            const Atom was = c.field ? get(owner, c.field) : kUndefinedAtom;
            game::lobbyahead::drawServingBackdropAhead(game::objectOf(scene));
            BitmapObject* ahead = giveorder::GiveScreen(game::objectOf(scene)).aheadBackdrop();
            ASSERT_NE(ahead, nullptr);
            if (c.field)
                put(owner, c.field, num(m_t->core()->atomToNumber(was) + 1));
            tracedLines().clear();
            const Atom taken = call(scene, "createLobbyBackdropBitmap");
            EXPECT_EQ(taken == ahead->toAtom(), c.field == nullptr);
            EXPECT_TRUE(logged("Give Order Backdrop: "));
            const Atom atOnce = call(scene, "createLobbyBackdropBitmap");
            EXPECT_NE(atOnce, taken);
            EXPECT_EQ(call(get(taken, "bitmapData"), "compare", { get(atOnce, "bitmapData") }), intToAtom(0));
            if (c.field)
                put(owner, c.field, was);
        }),
            "");
    }
}

TEST_F(ServingTest, TheDeliveryDrawsFromTheCustomersSeed)
{
    ASSERT_EQ(inMovie([&] {
        const Atom scene = openScene("verodIred.screens.DiningGiveOrderScreen");
        EXPECT_EQ(numberOf(scene, "randomSeed"), 123);
        call(scene, "setRandomSeed", { num(65 + 110 + 110) }); // "Ann"
        EXPECT_EQ(numberOf(scene, "randomSeed"), 4789995);
        EXPECT_NEAR(numberOf(call(scene, "randomize", { kTrueAtom })), 0.4882696210, 1e-10);
        EXPECT_EQ(numberOf(scene, "randomSeed"), 1048551026);
        EXPECT_NEAR(numberOf(call(scene, "randomize", { kTrueAtom })), 0.3475168258, 1e-10);
        // Seed 0 stays 0.
        call(scene, "setRandomSeed", { num(0) });
        EXPECT_EQ(numberOf(call(scene, "randomize", { kTrueAtom })), 2.33e-10);
        // Unseeded draws leave the state alone.
        call(scene, "randomize", { kFalseAtom });
        EXPECT_EQ(numberOf(scene, "randomSeed"), 0);
    }),
        "");
}

// The delivery's hooks: the name and stars on the waiter's ribbon in black,
// no lobby; the seated model built from the customer's clip name reacts,
// and a dining-room serving is tallied; an outfit change rebuilds only the
// served customer's model.
TEST_F(ServingTest, TheDeliveryShowsTheSeatedCustomer)
{
    ASSERT_EQ(inMovie([&] {
        const Atom scene = openScene("verodIred.screens.DiningGiveOrderScreen");
        const Atom clip = get(scene, "clip");
        EXPECT_EQ(call(scene, "getNameContainer"), get(clip, "ribbon"));
        EXPECT_EQ(numberOf(call(scene, "getNameDefaultY")), 2);
        EXPECT_EQ(numberOf(call(scene, "getNormalTextColor")), 0);
        EXPECT_TRUE(atomIsNullOrUndefined(call(scene, "createLobbyBackdropBitmap")));
        EXPECT_EQ(textOf(get(scene, "workerStartLabel")), "deliverfood");
        EXPECT_EQ(numberOf(scene, "largestBitmapWidth"), 925);
        call(scene, "setupCustomerModel", { text("tester") });
        EXPECT_TRUE(called("customerData.buildCustomer tester [object customerMC] false false null"))
            << (m_calls.empty() ? "" : m_calls.back());
        const Atom first = get(scene, "sittingModel");
        put(scene, "customerReaction", text("happy"));
        put(scene, "customerReactionNumber", num(2));
        call(scene, "showCustomerReaction");
        EXPECT_TRUE(called("challenges.recordTagged diningroom 1"));
        // Another customer's outfit, or any while the scene is away: the
        // same model.
        const auto outfit = [&](double type) {
            const Atom e = game::construct(m_t, "verodIred.events.ValueEvent",
                { text("eventOutfit"), kFalseAtom, kFalseAtom, num(type) });
            call(get(get(module(), "apiHelper"), "api"), "dispatchEvent", { e });
        };
        outfit(kType);
        EXPECT_EQ(get(scene, "sittingModel"), first);
        put(scene, "isActive", kTrueAtom);
        outfit(kType + 1);
        EXPECT_EQ(get(scene, "sittingModel"), first);
        outfit(kType);
        const Atom rebuilt = get(scene, "sittingModel");
        EXPECT_NE(rebuilt, first);
        EXPECT_EQ(get(rebuilt, "parent"), get(clip, "customer_holder"));
        EXPECT_EQ(numberOf(rebuilt, "x"), 295);
        EXPECT_EQ(numberOf(rebuilt, "scaleX"), 0.75);
    }),
        "");
}

// Ann's apartment (seed 285): the first draw (0.488...) tints the trim
// 0x89492F, the second (0.347...) picks floor colour 1 of 3; the picture
// equals the apartment tinted so by hand. It is hung centred, and let go
// when the scene has slid out.
TEST_F(ServingTest, TheApartmentIsTintedFromTheCustomersName)
{
    const auto drawnAs = [&](double trim, double floor) {
        bool equal = false;
        EXPECT_EQ(inMovie([&] {
            const Atom scene = openScene("verodIred.screens.DiningGiveOrderScreen");
            put(module(), "upscaleAmount", num(1));
            answer("customerData.getCustomerName", text("Ann"));
            answer("customerData.getCustomerInApartment", kTrueAtom);
            call(scene, "initBackdrop");
            const Atom backdrop = get(scene, "backdropBitmap");
            EXPECT_EQ(get(backdrop, "parent"), get(get(scene, "clip"), "backdrop_holder"));
            EXPECT_EQ(numberOf(backdrop, "x"), 240 - 694 / 2);
            const Atom art = game::construct(m_t, "delivery_apartment_backdrop");
            const auto tint = [&](const char* part, double colour) {
                put(get(get(art, part), "transform"), "colorTransform",
                    call(scene, "createColorTransform", { num(colour) }));
            };
            tint("wall", 0xFFFFFF);
            tint("trim", trim);
            tint("floor", floor);
            const Atom drawn = game::construct(
                m_t, "vexa.display.BitmapData", { num(694), num(320), kTrueAtom, num(0x00FFFFFF) });
            const Atom matrix = game::construct(
                m_t, "vexa.geom.Matrix", { num(0.75), num(0), num(0), num(0.75), num(107), num(0) });
            call(drawn, "draw", { art, matrix, kNullAtom, kNullAtom, kNullAtom, kFalseAtom });
            equal = numberOf(call(get(backdrop, "bitmapData"), "compare", { drawn })) == 0;
            const int cleanups = logged("[CLEANUP DINING GIVE BITMAP]");
            call(scene, "finishDeactivating");
            EXPECT_TRUE(atomIsNullOrUndefined(get(scene, "backdropBitmap")));
            EXPECT_TRUE(atomIsNullOrUndefined(get(backdrop, "parent")));
            EXPECT_EQ(logged("[CLEANUP DINING GIVE BITMAP]"), cleanups + 1);
        }),
            "");
        return equal;
    };
    EXPECT_TRUE(drawnAs(0x89492F, 0x00FF00));
    EXPECT_FALSE(drawnAs(0x9E682F, 0x00FF00));
    EXPECT_FALSE(drawnAs(0x89492F, 0xFF0000));
}

TEST_F(ServingTest, TheDeliveryBackdropFollowsTheUpscaleAndTheMonth)
{
    const struct {
        double upscale, width, height, scale;
    } sizes[] = { { 1, 694, 320, 1 }, { 2, 1388, 639, 0.5 }, { 3, 1388, 639, 0.5 } };
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.upscale);
        ASSERT_EQ(inMovie([&] {
            const Atom scene = openScene("verodIred.screens.DiningGiveOrderScreen");
            put(module(), "upscaleAmount", num(c.upscale));
            for (const char* builder : { "createOutsideBackdropBitmap", "createApartmentBackdropBitmap" }) {
                const Atom bitmap = call(scene, builder);
                EXPECT_EQ(numberOf(get(bitmap, "bitmapData"), "width"), c.width) << builder;
                EXPECT_EQ(numberOf(get(bitmap, "bitmapData"), "height"), c.height) << builder;
                EXPECT_EQ(numberOf(bitmap, "scaleX"), c.scale) << builder;
            }
        }),
            "");
    }
    // The garden shows frame 2 x month - 1, Santa's always frame 1: the
    // picture equals the house drawn by hand at that frame.
    const auto same = [&](const char* name, double month, double frame) {
        bool equal = false;
        EXPECT_EQ(inMovie([&] {
            const Atom scene = openScene("verodIred.screens.DiningGiveOrderScreen");
            put(module(), "upscaleAmount", num(1));
            answer("customerData.getCustomerName", text(name));
            setMonth(month);
            const Atom made = get(call(scene, "createOutsideBackdropBitmap"), "bitmapData");
            const Atom art = game::construct(m_t, "delivery_house_backdrop");
            for (const char* part :
                { "bush1", "bush2", "bush3", "bush4", "bush5", "hedge1", "hedge2", "grass" })
                call(get(art, part), "gotoAndStop", { num(frame) });
            const Atom drawn = game::construct(
                m_t, "vexa.display.BitmapData", { num(694), num(320), kTrueAtom, num(0x00FFFFFF) });
            const Atom matrix = game::construct(
                m_t, "vexa.geom.Matrix", { num(0.75), num(0), num(0), num(0.75), num(107), num(0) });
            call(drawn, "draw", { art, matrix, kNullAtom, kNullAtom, kNullAtom, kFalseAtom });
            equal = numberOf(call(made, "compare", { drawn })) == 0;
        }),
            "");
        return equal;
    };
    EXPECT_TRUE(same("Tester", 1, 1));
    EXPECT_TRUE(same("Tester", 12, 23));
    EXPECT_FALSE(same("Tester", 12, 1));
    EXPECT_TRUE(same("Santa", 12, 1));
}

// A reaction's variant runs from 1: a draw of exactly 0 is drawn again.
TEST(ReactionVariant, ADrawOfZeroIsDrawnAgain)
{
    const struct {
        double variants;
        std::vector<double> draws;
        double variant;
    } cases[] = {
        { 5, { 0, 0.5 }, 3 },
        { 2, { 0, 0, 0.01 }, 1 },
        { 3, { 0.999 }, 3 },
        { 5, { 0.2 }, 1 },
    };
    for (const auto& c : cases) {
        size_t taken = 0;
        EXPECT_EQ(giveorder::variantFrom(c.variants, [&] { return c.draws.at(taken++); }), c.variant);
        EXPECT_EQ(taken, c.draws.size());
    }
}

} // namespace
} // namespace tvmplus::gametest::servingtest
