// game/core/tests/TrainingTest.cpp: the display's guidance and notices in
// the game's movie: the tutorial's steps and skip, the overlay's anchors and
// drag demonstration, the one-off hints and their check, and the tip jar,
// ticket meter and station alerts. The day's other objects are plain
// objects put in the module's fields, as the module's set-up would.
#include "game/core/tests/GameDayFixture.h"
#include "gen/game/GameHUD.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/tests/NativeFunction.h"

#include <functional>
#include <string>
#include <vector>

namespace trainingtest {
namespace {

using namespace tvmplus;
using tvmplus::array_test::NativeFunction;
using Slots = gamelib::GameModuleSlotsAccess<>;

// Drives the module's and the display's own script methods and reads their fields, clips and log
// lines back. A test usually opens the display with openHud, replaces some of the module's objects
// with plain ones whose answers it controls, calls a method and compares the state after it.
// Recorded method calls collect in m_calls and trace output in tracedLines, so a test that counts
// either clears it at the point where its count begins. Replacement objects go in after openHud
// where openHud would otherwise overwrite them.
class TrainingTest : public tvmplus::gametest::GameDayFixture {
protected:
    TrainingTest()
        : tvmplus::gametest::GameDayFixture(GameStart::kOncePerSuite)
    {
    }
    // The return value copies the characters while the temporary that holds them is still alive;
    // returning the pointer itself would leave it dangling.
    std::string textOf(Atom value) { return StringUtf8Copy(m_t->core()->atomToString(value)).c_str(); }
    // Counts lines that contain the text, not occurrences within a line, so a prefix before the
    // message does not matter.
    int countLogged(const std::string& line)
    {
        int n = 0;
        for (const std::string& each : gametest::tracedLines())
            n += each.find(line) != std::string::npos;
        return n;
    }
    bool logged(const std::string& line) { return countLogged(line) > 0; }
    // Wraps a C++ function as a script function, dropping the receiver and passing on the
    // arguments. Bodies that capture a test's locals by reference may only be called while those
    // locals live.
    Atom function(std::function<Atom(const std::vector<Atom>&)> body)
    {
        // An existing function object, Array's join, serves as the pattern from which the new one
        // is created.
        const Atom like = get(get(game::definition(m_t, "Array"), "prototype"), "join");
        return NativeFunction::create(static_cast<FunctionObject*>(game::objectOf(like)),
            [body](Atom, const std::vector<Atom>& args) { return body(args); })
            ->toAtom();
    }
    // An object whose methods record "name.method [first text argument]".
    Atom recorder(
        const std::string& name, std::initializer_list<const char*> methods, const char* cls = "Object")
    {
        const Atom object = game::construct(m_t, cls);
        for (const char* m : methods) {
            // The closure keeps its own copy of this text, because both the loop variable and the
            // name argument are gone when the method is called later.
            const std::string what = name + "." + m;
            put(object, m, function([this, what](const std::vector<Atom>& args) {
                std::string line = what;
                // A first argument that is not text is left out of the line, so a call with a
                // number records only "name.method".
                if (!args.empty() && atomIsString(args[0]))
                    line += " " + textOf(args[0]);
                m_calls.push_back(line);
                return kUndefinedAtom;
            }));
        }
        return object;
    }
    // The argument is one of the module's field setters. It accepts any ScriptObject, so a plain
    // object with just the needed fields can take a manager's or a screen's place.
    void stand(void (Slots::*setter)(ScriptObject*), Atom object)
    {
        (Slots(moduleClip()).*setter)(game::objectOf(object));
    }
    void standSound()
    {
        // The sound field wants a MovieClipObject and the cast below does not check, so the
        // recorder has to be built on a real MovieClip rather than on the default Object.
        const Atom sound = recorder("sound", { "playSound" }, "vexa.display.MovieClip");
        Slots(moduleClip()).setSoundManager(static_cast<MovieClipObject*>(game::objectOf(sound)));
    }
    Atom list(std::initializer_list<Atom> items)
    {
        // Items are pushed one at a time because the Array constructor reads a single number as a
        // length: constructing with 7 alone would give seven empty places instead of a list
        // holding 7.
        const Atom array = game::construct(m_t, "Array");
        for (const Atom item : items)
            call(array, "push", { item });
        return array;
    }
    // The display of a day over the module's real managers; with the
    // tutorial on, day 1's overlay and skip controls.
    Atom openHud(bool tutorial)
    {
        const Atom m = module();
        // This has to be set before the GameHUD is constructed: with it on, the new display has a
        // tutorial overlay, and with it off its trainingClip is null.
        put(m, "training", tutorial ? kTrueAtom : kFalseAtom);
        put(m, "trainingStep", num(1));
        // These managers go straight into the module's fields, so a test that wants its own
        // customer or ticket object must put it in after this method returns.
        put(m, "customerManager", game::construct(m_t, "verodIred.managers.CustomerManager", { m }));
        put(m, "ticketManager", game::construct(m_t, "verodIred.managers.TicketManager", { m }));
        standSound();
        const Atom hud = game::construct(m_t, "verodIred.screens.GameHUD", { m });
        put(m, "hud", hud);
        return hud;
    }
    Atom child(Atom hud, const char* name) { return get(get(hud, "clip"), name); }
    // Null when neither the tutorial nor a hint is up, so tests compare it with null before
    // reading its children.
    Atom overlay(Atom hud) { return get(hud, "trainingClip"); }

