// player/events/natives/EventClassBodies.cpp: the script halves of the
// platform's event classes (pointer, touch, gesture, key, focus, soft
// keyboard, progress, sample-data, status, throttle, vsync, stage video,
// video, audio output, text, data, error and sensor events), in
// declaration order. Constructors take their arguments in the order native
// code passes them. Values a subclass may override are read and written
// through their properties, as script code reads them; the plain accessors
// over fields are generated.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/AccelerometerEvent.h"
#include "gen/platform/ActivityEvent.h"
#include "gen/platform/AsyncErrorEvent.h"
#include "gen/platform/AudioOutputChangeEvent.h"
#include "gen/platform/DataEvent.h"
#include "gen/platform/DeviceRotationEvent.h"
#include "gen/platform/ErrorEvent.h"
#include "gen/platform/FocusEvent.h"
#include "gen/platform/FullScreenEvent.h"
#include "gen/platform/GeolocationEvent.h"
#include "gen/platform/GestureEvent.h"
#include "gen/platform/HTTPStatusEvent.h"
#include "gen/platform/IOErrorEvent.h"
#include "gen/platform/KeyboardEvent.h"
#include "gen/platform/MouseEvent.h"
#include "gen/platform/PressAndTapGestureEvent.h"
#include "gen/platform/ProgressEvent.h"
#include "gen/platform/SampleDataEvent.h"
#include "gen/platform/SecurityErrorEvent.h"
#include "gen/platform/SoftKeyboardEvent.h"
#include "gen/platform/StageOrientationEvent.h"
#include "gen/platform/StageVideoAvailabilityEvent.h"
#include "gen/platform/StageVideoEvent.h"
#include "gen/platform/StatusEvent.h"
#include "gen/platform/TextEvent.h"
#include "gen/platform/ThrottleEvent.h"
#include "gen/platform/TimerEvent.h"
#include "gen/platform/TouchEvent.h"
#include "gen/platform/TransformGestureEvent.h"
#include "gen/platform/UncaughtErrorEvent.h"
#include "gen/platform/VideoEvent.h"
#include "gen/platform/VsyncStateChangeAvailabilityEvent.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/events/natives/EventBodySupport.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/AotConversions.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <limits>

namespace tvmplus {

using eventbodies::cloneAs;
using eventbodies::constructEventBase;
using eventbodies::formatEvent;
using platformlib::EventDispatch;

namespace {

// Two uses: number fields hold it while a base constructor runs, and stageCoordinate returns it
// when there is no local point to map. It never equals itself, so test for it with std::isnan, not
// with ==.
constexpr double kNumberNaN = std::numeric_limits<double>::quiet_NaN();
// The stage coordinate of a pointer event: NaN unless both local
// coordinates, read through their getters, are numbers.
// The native may be a base class's.
template <class Native, class Owner>
double stageCoordinate(
    BodyScope& s, Native* self, const char* xName, const char* yName, double (Owner::*native)())
{
    // Both tests come before the native call, and an x that is NaN returns without reading y. With
    // localX 10 and localY NaN, stageX and stageY are both NaN, although one of the two local
    // values is known. The names are parameters so that the tap point of PressAndTapGestureEvent
    // can use the same test as the main point.
    if (std::isnan(s.get<double>(self->toAtom(), xName)))
        return kNumberNaN;
    if (std::isnan(s.get<double>(self->toAtom(), yName)))
        return kNumberNaN;
    // Owner is deduced apart from Native because the address of an inherited member function has
    // the base class's type, even when it is written with the derived class's name. With one
    // template parameter for both, deduction would conflict for such a native.
    return (self->*native)();
}

} // namespace

// --- TimerEvent -------------------------------------------------------------------------

EventObject* TimerEvent_clone(TimerEventObject* self, MethodEnv* env)
{
    // The scope comes first in each body that needs one: the toplevel, the atoms made from native
    // values and the property reads and writes all go through it.
    BodyScope s(env);
    // The class to build is named here, not taken from self, so a script subclass that wants its
    // own type back has to override clone. The empty list means that nothing follows type, bubbles
    // and cancelable in the argument list; TouchEvent_clone below shows that layout written out by
    // hand.
    return cloneAs(s, platformlib::TimerEvent_class(s.toplevel()), self, {});
}

// The list decides which properties appear in the text. A property added to an event class stays
// out of its string until its name is added here.
String* TimerEvent_toString(TimerEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "TimerEvent", { "type", "bubbles", "cancelable", "eventPhase" });
}

// --- TextEvent --------------------------------------------------------------------------

void TextEvent_construct(
    TextEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, String* p_text, MethodEnv* env)
{
    BodyScope s(env);
    // Only the three Event arguments go up. The text is this class's own value, so it is stored
    // below, once the base part is built.
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // Set through the property and not the slot, so a subclass that overrides the text setter
    // receives the value during construction. DataEvent also relies on text being reachable by
    // this name.
    s.set(self->toAtom(), "text", p_text);
}

// The copy carries the text input's record of the original as well.
EventObject* TextEvent_clone(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The constructor run by cloneAs can carry only what it has parameters for, here the text. The
    // native record has no parameter and needs the separate step below.
    EventObject* copy = cloneAs(s, platformlib::TextEvent_class(s.toplevel()), self, { "text" });
    // The receiver is the copy and the original is the argument. Swapped, the call would run on
    // the original and leave the new event without the record. It has to follow cloneAs, which
    // makes the receiver.
    callByDispatchId(s.toplevel(), copy, platformlib::TextEventDispatch::copyNativeData, self->toAtom());
    return copy;
}

// Adds text after the common Event properties. The subclasses below have their own versions, as
// both the class name and the list are fixed here.
String* TextEvent_toString(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "TextEvent", { "type", "bubbles", "cancelable", "eventPhase", "text" });
}

// --- ErrorEvent and its subclasses -----------------------------------------------------

