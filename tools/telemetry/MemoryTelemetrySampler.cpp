// tools/telemetry/MemoryTelemetrySampler.cpp
#include "tools/telemetry/MemoryTelemetrySampler.h"

#include "runtime/gc/GCCallback.h"
#include "tools/telemetry/Telemetry.h"
#include "tools/telemetry/TelemetryRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace telemetry {

namespace {

// Buffers allocation events with the id of their call stack and writes them to the telemetry
// stream in batches. The record methods enter an event and note its address in a map;
// flushMemoryRecords later works out types and sizes, emits the records and marks the addresses
// reported. In m_liveObjects a value is therefore either a pointer into the event buffer or
// kReported, and such pointers must be gone before a buffer slot is reused. Stacks live in arenas
// that m_stacks points into. Scope flags keep the sampler from recording its own work.
constexpr const char* kInternalObject = "[Internal Object]";
constexpr const char* kUnknownType = "[Unknown]";
constexpr uintptr_t kTagMask = 7;

// Sets a flag for a scope and puts back what it was.
class FlagScope {
public:
    explicit FlagScope(bool& flag)
        : m_flag(flag)
        , m_saved(flag)
    {
        // The old value is restored rather than false because scopes nest: a flush inside
        // recordMemoryEvent must leave m_recording set when it returns.
        flag = true;
    }
    ~FlagScope() { m_flag = m_saved; }

private:
    bool& m_flag;
    bool m_saved;
};

} // namespace

// The collector's sweeps and reaps: pending creations go first, so that a
// free the sweep reports never names an object the host hears of later.
class MemoryTelemetrySampler::CollectionHook final : public VHgc::GCCallback {
public:
    CollectionHook(VHgc::GC* gc, MemoryTelemetrySampler& sampler)
        : GCCallback(gc)
        , m_sampler(sampler)
    {
    }
    void presweep() override { m_sampler.flushMemoryRecords(); }
    void prereap() override { m_sampler.flushMemoryRecords(); }

private:
    // Calling this for each object costs little, as the flush returns at once when no event is
    // pending.
    void reapObject(VHgc::RCObject*) override { m_sampler.flushMemoryRecords(); }
    MemoryTelemetrySampler& m_sampler;
};

MemoryTelemetrySampler::MemoryTelemetrySampler(MemorySamplerCore& core, VHgc::GC* gc, bool tickerThread)
    : TelemetrySampler(core, tickerThread)
    , m_memoryCore(core)
{
    if (gc)
        m_hook = std::make_unique<CollectionHook>(gc, *this);
    m_arenas.reserve(128);
}

MemoryTelemetrySampler::~MemoryTelemetrySampler()
{
    // Tracing ends before the hook goes; with the event buffer freed, a late hook call finds
    // nothing to flush.
    stopAllTraces();
    stopObjectTraces();
    m_hook.reset();
}

bool MemoryTelemetrySampler::addArena()
{
    auto* arena = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * kArenaWords));
    if (!arena)
        return false;
    m_arenas.push_back(arena);
    m_scratch = arena;
    // An arena opens with the scratch area where a stack is captured, and stored stacks follow it.
    // Earlier arenas stay allocated because m_stacks still has keys in them.
    m_end = m_flushed = arena + kScratchWords;
    return true;
}

// m_stacks must be reset before this runs with stacks stored, since hashing or comparing its keys
// reads arena memory.
void MemoryTelemetrySampler::freeArenas()
{
    for (uint32_t* arena : m_arenas)
        std::free(arena);
    m_arenas.clear();
    m_scratch = m_end = m_flushed = nullptr;
}

void MemoryTelemetrySampler::startObjectTraces(Telemetry* stream)
{
    // The first stream given is kept; later calls do not replace it.
    if (!m_stream)
        m_stream = stream;
    if (m_objectTracing)
        return;
    if (!addArena())
        return;
    m_records = static_cast<Event*>(std::calloc(kRecords, sizeof(Event)));
    if (!m_records) {
        freeArenas();
        return;
    }
    m_count = 0;
    m_attributionCounter = nullptr;
    m_objectTracing = true;
}

void MemoryTelemetrySampler::startAllTraces(Telemetry* stream, uint32_t threshold)
{
    if (!m_stream)
        m_stream = stream;
    m_untypedTracing = true;
    // A repeated call still changes the threshold, even when tracing is already on.
    m_threshold = threshold;
}

