// player/core/vm/PlayerCodeContext.h
//
// PlayerCodeContext: the player's code context, one per movie: the VM's
// context (the domain environment of the movie's code and its compatibility
// record) and the movie's security context. Every compatibility record of a
// player's core is a PlayerCompatibilityFlags (PlayerTvmCore makes them all). The
// fields are collected references stored through the write barrier.
#pragma once

#include "runtime/vm/core/CodeContext.h"

class SecurityContext;

namespace tvmplus {

class PlayerCompatibilityFlags;

class PlayerCodeContext : public CodeContext {
public:
    static PlayerCodeContext* create(
        VHgc::GC* gc, DomainEnv* env, PlayerCompatibilityFlags* flags, SecurityContext* securityContext);

    PlayerCompatibilityFlags* playerFlags() const;
    SecurityContext* securityContext() const { return m_securityContext; }

private:
    PlayerCodeContext(DomainEnv* env, PlayerCompatibilityFlags* flags, SecurityContext* securityContext);

    SecurityContext* m_securityContext;
};

} // namespace tvmplus