    // Recorded calls in the order they were made. A test with several rounds clears this between
    // them.
    std::vector<std::string> m_calls;
};

TEST_F(TrainingTest, StepsAdvanceOnlyFromTheCurrentStepAndEndAfterTheLast)
{
    ASSERT_EQ(inMovie([&] {
        const Atom m = module();
        const Atom hud = openHud(true);
        const Atom tutorial = overlay(hud);
        // A step not current, or none: nothing.
        call(m, "finishTrainingStep", { num(2), num(3) });
        EXPECT_EQ(numberOf(m, "trainingStep"), 1);
        // The question is about given steps, not about the tutorial as a whole: with no argument
        // the answer is false even though the tutorial is on. At step 1, the pair 4 and 1 gives
        // true.
        EXPECT_EQ(call(m, "isTraining"), kFalseAtom);
        EXPECT_EQ(call(m, "isTraining", { num(4), num(1) }), kTrueAtom);
        // An action that completes two steps completes the current one, once.
        const double pairs[][2] = { { 1, 10 }, { 2, 15 }, { 8, 35 }, { 9, 34 }, { 25, 28 }, { 26, 29 } };
        // Each pair is tried from both of its steps. With { 8, 35 }, the same call takes step 8 to
        // 9 and step 35 to 36, never two steps on.
        for (const auto& pair : pairs) {
            for (const double current : pair) {
                SCOPED_TRACE(current);
                put(m, "training", kTrueAtom); // step 35's completion ends it
                put(m, "trainingStep", num(current));
                // The timer and the warning's label are moved off their resting values first, so
                // that the 0 and the "hidden" read afterwards show that the step change reset
                // them.
                put(m, "trainingTimer", num(40));
                call(tutorial, "gotoAndStop", { num(current) });
                call(get(tutorial, "warningMC"), "gotoAndStop", { text("garbage") });
                call(m, "finishTrainingStep", { num(pair[0]), num(pair[1]) });
                EXPECT_EQ(numberOf(m, "trainingStep"), current + 1);
                // The overlay's frame number is the step number, so the two must move together.
                EXPECT_EQ(numberOf(tutorial, "currentFrame"), current + 1);
                EXPECT_EQ(numberOf(m, "trainingTimer"), 0);
                EXPECT_EQ(textOf(get(get(tutorial, "warningMC"), "currentLabel")), "hidden");
            }
        }
        // After step 35: over, the skip controls gone, the overlay resting
        // on frame 36 and still on the display.
        put(m, "training", kTrueAtom);
        // The loop above already ended the tutorial once, from step 35, which hid the button and
        // logged the message. Both are put back here so that the checks below see only the second
        // ending.
        put(child(hud, "skiptraining_btn"), "visible", kTrueAtom);
        gametest::tracedLines().clear();
        put(m, "trainingStep", num(34));
        call(tutorial, "gotoAndStop", { num(34) });
        // Finishing 34 leads to step 35, which is still part of the tutorial; only finishing 35
        // ends it.
        call(m, "finishTrainingStep", { num(9), num(34) });
        EXPECT_EQ(get(m, "training"), kTrueAtom);
        EXPECT_FALSE(logged("Training Complete!"));
        call(m, "finishTrainingStep", { num(8), num(35) });
        EXPECT_EQ(numberOf(m, "trainingStep"), 36);
        EXPECT_EQ(get(m, "training"), kFalseAtom);
        EXPECT_TRUE(logged("Training Complete!"));
        EXPECT_EQ(get(child(hud, "skiptraining_btn"), "visible"), kFalseAtom);
        EXPECT_EQ(get(child(hud, "skiptraining_popup"), "mouseChildren"), kFalseAtom);
        EXPECT_EQ(numberOf(tutorial, "currentFrame"), 36);
        EXPECT_EQ(overlay(hud), tutorial);
        // The tutorial is over and 36 is the resting value, so finishing step 36 does not count on
        // to 37.
        call(m, "finishTrainingStep", { num(36) });
        EXPECT_EQ(numberOf(m, "trainingStep"), 36);

        // Each stage stands alone: without an overlay the step still counts
        // and the tutorial still ends.
        put(m, "training", kTrueAtom);
        put(m, "trainingStep", num(35));
        put(hud, "trainingClip", kNullAtom);
        // This advances without naming a step, whereas finishTrainingStep first compares its
        // arguments with the current one.
        call(m, "nextTrainingStep");
        EXPECT_EQ(numberOf(m, "trainingStep"), 36);
        EXPECT_EQ(get(m, "training"), kFalseAtom);
    }),
        "");
}

TEST_F(TrainingTest, TheSkipButtonAsksThenEndsTheTutorial)
{
    ASSERT_EQ(inMovie([&] {
        const Atom m = module();
        const Atom hud = openHud(true);
        const Atom controls = game::construct(m_t, "Object");
        // An arbitrary time that should turn up again as the customers' lastSpawnTime once the
        // tutorial is skipped, so that the wait for the next customer is measured from the skip.
        put(controls, "gameplayTimer", num(123));
        stand(&Slots::setControls, controls);
        const Atom popup = child(hud, "skiptraining_popup");
        const Atom clip = get(hud, "clip");
        put(m, "trainingStep", num(7));
        // Asked: the confirmation comes up in front of everything.
        call(hud, "clickSkipTraining", { kNullAtom });
        EXPECT_EQ(get(popup, "visible"), kTrueAtom);
        // The last child index is the front of the display list, so the popup's index must equal
        // numChildren - 1.
        EXPECT_EQ(numberOf(clip, "numChildren") - 1,
            m_t->core()->atomToNumber(call(clip, "getChildIndex", { popup })));
        // No: the tutorial goes on at the same step.
        call(hud, "clickSkipTrainingNo", { kNullAtom });
        EXPECT_EQ(get(popup, "visible"), kFalseAtom);
        EXPECT_EQ(numberOf(m, "trainingStep"), 7);
        EXPECT_EQ(get(m, "training"), kTrueAtom);
        EXPECT_FALSE(atomIsNull(overlay(hud)));
        // Yes: over at once, customers come by the normal rules from now.
        const Atom tutorial = overlay(hud);
        call(hud, "clickSkipTraining", { kNullAtom });
        call(hud, "clickSkipTrainingYes", { kNullAtom });
        // Skipping ends in the same step and flag as finishing, but here the overlay is removed as
        // well, while finishing leaves it resting on the display.
        EXPECT_EQ(numberOf(m, "trainingStep"), 36);
        EXPECT_EQ(get(m, "training"), kFalseAtom);
        const Atom customers = get(m, "customerManager");
        EXPECT_EQ(get(customers, "didSkipTraining"), kTrueAtom);
        EXPECT_EQ(numberOf(customers, "lastSpawnTime"), 123);
        EXPECT_TRUE(logged("SKIP TRAINING"));
        EXPECT_TRUE(atomIsNull(overlay(hud)));
        EXPECT_EQ(call(clip, "contains", { tutorial }), kFalseAtom);
        EXPECT_EQ(textOf(get(hud, "whichContextTraining")), "none");
        EXPECT_EQ(get(popup, "visible"), kFalseAtom);
        EXPECT_EQ(get(child(hud, "skiptraining_btn"), "visible"), kFalseAtom);
        // Two rounds of question and answer: the talk bubble sounds when the popup opens, and the
        // button click for No and then for Yes.
        EXPECT_EQ(m_calls,
            (std::vector<std::string> { "sound.playSound talkbubble.wav", "sound.playSound buttonclick.wav",
                "sound.playSound talkbubble.wav", "sound.playSound buttonclick.wav" }));
        // After the end a late confirmation only hides the buttons.
        put(popup, "visible", kTrueAtom);
        // The game time is still 123, so if the late Yes ran the skip again, this 5 would be
        // overwritten.
        put(customers, "lastSpawnTime", num(5));
        call(hud, "clickSkipTrainingYes", { kNullAtom });
        EXPECT_EQ(get(popup, "visible"), kFalseAtom);
        EXPECT_EQ(numberOf(customers, "lastSpawnTime"), 5);
        EXPECT_EQ(countLogged("SKIP TRAINING"), 1);
    }),
        "");
}

TEST_F(TrainingTest, TheDragDemonstrationRunsAHundredAndTwelveFrameCycle)
{
    ASSERT_EQ(inMovie([&] {
        const Atom m = module();
        const Atom hud = openHud(true);
        const Atom dragger = get(overlay(hud), "dragger");
        const Atom hand = get(dragger, "mouseicon");
        const Atom arrow = get(dragger, "arrow");
        // No offset style: the plain numbers; 600 long caps the arrow at 2.
        put(dragger, "startX", num(100));
        put(dragger, "startY", num(100));
        put(dragger, "endX", num(700));
        put(dragger, "endY", num(100));
        // One call plays one frame of the demonstration and moves the timer on by one. The tests
        // set the timer themselves to choose the place in the cycle.
        const auto frame = [&] { call(m, "animateTraining", { kNullAtom }); };
        put(m, "trainingTimer", num(0));
        frame();
        EXPECT_EQ(numberOf(hand, "x"), 100);
        EXPECT_EQ(numberOf(get(dragger, "pulse"), "x"), 100);
        EXPECT_EQ(numberOf(arrow, "x"), 700);
        EXPECT_EQ(numberOf(arrow, "scaleX"), 2);
        EXPECT_EQ(numberOf(arrow, "rotation"), 0);
        EXPECT_EQ(numberOf(m, "trainingTimer"), 1);
        // The loop ends once the timer has passed 5, so the frame played at timer 5 has been
        // shown. The later loops use their bounds in the same way.
        while (numberOf(m, "trainingTimer") <= 5)
            frame();
        EXPECT_EQ(numberOf(hand, "currentFrame"), 2);
        EXPECT_EQ(textOf(get(get(dragger, "pulse"), "currentLabel")), "pulse");
        while (numberOf(m, "trainingTimer") <= 30)
            frame();
        EXPECT_EQ(numberOf(arrow, "currentFrame"), 2);
        while (numberOf(m, "trainingTimer") <= 67)
            frame();
        // Half way in time is three quarters of the way (eased out).
        EXPECT_EQ(numberOf(hand, "x"), 100 + 600 * 0.75);
        while (numberOf(m, "trainingTimer") <= 87)
            frame();
        EXPECT_EQ(numberOf(hand, "x"), 700);
        EXPECT_EQ(numberOf(hand, "currentFrame"), 2);
        // The hand has arrived and waits at the end point; by the frame played at 97 it has
        // changed to its third frame without moving.
        while (numberOf(m, "trainingTimer") <= 97)
            frame();
        EXPECT_EQ(numberOf(hand, "x"), 700);
        EXPECT_EQ(numberOf(hand, "currentFrame"), 3);
        // Here the bound is strict: the loop must stop with the timer at 112 and that frame not
        // yet played, so that the single call after it shows the restart.
        while (numberOf(m, "trainingTimer") < 112)
            frame();
        frame(); // at 112 the cycle starts again at 1
        EXPECT_EQ(numberOf(m, "trainingTimer"), 1);

        // The point rule: "dynamic" picks by screen width from three values
        // and takes a plain number unchanged; any other style leaves an
        // array as it is (not a number); "left" and "right" count from the
        // visible edges.
        call(m, "handleResize", { kNullAtom, num(1136), num(640) });
        const struct {
            const char* style;
            Atom x;
            double expected;
        } rules[] = {
            { "dynamic", list({ num(30), num(6), num(-11) }), 6 },
            { "dynamic", num(55), 55 },
            { "none", num(55), 55 },
            { "left", num(10), 10 + numberOf(m, "OFFSCREEN_LEFT") },
            { "right", num(10), numberOf(m, "OFFSCREEN_RIGHT") - 10 },
        };
        for (const auto& rule : rules) {
            SCOPED_TRACE(rule.style);
            put(dragger, "startOffsetStyle", text(rule.style));
            put(dragger, "startX", rule.x);
            // At timer 0 the hand stands on the start point, so its x is the result of the rule
            // itself without any travel towards the end.
            put(m, "trainingTimer", num(0));
            frame();
            EXPECT_EQ(numberOf(hand, "x"), rule.expected);
        }
        put(dragger, "startOffsetStyle", text("none"));
        put(dragger, "startX", list({ num(30), num(6), num(-11) }));
        put(m, "trainingTimer", num(0));
        frame();
        // With the style "none" no element may be picked from the array. The test only rules out
        // the first two values and leaves open where the hand ends up.
        EXPECT_NE(numberOf(hand, "x"), 6);
        EXPECT_NE(numberOf(hand, "x"), 30);
        EXPECT_FALSE(logged("Error animating training!"));

        // With no overlay the timer still counts.
        put(hud, "trainingClip", kNullAtom);
        put(m, "trainingTimer", num(3));
        frame();
        EXPECT_EQ(numberOf(m, "trainingTimer"), 4);
    }),
        "");
}

TEST_F(TrainingTest, TheStepFramesSetTheDragsPointsAndTheAnchorsFollowAResize)
{
    ASSERT_EQ(inMovie([&] {
        const Atom m = module();
        const Atom hud = openHud(true);
        const Atom tutorial = overlay(hud);
        const Atom dragger = get(tutorial, "dragger");
        // A new overlay's dragger has no points of its own; they appear when the overlay reaches a
        // frame that sets them.
        EXPECT_EQ(call(dragger, "hasOwnProperty", { text("startOffsetStyle") }), kFalseAtom);
        // Step 15 to 16: the cookie into the oven.
        put(m, "trainingStep", num(15));
        // The overlay is placed on the step's own frame before the step advances, so that it
        // arrives at frame 16 and runs what that frame sets.
        call(tutorial, "gotoAndStop", { num(15) });
        call(m, "nextTrainingStep");
        EXPECT_EQ(textOf(get(dragger, "startOffsetStyle")), "dynamic");
        // An array turns into text joined by commas, so one comparison checks the three values and
        // their order.
        EXPECT_EQ(textOf(get(dragger, "startX")), "30,6,-11");
        EXPECT_EQ(numberOf(dragger, "endX"), 199);
        EXPECT_EQ(textOf(get(dragger, "endOffsetStyle")), "none");
        // Jumping straight to frame 33 also sets the points, so a step's drag does not depend on
        // having played the frames before it.
        call(tutorial, "gotoAndStop", { num(33) });
        EXPECT_EQ(textOf(get(dragger, "endX")), "94,68,50");
        EXPECT_EQ(numberOf(dragger, "startY"), 154);

        // greenfinish has a different place at each of the three widths, 129, 101 and 79, while
        // scoopdough moves from -130 to -102 and then stays there between 1136 and 2000.
        const struct {
            double width, greenfinish, scoopdough;
        } widths[] = { { 960, 129, 10 - 140 }, { 1136, 101, 38 - 140 }, { 2000, 79, 38 - 140 } };
        for (const auto& w : widths) {
            SCOPED_TRACE(w.width);
            call(m, "handleResize", { kNullAtom, num(w.width), num(640) });
            EXPECT_EQ(numberOf(get(tutorial, "align_greenfinish"), "x"), w.greenfinish);
            EXPECT_EQ(numberOf(get(tutorial, "align_scoopdough"), "x"), w.scoopdough);
            // The button anchors are compared with the live buttons instead of fixed numbers,
            // because the resize moves both and the pointers must stay on their targets.
            EXPECT_EQ(numberOf(get(tutorial, "align_rightbutton"), "x"),
                numberOf(child(hud, "ticket_right_btn"), "x"));
            EXPECT_EQ(numberOf(get(tutorial, "align_leftbutton"), "x"),
                numberOf(child(hud, "ticket_left_btn"), "x"));
            // The arrow keeps 135 to the left of the side tray, wherever the resize puts the tray.
            EXPECT_EQ(numberOf(get(tutorial, "arrow2"), "x"), numberOf(child(hud, "sidetray"), "x") - 135);
        }
        EXPECT_FALSE(logged("Error aligning training elements"));
    }),
        "");
}

TEST_F(TrainingTest, AHintShowsOnItsLabelAndAMissingOneIsReported)
{
    ASSERT_EQ(inMovie([&] {
        const Atom m = module();
        const Atom hud = openHud(false);
        EXPECT_TRUE(atomIsNull(overlay(hud)));
        // A name without a label.
        call(hud, "showContextTraining", { text("nosuch") });
        EXPECT_TRUE(logged("Error - Context Training Doesn't Exist Yet: nosuch"));
        // The failure is reported twice in slightly different words: the log line starts with
        // "Error - Context", and the message clip on screen leaves that out.
        EXPECT_EQ(
            textOf(get(get(get(m, "messageClip"), "msg_txt"), "text")), "Training Doesn't Exist Yet: nosuch");
        EXPECT_EQ(textOf(get(hud, "whichContextTraining")), "none");
        EXPECT_TRUE(atomIsNull(overlay(hud)));
        // Every hint name of the save data has its frame.
        const Atom names = call(get(get(m, "userData"), "trainingFlagNames"), "concat");
        // The loop bound repeats this 39. When a hint name is added, both numbers must change, and
        // the overlay needs a frame label with the same name.
        ASSERT_EQ(numberOf(names, "length"), 39);
        for (int i = 0; i < 39; ++i) {
            const Atom name = call(names, "pop");
            call(hud, "showContextTraining", { name });
            ASSERT_FALSE(atomIsNull(overlay(hud)));
            EXPECT_EQ(textOf(get(overlay(hud), "currentLabel")), textOf(name));
        }
        // The overlay left by the loop is kept for comparison: a hint shown while another is up
        // moves the same clip to a new label instead of adding a second one.
        const Atom shown = overlay(hud);
        call(hud, "showContextTraining", { text("cheatsheet") });
        EXPECT_EQ(overlay(hud), shown);
        EXPECT_EQ(textOf(get(hud, "whichContextTraining")), "cheatsheet");
        EXPECT_EQ(get(shown, "mouseChildren"), kFalseAtom);
        EXPECT_TRUE(logged("Show Context Training: cheatsheet"));
        // The finger is placed relative to the special button, 102 to its right, so it goes where
        // the button goes.
        EXPECT_EQ(
            numberOf(get(shown, "align_specialfinger"), "x"), numberOf(child(hud, "special_btn"), "x") + 102);
        // "closerarrangeplate" points at the first plate of three cookies.
        const Atom bake = game::construct(m_t, "Object");
        // The y is half the x, so one number gives both coordinates: a plate at 120 must put the
        // arrow at (120, 60).
        const auto plate = [&](int cookies, double x) {
            const Atom food = game::construct(m_t, "Object");
            std::vector<Atom> held(size_t(cookies), num(1));
            const Atom cookieList = game::construct(m_t, "Array");
            for (const Atom c : held)
                call(cookieList, "push", { c });
            put(food, "cookies", cookieList);
            const Atom at = game::construct(m_t, "Object");
            put(at, "x", num(x));
            put(at, "y", num(x / 2));
            put(food, "clip", at);
            return food;
        };
        // The list holds an empty place, a plate with too few cookies and two that qualify. The
        // arrow must pass over the null and the plate of two, then stop at 120 and not go on to
        // 300.
        put(bake, "plates", list({ kNullAtom, plate(2, 10), plate(3, 120), plate(3, 300) }));
        // The plates must be in place before the hint is shown, because the arrow is positioned
        // during that call.
        stand(&Slots::setBakeScreen, bake);
        call(hud, "showContextTraining", { text("closerarrangeplate") });
        EXPECT_EQ(numberOf(get(shown, "cookiearrow"), "x"), 120);
        EXPECT_EQ(numberOf(get(shown, "cookiearrow"), "y"), 60);
        // Removed: the overlay goes.
        call(hud, "removeContextTraining", { text("closerarrangeplate") });
        EXPECT_TRUE(logged("Remove Context Training: closerarrangeplate"));
        EXPECT_TRUE(atomIsNull(overlay(hud)));
        EXPECT_EQ(call(get(hud, "clip"), "contains", { shown }), kFalseAtom);
        EXPECT_EQ(textOf(get(hud, "whichContextTraining")), "none");
    }),
        "");
}

TEST_F(TrainingTest, DuringTheTutorialAHintBorrowsTheTutorialOverlay)
{
    ASSERT_EQ(inMovie([&] {
        const Atom hud = openHud(true);
        const Atom tutorial = overlay(hud);
        // An unchanged child count shows that the hint used the clip already there and put no
        // second overlay on the display.
        const double children = numberOf(get(hud, "clip"), "numChildren");
        call(hud, "showContextTraining", { text("boost") });
        EXPECT_EQ(overlay(hud), tutorial);
        EXPECT_EQ(numberOf(get(hud, "clip"), "numChildren"), children);
        EXPECT_EQ(textOf(get(tutorial, "currentLabel")), "boost");
        // The name is optional. Outside the tutorial, removing a hint takes the overlay down, but
        // here the clip belongs to the tutorial and must survive.
        call(hud, "removeContextTraining");
        EXPECT_EQ(overlay(hud), tutorial);
        EXPECT_EQ(textOf(get(hud, "whichContextTraining")), "none");
        // A missing label does not cost the tutorial its overlay.
        call(hud, "showContextTraining", { text("nosuch") });
        // Without a tutorial the same missing label leaves the overlay null, as the previous test
        // checks.
        EXPECT_EQ(overlay(hud), tutorial);
        EXPECT_EQ(textOf(get(hud, "whichContextTraining")), "none");
    }),
        "");
}

// The order-hint check over stand-ins of the hanger's ticket and the
// stations; each case says which hint the check shows.
TEST_F(TrainingTest, TheOrderHintCheckShowsTheFirstRowThatHolds)
{
    ASSERT_EQ(inMovie([&] {
        const Atom m = module();
        const Atom hud = openHud(false);
        const Atom user = recorder("user", { "setTrained" });
        std::vector<std::string> trained;
        double seal = 0;
        // The answers read the test's own variables by reference, so each row changes what the
        // customer has and the player has learnt by plain assignment, without building a new
        // object.
        put(user, "hasTrained", function([&](const std::vector<Atom>& args) {
            for (const std::string& name : trained)
                if (name == textOf(args[0]))
                    return kTrueAtom;
            return kFalseAtom;
        }));
        put(user, "getCustomerSeal", function([&](const std::vector<Atom>&) { return num(seal); }));
        stand(&Slots::setUserData, user);
        const Atom customers = game::construct(m_t, "Object");
        bool bringing = false;
        put(customers, "isBringingSpecial",
            function([&](const std::vector<Atom>&) { return bringing ? kTrueAtom : kFalseAtom; }));
        stand(&Slots::setCustomerManager, customers);
        const Atom rail = game::construct(m_t, "Object");
        stand(&Slots::setTicketManager, rail);
        const Atom dough = game::construct(m_t, "Object");
        stand(&Slots::setDoughScreen, dough);
        const Atom order = game::construct(m_t, "Object");
        const Atom ticket = game::construct(m_t, "Object");
        put(ticket, "orderData", order);
        put(ticket, "customerType", num(4));
        const auto cookies = [&](int n) {
            const Atom l = game::construct(m_t, "Array");
            for (int i = 0; i < n; ++i)
                call(l, "push", { num(1) });
            return l;
        };
        // The rows differ in few fields, so that each shows one condition or its rank. A learnt
        // closer hint gives nothing on day 2 even with a seal of 1, so the check does not fall
        // through to "bronzeorder". A special order shows the cheat sheet although the seal is 1.
        // One cookie is too few for the bronze and the brought special hints.
        const struct {
            const char* name;
            double day;
            bool closerCame;
            int cookies;
            bool special;
            double seal;
            bool bringing;
            const char* trained;
            const char* expected; // "" for none
        } cases[] = {
            { "day 2 closer at the dough", 2, true, 3, false, 0, false, "", "closerorder" },
            { "closer hint learnt", 2, true, 3, false, 1, false, "closerorder", "" },
            { "day 2 before the closer", 2, false, 3, false, 1, false, "", "bronzeorder" },
            { "day 3 sealed customer", 3, true, 2, false, 1, false, "", "bronzeorder" },
            { "sealed but special", 3, true, 2, true, 1, false, "", "cheatsheet" },
            { "brought special", 3, true, 2, false, 0, true, "", "bringspecialorder" },
            { "one cookie", 3, true, 1, false, 1, true, "", "" },
            { "cheat sheet learnt", 3, true, 1, true, 0, false, "cheatsheet", "" },
        };
        put(hud, "currentStation", text("dough"));
        // The station's name and the screen's own active flag are both set, so that the check
        // finds the dough station in view.
        put(dough, "isActive", kTrueAtom);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            put(user, "currentDay", num(c.day));
            // The line-up below has one customer, so a total of 1 means that the last of the day,
            // the closer, has come, and 0 that he has not.
            put(customers, "totalCustomers", num(c.closerCame ? 1 : 0));
            put(customers, "customerLineup", list({ num(7) }));
            put(order, "cookies", cookies(c.cookies));
            put(order, "isSpecial", c.special ? kTrueAtom : kFalseAtom);
            seal = c.seal;
            bringing = c.bringing;
            trained = { c.trained };
            put(rail, "hangerTicket", ticket);
            // A hint left from the previous row is taken down first; otherwise a "none" row could
            // not tell a check that shows nothing from one that leaves the old hint up.
            call(hud, "removeContextTraining");
            call(m, "checkForContextualTraining");
            EXPECT_EQ(textOf(get(hud, "whichContextTraining")), *c.expected ? c.expected : "none");
        }
        EXPECT_FALSE(logged("Error checking for contextual training"));

        // A ticket swap with no row holding takes off a stale hint of its
        // branch, never the cheat sheet.
        put(user, "currentDay", num(3));
        // One cookie and no special order make the rows fail, so what happens to the hint already
        // showing depends only on the ticket swap argument.
        put(order, "cookies", cookies(1));
        put(order, "isSpecial", kFalseAtom);
        call(hud, "showContextTraining", { text("bronzeorder") });
        call(m, "checkForContextualTraining", { kTrueAtom });
        EXPECT_EQ(textOf(get(hud, "whichContextTraining")), "none");
        call(hud, "showContextTraining", { text("cheatsheet") });
        call(m, "checkForContextualTraining", { kTrueAtom });
        EXPECT_EQ(textOf(get(hud, "whichContextTraining")), "cheatsheet");
        // No ticket on the hanger: nothing.
        call(hud, "removeContextTraining");
        // Three cookies and a seal of 1 would bring up "bronzeorder", so the missing ticket is the
        // only reason for showing nothing.
        put(order, "cookies", cookies(3));
        put(rail, "hangerTicket", kNullAtom);
        seal = 1;
        call(m, "checkForContextualTraining");
        EXPECT_EQ(textOf(get(hud, "whichContextTraining")), "none");

        // Day 1 writes only the check's first line.
        put(user, "currentDay", num(1));
        put(rail, "hangerTicket", ticket);
        gametest::tracedLines().clear();
        call(m, "checkForContextualTraining");
        // This has to be an ASSERT, because the next check reads element 0 and there would be none
        // if nothing had been logged.
        ASSERT_EQ(gametest::tracedLines().size(), 1u);
        EXPECT_NE(
            gametest::tracedLines()[0].find("[[CHECK FOR CONTEXTUAL TRAINING -- from ticket swap = false]]"),
            std::string::npos);
        EXPECT_EQ(textOf(get(hud, "whichContextTraining")), "none");
    }),
        "");
}

TEST_F(TrainingTest, TheTipJarShowsOneCoinFramePerThreeDollars)
{
    ASSERT_EQ(inMovie([&] {
        const Atom hud = openHud(false);
        const Atom user = get(module(), "userData");
        const Atom coins = get(get(child(hud, "tipjar"), "inside"), "coins");
        // Tips are in cents and the second number is the frame. One cent already leaves the empty
        // frame 1 for frame 2, 301 is still on 2, and 601 reaches 3. The jar is full at frame 10,
        // so 3000 and 9000 look the same.
        const double cases[][2]
            = { { 0, 1 }, { 1, 2 }, { 299, 2 }, { 301, 2 }, { 601, 3 }, { 3000, 10 }, { 9000, 10 } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c[0]);
            put(user, "todayTips", num(c[0]));
            call(hud, "adjustTipJarCoins");
            EXPECT_EQ(numberOf(coins, "currentFrame"), c[1]);
        }
        // The burst plays from 2 and hides from "hide"; at rest a hide does
        // nothing. The bonus tickets show from 2 and hide from 11.
        const Atom jar = child(hud, "tipjar");
        // The jar still rests on frame 1. Hiding must not send it to "hide", or the closing part
        // would play for a burst that never showed.
        call(hud, "hideTipJarBurst");
        EXPECT_EQ(numberOf(jar, "currentFrame"), 1);
        call(hud, "setTipJarText", { text("$1.25") });
        EXPECT_EQ(textOf(get(get(get(jar, "burst"), "money"), "text")), "$1.25");
        call(hud, "showTipjarBurst");
        EXPECT_EQ(numberOf(jar, "currentFrame"), 2);
        call(hud, "hideTipJarBurst");
        EXPECT_EQ(textOf(get(jar, "currentLabel")), "hide");
        call(hud, "showTipjarTipsFalling", { num(3) });
        // The number passed, 3, is the frame the falling tips go to.
        EXPECT_EQ(numberOf(get(get(jar, "inside"), "tips"), "currentFrame"), 3);
        const Atom bonus = get(child(hud, "ticketmeter"), "bonus");
        call(hud, "hideBonusGameTickets");
        EXPECT_EQ(numberOf(bonus, "currentFrame"), 1);
        call(hud, "showBonusGameTickets", { num(3) });
        // The caption is drawn twice, as a label and as its shadow, so both fields must receive
        // the same text.
        EXPECT_EQ(textOf(get(get(get(bonus, "inside"), "label_txt"), "text")), "+ 3");
        EXPECT_EQ(textOf(get(get(get(bonus, "inside"), "shadow_txt"), "text")), "+ 3");
        EXPECT_EQ(numberOf(bonus, "currentFrame"), 2);
        call(hud, "hideBonusGameTickets");
        EXPECT_EQ(numberOf(bonus, "currentFrame"), 11);
    }),
        "");
}

