// game/screens/tests/OutroScreenTest.cpp: the closing scene: the avatars
// placed frame by frame, the music cue, a replay handing back without a
// parade, and a first showing's parade, skipped, sliding out to the unlock
// screen once.
#include "game/screens/tests/ScreensFixture.h"

#include <cmath>
#include <string>

namespace tvmplus::gametest {

namespace outrotest {

using game::call;
using game::construct;
using game::get;
using game::method;
using game::number;
using game::set;
using game::textAtom;

// The tests step the scene by hand: atFrame runs its checkFrame up to the last frame, then
// updateParade calls carry the parade and the slide-out. The accessors look their objects up anew
// on each call, because the screen drops its clip when the parade starts and the module drops the
// screen at the end.
class OutroScreenTest : public ScreensTest {
protected:
    OutroScreenTest()
        : ScreensTest(GameStart::kOncePerSuite)
    {
    }
    Atom screen() { return get(m_t, module(), "outroScreen"); }
    Atom clip() { return get(m_t, screen(), "clip"); }
    // Goes through screen(), so it works only while the outro is up. A test that looks at the
    // overlay after the removal must keep its own Atom from before.
    Atom overlayChild(const char* name) { return get(m_t, get(m_t, screen(), "overlayClip"), name); }
    Atom sounds() { return get(m_t, module(), "soundManager"); }
    // A new slot (the unlock screen reads its day), with the waiter's look
    // a slot past the hiring day holds.
    void hireWaiter()
    {
        call(m_t, get(m_t, module(), "userData"), "createNewSlot",
            { number(m_t, 1), textAtom(m_t, "Tester"), textAtom(m_t, "zorev") });
        // The unlock screen opens on the day's lineup.
        const Atom customers = construct(m_t, "verodIred.managers.CustomerManager", { module() });
        const Atom lineup = construct(m_t, "Array");
        // A lineup of a single entry keeps the parade short.
        call(m_t, lineup, "push", { number(m_t, 5) });
        set(m_t, customers, "customerLineup", lineup);
        set(m_t, module(), "customerManager", customers);
        // A waiter that already exists is kept; otherwise one is built from the worker's saved
        // data.
        if (atomIsNullOrUndefined(get(m_t, module(), "waiterData")))
            set(m_t, module(), "waiterData",
                construct(m_t, "verodIred.data.WorkerData",
                    { call(m_t, get(m_t, module(), "workerData"), "getDataToSave") }));
    }
    // The scene's script at frame f, as its enter-frame event runs it.
    void atFrame(double f)
    {
        // The clip has to stand on frame f before checkFrame looks at it, and stopping it keeps it
        // from playing on by itself.
        call(m_t, clip(), "gotoAndStop", { number(m_t, f) });
        call(m_t, screen(), "checkFrame", { kNullAtom });
    }
    double total() { return num(clip(), "totalFrames"); }
    void press(Atom button)
    {
        call(m_t, button, "dispatchEvent",
            { construct(m_t, "vexa.events.MouseEvent", { textAtom(m_t, "mouseDown") }) });
    }
    // A two-frame clip whose nextFrame stands for a completion function: its
    // frame tells whether, and how often, it ran.
    Atom completion()
    {
        m_done = construct(m_t, "splash_switch");
        // A new clip would play on by itself, so it is stopped on frame 1; frame 2 then means that
        // the function ran.
        call(m_t, m_done, "gotoAndStop", { number(m_t, 1) });
        return method(m_t, m_done, "nextFrame");
    }
    Atom m_done = kNullAtom;
};

TEST_F(OutroScreenTest, TheAvatarsArePlacedAtTheirFramesAndTheGrillMusicStartsAt480)
{
    // The track names checked below need the sound manager ready, so the test first waits for it.
    EXPECT_GT(runUntil([&] { return get(m_t, sounds(), "isInitialized") == kTrueAtom; }, 30), 0);
    EXPECT_EQ(inMovie([&] {
        // Muting leaves playingWhichTrack in step with the scene, so the cues can be checked by
        // name.
        call(m_t, sounds(), "muteMusic");
        hireWaiter();
        call(m_t, module(), "showOutroScreen");
        // A failed ASSERT returns from this lambda only; the log count after inMovie is still
        // checked.
        ASSERT_FALSE(atomIsNullOrUndefined(screen()));
        EXPECT_EQ(total(), 600);
        EXPECT_EQ(txt(sounds(), "playingWhichTrack"), "build");
        const struct {
            double frame;
            const char* avatar;
            const char* panel;
            const char* holder;
            double x;
        } rows[] = {
            { 106, "workerFlipped", "frame1", "holder", 281.05 },
            { 106, "server", "frame1", "serverholder", 189 },
            { 210, "workerTurned", "frame2", "holder", 10 },
            { 300, "workerFlipped", "frame3", "holder", 278 },
            { 480, "workerFlipped", "frame5", "holder", 310.05 },
            { 570, "workerFlipped", "frame6", "holder", 459.05 },
        };
        // All three models start hidden, so a visible one in the rows below was shown by its
        // frame.
        for (const char* name : { "workerFlipped", "workerTurned", "server" })
            EXPECT_EQ(get(m_t, get(m_t, get(m_t, screen(), name), "clip"), "visible"), kFalseAtom) << name;
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << row.frame << " " << row.avatar);
            // Runs before atFrame moves the clip, so it sees the track as frame 300 left it.
            if (row.frame == 480) {
                EXPECT_EQ(txt(sounds(), "playingWhichTrack"), "build");
            }
            atFrame(row.frame);
            const Atom model = get(m_t, get(m_t, screen(), row.avatar), "clip");
            // The same workerFlipped model moves from panel to panel (frame1, frame3, frame5,
            // frame6). A display object has one parent, so this also shows that it left the panel
            // before.
            EXPECT_EQ(get(m_t, model, "parent"), get(m_t, get(m_t, clip(), row.panel), row.holder));
            EXPECT_EQ(get(m_t, model, "visible"), kTrueAtom);
            EXPECT_NEAR(num(model, "x"), row.x, 0.05);
        }
        EXPECT_EQ(txt(sounds(), "playingWhichTrack"), "grill");
        EXPECT_EQ(get(m_t, overlayChild("skip_btn"), "visible"), kTrueAtom);
        // Frame 590 of 600: the skip button, still there at 570, is gone shortly before the end.
        atFrame(total() - 10);
        EXPECT_EQ(get(m_t, overlayChild("skip_btn"), "visible"), kFalseAtom);
        // The suite shares one started game, so the screen is taken down before the next test
        // shows its own.
        call(m_t, module(), "removeOutroScreen");
    }),
        "");
    EXPECT_EQ(countLogged("Error posing the outro worker"), 0);
}

