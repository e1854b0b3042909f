// player/display/natives/tests/StageTest.cpp: the Stage the player makes
// for its main display list: its settings, the owner check, the members it
// refuses, and the stage events.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gen/platform/PlatformBlock.h"
#include "platform/ios/PlatformView.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerVMBinding.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/natives/StageObject.h"
#include "player/events/tests/EventsFixture.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "player/movie/ScriptPlayer.h"
#include "render/software/surfaces/DisplayContext.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

// The view stands in for the platform's window. A test changes the size field and then calls
// View::resize on the list, since nothing here announces a change by itself; bounds() just returns
// whatever the field holds at that moment.
class TestView final : public PlatformView {
public:
    Bounds bounds() const override { return size; }
    Bounds size { 0, 0, 800, 600 };
};

// Services that record what the Stage forwards.
class RecordingServices final : public StagePlatformServices {
public:
    // The recorded values are statics inside functions because the Stage gets its services through
    // a factory that receives only the DisplayList, so a test sets and reads them through the
    // class. They outlive each Stage and each test, so a test that changes one has to clear or
    // restore it.
    static std::string& orientationAsked()
    {
        static std::string value;
        return value;
    }
    // This has the shape registerStagePlatformServices takes: a plain function returning an owned
    // object. The list is ignored, so every Stage made while it is registered gets services that
    // share the same static answers.
    static std::unique_ptr<StagePlatformServices> make(DisplayList*)
    {
        return std::make_unique<RecordingServices>();
    }
    int32_t displayState() const override { return 0; }
    // What the platform answers a request to leave the normal state.
    static int32_t& refusal()
    {
        // A test writes another id through the returned reference and puts 2152 back afterwards,
        // because the value carries over to the next test in the same process.
        static int32_t value = 2152;
        return value;
    }
    // State 0 is granted with 0, and any other state gets the refusal id. The id is returned and
    // not thrown; turning it into a script exception is the Stage's part, which
    // ARefusedDisplayStateRaisesItsOwnErrorClass checks.
    int32_t setDisplayState(int32_t state) override { return state == 0 ? 0 : refusal(); }
    // Whether the platform's window is closed.
    static bool& closed()
    {
        // While this is true the refusal comes before the state's name is looked at, so it must go
        // back to false or later calls to setDisplayState would be refused as well.
        static bool value = false;
        return value;
    }
    bool windowClosed() const override { return closed(); }
    bool wmodeGPU() const override { return false; }
    bool hasNativeWindow() const override { return false; }
    const char* orientation() const override { return "default"; }
    const char* deviceOrientation() const override { return "default"; }
    void setOrientation(const char* orientation) override { orientationAsked() = orientation; }
    void setAspectRatio(const char*) override { }
    bool autoOrients() const override { return false; }
    void setAutoOrients(bool) override { }
    bool supportsOrientationChange() const override { return true; }
    // What the platform offers content to turn to (null: nothing).
    static const char* const*& offered()
    {
        // The list ends with a null entry. A null pointer and a list holding just the terminator
        // are different answers: the first reads as null in script, the second as an empty vector.
        static const char* const* value = nullptr;
        return value;
    }
    const char* const* supportedOrientations() const override { return offered(); }
};

class StageTest : public EventsFixture {
protected:
    // The order matters here: the core and the toplevel come from the base fixture and exist
    // already, the list is fetched before it is given the view, and the owner's URL is set on the
    // same security context the root movie has just received. That shared context is what makes
    // the toplevel's code the owner of the Stage.
    StageTest()
    {
        // The cast gives null if the core's stage is of another class.
        // ThePlayerMakesTheStageOnTheListsTop asserts that it is not, while the other tests use
        // the pointer without asking.
        stage = dynamic_cast<StageObject*>(core()->stage());
        list = player()->mainDisplayList();
        list->setPlatformView(&view);
        // The root movie belongs to the toplevel's content.
        player()->rootMovie()->setSecurityContext(toplevel->codeContext()->securityContext());
        ownerUrl = "http://owner.example/movie.qmv";
        toplevel->codeContext()->securityContext()->setUrl(ownerUrl);
    }
    // This body runs before the fixture's members and its base are destroyed, so the list lets go
    // of the view while the view still exists, and a PlayerVMBinding set by a test goes while the
    // core it was built on is still there. Tests that install a binding rely on this and do not
    // remove it themselves.
    ~StageTest() override
    {
        list->setPlatformView(nullptr);
        player()->rootMovie()->setSecurityContext(nullptr);
        player()->setVMBinding(nullptr);
    }

