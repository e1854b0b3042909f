// game/orders/tests/FoodOrderTest.cpp: the sundae's plate. Its journey (the
// wait and rise on the bake station, the plate's size by its cookies, the
// put-back after a layout change, the leave from the build station to the
// right serving scene or the trash, the clean-up that takes its ticket off
// the rail); the ticket's drop onto its holder; and what goes onto it (the
// cookies' slots, darid overlaps and the pieces' turn, the closer's rule and
// hints, the names serving reads).
#include "game/orders/tests/OrdersFixture.h"

#include "gen/game/FoodOrder.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/tests/NativeFunction.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace tvmplus::gametest {
namespace {

using tvmplus::array_test::NativeFunction;

class FoodOrderTest : public OrdersTest {
protected:
    void TearDown() override
    {
        NativeFunction::bodies().clear();
        OrdersTest::TearDown();
    }

    MovieClipObject* moduleClip() { return static_cast<MovieClipObject*>(game::objectOf(module())); }
    gamelib::GameModuleSlotsAccess<> moduleSlots() { return gamelib::GameModuleSlotsAccess<>(moduleClip()); }

    Atom function(std::function<Atom(const std::vector<Atom>&)> body)
    {
        const Atom like = get(get(game::definition(m_t, "Array"), "prototype"), "join");
        return NativeFunction::create(static_cast<FunctionObject*>(game::objectOf(like)),
            [body](Atom, const std::vector<Atom>& args) { return body(args); })
            ->toAtom();
    }
    // A plain object whose methods record "name.method args...".
    Atom recorder(const std::string& name, std::initializer_list<const char*> methods)
    {
        const Atom object = game::construct(m_t, "Object");
        for (const char* m : methods) {
            const std::string line = name + "." + m;
            put(object, m, function([this, line](const std::vector<Atom>& args) {
                std::string out = line;
                for (const Atom a : args)
                    out += " " + textOf(a);
                m_calls.push_back(out);
                return kUndefinedAtom;
            }));
        }
        return object;
    }
    int called(const std::string& line) const
    {
        return int(std::count(m_calls.begin(), m_calls.end(), line));
    }

    // The display as the plate asks it: its station, its hint and the calls.
    Atom standInHud(const char* station = "build")
    {
        const Atom hud = recorder("hud",
            { "startTransition", "hideStationButtons", "showContextTraining", "removeContextTraining" });
        put(hud, "currentStation", text(station));
        put(hud, "duringTransition", kFalseAtom);
        put(hud, "whichContextTraining", text("none"));
        moduleSlots().setHud(game::objectOf(hud));
        return hud;
    }
    Atom standInBake()
    {
        const Atom bake = recorder("bake", { "showFinishButton", "hideFinishButton" });
        put(bake, "canSwitchAfterPlate", function([](const std::vector<Atom>&) { return kTrueAtom; }));
        moduleSlots().setBakeScreen(game::objectOf(bake));
        return bake;
    }
    Atom standInBuild()
    {
        const Atom build = recorder("build", { "removeCurrentOrder" });
        put(build, "orderTargetX", num(240));
        put(build, "orderDragger", newClip());
        moduleSlots().setBuildScreen(game::objectOf(build));
        return build;
    }
    // Day 2's closer (every customer of a lineup of five has come), or not.
    void standInCustomers(bool closer, double day, Atom waiting = kNullAtom)
    {
        const Atom customers = game::construct(m_t, "Object");
        put(customers, "customerLineup", newArray({ num(1), num(2), num(3), num(4), num(5) }));
        put(customers, "totalCustomers", num(closer ? 5 : 4));
        put(customers, "getWaitingCustomer",
            function([waiting](const std::vector<Atom>&) { return waiting; }));
        moduleSlots().setCustomerManager(game::objectOf(customers));
        put(get(module(), "userData"), "currentDay", num(day));
    }

