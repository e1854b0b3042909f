// platform/api/stubs/NotificationBodies.cpp: the script half of a remote
// notification's event; the notifier itself is the shell's.
#include "gen/platform/RemoteNotificationEvent.h"
#include "player/events/natives/EventBodySupport.h"

namespace tvmplus {

using eventbodies::constructEventBase;

void RemoteNotificationEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    Atom p_data, String* p_tokenId, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::RemoteNotificationEventSlotsAccess<> slots(self);
    slots.setM_data(kNullObjectAtom);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    slots.setM_data(p_data);
    slots.setM_tokenId(p_tokenId);
}

} // namespace tvmplus
