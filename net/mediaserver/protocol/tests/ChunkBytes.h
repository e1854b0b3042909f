// net/mediaserver/protocol/tests/ChunkBytes.h
//
// Builders of the server's bytes for the protocol tests: handshake blocks,
// chunk headers and control messages, written out from the wire format.
#pragma once

#include <cstdint>
#include <vector>

namespace chunk_bytes {

using Bytes = std::vector<uint8_t>;

inline void big(Bytes& out, uint32_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

inline Bytes handshake(uint8_t version = 3)
{
    Bytes out { version };
    out.resize(1 + 2 * 1536, 0x42);
    return out;
}

inline Bytes basicHeader(uint8_t fmt, uint32_t id)
{
    if (id <= 63)
        return { uint8_t(fmt << 6 | id) };
    if (id <= 319)
        return { uint8_t(fmt << 6), uint8_t(id - 64) };
    return { uint8_t(fmt << 6 | 1), uint8_t((id - 64) % 256), uint8_t((id - 64) / 256) };
}

// A fmt 0 chunk with the first slice of payload (at most chunkSize bytes);
// the timestamp goes to the extended field when it does not fit.
inline Bytes fullChunk(
    uint32_t id, uint32_t timestamp, uint32_t length, uint8_t type, uint32_t streamId, const Bytes& slice)
{
    Bytes out = basicHeader(0, id);
    big(out, timestamp >= 0xFFFFFF ? 0xFFFFFF : timestamp, 3);
    big(out, length, 3);
    out.push_back(type);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(streamId >> (8 * i)));
    if (timestamp >= 0xFFFFFF)
        big(out, timestamp, 4);
    out.insert(out.end(), slice.begin(), slice.end());
    return out;
}

inline Bytes control(uint8_t type, const Bytes& payload)
{
    return fullChunk(2, 0, uint32_t(payload.size()), type, 0, payload);
}

inline Bytes control32(uint8_t type, uint32_t value)
{
    Bytes payload;
    big(payload, value, 4);
    return control(type, payload);
}

inline void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

} // namespace chunk_bytes
