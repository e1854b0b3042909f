// runtime/vm/exec/RegisterCells.cpp
#include "runtime/vm/exec/RegisterCells.h"

#include <bit>
#include <cstring>

#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Translates one frame register at a time between a tagged atom and the untagged cell that
// compiled types imply. Both directions switch on the register's type code, and a null type table
// makes every register a plain atom. Reading puts the kind tag back or boxes the number through
// the core. Writing converts first and stores last, so a refused value leaves the register as it
// was.
int32_t low32(Atom cell)
{
    return int32_t(uint32_t(uint64_t(cell)));
}

// The pointer of a value for a register of kind: null for null and
// undefined; false for a value of another kind.
bool pointerOf(Atom value, AtomKind kind, Atom& pointerWord)
{
    // Tested before the kind, so undefined also clears a pointer register; it reads back as the
    // bare kind tag, not as undefined.
    if (atomIsNullOrUndefined(value)) {
        pointerWord = 0;
        return true;
    }
    if (atomKind(value) != kind)
        return false;
    pointerWord = Atom(atomPointerBits(value));
    return true;
}

} // namespace

Atom readRegister(TvmCore* core, const Atom* registers, const uint8_t* types, int32_t i)
{
    const Atom cell = registers[i];
    switch (types ? types[i] : uint8_t(kRegisterAtom)) {
    case kRegisterString:
        return Atom(cell) | kStringKind;
    case kRegisterNamespace:
        return Atom(cell) | kNamespaceKind;
    case kRegisterObject:
        return Atom(cell) | kObjectKind;
    case kRegisterInt:
        return core->intToAtom(low32(cell));
    case kRegisterUint:
        // The cast decides the sign: low bits 0xFFFFFFFF read as 4294967295 here but as -1 for an
        // int register.
        return core->uintToAtom(uint32_t(low32(cell)));
    case kRegisterBoolean:
        return booleanToAtom(low32(cell) != 0);
    case kRegisterDouble:
        return core->doubleToAtom(std::bit_cast<double>(uint64_t(cell)));
    default:
        return cell;
    }
}

bool writeRegister(TvmCore* core, Atom* registers, const uint8_t* types, int32_t i, Atom value)
{
    Atom cell = 0;
    switch (types ? types[i] : uint8_t(kRegisterAtom)) {
    case kRegisterString:
        if (!pointerOf(value, kStringKind, cell))
            return false;
        break;
    case kRegisterNamespace:
        if (!pointerOf(value, kNamespaceKind, cell))
            return false;
        break;
    case kRegisterObject:
        if (!pointerOf(value, kObjectKind, cell))
            return false;
        break;
    case kRegisterInt:
        // Going through uint32_t stops sign extension: -1 is stored as 0x00000000FFFFFFFF, with
        // the upper half zero.
        cell = Atom(uint32_t(core->atomToInt32(value)));
        break;
    case kRegisterUint:
        cell = Atom(uint32_t(core->atomToInt32(value)));
        break;
    case kRegisterBoolean:
        cell = core->atomToBoolean(value) ? 1 : 0;
        break;
    case kRegisterDouble:
        // Keeps the bit pattern rather than converting the number: 1.0 is stored as
        // 0x3FF0000000000000.
        cell = Atom(std::bit_cast<uint64_t>(core->atomToNumber(value)));
        break;
    default:
        cell = value;
        break;
    }
    registers[i] = cell;
    return true;
}

} // namespace tvmplus
