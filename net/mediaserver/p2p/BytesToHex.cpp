// net/mediaserver/p2p/BytesToHex.cpp
#include "net/mediaserver/p2p/BytesToHex.h"

std::string bytesToHex(const uint8_t* bytes, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    // A null pointer gives empty text whatever the length. Otherwise the bytes 0x0a and 0xff give
    // "0aff".
    if (!bytes)
        return text;
    text.resize(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0x0f];
    }
    return text;
}
