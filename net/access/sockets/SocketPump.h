// net/access/sockets/SocketPump.h
//
// The network step's walk over a player's sockets: each open socket of the
// player, in registration order, is polled once. A socket's poll may close
// it or others; those are skipped once closed.
#pragma once

class ASyncManager;

void pollPlayerSockets(ASyncManager& manager, const void* player);