void ErrorEvent_construct(TextEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_text, int32_t p_id, MethodEnv* env)
{
    BodyScope s(env);
    // The text travels as the fourth base argument, so TextEvent's constructor stores it through
    // the text property and this body must not set it again.
    constructEventBase(
        env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(p_text) });
    // The id goes straight to the slot, after the base constructor. Script code that reads errorID
    // while the base part is being built does not yet see p_id.
    platformlib::ErrorEventSlotsAccess<>(self).setM_errorID(p_id);
}

// The names follow the constructor's order after cancelable: text, then id. They are read through
// their getters, so a subclass that overrides errorID puts its own value into the copy.
EventObject* ErrorEvent_clone(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::ErrorEvent_class(s.toplevel()), self, { "text", "errorID" });
}

// Shows both the message and the number, under the fixed name ErrorEvent; each subclass has its
// own body to show its own name.
String* ErrorEvent_toString(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(
        s, self, "ErrorEvent", { "type", "bubbles", "cancelable", "eventPhase", "text", "errorID" });
}

// Keeps no state of its own: all five values go to the ErrorEvent constructor, which passes the
// text further up and stores the id. A change to ErrorEvent's parameter order has to be made in
// this call too.
void IOErrorEvent_construct(TextEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_text, int32_t p_id, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(
        env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(p_text), s.atom(p_id) });
}

// The property list equals ErrorEvent's; the class is what differs. With only the inherited clone,
// a re-dispatched IOErrorEvent would turn into a plain ErrorEvent and fail a listener's type
// check.
EventObject* IOErrorEvent_clone(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::IOErrorEvent_class(s.toplevel()), self, { "text", "errorID" });
}

// Same properties as ErrorEvent's text; it exists for the class name, which formatEvent is given
// as a literal.
String* IOErrorEvent_toString(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(
        s, self, "IOErrorEvent", { "type", "bubbles", "cancelable", "eventPhase", "text", "errorID" });
}

// Built just like IOErrorEvent: text and id are handed up together and nothing is written here.
void SecurityErrorEvent_construct(TextEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_text, int32_t p_id, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(
        env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(p_text), s.atom(p_id) });
}

// Names its own class for the same reason as IOErrorEvent_clone: the type of the copy comes from
// this argument and not from self.
EventObject* SecurityErrorEvent_clone(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::SecurityErrorEvent_class(s.toplevel()), self, { "text", "errorID" });
}

// Must list text and errorID itself, as nothing is taken over from ErrorEvent_toString.
String* SecurityErrorEvent_toString(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(
        s, self, "SecurityErrorEvent", { "type", "bubbles", "cancelable", "eventPhase", "text", "errorID" });
}

void AsyncErrorEvent_construct(TextEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_text, ErrorObject* p_error, MethodEnv* env)
{
    BodyScope s(env);
    // The error first: the id the ErrorEvent part gets is the error's own.
    s.set(self->toAtom(), "error", p_error ? p_error->toAtom() : kNullObjectAtom);
    // The id is read from the argument, not back through the event's error property, so a subclass
    // that overrides error does not change it. An error whose errorID is 1234 gives the event id
    // 1234; a null error gives 0. The null test is needed because the read goes through p_error
    // itself.
    const Atom id = p_error ? s.get(p_error->toAtom(), "errorID") : s.atom(int32_t(0));
    // The id is passed on as the atom that was read, in the place where ErrorEvent expects its int
    // argument. By now error has been set, so script code run by the base constructor can already
    // read it.
    constructEventBase(
        env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(p_text), id });
}

// The list has error where ErrorEvent has errorID, matching this constructor's fifth parameter.
// The id is not lost: the copy's constructor reads it again from the error, so error 1234 gives
// the copy id 1234 too.
EventObject* AsyncErrorEvent_clone(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::AsyncErrorEvent_class(s.toplevel()), self, { "text", "error" });
}

// Prints errorID as well as error, although the clone carries only the error; here the derived id
// is information, there it would be an argument the constructor does not take.
String* AsyncErrorEvent_toString(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "AsyncErrorEvent",
        { "type", "bubbles", "cancelable", "eventPhase", "text", "error", "errorID" });
}

// The error is an untyped atom, so a thrown value that is not an Error object, such as a number or
// a string, fits too. The slot is undefined while the base constructor runs and gets the argument
// only afterwards.
void UncaughtErrorEvent_construct(
    TextEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, Atom p_error, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::UncaughtErrorEventSlotsAccess<>(self).setError_(kUndefinedAtom);
    // The id handed to ErrorEvent is 0 whatever p_error is. Unlike AsyncErrorEvent, nothing is
    // read from the error here, since it may be a value that has no errorID.
    constructEventBase(env, self,
        { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(""), s.atom(int32_t(0)) });
    platformlib::UncaughtErrorEventSlotsAccess<>(self).setError_(p_error);
}

// Returns the raw atom with no conversion, so the caller gets the very value that was passed in.
// While the base constructor is still running the result is undefined.
Atom UncaughtErrorEvent_get_error(TextEventObject* self, MethodEnv*)
{
    return platformlib::UncaughtErrorEventSlotsAccess<>(self).error_();
}

// Only error is listed, because the constructor has no parameter for text or id; the copy gets the
// constructor's fixed ones.
EventObject* UncaughtErrorEvent_clone(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::UncaughtErrorEvent_class(s.toplevel()), self, { "error" });
}

// Leaves the error out: the string shows only the common Event properties, so code that logs this
// event has to read error itself.
String* UncaughtErrorEvent_toString(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "UncaughtErrorEvent", { "type", "bubbles", "cancelable", "eventPhase" });
}

// --- DataEvent --------------------------------------------------------------------------

void DataEvent_construct(
    TextEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, String* p_data, MethodEnv* env)
{
    BodyScope s(env);
    // The data is handed up as TextEvent's text and no second field is kept, so data and text
    // cannot drift apart.
    constructEventBase(
        env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(p_data) });
}

// data is another name for the inherited text.
String* DataEvent_get_data(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Read through the property, so a subclass that overrides text also changes what data returns.
    const Atom text = s.get(self->toAtom(), "text");
    // Null and undefined both come back as a null string instead of going through the string
    // conversion, so a missing text is not turned into words. Other values are converted.
    return atomIsNullOrUndefined(text) ? nullptr : aotToString(s.frame(), text);
}

