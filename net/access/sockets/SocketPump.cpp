// net/access/sockets/SocketPump.cpp
#include "net/access/sockets/SocketPump.h"

#include "net/access/ASyncManager.h"
#include "net/access/sockets/PlatformSocket.h"

void pollPlayerSockets(ASyncManager& manager, const void* player)
{
    // The list is taken once: sockets made by a callback wait for the next
    // step, and a socket closed meanwhile is still registered (the reap
    // comes later), so its pointer stays good for this walk.
    for (PlatformSocket* socket : manager.socketsOf(player, true)) {
        if (!socket->isClosed())
            socket->poll();
        // Not deleted with its worker still running: the destruction would
        // wait for it on the player's thread.
        if (socket->isClosed() && !socket->workerRunning())
            socket->setFinished(true);
    }
}
