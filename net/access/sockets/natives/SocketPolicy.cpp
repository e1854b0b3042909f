// net/access/sockets/natives/SocketPolicy.cpp
#include "net/access/sockets/natives/SocketPolicy.h"

#include "net/access/UrlStreamSecurity.h"
#include "player/core/CorePlayer.h"

namespace tvmplus {

void requestSocketPolicy(CorePlayer& player, std::unique_ptr<UrlStreamSecurity> check)
{
    player.checkRequestPolicy(std::move(check));
}

} // namespace tvmplus
