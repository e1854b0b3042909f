// game/core/tests/GameDayTest.cpp: a working day's core played in the game's
// movie: the game cycle's order and what stops it, the heads-up display's
// layout and slides, station switching, the street backdrop and the
// day-start scene. The day's other objects (stations, managers, sound) are
// plain objects whose methods record their calls, put in the game module's
// fields as the module's own set-up would.
#include "game/core/tests/GameDayFixture.h"
#include "gen/game/GameHUD.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/tests/NativeFunction.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace gamedaytest {
namespace {

using namespace tvmplus;
using tvmplus::array_test::NativeFunction;

class GameDayTest : public tvmplus::gametest::GameDayFixture {
protected:
    using tvmplus::gametest::GameDayFixture::GameDayFixture;
    std::string textOf(Atom value) { return StringUtf8Copy(m_t->core()->atomToString(value)).c_str(); }
    bool logged(const std::string& line)
    {
        for (const std::string& each : gametest::tracedLines())
            if (each.find(line) != std::string::npos)
                return true;
        return false;
    }

    // A function that runs body with its arguments.
    Atom function(std::function<Atom(const std::vector<Atom>&)> body)
    {
        const Atom like = get(get(game::definition(m_t, "Array"), "prototype"), "join");
        return NativeFunction::create(static_cast<FunctionObject*>(game::objectOf(like)),
            [body](Atom, const std::vector<Atom>& args) { return body(args); })
            ->toAtom();
    }
    // A plain object whose methods append "name.method" (and a first text
    // argument) to m_calls.
    Atom recorder(
        const std::string& name, std::initializer_list<const char*> methods, const char* cls = "Object")
    {
        const Atom object = game::construct(m_t, cls);
        for (const char* m : methods) {
            const std::string call = name + "." + m;
            put(object, m, function([this, call](const std::vector<Atom>& args) {
                std::string line = call;
                if (!args.empty() && atomIsString(args[0]))
                    line += " " + textOf(args[0]);
                m_calls.push_back(line);
                return kUndefinedAtom;
            }));
        }
        return object;
    }
    // The module's typed field set to a stand-in, as the slot accessors
    // allow.
    void stand(void (gamelib::GameModuleSlotsAccess<>::*setter)(ScriptObject*), Atom object)
    {
        (gamelib::GameModuleSlotsAccess<>(moduleClip()).*setter)(game::objectOf(object));
    }

    // The sound manager's stand-in is a dispatcher, as the field's type
    // asks: a MovieClip, which takes dynamic methods.
    Atom standSound(std::initializer_list<const char*> methods)
    {
        const Atom sound = recorder("sound", methods, "vexa.display.MovieClip");
        gamelib::GameModuleSlotsAccess<>(moduleClip())
            .setSoundManager(static_cast<MovieClipObject*>(game::objectOf(sound)));
        return sound;
    }

