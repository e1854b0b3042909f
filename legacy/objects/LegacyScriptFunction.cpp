// legacy/objects/LegacyScriptFunction.cpp
#include "legacy/objects/LegacyScriptFunction.h"

#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/ScopeLink.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"

LegacyScriptFunction* LegacyScriptFunction::create(CorePlayer* player, const uint8_t* body, int32_t length,
    uint32_t registerCount, int version, ScopeLink* scope)
{
    auto* function = new (player->gc(), VHgc::AllocCounted | VHgc::AllocZero)
        LegacyScriptFunction(player, body, length, registerCount, version, scope);
    // The base constructor only reads the current context's version, so the context itself is
    // stored here.
    function->setSecurityContext(player->currentSecurityContext());
    return function;
}

// The body pointer is kept, not copied or freed here, so the block must outlive the function.
// Capacity 0 becomes 4 in the base, below the 8 that brings a member index.
LegacyScriptFunction::LegacyScriptFunction(CorePlayer* player, const uint8_t* body, int32_t length,
    uint32_t registerCount, int version, ScopeLink* scope)
    : LegacyScriptObject(player, 0)
    , m_body(body)
    , m_length(length)
    , m_registerCount(registerCount)
    , m_version(version)
{
    // Counts the scope; the destructor gives that reference back.
    VHgc::GC::getGC(this)->writeBarrierRC(this, &m_scope, scope);
}

LegacyScriptFunction::~LegacyScriptFunction()
{
    releasePointerOfDying(this, m_scope);
}