    // Returns the id of the script exception that work raises, or 0 if it raises none. lastMessage
    // is written only when something is caught, so after a 0 it still holds the text of an earlier
    // error. Exceptions of other types pass through to the test.
    int32_t raised(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const ScriptException& e) {
            // The message without its "Error #id: " head.
            lastMessage = messageOf(e);
            // Only the first \": \" counts, so colons later in the message survive. For \"Error
            // #2008: Parameter scaleMode ...\" head is 11 and 13 characters go, leaving
            // \"Parameter scaleMode ...\". Without the prefix test, a message such as \"Security
            // sandbox violation: caller ...\" that came without the head would lose its own
            // beginning.
            const size_t head = lastMessage.find(": ");
            if (lastMessage.rfind("Error #", 0) == 0 && head != std::string::npos)
                lastMessage.erase(0, head + 2);
            return errorIdOf(e);
        }
        return 0;
    }
    // The toplevel of content from another domain, which may not reach the
    // root movie.
    PlayerToplevel* stranger()
    {
        // Built on first use and then reused, so every call in a test acts as the same stranger,
        // and tests that need none do not pay for a second toplevel.
        if (!m_stranger) {
            // The address of m_otherDomain serves as the domain's identity; its value is not read
            // here. As a member, it lives as long as the fixture that holds the stranger.
            auto* context = SecurityContext::create(core()->gc(), &m_otherDomain, 10);
            keep(context);
            context->setUrl("http://stranger.example/x.qmv");
            m_stranger = core()->newToplevel(context, 100);
            keep(m_stranger);
        }
        return m_stranger;
    }
    // Runs work as code of the stranger's content.
    int32_t raisedAsStranger(const std::function<void()>& work)
    {
        // The guard puts the stranger's code context on top while work runs, which is how the
        // Stage comes to see a foreign caller. raised catches the script exception inside the
        // guard's scope, so the frame is removed normally before the id is returned.
        CodeContextFrameGuard frame(core(), stranger()->codeContext());
        return raised(work);
    }
    ContainerObject* sprite()
    {
        ClassClosure* type = platformClass(platformlib::classes::Sprite);
        // Slot 0 carries the receiver, here the class itself, and is not counted: the call passes
        // argc 0 with an array of one.
        Atom argv[1] = { type->toAtom() };
        return hold(dynamic_cast<ContainerObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    // Slot 0 of argv is the class and the arguments follow from slot 1, so at most seven fit. Five
    // arguments for a FullScreenEvent fill slots 1 to 5 and give an argc of 5. The result is cast
    // without a check, so classNumber has to name an event class.
    EventObject* event(int32_t classNumber, std::initializer_list<Atom> args)
    {
        ClassClosure* type = platformClass(classNumber);
        Atom argv[8] = { type->toAtom() };
        int32_t argc = 0;
        for (Atom a : args)
            argv[++argc] = a;
        return hold(static_cast<EventObject*>(atomPointer<ScriptObject>(type->construct(argc, argv))));
    }
    // Goes through the method's dispatch id, so the event's own override of toString answers and
    // not the base class's text.
    std::string textOfEvent(EventObject* e)
    {
        return text(callByDispatchId(toplevel, e, platformlib::EventDispatch::toString));
    }
    // Reads by name the way script does, which also covers properties that the tests have no C++
    // getter for, such as those of the event classes.
    Atom prop(ScriptObject* object, const char* name)
    {
        return toplevel->getPublicProperty(object->toAtom(), str(name));
    }

    StageObject* stage = nullptr;
    DisplayList* list = nullptr;
    TestView view;
    const char* ownerUrl = nullptr;
    std::string lastMessage;

private:
    // Only the address matters, as the domain that sets the stranger's security context apart.
    int m_otherDomain = 0;
    PlayerToplevel* m_stranger = nullptr;
};

// The node and the script object must point at each other, and both must belong to the player's
// main list. Script code cannot make a second Stage: constructing the class raises 2012.
TEST_F(StageTest, ThePlayerMakesTheStageOnTheListsTop)
{
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->node(), list->top());
    EXPECT_EQ(list->top()->scriptObject(), stage);
    EXPECT_EQ(stage->displayList(), list);
    ClassClosure* type = platformClass(platformlib::classes::Stage);
    Atom argv[1] = { type->toAtom() };
    EXPECT_EQ(raised([&] { type->construct(0, argv); }), 2012);
    EXPECT_EQ(lastMessage, "Stage class cannot be instantiated.");
}

// The rates the frame-rate metric of a recording telemetry session hears.
struct FrameRateMetric final : VHgc::TelemetrySession {
    bool isRecording() const override { return true; }
    uint64_t spanStartValue() override { return 0; }
    void emitSpan(const char*, uint64_t, uint64_t) override { }
    // Other metrics may be reported to the same session, so everything but the frame rate is
    // dropped and the comparison of rates stays exact.
    void emitValue(const char* name, double value) override
    {
        if (std::string(name) == ".tx.framerate")
            rates.push_back(value);
    }
    std::vector<double> rates;
};

