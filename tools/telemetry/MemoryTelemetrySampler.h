// tools/telemetry/MemoryTelemetrySampler.h
//
// MemoryTelemetrySampler: the script heap as a profiling host sees it. As
// the collector's memory listener it hears of new objects (with their type
// and the script stack that made them), resizes and frees. Creations and
// resizes are buffered (1000 events) and written at the next flush as
// ".memory.newObject" and ".memory.updateObject"; frees are written at once
// as ".memory.deleteObject", so a short-lived object's free may come first
// and its creation then carries the freed size. Stacks are stored once in
// arenas and sent as numbered entries of ".memory.stackIdMap"; records
// name them by id (the n-th stack sent is id n).
//
// Two modes: object tracing (script and named objects, resizes) and
// untyped tracing (every other allocation of at least the threshold, typed
// "[Internal Object]"). Untyped creations are only written while object
// tracing is on too; alone it reports the frees of what it remembered.
//
// Every record operation is guarded against itself: while the sampler
// records, flushes or samples, the allocations it causes are not traced.
#pragma once

#include "runtime/gc/GCCallback.h"
#include "runtime/gc/MemoryListener.h"
#include "tools/telemetry/TelemetrySampler.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace telemetry {

// What the memory sampler reads of the VM beyond the call stack.
class MemorySamplerCore : public SamplerCore {
public:
    // The class name a type record names ("" when it names none).
    virtual std::string typeClassName(uintptr_t typeRecord) = 0;
    // The object's own size with what it owns.
    virtual uint32_t objectMemorySize(const void* object) = 0;
    // The item size of the collector block holding the object.
    virtual uint32_t blockItemSize(const void* object) = 0;
    // Reports each buffer the object owns through recordOwnedBuffer.
    virtual void visitOwnedBuffers(const void* object, class MemoryTelemetrySampler& sampler)
    {
        (void)object;
        (void)sampler;
    }
    // The current toplevel, a tagged type code's holder (null: none).
    virtual const void* currentToplevel() { return nullptr; }
};

class MemoryTelemetrySampler final : public TelemetrySampler, public VHgc::MemoryListener {
public:
    static constexpr uint32_t kRecords = 1000;
    static constexpr uint32_t kArenaWords = 300000;
    static constexpr uint32_t kScratchWords = 129;
    static constexpr uint32_t kNameBytes = 32;
    static constexpr uint32_t kDefaultThreshold = 1024;
    static constexpr uintptr_t kReported = ~uintptr_t(0);

    enum Kind : uint32_t { kNewObject = 0, kResize = 1, kUntyped = 2, kNamed = 3 };

    struct Event {
        uint32_t kind;
        union {
            uintptr_t typeCode;
            char name[kNameBytes];
        };
        const void* object;
        uint32_t size;
        uint32_t stackId;
        uint64_t time;
    };

    // gc: the collector whose sweeps and reaps flush the records (null:
    // none).
    MemoryTelemetrySampler(MemorySamplerCore& core, VHgc::GC* gc, bool tickerThread = true);
    ~MemoryTelemetrySampler() override;

    int32_t kind() const override { return kMemoryTelemetry; }

    void startObjectTraces(Telemetry* stream);
    void startAllTraces(Telemetry* stream, uint32_t threshold);
    void stopObjectTraces();
    void stopAllTraces();
    bool objectTracing() const { return m_objectTracing; }
    bool untypedTracing() const { return m_untypedTracing; }

    void beginAttribution(uint64_t* counter);
    void endAttribution();

    // --- The memory events ------------------------------------------------
    void recordNewObject(const void* object, uintptr_t typeCode);
    void recordNamedObject(const void* object, const char* name, uint32_t size);
    void recordAllocation(const void* address, uint32_t size);
    void recordDeallocation(const void* address, uint32_t size);
    void recordResize(const void* objectOrBuffer);
    void recordOwnedBuffer(const void* owner, const void* buffer);

    void flushMemoryRecords();
    void flushStackIdMap();

    // --- TelemetrySampler -------------------------------------------------
    void sample() override;
    void flush() override;
    void stop() override;
    uint32_t memoryUsed() const override;

    uint32_t pendingRecords() const { return m_count; }
    uint32_t nextStackId() const { return m_nextStackId; }

private:
    // The collector's reports.
    void reportAllocation(const void* item, size_t size) override { recordAllocation(item, uint32_t(size)); }
    void reportDeallocation(const void* item, size_t size) override
    {
        recordDeallocation(item, uint32_t(size));
    }
    void reportObjectType(const void* object, uintptr_t type) override { recordNewObject(object, type); }
    void reportNamedObject(const void* object, const char* name, size_t size) override
    {
        recordNamedObject(object, name, uint32_t(std::min<size_t>(size, UINT32_MAX)));
    }
    void reportBufferChanged(const void* store) override { recordResize(store); }
    void reportTableResized(const void* table) override { recordResize(table); }
    void reportListResized(const void* list) override { recordResize(list); }
    class CollectionHook;

    bool gated() const;
    void recordMemoryEvent(
        uint32_t kind, const void* object, uint32_t size, uintptr_t typeCode, const char* name);
    // 0 without script frames, -1 when the stack could not be stored.
    int64_t captureStackId();
    bool addArena();
    void freeArenas();
    // The type text of a code and the size of the object it was made for.
    uint32_t memoryTypeName(uintptr_t typeCode, const void* object, std::string& text);

    MemorySamplerCore& m_memoryCore;
    std::unique_ptr<CollectionHook> m_hook;
    Event* m_records = nullptr;
    uint32_t m_count = 0;
    AddressMap m_liveObjects { 1024 };
    AddressMap m_ownedBuffers { 1024 };
    AddressMap m_untyped { 1024 };
    AddressMap m_attribution { 1024 };
    uint64_t* m_attributionCounter = nullptr;
    bool m_recording = false;
    bool m_flushingRecords = false;
    bool m_flushingSamples = false;
    bool m_sampling = false;
    bool m_objectTracing = false;
    bool m_untypedTracing = false;
    uint32_t m_threshold = kDefaultThreshold;
    std::vector<uint32_t*> m_arenas;
    uint32_t* m_scratch = nullptr;
    uint32_t* m_end = nullptr;
    uint32_t* m_flushed = nullptr;
    StackIdMap m_stacks { 1024 };
    uint32_t m_nextStackId = 1;
};

} // namespace telemetry
