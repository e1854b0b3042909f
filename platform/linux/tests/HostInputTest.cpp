// platform/linux/tests/HostInputTest.cpp: the host's pointer input: the
// scripted-input file of headless runs, and a scripted tap reaching the
// player's main view at the frame it names, the same way every run; the
// scripted controllers as the player's game-input devices.
#include "platform/ios/gameinput/CTGameInput.h"
#include "platform/ios/gameinput/CTGameInputDevice.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostKeys.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/ScriptedInput.h"
#include "player/display/DisplayList.h"
#include "player/input/InputScriptHooks.h"
#include "player/input/MouseState.h"
#include "player/input/TouchInput.h"
#include "player/input/View.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks that take(frame) hands over, in file order, the steps whose frame is not later than its
// argument and that no earlier call has handed over. The calls move forward through the script, so
// the order of the expectations below matters: each one depends on what the calls before it have
// used up.
TEST(ScriptedInputTest, StepsInFileOrderDueBeforeTheirFrame)
{
    ScriptedInput input;
    ASSERT_TRUE(input.parse("# a tap and a drag\n"
                            "2 tap 10 20\n"
                            "\n"
                            "3 down 1 2 view\n"
                            "3 move 5 6 stage\n"
                            "5 up -4 7\n"))
        << input.error();
    // Six lines give four steps: the comment line and the blank line make none.
    ASSERT_EQ(input.steps().size(), 4u);
    // The unit word picks between the view's pixels and the stage's. A line without one counts as
    // stage, as the first step of FingersKeysAndText shows.
    EXPECT_TRUE(input.steps()[1].viewPixels);
    EXPECT_FALSE(input.steps()[2].viewPixels);
    EXPECT_TRUE(input.take(1).empty());
    EXPECT_EQ(input.take(2).size(), 1u);
    // No step names frame 4. The two of frame 3 are still due, so a caller that skips a frame
    // loses nothing.
    EXPECT_EQ(input.take(4).size(), 2u);
    EXPECT_EQ(input.take(4).size(), 0u) << "each step once";
    // The jump to 100 collects the step of frame 5. Its x of -4 is accepted here: the parser
    // checks the size of a coordinate, and whether a point lies on the stage is decided when the
    // session plays the step.
    const auto last = input.take(100);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].action, ScriptedInput::Action::Up);
    EXPECT_EQ(last[0].x, -4);
}

// Shared by the gesture cases of the table below. The leading "1: " is the line number, so the
// constant fits a case whose faulty line is its first.
constexpr const char* kGestureUsage
    = "1: expected FRAME gesture NAME PHASE X Y [SCALE [ROTATION [OFFSETX OFFSETY]]] with NAME zoom, pan, "
      "rotate, swipe or twofingertap and PHASE begin, update, end or all";