TEST_F(TrainingTest, TheMeterAwardsATicketAtEachThirdWhileTodaysAreFew)
{
    ASSERT_EQ(inMovie([&] {
        const Atom hud = openHud(false);
        const Atom user = get(module(), "userData");
        // The bar's scale runs backwards: 1 is an empty meter and 0 a full one, so a target of 50
        // ends at 0.5 and a target of 100 at 0.
        const Atom bar = get(child(hud, "ticketmeter"), "bar");
        put(hud, "isTicketMeterActive", kTrueAtom);
        // Frames on which a ticket came, by target.
        const auto run = [&](double target) {
            std::vector<int> awarded;
            call(hud, "setGameTicketsMeterTarget", { num(target) });
            // Setting a target only stores it; the meter starts to move when fillGameTicketsMeter
            // is called.
            EXPECT_EQ(get(hud, "shouldAnimateTicketMeter"), kFalseAtom);
            call(hud, "fillGameTicketsMeter");
            for (int frame = 1; frame <= 45; ++frame) {
                // The count is read before and after each update, so the result holds the exact
                // frame numbers on which a ticket was added.
                const double before = numberOf(user, "todayNaturalTickets");
                call(hud, "updateHUD");
                if (numberOf(user, "todayNaturalTickets") > before)
                    awarded.push_back(frame);
            }
            return awarded;
        };
        put(user, "todayNaturalTickets", num(0));
        // The expected frames fit a step of 0.025 a frame: after 13 frames the bar is at 0.675,
        // and after 14 at 0.65, the first value past the first third at 0.667. It stops at 0.5
        // before the second third, so only one ticket comes.
        EXPECT_EQ(run(50), (std::vector<int> { 14 }));
        EXPECT_EQ(numberOf(bar, "scaleX"), 0.5);
        EXPECT_EQ(get(hud, "shouldAnimateTicketMeter"), kFalseAtom);
        // An earned ticket is drawn fully opaque and one still to come at half strength.
        EXPECT_EQ(numberOf(get(child(hud, "ticketmeter"), "ticket1"), "alpha"), 1);
        EXPECT_EQ(numberOf(get(child(hud, "ticketmeter"), "ticket2"), "alpha"), 0.5);
        // From half way to full: the second third on the frame the bar
        // reaches 0.333, the last on the frame it reaches exactly 0.
        EXPECT_EQ(run(100), (std::vector<int> { 7, 20 }));
        EXPECT_EQ(numberOf(bar, "scaleX"), 0);
        EXPECT_EQ(numberOf(user, "todayNaturalTickets"), 3);
        // Three natural tickets today: no more from the meter.
        put(bar, "scaleX", num(1));
        EXPECT_TRUE(run(100).empty());
    }),
        "");
}