    // A cookie as the plate sees it: its names, its clip, and the bake
    // station's place for it on the plate by index and count.
    Atom cookie(const char* type, const char* mix = "mix_peanuts")
    {
        const Atom c
            = recorder(type, { "updateOnBakeScreen", "leavingBakeScreen", "moveToBuild", "destroy" });
        put(c, "type", text(type));
        put(c, "mixType", mix ? text(mix) : kNullAtom);
        put(c, "isDragging", kFalseAtom);
        put(c, "clip", newClip());
        const auto placeOnPlate = [this, c, type](const std::vector<Atom>& args) {
            static const std::map<int, std::vector<double>> xs
                = { { 1, { 153 } }, { 2, { 118, 190 } }, { 3, { 85, 150, 219 } } };
            const int index = int(numberOf(args[0]));
            const int count = int(numberOf(args[1]));
            put(c, "plateTargetX", num(xs.at(count).at(size_t(index))));
            m_calls.push_back(
                std::string(type) + " at " + std::to_string(index) + "/" + std::to_string(count));
            return kUndefinedAtom;
        };
        put(c, "setPositionOnPlate", function(placeOnPlate));
        put(c, "moveToPlate", function(placeOnPlate));
        return c;
    }
    // A cookie of the bake station's own class (the plate's methods take
    // only those), with a clip of its own. Its place on the plate is its own
    // (setPositionOnPlate); until the plate places it, none.
    Atom realCookie(const char* type)
    {
        const Atom c = game::construct(
            m_t, "verodIred.models.Cookie", { module(), text(type), text("mix_peanuts"), num(0), num(0) });
        put(c, "clip", newClip());
        put(c, "plateTargetX", num(NAN));
        return c;
    }
    // The cookie's place on the plate, as its own setPositionOnPlate sets it.
    void expectPlace(Atom c, double x) { EXPECT_EQ(numberOf(c, "plateTargetX"), x); }
    // A darid or a placed piece as the plate reads it.
    Atom darid(double x, double y, double percent, const char* type = "icecream_vanilla")
    {
        const Atom d = recorder("darid", { "updateDarid", "destroy" });
        put(d, "targetX", num(x));
        put(d, "targetY", num(y));
        put(d, "percentScore", num(percent));
        put(d, "type", text(type));
        put(d, "clip", newClip());
        return d;
    }
    // A station model whose constructor is not run (its bodies grow with
    // the stations): only the fields the plate reads are set.
    Atom model(const char* cls, std::initializer_list<std::pair<const char*, Atom>> fields)
    {
        const Atom object
            = ClassClosure::createPlainInstance(game::objectOf(game::definition(m_t, cls)))->toAtom();
        for (const auto& [name, value] : fields)
            put(object, name, value);
        return object;
    }
    Atom iceCream(double x, double y, double percent)
    {
        return model("verodIred.models.IceCream",
            { { "targetX", num(x) }, { "targetY", num(y) }, { "percentScore", num(percent) },
                { "type", text("icecream_vanilla") } });
    }
    Atom piece(const char* type)
    {
        const Atom p = recorder("piece", { "destroy" });
        put(p, "type", text(type));
        return p;
    }

    Atom newOrder() { return game::construct(m_t, "verodIred.models.FoodOrder", { module() }); }
    gamelib::FoodOrderSlotsAccess<> slots(Atom order)
    {
        return gamelib::FoodOrderSlotsAccess<>(game::objectOf(order));
    }
    // The plate's lists as stand-ins fill them (the typed vectors take only
    // the stations' own models).
    void fill(Atom order, const char* list, std::initializer_list<Atom> items)
    {
        ScriptObject* array = game::objectOf(newArray(items));
        const std::string name = list;
        if (name == "cookies")
            slots(order).setCookies(array);
        else if (name == "scoops")
            slots(order).setScoops(array);
        else
            slots(order).setPlaceables(array);
    }
    std::vector<std::string> typesOf(Atom order)
    {
        std::vector<std::string> out;
        const Atom cookies = get(order, "cookies");
        for (uint32_t i = 0; i < uint32_t(numberOf(cookies, "length")); ++i)
            out.push_back(textOf(get(get(cookies, std::to_string(i)), "type")));
        return out;
    }
    double layoutX(double narrow, double middle, double wide)
    {
        return numberOf(call(game::definition(m_t, "quillane.api.utils.CoordUtility"), "getX",
            { num(narrow), num(middle), num(wide) }));
    }