TEST(ScriptedInputTest, ABadLineIsNamedAndNothingIsKept)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // The cases mostly sit just past a limit: finger 10 where 9 is the last, control 17 where 16
    // is, rotate 5 where 4 is. Numbers must be finite and fill their whole word, so nan, inf and
    // 3g are refused. Frames may repeat from line to line but not go back, hence the error for
    // frame 2 after frame 3.
    const Case cases[] = {
        { "1 tap 1", "1: expected FRAME ACTION X Y [stage|view] [finger N]" },
        { "1", "1: expected FRAME ACTION ..." },
        { "0 tap 1 2", "1: the frame must be a whole number from 1, not 0" },
        { "x tap 1 2", "1: the frame must be a whole number from 1, not x" },
        { "1 tap 1 2\n# ok\n2 poke 1 2", "3: unknown action poke (tap, doubletap, down, move, up or hover)" },
        { "1 rotate left", "1: expected FRAME rotate [N] with N from 1 to 4" },
        { "1 rotate 5", "1: expected FRAME rotate [N] with N from 1 to 4" },
        { "1 terminate now", "1: expected FRAME terminate" },
        { "1 open-url", "1: expected FRAME open-url URL" },
        { "1 open-url parlour://a b", "1: expected FRAME open-url URL" },
        { "1 load-movie", "1: expected FRAME load-movie URL" },
        { "1 unload-movie now", "1: expected FRAME unload-movie" },
        { "1 message-box", "1: expected FRAME message-box TITLE|TEXT" },
        { "1 message-box ", "1: expected FRAME message-box TITLE|TEXT" },
        { "1 push-token", "1: expected FRAME push-token TOKEN" },
        { "1 push-token a b", "1: expected FRAME push-token TOKEN" },
        { "1 push-notification", "1: expected FRAME push-notification KEY=VALUE..." },
        { "1 push-notification aps", "1: expected KEY=VALUE, not aps" },
        { "1 push-notification =x", "1: expected KEY=VALUE, not =x" },
        { "1 push-failure", "1: expected FRAME push-failure TEXT" },
        { "1 alert", "1: expected FRAME alert BUTTON" },
        { "1 tap 1 99999999999", "1: X and Y must be whole pixels within +-1048576" },
        { "1 tap 1 2 inches", "1: the unit is stage or view, not inches" },
        { "3 tap 1 2\n2 tap 1 2", "2: frame 2 comes before the frame of an earlier line" },
        { "1 tap 1 2 view extra", "1: expected finger N with N from 0 to 9" },
        { "1 tap 1 2 finger 10", "1: expected finger N with N from 0 to 9" },
        { "1 tap 1 2 stage finger", "1: expected finger N with N from 0 to 9" },
        { "1 key", "1: expected FRAME key NAME with a known key name" },
        { "1 key f16", "1: expected FRAME key NAME with a known key name" },
        { "1 key a b", "1: expected FRAME key NAME with a known key name" },
        { "1 text", "1: expected FRAME text TEXT" },
        { "1 compose 2", "1: expected FRAME compose BEGIN END [TEXT] with 0 <= BEGIN <= END" },
        { "1 compose 3 2 ab", "1: expected FRAME compose BEGIN END [TEXT] with 0 <= BEGIN <= END" },
        { "1 compose -1 0 ab", "1: expected FRAME compose BEGIN END [TEXT] with 0 <= BEGIN <= END" },
        { "1 accelerometer 1 2", "1: expected FRAME accelerometer X Y Z with finite numbers" },
        { "1 accelerometer 1 2 nan", "1: expected FRAME accelerometer X Y Z with finite numbers" },
        { "1 accelerometer 1 2 3g", "1: expected FRAME accelerometer X Y Z with finite numbers" },
        { "1 authorization 5", "1: expected FRAME authorization STATUS with STATUS from 0 to 4" },
        { "1 authorization", "1: expected FRAME authorization STATUS with STATUS from 0 to 4" },
        { "1 attitude 1 0 0", "1: expected FRAME attitude W X Y Z with finite numbers" },
        { "1 attitude 1 0 0 inf", "1: expected FRAME attitude W X Y Z with finite numbers" },
        { "1 permission camera", "1: expected FRAME permission microphone|camera|photos granted|denied" },
        { "1 permission screen granted",
            "1: expected FRAME permission microphone|camera|photos granted|denied" },
        { "1 permission photos maybe",
            "1: expected FRAME permission microphone|camera|photos granted|denied" },
        { "1 picker pick 0", "1: expected FRAME picker pick N|camera|video PATH|cancel|outside" },
        { "1 picker video", "1: expected FRAME picker pick N|camera|video PATH|cancel|outside" },
        { "1 picker cancel now", "1: expected FRAME picker pick N|camera|video PATH|cancel|outside" },
        { "1 picker choose", "1: expected FRAME picker pick N|camera|video PATH|cancel|outside" },
        { "1 controller pad",
            "1: expected FRAME controller NAME connect|disconnect, or FRAME controller NAME press CONTROL "
            "VALUE with CONTROL from 0 to 16" },
        { "1 controller pad plug",
            "1: expected FRAME controller NAME connect|disconnect, or FRAME controller NAME press CONTROL "
            "VALUE with CONTROL from 0 to 16" },
        { "1 controller pad connect now",
            "1: expected FRAME controller NAME connect|disconnect, or FRAME controller NAME press CONTROL "
            "VALUE with CONTROL from 0 to 16" },
        { "1 controller pad press 17 1",
            "1: expected FRAME controller NAME connect|disconnect, or FRAME controller NAME press CONTROL "
            "VALUE with CONTROL from 0 to 16" },
        { "1 controller pad press 5",
            "1: expected FRAME controller NAME connect|disconnect, or FRAME controller NAME press CONTROL "
            "VALUE with CONTROL from 0 to 16" },
        { "1 controller pad press 5 inf",
            "1: expected FRAME controller NAME connect|disconnect, or FRAME controller NAME press CONTROL "
            "VALUE with CONTROL from 0 to 16" },
        { "1 gesture zoom begin 1", kGestureUsage },
        { "1 gesture pinch begin 1 2", kGestureUsage },
        // The stage view recognises no press-and-tap: no fingers make one.
        { "1 gesture pressandtap all 1 2", kGestureUsage },
        { "1 gesture zoom start 1 2", kGestureUsage },
        { "1 gesture zoom begin 1 2 nan", kGestureUsage },
        { "1 gesture pan update 1 2 1 0 5", kGestureUsage }, // an offset needs both halves
        { "1 gesture zoom begin 1 99999999999", kGestureUsage },
    };
    for (const Case& c : cases) {
        // A new object for each case, so that neither the error nor the steps can be left over
        // from the case before.
        ScriptedInput input;
        EXPECT_FALSE(input.parse(c.text)) << c.text;
        EXPECT_EQ(input.error(), c.error);
        // Parsing is all or nothing. The poke case has a good tap on its first line, and even that
        // one is not kept.
        EXPECT_TRUE(input.steps().empty());
    }
    // A file that cannot be read has no line to name, so the message gives the path with no number
    // in front.
    ScriptedInput missing;
    EXPECT_FALSE(missing.load("/nonexistent/input.txt"));
    EXPECT_EQ(missing.error(), "cannot read /nonexistent/input.txt");
}

