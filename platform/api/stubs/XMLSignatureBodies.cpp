// platform/api/stubs/XMLSignatureBodies.cpp: XML-signature validation on a
// platform that offers none. A validator keeps its four settings in a
// private object so that they read back, verifies nothing, dispatches no
// event and reads "unknown" for every status.
#include "gen/builtin/Object.h"
#include "gen/platform/XMLSignatureValidator.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

// Lets a script configure a signature validator whose checks do nothing. The settings travel
// through setting and setSetting to the overridable getStubProperty and setStubProperty, which use
// an object in the stubProperties slot. The constructor creates that object through
// initStubProperties and then stores a starting value for each setting; a setting touched any
// earlier raises a TypeError. The accessors add the type handling on top, because the store holds
// untyped atoms. Status and result getters do not consult the store, so no setting changes what
// they return.
constexpr int32_t kNullSettings = 1009;

using ValidatorSlots = platformlib::XMLSignatureValidatorSlotsAccess<EventDispatcherObject>;
using platformlib::XMLSignatureValidatorDispatch;

Atom setting(EventDispatcherObject* self, const char* name, MethodEnv* env)
{
    BodyScope s(env);
    // Returns the stored atom untouched; each getter converts it to its own type. An override of
    // getStubProperty takes part in all four reads.
    return callByDispatchId(s.toplevel(), self, XMLSignatureValidatorDispatch::getStubProperty, s.atom(name));
}

void setSetting(EventDispatcherObject* self, const char* name, Atom value, MethodEnv* env)
{
    BodyScope s(env);
    callByDispatchId(s.toplevel(), self, XMLSignatureValidatorDispatch::setStubProperty, s.atom(name), value);
}

} // namespace

void XMLSignatureValidator_construct(EventDispatcherObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Must come before the four writes below, since setStubProperty throws while the slot holds no
    // object.
    callByDispatchId(s.toplevel(), self, XMLSignatureValidatorDispatch::initStubProperties);
    setSetting(self, "uriDereferencer", kNullObjectAtom, env);
    // Stored as a boolean atom, while the other three settings start as null of their own kind: an
    // object null for the dereferencer and string nulls for the two texts.
    setSetting(self, "useSystemTrustStore", kFalseAtom, env);
    setSetting(self, "revocationCheckSetting", kNullStringAtom, env);
    setSetting(self, "referencesValidationSetting", kNullStringAtom, env);
}

bool XMLSignatureValidator_get_isSupported(ClassClosure*, MethodEnv*)
{
    return false;
}

// Returns quietly instead of throwing, so a script that waits for a completion event is left
// waiting; isSupported is what tells it beforehand.
void XMLSignatureValidator_verify(EventDispatcherObject*, XMLObject*, MethodEnv*)
{
}

// The certificate is neither checked nor kept, so a null or malformed one raises nothing.
void XMLSignatureValidator_addCertificate(EventDispatcherObject*, ByteArrayObject*, bool, MethodEnv*)
{
}

String* XMLSignatureValidator_noText(uint32_t, EventDispatcherObject*, MethodEnv*)
{
    return nullptr;
}

// Gives null and not an empty array, so callers must test it before iterating.
ArrayObject* XMLSignatureValidator_noList(uint32_t, EventDispatcherObject*, MethodEnv*)
{
    return nullptr;
}

String* XMLSignatureValidator_unknown(uint32_t, EventDispatcherObject*, MethodEnv* env)
{
    BodyScope s(env);
    // The text is the same before and after verify, because verify records no outcome.
    return s.core()->internStringLatin1("unknown");
}

ScriptObject* XMLSignatureValidator_get_uriDereferencer(EventDispatcherObject* self, MethodEnv* env)
{
    // Coerced to the getter's declared interface: another kind of object
    // raises TypeError.
    const uint64_t cell = unboxResult(env, setting(self, "uriDereferencer", env));
    // The unboxed result is a 64-bit cell, narrowed to pointer width before it is treated as an
    // object.
    return reinterpret_cast<ScriptObject*>(uintptr_t(cell));
}

