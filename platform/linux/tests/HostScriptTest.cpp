// platform/linux/tests/HostScriptTest.cpp: a writer movie's script on the
// host. The movie's first bytecode tag makes the player's VM core; its
// document class (tests/script/HostScript.decl) is constructed, its frame
// scripts run, and scripted input reaches its listeners as the game's
// would: touches as touch and mouse events, keys and text; and the device
// movie's sensors and game controllers.
#include "platform/ios/UserDefaults.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/sensors/LocationManager.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "player/core/VMBinding.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/IMEClient.h"
#include "player/input/View.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "text/classic/RichEdit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// What the document class traces before any input: its constructor, then
// the scripts of its two frames (the second stops the timeline, so no
// frame script follows).
const std::string kStart = "HostMain constructed\n"
                           "inputMode touchPoint\n"
                           "language en\n"
                           "snapshot 5 \u65E5\u672C\u8A9E\u306EA\n"
                           "frame 1\n"
                           "frame 2\n";

class HostScriptTest : public ::testing::Test {
protected:
    HostScriptTest() { tvmplus::installCompiledBlockTable(programBlocks()); }
    ~HostScriptTest() override { tvmplus::installCompiledBlockTable(nullptr); }

    // The script's trace over frames frames of the script movie, with the
    // scripted input when given.
    std::string run(int frames, const std::string& input = "", const char* movie = VH_SCRIPT_MOVIE)
    {
        testing::internal::CaptureStderr();
        {
            HostSession session;
            EXPECT_TRUE(session.open(movie, nullptr)) << session.error();
            if (!input.empty()) {
                const std::string path = "/tmp/vh-host-script-" + std::to_string(getpid()) + ".txt";
                std::ofstream(path) << input;
                EXPECT_TRUE(session.loadInput(path)) << session.error();
                std::remove(path.c_str());
            }
            for (int i = 0; i < frames; ++i)
                session.runFrame();
        }
        return testing::internal::GetCapturedStderr();
    }
};

// A method declared without a body raises the error that names it; the
// caller's code after the call never runs.
TEST_F(HostScriptTest, ABodyNotWrittenRaisesAnErrorNamingIt)
{
    const std::string trace = run(1, "", VH_UNWRITTEN_MOVIE);
    const size_t constructed = trace.find("HostUnwritten constructed");
    ASSERT_NE(constructed, std::string::npos) << trace;
    const size_t error = trace.find("Error #1001", constructed);
    ASSERT_NE(error, std::string::npos) << trace;
    EXPECT_NE(trace.find("notWritten", error), std::string::npos) << trace;
    EXPECT_EQ(trace.find("notWritten returned"), std::string::npos) << trace;
}

