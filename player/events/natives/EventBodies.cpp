// player/events/natives/EventBodies.cpp: the script halves of Event,
// EventDispatcher and the event classes the dispatch builds, written
// against the generated prototypes. Getters that subclasses may override
// are read through dispatch or late binding, as script code reads them.
#include "gen/platform/ErrorEvent.h"
#include "gen/platform/StatusEvent.h"
#include "gen/platform/TextEvent.h"
#include "gen/platform/UncaughtErrorEvent.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/events/natives/EventDispatcherObject.h"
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

void superConstruct(MethodEnv* env, ScriptObject* self, std::initializer_list<Atom> args)
{
    Atom argv[8] = { self->toAtom() };
    int32_t argc = 0;
    for (Atom a : args)
        argv[++argc] = a;
    callSuperConstructor(env, self->toAtom(), argc, argv);
}

bool isBlankOrTab(uint16_t c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// --- Event --------------------------------------------------------------------------------

void Event_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, {});
    self->ctor(p_type, p_bubbles, p_cancelable);
}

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
    const Atom result = callByDispatchId(s.toplevel(), self, EventDispatch::formatToString, s.atom("Event"),
        s.atom("type"), s.atom("bubbles"), s.atom("cancelable"), s.atom("eventPhase"));
    return atomIsString(result) ? atomPointer<String>(result) : nullptr;
}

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
        String* name = aotToString(s.frame(), argv[i]);
        const Atom value = s.toplevel()->getPublicProperty(self->toAtom(), s.core()->internString(name));
        writer.writeChar(' ').writeString(name).writeChar('=');
        if (atomIsString(value))
            writer.writeChar('"').writeString(atomPointer<String>(value)).writeChar('"');
        else
            writer.writeString(aotToString(s.frame(), value));
    }
    writer.writeChar(']');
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
    if (!p_event)
        s.toplevel()->throwTypeError(1009);
    // A received event goes out again as its clone.
    if (aotToBoolean(s.frame(), callByDispatchId(s.toplevel(), p_event, EventDispatch::target_get))) {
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

String* EventDispatcher_trimHeaderValue(EventDispatcherClass*, String* p_value, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_value)
        s.toplevel()->throwTypeError(1009);
    int32_t start = 0;
    int32_t end = p_value->length();
    while (start < end && isBlankOrTab(p_value->charCodeAt(start)))
        ++start;
    while (end > start && isBlankOrTab(p_value->charCodeAt(end - 1)))
        --end;
    return p_value->substring(start, end);
}

// --- The event classes the dispatch names ------------------------------------------------

void TimerEvent_construct(
    TimerEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
}

void TextEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, String* p_text, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::TextEventSlotsAccess<>(self).setText(p_text);
}

void ErrorEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_text, int32_t p_id, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(p_text) });
    platformlib::ErrorEventSlotsAccess<>(self).setErrorID_(p_id);
}

int32_t ErrorEvent_get_errorID(EventObject* self, MethodEnv*)
{
    return platformlib::ErrorEventSlotsAccess<>(self).errorID_();
}

void IOErrorEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_text, int32_t p_id, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(
        env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(p_text), s.atom(p_id) });
}

void StatusEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_code, String* p_level, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::StatusEventSlotsAccess<>(self).setCode(p_code);
    platformlib::StatusEventSlotsAccess<>(self).setLevel(p_level);
}

void KeyboardEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
}

void UncaughtErrorEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, Atom p_error_in, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::UncaughtErrorEventSlotsAccess<>(self).setError_(p_error_in);
}

Atom UncaughtErrorEvent_get_error(EventObject* self, MethodEnv*)
{
    return platformlib::UncaughtErrorEventSlotsAccess<>(self).error_();
}

void UncaughtErrorEvents_construct(EventDispatcherObject* self, MethodEnv* env)
{
    BodyScope s(env);
    superConstruct(env, self, {});
}

} // namespace tvmplus
