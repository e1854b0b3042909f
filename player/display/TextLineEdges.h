// player/display/TextLineEdges.h
//
// How a text-line node (kind 14) becomes render data in software: the
// text-block engine, built above the display list, registers a builder
// that draws the line's glyphs into the node's edges and colours. Without
// one a text-line node draws only its children. On the GPU path the
// engine registers a drawer that draws the same glyphs through the walk's
// renderer. Glyphs of device fonts that the platform draws itself are
// painted at paint time, through a painter the engine registers too.
#pragma once

#include <cstdint>

class CorePlayer;
class GPURenderer2D;
class RColor;
struct REdge;
class ScanlineRasterizer;
class SObject;
struct TransformState;

// Draws node's line as its edges and colours under state (twips to the
// raster's sub-pixels, the colour transform in force); clip asks for the
// mask fill of a clipping layer.
using TextLineEdgeBuilder
    = void (*)(SObject* node, CorePlayer* player, const TransformState& state, bool clip);

void setTextLineEdgeBuilder(TextLineEdgeBuilder builder);
TextLineEdgeBuilder textLineEdgeBuilder();

// Draws node's line through renderer under state; true when it drew.
using TextLineGPUDrawer = bool (*)(SObject* node, GPURenderer2D* renderer, const TransformState& state);

void setTextLineGPUDrawer(TextLineGPUDrawer drawer);
TextLineGPUDrawer textLineGPUDrawer();

// Paints the device-font glyphs of node's line for the paint raster is
// filing under state, before its render data is filed over them: the line
// draws them into a surface of its own and hands back the shape that shows
// it (*edges filling with *fills, which the line owns and keeps until it
// paints again), to be filed under the node's clip and blend groups.
// False when there is nothing to file this time.
using TextLinePainter = bool (*)(
    SObject* node, ScanlineRasterizer* raster, const TransformState& state, REdge** edges, RColor** fills);

void setTextLinePainter(TextLinePainter painter);
TextLinePainter textLinePainter();

// Frees what a line keeps for painting its device text (its own surface),
// as the node's render data is freed with the list's caches.
using TextLineCacheRelease = void (*)(SObject* node);

void setTextLineCacheRelease(TextLineCacheRelease release);
TextLineCacheRelease textLineCacheRelease();

namespace VHgc {
class TelemetrySession;
}
namespace telemetry {
class PlayerTelemetry;
}

// The ".rend.update.object.text" metric of a text-line node's update, in
// software and on the GPU: its start is taken when the node draws its own
// glyphs (not for a node out of view or drawing only its children) and it
// is reported, its children's drawing included, when the update ends.
class TextLineUpdateMetric {
public:
    TextLineUpdateMetric() = default;
    ~TextLineUpdateMetric();
    TextLineUpdateMetric(const TextLineUpdateMetric&) = delete;
    TextLineUpdateMetric& operator=(const TextLineUpdateMetric&) = delete;

    // Starts the metric when node is a text line and telemetry records;
    // with display objects active it is reported as the line's region.
    void start(SObject* node);

private:
    VHgc::TelemetrySession* m_session = nullptr;
    telemetry::PlayerTelemetry* m_metrics = nullptr;
    SObject* m_node = nullptr;
    uint64_t m_start = 0;
};
