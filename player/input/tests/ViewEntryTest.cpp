// player/input/tests/ViewEntryTest.cpp: when the view's entry points take
// input at all and the span of each, its default client, and replacing
// the client.
#include "player/input/MouseState.h"
#include "player/input/VexaKey.h"
#include "player/input/tests/PointerFixture.h"
#include "runtime/gc/TelemetrySpan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Drives the view's entry points directly and checks their return value, the script log and the
// mouse state. A result of false means the player did not take the input.
class ViewEntryTest : public PointerFixture {
protected:
    // Every entry point refuses the input and nothing reaches script.
    void expectEveryEntryRefuses()
    {
        // Call this with an empty log and the button up. The calls form a full click and a double
        // click at 5, 5, inside the tests' sprite, so a refusal can't come from missing the
        // object. The last check makes sure that the refused press left no button state behind.
        EXPECT_FALSE(view().onMouseMove(5, 5, true, false));
        EXPECT_FALSE(view().onMouseDown(5, 5, 1));
        EXPECT_FALSE(view().onMouseUp(5, 5, 1));
        EXPECT_FALSE(view().onDoubleClick(5, 5, 2));
        EXPECT_EQ(events(), "");
        EXPECT_FALSE(mouse().mouseDown);
    }
};

// A client that counts its deletions.
class CountedClient final : public ViewClient {
public:
    // The counter belongs to the test and must outlive the client, since the destructor writes to
    // it.
    explicit CountedClient(int* deletions)
        : ViewClient(96, 64)
        , m_deletions(deletions)
    {
    }
    ~CountedClient() override { ++*m_deletions; }

private:
    int* m_deletions;
};

TEST_F(ViewEntryTest, InputIsDroppedWhilePausedHeldBackOrNotReady)
{
    // Each case is a condition that blocks input, with one function to set it and one to undo it.
    // They are plain function pointers, so the lambdas can't capture and get the player as their
    // argument.
    struct Case {
        const char* name;
        void (*before)(ClockedPlayer*);
        void (*after)(ClockedPlayer*);
    };
    const Case cases[] = {
        { "paused", [](ClockedPlayer* p) { p->pause(); }, [](ClockedPlayer* p) { p->resume(); } },
        { "input suspended", [](ClockedPlayer* p) { p->mouse().inputSuspended = true; },
            [](ClockedPlayer* p) { p->mouse().inputSuspended = false; } },
        { "content not ready", [](ClockedPlayer* p) { p->setMovieReady(false); },
            [](ClockedPlayer* p) { p->setMovieReady(true); } },
    };
    sprite("a", 0, 0, 30);
    draw();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before(clocked());
        expectEveryEntryRefuses();
        // Undone before the next case, so that each condition is tested alone. The log is then
        // cleared because the helper expects an empty one.
        c.after(clocked());
        clearLog();
    }
    // Taken again afterwards.
    EXPECT_TRUE(view().onMouseMove(5, 5, true, false));
}

TEST_F(ViewEntryTest, APlayerShuttingDownTakesNoInput)
{
    sprite("a", 0, 0, 30);
    draw();
    // The sprite is under the pointer and the content is drawn, so the flag alone accounts for the
    // refusals.
    player()->setAbortFlag(true);
    expectEveryEntryRefuses();
}

// Each entry point that takes the input is one telemetry span while it
// runs, the keys' valued by their code; input refused opens none.
TEST_F(ViewEntryTest, EachEntryPointTakingInputIsASpan)
{
    // Collects span names in one string, in the order they are emitted. Times are not compared, so
    // the start value is a constant 0.
    struct Session final : VHgc::TelemetrySession {
        bool isRecording() const override { return true; }
        uint64_t spanStartValue() override { return 0; }
        // The player's own spans (the entry points run others inside).
        void emitSpan(const char* name, uint64_t start, uint64_t) override { emitTextSpan(name, start, ""); }
        void emitTextSpan(const char* name, uint64_t, const char* text) override
        {
            // Keeps the spans whose names begin with ".player." and drops the rest, so work done
            // inside an entry point doesn't disturb the expected string. A span with text gets it
            // after a space: the key 'q' has code 113 and gives ".player.key.down 113;".
            if (std::string(name).starts_with(".player."))
                spans += std::string(name) + (*text ? std::string(" ") + text : std::string()) + ";";
        }
        std::string spans;
    } session;
    sprite("a", 0, 0, 30);
    draw();
    player()->gc()->setTelemetry(&session);
    view().onMouseMove(5, 5, true, false);
    view().onMouseDown(5, 5, 1);
    view().onMouseUp(5, 5, 1);
    const VexaKey key = VexaKey::character('q');
    bool prevented = false;
    view().onKeyDown(key, &prevented);
    view().onKeyPress(key, false, nullptr);
    view().onKeyUp(key);
    // The press while paused is refused. The expected string holds a single ".player.mouse.down",
    // the one from the earlier press.
    clocked()->pause();
    view().onMouseDown(5, 5, 1);
    clocked()->resume();
    // The session is a local of this test. It is detached before it goes out of scope, or the
    // collector would be left with a pointer to a dead object.
    player()->gc()->setTelemetry(nullptr);
    EXPECT_EQ(session.spans,
        ".player.mouse.move;.player.mouse.down;.player.mouse.up;.player.key.down 113;.player.key.press 113;"
        ".player.key.up 113;");
}

