// player/core/PlayerPacing.cpp: drawing after the frame work, the
// render-rate and quality adaptation, and the run statistics.
//
// Times are integer milliseconds of the player's clock; differences are
// taken in unsigned 32-bit arithmetic, so a negative one is a huge sample
// that the running averages' cap ignores.
#include "player/core/PlayerPacing.h"
#include "player/core/CorePlayer.h"
#include "player/core/FrameTime.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/LogFiles.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/input/View.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "runtime/gc/GCHeap.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Decides after the frame work whether to draw, and tunes how often and at what quality drawing
// happens. Each display update draws or skips and feeds the script and render averages; the rate
// adaptation combines them with the frame period and sets the minimum draw interval that later
// updates obey. Totals gathered along the way go into a one-line log summary. Quality adaptation
// works separately, from its own counts of slow and fast frames.
constexpr uint32_t kSampleCap = 30000;

// The result stays right when the clock wraps: from 2147483647 to -2147483648 gives 1.
uint32_t since(int32_t later, int32_t earlier)
{
    return uint32_t(later) - uint32_t(earlier);
}

// Adding as unsigned makes a large total wrap, where signed overflow would be undefined.
int32_t plus(int32_t a, uint32_t b)
{
    return int32_t(uint32_t(a) + b);
}

} // namespace

void PlayerPacing::updateDisplay()
{
    const int32_t t = m_player.clock();
    m_displayStartTime = t;
    // Leaving here counts no skip and adds no sample; a frame held back by the draw interval below
    // does count as skipped and still records its script time.
    if (int32_t(since(t, m_lastDrawTime)) < m_minRedrawInterval)
        return;
    if (int32_t(since(t, m_lastDrawTime)) < m_minDrawInterval) {
        m_player.m_skipCount = plus(m_player.m_skipCount, 1);
    } else {
        m_lastDrawTime = t;
        m_player.renderViews();
        m_renderTimeAverage.add(since(m_player.clock(), m_displayStartTime), kSampleCap);
    }
    m_scriptTimeAverage.add(since(m_displayStartTime, m_player.tickStartTime()), kSampleCap);
    if (logCategoryMask() & 1u)
        updateRunStatistics();
}

void PlayerPacing::updateRunStatistics()
{
    // Zero marks the statistics as not started, so the measured run begins at the first update
    // after a clear.
    if (m_statsStartTime == 0)
        m_statsStartTime = m_player.clock();
    m_renderTimeTotal = plus(m_renderTimeTotal, since(m_player.clock(), m_displayStartTime));
    m_scriptTimeTotal = plus(m_scriptTimeTotal, since(m_displayStartTime, m_player.tickStartTime()));
    // The heap is sampled at most about once a second, and only its peak is kept.
    if (int32_t(since(m_player.tickStartTime(), m_lastHeapSample)) > 1000) {
        if (VHgc::GCHeap* heap = VHgc::GCHeap::instance())
            m_maxHeapBytes = std::max<uint64_t>(m_maxHeapBytes, uint64_t(heap->committedBlocks()) * 4096u);
        m_lastHeapSample = m_player.tickStartTime();
    }
    if (int32_t(since(m_player.tickStartTime(), m_lastStatsReport)) >= 10001) {
        m_player.reportRunStatistics(2);
        m_lastStatsReport = m_player.tickStartTime();
    }
}

void PlayerPacing::adaptRenderRate()
{
    const CTGlobals* globals = m_player.globals();
    const PlayerConfiguration* config = globals ? &globals->config() : nullptr;
    if (!config || !config->adaptRateEnable) {
        m_minDrawInterval = 0;
        return;
    }
    m_framePeriodAverage.add(since(m_player.tickStartTime(), m_player.lastFrameTime()), kSampleCap);
    // With two or more frames due, any limit is dropped and the divider returns to 8, its
    // unrestricted value.
    if (m_player.framesDue() >= 2) {
        m_minDrawInterval = 0;
        m_renderDivider = 8;
        return;
    }
    if (m_player.tickStartTime() <= m_nextAdaptCheck)
        return;
    m_nextAdaptCheck = plus(m_player.tickStartTime(), 500);
    // Sums of eight samples, so /8 is an average; kept signed below as
    // the adaptation compares them with signed settings.
    const int64_t periodSum = m_framePeriodAverage.sum();
    const int64_t averagePeriod = periodSum >> 3;
    const int64_t target = std::max<int64_t>(config->adaptRateMax, roundToMs(m_player.frameInterval()));
    // An interval already in force keeps the adaptation running even when the period is back under
    // the trigger, so that the limit can be lifted again.
    if (m_minDrawInterval == 0 && averagePeriod <= config->adaptRateTrigger)
        return;
    const int64_t scriptSum = m_scriptTimeAverage.sum();
    const int64_t renderSum = m_renderTimeAverage.sum();
    // Clearing the low three bits leaves eight times the whole average: a sum of 167 becomes 160,
    // for an average of 20. The floor of 8 keeps the base above zero.
    const int64_t script8 = scriptSum < 8 ? 8 : scriptSum & ~int64_t(7);
    const int64_t render8 = renderSum & ~int64_t(7);
    const int64_t base = script8 + render8;
    int64_t divider;
    int64_t offset = 0;
    if (base / 8 >= config->adaptRateMinRender) {
        divider = 8;
    } else {
        // The largest divider whose drawing time still fits the target.
        const int64_t render = renderSum >> 3;
        // Each pass gives up one draw in eight frames, so x is the script time of eight frames
        // plus k draws. With script8 160, an average render of 40, a target of 40 and a minimum
        // render setting of 100, x runs 440, 400, 360, 320, 280; 280 / 8 = 35 fits at k = 3,
        // giving divider 4 and offset -160.
        int64_t k = 7;
        for (;;) {
            const int64_t x = script8 + 7 * render + offset;
            if (k == 0 || x / 8 < target)
                break;
            const int64_t q = x / k;
            k -= 1;
            offset -= render;
            if (q >= config->adaptRateMinRender)
                break;
        }
        divider = k + 1;
    }
    const int64_t total = base + offset;
    // A new limit needs eight measured periods to exceed the planned total by more than two
    // periods. Continuing the example, total is 480 - 160 = 320; an average period of 60 gives 480
    // - 320 = 160, above 120, so the interval becomes 320 / 4 = 80 ms. Otherwise only a rising
    // divider changes the interval, and reaching 8 removes it.
    if (offset < 0 && (periodSum & ~int64_t(7)) - total > 2 * averagePeriod) {
        m_minDrawInterval = int32_t(total / divider);
    } else if (divider > m_renderDivider) {
        m_minDrawInterval = divider == 8 ? 0 : int32_t(total / divider);
    }
    if (divider != m_renderDivider)
        m_renderDivider = int16_t(divider);
}

