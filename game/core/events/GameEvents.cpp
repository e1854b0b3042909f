// game/core/events/GameEvents.cpp: the two events that carry a value, a
// number (ValueEvent) or two texts (StringEvent), between screens and
// their panels. A clone keeps the values, so re-dispatching does.
#include "game/core/ScriptCalls.h"
#include "gen/game/GameMembers.h"
#include "gen/game/StringEvent.h"
#include "gen/game/ValueEvent.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

namespace {

// A null String* has no object to call toAtom() on, so it becomes the null atom here and the super
// constructor receives a script null.
Atom eventTextOrNull(String* s)
{
    return s ? s->toAtom() : kNullAtom;
}

// Fills the argument array that both event constructors hand to their super constructor. The
// receiver goes in slot 0 and the three arguments follow, so type "change" with bubbles true and
// cancelable false gives self, "change", true, false.
Atom superArguments(Toplevel*, String* type, bool bubbles, bool cancelable, Atom (&argv)[4], Atom self)
{
    argv[0] = self;
    argv[1] = eventTextOrNull(type);
    argv[2] = bubbles ? kTrueAtom : kFalseAtom;
    argv[3] = cancelable ? kTrueAtom : kFalseAtom;
    return self;
}

} // namespace

void ValueEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, double p_value, MethodEnv* env)
{
    Atom argv[4];
    superArguments(self->toplevel(), p_type, p_bubbles, p_cancelable, argv, self->toAtom());
    // The count 3 leaves out the receiver in argv[0], although the array holds four atoms. The
    // value is not among the arguments; it is stored in this class's own slot afterwards.
    callSuperConstructor(env, self->toAtom(), 3, argv);
    gamelib::ValueEventSlotsAccess<>(self).setValue(p_value);
}

// Builds the copy by running the script constructor, so the arguments must stay in the order
// ValueEvent_construct takes them: type, bubbles, cancelable, value. The class name is fixed, so
// the result is a ValueEvent whatever the class of self.
EventObject* ValueEvent_clone(EventObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom copy = construct(t, "verodIred.events.ValueEvent",
        { get(t, me, "type"), get(t, me, "bubbles"), get(t, me, "cancelable"),
            get(t, me, gamelib::members::ValueEvent::value) });
    return static_cast<EventObject*>(objectOf(copy));
}

// The first text is the label to print and the rest are property names, not values; formatToString
// looks each one up on this event.
String* ValueEvent_toString(EventObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    return self->core()->atomToString(call(t, self->toAtom(), "formatToString",
        { textAtom(t, "ValueEvent"), textAtom(t, "type"), textAtom(t, "bubbles"), textAtom(t, "cancelable"),
            textAtom(t, "eventPhase"), textAtom(t, "value") }));
}

// Only type, bubbles and cancelable go to the super constructor. The two texts are written to
// their slots after it returns.
void StringEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_value, String* p_value2, MethodEnv* env)
{
    Atom argv[4];
    superArguments(self->toplevel(), p_type, p_bubbles, p_cancelable, argv, self->toAtom());
    callSuperConstructor(env, self->toAtom(), 3, argv);
    gamelib::StringEventSlotsAccess<> slots(self);
    slots.setValue(p_value);
    slots.setValue2(p_value2);
}

// Both texts are Strings, so swapping value and value2 in this list would raise no error and would
// exchange them in each clone. A field added to the constructor has to be added here too, or
// re-dispatching loses it.
EventObject* StringEvent_clone(EventObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom copy = construct(t, "verodIred.events.StringEvent",
        { get(t, me, "type"), get(t, me, "bubbles"), get(t, me, "cancelable"),
            get(t, me, gamelib::members::StringEvent::value),
            get(t, me, gamelib::members::StringEvent::value2) });
    return static_cast<EventObject*>(objectOf(copy));
}

String* StringEvent_toString(EventObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    return self->core()->atomToString(call(t, self->toAtom(), "formatToString",
        { textAtom(t, "StringEvent"), textAtom(t, "type"), textAtom(t, "bubbles"), textAtom(t, "cancelable"),
            textAtom(t, "eventPhase"), textAtom(t, "value"), textAtom(t, "value2") }));
}

} // namespace tvmplus
