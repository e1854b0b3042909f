// runtime/vm/core/SlotLayout.h
//
// SlotLayout: places the declared slots of one class level in its slot
// area. The area is packed in three runs so that traced references are
// contiguous and the pointer map stays short:
//
//   [start, start + 4a)          32-bit slots (int, uint, Boolean)
//   [p, p + 8b)                  8-byte references and atoms; p is the end of
//                                the 32-bit run, aligned up to 8 when b > 0
//   [d, d + 8c)                  doubles; d is the end of the reference run,
//                                aligned up to 8 when c > 0
//
// The counts a, b, c come from a first pass over the declarations; the
// second pass asks next() for each slot in declaration order. complete()
// then checks that every run was filled exactly: a mismatch means the two
// passes saw different declarations (a malformed block).
#pragma once

#include <cstdint>

namespace tvmplus {

// How a slot stores its value, from the builtin type of its declared type.
enum SlotStorageKind : uint32_t {
    kSlotAtom = 0, // no type, *, Object, void: an 8-byte atom
    kSlotString = 1, // 8-byte String reference
    kSlotNamespace = 2, // 8-byte Namespace reference
    kSlotObject = 3, // 8-byte reference to an object of any other class
    kSlotInt = 4, // 32-bit signed
    kSlotUint = 5, // 32-bit unsigned
    kSlotBoolean = 6, // 32-bit 0 or 1
    kSlotDouble = 7, // 64-bit double
};

// Kinds 0-3 hold values the collector traces.
constexpr bool isTracedStorage(SlotStorageKind k)
{
    return k <= kSlotObject;
}
constexpr bool is32BitStorage(SlotStorageKind k)
{
    return k >= kSlotInt && k <= kSlotBoolean;
}
constexpr uint32_t storageSize(SlotStorageKind k)
{
    return is32BitStorage(k) ? 4 : 8;
}

// A laid-out slot: byte offset / 4 in bits 4 and up, storage kind in 0-3.
// Entries not laid out yet hold a value <= 15.
constexpr uint32_t makeOffsetAndKind(uint32_t offset, SlotStorageKind kind)
{
    return (offset << 2) | kind;
}
constexpr uint32_t slotOffset(uint32_t offsetAndKind)
{
    return (offsetAndKind >> 4) << 2;
}
constexpr SlotStorageKind slotKind(uint32_t offsetAndKind)
{
    return SlotStorageKind(offsetAndKind & 15);
}
constexpr bool isLaidOut(uint32_t offsetAndKind)
{
    return offsetAndKind > 15;
}

class SlotLayout {
public:
    // Runs for count32 32-bit slots, countPointer reference slots and
    // countDouble double slots, starting at byte offset start.
    SlotLayout(uint32_t start, uint32_t count32, uint32_t countPointer, uint32_t countDouble);

    // The offset of the next slot of that kind, in declaration order.
    uint32_t next(SlotStorageKind kind);

    // Every run received exactly its count of slots, and every offset fits
    // the 30 bits an offset-and-kind word has for it.
    bool complete() const;
    uint32_t start() const { return uint32_t(m_start); }
    // Bytes from start to the end of the last run; only once complete().
    uint32_t areaSize() const { return uint32_t(m_doubleEnd - m_start); }

    static constexpr uint64_t kMaxEnd = uint64_t(1) << 30;

private:
    // 64-bit so that absurd counts from a malformed block cannot wrap; such
    // a layout fails complete() instead.
    uint64_t m_start;
    uint64_t m_int32End, m_pointerEnd, m_doubleEnd;
    uint64_t m_int32Cursor, m_pointerCursor, m_doubleCursor;
};

} // namespace tvmplus