void DataEvent_set_data(TextEventObject* self, String* p_value, MethodEnv* env)
{
    BodyScope s(env);
    // Writes to the same place that the getter reads. After data is set to "abc", text reads "abc"
    // as well, and the reverse holds too.
    s.set(self->toAtom(), "text", p_value);
}

// Lists data, not text, although both lead to the same value. It is read through the data getter,
// so an override of data counts; the copy's constructor then stores it as text.
EventObject* DataEvent_clone(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::DataEvent_class(s.toplevel()), self, { "data" });
}

// Shows the value once, as data; listing text too would print the same string twice.
String* DataEvent_toString(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "DataEvent", { "type", "bubbles", "cancelable", "eventPhase", "data" });
}

// --- StatusEvent ------------------------------------------------------------------------

void StatusEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_code, String* p_level, MethodEnv* env)
{
    BodyScope s(env);
    // The base constructor runs before the two fields are filled, so an overridden getter called
    // from it does not see code or level yet.
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::StatusEventSlotsAccess<> fields(self);
    // Both strings go to their slots directly; a subclass that overrides code or level takes part
    // when the value is read, not here.
    fields.setM_code(p_code);
    fields.setM_level(p_level);
}

// Code comes before level, as in the constructor. Both are strings, so a swapped pair would
// compile and run but exchange their meanings.
EventObject* StatusEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::StatusEvent_class(s.toplevel()), self, { "code", "level" });
}

// Code and level are read as properties and shown in constructor order after the Event part.
String* StatusEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(
        s, self, "StatusEvent", { "type", "bubbles", "cancelable", "eventPhase", "code", "level" });
}

// --- MouseEvent -------------------------------------------------------------------------

void MouseEvent_construct(MouseEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    double p_localX, double p_localY, InteractiveObject* p_relatedObject, bool p_ctrlKey, bool p_altKey,
    bool p_shiftKey, bool p_buttonDown, int32_t p_delta, bool p_commandKey, bool p_controlKey,
    int32_t p_clickCount, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // The local coordinates go through their setters, so the event's own setter, or a subclass's,
    // sees each value. They are set one at a time: code run by the first setter cannot rely on
    // localY yet.
    s.set(self->toAtom(), "localX", p_localX);
    s.set(self->toAtom(), "localY", p_localY);
    // The remaining values are plain fields and are written straight to their slots. A null
    // related object is stored as it is, with no need to make a null atom first.
    platformlib::MouseEventSlotsAccess<> fields(self);
    fields.setM_relatedObject(p_relatedObject);
    fields.setM_ctrlKey(p_ctrlKey);
    fields.setM_altKey(p_altKey);
    fields.setM_shiftKey(p_shiftKey);
    fields.setM_buttonDown(p_buttonDown);
    fields.setM_delta(p_delta);
    // In this class, as in the touch and gesture events, commandKey comes before controlKey.
    // KeyboardEvent has them the other way round. Both are bool, so the compiler does not catch a
    // mix-up when code is copied between the classes.
    fields.setM_commandKey(p_commandKey);
    fields.setM_controlKey(p_controlKey);
    fields.setM_clickCount(p_clickCount);
}

// Computed on each read from the current local point, not stored, so a later change of localX or
// localY shows up in the next read.
double MouseEvent_get_stageX(MouseEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return stageCoordinate(s, self, "localX", "localY", &MouseEventObject::getStageX);
}

// Uses the same test as stageX: a NaN localX makes stageY NaN too, even when localY is a number.
double MouseEvent_get_stageY(MouseEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return stageCoordinate(s, self, "localX", "localY", &MouseEventObject::getStageY);
}

// movementX, movementY and isRelatedObjectInaccessible are not carried.
EventObject* MouseEvent_clone(MouseEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Eleven names follow the three common ones, matching the constructor's fourteen parameters
    // before env one by one. stageX and stageY are left out because they are worked out from the
    // local point and have no parameter.
    return cloneAs(s, platformlib::MouseEvent_class(s.toplevel()), self,
        { "localX", "localY", "relatedObject", "ctrlKey", "altKey", "shiftKey", "buttonDown", "delta",
            "commandKey", "controlKey", "clickCount" });
}

// Unlike the clone list, this one includes stageX and stageY, so making the string runs both stage
// getters and, when the local point is known, the native mapping.
String* MouseEvent_toString(MouseEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "MouseEvent",
        { "type", "bubbles", "cancelable", "eventPhase", "localX", "localY", "stageX", "stageY",
            "relatedObject", "ctrlKey", "altKey", "shiftKey", "buttonDown", "delta", "commandKey",
            "controlKey", "clickCount" });
}

// --- TouchEvent -------------------------------------------------------------------------

void TouchEvent_construct(TouchEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    int32_t p_touchPointID, bool p_isPrimaryTouchPoint, double p_localX, double p_localY, double p_sizeX,
    double p_sizeY, double p_pressure, InteractiveObject* p_relatedObject, bool p_ctrlKey, bool p_altKey,
    bool p_shiftKey, bool p_commandKey, bool p_controlKey, double p_timestamp, String* p_touchIntent,
    ByteArrayObject* p_samples, bool p_isTouchPointCanceled, MethodEnv* env)
{
    BodyScope s(env);
    // The accessor is made before the base constructor because the four fields below are written
    // both before and after it. localX and localY get no such early value here; they go through
    // their setters once the base part exists.
    platformlib::TouchEventSlotsAccess<> fields(self);
    // A base constructor that reads an overridden getter sees NaN.
    fields.setM_sizeX(kNumberNaN);
    fields.setM_sizeY(kNumberNaN);
    fields.setM_pressure(kNumberNaN);
    fields.setM_timestamp(kNumberNaN);
    // Everything above this call is what script code run by the base constructor can see;
    // everything below it is the event's real content. Moving the final writes above it would
    // expose half-filled events, and moving the NaN writes below it would make them pointless.
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    fields.setM_touchPointID(p_touchPointID);
    fields.setM_isPrimaryTouchPoint(p_isPrimaryTouchPoint);
    // Set through the properties, as in MouseEvent, while the other values go straight to their
    // slots.
    s.set(self->toAtom(), "localX", p_localX);
    s.set(self->toAtom(), "localY", p_localY);
    fields.setM_sizeY(p_sizeY);
    fields.setM_sizeX(p_sizeX);
    fields.setM_pressure(p_pressure);
    fields.setM_relatedObject(p_relatedObject);
    fields.setM_ctrlKey(p_ctrlKey);
    fields.setM_altKey(p_altKey);
    fields.setM_shiftKey(p_shiftKey);
    fields.setM_commandKey(p_commandKey);
    fields.setM_controlKey(p_controlKey);
    fields.setM_timestamp(p_timestamp);
    fields.setM_touchIntent(p_touchIntent);
    fields.setM_isTouchPointCanceled(p_isTouchPointCanceled);
    // Without samples setSamples is not called at all. TouchEvent_clone passes a byte array that
    // it made itself, so the copy's constructor takes this branch.
    if (p_samples)
        self->setSamples(p_samples);
}

