// player/core/net/CorePlayerSecurityTable.cpp: the player's one
// security-context table.
#include "net/access/security/SecurityContextTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/PlayerSecurityHost.h"

// Makes the table on first use and returns that same one afterwards. The host comes first because
// the table is built with a raw pointer to it.
SecurityContextTable& CorePlayer::securityTable()
{
    if (!m_securityTable) {
        m_securityHost = std::make_unique<PlayerSecurityHost>(this);
        m_securityTable = std::make_unique<SecurityContextTable>(m_securityHost.get());
    }
    return *m_securityTable;
}
