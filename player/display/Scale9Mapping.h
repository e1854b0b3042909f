// player/display/Scale9Mapping.h
//
// Scale9Mapping: how a node with a scale-9 grid is drawn. Its corners keep
// their size, its edges stretch along one axis and its centre along both,
// so no single matrix maps its content: each point is mapped by the matrix
// of the grid cell it lies in.
//
// A point's cell against the grid: row 0 when y <= ymin, 1 strictly inside,
// 2 when y >= ymax; columns likewise in x. Regions are stored row by row
// from the top left (index row * 3 + column). A point goes through
// preMatrix, then its cell's region, then postMatrix.
#pragma once

#include "player/display/DisplayGeometry.h"

class CorePlayer;
class SObject;

struct Scale9Mapping {
    SRECT grid;
    MATRIX regions[9];
    MATRIX postMatrix;
    MATRIX preMatrix;
    CorePlayer* player = nullptr;

    // Empty grid, identity regions and preMatrix in the player's form,
    // postMatrix = matrix.
    void init(CorePlayer* owner, const MATRIX& matrix);
    // Fills grid and regions for node; false when the grid cannot apply
    // (an empty or inverted grid, a matrix that is not a positive scale,
    // empty content, or a margin that is not positive).
    bool build(SObject* node, const SRECT& gridRect);

    // The cell index of a point.
    int32_t regionOf(SPOINT p) const;
    void mapPoint(SPOINT p, SPOINT* out) const;
    // Float matrices only; the cell is chosen from the point rounded to
    // integers.
    void mapPointFloat(SPOINTF p, SPOINTF* out) const;
    // The bounding box of the four mapped corners.
    void mapRect(const SRECT& rect, SRECT* out) const;
    // The images of (xmin, ymin), (xmax, ymin) and (xmin, ymax).
    void mapRectCorners(const SRECT& rect, SPOINT* o0, SPOINT* o1, SPOINT* o2) const;
    // A stroke width under preMatrix followed by postMatrix.
    int32_t mapThickness(int32_t w) const;
};

// SObject::getScale9Mapping: a node's own grid is built into mapping
// (parentMapping when it does not apply); without one, a shape or morph
// shape takes parentMapping with its matrix put in front of preMatrix
// (copied into mapping) and any other node none.
