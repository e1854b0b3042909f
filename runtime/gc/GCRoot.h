// runtime/gc/GCRoot.h
//
// GCRoot: memory outside the collected heap that every marking scans, so the
// collected objects it points to stay alive. The root list belongs to the GC
// and is guarded by its roots lock: any thread may create or destroy a root
// while the owner marks.
//
// Size word: the size in bytes with its two low bits used as flags
// (so sizes are multiples of 4):
//   bit 0  the size comes from computedSize(); the memory is scanned in the
//          final marking pass, together with the stack;
//   bit 1  the root is traced exactly through gcTrace instead of scanned.
//
// A root over 1968 bytes is scanned in pieces; while pieces are queued the
// root records its end-of-root item on the mark stack, and changing or
// destroying the root cancels that queued work (so the marker never reads
// memory the root no longer covers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace VHgc {

class GC;

class GCRoot {
public:
    // A root over [start, start + size), scanned conservatively.
    GCRoot(GC* gc, const void* start, size_t size);
    // A root over the whole FixedMalloc block that holds this object, so
    // that a long-lived object made there has its own fields scanned. An
    // object outside FixedMalloc gets a root over nothing.
    explicit GCRoot(GC* gc);
    // Detaches the root (destroy).
    virtual ~GCRoot();
    GCRoot(const GCRoot&) = delete;
    GCRoot& operator=(const GCRoot&) = delete;

    // Exactly traced roots report their pointers here (GC::traceObjectPointer);
    // the base traces nothing. Called with cursor 0, 1, … while it answers true.
    virtual bool gcTrace(GC* gc, size_t cursor) { return false; }
    // Roots made with kSizeFromOperation answer their current size here.
    virtual size_t computedSize() const { return 0; }

    // Points the root at other memory, cancelling queued work of the old one.
    void setMemory(const void* start, size_t size);
    // Cancels queued work, forgets the memory and leaves the GC's list. The
    // root stays a valid, inert object.
    void destroy();

    GC* gc() const { return m_gc; }
    const void* memory() const { return m_memory; }
    size_t storedSize() const { return size_t(m_sizeWord & ~uint64_t(3)); }
    bool isExactlyTraced() const { return m_sizeWord & kExactlyTraced; }
    bool hasComputedSize() const { return m_sizeWord & kSizeFromOperation; }
    // The size to scan now.
    size_t scanSize() const { return hasComputedSize() ? computedSize() : storedSize(); }

protected:
    enum SizeFlag : uint64_t { kSizeFromOperation = 1, kExactlyTraced = 2 };
    GCRoot(GC* gc, const void* start, size_t size, uint64_t sizeFlags);

private:
    friend class GC;
    GCRoot(GC* gc, std::pair<const void*, size_t> range);

    GC* m_gc;
    GCRoot* m_next = nullptr;
    GCRoot* m_prev = nullptr;
    const void* m_memory;
    uint64_t m_sizeWord;
    // The top word of this root's end-of-root item on the mark stack, while
    // its pieces are queued; null otherwise.
    uintptr_t* m_recordedItem = nullptr;
};

// The root of a StackMemory block (GC::allocStackMemory) and of the scratch
// segments: scanned like any root, and also listed on the GC's StackMemory
// list, which the zero-count table scans for pins when it reaps.
class GCStackMemoryRoot : public GCRoot {
public:
    GCStackMemoryRoot(GC* gc, const void* start, size_t size);
    ~GCStackMemoryRoot() override;

    GCStackMemoryRoot* nextStackMemory() const { return m_nextStack; }

private:
    friend class GC;
    GCStackMemoryRoot* m_prevStack = nullptr;
    GCStackMemoryRoot* m_nextStack = nullptr;
};

} // namespace VHgc
