// player/display/NodeState.h
//
// The state a node draws and is hit-tested under: its matrix and colour
// transform under its parent's, and the player of its render target.
#pragma once

#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"

class CorePlayer;

// The node's state under the one its parent hands it.
inline TransformState nodeStateUnder(const SObject* node, const TransformState& parent)
{
    TransformState state;
    MATRIX own = node->matrix; // concat may change its operands' form
    MATRIX outer = parent.matrix;
    MATRIX::concat(own, outer, &state.matrix);
    state.colorTransform = combineColorTransforms(parent.colorTransform, node->colorTransform());
    state.word = parent.word;
    state.blend = parent.blend;
    return state;
}

// The player of the node's render target; null before the calc pass gave
// it one.
inline CorePlayer* nodePlayer(const SObject* node)
{
    RenderTarget* target = node->renderTarget();
    return target ? target->player() : nullptr;
}

// m carried up through the matrices of node's ancestors and then its
// display list's stage matrix.
inline TransformState stateUpToStage(MATRIX m, const SObject* node)
{
    for (const SObject* up = node->parent(); up; up = up->parent()) {
        MATRIX outer = up->matrix;
        MATRIX out;
        MATRIX::concat(m, outer, &out);
        m = out;
    }
    if (DisplayList* list = node->displayList()) {
        MATRIX stage = list->getStageMatrix();
        MATRIX out;
        MATRIX::concat(m, stage, &out);
        m = out;
    }
    TransformState state;
    state.matrix = m;
    return state;
}

// Whether a node in view draws its own content under state. Not while
// another subtree is the draw root; under a fully transparent colour
// transform the node counts as drawn but is marked not drawn (both done
// here). The caller draws and marks the node drawn when this is true.
inline bool drawsOwnContent(SObject* node, const TransformState& state)
{
    const DisplayList* list = node->displayList();
    if (list && list->drawRoot && !list->drawRoot->contains(node))
        return false;
    const ColorTransform& ct = state.colorTransform;
    if ((ct.flags & 1) && ct.alphaMultiplier == 0 && ct.alphaOffset == 0) {
        node->drawnState |= SObject::kNotDrawn;
        node->addFlags(SObject::kDrawn);
        return false;
    }
    return true;
}
