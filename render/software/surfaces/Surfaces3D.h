// render/software/surfaces/Surfaces3D.h
//
// The software renderer's 3D surfaces as the display list reaches them
// (Surface3DHooks): a node's own surface with its 3D record, the chains of
// 3D nodes, and a node's world 4 x 4 matrix. installSurfaces3D gives the
// display list the table; installDisplayContexts calls it too. Idempotent.
#pragma once

class CorePlayer;
class SObject;
struct Matrix3D;
struct MATRIX;
struct PerspectiveProjection;

void installSurfaces3D();

// The node's 2D placement into its display list's raster: its matrix, each
// parent's and the stage matrix (raster units).
MATRIX rasterPlacement(const SObject* node);
