// player/core/SecurityContextScope.cpp: the current security context set
// for a scope and restored at its end.
#include "player/core/SecurityContextScope.h"

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"

// The current context is saved even when it is not changed, so the destructor can restore it
// without a condition. Scopes must therefore end in the reverse order of their making.
SecurityContextScope::SecurityContextScope(CorePlayer* player, SecurityContext* context)
    : m_player(player)
    , m_saved(player->currentSecurityContext())
{
    if (context && !(context->isProvisional() && m_saved))
        player->setCurrentSecurityContext(context);
}

SecurityContextScope::~SecurityContextScope()
{
    m_player->setCurrentSecurityContext(m_saved);
}

NullSecurityContextScope::NullSecurityContextScope(CorePlayer* player)
    : m_player(player)
    , m_saved(player->currentSecurityContext())
{
    // Set directly, because a SecurityContextScope given null would leave the current context in
    // place.
    player->setCurrentSecurityContext(nullptr);
}

NullSecurityContextScope::~NullSecurityContextScope()
{
    m_player->setCurrentSecurityContext(m_saved);
}
