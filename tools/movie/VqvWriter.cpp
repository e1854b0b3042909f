// tools/movie/VqvWriter.cpp
#include "tools/movie/VqvWriter.h"

#include <cstring>
#include <stdexcept>

namespace qmvwriter {

// Builds the stream in m_bytes, numbers high byte first: the constructor lays down the header,
// then each tag() call appends one complete tag. video(), audio() and metaData() assemble a
// payload and hand it to tag(). Nothing sorts by time, so tags stay in call order.
VqvWriter::VqvWriter(uint8_t flags, uint32_t headerLength)
{
    if (headerLength < 9)
        throw std::invalid_argument("a VQV header is at least 9 bytes");
    m_bytes = { 'V', 'Q', 'V', 1, flags };
    put32(headerLength);
    m_bytes.resize(headerLength, 0);
    put32(0);
}

void VqvWriter::put24(uint32_t v)
{
    m_bytes.push_back(uint8_t(v >> 16));
    m_bytes.push_back(uint8_t(v >> 8));
    m_bytes.push_back(uint8_t(v));
}

void VqvWriter::put32(uint32_t v)
{
    m_bytes.push_back(uint8_t(v >> 24));
    put24(v & 0xFFFFFF);
}

VqvWriter& VqvWriter::tag(uint8_t type, uint32_t time, std::span<const uint8_t> payload, uint32_t streamId)
{
    if (payload.size() > 0xFFFFFF)
        throw std::invalid_argument("a VQV tag holds at most 16 MiB");
    // Taken before the type byte, so the trailing size covers the 11 bytes of tag header plus the
    // payload: 5 payload bytes give 16.
    const size_t start = m_bytes.size();
    m_bytes.push_back(type);
    put24(uint32_t(payload.size()));
    // The low 24 bits go first and the top byte after them: 0x01020304 is stored as 02 03 04 01.
    put24(time & 0xFFFFFF);
    m_bytes.push_back(uint8_t(time >> 24));
    put24(streamId);
    m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
    put32(uint32_t(m_bytes.size() - start));
    m_tagStarts.push_back(start);
    return *this;
}

VqvWriter& VqvWriter::video(uint32_t time, bool key, uint8_t codec, std::span<const uint8_t> frame)
{
    // The mask keeps codec out of the key bits: a key frame with codec 7 gives 0x17.
    std::vector<uint8_t> payload { uint8_t((key ? 0x10 : 0x20) | (codec & 0x0F)) };
    payload.insert(payload.end(), frame.begin(), frame.end());
    return tag(9, time, payload);
}

VqvWriter& VqvWriter::audio(uint32_t time, uint8_t soundFormat, std::span<const uint8_t> data)
{
    std::vector<uint8_t> payload { soundFormat };
    payload.insert(payload.end(), data.begin(), data.end());
    return tag(8, time, payload);
}

VqvWriter& VqvWriter::metaData(const std::vector<std::pair<std::string, double>>& properties, uint32_t time)
{
    std::vector<uint8_t> body;
    auto text = [&](const std::string& s) {
        body.push_back(uint8_t(s.size() >> 8));
        body.push_back(uint8_t(s.size()));
        body.insert(body.end(), s.begin(), s.end());
    };
    body.push_back(2);
    text("onMetaData");
    body.push_back(8);
    const uint32_t count = uint32_t(properties.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        body.push_back(uint8_t(count >> shift));
    for (const auto& [name, value] : properties) {
        text(name);
        body.push_back(0);
        uint64_t bits;
        // Shifting the copied bits writes the double high byte first: 1.0 becomes 3F F0, then six
        // zero bytes.
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 56; shift >= 0; shift -= 8)
            body.push_back(uint8_t(bits >> shift));
    }
    // A zero name length, then 9 where a value's type would stand, ends the property list.
    body.insert(body.end(), { 0, 0, 9 });
    return tag(18, time, body);
}

} // namespace qmvwriter
