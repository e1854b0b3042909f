// player/sharedobjects/natives/SyncEventBodies.cpp: the script
// half of SyncEvent, which remote shared objects dispatch as "sync".
#include "gen/platform/SyncEvent.h"
#include "player/events/natives/EventObject.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

void SyncEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    ArrayObject* p_changeList, MethodEnv* env)
{
    BodyScope s(env);
    Atom argv[4] = { self->toAtom(), s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) };
    callSuperConstructor(env, self->toAtom(), 3, argv);
    platformlib::SyncEventSlotsAccess<>(self).setChangeList(p_changeList);
}

} // namespace tvmplus
