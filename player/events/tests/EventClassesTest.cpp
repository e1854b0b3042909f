// The platform's event classes: defaults of their constructors, clones and
// texts over every class; the natives of the pointer and touch events
// (stage coordinates, samples, tool buttons).
#include "gen/builtin/BuiltinBlock.h"
#include "gen/events/EventTestBlocks.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/events/natives/InputEventObjects.h"
#include "player/events/natives/TextEventObject.h"
#include "player/events/tests/EventsFixture.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <cmath>
#include <limits>

namespace tvmplus::player_vm_test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The tests build each event through its class closure as script would, then look at it two ways:
// by public property name with prop() and number(), or through the C++ getters after a cast.
// toString and clone are called by dispatch id, so an override in the event's own class is what
// runs.
class EventClassesTest : public EventsFixture {
protected:
    // new <class>(args...), held by the test.
    EventObject* make(int32_t classNumber, std::initializer_list<Atom> args)
    {
        ClassClosure* type = platformClass(classNumber);
        // Slot 0 carries the class itself as the receiver and the arguments start at slot 1, so
        // one call can take at most 23 of them. argc leaves slot 0 out: make(kMouseEventClass, {
        // type }) constructs with argc 1.
        Atom argv[24] = { type->toAtom() };
        int32_t argc = 0;
        for (Atom a : args)
            argv[++argc] = a;
        return hold(static_cast<EventObject*>(atomPointer<ScriptObject>(type->construct(argc, argv))));
    }
    Atom prop(ScriptObject* object, const char* name)
    {
        return toplevel->getPublicProperty(object->toAtom(), str(name));
    }
    void setProp(ScriptObject* object, const char* name, Atom value)
    {
        toplevel->setPublicProperty(object->toAtom(), str(name), value);
    }
    // Converts whatever the property holds to a double, so integer and double atoms compare alike.
    // An unset coordinate comes back as NaN, which equals nothing, itself included; tests must use
    // std::isnan for it.
    double number(ScriptObject* object, const char* name) { return core()->atomToNumber(prop(object, name)); }
    Atom num(double value) { return core()->doubleToAtom(value); }
    std::string textOfEvent(EventObject* event)
    {
        return text(callByDispatchId(toplevel, event, platformlib::EventDispatch::toString));
    }
    EventObject* cloneOf(EventObject* event)
    {
        // The dynamic_cast gives null when the clone is not an EventObject, so a test can assert
        // on the pointer before using it.
        return dynamic_cast<EventObject*>(
            atomPointer<ScriptObject>(callByDispatchId(toplevel, event, platformlib::EventDispatch::clone)));
    }
    ByteArrayObject* newByteArray()
    {
        ClassClosure* type = toplevel->builtinClass(builtinlib::classes::ByteArray);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<ByteArrayObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
};

struct ClassCase {
    // Serves as the trace label and as the word expected after the opening bracket of the event's
    // text. It therefore follows the text where that differs from the class name.
    const char* name;
    int32_t classNumber;
    const char* type;
    bool bubbles; // the constructor's default
    // Whether toString lists "eventPhase=". The test compares both ways, so a false here demands
    // that the word is absent.
    bool textHasPhase;
};

// A further event class is covered by adding a row. If its constructor needs more than the type,
// the test below needs a branch for it too, like the one for SoftKeyboardEvent.
const ClassCase kClasses[] = {
    { "MouseEvent", kMouseEventClass, "click", true, true },
    { "TouchEvent", kTouchEventClass, "touchBegin", true, true },
    { "GestureEvent", kGestureEventClass, "gestureTwoFingerTap", true, false },
    { "PressAndTapGestureEvent", kPressAndTapGestureEventClass, "gesturePressAndTap", true, false },
    { "TransformGestureEvent", kTransformGestureEventClass, "gestureZoom", true, false },
    { "KeyboardEvent", kKeyboardEventClass, "keyDown", true, true },
    { "SoftKeyboardEvent", kSoftKeyboardEventClass, "softKeyboardActivate", false, false },
    { "FocusEvent", kFocusEventClass, "focusIn", true, true },
    { "ProgressEvent", kProgressEventClass, "progress", false, true },
    { "StatusEvent", kStatusEventClass, "status", false, true },
    { "NetStatusEvent", kNetStatusEventClass, "netStatus", false, true },
    { "ThrottleEvent", kThrottleEventClass, "throttle", false, true },
    { "VsyncStateChangeAvailabilityEvent", kVsyncStateChangeAvailabilityEventClass,
        "vSyncStateChangeAvailability", false, false },
    { "DataEvent", kDataEventClass, "data", false, true },
    { "ErrorEvent", kErrorEventClass, "error", false, true },
    { "IOErrorEvent", kIOErrorEventClass, "ioError", false, true },
    { "SecurityErrorEvent", kSecurityErrorEventClass, "securityError", false, true },
    { "AsyncErrorEvent", kAsyncErrorEventClass, "asyncError", false, true },
    { "UncaughtErrorEvent", kUncaughtErrorEventClass, "uncaughtError", true, true },
    { "TimerEvent", kTimerEventClass, "timer", false, true },
    { "StageOrientationEvent", kStageOrientationEventClass, "orientationChange", false, false },
    { "NetDataEvent", int32_t(platformlib::classes::NetDataEvent), "mediaTypeData", false, true },
    { "NetMonitorEvent", int32_t(platformlib::classes::NetMonitorEvent), "netStreamCreate", false, true },
    // Its text's label is not its class's name.
    { "NetTransformEvent", int32_t(platformlib::classes::NetFilterEvent), "filter", false, true },
};

// Every class: its own constructor's defaults, a clone of its own class
// with the same type and flags, and a text that starts with its name and
// lists "eventPhase" only where the class does.
TEST_F(EventClassesTest, EveryClassConstructsClonesAndPrintsItself)
{
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        // SoftKeyboardEvent is given five arguments, its two flags among them, so its row's
        // bubbles value is the one passed in. The other classes get the type alone, and their rows
        // check the constructor's default.
        EventObject* event = c.classNumber == kSoftKeyboardEventClass
            ? make(c.classNumber,
                { str(c.type)->toAtom(), kFalseAtom, kFalseAtom, kNullObjectAtom, kNullObjectAtom })
            : make(c.classNumber, { str(c.type)->toAtom() });
        EXPECT_EQ(event->getType(), str(c.type));
        EXPECT_EQ(event->getBubbles(), c.bubbles);
        EventObject* copy = cloneOf(event);
        // A failure here ends the whole test and not just this row, because the next lines
        // dereference the copy.
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->traits(), event->traits()) << "a clone is of the event's own class";
        EXPECT_EQ(copy->getType(), event->getType());
        EXPECT_EQ(copy->getBubbles(), event->getBubbles());
        const std::string printed = textOfEvent(event);
        // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
        // test. For the first row the text has to begin with [MouseEvent type="click".
        EXPECT_EQ(printed.rfind(std::string("[") + c.name + " type=\"" + c.type + "\"", 0), 0u) << printed;
        EXPECT_EQ(printed.find("eventPhase=") != std::string::npos, c.textHasPhase) << printed;
    }
}

