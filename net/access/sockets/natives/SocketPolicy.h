// net/access/sockets/natives/SocketPolicy.h
//
// The one road a socket's security check takes to its verdict: the
// player's request-policy decision, which answers at once for the
// requester's sandbox and host. Socket policy files for "xmlsocket://"
// targets are asked here once the player has a policy-file manager.
#pragma once

#include <memory>

class CorePlayer;
class UrlStreamSecurity;

namespace tvmplus {

// Answers check through its completion (now or later).
void requestSocketPolicy(CorePlayer& player, std::unique_ptr<UrlStreamSecurity> check);

} // namespace tvmplus