    std::vector<std::string> m_calls;
};

using Slots = gamelib::GameModuleSlotsAccess<>;

constexpr const char* kStationFields[] = { "takeOrderScreen", "diningTakeOrderScreen", "orderScreen",
    "doughScreen", "bakeScreen", "buildScreen", "giveOrderScreen", "diningGiveOrderScreen" };
constexpr void (Slots::*kStationSetters[])(ScriptObject*) = { &Slots::setTakeOrderScreen,
    &Slots::setDiningTakeOrderScreen, &Slots::setOrderScreen, &Slots::setDoughScreen, &Slots::setBakeScreen,
    &Slots::setBuildScreen, &Slots::setGiveOrderScreen, &Slots::setDiningGiveOrderScreen };

TEST_F(GameDayTest, TheCycleAdvancesTheDayInOrderUnlessPausedOrOver)
{
    ASSERT_EQ(inMovie([&] {
        const Atom m = module();
        stand(&Slots::setHud, recorder("hud", { "updateHUD", "closedMenu" }));
        stand(&Slots::setCustomerManager, recorder("customerManager", { "updateManager" }));
        stand(&Slots::setTicketManager, recorder("ticketManager", { "updateManager" }));
        for (size_t i = 0; i < std::size(kStationFields); ++i)
            stand(kStationSetters[i], recorder(kStationFields[i], { "updateScreen" }));
        const Atom controls = game::construct(m_t, "verodIred.events.GameControls", { m });
        const auto frame = [&] {
            m_calls.clear();
            call(controls, "gameCycle", { kNullAtom });
        };
        frame();
        EXPECT_EQ(m_calls,
            (std::vector<std::string> { "hud.updateHUD", "customerManager.updateManager",
                "ticketManager.updateManager", "takeOrderScreen.updateScreen",
                "diningTakeOrderScreen.updateScreen", "orderScreen.updateScreen", "doughScreen.updateScreen",
                "bakeScreen.updateScreen", "buildScreen.updateScreen", "giveOrderScreen.updateScreen",
                "diningGiveOrderScreen.updateScreen" }));
        EXPECT_EQ(numberOf(controls, "gameplayTimer"), 1);
        // After the last serving: the display and the two serving screens;
        // without a dining serving screen, the one.
        put(m, "dayIsOver", kTrueAtom);
        stand(&Slots::setDiningGiveOrderScreen, kNullAtom);
        frame();
        EXPECT_EQ(m_calls, (std::vector<std::string> { "hud.updateHUD", "giveOrderScreen.updateScreen" }));
        EXPECT_EQ(numberOf(controls, "gameplayTimer"), 2);

        // The pause menu: nothing runs and the timer stands; opened while
        // already paused, closing it leaves the game paused.
        stand(&Slots::setMainMenuScreen, recorder("menu", { "destroy" }));
        call(m, "showMenuScreen");
        EXPECT_EQ(get(get(m, "gameStage"), "visible"), kFalseAtom);
        frame();
        EXPECT_TRUE(m_calls.empty());
        EXPECT_EQ(numberOf(controls, "gameplayTimer"), 2);
        call(m, "removeMenuScreen", { kTrueAtom });
        EXPECT_EQ(m_calls, (std::vector<std::string> { "menu.destroy", "hud.closedMenu" }));
        EXPECT_EQ(get(m, "isPaused"), kFalseAtom);
        EXPECT_EQ(get(get(m, "gameStage"), "visible"), kTrueAtom);
        put(m, "isPaused", kTrueAtom);
        stand(&Slots::setMainMenuScreen, recorder("menu", { "destroy" }));
        call(m, "showMenuScreen");
        m_calls.clear();
        call(m, "removeMenuScreen", { kFalseAtom });
        EXPECT_EQ(m_calls, (std::vector<std::string> { "menu.destroy" }));
        EXPECT_EQ(get(m, "isPaused"), kTrueAtom);
        put(m, "isPaused", kFalseAtom);

        // In the background: no frames and silence (the rate only when the
        // player has muted the game); back: 30 frames and full volume. The
        // stage keeps a rate of 0 as its least, 0.01.
        const Atom stage = get(m, "stage");
        const Atom mixer = game::definition(m_t, "vexa.media.SoundMixer");
        const struct {
            bool muted;
            const char* handler;
            double rate, volume;
        } cases[] = { { false, "handleAppDeactivate", 0.01, 0 }, { false, "handleAppActivate", 30, 1 },
            { true, "handleAppDeactivate", 0.01, 1 } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.handler);
            put(get(m, "soundManager"), "isMute", c.muted ? kTrueAtom : kFalseAtom);
            call(m, c.handler, { kNullAtom });
            EXPECT_EQ(numberOf(stage, "frameRate"), c.rate);
            EXPECT_EQ(numberOf(get(mixer, "soundTransform"), "volume"), c.volume);
        }
        frame();
        EXPECT_TRUE(m_calls.empty());
        call(m, "handleAppActivate", { kNullAtom });
        frame();
        EXPECT_EQ(m_calls, (std::vector<std::string> { "hud.updateHUD", "giveOrderScreen.updateScreen" }));
        EXPECT_EQ(numberOf(controls, "gameplayTimer"), 3);
        // Stopping the cycle twice raises nothing.
        call(controls, "setupGameCycle");
        call(controls, "destroy");
        call(controls, "removeGameCycle");
        EXPECT_FALSE(call(get(m, "gameStage"), "hasEventListener", { text("enterFrame") }) == kTrueAtom);
    }),
        "");
}

class HudTest : public GameDayTest {
protected:
    HudTest()
        : GameDayTest(GameStart::kOncePerSuite)
    {
    }
    // The display of a day, over the module's real managers and save data.
    Atom openHud()
    {
        const Atom m = module();
        put(m, "customerManager", game::construct(m_t, "verodIred.managers.CustomerManager", { m }));
        put(m, "ticketManager", game::construct(m_t, "verodIred.managers.TicketManager", { m }));
        const Atom hud = game::construct(m_t, "verodIred.screens.GameHUD", { m });
        put(m, "hud", hud);
        return hud;
    }
    Atom child(Atom hud, const char* name) { return get(get(hud, "clip"), name); }
};

