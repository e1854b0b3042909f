// runtime/vm/core/SlotLayout.cpp
#include "runtime/vm/core/SlotLayout.h"

namespace tvmplus {

namespace {
constexpr uint64_t alignUp8(uint64_t n)
{
    return (n + 7) & ~uint64_t(7);
}
} // namespace

// Start 32 with counts 3, 1, 1 puts the 32-bit run at 32 to 44, the reference at 48 and the double
// at 56, ending at 64. An empty run adds no padding.
SlotLayout::SlotLayout(uint32_t start, uint32_t count32, uint32_t countPointer, uint32_t countDouble)
    : m_start(start)
{
    m_int32Cursor = start;
    m_int32End = start + 4 * uint64_t(count32);
    m_pointerCursor = countPointer ? alignUp8(m_int32End) : m_int32End;
    m_pointerEnd = m_pointerCursor + 8 * uint64_t(countPointer);
    m_doubleCursor = countDouble ? alignUp8(m_pointerEnd) : m_pointerEnd;
    m_doubleEnd = m_doubleCursor + 8 * uint64_t(countDouble);
}

// Nothing here stops a run at its end: one request too many returns an offset beyond it, and only
// complete() notices, because the cursor has passed the end.
uint32_t SlotLayout::next(SlotStorageKind kind)
{
    uint64_t* cursor
        = kind == kSlotDouble ? &m_doubleCursor : (is32BitStorage(kind) ? &m_int32Cursor : &m_pointerCursor);
    const uint64_t offset = *cursor;
    *cursor += storageSize(kind);
    // Past kMaxEnd the layout cannot complete; the caller refuses it then.
    return offset < kMaxEnd ? uint32_t(offset) : 0;
}

bool SlotLayout::complete() const
{
    // Runs are compared one by one, so a missing slot in one cannot cancel an extra in another.
    return m_int32Cursor == m_int32End && m_pointerCursor == m_pointerEnd && m_doubleCursor == m_doubleEnd
        && m_doubleEnd >= m_start && m_doubleEnd <= kMaxEnd;
}

} // namespace tvmplus