void PlayerPacing::writeRunSummary()
{
    const ScriptPlayer* movie = m_player.rootMovie();
    // A zero run time would divide by zero below, so it reports a rate of 0.
    const int32_t time = int32_t(since(m_player.tickStartTime(), m_statsStartTime));
    // Two decimals, rounded half up from the third.
    const double averageRate = time != 0
        ? std::floor((double(m_player.m_frameCount) * 1000.0 / double(time) + 0.005) * 100.0) / 100.0
        : 0.0;
    const DisplayList* main = m_player.mainDisplayList();
    const char* mode = main && main->getGPUCompositing() ? "gpu" : "cpu";
    char line[2048];
    // The output is bounded by the buffer, so a very long URL is cut and takes the closing quote
    // and line end with it.
    std::snprintf(line, sizeof line,
        "ver=%d,mode=%s,vm=%d,w=%d,h=%d,expfps=%f,avgfps=%f,time=%d,frames=%d,skips=%d,heap=%d,script=%d,"
        "render=%d,url=\"%s\"\r\n",
        m_player.currentQMVVersion(), mode, movie && movie->isTX3() ? 3 : 2, movie ? movie->stageWidth() : 0,
        movie ? movie->stageHeight() : 0, m_player.frameRate(), averageRate, time, m_player.m_frameCount,
        m_player.m_skipCount, int32_t(m_maxHeapBytes >> 10), m_scriptTimeTotal, m_renderTimeTotal,
        movie ? movie->url().c_str() : "");
    logPrintf(kLogPlayerStats, "%s", line);
}

// The running averages and the draw interval are left alone, so pacing carries on unchanged.
void PlayerPacing::clearRunStatistics()
{
    m_statsStartTime = 0;
    m_displayStartTime = 0;
    m_player.m_frameCount = 0;
    m_player.m_skipCount = 0;
    m_lastHeapSample = 0;
    m_lastStatsReport = 0;
    m_renderTimeTotal = 0;
    m_scriptTimeTotal = 0;
    m_maxHeapBytes = 0;
}

void CorePlayer::adaptQuality()
{
    if (m_autoQuality) {
        const int32_t elapsed = int32_t(since(clock(), m_tickStartTime));
        // With a frame interval of 40 ms, more than 40 is slow and less than 10 is fast; anything
        // between counts only towards the total.
        if (frameInterval() < elapsed || m_framesDue >= 2)
            ++m_slowSamples;
        else if (elapsed < roundToMs(frameInterval() * 0.25))
            ++m_fastSamples;
        const int64_t n = m_qualitySamples;
        m_qualitySamples = plus(m_qualitySamples, 1);
        // A change needs more than a third of all samples: at n = 11 there are twelve, so five
        // slow ones suffice (15 > 12) but four do not. The counter restarts at a change and is
        // raised below, so the next change comes eleven calls later at the earliest.
        if (n >= 4 && m_samplesSinceQualityChange >= 11) {
            if (m_quality == kQualityHigh && 3 * int64_t(m_slowSamples) > n + 1) {
                m_quality = kQualityLow;
                m_samplesSinceQualityChange = 0;
                resizeViewsForQuality();
            } else if (m_quality != kQualityHigh && 3 * int64_t(m_fastSamples) > n + 1) {
                // Recovery stops at medium; this step does not go back to high.
                m_quality = kQualityMedium;
                m_samplesSinceQualityChange = 0;
                resizeViewsForQuality();
            }
        }
        m_samplesSinceQualityChange = plus(m_samplesSinceQualityChange, 1);
    }
    m_debugger->afterFrame();
}

void CorePlayer::resizeViewsForQuality()
{
    // Every view takes the new quality when it is evaluated again.
    for (DisplayListIterator lists(*m_displayLists); DisplayList* list = lists.next();)
        View::resize(*list, View::kScheduleRedraw);
}

// Only kind 1 writes the summary line.
void CorePlayer::reportRunStatistics(int kind)
{
    if (kind == 1)
        m_pacing->writeRunSummary();
}
