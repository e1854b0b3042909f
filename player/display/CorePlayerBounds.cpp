// player/display/CorePlayerBounds.cpp: the player's stage bounds of a node,
// which the display objects' hit tests compare.
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"

SRECT CorePlayer::getBoundsOnStage(SObject* node)
{
    SRECT out;
    if (!node)
        return out;
    MATRIX identity;
    identity.setIdentity(this);
    const SRECT local = node->getTreeBounds(identity, true);
    if (local.isEmpty())
        return local;
    composedMatrix(node).transformRect(local, &out);
    return out;
}

SRECT CorePlayer::localRectOnStage(SObject* node, const SRECT& local)
{
    SRECT out;
    if (node && !local.isEmpty())
        composedMatrix(node).transformRect(local, &out);
    return out;
}