// The touch point follows MouseEvent's rule: no mapping unless both localX and localY are numbers.
double TouchEvent_get_stageX(TouchEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return stageCoordinate(s, self, "localX", "localY", &TouchEventObject::getStageX);
}

// Tests localX as well as localY, so the two stage coordinates become NaN together.
double TouchEvent_get_stageY(TouchEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return stageCoordinate(s, self, "localX", "localY", &TouchEventObject::getStageY);
}

// The samples travel as a byte array of floats; isRelatedObjectInaccessible
// and the tool buttons are not carried.
EventObject* TouchEvent_clone(TouchEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    ClassClosure* byteArrayClass = toplevel->builtinClass(builtinlib::classes::ByteArray);
    // Entry 0 of a construct call's argument array is the class itself, and the count covers only
    // what comes after it. A call without arguments therefore still needs an array of one entry,
    // passed with count 0.
    Atom none[1] = { byteArrayClass->toAtom() };
    auto* bytes
        = static_cast<ByteArrayObject*>(atomPointer<ScriptObject>(byteArrayClass->construct(0, none)));
    // Fills the new array from this event before any constructor argument is gathered. The samples
    // come from a native call and not from a property, which is why cloneAs with its list of names
    // is not enough here.
    self->privateGetSamples(bytes);
    ClassClosure* type = platformlib::TouchEvent_class(toplevel);
    // Entry 0 holds the class, and 1 to 3 hold type, bubbles and cancelable. The last argument
    // lands at index 20, so kMaxArguments has to be at least 21; a new constructor parameter
    // raises that by one.
    Atom argv[eventbodies::kMaxArguments]
        = { type->toAtom(), callByDispatchId(toplevel, self, EventDispatch::type_get),
              callByDispatchId(toplevel, self, EventDispatch::bubbles_get),
              callByDispatchId(toplevel, self, EventDispatch::cancelable_get) };
    // argc is the index of the last filled entry as well as the argument count, since entry 0 is
    // not counted. That is why the lines below increment it before they store.
    int32_t argc = 3;
    // Fifteen values in constructor order, taking argc from 3 to 18. The arguments are matched by
    // position, so a name moved or dropped here shifts the ones after it into the wrong
    // parameters.
    for (const char* name : { "touchPointID", "isPrimaryTouchPoint", "localX", "localY", "sizeX", "sizeY",
             "pressure", "relatedObject", "ctrlKey", "altKey", "shiftKey", "commandKey", "controlKey",
             "timestamp", "touchIntent" })
        argv[++argc] = s.get(self->toAtom(), name);
    // The samples go in at index 19, between touchIntent and isTouchPointCanceled, because that is
    // where the constructor expects them. This place in the middle is why the last name is not
    // part of the loop.
    argv[++argc] = bytes->toAtom();
    argv[++argc] = s.get(self->toAtom(), "isTouchPointCanceled");
    // The count is 20 here, the number of constructor parameters before env.
    return static_cast<EventObject*>(atomPointer<ScriptObject>(type->construct(argc, argv)));
}

// Shows the values the clone carries, plus eventPhase and the stage point, but not the samples.
String* TouchEvent_toString(TouchEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "TouchEvent",
        { "type", "bubbles", "cancelable", "eventPhase", "touchPointID", "isPrimaryTouchPoint", "localX",
            "localY", "stageX", "stageY", "sizeX", "sizeY", "pressure", "relatedObject", "ctrlKey", "altKey",
            "shiftKey", "commandKey", "controlKey", "timestamp", "touchIntent", "isTouchPointCanceled" });
}

// --- GestureEvent and its subclasses ------------------------------------------------------

void GestureEvent_construct(GestureEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_phase, double p_localX, double p_localY, bool p_ctrlKey, bool p_altKey, bool p_shiftKey,
    bool p_commandKey, bool p_controlKey, MethodEnv* env)
{
    BodyScope s(env);
    // GestureEvent takes phase as its own value, so only the three Event arguments go up. Its
    // subclasses pass eleven arguments to this constructor in turn.
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::GestureEventSlotsAccess<> fields(self);
    fields.setM_phase(p_phase);
    // The local point goes through its setters and the rest into slots, the same split as in
    // MouseEvent. For a subclass instance these setters run while the subclass constructor is
    // still inside its base call.
    s.set(self->toAtom(), "localX", p_localX);
    s.set(self->toAtom(), "localY", p_localY);
    fields.setM_ctrlKey(p_ctrlKey);
    fields.setM_altKey(p_altKey);
    fields.setM_shiftKey(p_shiftKey);
    fields.setM_commandKey(p_commandKey);
    fields.setM_controlKey(p_controlKey);
}

// Inherited by the transform and press-and-tap gestures, so for those events too stageX refers to
// the main point.
double GestureEvent_get_stageX(GestureEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return stageCoordinate(s, self, "localX", "localY", &GestureEventObject::getStageX);
}

