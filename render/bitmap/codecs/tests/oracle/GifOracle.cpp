// render/bitmap/codecs/tests/oracle/GifOracle.cpp
#include "render/bitmap/codecs/tests/oracle/GifOracle.h"

#include <algorithm>
#include <cstring>

// Giflib callbacks that append output to a vector and read input through a cursor over one.
int appendGifBytes(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

int readGifBytes(GifFileType* gif, GifByteType* bytes, int length)
{
    auto* source = static_cast<GifMemorySource*>(gif->UserData);
    // Cut to what is left: asking for 10 with 3 remaining returns 3, and position never passes the
    // end.
    const size_t n = std::min(size_t(length), source->file->size() - source->position);
    std::memcpy(bytes, source->file->data() + source->position, n);
    source->position += n;
    return int(n);
}
