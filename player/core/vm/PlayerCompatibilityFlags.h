// player/core/vm/PlayerCompatibilityFlags.h
//
// PlayerCompatibilityFlags: the VM's compatibility record of a content level
// with the player's own 64-bit word after it. The player's low bits are set
// cumulatively by level (playerBitCount); code of the player tests single
// bits of the word (bit 14: the all-complete event without a debugger).
#pragma once

#include <cstdint>

#include "runtime/vm/core/CompatibilityFlags.h"

namespace tvmplus {

class PlayerCompatibilityFlags : public CompatibilityFlags {
public:
    PlayerCompatibilityFlags(uint32_t vmBits, int32_t level)
        : CompatibilityFlags(vmBits)
        , m_playerWord(playerWordForLevel(level))
    {
    }

    // How many low bits of the player word content of level sets (0 to 46).
    static int32_t playerBitCount(int32_t level);
    static uint64_t playerWordForLevel(int32_t level)
    {
        const int32_t n = playerBitCount(level);
        return n == 0 ? 0 : ~uint64_t(0) >> (64 - n);
    }

    uint64_t playerWord() const { return m_playerWord; }
    bool hasPlayerBit(int32_t bit) const { return bit >= 0 && bit < 64 && (m_playerWord >> bit & 1) != 0; }

private:
    uint64_t m_playerWord;
};

} // namespace tvmplus