TEST_F(StageTest, SettingsAreClampedMappedOrRefused)
{
    FrameRateMetric metric;
    // The session is a local object, so it has to be detached again before the test returns;
    // otherwise the collector would keep a pointer to a dead object.
    core()->gc()->setTelemetry(&metric);
    stage->setFrameRate(0);
    EXPECT_DOUBLE_EQ(stage->getFrameRate(), 0.01);
    stage->setFrameRate(5000);
    EXPECT_EQ(stage->getFrameRate(), 1000);
    stage->setFrameRate(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(stage->getFrameRate(), 1000) << "a rate that is no number changes nothing";
    // At 1000 frames a second the interval is 1000 / 1000 = 1 millisecond. The movie therefore
    // follows the clamped rate, not the 5000 that was asked for, and the NaN has not disturbed it
    // either.
    EXPECT_EQ(player()->rootMovie()->frameInterval(), 1);
    core()->gc()->setTelemetry(nullptr);
    // Three calls give two values: 0 is reported as 0.01 and 5000 as 1000, after clamping, and the
    // NaN reports nothing.
    EXPECT_EQ(metric.rates, (std::vector<double> { 0.01, 1000 })) << "the rates stored, as stored";

    // The letters are taken in any case and any order and come back as capitals in the fixed order
    // T, B, L, R. So \"rL\" reads \"LR\" and \"tlbr\" reads \"TBLR\", while letters without a
    // meaning are dropped and \"XYZ\" leaves an empty string.
    const struct {
        const char* set;
        const char* reads;
    } aligns[] = { { "bt", "TB" }, { "XYZ", "" }, { "rL", "LR" }, { "tlbr", "TBLR" } };
    for (const auto& c : aligns) {
        stage->setAlign(str(c.set));
        EXPECT_EQ(textOf(stage->getAlign()), c.reads) << c.set;
    }

    // Scale modes are matched by exact case and an unknown one raises 2008. Quality, tested below,
    // is the opposite: case does not matter, the reading is in capitals, and an unknown name is
    // ignored without an error.
    EXPECT_EQ(raised([&] { stage->setScaleMode(str("NOSCALE")); }), 2008);
    EXPECT_EQ(lastMessage, "Parameter scaleMode must be one of the accepted values.");
    stage->setScaleMode(str("exactFit"));
    EXPECT_EQ(textOf(stage->getScaleMode()), "exactFit");
    EXPECT_EQ(raised([&] { stage->setQuality(str("best")); }), 0);
    EXPECT_EQ(textOf(stage->getQuality()), "BEST");
    stage->setQuality(str("8x8linear"));
    // The setter's name and the getter's can differ: \"8x8linear\" is accepted but reads back as
    // \"8X8\".
    EXPECT_EQ(textOf(stage->getQuality()), "8X8");
    stage->setQuality(str("nonsense"));
    EXPECT_EQ(textOf(stage->getQuality()), "8X8") << "an unknown quality changes nothing";

    // A null name and an unknown name are told apart, 2007 against 2008. \"fullScreen\" is a known
    // name, so it gets past both checks and is refused with 2152 because this stage has no
    // platform services, whereas \"normal\" succeeds even then. Setting mouseLock raises even for
    // false.
    const struct {
        const char* what;
        std::function<void()> call;
        int32_t id;
    } refusals[] = {
        { "null scaleMode", [&] { stage->setScaleMode(nullptr); }, 2007 },
        { "null align", [&] { stage->setAlign(nullptr); }, 2007 },
        { "null quality", [&] { stage->setQuality(nullptr); }, 2007 },
        { "null displayState", [&] { stage->setDisplayState(nullptr); }, 2007 },
        { "unknown displayState", [&] { stage->setDisplayState(str("FullScreen")); }, 2008 },
        { "mouseLock", [&] { stage->setMouseLock(false); }, 3708 },
        { "full screen without a platform", [&] { stage->setDisplayState(str("fullScreen")); }, 2152 },
        { "normal", [&] { stage->setDisplayState(str("normal")); }, 0 },
    };
    for (const auto& c : refusals)
        EXPECT_EQ(raised(c.call), c.id) << c.what;

    EXPECT_EQ(textOf(stage->getColorCorrectionSupport()), "notSupported");
    EXPECT_EQ(stage->getColorCorrection(), nullptr);
    stage->setColor(0x123456);
    // The top byte reads as opaque though the value set had none: 0x123456 comes back as
    // 0xFF123456.
    EXPECT_EQ(stage->getColor(), 0xFF123456u);
    EXPECT_EQ(textOf(stage->getDisplayState()), "normal");
    // Whether full screen is allowed is the player's option, entering it the platform's.
    EXPECT_TRUE(stage->getAllowsFullScreen());
    EXPECT_TRUE(stage->getAllowsFullScreenInteractive());
}

TEST_F(StageTest, ANewFrameRateLaysTheFrameGridFromNow)
{
    // A game stands at 0.01 frames a second while the application is away;
    // raised again, its next frame is due now, not 100 seconds on.
    stage->setFrameRate(0);
    // The clock may move while the rate is being set, so the due time is checked against a reading
    // from before and one from after, not against a single value. At 0.01 frames a second the
    // interval is 100000 milliseconds, and a due time still based on it would fall far beyond the
    // upper bound.
    const int32_t before = player()->clock();
    stage->setFrameRate(30);
    EXPECT_GE(player()->frameDueTime(), double(before));
    EXPECT_LE(player()->frameDueTime(), double(player()->clock()));
    EXPECT_DOUBLE_EQ(player()->rootMovie()->frameInterval(), 1000.0 / 30);
}

TEST_F(StageTest, TheSizeIsTheMoviesUnlessTheStageDoesNotScale)
{
    player()->rootMovie()->setStageSize(550, 400);
    player()->setVMBinding(std::make_unique<PlayerVMBinding>(core()));
    TestListener* onResize = logging("resize");
    stage->addEventListener(str("resize"), onResize, false, 0, false);

    stage->setScaleMode(str("showAll"));
    // The first width equals the view's initial one and the second is a real change. Neither shows
    // in stageWidth, because a mode that scales reports the movie's 550 by 400.
    for (double width : { 800.0, 1024.0 }) {
        view.size.width = width;
        View::resize(*list, View::kScheduleRedraw);
        EXPECT_EQ(stage->getStageWidth(), 550);
        EXPECT_EQ(stage->getStageHeight(), 400);
    }
    EXPECT_EQ(log, "") << "the movie's size is no resize";

    // No View::resize follows here: the change of mode alone moves the reported size from 550 by
    // 400 to the view's 1024 by 600, and that sends the single resize event.
    stage->setScaleMode(str("noScale"));
    EXPECT_EQ(stage->getStageWidth(), 1024);
    EXPECT_EQ(stage->getStageHeight(), 600);
    EXPECT_EQ(log, "resize;");
    // Zero and negative widths are ignored without an exception, which would otherwise escape here
    // and fail the test.
    stage->setStageWidth(0);
    stage->setStageWidth(-5);
    EXPECT_EQ(stage->getStageWidth(), 1024);
    EXPECT_EQ(log, "resize;") << "an unchanged size sends nothing";
}

TEST_F(StageTest, StrangersMeetTheOwnerCheck)
{
    ContainerObject* child = sprite();
    stage->addChild(child);
    // Each entry is run twice, first as the stranger and then as the owner, so the calls that
    // succeed really change the stage: it ends up in noScale with one more child. The later checks
    // therefore look up the index of the child they need and do not assume it.
    const struct {
        const char* what;
        std::function<void()> call;
    } checked[] = {
        { "stageWidth", [&] { stage->getStageWidth(); } },
        { "scaleMode", [&] { stage->setScaleMode(str("noScale")); } },
        { "align", [&] { stage->getAlign(); } },
        { "quality", [&] { stage->setQuality(str("low")); } },
        { "frameRate", [&] { stage->setFrameRate(30); } },
        { "displayState", [&] { stage->getDisplayState(); } },
        { "addChild", [&] { stage->addChild(sprite()); } },
        { "numChildren", [&] { stage->getNumChildren(); } },
        { "width", [&] { stage->getWidth(); } },
        { "mouseChildren", [&] { stage->setMouseChildren(false); } },
        { "tabChildren", [&] { stage->getTabChildren(); } },
        { "addEventListener", [&] { stage->addEventListener(str("x"), logging("x"), false, 0, false); } },
        { "willTrigger", [&] { stage->willTrigger(str("x")); } },
        { "requireOwnerPermissions", [&] { stage->requireOwnerPermissions(); } },
    };
    for (const auto& c : checked) {
        EXPECT_EQ(raisedAsStranger(c.call), 2070) << c.what;
        EXPECT_EQ(raised(c.call), 0) << c.what << " by the owner";
    }
    // The loop leaves behind the message of its last entry, so one refused call is repeated to
    // have the text of a known call.
    EXPECT_EQ(raisedAsStranger([&] { stage->getStageWidth(); }), 2070);
    EXPECT_EQ(lastMessage,
        "Security sandbox violation: caller http://stranger.example/x.qmv cannot access Stage owned by "
        "http://owner.example/movie.qmv.");
    // Reading the frame rate and the colour needs no check.
    EXPECT_EQ(raisedAsStranger([&] { stage->getFrameRate(); }), 0);
    EXPECT_EQ(raisedAsStranger([&] { stage->getColor(); }), 0);

    // A child of the owner's content cannot be taken off by a stranger.
    ContainerObject* owned = nullptr;
    {
        // The child is made and added under the owner's code context, because the checks below
        // turn on whose content the child belongs to. Unlike the members in the table,
        // removeChildAt and swapChildrenAt raise 2047, naming the two URLs, and not 2070.
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        owned = sprite();
        stage->addChild(owned);
    }
    const int32_t index = stage->getChildIndex(owned);
    EXPECT_EQ(raisedAsStranger([&] { stage->removeChildAt(index); }), 2047);
    EXPECT_EQ(lastMessage,
        "Security sandbox violation: Stage.removeChildAt: http://stranger.example/x.qmv cannot access "
        "http://owner.example/movie.qmv.");
    EXPECT_EQ(raisedAsStranger([&] { stage->swapChildrenAt(0, index); }), 2047);
    EXPECT_EQ(stage->getChildIndex(owned), index);
    // An index with no child is settled before ownership: swapChildrenAt does nothing and
    // removeChildAt raises 2006, even for the stranger.
    EXPECT_EQ(raisedAsStranger([&] { stage->swapChildrenAt(0, 99); }), 0) << "no child: nothing";
    EXPECT_EQ(raisedAsStranger([&] { stage->removeChildAt(99); }), 2006);
    // The owner's content takes it off.
    CodeContextFrameGuard asOwner(core(), toplevel->codeContext());
    EXPECT_EQ(raised([&] { stage->removeChildAt(index); }), 0);
    // The owned child was added last, so with it gone the number of children equals its old index.
    EXPECT_EQ(stage->getNumChildren(), index);
}

TEST_F(StageTest, InvalidateSendsRenderToListenersOnTheStage)
{
    ContainerObject* onStage = sprite();
    ContainerObject* offStage = sprite();
    stage->addChild(onStage);
    SecurityContext* owner = toplevel->codeContext()->securityContext();
    DisplayListEvents& events = list->events();
    // render and renderContexts are parallel lists: the entry at one position in the second is the
    // context for the object at that position in the first. They are always filled and cleared
    // together here.
    for (ContainerObject* object : { onStage, offStage }) {
        events.render.add(object->toAtom());
        events.renderContexts.add(owner);
    }
    TestListener* heard = listener([this](EventObject* e) { log += textOf(e->getType()) + ";"; });
    hold(heard);
    onStage->addEventListener(str("render"), heard, false, 0, false);
    offStage->addEventListener(str("render"), heard, false, 0, false);

    core()->dispatchRenderEvent(&events);
    EXPECT_EQ(log, "") << "nothing asked for a render";
    {
        // invalidate records the context of the calling code, so a frame is needed for the request
        // to carry the owner's context, which the next check compares.
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        stage->invalidate();
    }
    ASSERT_EQ(events.renderRequests.length(), 1u);
    EXPECT_EQ(events.renderRequests.get(0), owner);
    // Both objects are registered with the same context, so only being on the stage separates
    // them. The dispatch also uses up the request, so a further one would need another invalidate.
    core()->dispatchRenderEvent(&events);
    EXPECT_EQ(log, "render;") << "only the listener on the stage hears it";
    EXPECT_TRUE(events.renderRequests.isEmpty());
    events.render.clear();
    events.renderContexts.clear();
}

TEST_F(StageTest, TheStageRefusesWhatAStageCannotHave)
{
    // Several entries set the value a stage already has, such as x 0, alpha 1 or visible true.
    // They raise 2071 all the same, so the refusal does not depend on whether anything would
    // change.
    const struct {
        const char* what;
        std::function<void()> call;
    } refused[] = {
        { "x unchanged", [&] { stage->setX(0); } },
        { "y", [&] { stage->setY(1); } },
        { "scaleX", [&] { stage->setScaleX(1); } },
        { "scaleY", [&] { stage->setScaleY(1); } },
        { "rotation", [&] { stage->setRotation(0); } },
        { "alpha", [&] { stage->setAlpha(1); } },
        { "width", [&] { stage->setWidth(10); } },
        { "height", [&] { stage->setHeight(10); } },
        { "visible", [&] { stage->setVisible(true); } },
        { "name", [&] { stage->setName(str("stage")); } },
        { "scrollRect", [&] { stage->setScrollRect(nullptr); } },
        { "textSnapshot", [&] { stage->getTextSnapshot(); } },
    };
    for (const auto& c : refused) {
        EXPECT_EQ(raised(c.call), 2071) << c.what;
        EXPECT_EQ(lastMessage, "The Stage class does not implement this property or method.");
    }
    // Through the script property too; the width still reads.
    EXPECT_EQ(
        raised([&] { toplevel->setPublicProperty(stage->toAtom(), str("x"), core()->intToAtom(0)); }), 2071);
    EXPECT_EQ(raised([&] { stage->getWidth(); }), 0);
    // The members a stage inherits but cannot have, through the script
    // property, change nothing.
    const struct {
        const char* name;
        Atom value;
    } inherited[] = {
        { "mask", sprite()->toAtom() },
        { "cacheAsBitmap", kTrueAtom },
        { "opaqueBackground", core()->intToAtom(0xFF0000) },
        { "filters", kNullObjectAtom },
        { "blendMode", str("multiply")->toAtom() },
        { "accessibilityProperties", sprite()->toAtom() },
        { "scale9Grid", toplevel->newRectangleFromBounds({ 1, 1, 5, 5 }) },
    };
    for (const auto& c : inherited) {
        EXPECT_EQ(raised([&] { toplevel->setPublicProperty(stage->toAtom(), str(c.name), c.value); }), 2071)
            << c.name;
        EXPECT_EQ(lastMessage, "The Stage class does not implement this property or method.");
    }
    EXPECT_EQ(stage->getMask(), nullptr);
    EXPECT_FALSE(stage->getCacheAsBitmap());
    EXPECT_EQ(stage->getOpaqueBackground(), kNullObjectAtom);
    EXPECT_EQ(textOf(stage->getBlendMode()), "normal");
    EXPECT_EQ(stage->getScale9Grid(), nullptr);
    EXPECT_EQ(stage->getAccessibilityProperties(), kNullObjectAtom);
    EXPECT_EQ(
        raised([&] { toplevel->setPublicProperty(stage->toAtom(), str("width"), core()->intToAtom(5)); }),
        2071);
    EXPECT_EQ(prop(stage, "constructor"), kNullObjectAtom);
}

// A refused display state raises the class of its refusal: a full screen
// not allowed is the sandbox's SecurityError, a closed window an
// IllegalOperationError.
TEST_F(StageTest, ARefusedDisplayStateRaisesItsOwnErrorClass)
{
    // The factory is registered only while the second stage is made, since a stage gets its
    // services at creation. The fixture's own stage is older and keeps none, and resetting to null
    // keeps the factory away from stages made by later tests.
    registerStagePlatformServices(&RecordingServices::make);
    StageObject* second = hold(StageObject::createFor(platformClass(platformlib::classes::Stage), nullptr));
    registerStagePlatformServices(nullptr);
    const struct {
        int32_t refusal;
        uint32_t errorClass;
    } cases[] = { { 2152, 22 }, { 2151, 22 }, { 3200, kClassIllegalOperationError } };
    for (const auto& c : cases) {
        RecordingServices::refusal() = c.refusal;
        // Starts as undefined, so if nothing is thrown the isInstance check fails instead of
        // passing on an old value.
        Atom thrown = kUndefinedAtom;
        try {
            second->setDisplayState(str("fullScreenInteractive"));
        } catch (const ScriptException& e) {
            thrown = e.atom();
        }
        EXPECT_TRUE(toplevel->builtinClass(c.errorClass)->isInstance(thrown)) << c.refusal;
        // The first call keeps the exception object to test its class; this second one goes
        // through raised to test its id. Both full screen names take the same refusal.
        EXPECT_EQ(raised([&] { second->setDisplayState(str("fullScreen")); }), c.refusal);
    }
    RecordingServices::refusal() = 2152;
    // A closed window refuses before the state's name is read: even a
    // missing or unknown name, or "normal", is an operation refused.
    RecordingServices::closed() = true;
    // With an open window these three names would give 0, 2008 and 2007. With it closed they all
    // give 3200. The cast on the null is needed so that the list's elements share one type.
    for (String* name : { str("normal"), str("sideways"), static_cast<String*>(nullptr) }) {
        Atom thrown = kUndefinedAtom;
        try {
            second->setDisplayState(name);
        } catch (const ScriptException& e) {
            thrown = e.atom();
        }
        EXPECT_TRUE(toplevel->builtinClass(kClassIllegalOperationError)->isInstance(thrown));
        EXPECT_EQ(raised([&] { second->setDisplayState(name); }), 3200);
    }
    RecordingServices::closed() = false;
}

TEST_F(StageTest, OrientationAspectRatioAndFocusDirectionsAreChecked)
{
    registerStagePlatformServices(&RecordingServices::make);
    StageObject* second = hold(StageObject::createFor(platformClass(platformlib::classes::Stage), nullptr));
    registerStagePlatformServices(nullptr);
    ASSERT_NE(second->platformServices(), nullptr);

    // The record is static and may hold a value from elsewhere, so it is emptied before the check
    // that a refused orientation never reaches the platform.
    RecordingServices::orientationAsked().clear();
    EXPECT_EQ(raised([&] { second->setOrientation(str("unknown")); }), 2004);
    EXPECT_EQ(lastMessage, "One of the parameters is invalid.");
    EXPECT_EQ(RecordingServices::orientationAsked(), "");
    EXPECT_EQ(raised([&] { second->setOrientation(str("rotatedLeft")); }), 0);
    EXPECT_EQ(RecordingServices::orientationAsked(), "rotatedLeft");
    // The aspect ratio is matched by exact case, and a null here raises 2004, not the 2007 that a
    // null scaleMode or align gives. assignFocus accepts a null object, so its two entries differ
    // only in the direction.
    const struct {
        const char* what;
        std::function<void()> call;
        int32_t id;
    } cases[] = {
        { "PORTRAIT", [&] { second->setAspectRatio(str("PORTRAIT")); }, 2004 },
        { "portrait", [&] { second->setAspectRatio(str("portrait")); }, 0 },
        { "null aspect ratio", [&] { second->setAspectRatio(nullptr); }, 2004 },
        { "null orientation", [&] { second->setOrientation(nullptr); }, 2004 },
        { "focus direction left", [&] { stage->assignFocus(nullptr, str("left")); }, 2004 },
        { "focus direction none", [&] { stage->assignFocus(nullptr, str("none")); }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(raised(c.call), c.id) << c.what;
}

// The orientations come from the platform at each read, as a new
// Vector.<String>: null when it offers none, empty for a stage that has no
// platform at all.
TEST_F(StageTest, SupportedOrientationsAreThePlatformsAtEachRead)
{
    registerStagePlatformServices(&RecordingServices::make);
    StageObject* second = hold(StageObject::createFor(platformClass(platformlib::classes::Stage), nullptr));
    registerStagePlatformServices(nullptr);
    ASSERT_EQ(stage->platformServices(), nullptr);
    static const char* const kTwo[] = { "default", "upsideDown", nullptr };
    static const char* const kNone[] = { nullptr };
    const struct {
        const char* what;
        // Null means the fixture's own stage, which has no services. Its row still sets kTwo as
        // the offer, so the empty answer shows that the static list is not consulted.
        StageObject* on;
        const char* const* offered;
        const char* listed; // null: the answer is null
    } cases[] = {
        { "no platform", nullptr, kTwo, "" },
        { "offers nothing", second, nullptr, nullptr },
        { "offers an empty list", second, kNone, "" },
        { "offers two", second, kTwo, "default,upsideDown" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingServices::offered() = c.offered;
        StageObject* on = c.on ? c.on : stage;
        const Atom answer = prop(on, "supportedOrientations");
        if (!c.listed) {
            EXPECT_EQ(answer, kNullObjectAtom);
            continue;
        }
        ASSERT_TRUE(atomIsObject(answer));
        EXPECT_EQ(text(core()->atomToString(answer)->toAtom()), c.listed);
        // Each read is a vector of its own: changing one leaves the next.
        toplevel->setPublicProperty(answer, str("length"), intToAtom(0));
        // Comparing the atoms compares the objects, so this shows a new vector. The line after it
        // checks that emptying the first one did not reach what the next read returns.
        EXPECT_NE(prop(on, "supportedOrientations"), answer);
        EXPECT_EQ(text(core()->atomToString(prop(on, "supportedOrientations"))->toAtom()), c.listed);
    }
    RecordingServices::offered() = nullptr;
}

TEST_F(StageTest, StageEventsTextAndClones)
{
    // The arguments after the type are bubbles, cancelable, fullScreen and interactive. The event
    // has not been dispatched, yet its text gives eventPhase=2.
    EventObject* full = event(platformlib::classes::FullScreenEvent,
        { str("fullScreen")->toAtom(), kFalseAtom, kFalseAtom, kTrueAtom, kTrueAtom });
    EXPECT_EQ(textOfEvent(full),
        "[FullScreenEvent type=\"fullScreen\" bubbles=false cancelable=false eventPhase=2 fullScreen=true "
        "interactive=true]");
    // clone is called through its dispatch id and must give an event of the same kind with its
    // extra fields copied, which a clone of the base event alone would lack.
    auto* copy = dynamic_cast<EventObject*>(
        atomPointer<ScriptObject>(callByDispatchId(toplevel, full, platformlib::EventDispatch::clone)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(prop(copy, "fullScreen"), kTrueAtom);
    EXPECT_EQ(prop(copy, "interactive"), kTrueAtom);
    EXPECT_EQ(prop(copy, "activating"), kFalseAtom);

    EventObject* turn = event(platformlib::classes::StageOrientationEvent,
        { str("orientationChange")->toAtom(), kFalseAtom, kFalseAtom, str("default")->toAtom(),
            str("rotatedLeft")->toAtom() });
    const std::string turnText = textOfEvent(turn);
    EXPECT_EQ(turnText.find("eventPhase"), std::string::npos) << turnText;
    auto* turned = dynamic_cast<EventObject*>(
        atomPointer<ScriptObject>(callByDispatchId(toplevel, turn, platformlib::EventDispatch::clone)));
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(text(prop(turned, "beforeOrientation")), "default");
    EXPECT_EQ(text(prop(turned, "afterOrientation")), "rotatedLeft");
}

// A context that answers a set stage-video availability.
class AvailabilityContext final : public DisplayContext {
public:
    using DisplayContext::DisplayContext;
    PixelSurface* getRootSurface() override { return nullptr; }
    int32_t getContextKind() override { return kSoftware; }
    bool resize(const int32_t[2], const int32_t[2]) override { return true; }
    void invalidateRect(int32_t, int32_t, int32_t, int32_t) override { }
    void present(int32_t) override { }
    PixelSurface* createPixelSurface(int32_t, int32_t, int32_t, uint32_t) override { return nullptr; }
    int32_t getStageVideoAvailability() override { return answer; }
    // The sign decides, as the table in the next test shows: 1 offers stage video, -1 refuses it,
    // and 0 leaves the choice to the view, which then goes by the version of the content.
    int32_t answer = 0;
};

TEST_F(StageTest, AStageVideoAvailabilityListenerHearsOnceWhatTheViewOffers)
{
    View& stageView = list->view();
    // The listener writes to this local by reference, so it is reset before each round; otherwise
    // an event from an earlier round would pass for a new one.
    EventObject* heard = nullptr;
    TestListener* keeping = hold(listener([&](EventObject* e) { heard = hold(e); }));
    player()->setRootMovieVersion(26);
    {
        CodeContextFrameGuard asOwner(core(), toplevel->codeContext());
        stage->addEventListener(str("stageVideoAvailability"), keeping, false, 0, false);
    }
    EXPECT_EQ(stageView.stageVideo().count(), 1) << "the stage videos exist once someone asks";
    // Without a display context the request is dropped.
    stage->dispatchPendingStageVideoAvailability();
    EXPECT_EQ(heard, nullptr);

    AvailabilityContext context(&stageView);
    stageView.installDisplayContext(&context);
    // With an answer of 0, content of version 26 is told available and content of version 25
    // unavailable. With -1 the reason depends on allowGPU: wModeIncompatible when it is true,
    // userDisabled when it is false.
    const struct {
        const char* name;
        int32_t answer;
        int version;
        bool allowGPU;
        const char* availability;
        const char* reason;
        const char* driver;
    } cases[] = {
        { "the context offers it", 1, 26, true, "available", "noError", "software" },
        { "the view's rule: content 26", 0, 26, true, "available", "noError", "software" },
        // Content of version 25 is not told the driver.
        { "the view's rule: content 25", 0, 25, true, "unavailable", "wModeIncompatible", nullptr },
        { "the context refuses", -1, 26, true, "unavailable", "wModeIncompatible", "unknown" },
        { "the GPU is not allowed", -1, 26, false, "unavailable", "userDisabled", "unknown" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context.answer = c.answer;
        player()->setRootMovieVersion(c.version);
        stageView.allowGPU = c.allowGPU;
        heard = nullptr;
        {
            CodeContextFrameGuard asOwner(core(), toplevel->codeContext());
            // Adding the listener is itself the request, so the same listener is added again in
            // each round, under the owner's frame that the stage's check calls for.
            stage->addEventListener(str("stageVideoAvailability"), keeping, false, 0, false);
        }
        stage->dispatchPendingStageVideoAvailability();
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(text(prop(heard, "availability")), c.availability);
        EXPECT_EQ(text(prop(heard, "reason")), c.reason);
        if (c.driver) {
            EXPECT_EQ(text(prop(heard, "driver")), c.driver);
        } else {
            EXPECT_EQ(prop(heard, "driver"), kNullStringAtom);
        }
        heard = nullptr;
        stage->dispatchPendingStageVideoAvailability();
        EXPECT_EQ(heard, nullptr) << "one request, one event";
    }
    stageView.allowGPU = true;
    // The context is a local object, so the view must give it up before the test ends; the stage
    // videos are released first, while it is still installed.
    stageView.releaseStageVideos();
    stageView.installDisplayContext(nullptr);
}

TEST_F(StageTest, InstallingADisplayContextTellsTheStageUnlessItIsMadeForStageVideo)
{
    View& stageView = list->view();
    player()->setVMBinding(std::make_unique<PlayerVMBinding>(core()));
    player()->setRootMovieVersion(26);
    int heard = 0;
    std::string availability;
    TestListener* counting = hold(listener([&](EventObject* e) {
        ++heard;
        availability = text(prop(e, "availability"));
    }));
    {
        CodeContextFrameGuard asOwner(core(), toplevel->codeContext());
        stage->addEventListener(str("stageVideoAvailability"), counting, false, 0, false);
    }
    AvailabilityContext context(&stageView);
    context.answer = 1;
    // No call to dispatchPendingStageVideoAvailability follows: installing the context is enough
    // to deliver the request that was made before any context existed.
    stageView.installDisplayContext(&context);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(availability, "available");
    // The flag is raised only around this second install and lowered straight after, so the
    // teardown below runs with it off.
    stageView.stageVideo().creatingForStageVideo = true;
    stageView.installDisplayContext(&context);
    stageView.stageVideo().creatingForStageVideo = false;
    EXPECT_EQ(heard, 1) << "a context made for stage video is not announced";
    stageView.releaseStageVideos();
    stageView.installDisplayContext(nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
