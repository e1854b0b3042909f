// player/display/PlayerStageBounds.cpp: the player's stage bounds of a node,
// which the display objects' hit tests compare.
//
// Content of API level 8 and later maps the subtree's bounds through the
// composed matrix; older content measures the subtree through the whole
// chain, each part under its own matrix, which is tighter for turned
// content. Below a 3D node the bounds in its space are seen through its
// projection, where the node is drawn.
#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/display/SObject.h"

namespace {

constexpr int32_t kFirstMappedBoundsApiLevel = 8;

} // namespace

SRECT PlayerCoordinates::getBoundsOnStage(SObject* node)
{
    SRECT out;
    if (!node)
        return out;
    const bool legacyWalk = m_player.apiLevel() < kFirstMappedBoundsApiLevel;
    MATRIX toSpace;
    if (SObject* node3D = nearest3DSpace(node, &toSpace)) {
        SRECT inSpace;
        if (legacyWalk) {
            inSpace = node->getTreeBounds(toSpace, true);
        } else {
            MATRIX identity;
            identity.setIdentity(&m_player);
            toSpace.transformRect(node->getTreeBounds(identity, true), &inSpace);
        }
        return projectRectFrom3D(node3D, inSpace);
    }
    if (legacyWalk)
        return node->getTreeBounds(composedMatrix(node), true);
    MATRIX identity;
    identity.setIdentity(&m_player);
    const SRECT local = node->getTreeBounds(identity, true);
    if (local.isEmpty())
        return local;
    composedMatrix(node).transformRect(local, &out);
    return out;
}

SRECT PlayerCoordinates::localRectOnStage(SObject* node, const SRECT& local)
{
    SRECT out;
    if (!node || local.isEmpty())
        return out;
    MATRIX toSpace;
    if (SObject* node3D = nearest3DSpace(node, &toSpace)) {
        toSpace.transformRect(local, &out);
        return projectRectFrom3D(node3D, out);
    }
    composedMatrix(node).transformRect(local, &out);
    return out;
}
