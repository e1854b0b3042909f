// net/access/sockets/natives/SocketPolicy.h
//
// The one road a socket's security check takes to its verdict: for local
// and application content the player's request-policy decision, which
// answers at once from the requester's sandbox; for remote content the
// policy-file manager, which fetches the host's socket policy file.
#pragma once

#include <memory>

class CorePlayer;
class UrlStreamSecurity;

namespace tvmplus {

// Answers check through its completion (now or later).
void requestSocketPolicy(CorePlayer& player, std::unique_ptr<UrlStreamSecurity> check);

} // namespace tvmplus
