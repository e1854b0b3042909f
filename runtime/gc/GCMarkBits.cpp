// runtime/gc/GCMarkBits.cpp: mark-byte arrays carved outside their blocks.
//
// Pointer-free size classes, and those whose block slack is too small, keep
// their mark bytes in arrays carved from separate heap pages. A page starts
// with a link to the previous page (so destruction finds them all); arrays
// are carved from the rest in order, at least 8 bytes each so that a freed
// array can hold its free-list link.
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"

#include <cstring>

namespace VHgc {

namespace {

size_t bitsArrayBytes(int classIndex)
{
    const size_t bytes = kSizeClasses[classIndex].markBytesPerBlock;
    return bytes < sizeof(void*) ? sizeof(void*) : bytes;
}

uint8_t*& bitsLink(uint8_t* array)
{
    return *reinterpret_cast<uint8_t**>(array);
}

} // namespace

void GC::newBitsPage()
{
    // No listener is asked: this runs in the middle of making a block, where
    // a collection must not start.
    auto* page = static_cast<uint8_t*>(
        m_heap->allocBlocks(1, GCHeap::kExpand | GCHeap::kZero | GCHeap::kNoOOMHandling));
    bitsLink(page) = m_bitsPage;
    m_bitsPage = page;
    m_bitsCursor = page + sizeof(void*);
}

uint8_t* GC::allocBits(int classIndex)
{
    if (uint8_t* array = m_bitsFreeLists[classIndex]) {
        uint8_t* next = bitsLink(array);
        m_bitsFreeLists[classIndex] = next;
        bitsLink(array) = nullptr;
        // Freed arrays are cold by the time a block takes one, and the block
        // made with this one fills its whole array at once: the next array
        // of the class is asked for now, a block's worth of allocations
        // before it is needed.
        if (next) {
            const size_t bytes = bitsArrayBytes(classIndex);
            for (size_t offset = 0; offset < bytes; offset += 64)
                __builtin_prefetch(next + offset, 1);
        }
        return array;
    }
    const size_t bytes = bitsArrayBytes(classIndex);
    const size_t remainder = size_t(m_bitsPage + kGCPageSize - m_bitsCursor);
    if (remainder < bytes) {
        // The tail of the page goes to the first class whose arrays fit in it.
        for (int cls = 0; cls < kNumSizeClasses && remainder >= sizeof(void*); ++cls) {
            if (bitsArrayBytes(cls) <= remainder) {
                bitsLink(m_bitsCursor) = m_bitsFreeLists[cls];
                m_bitsFreeLists[cls] = m_bitsCursor;
                break;
            }
        }
        newBitsPage();
    }
    uint8_t* array = m_bitsCursor;
    m_bitsCursor += bytes;
    return array;
}

void GC::freeBits(uint8_t* bits, int classIndex)
{
    std::memset(bits, 0, bitsArrayBytes(classIndex));
    bitsLink(bits) = m_bitsFreeLists[classIndex];
    m_bitsFreeLists[classIndex] = bits;
}

void GC::releaseBitsPages()
{
    while (uint8_t* page = m_bitsPage) {
        m_bitsPage = bitsLink(page);
        m_heap->freeBlocks(page);
    }
    for (uint8_t*& list : m_bitsFreeLists)
        list = nullptr;
    m_bitsCursor = nullptr;
}

} // namespace VHgc
