// runtime/vm/core/Sampler.h
//
// Sampler: the VM's sampling profiler. While it samples, a ticker thread
// marks a sample due every millisecond; the next safe point copies the
// script call stack into the sample buffer, one stack sample per
// millisecond that passed. Safe points: every collector allocation (its
// report), the collector's marking slices, sweeps and reaps
// (takeDueSample), linking and unlinking a call-stack entry and the
// interpreter's backward branches (TvmCore::sampleCheck). As the collector's memory listener it can also
// record every allocation and free with its stack, and the type of each new
// counted object.
//
// The buffer is one block written front to back; a record starts 8-aligned:
//
//   time u64 (µs) | kind u32 | depth u32 | depth frames of 32 bytes, innermost first
//     stack sample      (kStackSample)      nothing more
//     new object        (kNewObject)        id, object, type (3 until known), size: u64 each
//     new typed object  (kNewTypedObject)   the same, the type filled in
//   time u64 | kind u32 | 4 spare | id u64 | size u64     deleted object (kDeletedObject)
//
// A frame is { method, line (32 bits, 4 spare), activity name, file name }.
//
// Invariants:
//  1. Records are never moved; a new-object record becomes typed in place.
//  2. Every entry of the new-object table points at the object word of a
//     record inside the current buffer: emptying or freeing the buffer
//     empties the table.
//  3. Only the ticker thread writes the due flag from outside the VM
//     thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/gc/GCRoot.h"
#include "runtime/gc/MemoryListener.h"
#include "runtime/gc/PointerHashTable.h"
#include "runtime/gc/platform/PeriodicTicker.h"
#include "runtime/vm/core/RCList.h"

namespace tvmplus {

class MethodInfo;
class SamplerCallback;
class String;
class TvmCore;

// The name of a native activity (a bracketed name such as "[render]")
// for a call-stack entry, while core has a sampler, which interns it and
// takes a due sample; null without one, so that the entry is not linked.
String* samplerActivityName(TvmCore* core, const char* name);

class Sampler : public VHgc::GCRoot, public VHgc::MemoryListener, private PeriodicTickTarget {
public:
    enum Kind : uint32_t {
        kStackSample = 0x55555555,
        kNewObject = 0xEEEEEEEE,
        kNewTypedObject = 0xAAAAAAAA,
        kDeletedObject = 0xDDDDDDDD,
    };
    // A type value not yet known.
    static constexpr uintptr_t kUnknownType = 3;

    struct Frame {
        MethodInfo* method;
        int32_t line;
        int32_t spare;
        String* name;
        String* fileName;
    };
    static_assert(sizeof(Frame) == 32);

    struct Sample {
        uint64_t time = 0;
        uint32_t kind = 0;
        uint32_t depth = 0;
        const Frame* frames = nullptr;
        uint64_t id = 0;
        const void* object = nullptr;
        uintptr_t type = 0;
        uint64_t size = 0;
    };

    // What the sampler takes from the platform: the clock, the buffer's
    // memory and the ticker. Tests put their own in place.
    struct Platform {
        uint64_t (*nowMicros)();
        void* (*allocBuffer)(size_t bytes); // null when refused
        void (*freeBuffer)(void* buffer);
        bool tickerThread;
    };
    static Platform defaultPlatform();

    static constexpr uint32_t kBufferSize = 256u << 20;
    static constexpr uint32_t kBufferSizeWithCallback = 16u << 20;
    static constexpr uint32_t kSmallestBufferSize = 1u << 20;

    // Installs itself as the memory listener of the core's collector (when
    // it has none).
    explicit Sampler(TvmCore* core, const Platform& platform = defaultPlatform());
    ~Sampler() override;

    // --- Memory listener ----------------------------------------------------
    int32_t kind() const override { return kSamplingProfiler; }
    void reportAllocation(const void* item, size_t size) override;
    void reportDeallocation(const void* item, size_t size) override;
    void reportObjectType(const void* object, uintptr_t type) override;
    // The collector's own safe points (marking slices, sweeps, reaps).
    void takeDueSample() override { sample(); }