    std::vector<std::string> m_calls;
};

TEST_F(FoodOrderTest, APlateWaitsEightFramesThenRisesAndSizesItselfByItsCookies)
{
    ASSERT_EQ(inMovie([&] {
        standInHud("bake");
        standInBake();
        const Atom order = newOrder();
        const Atom holder = newClip();
        call(order, "moveToBakeScreen", { holder, num(1) });
        const Atom clip = get(order, "clip");
        EXPECT_EQ(get(clip, "parent"), holder);
        const double x = layoutX(224, 240, 254);
        EXPECT_EQ(numberOf(clip, "x"), x);
        EXPECT_EQ(numberOf(clip, "y"), 320);
        EXPECT_EQ(numberOf(clip, "scaleX"), 0.53);
        for (int frame = 1; frame <= 8; ++frame) {
            call(order, "updateOnBakeScreen");
            EXPECT_EQ(numberOf(clip, "y"), 320) << frame;
            EXPECT_EQ(get(order, "isReadyForCookies"), frame == 8 ? kTrueAtom : kFalseAtom) << frame;
        }
        // Positions are kept in twentieths of a unit, as the display keeps them.
        const double rise[] = { 256.5, 224.75, 208.85 };
        for (const double y : rise) {
            call(order, "updateOnBakeScreen");
            EXPECT_EQ(numberOf(clip, "y"), y);
        }
        for (int frame = 0; frame < 10; ++frame)
            call(order, "updateOnBakeScreen");
        EXPECT_EQ(numberOf(clip, "y"), 193);

        // Moved off its place, it is put back before anything else moves it.
        put(clip, "x", num(x + 40));
        call(order, "updateOnBakeScreen");
        EXPECT_EQ(numberOf(clip, "x"), x);
        EXPECT_EQ(numberOf(order, "bakeTargetX"), x);

        // The plate's frame steps one an update toward 1, 7 or 13.
        const Atom plate = get(order, "plateClip");
        const auto framesFor = [&](std::initializer_list<Atom> cookies, int updates) {
            fill(order, "cookies", cookies);
            std::vector<double> frames;
            for (int i = 0; i < updates; ++i) {
                call(order, "updateOnBakeScreen");
                frames.push_back(numberOf(plate, "currentFrame"));
            }
            return frames;
        };
        const Atom a = cookie("a"), b = cookie("b"), c = cookie("c");
        EXPECT_EQ(
            framesFor({ a, b, c }, 13), (std::vector<double> { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13 }));
        EXPECT_EQ(framesFor({ a, b }, 7), (std::vector<double> { 12, 11, 10, 9, 8, 7, 7 }));
        EXPECT_EQ(framesFor({ a }, 7), (std::vector<double> { 6, 5, 4, 3, 2, 1, 1 }));
        EXPECT_EQ(numberOf(order, "plateFrame"), 1);
        EXPECT_GE(called("a.updateOnBakeScreen"), 27);
    }),
        "");
}

TEST_F(FoodOrderTest, LeavingTheOvenGoesUpThenRightAndOnToTheBuildStation)
{
    ASSERT_EQ(inMovie([&] {
        standInHud("bake");
        standInBake();
        const Atom order = newOrder();
        const Atom holder = newClip();
        call(order, "moveToBakeScreen", { holder, num(0) });
        fill(order, "cookies", { cookie("a") });
        call(order, "leaveBakeScreen", { holder });
        EXPECT_EQ(called("a.leavingBakeScreen"), 1);
        const Atom clip = get(order, "clip");
        call(order, "updateOnBakeScreen");
        EXPECT_EQ(numberOf(clip, "y"), 245); // up first: halfway to 170
        int frames = 1;
        while (get(order, "isLeavingBake") == kTrueAtom && frames < 40) {
            call(order, "updateOnBakeScreen");
            ++frames;
        }
        EXPECT_EQ(get(order, "isLeavingBake"), kFalseAtom);
        EXPECT_EQ(get(order, "isOnBake"), kFalseAtom);
        EXPECT_TRUE(atomIsNull(get(clip, "parent")));
        EXPECT_EQ(numberOf(clip, "x"), 5 + numberOf(module(), "OFFSCREEN_RIGHT"));
        EXPECT_EQ(logged("Done tweening away from oven."), 1);
        EXPECT_EQ(called("hud.startTransition build 1"), 1);
    }),
        "");
}

// Off the build station: a waiter's or a phone order to the dining scene,
// any other (no customer found too) to the counter's; a trashed one only
// tells the station.
TEST_F(FoodOrderTest, LeavingTheBuildStationGoesToTheRightServingSceneOrTheTrash)
{
    const struct {
        const char* name;
        bool customer, waiter, phone, trash;
        const char* expected;
    } cases[] = {
        { "walk-in", true, false, false, false, "hud.startTransition giveOrder 1" },
        { "waiter", true, true, false, false, "hud.startTransition diningGiveOrder 1" },
        { "phone", true, false, true, false, "hud.startTransition diningGiveOrder 1" },
        { "no customer", false, false, false, false, "hud.startTransition giveOrder 1" },
        { "trash", true, false, false, true, "build.removeCurrentOrder true" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_calls.clear();
        ASSERT_EQ(inMovie([&] {
            standInHud();
            standInBuild();
            Atom customer = kNullAtom;
            if (c.customer) {
                customer = game::construct(m_t, "Object");
                put(customer, "isWaiter", c.waiter ? kTrueAtom : kFalseAtom);
                put(customer, "isPhoneOrder", c.phone ? kTrueAtom : kFalseAtom);
            }
            standInCustomers(false, 3, customer);
            const Atom order = newOrder();
            call(order, "moveToBuildScreen", { newClip() });
            const Atom clip = get(order, "clip");
            EXPECT_EQ(numberOf(clip, "x"), -349 + numberOf(module(), "OFFSCREEN_LEFT"));
            EXPECT_EQ(numberOf(clip, "scaleX"), 0.78);
            for (int i = 0; i < 12; ++i)
                call(order, "updateOnBuildScreen");
            EXPECT_EQ(numberOf(clip, "x"), 121);
            const Atom ticket = game::construct(m_t, "Object");
            put(ticket, "customerType", num(7));
            slots(order).setAttachedTicket(game::objectOf(ticket));
            call(order, c.trash ? "moveToBuildTrash" : "leaveBuildScreen");
            for (int i = 0; i < 30 && !atomIsNull(get(clip, "parent")); ++i)
                call(order, "updateOnBuildScreen");
            EXPECT_TRUE(atomIsNull(get(clip, "parent")));
            EXPECT_EQ(get(order, "isLeavingBuild"), kFalseAtom);
            EXPECT_EQ(logged("Done Tweening away from Build."), 1);
            EXPECT_EQ(called(c.expected), 1);
            EXPECT_EQ(m_calls.size(), 1u);
            tracedLines().clear();
        }),
            "");
    }
}

TEST_F(FoodOrderTest, ScoopingLowersThePlateAndToppingRaisesIt)
{
    ASSERT_EQ(inMovie([&] {
        standInHud();
        standInBuild();
        const Atom order = newOrder();
        call(order, "moveToBuildScreen", { newClip() });
        const Atom clip = get(order, "clip");
        call(order, "movePlateForScooping");
        call(order, "updateOnBuildScreen");
        EXPECT_EQ(numberOf(clip, "y"), 202 + (382 - 202) * 0.25);
        for (int i = 0; i < 30; ++i)
            call(order, "updateOnBuildScreen");
        EXPECT_EQ(numberOf(clip, "y"), 382);
        call(order, "returnPlateAfterScooping");
        for (int i = 0; i < 30; ++i)
            call(order, "updateOnBuildScreen");
        EXPECT_EQ(numberOf(clip, "y"), 202);

        // The holder slides in and, once there, keeps its place on screen
        // while the plate follows the dragger a third of the way a frame.
        call(order, "addTicketHolder");
        call(order, "addTicketHolder");
        const Atom holder = get(order, "ticketHolderClip");
        EXPECT_EQ(numberOf(clip, "numChildren"), 4); // one holder, under the plate
        EXPECT_EQ(call(clip, "getChildAt", { num(0) }), holder);
        EXPECT_EQ(numberOf(holder, "x"), layoutX(-240, -300, -375));
        for (int i = 0; i < 12; ++i)
            call(order, "updateOnBuildScreen");
        const double target = layoutX(-67, -100, -125);
        EXPECT_EQ(numberOf(holder, "x"), target);
        EXPECT_EQ(get(order, "ticketHolderDidReachTarget"), kTrueAtom);
        put(get(get(module(), "buildScreen"), "orderDragger"), "x", num(240 + 30));
        put(order, "isToppingDragging", kTrueAtom);
        call(order, "updateOnBuildScreen");
        EXPECT_EQ(numberOf(clip, "x"), 131);
        const double onScreen = numberOf(clip, "x") + numberOf(holder, "x") * numberOf(clip, "scaleX");
        EXPECT_NEAR(onScreen, 121 + target * 0.78, 0.05); // to the twentieth the display keeps
    }),
        "");
}

TEST_F(FoodOrderTest, DestroyTakesItsTicketOffTheRailAndLetsGoOfEverything)
{
    ASSERT_EQ(inMovie([&] {
        const Atom rail = openRail();
        const Atom ticket = call(rail, "addTicket", { num(2) });
        const Atom order = newOrder();
        const Atom a = cookie("a");
        const Atom d = darid(100, 50, 100);
        fill(order, "cookies", { a, cookie("b") });
        fill(order, "scoops", { d });
        call(order, "moveToBuildScreen", { newClip() });
        call(order, "addTicketHolder");
        call(order, "attachTicket", { ticket });
        EXPECT_EQ(get(order, "attachedTicket"), ticket);
        const Atom clip = get(order, "clip");
        call(order, "destroy");
        EXPECT_EQ(numberOf(get(rail, "tickets"), "length"), 0);
        EXPECT_TRUE(atomIsNull(get(ticket, "clip")));
        EXPECT_TRUE(atomIsNull(get(clip, "parent")));
        EXPECT_TRUE(atomIsNull(get(order, "cookies")));
        EXPECT_TRUE(atomIsNull(get(order, "ticketHolderClip")));
        EXPECT_EQ(called("a.destroy"), 1);
        EXPECT_EQ(called("b.destroy"), 1);
        EXPECT_EQ(called("darid.destroy"), 1);
        EXPECT_EQ(logged("DESTROY ORDER!"), 1);
    }),
        "");
}

// The ticket dropped near the holder's point lies on the tray and the
// sundae leaves; elsewhere it flies back. Dragged near, it shrinks.
TEST_F(FoodOrderTest, ATicketAttachesWithinItsDropWindowAndShrinksNearIt)
{
    const struct {
        double dx, dy;
        bool attaches;
    } cases[] = { { -29, 0, true }, { -30, 0, false }, { 49, 0, true }, { 50, 0, false }, { 0, 59, true },
        { 0, -59, true }, { 0, 60, false }, { 0, -60, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        ASSERT_EQ(inMovie([&] {
            const Atom rail = openRail();
            const Atom ticket = call(rail, "addTicket", { num(2) });
            const Atom build = standInBuild();
            const Atom order = newOrder();
            call(order, "moveToBuildScreen", { newClip() });
            call(order, "addTicketHolder");
            put(build, "currentOrder", order);
            // Whole units throughout, so each edge is exactly where it is
            // (the display keeps positions in twentieths).
            const Atom clip = get(order, "clip");
            put(clip, "x", num(100));
            put(clip, "y", num(200));
            put(clip, "scaleX", num(1));
            put(clip, "scaleY", num(1));
            const Atom holder = get(order, "ticketHolderClip");
            const Atom tray = hudChild("sidetray");
            const double tentX
                = numberOf(clip, "x") + (numberOf(holder, "x") + 34) * numberOf(clip, "scaleX");
            const double tentY
                = numberOf(clip, "y") + (numberOf(holder, "y") + 74) * numberOf(clip, "scaleY");
            const Atom ticketClip = get(ticket, "clip");
            put(ticketClip, "x", num(tentX + c.dx - numberOf(tray, "x")));
            put(ticketClip, "y", num(tentY + c.dy - numberOf(tray, "y")));
            const Atom release = game::construct(m_t, "Object");
            put(release, "touchPointID", num(0));
            call(ticket, "releaseTicket", { release });
            EXPECT_EQ(get(ticket, "isOnTray"), c.attaches ? kTrueAtom : kFalseAtom);
            const Atom attached = get(order, "attachedTicket");
            EXPECT_EQ(c.attaches ? attached == ticket : atomIsNullOrUndefined(attached), true);
            EXPECT_EQ(get(order, "isLeavingBuild"), c.attaches ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(get(ticketClip, "parent"), c.attaches ? clip : tray);
            if (c.attaches) {
                EXPECT_EQ(numberOf(ticketClip, "scaleX"), 0.494);
            }
            EXPECT_EQ(logged("No Good."), c.attaches ? 0 : 1);
            tracedLines().clear();
        }),
            "");
    }
    // Dragged: the tray's size on the point, 0.747 at 60 pixels, whole from 120.
    ASSERT_EQ(inMovie([&] {
        const Atom ticket = call(openRail(), "addTicket", { num(2) });
        const Atom build = standInBuild();
        const Atom order = newOrder();
        call(order, "moveToBuildScreen", { newClip() });
        call(order, "addTicketHolder");
        put(build, "currentOrder", order);
        const Atom clip = get(order, "clip");
        put(clip, "x", num(100));
        put(clip, "y", num(200));
        put(clip, "scaleX", num(1));
        put(clip, "scaleY", num(1));
        const Atom tray = hudChild("sidetray");
        const double pointX = 100 + numberOf(order, "ticketHolderTargetX") + 34;
        const double pointY = 200 + numberOf(order, "ticketHolderTargetY") + 74;
        put(ticket, "isDragging", kTrueAtom);
        put(ticket, "isMoving", kFalseAtom);
        const Atom ticketClip = get(ticket, "clip");
        for (const auto& [away, scale] : { std::pair { 0.0, 0.494 }, { 60.0, 0.747 }, { 120.0, 1.0 } }) {
            SCOPED_TRACE(away);
            put(ticketClip, "x", num(pointX - numberOf(tray, "x") + away));
            put(ticketClip, "y", num(pointY - numberOf(tray, "y")));
            call(ticket, "updateTicket");
            EXPECT_NEAR(numberOf(ticketClip, "scaleX"), scale, 1e-9);
        }
    }),
        "");
}

// Grabbed at the build station only once the sundae's holder is out; let go
// over the holder it stays on the sundae, which leaves for serving.
TEST_F(FoodOrderTest, ATicketIsGrabbedOverASundaeWithItsHolderAndDroppedOnIt)
{
    ASSERT_EQ(inMovie([&] {
        const Atom rail = openRail();
        const Atom ticket = call(rail, "addTicket", { num(2) });
        const Atom hud = get(module(), "hud");
        put(hud, "currentStation", text("build"));
        const Atom build = standInBuild();
        const Atom order = newOrder();
        call(order, "moveToBuildScreen", { newClip() });
        put(build, "currentOrder", order);
        const Atom press = game::construct(m_t, "Object");
        put(press, "touchPointID", num(0));
        call(ticket, "clickTicket", { press });
        EXPECT_EQ(get(ticket, "isDragging"), kFalseAtom); // no holder yet
        call(order, "addTicketHolder");
        put(hud, "currentStation", text("dough"));
        call(ticket, "clickTicket", { press });
        EXPECT_EQ(get(ticket, "isDragging"), kFalseAtom); // not at the build station
        put(hud, "currentStation", text("build"));
        call(ticket, "clickTicket", { press });
        EXPECT_EQ(get(ticket, "isDragging"), kTrueAtom);
        EXPECT_EQ(get(rail, "isDraggingTicket"), kTrueAtom);
        const Atom clip = get(order, "clip");
        const Atom holder = get(order, "ticketHolderClip");
        const Atom tray = hudChild("sidetray");
        const Atom ticketClip = get(ticket, "clip");
        put(ticketClip, "x",
            num(numberOf(clip, "x") + (numberOf(holder, "x") + 34) * numberOf(clip, "scaleX")
                - numberOf(tray, "x")));
        put(ticketClip, "y",
            num(numberOf(clip, "y") + (numberOf(holder, "y") + 74) * numberOf(clip, "scaleY")
                - numberOf(tray, "y")));
        call(ticket, "releaseTicket", { press });
        EXPECT_EQ(get(rail, "isDraggingTicket"), kFalseAtom);
        EXPECT_EQ(get(order, "attachedTicket"), ticket);
        EXPECT_EQ(get(ticketClip, "parent"), clip);
        EXPECT_TRUE(atomIsNullOrUndefined(get(rail, "hangerTicket")));
        EXPECT_EQ(get(order, "isLeavingBuild"), kTrueAtom);
        EXPECT_EQ(logged("[MOVE TO TRAY]"), 1);
    }),
        "");
}

TEST_F(FoodOrderTest, ServingShowsTheSundaeSmallWithoutItsHolderAndTicket)
{
    ASSERT_EQ(inMovie([&] {
        const Atom ticket = call(openRail(), "addTicket", { num(2) });
        const Atom order = newOrder();
        call(order, "addTicketHolder");
        slots(order).setAttachedTicket(game::objectOf(ticket));
        const struct {
            const char* method;
            double x, y, scale;
        } scenes[] = { { "moveToGiveOrder", 103, 241, 0.34 }, { "moveToGiveDiningOrder", 213, 220, 0.3 } };
        for (const auto& s : scenes) {
            SCOPED_TRACE(s.method);
            const Atom holder = newClip();
            call(order, s.method, { holder });
            const Atom clip = get(order, "clip");
            EXPECT_EQ(get(clip, "parent"), holder);
            EXPECT_EQ(numberOf(clip, "x"), s.x);
            EXPECT_EQ(numberOf(clip, "y"), s.y);
            EXPECT_EQ(numberOf(clip, "scaleX"), s.scale);
            EXPECT_EQ(get(order, "isGivingOrder"), kTrueAtom);
            EXPECT_EQ(get(get(order, "ticketHolderClip"), "visible"), kFalseAtom);
            EXPECT_EQ(get(get(ticket, "clip"), "visible"), kFalseAtom);
        }
    }),
        "");
}

TEST_F(FoodOrderTest, CookiesTakeTheirSlotsAndCloseUpWhenOneIsTakenOff)
{
    const struct {
        std::vector<const char*> before;
        double slot;
        std::vector<std::string> after;
    } cases[] = {
        { { "a", "b" }, -1, { "c", "b", "a" } }, { { "a", "b" }, 1, { "a", "c", "b" } },
        { { "a", "b" }, 0, { "a", "b", "c" } }, { { "a" }, 1, { "a", "c" } }, { { "a" }, -1, { "c", "a" } },
        { {}, 1, { "c" } }, { { "a", "b" }, 2, { "a", "b", "c" } }, // no slot of the three: last, not lost
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        m_calls.clear();
        ASSERT_EQ(inMovie([&] {
            standInHud("bake");
            standInBake();
            standInCustomers(false, 3);
            const Atom order = newOrder();
            // The cookies on the plate lie in its topping holder, where each
            // cookie's moveToPlate has put it; the added one comes from the
            // oven's side of the station.
            const Atom plate = get(order, "toppingHolder");
            std::vector<Atom> cookies;
            for (const char* name : c.before)
                cookies.push_back(realCookie(name));
            fill(order, "cookies", {});
            for (const Atom each : cookies) {
                call(get(order, "cookies"), "push", { each });
                call(plate, "addChild", { get(each, "clip") });
            }
            put(order, "bakePosition", num(1));
            const Atom added = realCookie("c");
            call(newClip(), "addChild", { get(added, "clip") });
            call(order, "addCookie", { added, num(c.slot) });
            EXPECT_EQ(get(get(added, "clip"), "parent"), plate);
            EXPECT_EQ(typesOf(order), c.after);
            // The cookies lie in the plate's clip in their order, left first.
            for (size_t i = 0; i < c.after.size(); ++i)
                EXPECT_EQ(textOf(get(get(get(order, "cookies"), std::to_string(i)), "type")), c.after[i]);
            const Atom list = get(order, "cookies");
            for (uint32_t i = 0; i < uint32_t(c.after.size()); ++i)
                EXPECT_EQ(
                    numberOf(call(plate, "getChildIndex", { get(get(list, std::to_string(i)), "clip") })), i);
            EXPECT_EQ(called("bake.showFinishButton 1"), 1);
        }),
            "");
    }
    ASSERT_EQ(inMovie([&] {
        standInHud("bake");
        standInBake();
        standInCustomers(false, 3);
        const Atom order = newOrder();
        const Atom a = realCookie("a"), b = realCookie("b"), c = realCookie("c");
        put(order, "bakePosition", num(0));
        fill(order, "cookies", { a, b, c });
        call(order, "removeCookie", { a });
        EXPECT_EQ(typesOf(order), (std::vector<std::string> { "c", "b" }));
        expectPlace(c, 118);
        expectPlace(b, 190);
        fill(order, "cookies", { a, b, c });
        call(order, "removeCookie", { b });
        EXPECT_EQ(typesOf(order), (std::vector<std::string> { "a", "c" }));
        call(order, "removeCookie", { a });
        EXPECT_EQ(called("bake.hideFinishButton 0"), 0);
        call(order, "removeCookie", { c });
        EXPECT_EQ(called("bake.hideFinishButton 0"), 1);
        EXPECT_EQ(numberOf(call(order, "getCookieAmount")), 0);
    }),
        "");
}

// Day 2's closer needs all three cookies; a dragged cookie always holds the plate.
TEST_F(FoodOrderTest, TheClosersPlateNeedsThreeCookiesAndLearnsItsHints)
{
    const struct {
        const char* name;
        bool closer;
        double day;
        int cookies;
        bool dragging, canLeave;
    } cases[] = {
        { "closer, two", true, 2, 2, false, false },
        { "closer, three", true, 2, 3, false, true },
        { "not the closer", false, 2, 2, false, true },
        { "day 3", true, 3, 2, false, true },
        { "dragging", false, 3, 3, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(inMovie([&] {
            standInHud("bake");
            standInCustomers(c.closer, c.day);
            const Atom order = newOrder();
            fill(order, "cookies", {});
            for (int i = 0; i < c.cookies; ++i)
                call(get(order, "cookies"), "push", { realCookie("a") });
            if (c.dragging)
                put(get(get(order, "cookies"), "0"), "isDragging", kTrueAtom);
            EXPECT_EQ(call(order, "canLeaveBakeScreen"), c.canLeave ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(logged("NEED ALL THREE COOKIES FOR CLOSER ON DAY 2."),
                c.closer && c.day == 2 && c.cookies < 3);
            tracedLines().clear();
        }),
            "");
    }
    ASSERT_EQ(inMovie([&] {
        const Atom hud = standInHud("bake");
        standInBake();
        standInCustomers(true, 2);
        const Atom user = get(module(), "userData");
        const Atom order = newOrder();
        fill(order, "cookies", {});
        // The first cookie shows the hint; the third, while it shows, marks it.
        call(order, "addCookie", { realCookie("a"), num(0) });
        EXPECT_EQ(called("hud.showContextTraining closerplate"), 1);
        put(hud, "whichContextTraining", text("closerplate"));
        call(order, "addCookie", { realCookie("b"), num(0) });
        EXPECT_EQ(call(user, "hasTrained", { text("closerplate") }), kFalseAtom);
        call(order, "addCookie", { realCookie("c"), num(0) });
        EXPECT_EQ(call(user, "hasTrained", { text("closerplate") }), kTrueAtom);
        EXPECT_EQ(called("hud.removeContextTraining null"), 1);
        EXPECT_EQ(logged("[[CHECK FOR CONTEXTUAL TRAINING -- from ticket swap = false]]"), 1);
    }),
        "");
}

TEST_F(FoodOrderTest, TheArrangedPlateMatchesTheHangerTicketsOrder)
{
    ASSERT_EQ(inMovie([&] {
        const Atom rail = openRail();
        const Atom ticket = call(rail, "addTicket", { num(2) });
        const Atom hud = standInHud("bake");
        standInBake();
        standInCustomers(true, 2);
        call(get(module(), "userData"), "setTrained", { text("closerplate") });
        put(hud, "whichContextTraining", text("closerarrangeplate"));
        const Atom wanted = game::construct(m_t, "verodIred.data.CustomerOrder");
        for (const char* dough : { "cookie_regular", "cookie_fudge", "cookie_oatmeal" })
            call(wanted, "addSection",
                { text(dough), text("mix_peanuts"), text("icecream_vanilla"), text("") });
        put(ticket, "orderData", wanted);
        const Atom order = newOrder();
        fill(order, "cookies", {});
        // Three cookies rest at 85, 219 and 150 in the order they were put
        // on: the fudge lands on the right, the oatmeal in the middle.
        const Atom regular = realCookie("cookie_regular");
        call(order, "addCookie", { regular, num(0) });
        EXPECT_EQ(logged("NO GOOD -- only 1 cookies on this plate."), 1);
        const Atom fudge = realCookie("cookie_fudge");
        call(order, "addCookie", { fudge, num(0) });
        const Atom oatmeal = realCookie("cookie_oatmeal");
        call(order, "addCookie", { oatmeal, num(0) });
        expectPlace(regular, 85);
        expectPlace(fudge, 219);
        expectPlace(oatmeal, 150);
        EXPECT_EQ(logged("NO GOOD -- Cookie 1 as cookie index 2: cookie_fudge w mix_peanuts != "
                         "cookie_oatmeal w mix_peanuts"),
            1);
        EXPECT_EQ(call(get(module(), "userData"), "hasTrained", { text("closerarrangeplate") }), kFalseAtom);
        // The oatmeal cookie taken off and put back to the right of the two:
        // the fudge moves into the middle.
        call(order, "removeCookie", { oatmeal });
        call(order, "addCookie", { oatmeal, num(1) });
        EXPECT_EQ(typesOf(order),
            (std::vector<std::string> { "cookie_regular", "cookie_oatmeal", "cookie_fudge" }));
        expectPlace(regular, 85);
        expectPlace(oatmeal, 219);
        expectPlace(fudge, 150);
        EXPECT_EQ(call(get(module(), "userData"), "hasTrained", { text("closerarrangeplate") }), kTrueAtom);
    }),
        "");
}

TEST_F(FoodOrderTest, DaridsOverlapByTheirRadiiAndTurnThePiecesOnThem)
{
    ASSERT_EQ(inMovie([&] {
        const Atom order = newOrder();
        const Atom first = iceCream(100, 50, 100);
        const Atom near = iceCream(167, 50, 100);
        const Atom far = iceCream(100, 118, 100);
        fill(order, "scoops", { first, near, far });
        // 67 apart overlap (67 < 47 + 47 - 26); 68 do not.
        EXPECT_EQ(numberOf(call(order, "getOverlappingIceCreamScoops", { first, num(100), num(50) })), 1);
        EXPECT_EQ(numberOf(call(order, "getOverlappingIceCreamScoops", { near, num(167), num(50) })), 1);
        EXPECT_EQ(numberOf(call(order, "getOverlappingIceCreamScoops", { far, num(100), num(118) })), 0);
        EXPECT_EQ(numberOf(call(order, "getOverlappingIceCreamScoops", { kNullAtom, num(0), num(0) })), 0);
        // Half-size darids overlap only much closer.
        fill(order, "scoops", { iceCream(0, 0, 50), iceCream(20, 0, 50) });
        EXPECT_EQ(numberOf(call(order, "getOverlappingIceCreamScoops",
                      { get(get(order, "scoops"), "0"), num(0), num(0) })),
            1);

        fill(order, "scoops", { darid(300, 50, 100) });
        EXPECT_NEAR(
            numberOf(call(order, "getPlaceableTargetRotation", { num(290) })), 10.0 / 47 * -30, 1e-12);
        EXPECT_NEAR(numberOf(call(order, "getPlaceableTargetRotation", { num(290) })), -6.38, 0.005);
        EXPECT_NEAR(numberOf(call(order, "getPlaceableTargetRotation", { num(310) })), 6.38, 0.005);
        EXPECT_EQ(numberOf(call(order, "getPlaceableTargetRotation", { num(253) })), -30);
        EXPECT_EQ(numberOf(call(order, "getPlaceableTargetRotation", { num(347) })), 30);
        EXPECT_EQ(numberOf(call(order, "getPlaceableTargetRotation", { num(348) })), 0);
        EXPECT_EQ(numberOf(call(order, "getIceCreamTypes"), "length"), 1);
    }),
        "");
}

TEST_F(FoodOrderTest, TheThirdPlacedPieceUnderMultidropMarksIt)
{
    ASSERT_EQ(inMovie([&] {
        const Atom hud = standInHud("build");
        put(hud, "whichContextTraining", text("multidrop"));
        const Atom order = newOrder();
        fill(order, "placeables", {});
        const Atom user = get(module(), "userData");
        for (int i = 1; i <= 4; ++i) {
            call(order, "addPlaceableTopping",
                { model("verodIred.models.PlaceableTopping",
                    { { "type", text(i == 2 ? "drop_banana" : "drop_cherry") } }) });
            EXPECT_EQ(call(user, "hasTrained", { text("multidrop") }), i >= 3 ? kTrueAtom : kFalseAtom) << i;
            EXPECT_EQ(called("hud.removeContextTraining null"), i >= 3 ? 1 : 0) << i;
        }
        EXPECT_EQ(textsOf(call(order, "getPlaceablesTypes")),
            (std::vector<std::string> { "drop_cherry", "drop_cherry", "drop_cherry" }));
        EXPECT_EQ(numberOf(call(order, "getPlaceableTotal", { kTrueAtom })), 4);
        EXPECT_EQ(numberOf(call(order, "getPlaceableTotal")), 3);
    }),
        "");
}

TEST_F(FoodOrderTest, ServingReadsWhatTheOrderWantedAndWhatIsExtra)
{
    ASSERT_EQ(inMovie([&] {
        const Atom order = newOrder();
        fill(
            order, "cookies", { cookie("cookie_regular", nullptr), cookie("cookie_regular", "mix_peanuts") });
        fill(order, "scoops", { darid(0, 0, 100, "icecream_vanilla"), darid(0, 0, 100, "icecream_mocha") });
        fill(order, "placeables", { piece("drop_cherry"), piece("drop_cherry"), piece("drop_mint") });
        const Atom topping = game::construct(m_t, "Object");
        put(topping, "layerTypes",
            newArray({ text("syrup_chocolate"), text("syrup_chocolate"), text("rainbowsprinkles") }));
        put(topping, "isPouring", kFalseAtom);
        slots(order).setTopping(game::objectOf(topping));
        const Atom steps = newArray({ newArray({ text("cookie_regular"), text(""), kNullAtom }),
            newArray({ text("cookie_regular"), text("icecream_vanilla") }),
            newArray({ text("drop_cherry"), text("syrup_chocolate") }) });
        EXPECT_EQ(textsOf(call(order, "getToppingNames", { steps })),
            (std::vector<std::string> {
                "cookie_regular", "cookie_regular", "icecream_vanilla", "drop_cherry", "syrup_chocolate" }));
        EXPECT_EQ(textsOf(call(order, "getToppingNames", { steps, kTrueAtom })),
            (std::vector<std::string> { "mix_peanuts", "icecream_mocha", "drop_mint", "rainbowsprinkles" }));
        EXPECT_EQ(logged("Get valid toppings for order: "
                         "cookie_regular,cookie_regular,icecream_vanilla,drop_cherry,syrup_chocolate"),
            2);
        EXPECT_EQ(call(order, "isPouring"), kFalseAtom);
        call(order, "stopPouring");
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
