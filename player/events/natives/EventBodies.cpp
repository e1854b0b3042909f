// player/events/natives/EventBodies.cpp: the script halves of Event,
// EventDispatcher and the event classes the dispatch builds, written
// against the generated prototypes. Getters that subclasses may override
// are read through dispatch or late binding, as script code reads them.
#include "gen/platform/ErrorEvent.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/HTTPStatusEvent.h"
#include "gen/platform/PermissionEvent.h"
#include "gen/platform/StatusEvent.h"
#include "gen/platform/TextEvent.h"
#include "gen/platform/URLRequestHeader.h"
#include "gen/platform/UncaughtErrorEvent.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotConversions.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

using platformlib::EventDispatch;

namespace {

// Puts the receiver in slot 0 and the arguments behind it; argc leaves the receiver out. With
// type, bubbles and cancelable, argv[1] to argv[3] are filled and argc is 3. The array has room
// for seven arguments, and nothing checks a longer list.
void superConstruct(MethodEnv* env, ScriptObject* self, std::initializer_list<Atom> args)
{
    Atom argv[8] = { self->toAtom() };
    int32_t argc = 0;
    for (Atom a : args)
        argv[++argc] = a;
    callSuperConstructor(env, self->toAtom(), argc, argv);
}

// Line breaks and other white space do not count as blanks, so trimHeaderValue leaves them in a
// value.
bool isBlankOrTab(uint16_t c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// --- Event --------------------------------------------------------------------------------

void Event_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, MethodEnv* env)
{
    BodyScope s(env);
    // The base constructor runs before the native fields are set, as it would in a script
    // constructor.
    superConstruct(env, self, {});
    self->ctor(p_type, p_bubbles, p_cancelable);
}

// Makes a plain Event whatever the class of self, so a subclass that does not override clone loses
// its type and extra fields when it is dispatched again. The three values are read through
// dispatch and so honour overridden getters.
EventObject* Event_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    Atom argv[4] = { kUndefinedAtom, callByDispatchId(toplevel, self, EventDispatch::type_get),
        callByDispatchId(toplevel, self, EventDispatch::bubbles_get),
        callByDispatchId(toplevel, self, EventDispatch::cancelable_get) };
    argv[0] = platformlib::Event_class(toplevel)->toAtom();
    return static_cast<EventObject*>(atomPointer<ScriptObject>(platformlib::Event_new(toplevel, 3, argv)));
}

String* Event_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Called through dispatch, so a subclass that overrides formatToString shapes this text too. A
    // result that is no string becomes null.
    const Atom result = callByDispatchId(s.toplevel(), self, EventDispatch::formatToString, s.atom("Event"),
        s.atom("type"), s.atom("bubbles"), s.atom("cancelable"), s.atom("eventPhase"));
    return atomIsString(result) ? atomPointer<String>(result) : nullptr;
}

// Writes the class name and then name=value for each requested property, with quotes around
// strings only. For the class name "Event", a type of "open" and bubbles false, the names type and
// bubbles give [Event type="open" bubbles=false].
String* Event_formatToString(
    EventObject* self, String* p_className, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    BodyScope s(env);
    StringBuffer buffer(s.core()->gc());
    TextWriter writer(&buffer, s.core());
    writer.writeChar('[');
    if (p_className)
        writer.writeString(p_className);
    else
        writer.writeCString("null");
    for (uint32_t i = 0; i < argc; ++i) {
        // A name may be any value, so it is converted to a string and interned before it serves as
        // a property name. The property is read as script reads it, so getters run here and may
        // raise.
        String* name = aotToString(s.frame(), argv[i]);
        const Atom value = s.toplevel()->getPublicProperty(self->toAtom(), s.core()->internString(name));
        writer.writeChar(' ').writeString(name).writeChar('=');
        if (atomIsString(value))
            writer.writeChar('"').writeString(atomPointer<String>(value)).writeChar('"');
        else
            writer.writeString(aotToString(s.frame(), value));
    }
    writer.writeChar(']');
    // The buffer holds UTF-8 bytes, so the string must be made by the UTF-8 constructor to keep
    // characters beyond ASCII.
    return s.core()->newStringUTF8(buffer.bytes(), buffer.length());
}

// --- EventDispatcher --------------------------------------------------------------------

void EventDispatcher_construct(EventDispatcherObject* self, ScriptObject* p_target, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, {});
    self->ctor(p_target);
}