// Returns NaN when either local coordinate is NaN, as stageX does.
double GestureEvent_get_stageY(GestureEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return stageCoordinate(s, self, "localX", "localY", &GestureEventObject::getStageY);
}

// Phase comes first after the common three, then the local point, then the five key flags. The
// flags are all bool, so their order is kept only by care.
EventObject* GestureEvent_clone(GestureEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::GestureEvent_class(s.toplevel()), self,
        { "phase", "localX", "localY", "ctrlKey", "altKey", "shiftKey", "commandKey", "controlKey" });
}

// The phase in the list is the gesture's own, stored by the constructor; it is not Event's
// eventPhase, which this string does not show.
String* GestureEvent_toString(GestureEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "GestureEvent",
        { "type", "bubbles", "cancelable", "phase", "localX", "localY", "stageX", "stageY", "ctrlKey",
            "altKey", "shiftKey", "commandKey", "controlKey" });
}

// The tap point sits between localY and ctrlKey in the parameter list but belongs to this class,
// so the base call has to skip those two and go on with the key flags.
void PressAndTapGestureEvent_construct(PressAndTapGestureEventObject* self, String* p_type, bool p_bubbles,
    bool p_cancelable, String* p_phase, double p_localX, double p_localY, double p_tapLocalX,
    double p_tapLocalY, bool p_ctrlKey, bool p_altKey, bool p_shiftKey, bool p_commandKey, bool p_controlKey,
    MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self,
        { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(p_phase), s.atom(p_localX),
            s.atom(p_localY), s.atom(p_ctrlKey), s.atom(p_altKey), s.atom(p_shiftKey), s.atom(p_commandKey),
            s.atom(p_controlKey) });
    // Set after the base call and through the properties, like the main point. Until then, code
    // run by the base constructor does not see the tap arguments.
    s.set(self->toAtom(), "tapLocalX", p_tapLocalX);
    s.set(self->toAtom(), "tapLocalY", p_tapLocalY);
}

// Tests the tap point and not the main one: with a known localX and localY but a NaN tapLocalX,
// stageX is mapped while tapStageX is NaN.
double PressAndTapGestureEvent_get_tapStageX(PressAndTapGestureEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return stageCoordinate(s, self, "tapLocalX", "tapLocalY", &PressAndTapGestureEventObject::getTapStageX);
}

// Pairs with tapStageX; both depend on tapLocalX and tapLocalY together.
double PressAndTapGestureEvent_get_tapStageY(PressAndTapGestureEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return stageCoordinate(s, self, "tapLocalX", "tapLocalY", &PressAndTapGestureEventObject::getTapStageY);
}

// tapLocalX and tapLocalY stand between localY and ctrlKey, where the constructor takes them. Put
// at the end, they would land in the bool key parameters and the flags would become coordinates.
EventObject* PressAndTapGestureEvent_clone(PressAndTapGestureEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::PressAndTapGestureEvent_class(s.toplevel()), self,
        { "phase", "localX", "localY", "tapLocalX", "tapLocalY", "ctrlKey", "altKey", "shiftKey",
            "commandKey", "controlKey" });
}

// Shows both points in local coordinates only, with no stage values, so no native mapping runs for
// this string.
String* PressAndTapGestureEvent_toString(PressAndTapGestureEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "PressAndTapGestureEvent",
        { "type", "bubbles", "cancelable", "phase", "localX", "localY", "tapLocalX", "tapLocalY", "ctrlKey",
            "altKey", "shiftKey", "commandKey", "controlKey" });
}

void TransformGestureEvent_construct(TransformGestureEventObject* self, String* p_type, bool p_bubbles,
    bool p_cancelable, String* p_phase, double p_localX, double p_localY, double p_scaleX, double p_scaleY,
    double p_rotation, double p_offsetX, double p_offsetY, bool p_ctrlKey, bool p_altKey, bool p_shiftKey,
    bool p_commandKey, bool p_controlKey, double p_velocity, MethodEnv* env)
{
    BodyScope s(env);
    // The six numbers of this class are NaN until the base constructor returns. A script getter
    // read from there can thus tell "not set yet" from a real value such as scale 1 or offset 0.
    platformlib::TransformGestureEventSlotsAccess<> fields(self);
    fields.setM_scaleX(kNumberNaN);
    fields.setM_scaleY(kNumberNaN);
    fields.setM_rotation(kNumberNaN);
    fields.setM_offsetX(kNumberNaN);
    fields.setM_offsetY(kNumberNaN);
    fields.setM_velocity(kNumberNaN);
    // Hands up eleven of the values. The five from scaleX to offsetY lie in the middle of this
    // parameter list and velocity at its end; all six are this class's own and must not slip into
    // the call.
    constructEventBase(env, self,
        { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(p_phase), s.atom(p_localX),
            s.atom(p_localY), s.atom(p_ctrlKey), s.atom(p_altKey), s.atom(p_shiftKey), s.atom(p_commandKey),
            s.atom(p_controlKey) });
    // The same six fields as above, now with the arguments. A number field added to this class
    // needs a line in both groups.
    fields.setM_scaleX(p_scaleX);
    fields.setM_scaleY(p_scaleY);
    fields.setM_rotation(p_rotation);
    fields.setM_offsetX(p_offsetX);
    fields.setM_offsetY(p_offsetY);
    fields.setM_velocity(p_velocity);
}

// Velocity comes last, after the key flags and apart from the other transform numbers, because the
// constructor takes it there.
EventObject* TransformGestureEvent_clone(TransformGestureEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::TransformGestureEvent_class(s.toplevel()), self,
        { "phase", "localX", "localY", "scaleX", "scaleY", "rotation", "offsetX", "offsetY", "ctrlKey",
            "altKey", "shiftKey", "commandKey", "controlKey", "velocity" });
}