TEST_F(EventClassesTest, ANetDataTextOmitsItsInfoAndAFilterCloneSharesItsBytes)
{
    // The arguments go by position: type, bubbles, cancelable, timestamp, info. An info object is
    // really passed, so its absence from the text below comes from toString and not from an empty
    // field.
    EventObject* data = make(int32_t(platformlib::classes::NetDataEvent),
        { str("mediaTypeData")->toAtom(), kFalseAtom, kFalseAtom, num(2.5),
            hold(ObjectCreators::current()->newObject(toplevel))->toAtom() });
    const std::string printed = textOfEvent(data);
    EXPECT_NE(printed.find("timestamp=2.5"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("info"), std::string::npos) << printed;
    // The clone still has the object, so leaving info out of the text does not mean the event lost
    // it.
    EXPECT_TRUE(atomIsObject(prop(cloneOf(data), "info")));
    EXPECT_EQ(
        number(make(int32_t(platformlib::classes::NetDataEvent), { str("x")->toAtom() }), "timestamp"), 0);

    ByteArrayObject* header = newByteArray();
    ByteArrayObject* body = newByteArray();
    EventObject* filter = make(int32_t(platformlib::classes::NetFilterEvent),
        { str("filter")->toAtom(), kFalseAtom, kFalseAtom, header->toAtom(), body->toAtom() });
    EventObject* copy = cloneOf(filter);
    // Compares the atoms, which means the same object. Both arrays are empty, so comparing their
    // contents could not tell a shared array from a fresh one, or header from data.
    EXPECT_EQ(prop(copy, "header"), header->toAtom());
    EXPECT_EQ(prop(copy, "data"), body->toAtom());
}

TEST_F(EventClassesTest, ConstructorDefaults)
{
    EventObject* click = make(kMouseEventClass, { str("click")->toAtom() });
    EXPECT_TRUE(click->getBubbles());
    EXPECT_FALSE(click->getCancelable());
    // Coordinates that were not passed are NaN and not 0, which keeps "not given" apart from a
    // click at the origin. The stage coordinates follow, since they are NaN whenever a local one
    // is.
    EXPECT_TRUE(std::isnan(number(click, "localX")));
    EXPECT_TRUE(std::isnan(number(click, "localY")));
    EXPECT_TRUE(std::isnan(number(click, "stageX")));
    EXPECT_TRUE(std::isnan(number(click, "stageY")));
    // Comparing with an integer atom checks the kind of value as well as the amount.
    EXPECT_EQ(prop(click, "clickCount"), intToAtom(0));
    EXPECT_EQ(prop(click, "delta"), intToAtom(0));
    EXPECT_EQ(prop(click, "relatedObject"), kNullObjectAtom);

    EventObject* touch = make(kTouchEventClass, { str("touchBegin")->toAtom() });
    EXPECT_EQ(text(prop(touch, "touchIntent")), "unknown");
    for (const char* name : { "sizeX", "sizeY", "pressure", "timestamp" })
        EXPECT_TRUE(std::isnan(number(touch, name))) << name;

    // The defaults describe a gesture that changes nothing: scale is a factor and starts at 1,
    // while the rotation, the offsets and the velocity start at 0.
    EventObject* zoom = make(kTransformGestureEventClass, { str("gestureZoom")->toAtom() });
    EXPECT_EQ(number(zoom, "scaleX"), 1);
    EXPECT_EQ(number(zoom, "scaleY"), 1);
    for (const char* name : { "rotation", "offsetX", "offsetY", "velocity" })
        EXPECT_EQ(number(zoom, name), 0) << name;

    // Built without even a type: the constructor supplies "uncaughtError" itself and, unlike the
    // other classes tested here, turns cancelable on by default.
    EventObject* uncaught = make(kUncaughtErrorEventClass, {});
    EXPECT_EQ(uncaught->getType(), str("uncaughtError"));
    EXPECT_TRUE(uncaught->getBubbles());
    EXPECT_TRUE(uncaught->getCancelable());
    EXPECT_EQ(text(prop(uncaught, "text")), "");
    EXPECT_EQ(prop(uncaught, "errorID"), intToAtom(0));
    EXPECT_EQ(prop(uncaught, "error"), kNullObjectAtom);
}

TEST_F(EventClassesTest, ANetStatusEventWithoutInfoHoldsNullAndClonesWithIt)
{
    EventObject* bare = make(kNetStatusEventClass, { str("netStatus")->toAtom() });
    EXPECT_EQ(prop(bare, "info"), kNullObjectAtom);
    EXPECT_EQ(prop(cloneOf(bare), "info"), kNullObjectAtom);

    ScriptObject* info = hold(ObjectCreators::current()->newObject(toplevel));
    EventObject* full
        = make(kNetStatusEventClass, { str("netStatus")->toAtom(), kFalseAtom, kTrueAtom, info->toAtom() });
    EventObject* copy = cloneOf(full);
    EXPECT_EQ(prop(copy, "info"), info->toAtom()) << "the clone shares the info object";
    // Cancelable was passed as true, against the default, so a clone that merely took the
    // constructor's defaults would fail here.
    EXPECT_TRUE(copy->getCancelable());
    // Info can be written after construction, null included, and the text then prints the word
    // null for it.
    setProp(full, "info", kNullObjectAtom);
    EXPECT_EQ(prop(full, "info"), kNullObjectAtom);
    EXPECT_NE(textOfEvent(full).find("info=null"), std::string::npos) << textOfEvent(full);
}

TEST_F(EventClassesTest, AsyncErrorTakesItsIdFromTheError)
{
    ClassClosure* rangeError = toplevel->builtinClass(builtinlib::classes::RangeError);
    // The error is made with the message "late" and the id 1234. The event below is never given
    // that number directly, so finding 1234 in its errorID shows that it was read from the error
    // object.
    Atom argv[3] = { rangeError->toAtom(), str("late")->toAtom(), intToAtom(1234) };
    const Atom error = rangeError->construct(2, argv);
    EventObject* withError = make(kAsyncErrorEventClass,
        { str("asyncError")->toAtom(), kFalseAtom, kFalseAtom, str("t")->toAtom(), error });
    EXPECT_EQ(prop(withError, "errorID"), intToAtom(1234));
    // With no error to ask, the id falls back to 0.
    EventObject* without = make(kAsyncErrorEventClass, { str("asyncError")->toAtom() });
    EXPECT_EQ(prop(without, "errorID"), intToAtom(0));
}

TEST_F(EventClassesTest, CloneDropsMovementAndDataIsText)
{
    EventObject* move = make(kMouseEventClass, { str("mouseMove")->toAtom(), kTrueAtom, kFalseAtom, num(3) });
    // Neither value is a constructor argument here; both are set afterwards. The clone keeps
    // localX, which was passed to the constructor, but starts again from 0 and false for these
    // two.
    setProp(move, "movementX", num(5));
    setProp(move, "isRelatedObjectInaccessible", kTrueAtom);
    EventObject* copy = cloneOf(move);
    EXPECT_EQ(number(copy, "movementX"), 0);
    EXPECT_EQ(number(copy, "localX"), 3);
    EXPECT_EQ(prop(copy, "isRelatedObjectInaccessible"), kFalseAtom);

    EventObject* data
        = make(kDataEventClass, { str("data")->toAtom(), kFalseAtom, kFalseAtom, str("a")->toAtom() });
    EXPECT_EQ(text(prop(data, "text")), "a");
    // "text" and "data" are two names for one value: a write through either is read back through
    // the other. The test writes once in each direction, since a copy made at construction would
    // pass the first check alone.
    setProp(data, "data", str("b")->toAtom());
    EXPECT_EQ(text(prop(data, "text")), "b");
    setProp(data, "text", str("c")->toAtom());
    EXPECT_EQ(text(prop(data, "data")), "c");
}

TEST_F(EventClassesTest, ASubclassWithoutItsOwnCloneGetsTheBaseClass)
{
    core()->executeBytecodeBlock(
        eventblocks::kEventClassesBlock, sizeof eventblocks::kEventClassesBlock, &movie, true);
    // The deferred initialisers are run after the block and before the lookup, so the class is
    // asked for once the block's set-up is complete.
    core()->runDeferredInitialisers();
    // Puts the toplevel's code context in force until the end of the test, for the lookup by name
    // and for the construction of the script class.
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    const Atom plainMouse = toplevel->getDefinitionByName(nullptr, str("PlainMouse"));
    ASSERT_TRUE(atomIsObject(plainMouse));
    Atom argv[2] = { plainMouse, str("click")->toAtom() };
    auto* event = hold(dynamic_cast<MouseEventObject*>(
        atomPointer<ScriptObject>(atomPointer<ScriptObject>(plainMouse)->construct(1, argv))));
    ASSERT_TRUE(event);
    EventObject* copy = cloneOf(event);
    ASSERT_TRUE(copy);
    // PlainMouse has no clone of its own, so the inherited one builds the platform class it was
    // written for. The subclass is lost in the copy, while the type "click" is kept.
    EXPECT_EQ(copy->traits(), platformClass(kMouseEventClass)->ivtable()->traits()) << "a plain MouseEvent";
    EXPECT_EQ(copy->getType(), str("click"));
}

TEST_F(EventClassesTest, StageXIsNaNWhenEitherLocalCoordinateIs)
{
    NodeDispatcher* sprite = displayObject(nullptr);
    // Only localX is given. localY stays NaN, and although the target is set, that one missing
    // coordinate makes stageX NaN as well.
    EventObject* event = make(kMouseEventClass, { str("click")->toAtom(), kTrueAtom, kFalseAtom, num(10) });
    event->setTarget(sprite);
    EXPECT_TRUE(std::isnan(number(event, "stageX"))) << "localY is NaN";
    setProp(event, "localY", num(2));
    // The sprite has no parent and no transform of its own, so once both coordinates are known the
    // stage values equal the local ones, 10 and 2.
    EXPECT_EQ(number(event, "stageX"), 10);
    EXPECT_EQ(number(event, "stageY"), 2);
}

struct StageCase {
    const char* name;
    double localX;
    // Two values are markers and not results: 0 asks for the saturated magnitude, and -1 marks the
    // NaN row, whose real answer is 0. A row that truly expects 0 or -1 would therefore be checked
    // wrongly.
    double stageX; // 0 for the saturated ones
};

// Twips truncate toward zero and saturate: a stored Infinity or 1e300 is
// an edge of the twip range, not an undefined conversion. (The transform
// itself may wrap at that edge, so only the magnitude is checked there.)
const StageCase kStageCases[] = {
    { "10.99 is 219 twips", 10.99, 10.95 },
    { "-0.07 is -1 twip", -0.07, -0.05 },
    { "Infinity saturates", kInf, 0 },
    { "-1e300 saturates", -1e300, 0 },
    { "NaN is 0 twips", std::numeric_limits<double>::quiet_NaN(), -1 },
};

TEST_F(EventClassesTest, GetStageXOfAnIdentityTransform)
{
    NodeDispatcher* sprite = displayObject(nullptr);
    for (const StageCase& c : kStageCases) {
        SCOPED_TRACE(c.name);
        auto* event = static_cast<MouseEventObject*>(make(kMouseEventClass, { str("click")->toAtom() }));
        // The C++ getter answers 0 without a target, whereas the script property of an equally new
        // event reads NaN.
        EXPECT_EQ(event->getStageX(), 0) << "no target";
        event->setTarget(sprite);
        // The value is cut to whole twips, 20 to a pixel, before it is transformed. 10.99 * 20 =
        // 219.8 becomes 219, which is 10.95 pixels; -0.07 * 20 = -1.4 becomes -1, which is -0.05.
        event->setLocalX(c.localX);
        event->setLocalY(1);
        // At the edge the sign is left open, so the magnitude is compared: 2147483648 / 20 is
        // about 107374182.4 pixels, give or take one.
        if (c.stageX == 0)
            EXPECT_NEAR(std::fabs(event->getStageX()), 2147483648.0 / 20, 1);
        else if (c.stageX == -1)
            EXPECT_EQ(event->getStageX(), 0);
        else
            EXPECT_DOUBLE_EQ(event->getStageX(), c.stageX);
        // An extreme or NaN x must not disturb y, which is 1 in every row.
        EXPECT_EQ(event->getStageY(), 1);
    }
    auto* event = static_cast<MouseEventObject*>(make(kMouseEventClass, { str("click")->toAtom() }));
    event->setTarget(newDispatcher());
    event->setLocalX(4);
    EXPECT_EQ(event->getStageX(), 0) << "a target that is no InteractiveObject";
}

TEST_F(EventClassesTest, TouchSamples)
{
    auto* touch = static_cast<TouchEventObject*>(make(kTouchEventClass, { str("touchMove")->toAtom() }));
    ByteArrayObject* bytes = newByteArray();
    EXPECT_EQ(touch->getSamples(bytes, false), 0u) << "none made by script";
    EXPECT_EQ(bytes->getLength(), 0u);

    ByteArrayObject* ten = newByteArray();
    // Two floats of 4 bytes and two single bytes make 10 bytes. That is neither a whole number of
    // floats nor a whole sample, which takes three floats.
    for (float f : { 1.5f, -2.0f })
        ten->writeFloat(f);
    ten->writeByte(7);
    ten->writeByte(8);
    ASSERT_EQ(ten->getLength(), 10u);
    // The array's position stands at its end after the writes, yet both floats arrive, so the
    // samples are taken from the start of the array and not from its position.
    touch->setSamples(ten);
    EXPECT_EQ(touch->sampleCount(), 2u) << "the last two bytes are no float";
    // The return value counts whole samples, 2 / 3 = 0, but the floats are written all the same: 8
    // bytes arrive.
    EXPECT_EQ(touch->getSamples(bytes, false), 0u) << "2 floats are no whole sample";
    ASSERT_EQ(bytes->getLength(), 8u);
    // Writing left the position at the end, so it has to go back before reading. The two reads
    // then leave it at 8, which is where the appending call below starts.
    bytes->setPosition(0);
    EXPECT_EQ(bytes->readFloat(), 1.5);
    EXPECT_EQ(bytes->readFloat(), -2.0);

    // Appending writes at the position without clearing.
    EXPECT_EQ(touch->getSamples(bytes, true), 0u);
    // 8 bytes from the first call and 8 appended after them. Had the array been cleared, the
    // length would still be 8.
    EXPECT_EQ(bytes->getLength(), 16u);

    // A clone carries the samples through a byte array.
    auto* copy = static_cast<TouchEventObject*>(cloneOf(touch));
    ASSERT_EQ(copy->sampleCount(), 2u);
    EXPECT_EQ(copy->samples()[1], -2.0f);

    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not stand in one list.
    for (auto* call : { +[](TouchEventObject* e) { e->getSamples(nullptr, false); },
             +[](TouchEventObject* e) { e->setSamples(nullptr); } }) {
        try {
            call(touch);
            ADD_FAILURE() << "no error";
        } catch (const ScriptException& e) {
            EXPECT_EQ(errorIdOf(e), 2007);
            EXPECT_EQ(messageOf(e), "Error #2007: Parameter bytes must be non-null.");
        }
    }
    EXPECT_EQ(touch->sampleCount(), 2u) << "a refused call changes nothing";
}

TEST_F(EventClassesTest, RawSamplesBecomeStagePixelsOnce)
{
    auto* touch = static_cast<TouchEventObject*>(make(kTouchEventClass, { str("touchMove")->toAtom() }));
    auto raw = std::make_unique<float[]>(3);
    raw[0] = 200; // twips
    raw[1] = -40;
    raw[2] = 0.5f;
    // Hands over ownership of the array. The count is in floats, so 3 means one sample: x, y and a
    // third value.
    touch->adoptSamples(std::move(raw), 3);
    touch->setToolButtons(0x5);
    ByteArrayObject* bytes = newByteArray();
    // The second pass shows that the conversion is remembered. 200 twips become 10 pixels;
    // converting again would give 0.5, and -40 would end as -0.1 instead of -2.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(touch->getSamples(bytes, false), 1u);
        bytes->setPosition(0);
        EXPECT_EQ(bytes->readFloat(), 10.0);
        EXPECT_EQ(bytes->readFloat(), -2.0);
        EXPECT_EQ(bytes->readFloat(), 0.5) << "the third value is carried unchanged";
    }
    // 0x5 has bits 0 and 2 set, so buttons 0 and 2 are down and 1 is not. Index 32 wraps to 0 and
    // finds button 0 again.
    EXPECT_TRUE(touch->isToolButtonDown(0));
    EXPECT_FALSE(touch->isToolButtonDown(1));
    EXPECT_TRUE(touch->isToolButtonDown(2));
    EXPECT_TRUE(touch->isToolButtonDown(32)) << "the index is taken AND 31";
    EXPECT_FALSE(touch->isToolButtonDown(9)) << "the bits hold 8 buttons";
}

