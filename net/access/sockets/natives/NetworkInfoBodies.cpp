// net/access/sockets/natives/NetworkInfoBodies.cpp: the script halves of
// the name lookup and network interface classes, which this device does
// not offer: a lookup reports error 2014 at once, and NetworkInfo cannot be
// made.
#include "gen/platform/DNSResolver.h"
#include "gen/platform/DNSResolverEvent.h"
#include "gen/platform/NetworkInfo.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/events/natives/EventBodySupport.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace networkinfobodies {

// The error id carried by the event that lookup dispatches, not one that is thrown.
constexpr int32_t kNotAvailable = 2014;
constexpr int32_t kCannotInstantiate = 2012;

} // namespace networkinfobodies

using namespace networkinfobodies;

// --- DNSResolver ----------------------------------------------------------------------

void DNSResolver_construct(EventDispatcherObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The base constructor gets no arguments, hence the zero count and null array.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

bool DNSResolver_get_isSupported(ClassClosure*, MethodEnv* env)
{
    BodyScope s(env);
    return false;
}

// The name and record class are not even read, so a null name ends the same way as a valid one.
// The event is dispatched during the call, so a listener has to be added before it.
void DNSResolver_lookup(EventDispatcherObject* self, String*, ClassClosure*, MethodEnv* env)
{
    BodyScope s(env);
    // No lookup is made: one "error" now, never a "lookup".
    self->dispatchErrorEventForId(s.core()->internStringLatin1("error"), false, false, kNotAvailable);
}

// --- DNSResolverEvent -----------------------------------------------------------------

void DNSResolverEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_host, ArrayObject* p_resourceRecords, MethodEnv* env)
{
    BodyScope s(env);
    // The base event takes its three values as atoms and is built first; the two fields of this
    // class are filled in afterwards.
    eventbodies::constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::DNSResolverEventSlotsAccess<> fields(self);
    fields.setM_host(p_host);
    fields.setM_resourceRecords(p_resourceRecords);
}

EventObject* DNSResolverEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Only the properties beyond the base event are named. A new one has to be added here and in
    // toString, or copies and texts would lack it.
    return eventbodies::cloneAs(
        s, platformlib::DNSResolverEvent_class(s.toplevel()), self, { "host", "resourceRecords" });
}

String* DNSResolverEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return eventbodies::formatEvent(
        s, self, "DNSResolverEvent", { "type", "bubbles", "cancelable", "host", "resourceRecords" });
}

// --- NetworkInfo ----------------------------------------------------------------------

void NetworkInfo_construct(EventDispatcherObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // The base constructor has run by now, but the throw means script code does not get an
    // instance from "new".
    s.toplevel()->throwArgumentError(kCannotInstantiate, s.core()->internStringLatin1("NetworkInfo"));
}

bool NetworkInfo_get_isSupported(ClassClosure*, MethodEnv* env)
{
    BodyScope s(env);
    return false;
}

// Null agrees with isSupported being false, so script code has to test one of them before using
// the result.
EventDispatcherObject* NetworkInfo_get_networkInfo(ClassClosure*, MethodEnv* env)
{
    BodyScope s(env);
    return nullptr;
}

String* NetworkInfo_get_permissionStatus(ClassClosure*, MethodEnv* env)
{
    BodyScope s(env);
    // A fixed answer; no permission is asked for or looked up.
    return s.core()->internStringLatin1("Denied");
}

ScriptObject* NetworkInfo_findInterfaces(EventDispatcherObject*, MethodEnv* env)
{
    BodyScope s(env);
    // Null and not an empty list, so a caller must check before looping over it.
    return nullptr;
}

} // namespace tvmplus