// Only content with script makes a core: a timeline-only movie plays
// without one.
TEST_F(HostScriptTest, TheFirstBytecodeTagMakesTheVMCore)
{
    const struct {
        const char* movie;
        bool core;
    } cases[] = { { VH_SCRIPT_MOVIE, true }, { VH_TWO_FRAMES_MOVIE, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        testing::internal::CaptureStderr();
        HostSession session;
        ASSERT_TRUE(session.open(c.movie, nullptr)) << session.error();
        session.runFrame();
        testing::internal::GetCapturedStderr();
        CorePlayer::VMBinding* binding = session.player()->vmBinding();
        EXPECT_EQ(binding && binding->vmCore(), c.core);
    }
}

TEST_F(HostScriptTest, TheDocumentClassIsConstructedAndItsFrameScriptsRun)
{
    EXPECT_EQ(run(4), kStart);
}

// The game's road: a tap is the primary touch point and the mouse; on the
// sprite the movie bound to HostButton it runs the button's listener before
// the stage's. The same trace every run.
TEST_F(HostScriptTest, AScriptedTapRunsTheListenersTheSameWayEveryRun)
{
    const std::string input = "3 tap 130 100\n";
    const std::string first = run(4, input);
    EXPECT_EQ(first,
        kStart
            + "mouseDown 130 100\n"
              "touchBegin 0 true 130 100\n"
              "mouseUp 130 100\n"
              "button click button\n"
              "click 130 100\n"
              "touchEnd 0 true 130 100\n"
              "touchTap 0 true 130 100\n");
    EXPECT_EQ(run(4, input), first);
}

// Two fingers are two touch points, the first primary; only the first is
// the mouse. Each session's fingers are numbered from 0.
TEST_F(HostScriptTest, TwoFingersAreTwoIdsWithOnePrimary)
{
    EXPECT_EQ(run(4,
                  "3 down 50 50 finger 0\n"
                  "3 down 150 50 finger 1\n"
                  "4 up 150 50 finger 1\n"
                  "4 up 50 50 finger 0\n"),
        kStart
            + "mouseDown 50 50\n"
              "touchBegin 0 true 50 50\n"
              "touchBegin 1 false 150 50\n"
              "touchEnd 1 false 150 50\n"
              "touchTap 1 false 150 50\n"
              "mouseUp 50 50\n"
              "click 50 50\n"
              "touchEnd 0 true 50 50\n"
              "touchTap 0 true 50 50\n");
}

// Keys reach the stage with their script codes, and their characters, as
// typed text, reach the focused document class one at a time and bubble
// to the stage.
TEST_F(HostScriptTest, KeysAndTextReachTheStage)
{
    EXPECT_EQ(run(4,
                  "3 key a\n"
                  "3 key ?\n"
                  "3 key enter\n"
                  "4 text h\xC3\xA9\n"),
        kStart
            + "keyDown 65 97\n"
              "textInput a\n"
              "keyUp 65 97\n"
              "keyDown 191 63\n"
              "textInput ?\n"
              "keyUp 191 63\n"
              "keyDown 13 13\n"
              "textInput \r\n"
              "keyUp 13 13\n"
              "textInput h\n"
              "textInput \xC3\xA9\n");
}

// The keys held down are the player's key state: a shifted key is pressed
// within the shift key's down and up, and its events carry shiftKey, as the
// shift key's own down does; control sets ctrlKey and controlKey. Each flag
// is gone once its key is up.
TEST_F(HostScriptTest, HeldKeysAreTheModifierFlagsOfKeyEvents)
{
    EXPECT_EQ(run(4,
                  "3 key shift+a\n"
                  "3 key control\n"
                  "3 key b\n"),
        kStart
            + "keyDown 16 0 shift\n"
              "keyDown 65 97 shift\n"
              "textInput a\n"
              "keyUp 65 97 shift\n"
              "keyUp 16 0\n"
              "keyDown 17 0 ctrl control\n"
              "keyUp 17 0\n"
              "keyDown 66 98\n"
              "textInput b\n"
              "keyUp 66 98\n");
}

// The device movie hears, in order: the scripted sample as "update" (the
// device reports the acceleration's opposite, corrected for the stage's
// "default" orientation, so it is only negated), the scripted attitude as
// the rotation sensor's "update" (roll, pitch and yaw in degrees, the
// quaternion unturned: the device has reported no orientation), the user's answer to the
// location question as "permissionStatus", and a test controller's arrival,
// presses of Button A and removal as "deviceAdded", "change" and
// "deviceRemoved". The same trace every run on a device never asked
// before (the answer outlives a run, as the user's does).
TEST_F(HostScriptTest, ADeviceMovieHearsSensorsAndControllersInOrder)
{
    LocationManager::resetDevice();
    const std::string input = "2 accelerometer 0.5 0.25 1.0\n"
                              "3 attitude 0.5 0.5 0.5 0.5\n"
                              "4 authorization 4\n"
                              "6 controller pad connect\n"
                              "7 controller pad press 5 1\n"
                              "8 controller pad press 5 0\n"
                              "8 controller pad press 7 1\n"
                              "9 controller pad disconnect\n";
    const std::string first = run(10, input, VH_DEVICES_MOVIE);
    EXPECT_EQ(first,
        "DeviceRotation.isSupported true muted false\n"
        "HostDevices constructed\n"
        "update -0.5 -0.25 -1\n"
        "rotation 90 0 90 0.5,0.5,0.5,0.5\n"
        "permissionStatus onlyWhenInUse\n"
        "deviceAdded pad\n"
        "change Button A 1\n"
        "change Button A 0\n"
        "deviceRemoved pad\n");
    LocationManager::resetDevice();
    EXPECT_EQ(run(10, input, VH_DEVICES_MOVIE), first);
    LocationManager::resetDevice();

    // The user's default mutes the rotation sensor, which is still there.
    UserDefaults::standard().setString("VXPIsDeviceRotationMuted", "YES");
    const std::string muted = run(3, "", VH_DEVICES_MOVIE);
    UserDefaults::standard().remove("VXPIsDeviceRotationMuted");
    LocationManager::resetDevice();
    EXPECT_EQ(muted.substr(0, muted.find('\n')), "DeviceRotation.isSupported true muted true");
}

// The pointer over an input field of a writer movie: a tap gives the field
// the focus and a caret, a double tap selects the word under it, and a
// press in the selection dragged away and released leaves a caret where it
// was released (without the platform's text input a drag in a field of
// normal interaction selects nothing). The field's glyphs have no advances
// yet (fonts of the movie are not looked up), so the taps sit at the
// field's left edge, where the first word lies either way.
TEST_F(HostScriptTest, TapsOnAnInputFieldPlaceTheCaretAndSelectAWord)
{
    testing::internal::CaptureStderr();
    HostSession session;
    ASSERT_TRUE(session.open(VH_FIELD_MOVIE, nullptr)) << session.error();
    const std::string path = "/tmp/vh-host-field-" + std::to_string(getpid()) + ".txt";
    std::ofstream(path) << "3 tap 21 30\n"
                           "5 doubletap 21 30\n"
                           "7 down 21 30\n"
                           "7 move 90 30\n"
                           "8 up 90 30\n";
    ASSERT_TRUE(session.loadInput(path)) << session.error();
    std::remove(path.c_str());
    DisplayList* list = session.player()->mainDisplayList();
    const auto field = [&]() -> RichEdit* {
        SObject* focus = list->textFocus();
        return focus ? focus->editText() : nullptr;
    };
    const auto selected = [&] {
        RichEdit* f = field();
        return f->getText(f->selectionBegin, f->selectionEnd, u'\r');
    };
    for (int i = 0; i < 4; ++i)
        session.runFrame();
    ASSERT_NE(field(), nullptr) << "the tap focused the field";
    EXPECT_EQ(field()->getText(0, field()->textLength, u'\r'), u"hello world");
    EXPECT_EQ(selected(), u"") << "a caret";
    for (int i = 0; i < 2; ++i)
        session.runFrame();
    EXPECT_EQ(selected(), u"hello");
    for (int i = 0; i < 3; ++i)
        session.runFrame();
    ASSERT_NE(field(), nullptr) << "the field keeps the focus";
    EXPECT_EQ(selected(), u"") << "a caret again";
    testing::internal::GetCapturedStderr();
}

// The platform keyboard's composition on the focused field: the view keeps
// its text and clauses (one over all of it, one for the part the caret
// selects) while the field shows it as marked text; typed text confirms
// it in its place, and an empty composition drops it unconfirmed.
TEST_F(HostScriptTest, TheKeyboardsCompositionIsMarkedThenConfirmedOrDropped)
{
    testing::internal::CaptureStderr();
    HostSession session;
    ASSERT_TRUE(session.open(VH_FIELD_MOVIE, nullptr)) << session.error();
    const std::string path = "/tmp/vh-host-compose-" + std::to_string(getpid()) + ".txt";
    std::ofstream(path) << "3 tap 21 30\n";
    ASSERT_TRUE(session.loadInput(path)) << session.error();
    std::remove(path.c_str());
    for (int i = 0; i < 4; ++i)
        session.runFrame();
    SObject* focus = session.player()->mainDisplayList()->textFocus();
    ASSERT_NE(focus, nullptr) << "the tap focused the field";
    RichEdit* field = focus->editText();
    const auto text = [&] { return field->getText(0, field->textLength, u'\r'); };
    const std::u16string before = text();
    const size_t caret = size_t(field->selectionEnd);
    View& view = session.view();

    session.composeText("ka", 2, 2);
    EXPECT_TRUE(session.composing());
    EXPECT_EQ(view.imeText(), u"ka");
    ASSERT_EQ(view.imeClauses().size(), 1u);
    EXPECT_EQ(view.imeClauses()[0].end, 2);
    EXPECT_TRUE(view.imeClauses()[0].selected) << "with no part selected, the whole is the caret's";
    session.composeText("kan", 0, 3);
    ASSERT_EQ(view.imeClauses().size(), 2u);
    EXPECT_FALSE(view.imeClauses()[0].selected);
    EXPECT_EQ(view.imeClauses()[1].begin, 0);
    EXPECT_EQ(view.imeClauses()[1].end, 3);
    EXPECT_EQ(text(), std::u16string(before).insert(caret, u"kan")) << "shown as marked text";

    session.typeText("KAN");
    EXPECT_FALSE(session.composing());
    EXPECT_EQ(text(), std::u16string(before).insert(caret, u"KAN"));
    EXPECT_FALSE(view.holdsIMEText()) << "the confirmed composition is let go";
    EXPECT_TRUE(view.imeClauses().empty());

    const std::u16string confirmed = text();
    session.composeText("x", 1, 1);
    session.composeText("", 0, 0);
    EXPECT_FALSE(session.composing());
    EXPECT_EQ(text(), confirmed);
    EXPECT_TRUE(view.imeClauses().empty());
    testing::internal::GetCapturedStderr();
}

// A document class makes a text field of its movie's embedded font: the
// field holds its text, drawn from the embedded font on one line, and is
// the class's one child.
TEST_F(HostScriptTest, ADocumentClassMakesATextFieldOfTheMoviesEmbeddedFont)
{
    EXPECT_EQ(run(2, "", VH_MADE_FIELD_MOVIE), "HostField constructed HI true 1 1\n");
}

// A movie's stub names its block by digest; a program whose installed table
// does not carry that block refuses it as corrupt (VerifyError 1107), and
// the classes it would define are never defined. A session opened without
// the program's table fails so for every script movie.
TEST_F(HostScriptTest, AStubTheProgramDoesNotCarryDefinesNoClass)
{
    const struct {
        const char* movie;
        const char* documentClass;
    } cases[] = { { VH_SCRIPT_MOVIE, "HostMain" }, { VH_MADE_FIELD_MOVIE, "HostField" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        testing::internal::CaptureStderr();
        {
            // The session installs the program's table at start-up; a
            // program that carries none is one whose table is taken away.
            HostSession session;
            tvmplus::installCompiledBlockTable(nullptr);
            session.open(c.movie, nullptr);
            session.runFrame();
        }
        const std::string trace = testing::internal::GetCapturedStderr();
        EXPECT_NE(trace.find("VerifyError: Error #1107"), std::string::npos) << trace;
        EXPECT_NE(
            trace.find(std::string("Variable ") + c.documentClass + " is not defined"), std::string::npos)
            << trace;
        EXPECT_EQ(trace.find("constructed"), std::string::npos) << trace;
    }
}

} // namespace
