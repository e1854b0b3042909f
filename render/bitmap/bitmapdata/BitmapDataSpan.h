// render/bitmap/bitmapdata/BitmapDataSpan.h
//
// BitmapDataSpan: while the player's telemetry stream records, a bitmap's
// copy or draw is a forced span carrying the rectangle it wrote and the
// bitmap's number. A draw of display objects reports their regions as it
// renders them; its end clears the marks of the nodes they named. Without
// a stream it costs a null test.
#pragma once

#include "player/display/NodeRegions.h"

#include <cstdint>

class BitmapDataSpan {
public:
    enum class Marks { kKept, kCleared };

    BitmapDataSpan(CorePlayer* player, const char* name, uint32_t id, Marks marks = Marks::kKept)
        : m_metrics(recordingMetrics(player))
        , m_name(name)
        , m_id(id)
        , m_start(m_metrics ? m_metrics->stream().now() : 0)
        , m_marks(marks)
    {
    }
    ~BitmapDataSpan()
    {
        if (!m_metrics)
            return;
        m_metrics->writeBitmapDataSpan(m_name, m_start, m_id, m_rect);
        if (m_marks == Marks::kCleared)
            m_metrics->clearMarks();
    }
    BitmapDataSpan(const BitmapDataSpan&) = delete;
    BitmapDataSpan& operator=(const BitmapDataSpan&) = delete;

    void setRect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
    {
        m_rect = { xmin, xmax, ymin, ymax };
    }

private:
    telemetry::PlayerTelemetry* m_metrics;
    const char* m_name;
    uint32_t m_id;
    uint64_t m_start;
    Marks m_marks;
    telemetry::RegionBounds m_rect { 0, 0, 0, 0 };
};