TEST_F(HudTest, TheLayoutFollowsEachScreenFit)
{
    ASSERT_EQ(inMovie([&] {
        const Atom hud = openHud();
        const struct {
            double width, height;
            double pause, tipjar, phone, tray;
        } cases[] = { { 960, 640, 104, 434, 60, 519 }, { 1136, 640, 81, 479, 18, 564 },
            { 2000, 800, 69, 504, -37, 587 } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.width);
            call(module(), "handleResize", { kNullAtom, num(c.width), num(c.height) });
            EXPECT_EQ(numberOf(child(hud, "pause_btn"), "x"), c.pause);
            EXPECT_EQ(numberOf(child(hud, "tipjar"), "x"), c.tipjar);
            EXPECT_EQ(numberOf(child(hud, "phone"), "x"), c.phone);
            EXPECT_EQ(numberOf(hud, "sideTrayX"), c.tray);
            EXPECT_EQ(numberOf(child(hud, "sidetray"), "x"), c.tray);
            EXPECT_EQ(
                numberOf(child(hud, "skiptraining_btn"), "x"), numberOf(child(hud, "special_btn"), "x"));
        }
        // No tutorial on this day: the skip controls are hidden and mute.
        EXPECT_EQ(get(child(hud, "skiptraining_btn"), "visible"), kFalseAtom);
        EXPECT_EQ(get(child(hud, "skiptraining_popup"), "mouseChildren"), kFalseAtom);
        EXPECT_TRUE(atomIsNull(get(hud, "trainingClip")));
        // Torn down: off the overlay, and deaf to fits.
        const Atom overlay = get(module(), "gameOverlay");
        const double before = numberOf(overlay, "numChildren");
        const Atom left = child(hud, "station_left_btn");
        const Atom press = text(get(module(), "isMultiTouch") == kTrueAtom ? "touchBegin" : "mouseDown");
        EXPECT_EQ(call(left, "hasEventListener", { press }), kTrueAtom);
        call(hud, "destroy");
        EXPECT_EQ(call(left, "hasEventListener", { press }), kFalseAtom);
        EXPECT_EQ(numberOf(overlay, "numChildren"), before - 1);
        EXPECT_TRUE(atomIsNull(get(hud, "clip")));
        call(module(), "handleResize", { kNullAtom, num(1136), num(640) });
    }),
        "");
}

TEST_F(HudTest, TheTutorialDayHasTheOverlayAndTheSkipButton)
{
    ASSERT_EQ(inMovie([&] {
        put(module(), "training", kTrueAtom);
        const Atom hud = openHud();
        const Atom overlay = get(hud, "trainingClip");
        ASSERT_FALSE(atomIsNullOrUndefined(overlay));
        // A frame a step, the rest after the last, then a frame a hint.
        EXPECT_EQ(numberOf(overlay, "totalFrames"), 36 + 41);
        EXPECT_EQ(numberOf(overlay, "currentFrame"), 1);
        EXPECT_EQ(
            numberOf(get(overlay, "align_rightbutton"), "x"), numberOf(child(hud, "ticket_right_btn"), "x"));
        EXPECT_EQ(get(child(hud, "skiptraining_btn"), "visible"), kTrueAtom);
        EXPECT_EQ(get(child(hud, "skiptraining_popup"), "visible"), kFalseAtom);
        call(hud, "destroy");
        EXPECT_TRUE(atomIsNull(get(hud, "trainingClip")));
    }),
        "");
}

