// legacy/objects/ActionContext.cpp
#include "legacy/objects/ActionContext.h"

#include "legacy/objects/ActionList.h"
#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScopeLink.h"
#include "legacy/objects/TessicStack.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"

using VHgc::GC;

ActionContext* ActionContext::create(CorePlayer* player, uint32_t registerCount)
{
    return new (player->gc(), VHgc::AllocHasPointers | VHgc::AllocFinalized)
        ActionContext(player, registerCount);
}

ActionContext::ActionContext(CorePlayer* player, uint32_t count)
    : registerCount(count)
    , m_player(player)
    , m_parent(player->currentActionContext())
{
    if (count > 0)
        registerBase = int32_t(player->stack(CorePlayer::kRegisterStack).pushUndefined(count));
}

ActionContext::~ActionContext()
{
    GC* gc = GC::getGC(this);
    if (ownsBody && m_body && !gc->isSweeping() && !gc->isDestroying())
        m_body->clear();
    m_body = nullptr;
    releasePointerOfDying(this, m_activation);
    releasePointerOfDying(this, m_function);
    releasePointerOfDying(this, m_scope);
    result = ScriptAtom::undefined();
}

LegacyScriptObject* ActionContext::getActivationObject()
{
    if (!m_activation && wantsActivation) {
        LegacyScriptObject* activation = m_player->newLegacyObject(0);
        activation->setActivation(true);
        GC::getGC(this)->writeBarrierRC(this, &m_activation, activation);
    }
    return m_activation;
}

ScriptAtom* ActionContext::getStackEntry()
{
    return stackEntry < 0 ? nullptr : &m_player->stack(CorePlayer::kContextStack).at(uint32_t(stackEntry));
}

void ActionContext::setFunction(LegacyScriptObject* function)
{
    GC::getGC(this)->writeBarrierRC(this, &m_function, function);
}

void ActionContext::setBody(ActionList* body)
{
    GC::getGC(this)->writeBarrier(this, &m_body, body);
}

void ActionContext::setScope(ScopeLink* scope)
{
    GC::getGC(this)->writeBarrierRC(this, &m_scope, scope);
}
