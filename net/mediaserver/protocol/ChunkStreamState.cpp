// net/mediaserver/protocol/ChunkStreamState.cpp
#include "net/mediaserver/protocol/ChunkStreamState.h"

#include "net/mediaserver/protocol/MediaMessageBuffer.h"

// Frees the unfinished message a record still owns, and decodes the two header image fields that
// are not plain 24-bit big-endian numbers.
ChunkStreamState::~ChunkStreamState()
{
    delete message;
}

void ChunkStreamState::setSource(MediaMessageSource messageSource, void* userData)
{
    source = messageSource;
    sourceData = userData;
}

uint32_t ChunkStreamState::messageStreamId() const
{
    // Little-endian on the wire; the engine keeps the low 24 bits.
    return (uint32_t(header[7]) | uint32_t(header[8]) << 8 | uint32_t(header[9]) << 16);
}

uint32_t ChunkStreamState::extendedTimestamp() const
{
    // Big-endian, straight after the stream id; it counts only while the timestamp field holds
    // 0xFFFFFF.
    return uint32_t(header[11]) << 24 | uint32_t(header[12]) << 16 | uint32_t(header[13]) << 8 | header[14];
}
