// player/core/legacy/PlayerCoordinates.h
//
// PlayerCoordinates: points and rectangles between a node's space and the
// stage's. A node's composed matrix takes a point from its space to its
// display list's: its own matrix, then each parent's up to the list's top
// node, each preceded by the node's scroll window's move of its content. A
// node on no display list composes its parents only from API level 9 on.
// Below a 3D node, points are seen through its projection.
#pragma once

#include "player/display/DisplayGeometry.h"

class CorePlayer;
class SObject;

class PlayerCoordinates {
public:
    explicit PlayerCoordinates(CorePlayer& player)
        : m_player(player)
    {
    }
    PlayerCoordinates(const PlayerCoordinates&) = delete;
    PlayerCoordinates& operator=(const PlayerCoordinates&) = delete;

    // Stage point (twips) into node space, and back; viaStage adds the
    // display list's stage matrix.
    void globalToLocal(SObject* node, SPOINT& point, bool viaStage);
    void localToGlobal(SObject* node, SPOINT& point, bool viaStage);
    // The bounds of node and its subtree in stage twips (without the stage
    // matrix); empty when the subtree has none (PlayerStageBounds.cpp).
    SRECT getBoundsOnStage(SObject* node);
    // local (twips of node's space) in stage twips, mapped as
    // getBoundsOnStage maps the node's bounds.
    SRECT localRectOnStage(SObject* node, const SRECT& local);
    void localToGlobalFloat(SObject* node, float& x, float& y, bool viaStage);
    // The nearest node at or above node drawn with a 3D transform, with
    // *toIt the matrix from node's space into that node's; null when there
    // is none.
    SObject* nearest3DSpace(SObject* node, MATRIX* toIt);
    // A rectangle of a 3D node's space (twips) as the eye sees it, in the
    // display list's root space (twips, without the stage matrix): the
    // bounds of its projection, cut at the near plane; zero bounds when it
    // lies wholly behind it, empty when seen edge-on.
    SRECT projectRectFrom3D(SObject* node3D, const SRECT& rect);
    // A stage point (twips, as floats) into node space; unchanged when the
    // node's matrix has no inverse.
    void globalToLocalFloat(SObject* node, float& x, float& y, bool viaStage);

private:
    MATRIX composedMatrix(SObject* node);
    // composed, then the display list's stage matrix when viaStage and node is on it.
    MATRIX withStage(MATRIX composed, SObject* node, bool viaStage);

    CorePlayer& m_player;
};
