// net/mediaserver/natives/NetStatusEventBodies.cpp: the script half of
// NetStatusEvent, which connections, streams, groups and shared objects
// dispatch as "netStatus".
#include "gen/platform/NetStatusEvent.h"
#include "player/events/natives/EventBodySupport.h"

namespace tvmplus {

using namespace eventbodies;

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
    return cloneAs(s, platformlib::NetStatusEvent_class(s.toplevel()), self, { "info" });
}

String* NetStatusEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "NetStatusEvent", { "type", "bubbles", "cancelable", "eventPhase", "info" });
}

} // namespace tvmplus