TEST_F(OutroScreenTest, AReplayEndsWithoutParadeOrUnlockScreenAndCallsItsCompletion)
{
    EXPECT_GT(runUntil([&] { return get(m_t, sounds(), "isInitialized") == kTrueAtom; }, 30), 0);
    EXPECT_EQ(inMovie([&] {
        call(m_t, sounds(), "muteMusic");
        hireWaiter();
        // The first argument makes this a replay and the second is called at its end; a first
        // showing passes neither.
        call(m_t, module(), "showOutroScreen", { kTrueAtom, completion() });
        const Atom overlay = get(m_t, screen(), "overlayClip");
        // This one checkFrame call on the last frame does the whole ending: the completion runs
        // and the screen is removed, with no updateParade.
        atFrame(total());
        EXPECT_EQ(num(m_done, "currentFrame"), 2);
        EXPECT_TRUE(atomIsNullOrUndefined(screen()));
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, overlay, "parent")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, module(), "unlockScreen")));
        EXPECT_EQ(txt(sounds(), "playingWhichTrack"), "none");
    }),
        "");
    EXPECT_EQ(countLogged("Outro done, replay version, REMOVE IT."), 1);
    EXPECT_EQ(countLogged("Parade:"), 0);
    EXPECT_EQ(countLogged("OUTRO PARADE FINISHED"), 0);
}

