// player/display/GraphicsReadBack.h
//
// Reading a node's drawn graphics back as path data: the node's render data
// is built in graphics-extraction mode (horizontal edges kept, curves not
// split), then its edges are chained per fill, fills in layer order.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <vector>

class CorePlayer;
class RColor;
class SObject;
struct REdge;
struct TransformState;

// What the capture yields. points holds, per fill run, the marker
// (kRunMarker, kRunMarker), then (winding, layer value), then the points of
// the run's commands (1 move and 2 line take one point, 3 curve two).
struct GraphicsDataCapture {
    static constexpr int32_t kRunMarker = 0x7FFFFFF;
    enum Command : uint8_t { kMoveTo = 1, kLineTo = 2, kCurveTo = 3 };

    std::vector<const RColor*> styles;
    std::vector<MATRIX> matrices;
    std::vector<SPOINT> points;
    std::vector<uint8_t> commands;
};

// The edges and fills of one node into capture, under transform.
void readBackGraphics(
    const REdge* edges, const RColor* colors, const MATRIX& transform, GraphicsDataCapture* out);

// Builds node's render data (and, when recursive, its children's, each under
// its own matrix and colour transform concatenated onto state) in
// extraction mode and reads it back. Only visible nodes are collected.
void collectGraphicsData(
    SObject* node, CorePlayer* player, const TransformState& state, bool recursive, GraphicsDataCapture* out);
// Frees the render data built for the capture and leaves extraction mode.
void endGraphicsDataCapture(SObject* node, CorePlayer* player, bool recursive);