void XMLSignatureValidator_set_uriDereferencer(
    EventDispatcherObject* self, ScriptObject* p_value, MethodEnv* env)
{
    // A null pointer is mapped to the null atom by hand, since toAtom cannot be called on it.
    setSetting(self, "uriDereferencer", p_value ? p_value->toAtom() : kNullObjectAtom, env);
}

bool XMLSignatureValidator_get_useSystemTrustStore(EventDispatcherObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Whatever was stored is coerced to a boolean, so a non-boolean written through
    // setStubProperty still gives true or false.
    return s.core()->atomToBoolean(setting(self, "useSystemTrustStore", env));
}

void XMLSignatureValidator_set_useSystemTrustStore(EventDispatcherObject* self, bool p_value, MethodEnv* env)
{
    setSetting(self, "useSystemTrustStore", p_value ? kTrueAtom : kFalseAtom, env);
}

namespace {

String* textSetting(EventDispatcherObject* self, const char* name, MethodEnv* env)
{
    BodyScope s(env);
    const Atom value = setting(self, name, env);
    // Without this test a setting left at its initial null would be converted to text instead of
    // being returned as null.
    return atomIsNullOrUndefined(value) ? nullptr : s.core()->atomToString(value);
}

} // namespace

String* XMLSignatureValidator_get_revocationCheckSetting(EventDispatcherObject* self, MethodEnv* env)
{
    return textSetting(self, "revocationCheckSetting", env);
}

// The text is stored without comparing it with any list of accepted values, so an unknown one
// raises no error and reads back unchanged. The referencesValidationSetting setter does the same.
void XMLSignatureValidator_set_revocationCheckSetting(
    EventDispatcherObject* self, String* p_value, MethodEnv* env)
{
    BodyScope s(env);
    setSetting(self, "revocationCheckSetting", s.atom(p_value), env);
}

String* XMLSignatureValidator_get_referencesValidationSetting(EventDispatcherObject* self, MethodEnv* env)
{
    return textSetting(self, "referencesValidationSetting", env);
}

void XMLSignatureValidator_set_referencesValidationSetting(
    EventDispatcherObject* self, String* p_value, MethodEnv* env)
{
    BodyScope s(env);
    setSetting(self, "referencesValidationSetting", s.atom(p_value), env);
}

// Replaces the whole object, so a second call discards the dereferencer, the flag and both texts
// until they are set again.
void XMLSignatureValidator_initStubProperties(EventDispatcherObject* self, MethodEnv* env)
{
    BodyScope s(env);
    ValidatorSlots(self).setStubProperties(builtinlib::Object_new(s.toplevel(), 0, nullptr));
}

Atom XMLSignatureValidator_getStubProperty(EventDispatcherObject* self, String* p_name, MethodEnv* env)
{
    BodyScope s(env);
    const Atom store = ValidatorSlots(self).stubProperties();
    // Fails with a TypeError when the slot holds no object, instead of passing a null to the
    // property lookup. The setter below guards its write in the same way.
    if (!atomIsObject(store))
        s.toplevel()->throwTypeError(kNullSettings);
    const Multiname name(s.toplevel()->publicNamespace(), s.core()->internString(p_name));
    return aotGetProperty(s.frame(), &name, store);
}

void XMLSignatureValidator_setStubProperty(
    EventDispatcherObject* self, String* p_name, Atom p_value, MethodEnv* env)
{
    BodyScope s(env);
    const Atom store = ValidatorSlots(self).stubProperties();
    if (!atomIsObject(store))
        s.toplevel()->throwTypeError(kNullSettings);
    // Builds the same interned, public name as the getter, so a value written under a key is found
    // by the next read of it.
    const Multiname name(s.toplevel()->publicNamespace(), s.core()->internString(p_name));
    aotSetProperty(s.frame(), &name, store, p_value);
}

} // namespace tvmplus