TEST_F(ViewEntryTest, AnInputListenerThatConsumesAnEventTakesItFromThePlayer)
{
    // Returning true consumes the event. The entry point then returns false, just as for refused
    // input, and script hears nothing.
    struct Taker final : View::EventListener {
        bool mouseDown(View&, int32_t, int32_t) override { return true; }
        bool mouseMove(View&, int32_t, int32_t) override { return true; }
        bool mouseUp(View&, int32_t, int32_t) override { return true; }
    } taker;
    sprite("a", 0, 0, 30);
    draw();
    view().addInputListener(&taker);
    EXPECT_FALSE(view().onMouseMove(5, 5, true, false));
    EXPECT_FALSE(view().onMouseDown(5, 5, 1));
    EXPECT_EQ(events(), "");
    // Removing the listener gives the player its input back, and it must happen before taker, a
    // local, is destroyed.
    view().removeInputListener(&taker);
    EXPECT_TRUE(view().onMouseMove(5, 5, true, false));
}

TEST_F(ViewEntryTest, TheDefaultClientShowsNothingAndNeverLocksTheMouse)
{
    // Null doesn't leave the view without a client: it falls back to a default one, so client()
    // can still return a reference.
    view().setClient(nullptr);
    ViewClient& client = view().client();
    EXPECT_FALSE(client.isFullScreen());
    EXPECT_FALSE(client.isFullScreenInteractive());
    EXPECT_FALSE(view().showsCursor());
    EXPECT_EQ(view().ensureDisplay(false), 0);
    EXPECT_EQ(view().displayContext(), nullptr);
    // The request is made but the default client doesn't grant it, so the view must not report a
    // lock.
    view().setMouseLock(true);
    EXPECT_FALSE(view().isMouseLocked());
}

TEST_F(ViewEntryTest, AReplacedClientIsDeletedExactlyOnce)
{
    int deletions = 0;
    view().setClient(std::make_unique<CountedClient>(&deletions));
    EXPECT_EQ(deletions, 0);
    // The view owns its client through the unique_ptr, so setting another deletes the counted one
    // here and the count goes from 0 to 1.
    view().setClient(std::make_unique<ViewClient>(kWidth, kHeight));
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(view().clientVector(), nullptr);
    // Another replacement must not reach the counted client again; a second deletion would make
    // the count 2.
    view().setClient(nullptr);
    EXPECT_EQ(deletions, 1);
}

TEST_F(ViewEntryTest, ADoubleTapIsADoubleClickOnTheObjectUnderIt)
{
    sprite("a", 0, 0, 30);
    draw();
    EXPECT_TRUE(view().onDoubleClick(5, 5, 2));
    EXPECT_EQ(events(), "doubleClick@a#2");
    clearLog();
    // A click count of 1 is no double click, so it is refused although the same point was taken
    // with a count of 2.
    EXPECT_FALSE(view().onDoubleClick(5, 5, 1));
    EXPECT_EQ(events(), "");
}

TEST_F(ViewEntryTest, AnUpWithoutItsDownSendsNothing)
{
    sprite("a", 0, 0, 30);
    draw();
    // No press came before, so the release has no button state to match and is refused even over
    // an object.
    EXPECT_FALSE(view().onMouseUp(5, 5, 1));
    EXPECT_EQ(events(), "");
}

// The frame: the "render" event before anything is painted, and nothing at
// all while the player's render-suppression bits are set.
TEST_F(ViewEntryTest, TheFrameRaisesRenderBeforePaintingUnlessSuppressed)
{
    // The binding and the client both append to this string, so it shows the order of the event
    // and the painting as well as whether they happened.
    std::string frames;
    // The binding's other operations are empty; only the render event leaves a trace.
    class RecordingBinding final : public CorePlayer::VMBinding {
    public:
        explicit RecordingBinding(std::string* log)
            : m_log(log)
        {
        }
        void dispatchThrottleEvent(const char*, double) override { }
        void dispatchEnterFrame() override { }
        void executeQueuedActions() override { }
        void setHeld(bool) override { }
        void dispatchRenderEvent(DisplayList*) override { *m_log += "render;"; }

    private:
        std::string* m_log;
    };
    class PaintingClient final : public ViewClient {
    public:
        PaintingClient(int32_t width, int32_t height, std::string* log)
            : ViewClient(width, height)
            , m_log(log)
        {
        }
        void beginPaint() override { *m_log += "paint;"; }

    private:
        std::string* m_log;
    };
    // Both objects are handed over to their owners but keep a pointer to the local string, so they
    // are removed again at the end of the test before the string is gone.
    clocked()->setVMBinding(std::make_unique<RecordingBinding>(&frames));
    view().setClient(std::make_unique<PaintingClient>(kWidth, kHeight, &frames));
    sprite("a", 0, 0, 30);
    view().render();
    EXPECT_EQ(frames, "render;paint;");

    frames.clear();
    // Adds something new to draw while rendering is suppressed. The frame after the suppression
    // ends has to paint it, so the change must not be lost in between.
    sprite("b", 40, 0, 30);
    clocked()->setRenderSuppression(1);
    view().render();
    EXPECT_EQ(frames, "") << "suppressed: no event and no paint";
    clocked()->setRenderSuppression(0);
    view().render();
    EXPECT_EQ(frames, "render;paint;") << "what changed meanwhile is painted then";
    view().setClient(nullptr);
    clocked()->setVMBinding(nullptr);
}