bool EventDispatcher_dispatchEvent(EventDispatcherObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    // The throw does not come back; the code below relies on p_event being non-null from here on.
    if (!p_event)
        s.toplevel()->throwTypeError(1009);
    // A received event goes out again as its clone.
    if (aotToBoolean(s.frame(), callByDispatchId(s.toplevel(), p_event, EventDispatch::target_get))) {
        // Called through dispatch so that a subclass's own clone keeps its extra fields. Script
        // can return anything from such an override, so a result that is no event raises the same
        // error as a null event.
        const Atom copy = callByDispatchId(s.toplevel(), p_event, EventDispatch::clone);
        p_event = atomIsObject(copy) ? dynamic_cast<EventObject*>(atomPointer<ScriptObject>(copy)) : nullptr;
        if (!p_event)
            s.toplevel()->throwTypeError(1009);
    }
    return self->dispatchEventFunction(p_event);
}

String* EventDispatcher_toString(EventDispatcherObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return self->formatObjectString();
}

void EventDispatcher_dispatchHttpStatusEvent(EventDispatcherObject* self, uint32_t p_status,
    bool p_redirected, String* p_responseURL, String* p_headers, MethodEnv* env)
{
    BodyScope s(env);
    ClassClosure* eventClass = platformlib::HTTPStatusEvent_class(s.toplevel());
    // The type text is read from the class's own constant instead of being spelled out here, so
    // native code and script agree on one value.
    String* type = platformlib::HTTPStatusEventClassSlotsAccess<>(eventClass).HTTP_RESPONSE_STATUS();
    self->dispatchHTTPStatusEvent(type, int32_t(p_status), p_redirected, p_responseURL, p_headers);
}

// Builds the event, fills in the response URL, splits the raw header text into name and value
// pairs and dispatches. No listener test comes first, so the event is built even when nobody
// listens.
void EventDispatcherObject::dispatchHTTPStatusEvent(
    String* type, int32_t status, bool redirected, String* responseURL, String* headerText)
{
    Toplevel* toplevel = this->toplevel();
    TvmCore* core = this->core();
    auto stringAtom = [](String* text) { return text ? text->toAtom() : kNullStringAtom; };
    // What goes wrong here is dropped: the network code that asked has no
    // script to hand an error to.
    runCatchingErrors(core, [&] {
        ClassClosure* eventClass = platformlib::HTTPStatusEvent_class(toplevel);
        Atom argv[6] = { eventClass->toAtom(), stringAtom(type), kFalseAtom, kFalseAtom, intToAtom(status),
            booleanToAtom(redirected) };
        auto* event = static_cast<EventObject*>(atomPointer<ScriptObject>(eventClass->construct(5, argv)));
        platformlib::HTTPStatusEventSlotsAccess<>(event).setResponseURL(responseURL);
        // This is the empty array HTTPStatusEvent_construct stored; the headers are pushed into
        // that same object. Without an array or a header text the loop does not run, and the event
        // goes out without headers.
        ArrayObject* headers = platformlib::HTTPStatusEventSlotsAccess<>(event).responseHeaders();
        ClassClosure* headerClass = platformlib::URLRequestHeader_class(toplevel);
        ClassClosure* dispatcherClass = platformlib::EventDispatcher_class(toplevel);
        // Every CR LF pair ends a piece; a piece without a colon is no header.
        const int32_t length = headerText ? headerText->length() : 0;
        // Cuts one piece per round. "A: 1\r\nB:2" has length 9: the first piece is 0 to 4 with its
        // colon at 1, giving "A" and " 1"; the next starts at 6 and ends at 9, giving "B" and "2".
        // Then start becomes 11, past the length, and the loop ends.
        for (int32_t start = 0; start <= length && headers && headerText;) {
            int32_t end = start;
            while (end < length
                && !(headerText->charCodeAt(end) == '\r' && end + 1 < length
                    && headerText->charCodeAt(end + 1) == '\n'))
                ++end;
            // The search stops at the first colon, so later ones stay in the value: "Host: a:80"
            // splits into "Host" and " a:80".
            int32_t colon = start;
            while (colon < end && headerText->charCodeAt(colon) != ':')
                ++colon;
            if (colon < end) {
                // The value still carries the blanks that follow the colon; the class's own trim
                // method takes them off. The name is passed on untrimmed.
                const Atom value = callByDispatchId(dispatcherClass->vtable(),
                    platformlib::EventDispatcherDispatch::class_trimHeaderValue, dispatcherClass->toAtom(),
                    stringAtom(headerText->substring(colon + 1, end)));
                Atom headerArgs[3]
                    = { headerClass->toAtom(), stringAtom(headerText->substring(start, colon)), value };
                headers->push(headerClass->construct(2, headerArgs));
            }
            // Skips the CR LF pair. After the last piece end equals length, so this moves start
            // beyond it and stops the loop.
            start = end + 2;
        }
        // Goes through the dispatchEvent method that script sees, so a subclass that overrides it
        // also receives this event.
        callByDispatchId(
            toplevel, this, platformlib::EventDispatcherDispatch::dispatchEvent, event->toAtom());
    });
}

