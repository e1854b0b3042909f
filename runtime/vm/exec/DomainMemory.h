// runtime/vm/exec/DomainMemory.h
//
// Loads and stores of the domain-memory operations: little-endian values at
// any byte address, aligned or not, in the range the domain environment
// lends to script code.
//
// The range test is the caller's: it checks address <= size - width (in
// unsigned arithmetic, with the range's integrity test) before calling, and
// raises domainMemoryRangeError otherwise. These functions only move bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tvmplus {

class MethodEnv;

// RangeError 1506 "The specified range is invalid.": an access of w bytes
// at an address above size - w.
[[noreturn]] void domainMemoryRangeError(MethodEnv* env);

namespace domainmemory_detail {

template <typename U> U loadLittleEndian(const uint8_t* p)
{
    // Byte by byte, so neither alignment nor the machine's byte order
    // matters; compilers make this one load on little-endian machines.
    U value = 0;
    for (size_t i = 0; i < sizeof value; ++i)
        value = U(value | U(U(p[i]) << (8 * i)));
    return value;
}

template <typename U> void storeLittleEndian(uint8_t* p, U value)
{
    for (size_t i = 0; i < sizeof value; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

// The double rounded to float. A conversion out of the float range is
// undefined in C++, so magnitudes from the midpoint between the largest
// float and 2^128 on (which round to infinity) are decided here.
inline float narrowToFloat(double v)
{
    constexpr double kRoundsToInfinity = 0x1.ffffffp127;
    if (v >= kRoundsToInfinity)
        return std::numeric_limits<float>::infinity();
    if (v <= -kRoundsToInfinity)
        return -std::numeric_limits<float>::infinity();
    return float(v); // NaN, or a value the float range holds after rounding
}

} // namespace domainmemory_detail

inline uint32_t domainLoadU8(const uint8_t* p)
{
    return p[0];
}
inline uint32_t domainLoadU16(const uint8_t* p)
{
    return domainmemory_detail::loadLittleEndian<uint16_t>(p);
}
// The 32 bits read as signed.
inline int32_t domainLoadI32(const uint8_t* p)
{
    return int32_t(domainmemory_detail::loadLittleEndian<uint32_t>(p));
}
// A 32-bit float widened to double (exact).
inline double domainLoadF32(const uint8_t* p)
{
    return double(std::bit_cast<float>(domainmemory_detail::loadLittleEndian<uint32_t>(p)));
}
inline double domainLoadF64(const uint8_t* p)
{
    return std::bit_cast<double>(domainmemory_detail::loadLittleEndian<uint64_t>(p));
}

// Stores keep the low bits of the value: 8, 16 or 32.
inline void domainStore8(uint8_t* p, int32_t v)
{
    p[0] = uint8_t(uint32_t(v));
}
inline void domainStore16(uint8_t* p, int32_t v)
{
    domainmemory_detail::storeLittleEndian(p, uint16_t(uint32_t(v)));
}
inline void domainStore32(uint8_t* p, int32_t v)
{
    domainmemory_detail::storeLittleEndian(p, uint32_t(v));
}
// The double narrowed to the nearest 32-bit float (infinities past the
// float range, NaN stays NaN).
inline void domainStoreF32(uint8_t* p, double v)
{
    domainmemory_detail::storeLittleEndian(p, std::bit_cast<uint32_t>(domainmemory_detail::narrowToFloat(v)));
}
inline void domainStoreF64(uint8_t* p, double v)
{
    domainmemory_detail::storeLittleEndian(p, std::bit_cast<uint64_t>(v));
}

} // namespace tvmplus