void MemoryTelemetrySampler::stopObjectTraces()
{
    if (m_objectTracing) {
        m_objectTracing = false;
        // The live map goes before m_records is freed, as its values may point into that buffer.
        // Events still pending are dropped unwritten.
        m_liveObjects.reset();
        m_ownedBuffers.reset();
        m_attribution.reset();
    }
    std::free(m_records);
    m_records = nullptr;
    m_count = 0;
    m_stacks.reset();
    freeArenas();
    m_attributionCounter = nullptr;
}

void MemoryTelemetrySampler::stopAllTraces()
{
    if (!m_untypedTracing)
        return;
    m_untypedTracing = false;
    m_untyped.reset();
}

// Until endAttribution, allocations add to the caller's counter instead of becoming events, so the
// counter must outlive that span. Nothing happens unless objects are being traced.
void MemoryTelemetrySampler::beginAttribution(uint64_t* counter)
{
    if (!m_objectTracing)
        return;
    m_attribution.reset();
    m_attributionCounter = counter;
}

void MemoryTelemetrySampler::endAttribution()
{
    if (!m_objectTracing)
        return;
    m_attributionCounter = nullptr;
    m_attribution.reset();
}

bool MemoryTelemetrySampler::gated() const
{
    // While one of these is set, new objects, allocations and resizes are ignored.
    // recordDeallocation does not ask, so that the maps still lose freed addresses.
    return m_recording || m_flushingSamples || m_sampling;
}

// Returns 0 when there is no stack, -1 when an arena could not be allocated, and otherwise the id.
// On -1 tracing has already been stopped and the event buffer freed, so callers must check before
// touching m_records.
int64_t MemoryTelemetrySampler::captureStackId()
{
    const uint32_t depth = captureStack(m_scratch + 1);
    if (depth == 0)
        return 0;
    m_scratch[0] = depth;
    if (const uint32_t id = m_stacks.get(m_scratch))
        return id;
    const uint32_t words = depth + 1;
    const uint32_t* arenaStart = m_arenas.back();
    // True when the stack would not fit; one that ends exactly at the arena's last word is still
    // stored.
    if (uint32_t(m_end - arenaStart) + words >= kArenaWords + 1) {
        flushMethodNames();
        // The unwritten stacks must go out now, because addArena moves both m_flushed and m_end to
        // the new arena.
        flushStackIdMap();
        uint32_t saved[kScratchWords];
        // addArena also moves m_scratch, so the captured stack is carried over by way of this
        // copy.
        std::memcpy(saved, m_scratch, sizeof(uint32_t) * words);
        if (!addArena()) {
            stopObjectTraces();
            return -1;
        }
        std::memcpy(m_scratch, saved, sizeof(uint32_t) * words);
    }
    std::memcpy(m_end, m_scratch, sizeof(uint32_t) * words);
    const uint32_t id = m_nextStackId++;
    // The key must be the stored copy, not the scratch area, which the next capture overwrites.
    // Ids follow storing order, the order in which flushStackIdMap writes the stacks.
    m_stacks.put(m_end, id);
    m_end += words;
    return id;
}

void MemoryTelemetrySampler::recordMemoryEvent(
    uint32_t kind, const void* object, uint32_t size, uintptr_t typeCode, const char* name)
{
    FlagScope recording(m_recording);
    // A full buffer is emptied before the slot is chosen, so m_count stays a valid index below.
    if (m_count == kRecords)
        flushMemoryRecords();
    if (!m_objectTracing || !m_records)
        return;
    const uint64_t t = m_stream ? m_stream->now() : 0;
    const uint32_t slot = m_count;
    const int64_t stackId = captureStackId();
    if (stackId < 0 || !m_records)
        return;
    // For tags 1 and 2 the address part is replaced by the current toplevel and the tag kept:
    // 0x5001 with toplevel 0x7000 becomes 0x7001.
    if (kind == kNewObject && (typeCode & kTagMask) != 0 && (typeCode & kTagMask) <= 2)
        typeCode = (typeCode & kTagMask) | uintptr_t(m_memoryCore.currentToplevel());
    if (kind == kNewObject) {
        // A second creation at an address whose first is still pending. The earlier event gets its
        // size now, while the map still leads to it; a nonzero size tells the flush not to look at
        // the object again.
        if (const uintptr_t pending = m_liveObjects.get(object); pending != 0 && pending != kReported) {
            Event* earlier = reinterpret_cast<Event*>(pending);
            std::string text;
            earlier->size = memoryTypeName(earlier->typeCode, earlier->object, text);
        }
    }
    // Storing the stack may have flushed the buffer: the event goes first.
    Event& e = m_records[m_count == 0 && slot != 0 ? 0 : m_count];
    // The map holds a pointer into the buffer until the flush replaces it with kReported, which
    // lets a free or a second creation reach the pending event.
    if (kind == kNewObject || kind == kNamed)
        m_liveObjects.put(object, uintptr_t(&e));
    e.kind = kind;
    std::memset(e.name, 0, kNameBytes);
    if (name) {
        // Longer names are cut to kNameBytes - 1 characters; the memset leaves the terminating
        // zero.
        const size_t n = std::min<size_t>(std::strlen(name), kNameBytes - 1);
        std::memcpy(e.name, name, n);
    } else {
        e.typeCode = typeCode;
    }
    e.object = object;
    e.size = size;
    e.stackId = uint32_t(stackId);
    e.time = t;
    ++m_count;
}

