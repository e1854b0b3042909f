// tools/telemetry/TelemetrySampler.cpp
#include "tools/telemetry/TelemetrySampler.h"

#include "player/core/base/CriticalSectionLocker.h"
#include "tools/telemetry/Telemetry.h"
#include "tools/telemetry/TelemetryRecords.h"
#include "tools/telemetry/TlmMemoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace telemetry {

namespace {

// Turns ticks into batched stack samples. SamplerTicker::tick raises the core's sample flag and
// logs the tick's time in a ring and its interval in a histogram; sample() then takes the pending
// ticks, copies their times out of the ring and stores them with the current stack as method ids.
// flush() writes the stored samples, then the new method names, then the interval statistics.
// m_lock guards what the ticker thread shares with these methods: the pending count, the ring and
// the statistics. start() must come first, since it allocates the buffer that samples go into.
constexpr uint32_t kTickMicros = 1000;
// Below this many ticks the histogram says little: the nominal interval.
constexpr uint64_t kFewTicks = 100;

} // namespace

void SamplerTicker::tick()
{
    CriticalSectionLocker hold(&sampler->m_lock);
    sampler->m_core.requestSample();
    ++sampler->m_pendingTicks;
    ++tickTotal;
    const uint64_t t = stream ? stream->now() : 0;
    // ringIndex is the next slot to write and rests at kRingSize until the next tick wraps it, so
    // the latest time lies one slot below it.
    const uint32_t previous = ringIndex == 0 ? kRingSize - 1 : ringIndex - 1;
    const uint64_t interval = t - ring[previous];
    if (ringIndex == kRingSize)
        ringIndex = 0;
    ring[ringIndex++] = t;
    minInterval = std::min(minInterval, interval);
    maxInterval = std::max(maxInterval, interval);
    // One bucket per microsecond; the last takes everything from 4999 up, so a gap of 7000 lands
    // in bucket 4999.
    ++histogram[std::min<uint64_t>(interval, kBuckets - 1)];
}

TelemetrySampler::TelemetrySampler(SamplerCore& core, bool tickerThread)
    : m_core(core)
    , m_methodNames(std::make_unique<TlmMemoryStream>(nullptr))
    , m_tickerThread(tickerThread)
{
    m_ticker.sampler = this;
}

TelemetrySampler::~TelemetrySampler()
{
    // Qualified because virtual dispatch no longer reaches a derived override from here.
    TelemetrySampler::stop();
}

bool TelemetrySampler::recording() const
{
    return m_stream && m_stream->isRecording();
}

void TelemetrySampler::start(Telemetry* stream)
{
    if (!stream || m_started)
        return;
    // calloc leaves both counts at 0, so the buffer begins empty.
    auto* buffer = static_cast<SampleBuffer*>(std::calloc(1, sizeof(SampleBuffer)));
    if (!buffer)
        return;
    m_stream = stream;
    m_buffer = buffer;
    m_lastMedian = 0;
    m_core.clearSampleRequest();
    m_pendingTicks = 0;
    m_ticker.stream = stream;
    m_ticker.tickTotal = 0;
    // Seeds the ring so that the first tick's interval runs from the start. All ticker state is
    // set before the thread that uses it exists.
    m_ticker.ring[0] = stream->now();
    m_ticker.ringIndex = 1;
    m_ticker.minInterval = ~uint64_t(0);
    m_ticker.maxInterval = 0;
    std::memset(m_ticker.histogram, 0, sizeof(m_ticker.histogram));
    m_lastFlush = stream->now();
    m_tickTotalAtFlush = 0;
    if (m_tickerThread)
        m_thread = tvmplus::startPeriodicTicker(kTickMicros, &m_ticker);
    m_started = true;
}

void TelemetrySampler::stop()
{
    if (m_started) {
        tvmplus::stopPeriodicTicker(m_thread);
        m_thread = nullptr;
        m_started = false;
        std::free(m_buffer);
        m_buffer = nullptr;
    }
    m_core.clearSampleRequest();
}

uint32_t TelemetrySampler::methodId(const void* method)
{
    // Ids start at 1, so 0 is taken to mean a method not seen yet.
    if (uint32_t id = m_methods.get(method))
        return id;
    const uint32_t id = m_nextMethodId++;
    m_methods.put(method, id);
    const std::string name = m_core.methodName(method);
    // The terminating zero is written too: it separates the names, and only their order ties them
    // to ids.
    m_methodNames->write(reinterpret_cast<const uint8_t*>(name.c_str()), uint32_t(name.size() + 1));
    return id;
}

uint32_t TelemetrySampler::captureStack(uint32_t* ids)
{
    const int32_t depth = std::max<int32_t>(0, m_core.callStackMethods(m_scratch, int32_t(kMaxDepth)));
    const uint32_t kept = std::min<uint32_t>(uint32_t(depth), kMaxDepth);
    for (uint32_t i = 0; i < kept; ++i)
        ids[i] = methodId(m_scratch[i]);
    // A reported depth of 129 keeps 128 ids and overwrites the last with kDeeper to mark the cut.
    if (uint32_t(depth) > kMaxDepth)
        ids[kMaxDepth - 1] = kDeeper;
    return kept;
}

void TelemetrySampler::captureInto(SampleRecord& record)
{
    record.depth = captureStack(record.ids);
}

uint32_t TelemetrySampler::callDepth()
{
    const int32_t depth = m_core.callStackMethods(m_scratch, int32_t(kMaxDepth));
    return uint32_t(std::clamp<int32_t>(depth, 0, int32_t(kMaxDepth) + 1));
}

