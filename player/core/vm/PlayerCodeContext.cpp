// player/core/vm/PlayerCodeContext.cpp
#include "player/core/vm/PlayerCodeContext.h"

#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerCompatibilityFlags.h"
#include "runtime/gc/GC.h"

namespace tvmplus {

// Allocates the context in the collector's memory and ties a movie's domain environment and flags,
// kept by the base class, to its security context.
PlayerCodeContext* PlayerCodeContext::create(
    VHgc::GC* gc, DomainEnv* env, PlayerCompatibilityFlags* flags, SecurityContext* securityContext)
{
    return new (gc, kObjectFlags) PlayerCodeContext(env, flags, securityContext);
}

PlayerCodeContext::PlayerCodeContext(
    DomainEnv* env, PlayerCompatibilityFlags* flags, SecurityContext* securityContext)
    : CodeContext(env, flags)
    , m_securityContext(nullptr)
{
    // The field starts as null and is set through the barrier, so the collector learns of the
    // reference.
    gc()->writeBarrier(this, &m_securityContext, securityContext);
}

PlayerCompatibilityFlags* PlayerCodeContext::playerFlags() const
{
    return static_cast<PlayerCompatibilityFlags*>(compatibilityFlags());
}

} // namespace tvmplus