// A hover takes the same coordinates and unit as a tap, and a rotate may stand without its N,
// which must lie from 1 to 4 when it is given.
TEST(ScriptedInputTest, HoversAndTurns)
{
    ScriptedInput input;
    ASSERT_TRUE(input.parse("1 hover 10 20\n"
                            "2 hover 3 4 view\n"
                            "3 rotate\n"))
        << input.error();
    const auto& steps = input.steps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].action, ScriptedInput::Action::Hover);
    EXPECT_EQ(steps[0].x, 10);
    EXPECT_EQ(steps[0].y, 20);
    EXPECT_TRUE(steps[1].viewPixels);
    EXPECT_EQ(steps[2].action, ScriptedInput::Action::Rotate);
    EXPECT_EQ(steps[2].frame, 3);
}

// The six words share one action, Lifecycle, and differ in the step's lifecycle field.
TEST(ScriptedInputTest, LifecycleLines)
{
    using Change = ScriptedInput::LifecycleChange;
    ScriptedInput input;
    ASSERT_TRUE(
        input.parse("1 deactivate\n1 activate\n2 background\n2 foreground\n3 memory-warning\n4 terminate\n"))
        << input.error();
    // The changes are gathered in step order and compared as a whole, so the test also fails if
    // two lines of one frame change places, such as deactivate and activate in frame 1.
    std::vector<Change> changes;
    for (const ScriptedInput::Step& step : input.steps()) {
        EXPECT_EQ(step.action, ScriptedInput::Action::Lifecycle);
        changes.push_back(step.lifecycle);
    }
    EXPECT_EQ(changes,
        (std::vector<Change> { Change::Deactivate, Change::Activate, Change::Background, Change::Foreground,
            Change::MemoryWarning, Change::Terminate }));
}

// The push service's answers: a token word, a notification's members in
// line order (a value may be empty or hold '='), a failure's whole text.
TEST(ScriptedInputTest, PushLines)
{
    ScriptedInput input;
    ASSERT_TRUE(input.parse("1 push-token c0ffee\n2 push-notification aps=sundae badge= url=a=b\n"
                            "3 push-failure no network here\n"))
        << input.error();
    const std::vector<ScriptedInput::Step>& steps = input.steps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].action, ScriptedInput::Action::PushToken);
    EXPECT_EQ(steps[0].text, "c0ffee");
    EXPECT_EQ(steps[1].action, ScriptedInput::Action::PushNotification);
    using Members = std::vector<std::pair<std::string, std::string>>;
    // Each member is split at its first '=': url=a=b becomes the name url and the value a=b, and
    // badge= keeps an empty value. A missing name, as in =x, is an error in the table above.
    EXPECT_EQ(steps[1].members, (Members { { "aps", "sundae" }, { "badge", "" }, { "url", "a=b" } }));
    EXPECT_EQ(steps[2].action, ScriptedInput::Action::PushFailure);
    // The spaces stay because the rest of the line is one text, while a push token must be a
    // single word.
    EXPECT_EQ(steps[2].text, "no network here");
}

