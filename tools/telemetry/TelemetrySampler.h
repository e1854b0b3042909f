// tools/telemetry/TelemetrySampler.h
//
// TelemetrySampler: where script time goes. A ticker thread marks a sample
// due every millisecond and records the tick's time; the VM thread, at its
// next safe point, records the script call stack as method ids with the
// times of the ticks since the previous sample. Samples collect in a fixed
// buffer, written in batches as ".sampler.sample" (1000 samples, 10000 tick
// times or one second), followed by the names of the methods seen first
// (".sampler.methodNameMap") and the tick intervals' statistics.
//
// Method ids live as long as the sampler: the host rebuilds the id -> name
// mapping from the concatenated name maps, each name following the last of
// the previous map.
//
// The sampler reads its VM through SamplerCore, which the VM binding
// implements over its core; the ticker thread only calls requestSample.
#pragma once

#include "player/core/base/PlatformCriticalSection.h"
#include "runtime/gc/platform/PeriodicTicker.h"
#include "tools/telemetry/AddressMaps.h"

#include <cstdint>
#include <memory>
#include <string>

class Telemetry;
class TlmMemoryStream;

namespace telemetry {

class SamplerCore {
public:
    virtual ~SamplerCore() = default;
    // The sample-pending flag of the core (the ticker thread raises it).
    virtual void requestSample() = 0;
    virtual void clearSampleRequest() = 0;
    virtual bool hasNoScriptFrames() = 0;
    // The method records of the script frames, innermost first, at most max;
    // max + 1 when the stack is deeper.
    virtual int32_t callStackMethods(const void** methods, int32_t max) = 0;
    // The printable name of a method record, UTF-8.
    virtual std::string methodName(const void* method) = 0;
    // A background worker's core pumps its own stream from the sampler.
    virtual bool isBackgroundWorker() { return false; }
    // The collector entry of the calling thread is set aside while the
    // sampler writes, so that telemetry's own allocations are not traced.
    virtual void suspendHeapEntry() { }
    virtual void resumeHeapEntry() { }
};

class TelemetrySampler;

// The ticker thread's callback.
class SamplerTicker : public tvmplus::PeriodicTickTarget {
public:
    static constexpr uint32_t kRingSize = 10000;
    static constexpr uint32_t kBuckets = 5000;

    void tick() override;
    virtual ~SamplerTicker() = default;

    uint64_t tickTotal = 0;
    uint64_t minInterval = ~uint64_t(0);
    uint64_t maxInterval = 0;
    uint64_t histogram[kBuckets] = {};
    uint64_t ring[kRingSize] = {};
    uint32_t ringIndex = 0;
    Telemetry* stream = nullptr;
    TelemetrySampler* sampler = nullptr;
};

class TelemetrySampler {
public:
    static constexpr uint32_t kMaxDepth = 128;
    static constexpr uint32_t kDeeper = 0xFFFFFFFF;
    static constexpr uint32_t kSamples = 1000;
    static constexpr uint32_t kTickTimes = SamplerTicker::kRingSize;
    static constexpr uint64_t kFlushMicros = 1000000;

    struct SampleRecord {
        uint32_t ids[kMaxDepth];
        uint32_t depth;
        uint32_t tickCount;
        uint64_t time;
    };
    struct SampleBuffer {
        SampleRecord samples[kSamples];
        uint32_t sampleCount;
        uint64_t tickTimes[kTickTimes];
        uint32_t tickTimeCount;
    };

    // tickerThread false: nothing ticks but the caller (tests drive the
    // ticker by hand).
    explicit TelemetrySampler(SamplerCore& core, bool tickerThread = true);
    virtual ~TelemetrySampler();
    TelemetrySampler(const TelemetrySampler&) = delete;
    TelemetrySampler& operator=(const TelemetrySampler&) = delete;

    void start(Telemetry* stream);
    bool isStarted() const { return m_started; }

    // The VM thread's safe point, once the sample-pending flag is raised.
    virtual void sample();
    virtual void flush();
    virtual void stop();
    virtual uint32_t memoryUsed() const;

    // Script frames on the stack, counted to 128; 129 when deeper.
    uint32_t callDepth();

    SamplerTicker& ticker() { return m_ticker; }
    const SampleBuffer* buffer() const { return m_buffer; }
    Telemetry* stream() const { return m_stream; }
    uint32_t nextMethodId() const { return m_nextMethodId; }

protected:
    friend class SamplerTicker;
    // The id of a method record, given (with its name queued) when new.
    uint32_t methodId(const void* method);
    // Fills ids (room for 128) from the current stack; the depth stored,
    // at most 128, the 128th id kDeeper when the stack was deeper.
    uint32_t captureStack(uint32_t* ids);
    void flushMethodNames();
    void pollWorkerTelemetry();
    bool recording() const;

    SamplerCore& m_core;
    Telemetry* m_stream = nullptr;

private:
    void captureInto(SampleRecord& record);

    std::unique_ptr<TlmMemoryStream> m_methodNames;
    AddressIdMap m_methods { 16 };
    uint32_t m_nextMethodId = 1;
    const void* m_scratch[kMaxDepth + 1] = {};
    SampleBuffer* m_buffer = nullptr;
    bool m_started = false;
    bool m_tickerThread;
    uint32_t m_pendingTicks = 0;
    uint64_t m_lastMedian = 0;
    uint64_t m_lastFlush = 0;
    uint64_t m_tickTotalAtFlush = 0;
    PlatformCriticalSection m_lock;
    SamplerTicker m_ticker;
    tvmplus::PeriodicTicker* m_thread = nullptr;
};

} // namespace telemetry