TEST_F(OutroScreenTest, ASkipDuringTheParadeSlidesOutHalvingAndOpensTheUnlockScreenOnce)
{
    EXPECT_EQ(inMovie([&] {
        hireWaiter();
        call(m_t, module(), "showOutroScreen");
        const Atom overlay = get(m_t, screen(), "overlayClip");
        const Atom holder = get(m_t, overlay, "holder");
        atFrame(total());
        const Atom parade = get(m_t, screen(), "parade");
        ASSERT_FALSE(atomIsNullOrUndefined(parade));
        // With the clip gone atFrame has nothing to move, so updateParade drives the scene from
        // here.
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, screen(), "clip")));
        EXPECT_EQ(get(m_t, screen(), "isShowingParade"), kTrueAtom);
        EXPECT_EQ(get(m_t, overlayChild("skip_btn"), "visible"), kTrueAtom);
        // The lineup walks a few frames before the skip.
        for (int i = 0; i < 5; ++i)
            call(m_t, screen(), "updateParade", { kNullAtom });
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, module(), "unlockScreen")));
        press(overlayChild("skip_btn"));
        EXPECT_EQ(get(m_t, overlayChild("skip_btn"), "visible"), kFalseAtom);
        EXPECT_EQ(get(m_t, screen(), "isAnimatingOut"), kTrueAtom);
        EXPECT_FALSE(atomIsNullOrUndefined(get(m_t, holder, "scrollRect")));
        const double left = num(module(), "OFFSCREEN_LEFT");
        // One full screen width to the left of where the holder starts.
        const double target = left - num(module(), "maxScreenWidth");
        EXPECT_EQ(num(screen(), "targetX"), target);
        double x = num(holder, "x");
        EXPECT_EQ(x, left);
        int frames = 0;
        while (!atomIsNullOrUndefined(screen()) && frames < 30) {
            // Measured before the step, from the position read back after the last one, so
            // rounding in the stored x does not add up over the frames.
            const double d = target - x;
            call(m_t, screen(), "updateParade", { kNullAtom });
            ++frames;
            if (!atomIsNullOrUndefined(screen())) {
                // A step moves the holder only while more than 1 is left; at 1 or less it removes
                // the screen instead.
                EXPECT_GT(std::fabs(d), 1) << frames;
                EXPECT_NEAR(num(holder, "x"), x + d * 0.5, 0.05) << frames;
                x = num(holder, "x");
            } else {
                EXPECT_LE(std::fabs(d), 1) << frames;
            }
        }
        // After k halvings width / 2^k is left. For a width of 568, 9 leave 1.11 and 10 leave
        // 0.55, so ceil(log2 568) = 10 moves and one more frame for the removal make 11.
        EXPECT_EQ(frames, int(std::ceil(std::log2(num(module(), "maxScreenWidth")))) + 1);
        EXPECT_FALSE(atomIsNullOrUndefined(get(m_t, module(), "unlockScreen")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, overlay, "parent")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, parade, "clip")));
    }),
        "");
    EXPECT_EQ(countLogged("Animating Out, parade is offscreen, REMOVE OUTRO."), 1);
    EXPECT_EQ(countLogged("OUTRO PARADE FINISHED"), 1);
    // The skip ends the parade before its lineup is through, so the lineup's own finish is never
    // logged.
    EXPECT_EQ(countLogged("Parade: Finished with parade lineup."), 0);
}

TEST_F(OutroScreenTest, AParadeThatPassesFinishesTheOutroOnceEvenWhenSkippedLate)
{
    EXPECT_EQ(inMovie([&] {
        hireWaiter();
        call(m_t, module(), "showOutroScreen");
        atFrame(total());
        int frames = 0;
        // The limit ends the loop if the parade never finishes; the isAnimatingOut check below
        // then reports it.
        while (get(m_t, screen(), "didFinishParade") != kTrueAtom && frames < 1000) {
            call(m_t, screen(), "updateParade", { kNullAtom });
            ++frames;
        }
        EXPECT_GT(frames, 100);
        EXPECT_EQ(get(m_t, screen(), "isAnimatingOut"), kTrueAtom);
        // The finish is guarded: a late one only logs.
        call(m_t, screen(), "paradeFinished");
        EXPECT_EQ(get(m_t, overlayChild("skip_btn"), "visible"), kFalseAtom);
        // frames counts on from the walk, so the slide-out has at least 100 frames left under this
        // limit.
        while (!atomIsNullOrUndefined(screen()) && frames < 1100) {
            call(m_t, screen(), "updateParade", { kNullAtom });
            ++frames;
        }
        EXPECT_TRUE(atomIsNullOrUndefined(screen()));
    }),
        "");
    EXPECT_EQ(countLogged("Parade: Finished with parade lineup."), 1);
    EXPECT_EQ(countLogged("Parade: Run outro complete function."), 1);
    // Once from the parade itself and once from the call by hand; the single removal below shows
    // that the second changed nothing.
    EXPECT_EQ(countLogged("OUTRO PARADE FINISHED"), 2);
    EXPECT_EQ(countLogged("Animating Out, parade is offscreen, REMOVE OUTRO."), 1);
}

} // namespace outrotest

} // namespace tvmplus::gametest