TEST(ScriptedInputTest, FingersKeysAndText)
{
    ScriptedInput input;
    ASSERT_TRUE(input.parse("1 down 1 2 finger 3\n"
                            "1 move 1 2 view finger 0\n"
                            "2 key shift+tab\n"
                            "2 text  two words\n"
                            "3 compose 0 2 ka n\n"
                            "3 compose 0 0\n"))
        << input.error();
    const auto& steps = input.steps();
    ASSERT_EQ(steps.size(), 6u);
    // The finger comes after the optional unit and may follow the coordinates directly, as it does
    // in this line.
    EXPECT_EQ(steps[0].finger, 3);
    EXPECT_FALSE(steps[0].viewPixels);
    EXPECT_TRUE(steps[1].viewPixels);
    EXPECT_EQ(steps[2].action, ScriptedInput::Action::Key);
    // The step keeps the key's name as written, modifier included. Turning such a name into a code
    // is the work of keyByName, tested below.
    EXPECT_EQ(steps[2].text, "shift+tab");
    EXPECT_EQ(steps[3].action, ScriptedInput::Action::Text);
    // The line has two spaces after the word text. The first one separates, the second belongs to
    // what is typed.
    EXPECT_EQ(steps[3].text, " two words") << "the text after one separating space, as it stands";
    EXPECT_EQ(steps[4].action, ScriptedInput::Action::Compose);
    // A compose line reuses the point's fields: BEGIN goes into x, END into y, and the rest of the
    // line, inner spaces included, into text. Here "0 2 ka n" gives 0, 2 and "ka n".
    EXPECT_EQ(steps[4].text, "ka n");
    EXPECT_EQ(steps[4].x, 0);
    EXPECT_EQ(steps[4].y, 2);
    EXPECT_EQ(steps[5].text, "") << "no text drops the composition";
}

// A single character names itself, and its code is the character with isSpecial false. A word such
// as enter or f15 gives a VexaKey constant with isSpecial true, and a shift+ prefix sets the shift
// flag. The '?' comes back without shift, since the flag follows the prefix and not the character.
TEST(HostKeysTest, KeyNamesAndText)
{
    const struct {
        const char* name;
        int32_t code;
        bool special;
        bool shift;
    } cases[] = { { "a", 'a', false, false }, { "?", '?', false, false },
        { "shift+tab", VexaKey::kTab, true, true }, { "enter", VexaKey::kEnter, true, false },
        { "f15", VexaKey::kF15, true, false }, { "left", VexaKey::kLeft, true, false } };
    for (const auto& c : cases) {
        // Declared inside the loop so that a flag set for one name, such as shift, cannot show up
        // in the next case.
        VexaKey key;
        ASSERT_TRUE(keyByName(c.name, &key)) << c.name;
        EXPECT_EQ(key.code, c.code) << c.name;
        EXPECT_EQ(key.isSpecial, c.special) << c.name;
        EXPECT_EQ(key.shift, c.shift) << c.name;
    }
    VexaKey key;
    // A prefix with no key after it is refused, and so is a word of several letters that names no
    // key.
    EXPECT_FALSE(keyByName("shift+", &key));
    EXPECT_FALSE(keyByName("ab", &key));
    // UTF-8 to UTF-16, a bad byte as U+FFFD.
    EXPECT_EQ(utf16Units("a\xC3\xA9\xF0\x9F\x98\x80\xFF"),
        (std::vector<uint16_t> { 'a', 0xE9, 0xD83D, 0xDE00, 0xFFFD }));
    // After 0xE0, UTF-8 needs a second byte of at least 0xA0, so 0x80 makes the sequence
    // malformed. Every byte of it is replaced separately: three bytes in, three U+FFFD out, and
    // not one for the whole sequence.
    EXPECT_EQ(utf16Units("\xE0\x80\x80"), (std::vector<uint16_t> { 0xFFFD, 0xFFFD, 0xFFFD })) << "overlong";
}

