// runtime/vm/core/MultinameHashtable.cpp
#include "runtime/vm/core/MultinameHashtable.h"

#include <bit>

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

namespace {
// Maps a name and namespace pair to a 64-bit word in an open-addressed array of quads, itself a
// collected object. A short-lived view does the probing, and the code here does the stores that
// need barriers and reference counts. An add checks for growth, finds its quad, then writes it; a
// view or quad index taken before growth is stale afterwards.
constexpr uint32_t kTableFlags
    = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced;
constexpr uint32_t kQuadFlags
    = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced;
// Past this many quads the array's size would reach the collector's limit.
constexpr uint64_t kMaxQuads = uint64_t(1) << 26;
} // namespace

// The collected quads: names and namespaces are counted references of the
// array, released when a table dies; an array replaced by growth is freed
// explicitly (no destructor), its references moving to the new one.
class MultinameHashtable::QuadArray : public VHgc::GCFinalizedObject {
public:
    static QuadArray* create(VHgc::GC* gc, uint32_t capacity)
    {
        // The class already contains one quad, so capacity 8 asks for 7 more. Capacity must be at
        // least 1, or the subtraction would wrap.
        const size_t extra = (size_t(capacity) - 1) * sizeof(Quad);
        return new (gc, kQuadFlags, extra) QuadArray(capacity);
    }
    ~QuadArray() override
    {
        if (!destructorMayTouchOthers(this))
            return;
        for (uint32_t i = 0; i < m_capacity; ++i) {
            releaseCounted(const_cast<String*>(m_quads[i].name));
            releaseCounted(const_cast<Namespace*>(m_quads[i].ns));
        }
    }
    // The cursor counts steps of 64 quads, and true asks for another step. With 100 quads, cursor
    // 0 traces quads 0 to 63 and returns true; cursor 1 traces 64 to 99 and returns false.
    bool gcTrace(VHgc::GC* gc, size_t cursor) override
    {
        constexpr uint32_t kStep = 64;
        const uint64_t begin = uint64_t(cursor) * kStep;
        if (begin >= m_capacity)
            return false;
        const uint32_t end = uint32_t(begin + kStep < m_capacity ? begin + kStep : m_capacity);
        for (uint32_t i = uint32_t(begin); i < end; ++i) {
            gc->traceObjectPointer(m_quads[i].name);
            gc->traceObjectPointer(m_quads[i].ns);
            gc->markConservativePointer(uintptr_t(m_quads[i].value), false);
        }
        return end < m_capacity;
    }

    uint32_t m_capacity;
    Quad m_quads[1];

private:
    explicit QuadArray(uint32_t capacity)
        : m_capacity(capacity)
    {
    }
};

MultinameHashtable::MultinameHashtable(QuadArray* quads, uint32_t capacity, Values values)
    : m_quads(quads)
    , m_capacity(int32_t(capacity))
    , m_values(values)
{
}

MultinameHashtable* MultinameHashtable::create(VHgc::GC* gc, uint32_t capacityHint, Values values)
{
    // Probing masks with capacity - 1, so this must be a power of two: a hint of 0 gives 1 quad, 5
    // gives 8. In 64 bits a hint above 2^31 rounds up without overflow.
    const uint64_t capacity = std::bit_ceil(uint64_t(capacityHint ? capacityHint : 1));
    if (capacity > kMaxQuads)
        __builtin_trap(); // hints come from counts the caller already bounded
    QuadArray* quads = QuadArray::create(gc, uint32_t(capacity));
    return new (gc, kTableFlags) MultinameHashtable(quads, uint32_t(capacity), values);
}

MultinameHashtable::~MultinameHashtable()
{
    // The quad array dies with the table (nothing else refers to it); its
    // own destructor releases the references.
    m_quads = nullptr;
}

bool MultinameHashtable::gcTrace(VHgc::GC* gc, size_t)
{
    gc->traceObjectPointer(m_quads);
    return false;
}

MultinameHashtable::View MultinameHashtable::view() const
{
    return View(m_quads->m_quads, capacity());
}

const MultinameHashtable::Quad& MultinameHashtable::quad(uint32_t i) const
{
    return m_quads->m_quads[i];
}

uint64_t MultinameHashtable::get(const String* name, const Namespace* ns) const
{
    const uint32_t i = view().find(name, ns);
    return i == View::kNoQuad ? 0 : quad(i).value;
}

uint64_t MultinameHashtable::getMulti(const Multiname& name, const Namespace** nsFound) const
{
    if (!name.isNamespaceSet()) {
        const Namespace* ns = name.singleNamespace();
        const uint32_t i = ns ? view().find(name.name(), ns) : View::kNoQuad;
        // Reports the quad's own namespace, which can differ from the one asked for: a public
        // namespace of an earlier API version answers for later ones.
        if (nsFound)
            *nsFound = i == View::kNoQuad ? nullptr : quad(i).ns;
        return i == View::kNoQuad ? 0 : quad(i).value;
    }
    const NamespaceSet* set = name.namespaceSet();
    const View::Found found
        = set ? view().findInSet(name.name(), set->members()) : View::Found { 0, nullptr };
    if (nsFound)
        *nsFound = found.ns;
    return found.value;
}

uint64_t MultinameHashtable::getByName(const String* name, const Namespace** nsFound) const
{
    // Scans from quad 0 instead of probing, so the cost follows the capacity, and growth can
    // change which namespace is found first.
    const uint32_t i = view().findByName(name);
    if (nsFound)
        *nsFound = i == View::kNoQuad ? nullptr : quad(i).ns;
    return i == View::kNoQuad ? 0 : quad(i).value;
}

void MultinameHashtable::grow()
{
    const uint64_t capacity = 2 * uint64_t(m_capacity);
    if (capacity > kMaxQuads)
        VHgc::abortTooLargeAllocation();
    VHgc::GC* gc = VHgc::GC::getGC(this);
    QuadArray* fresh = QuadArray::create(gc, uint32_t(capacity));
    // Must run while m_quads and m_capacity still describe the old array, since view() reads both.
    // Quads are copied whole, shared marks and API words included, without touching reference
    // counts.
    view().moveAllInto(View(fresh->m_quads, uint32_t(capacity)));
    QuadArray* old = m_quads;
    storeField(gc, this, &m_quads, fresh);
    m_capacity = int32_t(capacity);
    gc->freeObject(old);
}

void MultinameHashtable::add(String* name, Namespace* ns, uint64_t value)
{
    // Comes before place(), because growth moves the quads. With 12 entries in 16 quads the next
    // add grows: 5 * 12 + 5 = 65 reaches 4 * 16 = 64.
    if (View::needsGrowth(count(), capacity()))
        grow();
    const View v = view();
    const View::Slot slot = v.place(name, ns);
    Quad& q = m_quads->m_quads[slot.index];
    VHgc::GC* gc = VHgc::GC::getGC(this);
    if (slot.isNew) {
        ++m_count;
        storeCountedField(gc, m_quads, const_cast<String**>(&q.name), name);
        storeCountedField(gc, m_quads, const_cast<Namespace**>(&q.ns), ns);
        // findInSet stops at its first match if bit 0 is clear, so a missing mark could hide an
        // ambiguity. The word must be set before noteApiVersion, which only lowers the version:
        // version 3 turns 0x9B into 7.
        q.apiWord = kInitialApiWord | (slot.isNewShared ? 1 : 0);
    }
    if (m_values == Values::Pointers)
        storeField(gc, m_quads, &q.value, value);
    else
        q.value = value;
    v.noteApiVersion(slot.index, ns);
}

} // namespace tvmplus
