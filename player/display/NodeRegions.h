// player/display/NodeRegions.h
//
// What the telemetry stream hears of the nodes drawn: with the player's
// stream recording and its display objects active, each node's update, a
// cached surface's refresh and a text line's drawing are reported as the
// region they cover, and the nodes that changed this frame say so. Without
// a stream every test here is a few loads and a null test.
#pragma once

#include "player/core/CorePlayer.h"
#include "player/display/DisplayGeometry.h"
#include "tools/debug/PlayerTelemetryPart.h"
#include "tools/telemetry/PlayerTelemetry.h"
#include "tools/telemetry/Telemetry.h"

#include <cstdint>

class SObject;

// The player's metrics while its stream records (null otherwise).
inline telemetry::PlayerTelemetry* recordingMetrics(CorePlayer* player)
{
    telemetry::PlayerTelemetry* metrics = player ? player->telemetry().playerTelemetry() : nullptr;
    return metrics && metrics->stream().isEnabled() ? metrics : nullptr;
}

// ... and its display objects are active: the nodes' regions are written.
inline telemetry::PlayerTelemetry* regionMetrics(CorePlayer* player)
{
    telemetry::PlayerTelemetry* metrics = recordingMetrics(player);
    return metrics && metrics->displayObjectsActive() ? metrics : nullptr;
}

inline telemetry::RegionBounds regionBoundsOf(const SRECT& r)
{
    return { r.xmin, r.xmax, r.ymin, r.ymax };
}

// A node's region span: its start is taken when regions are written.
class NodeRegionSpan {
public:
    explicit NodeRegionSpan(CorePlayer* player)
        : m_metrics(regionMetrics(player))
        , m_start(m_metrics ? m_metrics->stream().now() : 0)
    {
    }
    bool active() const { return m_metrics != nullptr; }
    void report(const char* name, SObject* node, const SRECT& bounds) const
    {
        if (m_metrics)
            m_metrics->writeRegion(name, node, regionBoundsOf(bounds), m_start);
    }

private:
    telemetry::PlayerTelemetry* m_metrics;
    uint64_t m_start;
};

// What the region records read of a node (the player's telemetry set-up
// hands them to the metrics).
const telemetry::RegionNodeHooks* nodeRegionHooks();