void MemoryTelemetrySampler::recordNewObject(const void* object, uintptr_t typeCode)
{
    if (!m_objectTracing || gated())
        return;
    // Size 0 means not yet known: the flush works it out, unless recordDeallocation fills it in
    // first.
    recordMemoryEvent(kNewObject, object, 0, typeCode, nullptr);
}

void MemoryTelemetrySampler::recordNamedObject(const void* object, const char* name, uint32_t size)
{
    if (!m_objectTracing || gated())
        return;
    recordMemoryEvent(kNamed, object, size, 0, name ? name : "");
}

void MemoryTelemetrySampler::recordAllocation(const void* address, uint32_t size)
{
    if ((!m_untypedTracing && !m_attributionCounter) || gated())
        return;
    // Attribution comes before the threshold test, so small allocations are counted too.
    if (m_attributionCounter) {
        *m_attributionCounter += size;
        FlagScope recording(m_recording);
        m_attribution.put(address, size);
        return;
    }
    // With a threshold of 1024, 1023 bytes are ignored and 1024 are recorded.
    if (size < m_threshold)
        return;
    if (m_objectTracing)
        recordMemoryEvent(kUntyped, address, size, 0, kInternalObject);
    FlagScope recording(m_recording);
    m_untyped.put(address, uintptr_t(address));
}

void MemoryTelemetrySampler::recordDeallocation(const void* address, uint32_t size)
{
    if (!m_untyped.contains(address) && !m_liveObjects.contains(address)) {
        if (m_attributionCounter && m_attribution.contains(address))
            *m_attributionCounter -= m_attribution.get(address);
        // The address may be a buffer owned by a traced object; its link must go, or a later block
        // at the same address would be taken for that owner's.
        m_ownedBuffers.remove(address, true);
        return;
    }
    FlagScope recording(m_recording);
    const uintptr_t pending = m_liveObjects.remove(address);
    if (pending != 0 && pending != kReported)
        reinterpret_cast<Event*>(pending)->size = size;
    m_untyped.remove(address);
    if (m_stream && m_stream->isRecording()) {
        MemoryDeallocationRecord record(*m_stream);
        record.time = m_stream->now();
        record.id = address;
        record.emit();
    }
}

void MemoryTelemetrySampler::recordResize(const void* objectOrBuffer)
{
    if (!m_objectTracing || gated())
        return;
    // The argument may be a buffer, which is traced back to its owner, or the object itself.
    const uintptr_t ownerEntry = m_ownedBuffers.get(objectOrBuffer);
    const void* owner = ownerEntry ? reinterpret_cast<const void*>(ownerEntry) : objectOrBuffer;
    // An owner that is still pending needs no resize event, since its size is taken when its
    // creation is flushed.
    if (m_liveObjects.get(owner) == kReported) {
        recordMemoryEvent(kResize, owner, m_memoryCore.objectMemorySize(owner), 0, nullptr);
        flushMemoryRecords();
    } else if (ownerEntry) {
        FlagScope recording(m_recording);
        // The owner is no longer a reported object, so the link is stale.
        m_ownedBuffers.remove(objectOrBuffer, true);
    }
}

void MemoryTelemetrySampler::recordOwnedBuffer(const void* owner, const void* buffer)
{
    if (m_liveObjects.get(owner) == kReported)
        m_ownedBuffers.put(buffer, uintptr_t(owner));
}

// Puts the type name in text and returns the size. A null object asks for the name alone and
// returns 0; text stays untouched when the code yields no name, and the flush then writes
// kUnknownType.
uint32_t MemoryTelemetrySampler::memoryTypeName(uintptr_t typeCode, const void* object, std::string& text)
{
    const uintptr_t tag = typeCode & kTagMask;
    if (tag == 2) {
        text = "[class Namespace]";
    } else if (tag == 1) {
        text = "[class String]";
    } else if (tag == 0 && typeCode >= 8) {
        // A code without an address names no type record.
        const std::string name = m_memoryCore.typeClassName(typeCode);
        if (!name.empty())
            text = "[object " + name + "]";
    }
    if (!object)
        return 0;
    const uintptr_t pending = m_liveObjects.get(object);
    // An object whose creation is pending is measured through the core's object size; others get
    // the size of their memory block.
    if (pending != 0 && pending != kReported)
        return m_memoryCore.objectMemorySize(object);
    return m_memoryCore.blockItemSize(object);
}