TEST_F(HudTest, PanelsSlideByTheirRules)
{
    ASSERT_EQ(inMovie([&] {
        const Atom hud = openHud();
        const auto frames = [&](int n) {
            for (int i = 0; i < n; ++i)
                call(hud, "updateHUD");
        };
        // The top panel opens in five frames, its inside rising by 90.
        const Atom panel = child(hud, "toppanel");
        EXPECT_EQ(numberOf(panel, "y"), -30);
        put(hud, "isZoomMode", kTrueAtom);
        frames(4);
        EXPECT_EQ(numberOf(panel, "y"), -6);
        frames(1);
        EXPECT_EQ(numberOf(panel, "y"), 0);
        EXPECT_EQ(numberOf(get(panel, "inside"), "y"), -90);
        put(hud, "isZoomMode", kFalseAtom);
        frames(5);
        EXPECT_EQ(numberOf(panel, "y"), -30);
        EXPECT_EQ(numberOf(get(panel, "inside"), "y"), 0);

        // The tip jar from 309 reaches 231 on the seventh frame, by a snap;
        // hidden again, it goes down and disappears.
        const Atom jar = child(hud, "tipjar");
        put(hud, "isTipjarActive", kTrueAtom);
        frames(1);
        EXPECT_EQ(numberOf(jar, "y"), 270);
        EXPECT_EQ(get(jar, "visible"), kTrueAtom);
        frames(5); // positions are kept in twentieths of a unit
        EXPECT_GT(numberOf(jar, "y"), 232);
        EXPECT_LT(numberOf(jar, "y"), 232.5);
        frames(1);
        EXPECT_EQ(numberOf(jar, "y"), 231);
        put(hud, "isTipjarActive", kFalseAtom);
        frames(7);
        EXPECT_EQ(numberOf(jar, "y"), 309);
        EXPECT_EQ(get(jar, "visible"), kFalseAtom);

        // Before day 5 the phone never shows.
        put(hud, "isPhoneActive", kTrueAtom);
        frames(3);
        EXPECT_EQ(numberOf(child(hud, "phone"), "y"), 372);
        EXPECT_EQ(get(child(hud, "phone"), "visible"), kFalseAtom);
        call(hud, "showPhoneRinging");
        EXPECT_EQ(numberOf(child(hud, "phone"), "currentFrame"), 1);
        put(hud, "canUsePhone", kTrueAtom);
        call(hud, "showPhoneRinging");
        EXPECT_EQ(numberOf(child(hud, "phone"), "currentFrame"), 2);
        call(hud, "stopPhoneRinging");
        EXPECT_EQ(numberOf(child(hud, "phone"), "currentFrame"), 1);
        put(hud, "canUsePhone", kFalseAtom);

        // While serving the side tray leaves at 15 a frame until it is 150
        // past the right edge; back at a station it returns and snaps.
        const Atom tray = child(hud, "sidetray");
        const double rest = numberOf(hud, "sideTrayX");
        const double right = numberOf(module(), "OFFSCREEN_RIGHT");
        put(hud, "currentStation", text("giveOrder"));
        frames(1);
        EXPECT_EQ(numberOf(tray, "x"), rest + 15);
        frames(20);
        EXPECT_GE(numberOf(tray, "x"), right + 150);
        EXPECT_LT(numberOf(tray, "x"), right + 165);
        const double out = numberOf(tray, "x");
        // Every customer gone and no ticket left: it stays out; with one
        // still to come it returns.
        put(hud, "currentStation", text("order"));
        frames(1);
        EXPECT_EQ(numberOf(tray, "x"), out);
        const Atom lineup = game::construct(m_t, "Array");
        call(lineup, "push", { num(5) });
        put(get(module(), "customerManager"), "customerLineup", lineup);
        frames(1);
        EXPECT_EQ(numberOf(tray, "x"), out - 15);
        frames(30);
        EXPECT_EQ(numberOf(tray, "x"), rest);
    }),
        "");
}

