// runtime/gc/os/RegionHint.cpp
#include "runtime/gc/os/RegionHint.h"

#include "runtime/gc/platform/SpinLock.h"

#include <unistd.h>

namespace VHgc {

namespace {

// Draws page-aligned placement hints from one process-wide generator, which the first request
// seeds and a spin lock guards, so concurrent callers take successive draws.
inline uint32_t rotl(uint32_t x, unsigned k)
{
    return (x << k) | (x >> (32 - k));
}

tvmplus::SpinLock g_hintLock;
SmallFastRandom g_hintGenerator;
bool g_hintSeeded = false;

} // namespace

void SmallFastRandom::seed(uint32_t seed)
{
    m_a = 0xF1EA5EED;
    m_b = m_c = m_d = seed;
    // Discarding twenty draws spreads the seed, which starts out identical in three words, through
    // the whole state.
    for (int i = 0; i < 20; ++i)
        next();
}

uint32_t SmallFastRandom::next()
{
    const uint32_t e = m_a - rotl(m_b, 27);
    m_a = m_b ^ rotl(m_c, 17);
    m_b = m_c + m_d;
    m_c = m_d + e;
    m_d = e + m_a;
    return m_d;
}

uintptr_t nextRegionHint()
{
    tvmplus::SpinLockHolder hold(g_hintLock);
    if (!g_hintSeeded) {
        int local = 0;
        const uint32_t stackBits = uint32_t(reinterpret_cast<uintptr_t>(&local)) + 15;
        g_hintGenerator.seed(uint32_t(getpid()) ^ stackBits);
        g_hintSeeded = true;
    }
    // Clearing the low 12 bits keeps the hint page-aligned: a draw of 0x12345678 yields
    // 0x1012345000.
    const uint32_t bits = g_hintGenerator.next() & ~uint32_t(0xFFF);
    return uintptr_t(kRegionHintBase + bits);
}

} // namespace VHgc
