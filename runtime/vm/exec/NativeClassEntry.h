// runtime/vm/exec/NativeClassEntry.h
//
// NativeClassEntry: one row of a library's native-class table, 24 bytes. The
// generator writes one row per class with native class information and ends
// the table with a row whose class index is kEndOfTable.
//
// Sizes are those of the native class object and native instance; a slot
// offset is where the class's declared slots lie inside that native part (0:
// the slots follow the base's storage). A class size of 0 means "use the plain
// class object".

#pragma once

#include <cstddef>
#include <cstdint>

namespace tvmplus {

class ClassClosure;
class VTable;

// Makes the class object of one class: writes the instance-creation hook into
// the instance VTable, allocates the native class object and constructs it.
using CreateClassClosureProc = ClassClosure* (*)(VTable* classVTable);

struct NativeClassEntry {
    static constexpr uint32_t kEndOfTable = 0xFFFFFFFFu;

    // classFlags (three bits, copied into the class Traits).
    static constexpr uint8_t kClassExactlyTraced = 0x01; // classgc "exact"
    static constexpr uint8_t kClassConstructs = 0x02; // construct "override"
    static constexpr uint8_t kClassNotInstantiable = 0x04; // construct "none" or "native"
    // instanceFlags (bit 0, copied into the instance Traits).
    static constexpr uint8_t kInstanceExactlyTraced = 0x01; // gc "exact"
    // restrictedFlags (copied into the instance Traits): subclasses in other
    // blocks cannot be instantiated.
    static constexpr uint8_t kRestrictedInheritance = 0x01;

    CreateClassClosureProc creator;
    uint32_t classIndex;
    uint16_t classSize;
    uint16_t classSlotOffset;
    uint16_t instanceSize;
    int16_t instanceSlotOffset;
    uint8_t classFlags;
    uint8_t instanceFlags;
    uint8_t restrictedFlags;
    uint8_t padding;
};

static_assert(sizeof(NativeClassEntry) == 24);
static_assert(offsetof(NativeClassEntry, classIndex) == 8);
static_assert(offsetof(NativeClassEntry, classSize) == 12);
static_assert(offsetof(NativeClassEntry, instanceSize) == 16);
static_assert(offsetof(NativeClassEntry, classFlags) == 20);

} // namespace tvmplus