TEST_F(HudTest, TheStationButtonsSwitchAlongThePreparationRow)
{
    ASSERT_EQ(inMovie([&] {
        const Atom m = module();
        const Atom hud = openHud();
        for (size_t i = 0; i < std::size(kStationFields); ++i)
            stand(kStationSetters[i],
                recorder(kStationFields[i], { "activateScreen", "deactivateScreen", "checkForEndingFoods" }));
        const Atom tickets = recorder("ticketManager", {});
        put(tickets, "isDraggingTicket", kFalseAtom);
        put(tickets, "tickets", game::construct(m_t, "Array"));
        stand(&Slots::setTicketManager, tickets);
        standSound({ "playSound" });
        // The day starts at the order station at once.
        gametest::tracedLines().clear();
        call(hud, "startHUD");
        EXPECT_TRUE(logged("Transition to order.  Dir = -1"));
        EXPECT_TRUE(logged("Trigger Transition: none --> order"));
        EXPECT_EQ(m_calls, (std::vector<std::string> { "orderScreen.activateScreen" }));
        call(hud, "finishTransition");
        EXPECT_EQ(get(child(hud, "station_left_btn"), "visible"), kFalseAtom);
        EXPECT_EQ(get(child(hud, "station_right_btn"), "visible"), kTrueAtom);
        EXPECT_EQ(textOf(get(child(hud, "station_right_btn"), "currentLabel")), "dough");
        EXPECT_EQ(numberOf(child(hud, "point_order"), "currentFrame"), 2);

        const Atom press = game::construct(m_t, "Object");
        put(press, "currentTarget", child(hud, "station_right_btn"));
        // A ticket dragged, or a switch running: no switch and no sound.
        for (const char* held : { "isDraggingTicket", "duringTransition" }) {
            SCOPED_TRACE(held);
            m_calls.clear();
            put(std::string_view(held) == "isDraggingTicket" ? tickets : hud, held, kTrueAtom);
            call(hud, "clickStationRight", { press });
            EXPECT_TRUE(m_calls.empty());
            put(std::string_view(held) == "isDraggingTicket" ? tickets : hud, held, kFalseAtom);
        }
        m_calls.clear();
        call(hud, "clickStationRight", { press });
        EXPECT_EQ(m_calls,
            (std::vector<std::string> { "orderScreen.deactivateScreen", "sound.playSound buttonclick.wav" }));
        EXPECT_EQ(textOf(get(hud, "transitionToScreen")), "dough");
        EXPECT_EQ(numberOf(hud, "transitionDirection"), -1);
        EXPECT_EQ(get(child(hud, "station_right_btn"), "visible"), kFalseAtom);
        call(hud, "triggerTransition");
        call(hud, "finishTransition");
        EXPECT_EQ(textOf(get(hud, "currentStation")), "dough");
        EXPECT_EQ(numberOf(child(hud, "point_dough"), "currentFrame"), 2);
        // With no hint to show, the sticker hint's check ran once, at the
        // day's first switch.
        int stops = 0;
        for (const std::string& line : gametest::tracedLines())
            stops += line.find("Stop checking for Sticker Training to open menu.") != std::string::npos;
        EXPECT_EQ(stops, 1);
        EXPECT_FALSE(logged("ERROR with GameHUD"));

        // The right button hides at the end of the row.
        put(hud, "currentStation", text("build"));
        call(hud, "updateStationButtons");
        EXPECT_EQ(get(child(hud, "station_right_btn"), "visible"), kFalseAtom);
        EXPECT_EQ(textOf(get(child(hud, "station_left_btn"), "currentLabel")), "bake");

        // A press at "order" reports steps 1 and 10: the tutorial at either
        // goes on to its next step, at 2 it refuses the press.
        put(hud, "currentStation", text("order"));
        put(m, "training", kTrueAtom);
        for (const double step : { 1.0, 10.0, 2.0 }) {
            SCOPED_TRACE(step);
            put(hud, "duringTransition", kFalseAtom);
            put(m, "trainingStep", num(step));
            m_calls.clear();
            call(hud, "clickStationRight", { press });
            if (step == 2) {
                EXPECT_TRUE(m_calls.empty());
                EXPECT_EQ(numberOf(m, "trainingStep"), 2);
            } else {
                EXPECT_EQ(numberOf(m, "trainingStep"), step + 1);
            }
        }
        put(m, "training", kFalseAtom);

        // "ending": the bake station's leftovers, then the closing scene.
        put(hud, "duringTransition", kFalseAtom);
        put(hud, "currentStation", text("ending"));
        m_calls.clear();
        call(hud, "startTransition", { text("ending") });
        EXPECT_EQ(m_calls, (std::vector<std::string> { "bakeScreen.checkForEndingFoods" }));
        EXPECT_TRUE(
            logged("ERROR with GameHUD Contextual Training at triggerTransition: ")); // no closing scene yet
    }),
        "");
}

