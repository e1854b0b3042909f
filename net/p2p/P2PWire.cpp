// net/p2p/P2PWire.cpp
#include "net/p2p/P2PWire.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/base/P2PRangeSet.h"

namespace p2p {

void p2pWriteLE32(uint8_t* out, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        out[k] = uint8_t(value >> (8 * k));
}

uint32_t p2pReadLE32(const uint8_t* in)
{
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

uint32_t p2pScrambleWords(const uint8_t* datagram, uint32_t length)
{
    // Least significant byte first on every host, so that peers on any
    // machine agree on the identifier.
    uint8_t words[12] = {};
    for (uint32_t i = 0; i < 12 && i < length; ++i)
        words[i] = datagram[i];
    return p2pReadLE32(words) ^ p2pReadLE32(words + 4) ^ p2pReadLE32(words + 8);
}

void p2pWriteScrambledId(uint8_t* datagram, uint32_t length, uint32_t sessionId)
{
    uint8_t words[12] = {};
    for (uint32_t i = 4; i < 12 && i < length; ++i)
        words[i] = datagram[i];
    p2pWriteLE32(datagram, sessionId ^ p2pReadLE32(words + 4) ^ p2pReadLE32(words + 8));
}

bool P2PChunkReader::readByte(uint8_t* out)
{
    if (!m_ok || m_at >= m_end)
        return fail();
    *out = *m_at++;
    return true;
}

bool P2PChunkReader::readLE32(uint32_t* out)
{
    if (!m_ok || m_end - m_at < 4)
        return fail();
    *out = p2pReadLE32(m_at);
    m_at += 4;
    return true;
}

bool P2PChunkReader::readVarint(uint64_t* out)
{
    const size_t used = m_ok ? p2pVarintDecode(m_at, out, m_end) : 0;
    if (!used)
        return fail();
    m_at += used;
    return true;
}

bool P2PChunkReader::readPrefixed(const uint8_t** bytes, uint32_t* length)
{
    const size_t used = m_ok && m_at < m_end ? p2pVarintDecodeLength(m_at, length, m_end) : 0;
    if (!used)
        return fail();
    *bytes = m_at + used;
    m_at += used + *length;
    return true;
}

bool P2PChunkReader::readAddress(P2PAddress* out)
{
    const uint32_t used = m_ok && m_at < m_end ? out->readWireForm(m_at, m_end) : 0;
    if (!used)
        return fail();
    m_at += used;
    return true;
}

void P2PChunkReader::readRest(const uint8_t** bytes, uint32_t* length)
{
    *bytes = m_at;
    *length = remaining();
    m_at = m_end;
}

bool P2PPacketReader::nextChunk(uint8_t* type, const uint8_t** body, uint32_t* length)
{
    if (m_length - m_at < P2PWireLimits::kChunkHeaderBytes) {
        *type = P2PChunk::kEnd;
        m_at = m_length;
        return false;
    }
    *type = m_data[m_at];
    const uint32_t size = uint32_t(m_data[m_at + 1]) << 8 | m_data[m_at + 2];
    const uint32_t start = m_at + P2PWireLimits::kChunkHeaderBytes;
    if (size > m_length - start) {
        m_at = m_length;
        return false;
    }
    *body = m_data + start;
    *length = size;
    m_at = start + size;
    return true;
}

bool p2pReadAcknowledgement(
    uint8_t type, const uint8_t* body, uint32_t length, P2PAcknowledgement* out, P2PRangeSet* ranges)
{
    P2PChunkReader reader(body, length);
    if (!reader.readVarint(&out->flowId) || !reader.readVarint(&out->bufferAvailable)
        || !reader.readVarint(&out->cumulative))
        return false;
    const uint64_t cumulative = out->cumulative;
    if (type == P2PChunk::kBitmapAcknowledgement) {
        // Bit i of byte k: cumulative + 2 + 8k + i (the first is never
        // cumulative + 1, which is missing by definition).
        const uint8_t* bits = reader.position();
        const uint32_t count = reader.remaining();
        for (uint32_t k = 0; k < count; ++k) {
            for (uint32_t i = 0; i < 8; ++i) {
                if (bits[k] & (1u << i))
                    ranges->add(cumulative + 2 + 8 * uint64_t(k) + i);
            }
        }
        return true;
    }
    if (type != P2PChunk::kRangeAcknowledgement)
        return false;
    // Pairs (h, r): h + 1 missing, then r + 1 received.
    uint64_t previousEnd = cumulative;
    while (reader.remaining()) {
        uint64_t holes = 0;
        uint64_t run = 0;
        if (!reader.readVarint(&holes) || !reader.readVarint(&run))
            return false;
        const uint64_t start = previousEnd + holes + 2;
        const uint64_t end = start + run;
        // A range that wraps the 64-bit space is malformed.
        if (start <= previousEnd || end < start)
            return false;
        ranges->addRange(start, end);
        previousEnd = end;
    }
    return true;
}

bool p2pWriteUserData(P2PInstance* instance, uint8_t flags, uint64_t flowId, uint64_t sequence,
    uint64_t forwardOffset, const uint8_t* options, uint32_t optionsLength, const uint8_t* data,
    uint32_t dataLength)
{
    static const uint8_t kTerminator = 0;
    bool ok = instance->beginChunk(P2PChunk::kUserData) && instance->appendToChunk(&flags, 1)
        && instance->appendVarintToChunk(flowId) && instance->appendVarintToChunk(sequence)
        && instance->appendVarintToChunk(forwardOffset);
    if (ok && (flags & P2PFragmentFlags::kOptions))
        ok = instance->appendToChunk(options, optionsLength) && instance->appendToChunk(&kTerminator, 1);
    if (ok && !(flags & P2PFragmentFlags::kAbandoned))
        ok = instance->appendToChunk(data, dataLength);
    if (!ok)
        instance->dropChunk();
    return ok;
}

} // namespace p2p
