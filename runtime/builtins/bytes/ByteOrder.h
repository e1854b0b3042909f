// runtime/builtins/bytes/ByteOrder.h
//
// Multi-byte values in a stream's byte order: big endian unless the stream
// is little endian. Values are built as the host's little-endian words and
// swapped for big endian; every access is a memcpy, so no alignment is
// assumed.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tvmplus::byteorder {

static_assert(std::endian::native == std::endian::little, "the streams assume a little-endian host");

template <class T> inline T swapped(T value)
{
    if constexpr (sizeof(T) == 1)
        return value;
    else if constexpr (sizeof(T) == 2)
        return T(__builtin_bswap16(value));
    else if constexpr (sizeof(T) == 4)
        return T(__builtin_bswap32(value));
    else
        return T(__builtin_bswap64(value));
}

// The unsigned word of sizeof(T) bytes at bytes.
template <class T> inline T load(const uint8_t* bytes, bool littleEndian)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return littleEndian ? value : swapped(value);
}

template <class T> inline void store(uint8_t* bytes, T value, bool littleEndian)
{
    if (!littleEndian)
        value = swapped(value);
    std::memcpy(bytes, &value, sizeof value);
}

inline uint32_t floatBits(double value)
{
    return std::bit_cast<uint32_t>(float(value));
}
inline double floatFromBits(uint32_t bits)
{
    return double(std::bit_cast<float>(bits));
}

} // namespace tvmplus::byteorder