// The day's start with the counter itself: it slides in under the display
// and hands back, and the display shows the order station's buttons.
TEST_F(HudTest, TheDayStartsAtTheCounterUnderTheDisplay)
{
    ASSERT_EQ(inMovie([&] {
        const Atom m = module();
        const Atom hud = openHud();
        const Atom lineup = game::construct(m_t, "Array");
        call(lineup, "push", { num(5) });
        put(get(m, "customerManager"), "customerLineup", lineup);
        const Atom counter = game::construct(m_t, "verodIred.screens.OrderScreen", { m });
        put(m, "orderScreen", counter);
        call(hud, "startHUD");
        EXPECT_EQ(get(hud, "duringTransition"), kTrueAtom);
        EXPECT_EQ(get(hud, "isPhoneActive"), kTrueAtom);
        for (int i = 0; i < 10 && get(hud, "duringTransition") == kTrueAtom; ++i)
            call(counter, "updateScreen");
        EXPECT_EQ(get(hud, "duringTransition"), kFalseAtom);
        EXPECT_EQ(textOf(get(hud, "currentStation")), "order");
        EXPECT_EQ(numberOf(child(hud, "point_order"), "currentFrame"), 2);
        EXPECT_EQ(numberOf(child(hud, "point_bake"), "currentFrame"), 1);
        EXPECT_EQ(get(child(hud, "station_left_btn"), "visible"), kFalseAtom);
        EXPECT_EQ(get(child(hud, "station_right_btn"), "visible"), kTrueAtom);
        // The display lies over the station.
        EXPECT_EQ(get(get(hud, "clip"), "parent"), get(m, "gameOverlay"));
    }),
        "");
}

TEST_F(HudTest, TheTutorialGatesTheArrows)
{
    ASSERT_EQ(inMovie([&] {
        const Atom m = module();
        const Atom hud = openHud();
        const struct {
            const char* arrow;
            const char* station;
            double step;
            bool during, allowed;
        } cases[] = {
            { "station_right_btn", "order", 1, false, true },
            { "station_right_btn", "order", 10, false, true },
            { "station_right_btn", "order", 2, false, false },
            { "station_right_btn", "dough", 15, false, true },
            { "station_right_btn", "bake", 3, false, true },
            { "station_left_btn", "build", 4, false, true },
            { "station_left_btn", "bake", 5, false, true },
            { "station_left_btn", "dough", 6, false, true },
            { "station_left_btn", "order", 1, false, false },
            { "station_right_btn", "order", 1, true, false },
        };
        put(m, "training", kTrueAtom);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.arrow << " at " << c.station << " step " << c.step);
            const Atom press = game::construct(m_t, "Object");
            put(press, "currentTarget", child(hud, c.arrow));
            put(hud, "currentStation", text(c.station));
            put(hud, "duringTransition", c.during ? kTrueAtom : kFalseAtom);
            put(m, "trainingStep", num(c.step));
            EXPECT_EQ(call(hud, "canClickInTraining", { press }) == kTrueAtom, c.allowed);
        }
        // Day 2's closer holds the dough station until three cookies exist.
        put(m, "training", kFalseAtom);
        put(hud, "duringTransition", kFalseAtom);
        put(hud, "currentStation", text("dough"));
        put(get(m, "userData"), "currentDay", num(2));
        const Atom customers = recorder("customers", {});
        put(customers, "totalCustomers", num(0));
        put(customers, "customerLineup", game::construct(m_t, "Array"));
        stand(&Slots::setCustomerManager, customers);
        const Atom order = game::construct(m_t, "Object");
        const auto cookies = [&](int count) {
            const Atom list = game::construct(m_t, "Array");
            for (int i = 0; i < count; ++i)
                call(list, "push", { text("cookie_regular") });
            return list;
        };
        put(order, "cookies", cookies(3));
        const Atom ticket = game::construct(m_t, "Object");
        put(ticket, "orderData", order);
        const Atom tickets = recorder("tickets", {});
        put(tickets, "hangerTicket", ticket);
        stand(&Slots::setTicketManager, tickets);
        const Atom dough = recorder("dough", {});
        put(dough, "trainingCookiesMade", num(2));
        stand(&Slots::setDoughScreen, dough);
        EXPECT_EQ(call(hud, "canClickInTraining", { kNullAtom }), kFalseAtom);
        EXPECT_TRUE(logged("Can't transition away during closer training until you make three cookies!"));
        put(dough, "trainingCookiesMade", num(3));
        EXPECT_EQ(call(hud, "canClickInTraining", { kNullAtom }), kTrueAtom);
        put(order, "cookies", cookies(2));
        put(dough, "trainingCookiesMade", num(0));
        EXPECT_EQ(call(hud, "canClickInTraining", { kNullAtom }), kTrueAtom);
    }),
        "");
}

} // namespace
} // namespace gamedaytest
