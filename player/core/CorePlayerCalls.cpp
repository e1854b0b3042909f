// player/core/CorePlayerCalls.cpp: calls of legacy function objects.
//
// A native function object runs its dispatcher at once. A script-defined
// function builds its call: a private action list holding its body, an
// execution context with the function's registers, the activation object
// with "arguments", and the scope chain; the body is never run, so the call
// leaves undefined as its result. The context is the current one only while
// the call is built.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/ActionList.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptFunction.h"
#include "legacy/objects/ScopeLink.h"
#include "player/core/CorePlayer.h"

#include <vector>

bool CorePlayer::callFunction(LegacyScriptObject* receiver, ScriptThread* target,
    LegacyScriptObject* function, int32_t argumentCount, bool construct)
{
    TessicStack& stack = *m_stacks[kArgumentStack];
    // Stopped script work leaves the stack untouched.
    if (m_abort)
        return false;
    if (argumentCount < 0)
        argumentCount = 0;
    if (uint32_t(argumentCount) > stack.depth())
        argumentCount = int32_t(stack.depth());
    std::vector<ScriptAtom> arguments(static_cast<size_t>(argumentCount));
    for (ScriptAtom& argument : arguments)
        argument = stack.pop();
    if (!function || !function->isFunction()) {
        stack.push(ScriptAtom::undefined());
        return false;
    }
    // Construct calls get a new plain object whose prototype is the
    // function's "prototype".
    if (construct && !receiver) {
        receiver = newLegacyObject(0);
        if (LegacyMemberRecord* prototype = function->findMember(m_names.prototype))
            receiver->setProto(prototype->value, 0);
        if (currentQMVVersion() < 7)
            receiver->setMember(m_names.constructor, ScriptAtom::object(function), 0x101);
        receiver->setMember(m_names.constructorInternal, ScriptAtom::object(function), 0x81);
    }
    if (AuxiliaryData* aux = function->auxiliary(); aux && aux->nativeFunction) {
        LegacyNativeCall call;
        call.player = this;
        call.clip = target;
        call.argumentCount = argumentCount;
        call.arguments = arguments.data();
        call.constructor = construct;
        call.thisValue = receiver ? ScriptAtom::object(receiver) : ScriptAtom::undefined();
        call.methodId = reinterpret_cast<uintptr_t>(aux->nativeData);
        call.function = function;
        aux->nativeFunction(call);
        stack.push(construct ? call.thisValue : call.result);
        return false;
    }
    LegacyScriptFunction* script = function->asScriptFunction();
    if (!script) {
        stack.push(ScriptAtom::undefined());
        return false;
    }
    ActionContext* previous = m_currentContextRecord;
    ActionList* body = ActionList::create(m_gc);
    ActionContext* context = ActionContext::create(this, script->registerCount());
    context->setBody(body);
    context->version = uint8_t(script->version());
    body->queueAction(this, script->body(), 0, target, -1, function->getSecurityContextPtr(), nullptr,
        script->bodyLength(), nullptr);
    setCurrentActionContext(context);
    LegacyScriptObject* activation = context->getActivationObject();
    activation->addArgumentsProperty();
    ScopeLink* scope;
    if (script->version() >= 6) {
        scope = ScopeLink::make(activation, script->scope(), nullptr, 0);
    } else {
        scope = nullptr;
        if (LegacyScriptObject* global = getGlobalObject(true))
            scope = ScopeLink::make(global, scope, nullptr, 0);
        if (LegacyScriptObject* clipObject = target ? clipScriptObject(target) : nullptr)
            scope = ScopeLink::make(clipObject, scope, nullptr, 0);
        scope = ScopeLink::make(activation, scope, nullptr, 0);
    }
    context->setScope(scope);
    // The body never runs: its result is undefined.
    stack.push(ScriptAtom::undefined());
    setCurrentActionContext(previous);
    return true;
}
