// player/display/RenderPassStop.h
//
// The render passes' test, at each node, of whether the node's player
// stopped. Apart from the node state, which many files read without the
// player's class; inline because it runs once a node a pass.
#pragma once

#include "player/core/CorePlayer.h"
#include "player/display/NodeState.h"

// Whether the node's player stopped (a render pass ends there).
inline bool aborted(const SObject* node)
{
    CorePlayer* player = nodePlayer(node);
    return player && player->abortFlag();
}
