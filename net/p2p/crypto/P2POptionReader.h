// net/p2p/crypto/P2POptionReader.h
//
// P2POptionReader: walks an option list (length varint, type varint,
// value) as certificates, discriminators and keying components carry it.
// A zero-length option is a marker and has no type. Every read is bounded
// by the list's end: a length that overruns it, or a type that does not end
// within its option, makes the list malformed.
#pragma once
#include "net/p2p/base/P2PVarint.h"
#include <cstdint>

namespace p2p {

class P2POptionReader {
public:
    enum Result { kMalformed = -1, kEnd = 0, kOption = 1 };

    P2POptionReader(const uint8_t* bytes, uint32_t length)
        : m_position(bytes)
        , m_end(bytes + length)
    {
    }

    Result next()
    {
        if (m_position >= m_end)
            return kEnd;
        m_start = m_position;
        uint32_t length = 0;
        const size_t prefix = p2pVarintDecodeLength(m_position, &length, m_end);
        if (!prefix)
            return kMalformed;
        const uint8_t* field = m_position + prefix;
        m_position = field + length;
        m_marker = length == 0;
        m_type = 0;
        m_value = field;
        m_valueLength = 0;
        if (m_marker)
            return kOption;
        const size_t typeBytes = p2pVarintDecode(field, &m_type, m_position);
        if (!typeBytes)
            return kMalformed;
        m_value = field + typeBytes;
        m_valueLength = uint32_t(length - typeBytes);
        return kOption;
    }

    bool isMarker() const { return m_marker; }
    uint64_t type() const { return m_type; }
    const uint8_t* value() const { return m_value; }
    uint32_t valueLength() const { return m_valueLength; }
    // Where the option just read starts.
    const uint8_t* start() const { return m_start; }

private:
    const uint8_t* m_position;
    const uint8_t* m_end;
    const uint8_t* m_start = nullptr;
    const uint8_t* m_value = nullptr;
    uint64_t m_type = 0;
    uint32_t m_valueLength = 0;
    bool m_marker = false;
};

} // namespace p2p