    // --- Sampling -----------------------------------------------------------

    // A safe point: the stack samples that are due.
    void sample()
    {
        if (m_sampling) [[unlikely]]
            takeDueSamples();
    }
    // What the ticker does every millisecond.
    void requestSample() { m_sampleDue.store(1, std::memory_order_relaxed); }
    bool isSampleDue() const { return m_sampleDue.load(std::memory_order_relaxed) != 0; }

    void startSampling();
    void pauseSampling() { m_sampling = false; }
    void stopSampling();
    void clearSamples();
    void sampleInternalAllocs(bool on) { m_internalAllocs = on; }
    // The callback, or null; it must outlive its installation.
    void setCallback(SamplerCallback* callback) { m_callback = callback; }
    bool isSampling() const { return m_sampling; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    // True while the callback drains a filling buffer: the time it takes is
    // the profiler's, not the script's, so the script watchdog waits. Read
    // from the watchdog's thread.
    bool isBusy() const { return m_inCallback.load(std::memory_order_acquire); }

    // --- Reading ------------------------------------------------------------

    uint32_t sampleCount() const { return m_sampleCount; }
    // Moves on each time the buffer is emptied or freed, so that a reader
    // can tell its records are gone.
    uint32_t bufferGeneration() const { return m_bufferGeneration; }
    const uint8_t* bufferStart() const { return m_buffer; }
    uint32_t bufferSize() const { return m_bufferSize; }
    // Decodes the record at cursor and moves cursor past it; false at the
    // end of what was written.
    bool readSample(const uint8_t*& cursor, Sample& out) const;

    // --- Names and types ------------------------------------------------------

    // Interned and held for the sampler's life.
    String* internName(const char* latin1);
    String* internFunctionName(const char* utf8);
    // The activity name of class creation, "[newclass]".
    String* newclassName() const { return m_newclassName; }
    // Keeps the type values of typed samples alive: pushed on the mark
    // stack while unmarked. A mark-stack overflow stops sampling.
    void markSampledTypes();

private:
    void tick() override { requestSample(); }
    void takeDueSamples();
    uint32_t stackDepth() const;
    static size_t stackRoom(uint32_t depth) { return 80 + size_t(32) * depth; }
    // Whether a record of room bytes fits, after asking the callback when
    // allowed and the buffer is filling; a record that does not fit stops
    // sampling.
    bool ensureRoom(size_t room, bool callbackAllowed);
    // Writes the header and stack of a record at the write position.
    uint8_t* writeStackRecord(uint64_t time, uint32_t kind, uint32_t depth);
    void recordAllocation(const void* item, size_t size, bool forced);
    void freeBuffer();
    uint64_t now() const { return m_platform.nowMicros(); }

    TvmCore* m_core;
    Platform m_platform;
    RCList<String*> m_names;
    String* m_newclassName = nullptr;
    uint64_t m_nextId = 1;
    uint8_t* m_buffer = nullptr;
    uint8_t* m_cursor = nullptr;
    uint8_t* m_lastSample = nullptr;
    uint64_t m_lastTime = 0;
    SamplerCallback* m_callback = nullptr;
    PeriodicTicker* m_ticker = nullptr;
    VHgc::PointerHashTable m_liveAllocations; // object -> allocation id
    VHgc::PointerHashTable m_newObjects; // object -> its sample's object word
    std::atomic<int32_t> m_sampleDue { 0 };
    uint32_t m_sampleCount = 0;
    uint32_t m_bufferGeneration = 0;
    uint32_t m_bufferSize = 0;
    bool m_sampling = false;
    bool m_internalAllocs = false;
    std::atomic<bool> m_inCallback { false };
    bool m_enabled = true;
    // Inside a report: the allocations it makes are not reported again.
    bool m_recording = false;
};

} // namespace tvmplus
