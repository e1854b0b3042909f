// render/bitmap/codecs/PngCrc.cpp
#include "render/bitmap/codecs/PngCrc.h"

#include <zlib.h>

void buildCrcTable(uint32_t* table)
{
    for (uint32_t n = 0; n < kCrcTableEntries; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
}

// zlib's CRC-32 is the same polynomial, taken many bytes a step; it
// inverts on entry and on return, which the ~ here undo. The table stays
// the reference its callers share.
uint32_t crcUpdate(const uint32_t* table, uint32_t crc, const uint8_t* bytes, size_t length)
{
    (void)table;
    return ~uint32_t(crc32_z(~crc & 0xFFFFFFFFu, bytes, length));
}
