// game/shop/tests/SlotFile.h: what the shop's end-to-end tests read back
// from the slot file a run wrote: the file itself and whole numbers as its
// format writes them.
#pragma once

#include "platform/linux/tests/ProgramFrames.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tvmplus::gametest {

// Slot 1's file somewhere under a run's data folder; empty when none.
inline std::string slotFileOf(const std::string& data)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        if (entry.path().filename() == "zumpasdollopiatogo1.sol")
            return readAll(entry.path());
    return {};
}

// A whole number as the format writes it: a marker, then 7 bits a byte,
// high first, all but the last byte flagged; a fourth byte holds 8 bits.
inline std::string savedInteger(uint32_t value)
{
    std::string out(1, '\x04');
    if (value >= 0x200000) {
        out += char(0x80 | (value >> 22 & 0x7F));
        out += char(0x80 | (value >> 15 & 0x7F));
        out += char(0x80 | (value >> 8 & 0x7F));
        return out + char(value & 0xFF);
    }
    if (value >= 0x4000)
        out += char(0x80 | (value >> 14 & 0x7F));
    if (value >= 0x80)
        out += char(0x80 | (value >> 7 & 0x7F));
    out += char(value & 0x7F);
    return out;
}

} // namespace tvmplus::gametest