// The touch and key events the player sends, as the script side hears them.
class EventLog final : public InputScriptHooks {
public:
    Interactive interactiveOf(SObject*) override { return Interactive(); }
    // Other mouse events are let through without an entry, which keeps moves and releases out of
    // the strings the tests expect.
    bool dispatchMouseEvent(
        SObject*, const char* type, bool, bool, SObject*, int32_t, double, double, bool, bool*) override
    {
        // The type arrives as a C string. Building a std::string makes == compare the letters and
        // not the pointers.
        if (std::string(type) == "mouseDown")
            add(type);
        return true;
    }
    bool isOnStage(SObject*) override { return true; }
    // The path is the node alone, with no ancestors added.
    void propagationPath(SObject* node, std::vector<SObject*>& out) override { out.push_back(node); }
    bool dispatchTouchEvent(SObject*, const char* type, bool, bool, SObject*, const TouchEventData& record,
        double, double, bool*) override
    {
        // The fingers' ids go on rising across runs: numbered here by when
        // each first came.
        if (std::string(type) == "touchBegin" || std::string(type) == "touchEnd") {
            // An id not seen before is searched to the end, so its index equals the size of ids
            // and n becomes the next free number. With ids holding 40 and 41, a new 42 gives 3,
            // while 40 gives 1 again. n is worked out before push_back, which may invalidate the
            // iterator.
            const auto known = std::find(ids.begin(), ids.end(), record.id);
            const size_t n = size_t(known - ids.begin()) + 1;
            if (known == ids.end())
                ids.push_back(record.id);
            // The entry reads as type, '#', finger number, and '*' for the primary touch point, as
            // in touchBegin#1*.
            add(std::string(type) + "#" + std::to_string(n) + (record.primaryPoint ? "*" : ""));
        }
        return true;
    }
    bool dispatchKeyboardEvent(
        SObject*, const char* type, bool, bool, uint32_t charCode, uint32_t keyCode, uint32_t, bool*) override
    {
        // Character code first, key code second: the a key gives keyDown:97/65.
        add(std::string(type) + ":" + std::to_string(charCode) + "/" + std::to_string(keyCode));
        return true;
    }
    bool dispatchGestureEvent(
        SObject*, const GestureEventData& record, double, double, double, double, bool*) override
    {
        // The entry holds the phase as a number, then the x scale cut, not rounded, to three
        // characters: 1.5 prints as 1.500000 and is logged as 1.5. A '!' at the end marks a record
        // that is not a transform.
        add(std::string(record.type) + ":" + std::to_string(record.phase) + "x"
            + std::to_string(record.scaleX).substr(0, 3) + (record.isTransform ? "" : "!"));
        return true;
    }
    std::string log;
    // The ids seen so far, in order of arrival. They belong to one log, so each new EventLog
    // numbers its fingers from 1.
    std::vector<int32_t> ids;

private:
    void add(const std::string& entry) { log += (log.empty() ? "" : " ") + entry; }
};

TEST(HostInputTest, ScriptedFingersAndKeysReachThePlayerInTouchPointMode)
{
    // The process id keeps test processes that run at the same time from writing each other's
    // file.
    const std::string path = ::testing::TempDir() + "host-input-" + std::to_string(getpid()) + "-fingers.txt";
    {
        // The enclosing block closes the stream, so the whole script is on disk before the session
        // loads it.
        std::ofstream file(path);
        file << "2 down 20 20\n2 down 60 60 finger 1\n3 up 60 60 finger 1\n3 up 20 20\n4 key a\n4 key enter\n"
                "5 tap 30 30\n5 key b\n";
    }
    HostSession session;
    ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
    ASSERT_TRUE(session.loadInput(path)) << session.error();
    // Declared after the session and so destroyed before it. The hooks must therefore be set back
    // to null before the test returns, or the player would hold a dangling pointer while the
    // session shuts down.
    EventLog events;
    session.player()->setInputScriptHooks(&events);
    // The player starts in gesture mode, as a later test checks, so touchPoint has to be chosen
    // before the first frame runs.
    ASSERT_TRUE(session.player()->setInputMode(TouchState::kTouchPoint));
    // The listener count is set by hand for the length of this run and put back to 0 afterwards.
    session.player()->mainDisplayList()->touchListeners = 1;
    // Frame 1 has no steps; frames 2 to 5 play the file. In the log below, the second finger's
    // press brings a touchBegin but no mouseDown, since the mouse follows the first finger. The
    // tap of frame 5 uses finger 0 again yet is logged as #3, because each new press gets a new
    // touch id.
    for (int frame = 1; frame <= 5; ++frame)
        session.runFrame();
    // A key after a tap in one frame comes after the tap's end.
    EXPECT_EQ(events.log,
        "mouseDown touchBegin#1* touchBegin#2 touchEnd#2 touchEnd#1* keyDown:97/65 keyUp:97/65 keyDown:13/13 "
        "keyUp:13/13 mouseDown touchBegin#3* touchEnd#3* keyDown:98/66 keyUp:98/66");
    session.player()->mainDisplayList()->touchListeners = 0;
    session.player()->setInputScriptHooks(nullptr);
    std::remove(path.c_str());
}

