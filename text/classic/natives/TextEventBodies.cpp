// text/classic/natives/TextEventBodies.cpp: the input-method event and the
// HTML page's uncaught-exception event. Values a subclass may override are
// read through their properties, as script code reads them.
#include "gen/platform/HTMLUncaughtScriptExceptionEvent.h"
#include "gen/platform/IMEEvent.h"
#include "gen/platform/TextEvent.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

using platformlib::EventDispatch;

namespace {

// formatToString(className, names...) of Event.
String* formatEvent(
    BodyScope& s, EventObject* self, const char* className, std::initializer_list<const char*> names)
{
    // Holds the receiver, the class name and at most six property names. The count leaves out the
    // receiver: with six names it ends at 7, and the last name sits in argv[7]. A seventh name
    // needs a larger array.
    Atom argv[8] = { self->toAtom(), s.atom(className) };
    int32_t argc = 1;
    for (const char* name : names)
        argv[++argc] = s.atom(name);
    // Called through the object's method table, so a subclass's formatToString is the one that
    // runs. A result that is not a string becomes null.
    const Atom result = callDispatchedMethod(self->vtable(), EventDispatch::formatToString, argc, argv);
    return atomIsString(result) ? atomPointer<String>(result) : nullptr;
}

} // namespace

// --- IMEEvent ---------------------------------------------------------------------------

void IMEEvent_construct(TextEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_text, ScriptObject* p_imeClient, MethodEnv* env)
{
    BodyScope s(env);
    Atom argv[5]
        = { self->toAtom(), s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(p_text) };
    // The superclass takes four arguments after the receiver. The client is not among them and is
    // kept in this class's own slot.
    callSuperConstructor(env, self->toAtom(), 4, argv);
    platformlib::IMEEventSlotsAccess<>(self).setM_imeClient(p_imeClient);
}

EventObject* IMEEvent_clone(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    ClassClosure* type = platformlib::IMEEvent_class(toplevel);
    // The order must match the parameters of IMEEvent_construct, after the class in slot 0.
    // Reading through the getters means that a subclass's overridden values go into the copy.
    Atom argv[6] = { type->toAtom(), callByDispatchId(toplevel, self, EventDispatch::type_get),
        callByDispatchId(toplevel, self, EventDispatch::bubbles_get),
        callByDispatchId(toplevel, self, EventDispatch::cancelable_get), s.get(self->toAtom(), "text"),
        s.get(self->toAtom(), "imeClient") };
    // The copy is a plain IMEEvent even when the event being cloned belongs to a subclass.
    return static_cast<EventObject*>(atomPointer<ScriptObject>(type->construct(5, argv)));
}

String* IMEEvent_toString(TextEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(
        s, self, "IMEEvent", { "type", "bubbles", "cancelable", "eventPhase", "text", "imeClient" });
}

// --- HTMLUncaughtScriptExceptionEvent ----------------------------------------------------

void HTMLUncaughtScriptExceptionEvent_construct(EventObject* self, Atom p_exceptionValue, MethodEnv* env)
{
    BodyScope s(env);
    // The type is fixed, and the event does not bubble but can be cancelled.
    Atom argv[4] = { self->toAtom(), s.atom("uncaughtScriptException"), s.atom(false), s.atom(true) };
    callSuperConstructor(env, self->toAtom(), 3, argv);
    platformlib::HTMLUncaughtScriptExceptionEventSlotsAccess<> fields(self);
    fields.setExceptionValue(p_exceptionValue);
    // The exception's own stack trace is copied on the first read only.
    ArrayObject* pending = nullptr;
    if (atomIsObject(p_exceptionValue)) {
        const Multiname name = s.name("stackTrace");
        auto* value = atomPointer<ScriptObject>(p_exceptionValue);
        // Asked before reading, because reading a property that a sealed object lacks would raise
        // an error while the event is being constructed.
        if (s.toplevel()->hasProperty(p_exceptionValue, &name, value->vtable())) {
            const Atom trace = s.get(p_exceptionValue, "stackTrace");
            // Only an Array counts as a stack trace. With a string there, or a thrown number as
            // the exception, pending stays null and the getter returns null.
            if (atomIsObject(trace))
                pending = dynamic_cast<ArrayObject*>(atomPointer<ScriptObject>(trace));
        }
    }
    // A non-null pending array means that the copy has not been made yet. The getter and the
    // setter both clear it, and from then on m_stackTrace alone holds the answer.
    fields.setM_pendingStackTrace(pending);
    fields.setM_stackTrace(nullptr);
}

ArrayObject* HTMLUncaughtScriptExceptionEvent_get_stackTrace(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::HTMLUncaughtScriptExceptionEventSlotsAccess<> fields(self);
    // Changes to the exception's array show up until the first read and not after it. Later reads
    // return the same copied array, so what one reader changes in it the next one sees.
    if (ArrayObject* pending = fields.m_pendingStackTrace()) {
        const uint32_t n = pending->getLengthProperty();
        ArrayObject* copy = arrayClassOf(s.toplevel())->newArray(n);
        // The elements are copied by reference, so the frame objects in both arrays are the same.
        for (uint32_t i = 0; i < n; ++i)
            copy->setUintProperty(i, pending->getUintProperty(i));
        fields.setM_stackTrace(copy);
        fields.setM_pendingStackTrace(nullptr);
    }
    return fields.m_stackTrace();
}

void HTMLUncaughtScriptExceptionEvent_set_stackTrace(EventObject* self, ArrayObject* p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    platformlib::HTMLUncaughtScriptExceptionEventSlotsAccess<> fields(self);
    fields.setM_stackTrace(p_value);
    // Without this, the next read would copy the exception's trace over the value just assigned.
    fields.setM_pendingStackTrace(nullptr);
}

EventObject* HTMLUncaughtScriptExceptionEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    ClassClosure* type = platformlib::HTMLUncaughtScriptExceptionEvent_class(s.toplevel());
    // Only the exception value is passed on, and the constructor derives the clone's stack trace
    // from it again. The value is read as a property, so an override in a subclass counts.
    Atom argv[2] = { type->toAtom(), s.get(self->toAtom(), "exceptionValue") };
    return static_cast<EventObject*>(atomPointer<ScriptObject>(type->construct(1, argv)));
}

} // namespace tvmplus
