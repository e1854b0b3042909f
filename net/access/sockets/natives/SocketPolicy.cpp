// net/access/sockets/natives/SocketPolicy.cpp
#include "net/access/sockets/natives/SocketPolicy.h"

#include "net/access/SecurityContext.h"
#include "net/access/UrlStreamSecurity.h"
#include "net/access/security/PolicyFileManager.h"
#include "net/access/security/SecurityDomainRecord.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/PlayerPolicyFiles.h"

namespace tvmplus {

void requestSocketPolicy(CorePlayer& player, std::unique_ptr<UrlStreamSecurity> check)
{
    if (!check)
        return;
    // Local and application content take the player's own decision, which
    // answers from the sandbox at once; remote content is granted a socket
    // only by its host's socket policy file, which the manager fetches.
    SecurityContext* requester = check->requester();
    if (!requester || requester->sandboxType() != int32_t(kSandboxRemote)) {
        player.policyFiles().checkRequestPolicy(std::move(check));
        return;
    }
    if (PolicyFileManager* files = player.policyFiles().policyFileManager())
        files->checkRequest(std::move(check));
    else
        check->complete(UrlStreamSecurity::kRefused);
}

} // namespace tvmplus