// A finger lands only where the screen shows the stage: a tap, press or
// drag beyond its visible area ends the run at its line, naming it, and
// what came before it has happened.
TEST(HostInputTest, APointOutsideTheVisibleStageIsRefusedAtItsLine)
{
    // The stage's size is read from the movie, so the edge cases below follow it if the movie
    // changes.
    int w = 0, h = 0;
    {
        // One session at a time: a session resets what the one before it kept.
        HostSession probe;
        ASSERT_TRUE(probe.open(VH_DEMO_MOVIE, nullptr)) << probe.error();
        w = probe.stageWidth();
        h = probe.stageHeight();
    }
    const std::string W = std::to_string(w), H = std::to_string(h);
    // The stage covers x from 0 to w - 1 and y from 0 to h - 1: the corner at w - 1, h - 1 is
    // accepted, while w or h itself is already outside. The limit holds for view units and for
    // other fingers too. A hover is exempt and may lie off the stage.
    const struct {
        std::string line;
        bool refused;
    } cases[] = {
        { "tap 0 0", false },
        { "tap " + std::to_string(w - 1) + " " + std::to_string(h - 1), false },
        { "tap -1 5", true },
        { "doubletap 5 " + H, true },
        { "down " + W + " 5", true },
        { "move 5 -3", true },
        { "up 5 " + std::to_string(h + 40) + " finger 2", true },
        { "tap -1 5 view", true },
        { "hover -20 -20", false },
    };
    const std::string path = ::testing::TempDir() + "host-input-" + std::to_string(getpid()) + "-outside.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::ofstream(path) << "# a comment\n2 tap 10 10\n\n3 " << c.line << "\n";
        HostSession session;
        ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
        ASSERT_TRUE(session.loadInput(path)) << session.error();
        EventLog events;
        session.player()->setInputScriptHooks(&events);
        // The frames go on to 4 even when frame 3 ends the session, so the checks below also show
        // that the refusal stays in place.
        for (int frame = 1; frame <= 4; ++frame)
            session.runFrame();
        EXPECT_EQ(session.inputRefused(), c.refused);
        EXPECT_EQ(session.ended(), c.refused);
        // Nine characters are the length of mouseDown. The tap of frame 2 comes first in the log,
        // and accepted cases may add more after it.
        EXPECT_EQ(events.log.substr(0, 9), "mouseDown") << "the line before it was played";
        if (c.refused) {
            std::string words[3];
            // Reads the action and the two coordinates as written and leaves out what follows,
            // such as view or finger 2, because the message names the point alone.
            std::istringstream(c.line) >> words[0] >> words[1] >> words[2];
            EXPECT_EQ(session.error(),
                path + ":4: the point " + words[1] + "," + words[2] + " is outside the visible stage");
        }
        session.player()->setInputScriptHooks(nullptr);
    }
    std::remove(path.c_str());
}

// Scripted gestures are fingers that the stage view recognises: they reach
// the player while it is in gesture mode (as it starts), and not in
// touchPoint. A zoom's fingers begin 100 points apart; at 1.5 each has
// travelled 25 points and the zoom begins (a scale of 1.5 over the start),
// at 2 it grows by 1.5 over 1.5, and the end lifts them with no
// two-finger tap; a two-finger tap is its own line.
TEST(HostInputTest, ScriptedGesturesReachThePlayerInGestureMode)
{
    ScriptedInput parsed;
    // After the point come the scale 1, the rotation 0 and the offset 3, -4, so offset[1] is the y
    // half.
    ASSERT_TRUE(parsed.parse("1 gesture pan all 5 6 1 0 3 -4\n")) << parsed.error();
    ASSERT_EQ(parsed.steps().size(), 1u);
    EXPECT_EQ(parsed.steps()[0].offset[1], -4);
    EXPECT_EQ(parsed.steps()[0].gesture, ScriptedInput::GestureKind::Pan);

    const std::string path = ::testing::TempDir() + "host-input-gestures.txt";
    {
        std::ofstream file(path);
        file << "2 gesture zoom begin 160 120\n2 gesture zoom update 160 120 1.5\n2 gesture zoom end 160 120 "
                "2\n"
                "3 gesture twofingertap all 20 20\n"
                "4 gesture pan all 160 120 1 0 40 0\n"
                "5 gesture swipe all 160 120 1 0 -1 0\n";
    }
    // Plays the same file in a fresh session under the given mode and returns the log. The checks
    // inside are EXPECT and not ASSERT, because a failing ASSERT returns without a value and would
    // not compile in a lambda that returns a string.
    const auto run = [&](uint8_t mode) {
        HostSession session;
        EXPECT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
        EXPECT_TRUE(session.loadInput(path)) << session.error();
        EventLog events;
        session.player()->setInputScriptHooks(&events);
        EXPECT_EQ(session.player()->getInputMode(), uint32_t(TouchState::kGesture));
        EXPECT_TRUE(session.player()->setInputMode(mode));
        session.player()->mainDisplayList()->gestureListeners = 1;
        for (int frame = 1; frame <= 6; ++frame)
            session.runFrame();
        // By the end, all fingers the gestures put down must have been lifted; one left behind
        // would still be tracked here.
        EXPECT_EQ(session.stageView()->trackedTouchCount(), 0u);
        session.player()->mainDisplayList()->gestureListeners = 0;
        session.player()->setInputScriptHooks(nullptr);
        return events.log;
    };
    // The digit after the colon is the phase: 2 for a beginning, 1 for an update, 4 for an end,
    // and 8 for the two-finger tap and the swipe, which are reported in a single event. Each of
    // the four gestures opens with the mouseDown of its first finger.
    EXPECT_EQ(run(TouchState::kGesture),
        "mouseDown gestureZoom:2x1.5 gestureZoom:1x1.5 gestureZoom:4x1.0 mouseDown "
        "gestureTwoFingerTap:8x1.0! "
        "mouseDown gesturePan:2x1.0 gesturePan:4x1.0 mouseDown gestureSwipe:8x1.0");
    EXPECT_EQ(run(TouchState::kTouchPoint), "mouseDown mouseDown mouseDown mouseDown")
        << "the fingers are the same; no gesture reaches script";
    std::remove(path.c_str());
}

