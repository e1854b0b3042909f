// net/mediaserver/natives/NetStatusEventBodies.cpp: the script halves of
// the net event classes: NetStatusEvent, which connections, streams,
// groups and shared objects dispatch as "netStatus"; NetDataEvent (timed
// data, whose text leaves out its info), NetMonitorEvent (a new stream)
// and NetFilterEvent (a header and data pair, labelled
// "NetTransformEvent" in its text).
#include "gen/platform/NetDataEvent.h"
#include "gen/platform/NetFilterEvent.h"
#include "gen/platform/NetMonitorEvent.h"
#include "gen/platform/NetStatusEvent.h"
#include "player/events/natives/EventBodySupport.h"

#include <cmath>

namespace tvmplus {

using namespace eventbodies;

// The constructors here share one order: give the payload fields an empty value, run the base
// constructor with type, bubbles and cancelable, then store the payload arguments. If the base
// constructor throws, the payload stays empty, because the arguments are stored only after it
// returns.
void NetStatusEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, Atom p_info, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NetStatusEventSlotsAccess<> fields(self);
    fields.setM_info(kNullObjectAtom);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    fields.setM_info(p_info);
}

EventObject* NetStatusEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The list names the one field this class adds. The constructor takes its value as the
    // argument after type, bubbles and cancelable.
    return cloneAs(s, platformlib::NetStatusEvent_class(s.toplevel()), self, { "info" });
}

String* NetStatusEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "NetStatusEvent", { "type", "bubbles", "cancelable", "eventPhase", "info" });
}

void NetDataEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    double p_timestamp, Atom p_info, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NetDataEventSlotsAccess<> fields(self);
    fields.setM_info(kNullObjectAtom);
    // The timestamp is a number and has no null, so NaN marks it as not set while the base
    // constructor runs. NaN is unequal even to itself, so a check for this state needs isnan, not
    // ==.
    fields.setM_timestamp(std::nan(""));
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    fields.setM_timestamp(p_timestamp);
    fields.setM_info(p_info);
}

EventObject* NetDataEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The names stand in the order in which the constructor takes them after the three common
    // arguments: timestamp first, then info.
    return cloneAs(s, platformlib::NetDataEvent_class(s.toplevel()), self, { "timestamp", "info" });
}

String* NetDataEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(
        s, self, "NetDataEvent", { "type", "bubbles", "cancelable", "eventPhase", "timestamp" });
}

void NetMonitorEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, Atom p_netStream, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NetMonitorEventSlotsAccess<> fields(self);
    // The stream field holds an Atom, so its empty value is the null object atom and not a null
    // pointer.
    fields.setM_netStream(kNullObjectAtom);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    fields.setM_netStream(p_netStream);
}

EventObject* NetMonitorEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::NetMonitorEvent_class(s.toplevel()), self, { "netStream" });
}

String* NetMonitorEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(
        s, self, "NetMonitorEvent", { "type", "bubbles", "cancelable", "eventPhase", "netStream" });
}

void NetFilterEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    ByteArrayObject* p_header, ByteArrayObject* p_data, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NetFilterEventSlotsAccess<> fields(self);
    // Header and data are typed object pointers, not Atoms, so nullptr is their empty value during
    // base construction.
    fields.setHeader(nullptr);
    fields.setData(nullptr);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    // Neither argument is checked here, so a null header or data is handed on as it came.
    fields.setHeader(p_header);
    fields.setData(p_data);
}

EventObject* NetFilterEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The clone is made from the NetFilterEvent class and takes header before data, as the
    // constructor does. The differing label belongs to the text alone.
    return cloneAs(s, platformlib::NetFilterEvent_class(s.toplevel()), self, { "header", "data" });
}

String* NetFilterEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(
        s, self, "NetTransformEvent", { "type", "bubbles", "cancelable", "eventPhase", "header", "data" });
}

} // namespace tvmplus
