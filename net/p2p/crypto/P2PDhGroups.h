// net/p2p/crypto/P2PDhGroups.h
//
// The Diffie-Hellman groups of session keying: the MODP groups 2 (1024-bit
// prime), 5 (1536-bit) and 14 (2048-bit), each with generator 2 and the
// private-key length used with it. Group 2 also carries the static key of
// a static-key certificate. The table is searched in order and ends with a
// row whose generator is below 1.
#pragma once
#include <cstdint>

namespace p2p {

class P2PDiffieHellman;

struct P2PDhGroup {
    int32_t groupId;
    const uint8_t* prime; // big-endian
    uint32_t primeLength;
    int32_t generator;
    uint32_t privateKeyLength;
};

extern const P2PDhGroup p2pDhGroupTable[];

// The row of that group, or null.
const P2PDhGroup* p2pFindDhGroup(int32_t groupId);
// Sets the group's generator and prime; false for a group not in the table.
int p2pLoadDhGroup(P2PDiffieHellman* dh, int32_t groupId, uint32_t* privateKeyLength);

} // namespace p2p