void TelemetrySampler::sample()
{
    const bool idle = m_core.hasNoScriptFrames();
    uint32_t n;
    {
        // tick() raises the flag and the count under this same lock, so no tick can fall between
        // reading and clearing them.
        CriticalSectionLocker hold(&m_lock);
        if (idle || !m_buffer) {
            // Ticks that fell while no script ran are dropped, or the next sample would be charged
            // with them.
            m_core.clearSampleRequest();
            m_pendingTicks = 0;
            return;
        }
        n = m_pendingTicks;
        m_core.clearSampleRequest();
        m_pendingTicks = 0;
    }
    uint32_t k = std::min(n, kTickTimes);
    // With 9998 times stored and 5 ticks pending, 10003 would not fit. flush() empties the buffer,
    // and the ticks that arrived meanwhile join this sample.
    if (k + m_buffer->tickTimeCount > kTickTimes) {
        flush();
        pollWorkerTelemetry();
        CriticalSectionLocker hold(&m_lock);
        n += m_pendingTicks;
        m_pendingTicks = 0;
        k = std::min(n, kTickTimes);
    }
    {
        CriticalSectionLocker hold(&m_lock);
        // The newest k ring entries, oldest first.
        const uint32_t end = m_ticker.ringIndex;
        for (uint32_t i = 0; i < k; ++i) {
            // Adding kTickTimes before subtracting keeps the unsigned index from going below 0:
            // with end 2 and k 3 it yields 9999, 0, 1.
            const uint32_t at = (end + kTickTimes - k + i) % kTickTimes;
            m_buffer->tickTimes[m_buffer->tickTimeCount + i] = m_ticker.ring[at];
        }
        m_buffer->tickTimeCount += k;
    }
    SampleRecord& record = m_buffer->samples[m_buffer->sampleCount++];
    captureInto(record);
    record.tickCount = n;
    record.time = m_stream->now();
    // Flushing once the last slot is filled keeps the next sample's index inside the buffer.
    if (m_buffer->sampleCount == kSamples || record.time - m_lastFlush > kFlushMicros) {
        flush();
        pollWorkerTelemetry();
    }
}

void TelemetrySampler::flush()
{
    if (!m_buffer || !m_stream)
        return;
    const uint64_t t = m_stream->now();
    const uint64_t previous = m_lastFlush;
    m_lastFlush = t;
    m_core.suspendHeapEntry();
    uint32_t consumed = 0;
    for (uint32_t i = 0; i < m_buffer->sampleCount; ++i) {
        const SampleRecord& s = m_buffer->samples[i];
        // The same cap as in sample(), so consumed lands on the first tick time of the next
        // record; it advances even when nothing is written.
        const uint32_t m = std::min(s.tickCount, kTickTimes);
        if (recording()) {
            SamplerSampleRecord record;
            record.time = s.time;
            record.numticks = s.tickCount;
            record.ticktimes = s.tickCount ? m_buffer->tickTimes + consumed : nullptr;
            record.ticktimeCount = m;
            record.callstack = s.ids;
            record.callstackCount = s.depth;
            m_stream->writeMetric(".sampler.sample", record);
        }
        consumed += m;
    }
    m_buffer->sampleCount = 0;
    m_buffer->tickTimeCount = 0;
    flushMethodNames();

    uint64_t median = 0;
    {
        CriticalSectionLocker hold(&m_lock);
        const uint64_t total = m_ticker.tickTotal;
        if (total <= kFewTicks) {
            median = kTickMicros;
        } else {
            uint64_t sum = 0;
            // Walks up from the shortest interval until half of the ticks since start() are
            // covered: with 200 ticks, it stops at the bucket where the running sum reaches 100.
            for (uint64_t b = std::min<uint64_t>(m_ticker.minInterval, SamplerTicker::kBuckets - 1);
                 b < SamplerTicker::kBuckets; ++b) {
                sum += m_ticker.histogram[b];
                median = b;
                if (sum >= total / 2)
                    break;
            }
        }
    }
    if (median != 0 && median != m_lastMedian) {
        if (recording())
            m_stream->writeValue(".sampler.medianInterval", median);
        m_lastMedian = median;
    }
    uint64_t maxInterval;
    uint64_t delta;
    {
        // maxInterval begins again at each flush, while the histogram and minInterval run on from
        // start().
        CriticalSectionLocker hold(&m_lock);
        delta = m_ticker.tickTotal - m_tickTotalAtFlush;
        m_tickTotalAtFlush = m_ticker.tickTotal;
        maxInterval = m_ticker.maxInterval;
        m_ticker.maxInterval = 0;
    }
    // No ticks since the last flush gives 0 instead of a division by zero; 1000000 microseconds
    // over 950 ticks give 1052.
    const uint64_t average = delta == 0 ? 0 : (t - previous) / delta;
    if (recording()) {
        m_stream->writeValue(".sampler.averageInterval", average);
        m_stream->writeValue(".sampler.maxInterval", maxInterval);
    }
    m_core.resumeHeapEntry();
}

void TelemetrySampler::flushMethodNames()
{
    if (m_methodNames->length() != 0 && recording())
        m_stream->writeValue(".sampler.methodNameMap", m_methodNames->data(), m_methodNames->length());
    m_methodNames->clear();
}

void TelemetrySampler::pollWorkerTelemetry()
{
    if (!m_stream || !m_core.isBackgroundWorker())
        return;
    m_stream->writeTime(".player.workerpoll");
    m_stream->transport().tick();
}

uint32_t TelemetrySampler::memoryUsed() const
{
    uint64_t bytes = sizeof(*this) + m_methodNames->length();
    if (m_buffer)
        bytes += sizeof(SampleBuffer);
    bytes += uint64_t(16) * m_methods.capacity();
    // Saturates at UINT32_MAX instead of wrapping.
    return uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
}

} // namespace telemetry