TEST_F(TrainingTest, ArrivalsLightTheCounterMarkerAndRingByTheDoorbell)
{
    ASSERT_EQ(inMovie([&] {
        const Atom hud = openHud(false);
        const Atom alert = get(child(hud, "point_order"), "alert");
        const Atom user = game::construct(m_t, "Object");
        bool doorbell = false;
        // The bonus is granted only for the name "doorbell" and only while the row's flag is set,
        // so asking for another bonus gets false.
        put(user, "hasBonus", function([&](const std::vector<Atom>& args) {
            return doorbell && textOf(args[0]) == "doorbell" ? kTrueAtom : kFalseAtom;
        }));
        stand(&Slots::setUserData, user);
        const Atom customers = game::construct(m_t, "Object");
        // This replaces the real manager that openHud put in the module, so it has to come after
        // that call.
        stand(&Slots::setCustomerManager, customers);
        // With the doorbell, the marker lights unless the counter is in view or being moved to,
        // and the sound depends on who comes: a chime for a walk-in, a bell for the waiter, none
        // for a phone order. Without it, only a phone order that is first in line lights the
        // marker, and nothing rings. An empty line gives neither.
        const struct {
            const char* name;
            bool doorbell, lineEmpty;
            const char *station, *to;
            bool waiter, phone, first;
            bool lit;
            const char* sound; // "" none
        } cases[] = {
            { "doorbell, walk-in at the counter", true, false, "order", "none", false, false, true, false,
                "doorchime.wav" },
            { "doorbell, waiter coming to the counter", true, false, "dough", "order", true, false, false,
                false, "waiter_bell.wav" },
            { "doorbell, walk-in away", true, false, "bake", "none", false, false, false, true,
                "doorchime.wav" },
            { "doorbell, phone order away", true, false, "bake", "none", false, true, true, true, "" },
            { "doorbell, nobody in line", true, true, "bake", "none", false, false, true, false, "" },
            { "no doorbell, walk-in away", false, false, "bake", "none", false, false, true, false, "" },
            { "no doorbell, phone order first", false, false, "bake", "none", false, true, true, true, "" },
            { "no doorbell, phone order behind", false, false, "bake", "none", false, true, false, false,
                "" },
            { "no doorbell, phone order at the counter", false, false, "order", "none", false, true, true,
                false, "" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            doorbell = c.doorbell;
            put(customers, "orderline", c.lineEmpty ? list({}) : list({ num(1) }));
            put(hud, "currentStation", text(c.station));
            put(hud, "transitionToScreen", text(c.to));
            // The marker and the recorded calls are cleared before each row, so that a light or a
            // sound from the row before cannot pass for this one's.
            call(hud, "hideCustomerAlert");
            m_calls.clear();
            call(hud, "showCustomerAlert",
                { c.waiter ? kTrueAtom : kFalseAtom, c.phone ? kTrueAtom : kFalseAtom,
                    c.first ? kTrueAtom : kFalseAtom });
            EXPECT_EQ(get(alert, "visible") == kTrueAtom, c.lit);
            // The whole list is compared, so a second sound or a wrong one fails as well as a
            // missing one.
            EXPECT_EQ(m_calls,
                *c.sound ? std::vector<std::string> { std::string("sound.playSound ") + c.sound }
                         : std::vector<std::string> {});
        }

        // The bake marker: not while the oven is in view or coming.
        const Atom oven = get(child(hud, "point_bake"), "alert");
        // Being on the way to the bake station counts as being there: from "dough" to "bake" the
        // marker stays dark, and at "build" with no move under way it lights.
        const struct {
            const char *station, *to;
            bool lit;
        } timers[] = { { "bake", "none", false }, { "dough", "bake", false }, { "build", "none", true } };
        for (const auto& c : timers) {
            SCOPED_TRACE(std::string(c.station) + " to " + c.to);
            // The last row lights the marker and the others must not, so each starts from a hidden
            // one whatever came before.
            call(hud, "hideAlertTimers");
            put(hud, "currentStation", text(c.station));
            put(hud, "transitionToScreen", text(c.to));
            call(hud, "showTimerAlert", { num(2) });
            EXPECT_EQ(get(oven, "visible") == kTrueAtom, c.lit);
        }
    }),
        "");
}

} // namespace
} // namespace trainingtest
