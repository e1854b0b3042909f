// render/bitmap/codecs/PngCrc.cpp
#include "render/bitmap/codecs/PngCrc.h"

void buildCrcTable(uint32_t* table)
{
    for (uint32_t n = 0; n < kCrcTableEntries; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
}

uint32_t crcUpdate(const uint32_t* table, uint32_t crc, const uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
