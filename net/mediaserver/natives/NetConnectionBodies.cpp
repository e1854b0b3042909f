// net/mediaserver/natives/NetConnectionBodies.cpp: the members of
// NetConnection and Responder written in script code: thin forwards to
// the legacy peer by its method numbers.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/NetConnection.h"
#include "gen/platform/Responder.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "net/mediaserver/natives/ScriptAwareSession.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {

constexpr int32_t kIndexOutOfBounds = 2006;

platformlib::NetConnectionClassSlotsAccess<> statics(BodyScope& s)
{
    return platformlib::NetConnectionClassSlotsAccess<>(static_cast<NetConnectionClass*>(
        static_cast<PlayerToplevel*>(s.toplevel())->platformClass(platformlib::classes::NetConnection)));
}

} // namespace

void NetConnection_construct(NetConnectionObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void NetConnection_close(NetConnectionObject* self, MethodEnv* env)
{
    BodyScope s(env);
    self->invoke(statics(s).kClose(), nullptr, 0);
}

void NetConnection_call(NetConnectionObject* self, String* p_command, ResponderObject* p_responder,
    const Atom* argv, uint32_t argc, MethodEnv* env)
{
    BodyScope s(env);
    auto* arguments
        = static_cast<ArrayObject*>(ObjectCreators::current()->newArray(s.toplevel(), nullptr, 0));
    arguments->push(p_command ? p_command->toAtom() : kNullObjectAtom);
    arguments->push(p_responder ? p_responder->toAtom() : kNullObjectAtom);
    for (uint32_t i = 0; i < argc; ++i)
        arguments->push(argv[i]);
    self->invokeWithArgsArray(statics(s).kCall(), arguments);
}

void NetConnection_addHeader(
    NetConnectionObject* self, String* p_operation, bool p_mustUnderstand, Atom p_param, MethodEnv* env)
{
    BodyScope s(env);
    auto* arguments
        = static_cast<ArrayObject*>(ObjectCreators::current()->newArray(s.toplevel(), nullptr, 0));
    arguments->push(p_operation ? p_operation->toAtom() : kNullObjectAtom);
    arguments->push(p_mustUnderstand ? kTrueAtom : kFalseAtom);
    arguments->push(p_param);
    self->invokeWithArgsArray(statics(s).kAddHeader(), arguments);
}

void NetConnection_set_httpIdleTimeout(NetConnectionObject* self, double p_value, MethodEnv* env)
{
    BodyScope s(env);
    if (p_value < 0)
        s.toplevel()->throwRangeError(kIndexOutOfBounds);
    self->_SetHTTPIdleTimeout(p_value);
}

void Responder_construct(
    ResponderObject* self, FunctionObject* p_result, FunctionObject* p_status, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->ctor(p_result, p_status);
}

} // namespace tvmplus
