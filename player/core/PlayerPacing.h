// player/core/PlayerPacing.h
//
// PlayerPacing: the drawing after the frame work (a redraw waits for the
// minimum redraw interval, and for the minimum draw interval the render-rate
// adaptation sets, else the frame counts as skipped), the adaptation of the
// render rate to the running averages of the frame period, script time and
// render time, and the run statistics of the player-statistics log.
//
// Times are integer milliseconds of the player's clock.
#pragma once

#include "player/core/RunningAverage.h"

#include <cstdint>

class CorePlayer;

class PlayerPacing {
public:
    explicit PlayerPacing(CorePlayer& player)
        : m_player(player)
    {
    }
    PlayerPacing(const PlayerPacing&) = delete;
    PlayerPacing& operator=(const PlayerPacing&) = delete;

    void updateDisplay();
    void adaptRenderRate();
    void updateRunStatistics();
    void writeRunSummary();
    // Clears the run statistics (a reset of the player).
    void clearRunStatistics();
    int32_t minRedrawInterval() const { return m_minRedrawInterval; }
    void setMinRedrawInterval(int32_t ms) { m_minRedrawInterval = ms; }
    int32_t minDrawInterval() const { return m_minDrawInterval; }
    int16_t renderDivider() const { return m_renderDivider; }
    int32_t lastDrawTime() const { return m_lastDrawTime; }
    int32_t statsStartTime() const { return m_statsStartTime; }
    const RunningAverage& framePeriodAverage() const { return m_framePeriodAverage; }
    const RunningAverage& scriptTimeAverage() const { return m_scriptTimeAverage; }
    const RunningAverage& renderTimeAverage() const { return m_renderTimeAverage; }

private:
    // The movie clock's start and a resume set the draw times afresh.
    friend class CorePlayer;

    CorePlayer& m_player;
    int32_t m_lastDrawTime = 0;
    int16_t m_renderDivider = 8;
    int32_t m_minDrawInterval = 0;
    int32_t m_nextAdaptCheck = 0;
    int32_t m_minRedrawInterval = 0;
    RunningAverage m_framePeriodAverage;
    RunningAverage m_scriptTimeAverage;
    RunningAverage m_renderTimeAverage;
    int32_t m_displayStartTime = 0;
    int32_t m_statsStartTime = 0;
    int32_t m_lastHeapSample = 0;
    int32_t m_lastStatsReport = 0;
    uint64_t m_maxHeapBytes = 0;
    int32_t m_renderTimeTotal = 0;
    int32_t m_scriptTimeTotal = 0;
};