String* EventDispatcher_trimHeaderValue(EventDispatcherClass*, String* p_value, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_value)
        s.toplevel()->throwTypeError(1009);
    // Moves both ends inwards. For " \ttext " of length 7, start stops at 2 and end at 6, which
    // leaves "text". In a value of blanks only, start meets end, the second loop does nothing and
    // the result is empty.
    int32_t start = 0;
    int32_t end = p_value->length();
    while (start < end && isBlankOrTab(p_value->charCodeAt(start)))
        ++start;
    while (end > start && isBlankOrTab(p_value->charCodeAt(end - 1)))
        --end;
    return p_value->substring(start, end);
}

// --- TimerEvent -------------------------------------------------------------------------

void TimerEvent_construct(
    TimerEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
}

// The base constructor gets the three common arguments; status and redirected are kept in this
// class's own slots, from which the getters read.
void HTTPStatusEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    int32_t p_status, bool p_redirected, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::HTTPStatusEventSlotsAccess<> fields(self);
    fields.setStatus_(p_status);
    fields.setRedirected_(p_redirected);
    // Each event gets an array of its own. dispatchHTTPStatusEvent pushes into it, so a shared
    // array would carry headers over from one event to the next.
    fields.setResponseHeaders(arrayClassOf(s.toplevel())->newArray());
}

int32_t HTTPStatusEvent_get_status(EventObject* self, MethodEnv*)
{
    return platformlib::HTTPStatusEventSlotsAccess<>(self).status_();
}

bool HTTPStatusEvent_get_redirected(EventObject* self, MethodEnv*)
{
    return platformlib::HTTPStatusEventSlotsAccess<>(self).redirected_();
}

// Name and value are stored as given, null included; nothing is trimmed or checked here.
void URLRequestHeader_construct(ScriptObject* self, String* p_name, String* p_value, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, {});
    platformlib::URLRequestHeaderSlotsAccess<> fields(self);
    fields.setName(p_name);
    fields.setValue(p_value);
}

void PermissionEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, String* p_status, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::PermissionEventSlotsAccess<>(self).setStatus_(p_status);
}

String* PermissionEvent_get_status(EventObject* self, MethodEnv*)
{
    return platformlib::PermissionEventSlotsAccess<>(self).status_();
}

// Needed beside Event_clone because that one would drop the status. Four arguments follow the
// class atom, and the status is read through its getter like the common three. A subclass without
// its own clone becomes a plain PermissionEvent.
EventObject* PermissionEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    ClassClosure* type = platformlib::PermissionEvent_class(toplevel);
    Atom argv[5] = { type->toAtom(), callByDispatchId(toplevel, self, EventDispatch::type_get),
        callByDispatchId(toplevel, self, EventDispatch::bubbles_get),
        callByDispatchId(toplevel, self, EventDispatch::cancelable_get),
        callByDispatchId(toplevel, self, platformlib::PermissionEventDispatch::status_get) };
    return static_cast<EventObject*>(atomPointer<ScriptObject>(type->construct(4, argv)));
}

// The event has no "permission" property: reading one from the sealed
// class would throw ReferenceError 1069, so the text names only the fields
// it has.
String* PermissionEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The status is among the names, so a granted event reads like [PermissionEvent type="x"
    // bubbles=false cancelable=false status="granted"].
    const Atom result = callByDispatchId(s.toplevel(), self, EventDispatch::formatToString,
        s.atom("PermissionEvent"), s.atom("type"), s.atom("bubbles"), s.atom("cancelable"), s.atom("status"));
    return atomIsString(result) ? atomPointer<String>(result) : nullptr;
}

void UncaughtErrorEvents_construct(EventDispatcherObject* self, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, {});
}

} // namespace tvmplus
