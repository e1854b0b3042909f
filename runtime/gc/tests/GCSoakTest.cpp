// runtime/gc/tests/GCSoakTest.cpp: a gigabyte of allocation churn through
// the incremental collector (a few seconds in the sanitizer build).
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/tests/GCFixture.h"

#include <algorithm>

namespace VHgc {
namespace {

constexpr size_t kSlots = 4096;
constexpr uint64_t kMagic = 0x5EED5EED00000000ull;

// A fixed-seed generator, so that every run churns the same sizes.
class Xorshift {
public:
    uint64_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }

private:
    uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

// Every object starts with its size and a check word; a pointer-holding
// object's third word points at its child, made just before it.
struct Header {
    uint64_t size;
    uint64_t check;
    Header* child;
};

Header* makeObject(GC* gc, size_t size, bool pointers)
{
    auto* object = static_cast<Header*>(gc->alloc(size, pointers ? uint32_t(AllocHasPointers) : 0u));
    object->size = size;
    object->check = kMagic ^ size;
    object->child = nullptr; // large pointer-free objects come unzeroed
    return object;
}

bool intact(const Header* object)
{
    return object->check == (kMagic ^ object->size) && (!object->child || intact(object->child));
}

class GCSoakTest : public GCFixture { };

TEST_F(GCSoakTest, AllocationChurnKeepsMemoryBoundedAndGivesItBack)
{
    const uint64_t total = uint64_t(1) << 30;

    GC* g = makeGC(withMode(GCMode::Incremental));
    // The roots are 32 KB, so they are scanned in pieces too.
    auto roots = std::make_unique<RootSlots<kSlots>>(g);
    Xorshift random;
    uint64_t allocated = 0;
    size_t peakCommitted = 0;
    size_t broken = 0;
    uint64_t nextCheck = 0;

    while (allocated < total) {
        const uint64_t r = random.next();
        const unsigned band = unsigned(r % 100);
        size_t size;
        if (band < 80)
            size = 24 + (r >> 8) % 489; // small
        else if (band < 97)
            size = 512 + (r >> 8) % 1457; // up to the largest class
        else
            size = 1969 + (r >> 8) % 60000; // large
        const bool pointers = (r >> 40) & 1;
        Header* object = makeObject(g, size, pointers);
        allocated += size;
        if (pointers) {
            // The child is reachable only through its parent.
            const size_t childSize = 24 + (r >> 20) % 200;
            object->child = makeObject(g, childSize, (r >> 50) & 1);
            allocated += childSize;
        }
        void*& slot = roots->slots[(r >> 16) % kSlots];
        if (slot && !intact(static_cast<Header*>(slot)))
            ++broken;
        slot = object;

        if (allocated >= nextCheck) {
            peakCommitted = std::max(peakCommitted, heap()->committedBlocks());
            nextCheck = allocated + (1 << 20);
        }
    }
    EXPECT_EQ(broken, 0u) << "every object reachable from the roots kept its contents";
    for (void* slot : roots->slots)
        ASSERT_TRUE(!slot || intact(static_cast<Header*>(slot)));
    EXPECT_GE(g->sweepCount(), 10u);

    // About 8 MB stay live at any time. The heap never holds more than a
    // small multiple of that, however much was churned.
    EXPECT_LT(peakCommitted * kBlockSize, uint64_t(64) << 20) << "peak committed blocks " << peakCommitted;

    // With everything dead, a collection gives the pages back and the heap
    // returns its free memory to the system.
    // The first collection may finish a cycle that marked objects while
    // they were still rooted; the second starts from nothing.
    roots.reset();
    collectWithoutStack();
    collectWithoutStack();
    EXPECT_LT(g->policy().ownedBlocks(), 64u);
    EXPECT_GT(heap()->decommittedBlocks(), 0u);
    EXPECT_LT(heap()->committedBlocks(), peakCommitted / 2);
    EXPECT_TRUE(g->checkBlocks());
}

} // namespace
} // namespace VHgc
