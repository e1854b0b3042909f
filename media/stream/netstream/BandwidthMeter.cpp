// media/stream/netstream/BandwidthMeter.cpp
#include "media/stream/netstream/BandwidthMeter.h"

#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"

#include <algorithm>
#include <ctime>

namespace {

// Turns a ring of byte samples into rates in bytes per second. The add methods store samples and
// keep running totals, and the rate methods only read the ring, giving 0 when it holds no bytes.
// Received data is stamped with the connection's clock and playback with media time, so one meter
// should hold only one of the two. The processor time summed for playback is that of the calling
// thread.
double processorSeconds()
{
    timespec spent {};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent) != 0)
        return 0;
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

// Bytes over a span of milliseconds; an empty span counts as one second.
double rateOf(double bytes, uint32_t start, uint32_t end)
{
    const uint32_t span = end > start ? end - start : 0;
    return bytes * 1000.0 / (span ? double(span) : 1000.0);
}

} // namespace

uint32_t BandwidthMeter::now() const
{
    // Without a connection or its IO the time is 0, which the readers of received samples take for
    // an empty slot.
    NetConnectionIO* io = m_connection ? m_connection->connectionIO() : nullptr;
    return io ? io->now() : 0;
}

void BandwidthMeter::addBytes(uint64_t bytes, uint32_t kind)
{
    if (!m_connection)
        return;
    m_lastKind = kind;
    const uint32_t clock = now();
    m_total += double(bytes);
    ++m_count;
    // The count rises first, so the first sample lands in slot 1 and slot 0 is filled only by the
    // 512th.
    m_ring[m_count % kRingSize] = { clock, bytes, 0 };
}

void BandwidthMeter::addEvent(uint16_t code)
{
    if (!m_connection)
        return;
    const uint32_t clock = now();
    ++m_count;
    // A buffer-empty never takes the last slot: the ready that follows
    // would land at index 0 and read as older than it.
    if (code == kBufferEmpty && m_count % kRingSize == kRingSize - 1) {
        // When the count reaches 511, a blank entry fills that slot and the event goes to 512 %
        // 512 = 0, leaving slot 1 for the ready.
        m_ring[kRingSize - 1] = { clock, 0, 0 };
        ++m_count;
    }
    m_ring[m_count % kRingSize] = { clock, 0, code };
}

void BandwidthMeter::addPlayback(uint64_t bytes, uint32_t mediaTime, uint32_t kind)
{
    if (!m_connection)
        return;
    m_lastKind = kind;
    m_total += double(bytes);
    if (m_firstTime < 0)
        m_firstTime = now();
    m_lowestTime = std::min(m_lowestTime, mediaTime);
    m_highestTime = std::max(m_highestTime, mediaTime);
    // Stored before the count rises, so slots fill from 0 without gaps and playbackRate can read
    // the first n unchecked.
    m_ring[m_count % kPlaybackRingSize] = { mediaTime, bytes, 0 };
    ++m_count;
    m_cpuTotal += processorSeconds();
    ++m_sampleCount;
}

double BandwidthMeter::currentRate() const
{
    if (!m_connection)
        return 0;
    const uint32_t clock = now();
    double sum = 0;
    uint32_t oldest = UINT32_MAX, newest = 0;
    for (const Entry& e : m_ring) {
        if (!e.time || e.code == kBufferEmpty || e.code == kBufferReady)
            continue;
        // Unsigned subtraction stays right when the clock wraps, and a time ahead of the clock
        // gives a huge age and is skipped.
        if (clock - e.time >= 2000)
            continue;
        sum += double(e.bytes);
        oldest = std::min(oldest, e.time);
        newest = std::max(newest, e.time);
    }
    if (sum == 0)
        return 0;
    // At least a second's window, so one fresh sample does not read as a
    // burst.
    const uint32_t start = clock - oldest < 1000 ? clock - 1000 : oldest;
    const uint32_t end = std::max(newest, clock);
    // 5000 bytes that came 200 ms ago count over 1000 ms, giving 5000 per second. While the clock
    // is below 1000, clock - 1000 wraps above end, and rateOf falls back to one second.
    return rateOf(sum, start, end);
}

double BandwidthMeter::maxRate() const
{
    double sum = 0;
    uint32_t lowest = UINT32_MAX, highest = 0;
    // The time of an empty or a ready still without its partner, -1 for none. The walk follows
    // slots, not time, so after the ring wraps a ready can be met before its empty, and both
    // orders must pair up.
    int64_t pending31 = -1, pending32 = -1;
    double paused = 0;
    for (const Entry& e : m_ring) {
        if (!e.time)
            continue;
        sum += double(e.bytes);
        lowest = std::min(lowest, e.time);
        highest = std::max(highest, e.time);
        if (e.code == kBufferReady) {
            if (pending31 >= 0) {
                if (int64_t(e.time) > pending31)
                    paused += double(int64_t(e.time) - pending31);
                pending31 = -1;
            } else {
                pending32 = e.time;
            }
        } else if (e.code == kBufferEmpty) {
            // Here the ready was met first but is the later of the two, so the pause runs from
            // this empty to it.
            if (pending32 >= 0 && pending32 > int64_t(e.time)) {
                paused += double(pending32 - int64_t(e.time));
                pending32 = -1;
            } else {
                pending31 = e.time;
            }
        }
    }
    if (sum == 0)
        return 0;
    const double span = double(highest - lowest);
    if (span == 0 || span == paused)
        return currentRate();
    // 80000 bytes over 10000 ms with an empty at 3000 and its ready at 5000 give 80000 * 1000 /
    // 8000 = 10000. The check above keeps the divisor from being zero.
    return sum * 1000.0 / (span - paused);
}

double BandwidthMeter::playbackRate() const
{
    // The count keeps growing past 256, but playback samples occupy only the first 256 slots.
    const uint32_t n = std::min(m_count, kPlaybackRingSize);
    if (!n)
        return 0;
    double sum = 0;
    uint32_t lowest = UINT32_MAX, highest = 0;
    for (uint32_t i = 0; i < n; ++i) {
        sum += double(m_ring[i].bytes);
        lowest = std::min(lowest, m_ring[i].time);
        highest = std::max(highest, m_ring[i].time);
    }
    if (sum == 0)
        return 0;
    return rateOf(sum, lowest, highest);
}
