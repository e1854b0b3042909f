// player/core/legacy/PrivilegedActionScope.cpp: the privileged context made
// current for a scope, with a legacy action frame of its version.
#include "legacy/objects/ActionContext.h"
#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityContextTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"

#include <algorithm>

// Switches the player to the privileged security context and a new action frame for the lifetime
// of the object, then puts back what was current before. The old pair is saved before the body
// replaces it, so nested scopes unwind correctly when destroyed in reverse order.
PrivilegedActionScope::PrivilegedActionScope(CorePlayer* player)
    : m_player(player)
    , m_savedContext(player->currentSecurityContext())
    , m_savedFrame(player->currentActionContext())
{
    SecurityContext* privileged = player->securityTable().getPrivilegedContext();
    player->setCurrentSecurityContext(privileged);
    ActionContext* frame = ActionContext::create(player, 0);
    // The frame's version is stored in eight bits, hence the clamp before the narrowing.
    frame->version = uint8_t(std::clamp(privileged->qmvVersion(), 0, 255));
    player->setCurrentActionContext(frame);
}

PrivilegedActionScope::~PrivilegedActionScope()
{
    m_player->setCurrentActionContext(m_savedFrame);
    m_player->setCurrentSecurityContext(m_savedContext);
}
