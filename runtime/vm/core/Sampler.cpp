// runtime/vm/core/Sampler.cpp
#include "runtime/vm/core/Sampler.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/gc/GC.h"
#include "runtime/gc/MemoryListenerReports.h"
#include "runtime/gc/platform/MonotonicClock.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/SamplerCallback.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Writes timed copies of the script call stack, and records of allocations and frees, into one
// linear buffer that readSample() decodes. Safe points reach takeDueSamples() through sample(),
// while the collector's reports enter through the report methods, which m_recording keeps from
// nesting. Before a record is written, ensureRoom() may run the callback or stop sampling and free
// the buffer, so a write position must be taken after it, not before. One table maps a live object
// to its allocation id; another finds the record to patch when the object dies.
constexpr uint32_t kNamesCapacity = 128;
constexpr uint32_t kTickMicros = 1000;
constexpr size_t kDeletedRecordBytes = 32;
constexpr size_t kObjectFieldsBytes = 32;

// Marks the sampler busy with a report for the scope's life.
struct RecordingScope {
    explicit RecordingScope(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    // Clears the flag instead of restoring it, so scopes must not nest; the report methods test
    // m_recording before opening one.
    ~RecordingScope() { m_flag = false; }
    bool& m_flag;
};

uint64_t monotonicMicros()
{
    const uint64_t ticks = monotonicTicks();
    const uint64_t perSecond = monotonicTicksPerSecond();
    // Whole seconds and the remainder are scaled separately, so that a large tick count is not
    // multiplied by a million and overflowed. At 10,000,000 ticks per second, 25,000,000 ticks
    // give 2,000,000 + 500,000 µs.
    return ticks / perSecond * 1000000 + ticks % perSecond * 1000000 / perSecond;
}

void* allocBufferFromSystem(size_t bytes)
{
    return std::malloc(bytes);
}

void putU64(uint8_t* p, uint64_t v)
{
    std::memcpy(p, &v, 8);
}
void putU32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
uint64_t getU64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
uint32_t getU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

Sampler::Platform Sampler::defaultPlatform()
{
    return { monotonicMicros, allocBufferFromSystem, std::free, true };
}

Sampler::Sampler(TvmCore* core, const Platform& platform)
    : VHgc::GCRoot(core->gc(), this, sizeof(Sampler))
    , m_core(core)
    , m_platform(platform)
    , m_names(core->gc(), kNamesCapacity)
{
    m_newclassName = internName("[newclass]");
    // A listener already in place is kept; this sampler then gets no reports from the collector,
    // and the destructor leaves the other listener installed.
    if (!core->gc()->memoryListener()) {
        core->gc()->setMemoryListener(this);
        VHgc::noteMemoryListener(true);
    }
}

Sampler::~Sampler()
{
    stopSampling();
    if (m_core->gc()->memoryListener() == this) {
        m_core->gc()->setMemoryListener(nullptr);
        VHgc::noteMemoryListener(false);
    }
    m_callback = nullptr;
}

// --- State ---------------------------------------------------------------------------

void Sampler::startSampling()
{
    if (!m_enabled || m_sampling)
        return;
    // After a pause the buffer is still there, and new records continue behind the old ones.
    if (!m_buffer) {
        uint32_t size = m_callback ? kBufferSizeWithCallback : kBufferSize;
        for (;;) {
            m_buffer = static_cast<uint8_t*>(m_platform.allocBuffer(size));
            if (m_buffer || size <= kSmallestBufferSize)
                break;
            // A refused size is halved down to 1 MiB, which is the last try: nine attempts from
            // 256 MiB, five from 16 MiB. If that fails too, the sampler stays disabled until
            // setEnabled(true).
            size /= 2;
        }
        if (!m_buffer) {
            m_enabled = false;
            return;
        }
        m_bufferSize = size;
        m_cursor = m_buffer;
        m_lastSample = nullptr;
    }
    m_sampling = true;
    // Restarting the clock here keeps the paused time from being turned into samples.
    m_lastTime = now();
    if (!m_ticker && m_platform.tickerThread)
        m_ticker = startPeriodicTicker(kTickMicros, this);
}

// m_liveAllocations is kept on purpose: an object recorded before a stop keeps its id, so its free
// can still be recorded after a restart.
void Sampler::freeBuffer()
{
    if (m_buffer)
        m_platform.freeBuffer(m_buffer);
    m_buffer = nullptr;
    m_cursor = nullptr;
    m_lastSample = nullptr;
    m_bufferSize = 0;
    ++m_bufferGeneration;
    // Invariant 2: the new-object table points into the buffer.
    m_newObjects.~PointerHashTable();
    new (&m_newObjects) VHgc::PointerHashTable();
}

void Sampler::stopSampling()
{
    freeBuffer();
    if (m_ticker) {
        stopPeriodicTicker(m_ticker);
        m_ticker = nullptr;
    }
    m_sampling = false;
    m_sampleCount = 0;
    m_lastTime = 0;
}

void Sampler::clearSamples()
{
    m_cursor = m_buffer;
    m_lastSample = nullptr;
    ++m_bufferGeneration;
    m_newObjects.~PointerHashTable();
    new (&m_newObjects) VHgc::PointerHashTable();
    m_sampleCount = 0;
    // Now, not 0: the next due sample counts the milliseconds since the
    // clear, not since the clock's origin.
    m_lastTime = now();
}

// --- Records ---------------------------------------------------------------------------

uint32_t Sampler::stackDepth() const
{
    uint32_t depth = 0;
    for (CallStackEntry* e = m_core->callStackTop(); e; e = e->caller())
        ++depth;
    return depth;
}

bool Sampler::ensureRoom(size_t room, bool callbackAllowed)
{
    if (!m_buffer)
        return false;
    VHgc::GC* gc = m_core->gc();
    const size_t used = size_t(m_cursor - m_buffer);
    // The callback runs once the record would leave less than a third of the buffer free, about
    // 10.7 MiB into a 16 MiB buffer. It is held back during sweeps and reaps, and isBusy() stops
    // it from being entered again from within itself.
    if (m_callback && callbackAllowed && !isBusy() && !gc->isSweeping() && !gc->zeroCountTable().isReaping()
        && uint64_t(used) + room + m_bufferSize / 3 > m_bufferSize) {
        m_inCallback.store(true, std::memory_order_release);
        // Paused, so that safe points reached inside the callback add no stack samples to the
        // buffer being drained.
        pauseSampling();
        if (m_callback->bufferFilling())
            m_sampling = true;
        else
            stopSampling();
        m_inCallback.store(false, std::memory_order_release);
    }
    // The buffer and cursor are read afresh, since the callback may have emptied or freed the
    // buffer.
    if (m_buffer && uint64_t(m_cursor - m_buffer) + room <= m_bufferSize)
        return true;
    stopSampling();
    return false;
}

// Leaves m_cursor alone and returns the position after the frames, so the caller can append its
// fields before it moves the cursor past the whole record. A depth of 3 returns m_cursor + 112.
uint8_t* Sampler::writeStackRecord(uint64_t time, uint32_t kind, uint32_t depth)
{
    uint8_t* p = m_cursor;
    putU64(p, time);
    putU32(p + 8, kind);
    putU32(p + 12, depth);
    auto* frame = reinterpret_cast<Frame*>(p + 16);
    CallStackEntry* e = m_core->callStackTop();
    for (uint32_t k = 0; k < depth && e; ++k, e = e->caller(), ++frame)
        *frame = Frame { e->method(), e->line(), 0, e->name(), e->fileName() };
    return p + 16 + size_t(32) * depth;
}

void Sampler::takeDueSamples()
{
    // The flag is taken before the clock is read: a tick that comes while
    // the samples are written counts for the next safe point.
    const bool due = m_sampleDue.exchange(0, std::memory_order_relaxed) != 0;
    const uint64_t time = now();
    if (due && m_core->callStackTop()) {
        // With m_lastTime 10,000 and time 13,400, n is 3 and the samples are stamped 11,400,
        // 12,400 and 13,400. A tick that comes less than a millisecond after m_lastTime still
        // gives one sample.
        uint64_t n = (time - m_lastTime) / kTickMicros;
        if (n == 0)
            n = 1;
        const uint32_t depth = stackDepth();
        for (uint64_t k = 0; k < n && m_sampling; ++k) {
            if (!ensureRoom(stackRoom(depth), true))
                break;
            m_lastSample = m_cursor;
            m_cursor = writeStackRecord(time - (n - 1 - k) * kTickMicros, kStackSample, depth);
            ++m_sampleCount;
        }
    }
    // Carries the partial millisecond over: in the same example m_lastTime becomes 13,000. This
    // also runs when no sample was due or no script was on the stack, so that such time is not
    // charged to a later stack.
    if (m_sampling)
        m_lastTime = time - (time - m_lastTime) % kTickMicros;
}

void Sampler::recordAllocation(const void* item, size_t size, bool forced)
{
    if (!m_sampling || !(m_internalAllocs || forced))
        return;
    const uint32_t depth = stackDepth();
    if (!ensureRoom(stackRoom(depth) + kObjectFieldsBytes, true))
        return;
    m_lastSample = m_cursor;
    uint8_t* p = writeStackRecord(now(), kNewObject, depth);
    // Ids start at 1 because reportDeallocation() reads 0 from the table as "not recorded".
    const uint64_t id = m_nextId++;
    m_liveAllocations.set(uint64_t(uintptr_t(item)), reinterpret_cast<void*>(uintptr_t(id)));
    putU64(p, id);
    putU64(p + 8, uint64_t(uintptr_t(item)));
    putU64(p + 16, kUnknownType);
    putU64(p + 24, uint64_t(size));
    m_cursor = p + kObjectFieldsBytes;
    ++m_sampleCount;
}

// --- Memory listener ----------------------------------------------------------------------

void Sampler::reportAllocation(const void* item, size_t size)
{
    // The sampler's own tables allocate: what they report is not recorded.
    if (!m_enabled || m_recording)
        return;
    RecordingScope recording(m_recording);
    // Stack samples come first, which keeps the records in time order and leaves m_lastSample on
    // the allocation for reportObjectType().
    sample();
    recordAllocation(item, size, false);
}

void Sampler::reportDeallocation(const void* item, size_t size)
{
    // m_sampling is not tested: while sampling is paused, the free of a recorded object is still
    // written.
    if (m_recording)
        return;
    RecordingScope recording(m_recording);
    const uint64_t key = uint64_t(uintptr_t(item));
    const uint64_t id = uint64_t(uintptr_t(m_liveAllocations.get(key)));
    if (id == 0)
        return;
    if (m_buffer && ensureRoom(kDeletedRecordBytes, false)) {
        uint8_t* p = m_cursor;
        putU64(p, now());
        putU32(p + 8, kDeletedObject);
        putU32(p + 12, 0);
        putU64(p + 16, id);
        putU64(p + 24, uint64_t(size));
        m_cursor = p + kDeletedRecordBytes;
        ++m_sampleCount;
    }
    // Zeroes the object word in the allocation's record, so a reader sees null instead of a dead
    // address. If ensureRoom() has just freed the buffer, this table was emptied with it and
    // nothing is written.
    if (void* word = m_newObjects.remove(key))
        putU64(static_cast<uint8_t*>(word), 0);
    // The address may be reused, and a new object there must not inherit this id.
    m_liveAllocations.remove(key);
}

void Sampler::reportObjectType(const void* object, uintptr_t type)
{
    if (!m_sampling || m_recording)
        return;
    RecordingScope recording(m_recording);
    // Without internal allocations no record was made for this object, so one is forced now, with
    // size 0.
    if (!m_internalAllocs)
        recordAllocation(object, 0, true);
    // The last record must be this object's: a refused record leaves an
    // older one there, which stays as it was.
    if (!m_lastSample || !m_buffer)
        return;
    const uint32_t kind = getU32(m_lastSample + 8);
    if (kind != kNewObject && kind != kNewTypedObject)
        return;
    uint8_t* fields = m_lastSample + 16 + size_t(32) * getU32(m_lastSample + 12);
    if (getU64(fields + 8) != uint64_t(uintptr_t(object)))
        return;
    // A value tagged 1 or 2 stands for the running code's context.
    const uintptr_t tag = type & 7;
    if (tag == 1 || tag == 2)
        type = reinterpret_cast<uintptr_t>(m_core->currentCodeContext()) | tag;
    putU32(m_lastSample + 8, kNewTypedObject);
    putU64(fields + 16, uint64_t(type));
    // Remembers where the object word lies, for reportDeallocation() to clear.
    m_newObjects.set(uint64_t(uintptr_t(object)), fields + 8);
}

// --- Reading --------------------------------------------------------------------------------

bool Sampler::readSample(const uint8_t*& cursor, Sample& out) const
{
    // Checking the header is enough, because m_cursor moves by whole records. The cursor passed in
    // must be bufferStart() or a position left by an earlier call.
    if (!m_buffer || cursor < m_buffer || cursor + 16 > m_cursor)
        return false;
    out = Sample {};
    out.time = getU64(cursor);
    out.kind = getU32(cursor + 8);
    if (out.kind == kDeletedObject) {
        out.id = getU64(cursor + 16);
        out.size = getU64(cursor + 24);
        cursor += kDeletedRecordBytes;
        return true;
    }
    out.depth = getU32(cursor + 12);
    // Points into the buffer, so it is valid only until bufferGeneration() changes.
    out.frames = reinterpret_cast<const Frame*>(cursor + 16);
    const uint8_t* p = cursor + 16 + size_t(32) * out.depth;
    if (out.kind == kNewObject || out.kind == kNewTypedObject) {
        out.id = getU64(p);
        out.object = reinterpret_cast<const void*>(uintptr_t(getU64(p + 8)));
        out.type = uintptr_t(getU64(p + 16));
        out.size = getU64(p + 24);
        p += kObjectFieldsBytes;
    }
    cursor = p;
    return true;
}

// --- Names and types --------------------------------------------------------------------------

String* samplerActivityName(TvmCore* core, const char* name)
{
    Sampler* sampler = core ? core->sampler() : nullptr;
    return sampler && name ? sampler->internFunctionName(name) : nullptr;
}

String* Sampler::internName(const char* latin1)
{
    String* name = m_core->internStringLatin1(latin1);
    if (m_names.indexOf(name) < 0)
        m_names.add(name);
    return name;
}

String* Sampler::internFunctionName(const char* utf8)
{
    String* name
        = m_core->internStringUTF8(reinterpret_cast<const uint8_t*>(utf8), int32_t(std::strlen(utf8)));
    if (m_names.indexOf(name) < 0)
        m_names.add(name);
    // Runs before the caller can link an entry with this name, so time already due goes to the
    // stack as it stood.
    sample();
    return name;
}

void Sampler::markSampledTypes()
{
    VHgc::GC* gc = m_core->gc();
    const uint8_t* cursor = m_buffer;
    Sample s;
    while (readSample(cursor, s)) {
        if (s.kind != kNewTypedObject)
            continue;
        // Drops the tag in the low three bits to get the address.
        const uintptr_t word = s.type & ~uintptr_t(7);
        if (gc->pageMap().kindOf(word) == VHgc::PageKind::None)
            continue;
        // Only a word that is the exact start of an object is pushed; an interior address is
        // skipped.
        void* type = gc->findObjectBeginning(reinterpret_cast<void*>(word));
        if (type == reinterpret_cast<void*>(word) && !VHgc::GC::isMarked(type))
            gc->pushObject(type);
    }
    // After an overflow the types may not all get marked, so the buffer that refers to them is
    // dropped.
    if (gc->markStackOverflowed())
        stopSampling();
}

} // namespace tvmplus
