// net/access/Sha256.h
//
// The network layer's SHA-256 digest routine.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSha256Bytes = 32;

// Writes the digest of length bytes at data to out; false (out untouched)
// when the digest could not be computed.
bool sha256(const void* data, size_t length, uint8_t out[kSha256Bytes]);
