// net/p2p/P2PWire.h
//
// The bytes peers exchange: chunk types, packet flags, the fixed sizes of
// packets, and P2PChunkReader, the one cursor every chunk handler reads its
// body through, so that a field cut short is noticed in one place.
//
// Packet: 4 bytes of scrambled session identifier, then the ciphertext of
// [flags] [timestamp when 0x08] [echo when 0x04] [chunks]. A chunk is a
// type byte, a 16-bit big-endian body length and the body.
#pragma once

#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PVarint.h"

#include <cstdint>

namespace p2p {

namespace P2PChunk {
enum Type : uint8_t {
    kEnd = 0x00,
    kPing = 0x01,
    kCloseRequest = 0x0c,
    kForwardedHello = 0x0f,
    kUserData = 0x10,
    kNextUserData = 0x11,
    kBufferProbe = 0x18,
    kInitiatorHello = 0x30,
    kInitiatorKeying = 0x38,
    kPingReply = 0x41,
    kCloseAcknowledgement = 0x4c,
    kBitmapAcknowledgement = 0x50,
    kRangeAcknowledgement = 0x51,
    kFlowException = 0x5e,
    kResponderHello = 0x70,
    kRedirect = 0x71,
    kResponderKeying = 0x78,
    kCookieChange = 0x79,
    kPadding = 0xff,
};
} // namespace P2PChunk

namespace P2PPacketFlags {
enum : uint8_t {
    kTimeCritical = 0x80,
    kTimeCriticalReverse = 0x40,
    kTimestamp = 0x08,
    kTimestampEcho = 0x04,
    kModeMask = 0x03,
    kModeInitiator = 1,
    kModeResponder = 2,
    kModeStartup = 3,
};
} // namespace P2PPacketFlags

namespace P2PFragmentFlags {
enum : uint8_t {
    kOptions = 0x80,
    kFragmentMask = 0x30,
    kWhole = 0x00,
    kFirst = 0x10,
    kMiddle = 0x30,
    kLast = 0x20,
    kAbandoned = 0x02,
    kFinal = 0x01,
};
} // namespace P2PFragmentFlags

struct P2PWireLimits {
    static constexpr uint32_t kHeaderBytes = 4;
    static constexpr uint32_t kChunkHeaderBytes = 3;
    static constexpr uint32_t kSessionChunkRoom = 1195;
    static constexpr uint32_t kStartupChunkRoom = 5000;
    static constexpr uint32_t kMaxCiphertext = 8188;
    static constexpr uint32_t kReceiveBuffer = 8192;
    // Flags, timestamp and echo, in front of the chunks.
    static constexpr uint32_t kHeadroom = 8;
    static constexpr uint32_t kMaxSignature = 512;
};

// The identifier in the first four bytes of a datagram: XOR of the three
// little-endian words at 0, 4 and 8, bytes past the end read as zero. The
// same function scrambles (given the plain identifier at 0) and unscrambles.
uint32_t p2pScrambleWords(const uint8_t* datagram, uint32_t length);
void p2pWriteScrambledId(uint8_t* datagram, uint32_t length, uint32_t sessionId);
void p2pWriteLE32(uint8_t* out, uint32_t value);
uint32_t p2pReadLE32(const uint8_t* in);

// A read cursor over one chunk body. Every read fails once anything was cut
// short (the chunk is malformed), and later reads keep failing.
class P2PChunkReader {
public:
    P2PChunkReader(const uint8_t* body, uint32_t length)
        : m_at(body)
        , m_end(body + length)
    {
    }

    bool ok() const { return m_ok; }
    uint32_t remaining() const { return m_ok ? uint32_t(m_end - m_at) : 0; }
    const uint8_t* position() const { return m_at; }

    bool readByte(uint8_t* out);
    bool readLE32(uint32_t* out);
    bool readVarint(uint64_t* out);
    // A varint length and that many bytes; the bytes stay in the chunk.
    bool readPrefixed(const uint8_t** bytes, uint32_t* length);
    // The wire form of a socket address (flags, address bytes, port).
    bool readAddress(P2PAddress* out);
    // Everything left.
    void readRest(const uint8_t** bytes, uint32_t* length);

private:
    bool fail()
    {
        m_ok = false;
        return false;
    }

    const uint8_t* m_at;
    const uint8_t* m_end;
    bool m_ok = true;
};

// The chunks of one decrypted packet, in order.
class P2PPacketReader {
public:
    void reset(const uint8_t* plaintext, uint32_t length, uint32_t position)
    {
        m_data = plaintext;
        m_length = length;
        m_at = position;
    }
    // False at the end, with type the end's type: 0 when fewer than 3
    // bytes remained, else the type of the chunk that ran past the end
    // (0xFF for the cipher's padding).
    bool nextChunk(uint8_t* type, const uint8_t** body, uint32_t* length);

private:
    const uint8_t* m_data = nullptr;
    uint32_t m_length = 0;
    uint32_t m_at = 0;
};

class P2PRangeSet;
class P2PInstance;

// An acknowledgement chunk (bitmap 0x50 or ranges 0x51) read: the flow,
// the peer's buffer in 1024-byte units, the cumulative acknowledgement, and
// every sequence number acknowledged beyond it added to ranges. False when
// the chunk is malformed.
struct P2PAcknowledgement {
    uint64_t flowId = 0;
    uint64_t bufferAvailable = 0;
    uint64_t cumulative = 0;
};
bool p2pReadAcknowledgement(
    uint8_t type, const uint8_t* body, uint32_t length, P2PAcknowledgement* out, P2PRangeSet* ranges);

// A user data chunk (0x10) into the instance's open packet: flags, flow,
// sequence number and its forward offset, the options ended by 0x00 when
// flags say so, then the data (none for an abandoned fragment). False,
// with the chunk dropped, when it does not fit.
bool p2pWriteUserData(P2PInstance* instance, uint8_t flags, uint64_t flowId, uint64_t sequence,
    uint64_t forwardOffset, const uint8_t* options, uint32_t optionsLength, const uint8_t* data,
    uint32_t dataLength);

} // namespace p2p