// Includes the stage point inherited from GestureEvent, which the press-and-tap string does not
// show.
String* TransformGestureEvent_toString(TransformGestureEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "TransformGestureEvent",
        { "type", "bubbles", "cancelable", "phase", "localX", "localY", "stageX", "stageY", "scaleX",
            "scaleY", "rotation", "offsetX", "offsetY", "ctrlKey", "altKey", "shiftKey", "commandKey",
            "controlKey", "velocity" });
}

// --- KeyboardEvent ------------------------------------------------------------------------

void KeyboardEvent_construct(KeyboardEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    uint32_t p_charCode, uint32_t p_keyCode, uint32_t p_keyLocation, bool p_ctrlKey, bool p_altKey,
    bool p_shiftKey, bool p_controlKey, bool p_commandKey, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // All eight values of this class go through property setters, none straight to a slot, so a
    // subclass may override any of them. The object's atom is taken once for the eight calls.
    const Atom me = self->toAtom();
    s.set(me, "charCode", p_charCode);
    s.set(me, "keyCode", p_keyCode);
    s.set(me, "keyLocation", p_keyLocation);
    s.set(me, "ctrlKey", p_ctrlKey);
    s.set(me, "altKey", p_altKey);
    s.set(me, "shiftKey", p_shiftKey);
    // controlKey comes before commandKey here, the reverse of the mouse, touch and gesture events.
    // The clone list below keeps this order as well.
    s.set(me, "controlKey", p_controlKey);
    s.set(me, "commandKey", p_commandKey);
}

// The list ends in controlKey, commandKey. Copying the tail of the MouseEvent list would exchange
// the two flags in every copy, with no error to show for it.
EventObject* KeyboardEvent_clone(KeyboardEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::KeyboardEvent_class(s.toplevel()), self,
        { "charCode", "keyCode", "keyLocation", "ctrlKey", "altKey", "shiftKey", "controlKey",
            "commandKey" });
}

// All eight values are read back through the properties that the constructor wrote, after the
// common Event part.
String* KeyboardEvent_toString(KeyboardEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "KeyboardEvent",
        { "type", "bubbles", "cancelable", "eventPhase", "charCode", "keyCode", "keyLocation", "ctrlKey",
            "altKey", "shiftKey", "controlKey", "commandKey" });
}

// --- SoftKeyboardEvent --------------------------------------------------------------------

void SoftKeyboardEvent_construct(SoftKeyboardEventObject* self, String* p_type, bool p_bubbles,
    bool p_cancelable, InteractiveObject* p_relatedObject, String* p_triggerType, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // A property write needs an atom, and a null pointer has no object to ask for one, so a
    // missing related object is turned into the null atom first. Slot setters, as in FocusEvent,
    // take the pointer itself.
    s.set(self->toAtom(), "relatedObject", p_relatedObject ? p_relatedObject->toAtom() : kNullObjectAtom);
    // The trigger type goes straight to its slot, after relatedObject. A relatedObject setter in a
    // subclass therefore runs before the trigger type is stored.
    platformlib::SoftKeyboardEventSlotsAccess<>(self).setM_triggerType(p_triggerType);
}

// Related object first, then trigger type, as the constructor takes them.
EventObject* SoftKeyboardEvent_clone(SoftKeyboardEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(
        s, platformlib::SoftKeyboardEvent_class(s.toplevel()), self, { "relatedObject", "triggerType" });
}

// This string leaves out eventPhase, unlike those of the keyboard and focus events.
String* SoftKeyboardEvent_toString(SoftKeyboardEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(
        s, self, "SoftKeyboardEvent", { "type", "bubbles", "cancelable", "relatedObject", "triggerType" });
}

// --- FocusEvent ---------------------------------------------------------------------------

void FocusEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    InteractiveObject* p_relatedObject, bool p_shiftKey, uint32_t p_keyCode, String* p_direction,
    MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // All four values go to slots, so no setter runs here. A null related object needs no special
    // case.
    platformlib::FocusEventSlotsAccess<> fields(self);
    fields.setM_relatedObject(p_relatedObject);
    fields.setM_shiftKey(p_shiftKey);
    fields.setM_keyCode(p_keyCode);
    fields.setM_direction(p_direction);
}

// The names keep the constructor's order; keyCode is read through its getter like the rest.
EventObject* FocusEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::FocusEvent_class(s.toplevel()), self,
        { "relatedObject", "shiftKey", "keyCode", "direction" });
}

// Shows eventPhase and the four values of this class.
String* FocusEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "FocusEvent",
        { "type", "bubbles", "cancelable", "eventPhase", "relatedObject", "shiftKey", "keyCode",
            "direction" });
}

// --- ProgressEvent ------------------------------------------------------------------------

void ProgressEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    double p_bytesLoaded, double p_bytesTotal, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::ProgressEventSlotsAccess<> fields(self);
    // Both counts are NaN until the base constructor has returned. Zero would not do as the mark,
    // since 0 bytes loaded is a real state at the start of a load.
    fields.setM_bytesLoaded(kNumberNaN);
    fields.setM_bytesTotal(kNumberNaN);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // The arguments replace the marks only now; script code that the base constructor runs does
    // not see them.
    fields.setM_bytesLoaded(p_bytesLoaded);
    fields.setM_bytesTotal(p_bytesTotal);
}

// Both counts are doubles, so loaded has to stay before total; swapped, 10 of 200 bytes would
// become 200 of 10 without an error.
EventObject* ProgressEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::ProgressEvent_class(s.toplevel()), self, { "bytesLoaded", "bytesTotal" });
}

// A re-dispatched status (a URLLoader passing on its stream's) keeps its
// status, redirection, URL and headers.
EventObject* HTTPStatusEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    EventObject* copy
        = cloneAs(s, platformlib::HTTPStatusEvent_class(s.toplevel()), self, { "status", "redirected" });
    // The URL and the headers have no place in the constructor arguments, so they are moved from
    // slot to slot after the copy is built. The slots are read directly: an overridden getter in a
    // subclass has no part in this, while status and redirected are read as properties.
    platformlib::HTTPStatusEventSlotsAccess<> from(self);
    platformlib::HTTPStatusEventSlotsAccess<> to(copy);
    to.setResponseURL(from.responseURL());
    to.setResponseHeaders(from.responseHeaders());
    return copy;
}

