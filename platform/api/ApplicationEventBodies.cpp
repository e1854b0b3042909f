// platform/api/ApplicationEventBodies.cpp: the script halves of the
// application's event classes (how it was invoked, from a page or
// otherwise, a context menu's selection, the pointer outside the stage, a
// window's bounds and display state). Values a subclass may override are read through their
// properties, as script code reads them.
#include "gen/platform/BrowserInvokeEvent.h"
#include "gen/platform/ContextMenuEvent.h"
#include "gen/platform/Event.h"
#include "gen/platform/File.h"
#include "gen/platform/InvokeEvent.h"
#include "gen/platform/MouseEvent.h"
#include "gen/platform/NativeWindowBoundsEvent.h"
#include "gen/platform/NativeWindowDisplayStateEvent.h"
#include "gen/platform/ScreenMouseEvent.h"
#include "platform/api/files/FileObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/events/natives/EventBodySupport.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <limits>

namespace tvmplus {

using eventbodies::cloneAs;
using eventbodies::constructEventBase;
using eventbodies::formatEvent;

// --- ContextMenuEvent ---------------------------------------------------------------------

void ContextMenuEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    InteractiveObject* p_mouseTarget, InteractiveObject* p_contextMenuOwner, MethodEnv* env)
{
    // The scope comes first in each body here, since the atoms for the base constructor and the
    // toplevel for the class lookup are taken from it.
    BodyScope s(env);
    // The base constructor receives just the three arguments Event knows. The event's own values
    // are stored afterwards, directly in its slots.
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::ContextMenuEventSlotsAccess<> fields(self);
    fields.setM_mouseTarget(p_mouseTarget);
    fields.setM_contextMenuOwner(p_contextMenuOwner);
}

// isMouseTargetInaccessible is not copied.
EventObject* ContextMenuEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The names stand in the order of the constructor's parameters after type, bubbles and
    // cancelable, and must keep that order. The class is named here and not taken from self, so a
    // subclass that does not override clone gets a plain ContextMenuEvent.
    return cloneAs(
        s, platformlib::ContextMenuEvent_class(s.toplevel()), self, { "mouseTarget", "contextMenuOwner" });
}

// The class name is a fixed text, so a subclass prints as ContextMenuEvent unless it overrides
// this. This is the one list here that includes eventPhase.
String* ContextMenuEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "ContextMenuEvent",
        { "type", "bubbles", "cancelable", "eventPhase", "mouseTarget", "contextMenuOwner" });
}

// --- InvokeEvent ------------------------------------------------------------------------

void InvokeEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    FileObject* p_dir, ArrayObject* p_argv, String* p_reason, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::InvokeEventSlotsAccess<> fields(self);
    // Script code sees this slot as currentDirectory and the next one as arguments; clone uses
    // those property names, not the slot names.
    fields.setM_dir(p_dir);
    // Keeps the caller's Array itself, so a later change to its elements shows in the event.
    fields.setM_argv(p_argv);
    fields.setM_reason(p_reason);
}

// The copy shares the directory and the arguments Array.
EventObject* InvokeEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Reading by property means that a subclass overriding currentDirectory has its own value put
    // into the copy.
    return cloneAs(
        s, platformlib::InvokeEvent_class(s.toplevel()), self, { "currentDirectory", "arguments", "reason" });
}

// --- BrowserInvokeEvent -------------------------------------------------------------------

void BrowserInvokeEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    ArrayObject* p_arguments, String* p_sandboxType, String* p_securityDomain, bool p_isHTTPS,
    bool p_isUserEvent, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::BrowserInvokeEventSlotsAccess<> fields(self);
    // Stores the reference without copying the Array, just as InvokeEvent does.
    fields.setM_arguments(p_arguments);
    fields.setM_sandboxType(p_sandboxType);
    fields.setM_securityDomain(p_securityDomain);
    fields.setM_isHTTPS(p_isHTTPS);
    fields.setM_isUserEvent(p_isUserEvent);
}

// The copy shares the arguments Array.
EventObject* BrowserInvokeEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Order matters most here: sandboxType and securityDomain are both Strings, and isHTTPS and
    // isUserEvent both Booleans, so a swapped pair would pass the type checks and only show as
    // wrong values in the copy.
    return cloneAs(s, platformlib::BrowserInvokeEvent_class(s.toplevel()), self,
        { "arguments", "sandboxType", "securityDomain", "isHTTPS", "isUserEvent" });
}

// --- NativeWindowBoundsEvent ----------------------------------------------------------------

void NativeWindowBoundsEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    ScriptObject* p_beforeBounds, ScriptObject* p_afterBounds, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::NativeWindowBoundsEventSlotsAccess<> fields(self);
    // Both rectangles are kept by reference, typed as plain ScriptObject. Code that reuses a
    // Rectangle after creating the event changes what listeners read from it.
    fields.setM_beforeBounds(p_beforeBounds);
    fields.setM_afterBounds(p_afterBounds);
}

// The copy shares both Rectangles.
EventObject* NativeWindowBoundsEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Before comes first, as in the constructor. Both have the same type, so a swap would go
    // through without an error and reverse the change the event describes.
    return cloneAs(
        s, platformlib::NativeWindowBoundsEvent_class(s.toplevel()), self, { "beforeBounds", "afterBounds" });
}

String* NativeWindowBoundsEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Prints both rectangles through their properties, so an overridden getter also decides what
    // appears in the text.
    return formatEvent(s, self, "NativeWindowBoundsEvent",
        { "type", "bubbles", "cancelable", "beforeBounds", "afterBounds" });
}

// --- NativeWindowDisplayStateEvent ----------------------------------------------------------

void NativeWindowDisplayStateEvent_construct(EventObject* self, String* p_type, bool p_bubbles,
    bool p_cancelable, String* p_beforeDisplayState, String* p_afterDisplayState, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::NativeWindowDisplayStateEventSlotsAccess<> fields(self);
    // The state names are stored as passed; this constructor does not compare them with a list of
    // known states.
    fields.setM_beforeDisplayState(p_beforeDisplayState);
    fields.setM_afterDisplayState(p_afterDisplayState);
}

// Passes on the two state Strings, before and then after. Strings are immutable in script, so
// unlike the bounds event, the copy shares nothing that could change later.
EventObject* NativeWindowDisplayStateEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::NativeWindowDisplayStateEvent_class(s.toplevel()), self,
        { "beforeDisplayState", "afterDisplayState" });
}

// Leaves out eventPhase, as the bounds event does, and shows the state before the state after.
String* NativeWindowDisplayStateEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "NativeWindowDisplayStateEvent",
        { "type", "bubbles", "cancelable", "beforeDisplayState", "afterDisplayState" });
}

// --- ScreenMouseEvent -------------------------------------------------------------------

void ScreenMouseEvent_construct(MouseEventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    double p_screenX, double p_screenY, bool p_ctrlKey, bool p_altKey, bool p_shiftKey, bool p_buttonDown,
    bool p_commandKey, bool p_controlKey, MethodEnv* env)
{
    // The base is the mouse event here, so key and button states go to its constructor and only
    // the screen position lives in this class. Its argument order differs from this one: the wheel
    // delta stands between buttonDown and commandKey, and the click count comes last.
    BodyScope s(env);
    platformlib::ScreenMouseEventSlotsAccess<> fields(self);
    // Set ahead of the base constructor, so that anything reading the position while it runs gets
    // NaN and not a number that looks like a real point on the screen.
    fields.setM_screenX(std::numeric_limits<double>::quiet_NaN());
    fields.setM_screenY(std::numeric_limits<double>::quiet_NaN());
    // Local coordinates 0, no related object, no wheel delta, no clicks.
    constructEventBase(env, self,
        { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable), s.atom(0.0), s.atom(0.0), kNullObjectAtom,
            s.atom(p_ctrlKey), s.atom(p_altKey), s.atom(p_shiftKey), s.atom(p_buttonDown), s.atom(int32_t(0)),
            s.atom(p_commandKey), s.atom(p_controlKey), s.atom(int32_t(0)) });
    // The real position replaces NaN only once the base constructor has returned. Moving these two
    // lines above that call would let the position be seen early.
    fields.setM_screenX(p_screenX);
    fields.setM_screenY(p_screenY);
}

// The eight names match the constructor's parameters after the first three. Local coordinates,
// related object, wheel delta and click count are missing because the constructor takes none of
// them; the copy gets the fixed values again, whatever self holds.
EventObject* ScreenMouseEvent_clone(MouseEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::ScreenMouseEvent_class(s.toplevel()), self,
        { "screenX", "screenY", "ctrlKey", "altKey", "shiftKey", "buttonDown", "commandKey", "controlKey" });
}

// Lists the values this constructor accepts and omits the mouse fields it fixes, such as the local
// coordinates and the wheel delta.
String* ScreenMouseEvent_toString(MouseEventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "ScreenMouseEvent",
        { "type", "bubbles", "cancelable", "screenX", "screenY", "ctrlKey", "altKey", "shiftKey",
            "buttonDown", "commandKey", "controlKey" });
}

} // namespace tvmplus
