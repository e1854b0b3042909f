// player/display/Surface3DHooks.h
//
// What the display list needs of the renderer's 3D surfaces: giving a node
// its own surface with a 3D record, carrying three-dimensionality along the
// chains of nodes between 3D nodes, and computing a node's world 4 x 4
// matrix. The software renderer (render/software/surfaces) fills the table
// at start-up; without it no node becomes three-dimensional.
#pragma once

class CorePlayer;
class SObject;
struct Matrix3D;
struct PerspectiveProjection;

struct Surface3DHooks {
    // Makes node three-dimensional: its own surface, its 3D record (whose
    // matrix starts as the node's 2D matrix, which becomes the identity),
    // the surface's 3D mode, the node invalidated. Nothing for a node that
    // is already.
    void (*ensure3DSurface)(SObject* node, CorePlayer* player);
    // Makes three-dimensional every node between node and ancestor (when
    // given), and every node below node that lies between two 3D nodes.
    void (*promote3DSurfaces)(SObject* node, SObject* ancestor, CorePlayer* player);
    // The node's world matrix (raster units; with projection, the eye at
    // the origin); false and the identity when it has none.
    bool (*getMatrix3D)(const SObject* node, Matrix3D& out, const PerspectiveProjection* projection);

    static void install(const Surface3DHooks* hooks);
    static const Surface3DHooks* installed();
};
