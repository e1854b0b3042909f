// media/stream/tests/StreamZmf0Bytes.h: ZMF0 values as bytes for the
// stream tests' data and command messages, written from the wire format.
#pragma once

#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace streamzmf {

using Bytes = std::vector<uint8_t>;
// The length takes two bytes, high byte first, so s must stay within 65535 bytes: a size of 300 is
// written as 1, 44.
inline Bytes zstr(const std::string& s)
{
    Bytes out = { 2, uint8_t(s.size() >> 8), uint8_t(s.size()) };
    out.insert(out.end(), s.begin(), s.end());
    return out;
}
inline Bytes num(double value)
{
    // Copying the bits and shifting from the top byte down gives the same big-endian order on
    // every host: 1.0 becomes 0, 0x3F, 0xF0 and six zero bytes.
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    Bytes out = { 0 };
    for (int i = 7; i >= 0; --i)
        out.push_back(uint8_t(bits >> (8 * i)));
    return out;
}
inline Bytes flag(bool on)
{
    return { 1, uint8_t(on ? 1 : 0) };
}
inline Bytes null()
{
    return { 5 };
}
inline Bytes undefinedValue()
{
    return { 6 };
}
// Member names carry no type marker, only their length, while each value must arrive already
// encoded with its marker. Order and duplicates are kept as given.
inline Bytes object(const std::vector<std::pair<std::string, Bytes>>& members)
{
    Bytes out = { 3 };
    for (const auto& [name, value] : members) {
        out.push_back(uint8_t(name.size() >> 8));
        out.push_back(uint8_t(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), value.begin(), value.end());
    }
    // An empty name (0, 0) followed by 9 closes the object.
    out.insert(out.end(), { 0, 0, 9 });
    return out;
}
inline Bytes values(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
// The message comes from new as a raw pointer, and nothing here frees it.
inline MediaMessageBuffer* message(const Bytes& payload, uint32_t timestamp = 0, uint8_t type = 18)
{
    auto* m = new MediaMessageBuffer(uint32_t(payload.size()));
    m->setType(type);
    m->setTimestamp(timestamp);
    m->append(payload.data(), uint32_t(payload.size()));
    return m;
}

} // namespace streamzmf