TEST_F(EventClassesTest, CopyNativeDataKeepsTheOwnRecordWhenTheOtherHasNone)
{
    auto* a = static_cast<TextEventObject*>(make(kTextEventClass, { str("link")->toAtom() }));
    auto* b = static_cast<TextEventObject*>(make(kTextEventClass, { str("link")->toAtom() }));
    TextEventObject::NativeData record;
    record.payload[3] = 9;
    record.link = 77;
    a->setNativeData(record);
    // This has to come before the copy in the other direction, while b still has no record: a must
    // keep its own and not be emptied.
    a->copyNativeData(b);
    ASSERT_TRUE(a->nativeData());
    EXPECT_EQ(a->nativeData()->payload[3], 9);
    // The payload travels but the link of 77 does not; the copy has 0 there.
    b->copyNativeData(a);
    ASSERT_TRUE(b->nativeData());
    EXPECT_EQ(b->nativeData()->payload[3], 9);
    EXPECT_EQ(b->nativeData()->link, 0u) << "a copy's link is cleared";
}

TEST_F(EventClassesTest, UpdateAfterEventOnlySetsTheFlag)
{
    // Cleared first, so that the true seen afterwards can come from updateAfterEvent alone.
    player()->setRenderAfterEvent(false);
    auto* key = static_cast<KeyboardEventObject*>(make(kKeyboardEventClass, { str("keyDown")->toAtom() }));
    key->updateAfterEvent();
    EXPECT_TRUE(player()->renderAfterEvent());
}

} // namespace
} // namespace tvmplus::player_vm_test
