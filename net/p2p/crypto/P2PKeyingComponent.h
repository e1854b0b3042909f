// net/p2p/crypto/P2PKeyingComponent.h
//
// The keying component each end of a handshake sends: an option list of
// 0x0d ephemeral public key (group varint, value), 0x0e randomness, 0x1a
// HMAC negotiation (flags byte, length varint), 0x1d static-key group
// (group varint) and 0x1e sequence-number negotiation (flags byte).
// Other types and markers are skipped.
//
// Flags of 0x1a and 0x1e: 0x01 asks the peer to send, 0x02 sends when
// asked, 0x04 sends.
#pragma once
#include "net/p2p/crypto/P2PDhGroups.h"
#include <cstdint>

namespace p2p {

enum P2PKeyingOption : uint8_t {
    kP2PKeyingEphemeralKey = 0x0d,
    kP2PKeyingRandomness = 0x0e,
    kP2PKeyingHmac = 0x1a,
    kP2PKeyingStaticGroup = 0x1d,
    kP2PKeyingSequence = 0x1e,
};

enum P2PKeyingFlag : uint8_t {
    kP2PAsksPeer = 0x01,
    kP2PSendsWhenAsked = 0x02,
    kP2PSends = 0x04,
};

struct P2PKeyingComponent {
    const P2PDhGroup* group = nullptr; // named by 0x0d or 0x1d
    const uint8_t* publicValue = nullptr; // only from 0x0d
    uint32_t publicValueLength = 0;
    uint8_t hmacFlags = 0;
    uint32_t hmacLength = 0;
    uint8_t sequenceFlags = 0;
};

// An empty component succeeds with nothing in it. A second group option, a
// group not in the table, an empty or inconsistent 0x1a (a sending flag
// needs a length of 4 to 32, otherwise the length is 0), an empty 0x1e or a
// malformed list fails.
int p2pParseKeyingComponent(const uint8_t* bytes, uint32_t length, P2PKeyingComponent* out);

} // namespace p2p
