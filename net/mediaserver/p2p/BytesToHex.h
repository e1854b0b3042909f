// net/mediaserver/p2p/BytesToHex.h
//
// bytesToHex: bytes as lower-case hexadecimal text, two digits a byte,
// high nibble first. Peer ids, nonces, group message ids and group
// specifier digests all take their text form through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string bytesToHex(const uint8_t* bytes, size_t length);
