// net/mediaserver/natives/LocalConnectionBodies.cpp: the script half of
// LocalConnection on this device, which offers no local connections: calls
// are accepted without effect, and the properties content sets are kept in
// the object's bag (stubProperties) so that they read back.
#include "gen/errors/ErrorIds.h"
#include "gen/platform/LocalConnection.h"
#include "net/mediaserver/natives/LocalConnectionObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {

using Fields = platformlib::LocalConnectionSlotsAccess<>;

// The bag (null until the constructor has made it).
Atom bagOf(BodyScope& s, LocalConnectionObject* self)
{
    const Atom bag = Fields(self).stubProperties();
    if (!atomIsObject(bag))
        s.toplevel()->throwTypeError(errors::kError1009);
    return bag;
}

void initBag(BodyScope& s, LocalConnectionObject* self)
{
    Fields(self).setStubProperties(ObjectCreators::current()->newObject(s.toplevel())->toAtom());
}

Atom getStub(BodyScope& s, LocalConnectionObject* self, String* name)
{
    return s.toplevel()->getPublicProperty(bagOf(s, self), s.core()->internString(name));
}

void setStub(BodyScope& s, LocalConnectionObject* self, String* name, Atom value)
{
    s.toplevel()->setPublicProperty(bagOf(s, self), s.core()->internString(name), value);
}

} // namespace

void LocalConnection_construct(LocalConnectionObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Fields(self).setStubProperties(kNullObjectAtom);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    initBag(s, self);
    setStub(s, self, s.core()->internStringLatin1("client"), kNullObjectAtom);
}

void LocalConnection_initStubProperties(LocalConnectionObject* self, MethodEnv* env)
{
    BodyScope s(env);
    initBag(s, self);
}

Atom LocalConnection_getStubProperty(LocalConnectionObject* self, String* p_name, MethodEnv* env)
{
    BodyScope s(env);
    return getStub(s, self, p_name ? p_name : s.core()->internStringLatin1("null"));
}

void LocalConnection_setStubProperty(
    LocalConnectionObject* self, String* p_name, Atom p_value, MethodEnv* env)
{
    BodyScope s(env);
    setStub(s, self, p_name ? p_name : s.core()->internStringLatin1("null"), p_value);
}

Atom LocalConnection_get_client(LocalConnectionObject* self, MethodEnv* env)
{
    BodyScope s(env);
    const Atom client = getStub(s, self, s.core()->internStringLatin1("client"));
    return client == kUndefinedAtom ? kNullObjectAtom : client;
}

void LocalConnection_set_client(LocalConnectionObject* self, Atom p_value, MethodEnv* env)
{
    BodyScope s(env);
    setStub(s, self, s.core()->internStringLatin1("client"), p_value);
}

String* LocalConnection_get_domain(LocalConnectionObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return nullptr;
}

bool LocalConnection_get_isPerUser(LocalConnectionObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return false;
}

void LocalConnection_set_isPerUser(LocalConnectionObject*, bool, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

void LocalConnection_connect(LocalConnectionObject*, String*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

void LocalConnection_close(LocalConnectionObject*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

void LocalConnection_send(LocalConnectionObject*, String*, String*, const Atom*, uint32_t, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

void LocalConnection_allowDomain(LocalConnectionObject*, const Atom*, uint32_t, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

void LocalConnection_allowInsecureDomain(LocalConnectionObject*, const Atom*, uint32_t, MethodEnv* env)
{
    MethodFrameGuard frame(env);
}

bool LocalConnection_get_isSupported(LocalConnectionClass*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return false;
}

} // namespace tvmplus
