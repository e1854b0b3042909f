// legacy/objects/LegacyMemberRecord.cpp
#include "legacy/objects/LegacyMemberRecord.h"

#include "runtime/gc/GC.h"

#include <new>

using VHgc::GC;

// Moves the name from the word into a new collected record. The name is copied before the word is
// overwritten, since the word is its only holder. The two low attributes stay in the word: with
// attribute 0x1 set, the result is the record's address | 4 | 1.
ExtendedMemberRecord* LegacyMemberRecord::ensureExtended(GC* gc, const void* container)
{
    if (ExtendedMemberRecord* ext = extended())
        return ext;
    auto* ext = new (gc, VHgc::AllocHasPointers) ExtendedMemberRecord();
    ext->name = nameString();
    const uintptr_t word = reinterpret_cast<uintptr_t>(ext) | kExtendedBit | (nameWord & kLowAttributes);
    gc->writeBarrier(container, &nameWord, word);
    return ext;
}

void LegacyMemberRecord::addAttributes(GC* gc, const void* container, uint32_t bits)
{
    // Changing only the low bits leaves the pointer part alone, so no write barrier is needed.
    // Bits 0x5 split into 0x1 here and 0x4 in the extended record.
    nameWord |= bits & kLowAttributes;
    if (bits & ~uint32_t(kLowAttributes))
        ensureExtended(gc, container)->attributes |= uint16_t(bits & ~uint32_t(kLowAttributes));
}

void LegacyMemberRecord::clearAttributes(uint32_t mask)
{
    nameWord &= ~(uintptr_t(mask) & kLowAttributes);
    if (ExtendedMemberRecord* ext = extended())
        ext->attributes &= uint16_t(~mask);
}

uint8_t LegacyMemberRecord::getSerialisationFlags() const
{
    ExtendedMemberRecord* ext = extended();
    return ext ? ext->serialisationFlags : 0;
}

void LegacyMemberRecord::setSerialisationFlags(GC* gc, const void* container, uint8_t flags)
{
    // Zero flags on a plain record allocate nothing, because a missing extended record already
    // reads as 0.
    if (ExtendedMemberRecord* ext = extended())
        ext->serialisationFlags = flags;
    else if (flags)
        ensureExtended(gc, container)->serialisationFlags = flags;
}

LegacyMemberArray* LegacyMemberArray::create(GC* gc, uint32_t capacity)
{
    // The product is taken in 64 bits: 178956971 records of 24 bytes already exceed 32 bits.
    const uint64_t extra = uint64_t(capacity) * sizeof(LegacyMemberRecord);
    auto* array
        = new (gc, VHgc::AllocHasPointers | VHgc::AllocZero, size_t(extra)) LegacyMemberArray(capacity);
    for (uint32_t i = 0; i < capacity; ++i)
        new (&array->records()[i]) LegacyMemberRecord();
    return array;
}