// What the main view hears, without taking it from the player.
class Witness final : public View::EventListener {
public:
    // The three handlers return what add returns, which is false: the event is not claimed and
    // goes on to the player, so tapRun can check the player's own mouse state as well.
    bool mouseDown(View&, int32_t x, int32_t y) override { return add("down", x, y); }
    bool mouseMove(View&, int32_t x, int32_t y) override { return add("move", x, y); }
    bool mouseUp(View&, int32_t x, int32_t y) override { return add("up", x, y); }
    std::string log;

private:
    bool add(const char* what, int32_t x, int32_t y)
    {
        // The first operand is made a std::string because two C strings cannot be joined with +.
        log += std::string(log.empty() ? "" : " ") + what + "(" + std::to_string(x) + "," + std::to_string(y)
            + ")@" + std::to_string(frame);
        return false;
    }

public:
    // The listener is not told the frame, so the caller must set this before each runFrame. tapRun
    // does it by using the field as its loop variable.
    int frame = 0;
};

// Opens its own session, plays three frames of the script and returns what the main view heard.
// The script must tap at x 160, since the mouse position is checked against that number.
std::string tapRun(const std::string& inputPath)
{
    HostSession session;
    EXPECT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
    EXPECT_TRUE(session.loadInput(inputPath)) << session.error();
    Witness witness;
    session.view().addInputListener(&witness);
    for (witness.frame = 1; witness.frame <= 3; ++witness.frame)
        session.runFrame();
    EXPECT_FALSE(session.player()->mouse().mouseDown) << "the tap was released";
    EXPECT_EQ(session.player()->mouse().mousePosition.x, 160);
    // The witness is destroyed before the session, so it must be taken off the view first.
    session.view().removeInputListener(&witness);
    return witness.log;
}

TEST(HostInputTest, AScriptedTapReachesTheMainViewAtItsFrameEveryRun)
{
    const std::string path = ::testing::TempDir() + "host-input-" + std::to_string(getpid()) + "-tap.txt";
    {
        std::ofstream file(path);
        file << "2 tap 160 120\n";
    }
    const std::string first = tapRun(path);
    // One tap line makes three events, all in frame 2: the pointer moves to the point, goes down
    // and comes up.
    EXPECT_EQ(first, "move(160,120)@2 down(160,120)@2 up(160,120)@2");
    // The second call starts from a new session, so an equal log means that neither the events nor
    // their frames depend on an earlier run.
    EXPECT_EQ(tapRun(path), first);
    std::remove(path.c_str());
}

TEST(ScriptedInputTest, SensorLines)
{
    ScriptedInput input;
    ASSERT_TRUE(input.parse("2 accelerometer 0.5 -0.25 1e0\n3 authorization 4\n4 attitude 0.5 0.5 -0.5 0.5\n"
                            "5 permission photos denied\n"));
    ASSERT_EQ(input.steps().size(), 4u);
    const ScriptedInput::Step& sample = input.steps()[0];
    EXPECT_EQ(sample.action, ScriptedInput::Action::Accelerometer);
    EXPECT_EQ(sample.frame, 2);
    // Exact comparison is fine here: 0.5, -0.25 and 1 have exact binary forms. The last is written
    // 1e0, so exponents are accepted.
    EXPECT_EQ(sample.acceleration[0], 0.5);
    EXPECT_EQ(sample.acceleration[1], -0.25);
    EXPECT_EQ(sample.acceleration[2], 1.0);
    EXPECT_EQ(input.steps()[1].action, ScriptedInput::Action::Authorization);
    // The status number is stored in x.
    EXPECT_EQ(input.steps()[1].x, 4);
    EXPECT_EQ(input.steps()[2].action, ScriptedInput::Action::Attitude);
    // The order is W X Y Z, so index 2 is Y. It is the one negative value in the line, which would
    // expose a shifted order.
    EXPECT_EQ(input.steps()[2].attitude[2], -0.5);
    EXPECT_EQ(input.steps()[3].action, ScriptedInput::Action::Permission);
    EXPECT_EQ(input.steps()[3].text, "photos");
    // The permission's name goes into text and the answer into x, where denied is 0.
    EXPECT_EQ(input.steps()[3].x, 0);
}