// Shows the two counts as they are, with no ratio worked out, so a total of 0 needs no special
// case.
String* ProgressEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "ProgressEvent",
        { "type", "bubbles", "cancelable", "eventPhase", "bytesLoaded", "bytesTotal" });
}

// --- ThrottleEvent ------------------------------------------------------------------------

void ThrottleEvent_construct(ThrottleEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_state, double p_targetFrameRate, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::ThrottleEventSlotsAccess<> fields(self);
    // Only the frame rate is marked, as the one number of this class. The state string is first
    // written after the base call.
    fields.setM_targetFrameRate(kNumberNaN);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    fields.setM_state(p_state);
    fields.setM_targetFrameRate(p_targetFrameRate);
}

// State, then frame rate, in the order of the constructor.
EventObject* ThrottleEvent_clone(ThrottleEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::ThrottleEvent_class(s.toplevel()), self, { "state", "targetFrameRate" });
}

// Reads state and targetFrameRate as properties, after the common Event part.
String* ThrottleEvent_toString(ThrottleEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "ThrottleEvent",
        { "type", "bubbles", "cancelable", "eventPhase", "state", "targetFrameRate" });
}

// --- StageOrientationEvent ---------------------------------------------------------------

void StageOrientationEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_beforeOrientation, String* p_afterOrientation, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // Both orientations are written after the base part, straight to their slots and without a
    // check of the strings.
    platformlib::StageOrientationEventSlotsAccess<> fields(self);
    fields.setM_beforeOrientation(p_beforeOrientation);
    fields.setM_afterOrientation(p_afterOrientation);
}

// Before, then after. Both are strings, so exchanging the names would make the copy report the
// opposite turn.
EventObject* StageOrientationEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::StageOrientationEvent_class(s.toplevel()), self,
        { "beforeOrientation", "afterOrientation" });
}

// Gives both orientations, so the direction of the change can be read from the text; eventPhase is
// left out.
String* StageOrientationEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "StageOrientationEvent",
        { "type", "bubbles", "cancelable", "beforeOrientation", "afterOrientation" });
}

// --- ActivityEvent and FullScreenEvent ---------------------------------------------------

void ActivityEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, bool p_activating, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // The one field of this class, written after the base part. FullScreenEvent hands a value for
    // it up through its own base call.
    platformlib::ActivityEventSlotsAccess<>(self).setM_activating(p_activating);
}

// Only activating follows the common three. FullScreenEvent has its own clone, since this one
// would build an ActivityEvent.
EventObject* ActivityEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::ActivityEvent_class(s.toplevel()), self, { "activating" });
}

// Shows activating after eventPhase; FullScreenEvent's string leaves activating out.
String* ActivityEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(
        s, self, "ActivityEvent", { "type", "bubbles", "cancelable", "eventPhase", "activating" });
}

// --- SampleDataEvent ----------------------------------------------------------------------

void SampleDataEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    double p_theposition, ByteArrayObject* p_thedata, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::SampleDataEventSlotsAccess<> fields(self);
    // The position is marked as not set while the base constructor runs. The data field has no
    // such mark and is filled below, together with the final position.
    fields.setM_position(kNumberNaN);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    fields.setM_position(p_theposition);
    fields.setM_data(p_thedata);
}

// The clone shares the event's ByteArray.
EventObject* SampleDataEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::SampleDataEvent_class(s.toplevel()), self, { "position", "data" });
}

// The data entry stands for the ByteArray property itself; the constructor and the clone take the
// same two values in this order.
String* SampleDataEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(
        s, self, "SampleDataEvent", { "type", "bubbles", "cancelable", "eventPhase", "position", "data" });
}

void FullScreenEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    bool p_fullScreen, bool p_interactive, MethodEnv* env)
{
    BodyScope s(env);
    // The fourth base argument is activating, and it is false whatever p_fullScreen is. An event
    // that reports entering full screen still has activating false, so a listener has to read
    // fullScreen instead.
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(false) });
    platformlib::FullScreenEventSlotsAccess<> fields(self);
    fields.setM_fullScreen(p_fullScreen);
    fields.setM_interactive(p_interactive);
}

// Activating is not listed, because the constructor has no parameter for it and gives the copy
// false again.
EventObject* FullScreenEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(
        s, platformlib::FullScreenEvent_class(s.toplevel()), self, { "fullScreen", "interactive" });
}

// Leaves out the inherited activating and shows the two flags that this class stores.
String* FullScreenEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "FullScreenEvent",
        { "type", "bubbles", "cancelable", "eventPhase", "fullScreen", "interactive" });
}

// --- VsyncStateChangeAvailabilityEvent ----------------------------------------------------

void VsyncStateChangeAvailabilityEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, bool p_available, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // A single flag, stored straight in its slot once the Event part is built.
    platformlib::VsyncStateChangeAvailabilityEventSlotsAccess<>(self).setM_available(p_available);
}

// Available is the fourth constructor argument, right after the common three.
EventObject* VsyncStateChangeAvailabilityEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(
        s, platformlib::VsyncStateChangeAvailabilityEvent_class(s.toplevel()), self, { "available" });
}

// Shows the flag but not eventPhase.
String* VsyncStateChangeAvailabilityEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(
        s, self, "VsyncStateChangeAvailabilityEvent", { "type", "bubbles", "cancelable", "available" });
}

// --- StageVideoAvailabilityEvent --------------------------------------------------------
// Reason and driver are the player's to set (dispatchStageVideoAvailabilityEvent).

void StageVideoAvailabilityEvent_construct(EventObject* self, String* p_type, bool p_bubbles,
    bool p_cancelable, String* p_availability, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // The constructor takes the availability alone, so an event made by script code gets no reason
    // or driver from it.
    platformlib::StageVideoAvailabilityEventSlotsAccess<>(self).setM_availability(p_availability);
}

// --- StageVideoEvent, VideoEvent, AudioOutputChangeEvent ---------------------------------
// codecInfo is the player's to set; the rest inherit Event's text and clone.

void StageVideoEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_status, String* p_colorSpace, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // The two strings go to slots after the base part; they are stored as given, with no check
    // against known values.
    platformlib::StageVideoEventSlotsAccess<> fields(self);
    fields.setM_status(p_status);
    fields.setM_colorSpace(p_colorSpace);
}

void VideoEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, String* p_status, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // Takes a status like StageVideoEvent but no colour space.
    platformlib::VideoEventSlotsAccess<>(self).setM_status(p_status);
}

void AudioOutputChangeEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, String* p_reason, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // The reason is stored as given, null included.
    platformlib::AudioOutputChangeEventSlotsAccess<>(self).setM_reason(p_reason);
}

} // namespace tvmplus

// --- Sensor events -------------------------------------------------------------------------
// Each value is NaN until the Event constructor has run, then the argument.

namespace tvmplus {

void AccelerometerEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    double p_timestamp, double p_accelerationX, double p_accelerationY, double p_accelerationZ,
    MethodEnv* env)
{
    BodyScope s(env);
    platformlib::AccelerometerEventSlotsAccess<> fields(self);
    // The loop runs over pointers to the setters, which works because all four have the same type;
    // a setter with another parameter type would stop the list from compiling. A new number field
    // has to be added here and to the writes after the base call.
    for (auto set : { &decltype(fields)::setM_timestamp, &decltype(fields)::setM_accelerationX,
             &decltype(fields)::setM_accelerationY, &decltype(fields)::setM_accelerationZ })
        (fields.*set)(kNumberNaN);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // Written out one by one, since each field now gets a different argument.
    fields.setM_timestamp(p_timestamp);
    fields.setM_accelerationX(p_accelerationX);
    fields.setM_accelerationY(p_accelerationY);
    fields.setM_accelerationZ(p_accelerationZ);
}

// The timestamp comes first and the three axes follow, as in the constructor; all are doubles, so
// only the order tells them apart.
EventObject* AccelerometerEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::AccelerometerEvent_class(s.toplevel()), self,
        { "timestamp", "accelerationX", "accelerationY", "accelerationZ" });
}

// Shows the four readings after type, bubbles and cancelable, without eventPhase.
String* AccelerometerEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "AccelerometerEvent",
        { "type", "bubbles", "cancelable", "timestamp", "accelerationX", "accelerationY", "accelerationZ" });
}

void DeviceRotationEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    double p_timestamp, double p_roll, double p_pitch, double p_yaw, ArrayObject* p_quaternion,
    MethodEnv* env)
{
    BodyScope s(env);
    platformlib::DeviceRotationEventSlotsAccess<> fields(self);
    // Marks the four numbers only. The quaternion is an array, so its setter takes another type
    // and cannot join this list; it is first written after the base call.
    for (auto set : { &decltype(fields)::setM_timestamp, &decltype(fields)::setM_roll,
             &decltype(fields)::setM_pitch, &decltype(fields)::setM_yaw })
        (fields.*set)(kNumberNaN);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    fields.setM_timestamp(p_timestamp);
    fields.setM_roll(p_roll);
    fields.setM_pitch(p_pitch);
    fields.setM_yaw(p_yaw);
    // The array itself, not a copy.
    fields.setM_quaternion(p_quaternion);
}

// The constructor stores the array it is given, so the copy and the original refer to one
// quaternion array, and a change made through either event shows in both.
EventObject* DeviceRotationEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::DeviceRotationEvent_class(s.toplevel()), self,
        { "timestamp", "roll", "pitch", "yaw", "quaternion" });
}

// The quaternion is shown through its property like the numbers; nothing here formats its elements
// one by one.
String* DeviceRotationEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "DeviceRotationEvent",
        { "type", "bubbles", "cancelable", "timestamp", "roll", "pitch", "yaw", "quaternion" });
}

void GeolocationEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    double p_latitude, double p_longitude, double p_altitude, double p_horizontalAccuracy,
    double p_verticalAccuracy, double p_speed, double p_heading, double p_timestamp, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::GeolocationEventSlotsAccess<> fields(self);
    using Fields = decltype(fields);
    // Pairs a slot setter with the argument meant for it, so the two passes below run over one
    // table and cannot differ in which fields they cover.
    struct Value {
        void (Fields::*set)(double);
        double argument;
    };
    // One row for each number of the event. A new field needs only a row here for both its early
    // NaN and its final value; the clone and string lists below still have to be extended by hand.
    const Value values[] = {
        { &Fields::setM_latitude, p_latitude },
        { &Fields::setM_longitude, p_longitude },
        { &Fields::setM_altitude, p_altitude },
        { &Fields::setM_horizontalAccuracy, p_horizontalAccuracy },
        { &Fields::setM_verticalAccuracy, p_verticalAccuracy },
        { &Fields::setM_speed, p_speed },
        { &Fields::setM_heading, p_heading },
        { &Fields::setM_timestamp, p_timestamp },
    };
    // First pass: every field becomes NaN and the arguments stay untouched in the table. It has to
    // run before the base constructor to have any effect on what script code reads there.
    for (const Value& value : values)
        (fields.*value.set)(kNumberNaN);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // Second pass: the real values. With p_speed 12.5 the speed slot is NaN during the base call
    // and 12.5 after this loop.
    for (const Value& value : values)
        (fields.*value.set)(value.argument);
}

// The timestamp is last here, while the other two sensor events take it first. All eight values
// are doubles, so a list copied from those events would build without complaint and shift each
// reading by one place.
EventObject* GeolocationEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::GeolocationEvent_class(s.toplevel()), self,
        { "latitude", "longitude", "altitude", "horizontalAccuracy", "verticalAccuracy", "speed", "heading",
            "timestamp" });
}

// Lists the readings in constructor order, with the timestamp at the end and no eventPhase.
String* GeolocationEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "GeolocationEvent",
        { "type", "bubbles", "cancelable", "latitude", "longitude", "altitude", "horizontalAccuracy",
            "verticalAccuracy", "speed", "heading", "timestamp" });
}

} // namespace tvmplus
