// player/core/SecurityContextScope.h: makes a security context the player's
// current one for a scope and restores the previous one at its end, also
// when the scope is left by an exception. A null context keeps the current,
// and so does a provisional one (made for a bare URL) while there is a
// current context.
#pragma once

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"

class SecurityContextScope {
public:
    SecurityContextScope(CorePlayer* player, SecurityContext* context)
        : m_player(player)
        , m_saved(player->currentSecurityContext())
    {
        if (context && !(context->isProvisional() && m_saved))
            player->setCurrentSecurityContext(context);
    }
    ~SecurityContextScope() { m_player->setCurrentSecurityContext(m_saved); }
    SecurityContextScope(const SecurityContextScope&) = delete;
    SecurityContextScope& operator=(const SecurityContextScope&) = delete;

private:
    CorePlayer* m_player;
    SecurityContext* m_saved;
};
