// net/access/sockets/SocketPump.h
//
// The network step's walk over a player's sockets: each open socket of the
// player, in registration order, is polled once. A socket's poll may close
// it or others; those are skipped once closed. A closed socket whose
// connect thread has ended is marked finished, so the registry's reap of
// the player's finished objects deletes it (registered sockets are made
// with new).
#pragma once

class ASyncManager;

void pollPlayerSockets(ASyncManager& manager, const void* player);
