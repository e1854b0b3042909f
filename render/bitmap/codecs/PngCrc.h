// render/bitmap/codecs/PngCrc.h
//
// The CRC-32 of PNG chunks (reflected polynomial 0xEDB88320). A chunk's CRC
// covers its four type bytes and its data, starts at 0xFFFFFFFF and is
// inverted at the end; crcUpdate neither starts nor inverts, so a caller
// can run it over the pieces of one chunk.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kCrcTableEntries = 256;

// Fills table with the 256 entries.
void buildCrcTable(uint32_t* table);
uint32_t crcUpdate(const uint32_t* table, uint32_t crc, const uint8_t* bytes, size_t length);