// The three button-down flags: the primary's follows the view's press and
// release; the others are the platform's to set; a reset clears them all.
TEST_F(ViewEntryTest, TheButtonDownFlagsFollowTheirButtons)
{
    sprite("a", 0, 0, 30);
    draw();
    EXPECT_FALSE(mouse().anyButtonDown());
    // The press sets entry 0, the primary button's, and the release clears it. With the other two
    // still false, anyButtonDown() is then false again.
    press(10, 10);
    EXPECT_TRUE(mouse().buttonDownFlags[0]);
    view().onMouseUp(10, 10, 1);
    EXPECT_FALSE(mouse().anyButtonDown());
    // Set by hand, since the view's press and release above touch only the primary's flag. One
    // flag of the three is enough for anyButtonDown().
    mouse().buttonDownFlags[2] = true;
    EXPECT_TRUE(mouse().anyButtonDown()) << "the middle button";
    mouse().reset();
    EXPECT_FALSE(mouse().anyButtonDown());
}

// Full screen through the client, the client's report of it as the
// stage's event, and the device's turns, which content may prevent.
TEST_F(ViewEntryTest, FullScreenAndTheDevicesTurnsReachTheStage)
{
    view().setFullScreen(true, true);
    EXPECT_TRUE(view().isFullScreen());
    EXPECT_TRUE(view().client().isFullScreenInteractive());
    EXPECT_FALSE(view().fullScreenChanging()) << "only for the duration of the call";
    // The stage's event comes from this report, not from setFullScreen(): the log below has one
    // "fullScreen:on" although setFullScreen() was called twice.
    view().onFullScreen(true, false);
    view().setFullScreen(false, false);
    EXPECT_FALSE(view().isFullScreen());

    EXPECT_FALSE(view().onOrientationChanging("default", "rotatedLeft"));
    // Naming the event here makes content prevent it. The event is still sent and logged, but
    // onOrientationChanging() now returns true where it returned false before.
    hooks.prevent.insert("orientationChanging");
    EXPECT_TRUE(view().onOrientationChanging("rotatedLeft", "default"))
        << "the change is kept from happening";
    view().onOrientationChange("default", "rotatedLeft");
    EXPECT_EQ(events(),
        "fullScreen:on orientationChanging:default>rotatedLeft orientationChanging:rotatedLeft>default "
        "orientationChange:default>rotatedLeft");
    hooks.prevent.clear();

    EXPECT_EQ(View::aspectRatioNamed("landscape"), View::kAspectLandscape);
    EXPECT_EQ(View::aspectRatioNamed("portrait"), View::kAspectPortrait);
    EXPECT_EQ(View::aspectRatioNamed("any"), View::kAspectAny);
    // A null name counts as "any", so a caller without a name needs no check of its own.
    EXPECT_EQ(View::aspectRatioNamed(nullptr), View::kAspectAny);
}

// The view's clip bounds the rectangles the list records for presenting,
// once it is set.
TEST_F(ViewEntryTest, TheViewClipBoundsThePresentRectangles)
{
    SRECT clip;
    view().getViewClip(&clip);
    EXPECT_TRUE(clip.isEmpty()) << "no clip until one is set";
    list->resetPresentRects();
    // Rectangles are given as left, right, top, bottom. Without a clip this one is kept whole.
    list->addPresentRect(SRECT { 0, 60, 0, 40 });
    ASSERT_EQ(list->presentCount(), 1);
    EXPECT_EQ(list->presentRect(0), (SRECT { 0, 60, 0, 40 }));
    view().setViewClip(SRECT { 10, 30, 5, 20 });
    // Starts from an empty list again, since the count below is of rectangles added under the
    // clip.
    list->resetPresentRects();
    // Cut to the clip on each side: 0 to 60 becomes 10 to 30 across, and 0 to 40 becomes 5 to 20
    // down. The next one starts at 40, beyond the clip's right side of 30, so nothing of it is
    // left and the count stays 1.
    list->addPresentRect(SRECT { 0, 60, 0, 40 });
    list->addPresentRect(SRECT { 40, 60, 0, 40 }); // wholly outside: not kept
    ASSERT_EQ(list->presentCount(), 1);
    EXPECT_EQ(list->presentRect(0), (SRECT { 10, 30, 5, 20 }));
    // An empty rectangle is how the view reports having no clip, so this puts back the state the
    // test began with.
    view().setViewClip(SRECT {});
    list->resetPresentRects();
}

} // namespace