void MemoryTelemetrySampler::flushMemoryRecords()
{
    if (!m_records || m_count == 0 || m_flushingRecords)
        return;
    m_flushingRecords = true;
    FlagScope recording(m_recording);
    const bool writing = m_stream && m_stream->isRecording();
    std::string text;
    // The loop runs even when the stream is not recording, because the maps must still move from
    // event pointers to kReported before the slots are reused.
    for (uint32_t i = 0; i < m_count; ++i) {
        Event& e = m_records[i];
        text.clear();
        switch (e.kind) {
        case kNewObject: {
            // A size already present came from a free or from a second creation at the address, so
            // the object is neither measured nor marked reported here.
            const bool computed = e.size == 0;
            const uint32_t size = computed ? memoryTypeName(e.typeCode, e.object, text) : e.size;
            if (!computed)
                memoryTypeName(e.typeCode, nullptr, text);
            if (writing) {
                MemoryAllocationRecord record(*m_stream);
                record.time = e.time;
                record.id = e.object;
                record.size = size;
                record.stackid = e.stackId;
                record.type = text.empty() ? kUnknownType : text.c_str();
                record.emit();
            }
            if (computed) {
                if (m_liveObjects.contains(e.object))
                    m_liveObjects.put(e.object, kReported);
                // The marking above comes first, because recordOwnedBuffer accepts buffers only
                // for reported owners.
                m_memoryCore.visitOwnedBuffers(e.object, *this);
            }
            break;
        }
        case kResize:
            if (writing) {
                MemoryReallocationRecord record(*m_stream);
                record.time = e.time;
                record.id = e.object;
                record.size = e.size;
                record.stackid = e.stackId;
                record.emit();
            }
            break;
        case kUntyped:
        case kNamed:
            if (writing) {
                MemoryAllocationRecord record(*m_stream);
                record.time = e.time;
                record.id = e.object;
                record.size = e.size;
                record.stackid = e.stackId;
                record.type = e.name;
                record.emit();
            }
            if (e.kind == kUntyped) {
                if (m_untyped.contains(e.object))
                    m_untyped.put(e.object, kReported);
            } else if (m_liveObjects.contains(e.object)) {
                m_liveObjects.put(e.object, kReported);
            }
            break;
        default:
            break;
        }
    }
    m_count = 0;
    if (!m_flushingSamples) {
        flushMethodNames();
        flushStackIdMap();
    }
    m_flushingRecords = false;
}

void MemoryTelemetrySampler::flushStackIdMap()
{
    if (!m_end || m_end == m_flushed)
        return;
    // Writes each stack as its depth and then its ids: stacks of depth 3 and 2 make 4 + 3 = 7
    // words.
    if (m_stream && m_stream->isRecording())
        m_stream->writeValue(".memory.stackIdMap", m_flushed, uint32_t(m_end - m_flushed));
    // This advances even when nothing was written, so stacks stored while the stream is not
    // recording are not sent later.
    m_flushed = m_end;
}

void MemoryTelemetrySampler::sample()
{
    // Allocations made while sampling are kept out of the trace through gated().
    FlagScope sampling(m_sampling);
    TelemetrySampler::sample();
}

void MemoryTelemetrySampler::flush()
{
    if (m_flushingSamples)
        return;
    FlagScope flushing(m_flushingSamples);
    TelemetrySampler::flush();
}

void MemoryTelemetrySampler::stop()
{
    TelemetrySampler::stop();
    stopObjectTraces();
    stopAllTraces();
}

uint32_t MemoryTelemetrySampler::memoryUsed() const
{
    uint64_t bytes = TelemetrySampler::memoryUsed();
    if (m_records)
        bytes += sizeof(Event) * kRecords;
    bytes += uint64_t(sizeof(uint32_t)) * kArenaWords * m_arenas.size();
    bytes += sizeof(uint32_t*) * m_arenas.capacity();
    // A table entry is two addresses, 16 bytes on a 64-bit platform. A reset table still counts as
    // four entries, or 64 bytes, though its array is shared.
    bytes += 16
        * (uint64_t(m_liveObjects.capacity()) + m_ownedBuffers.capacity() + m_untyped.capacity()
            + m_attribution.capacity() + m_stacks.capacity());
    // The sum is kept in 64 bits and capped, so a large total does not wrap to a small one.
    return uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
}

} // namespace telemetry