TEST(ScriptedInputTest, PickerLines)
{
    ScriptedInput input;
    ASSERT_TRUE(input.parse("2 picker pick 3\n3 picker camera\n4 picker video clips/a.mov\n5 picker cancel\n"
                            "6 picker outside\n"));
    ASSERT_EQ(input.steps().size(), 5u);
    // The answer word is kept in text for each kind; a pick's number goes into x and a video's
    // file into path.
    const char* answers[] = { "pick", "camera", "video", "cancel", "outside" };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(input.steps()[i].action, ScriptedInput::Action::Picker);
        EXPECT_EQ(input.steps()[i].text, answers[i]);
    }
    // The number stays as written. Picks count from 1, since pick 0 is refused in the table of bad
    // lines.
    EXPECT_EQ(input.steps()[0].x, 3);
    EXPECT_EQ(input.steps()[2].path, "clips/a.mov");
}

TEST(ScriptedInputTest, ControllerLines)
{
    using Change = ScriptedInput::ControllerChange;
    ScriptedInput input;
    ASSERT_TRUE(input.parse("2 controller pad connect\n"
                            "3 controller pad press 5 1\n"
                            "3 controller pad press 0 -0.5\n"
                            "4 controller pad disconnect\n"))
        << input.error();
    const auto& steps = input.steps();
    ASSERT_EQ(steps.size(), 4u);
    // Connect and disconnect carry no control or value, so both fields are expected to be 0. A
    // press may have a negative value, as the -0.5 shows.
    const struct {
        Change change;
        int32_t control;
        double value;
    } expected[] = { { Change::Connect, 0, 0 }, { Change::Press, 5, 1 }, { Change::Press, 0, -0.5 },
        { Change::Disconnect, 0, 0 } };
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].action, ScriptedInput::Action::Controller);
        EXPECT_EQ(steps[i].text, "pad");
        EXPECT_EQ(steps[i].controllerChange, expected[i].change) << i;
        EXPECT_EQ(steps[i].control, expected[i].control) << i;
        EXPECT_EQ(steps[i].value, expected[i].value) << i;
    }
}

// The session's player has the device's game-input object; a scripted
// controller is its device from the pass of the frame that connects it
// until the pass of the frame that disconnects it, and its presses reach
// the enabled device's controls at the pass of their frame.
TEST(HostInputTest, ScriptedControllersAreThePlayersDevices)
{
    const std::string path
        = ::testing::TempDir() + "host-input-" + std::to_string(getpid()) + "-controller.txt";
    {
        // The connect line is doubled on purpose, to show that connecting a controller already
        // present changes nothing. The two presses share frame 3, and both must arrive.
        std::ofstream file(path);
        file << "2 controller pad connect\n2 controller pad connect\n3 controller pad press 5 1\n"
                "3 controller pad press 0 1\n4 controller pad disconnect\n";
    }
    HostSession session;
    ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
    ASSERT_TRUE(session.loadInput(path)) << session.error();
    // gameInput() does not return the platform class, so the cast gives access to its device list.
    // It yields null if the object is of another type, and the assertion stops the test before
    // that pointer is used.
    auto* input = dynamic_cast<CTGameInput*>(session.player()->gameInput());
    ASSERT_NE(input, nullptr);
    session.runFrame();
    EXPECT_EQ(input->numDevices(), 0u);
    session.runFrame();
    ASSERT_EQ(input->numDevices(), 1u) << "a second connect of one controller makes no second device";
    // The pointer is used while the controller is connected, and not after the frame that
    // disconnects it.
    CTGameInputDevice* device = input->getDeviceAt(0);
    EXPECT_EQ(device->name(), "pad");
    // Must come before the next runFrame: the presses of frame 3 reach the controls of an enabled
    // device.
    device->setEnabled(true);
    session.runFrame();
    EXPECT_EQ(device->getControlAt(5)->value(), 1);
    EXPECT_EQ(device->getControlAt(0)->value(), 1) << "control 0 is the pause button";
    // Frame 4 plays the disconnect, and the device leaves the list in that same pass.
    session.runFrame();
    EXPECT_EQ(input->numDevices(), 0u);
    std::remove(path.c_str());
}

} // namespace
