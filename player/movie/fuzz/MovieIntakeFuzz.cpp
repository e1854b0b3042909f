// player/movie/fuzz/MovieIntakeFuzz.cpp: the movie intake over mutated
// movies, delivered in random pieces. The seeds are the movie writer's
// files as they stand. The last byte picks the container: 0 (and any
// multiple of 3) takes the input as the whole file; 1 and 2 wrap its body
// (what follows the 8-byte header, or all of it without a signature) as a
// "CMQ" or "ZMQ" file, so that mutations reach the header processing and
// frame counting through both decoders. The byte before it seeds the
// delivery sizes. The buffer allocation is capped, as a device's memory
// would refuse a header's claim of gigabytes.
//
// Every run must end without a fault; the loaded length never passes the
// declared length; a wrapped body that decodes to its end reads back as
// the body it was made from.
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/SystemAlloc.h"

#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void* cappedAllocation(size_t size)
{
    return size <= (size_t(64) << 20) ? VHgc::systemAlloc(size, VHgc::kSystemAllocCanFail) : nullptr;
}

void appendLE32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

std::vector<uint8_t> wrap(uint8_t kind, uint8_t version, const uint8_t* body, size_t size)
{
    std::vector<uint8_t> file = { uint8_t(kind == 1 ? 'C' : 'Z'), 'M', 'Q', version };
    appendLE32(file, uint32_t(8 + size));
    if (kind == 1) {
        uLongf length = compressBound(uLong(size));
        std::vector<uint8_t> packed(length);
        if (compress2(packed.data(), &length, body, uLong(size), 1) != Z_OK)
            return {};
        file.insert(file.end(), packed.begin(), packed.begin() + std::ptrdiff_t(length));
        return file;
    }
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 1))
        return {};
    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    uint8_t properties[5];
    if (lzma_properties_encode(&filters[0], properties) != LZMA_OK)
        return {};
    std::vector<uint8_t> packed(size + size / 2 + 1024);
    size_t length = 0;
    if (lzma_raw_buffer_encode(filters, nullptr, body, size, packed.data(), &length, packed.size())
        != LZMA_OK)
        return {};
    appendLE32(file, uint32_t(length));
    file.insert(file.end(), properties, properties + 5);
    file.insert(file.end(), packed.begin(), packed.begin() + std::ptrdiff_t(length));
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > (1 << 20))
        return 0;
    const uint8_t kind = data[size - 1] % 3;
    uint32_t seed = data[size - 2] | 1u;
    const size_t inputSize = size - 2;
    const bool signed8 = inputSize > 8 && data[1] == 'M' && data[2] == 'Q';
    const uint8_t* body = signed8 ? data + 8 : data;
    const size_t bodySize = signed8 ? inputSize - 8 : inputSize;
    // A wrapped file keeps the input's version where "ZMQ" allows it.
    const uint8_t given = signed8 ? data[3] : 10;
    const uint8_t version = kind == 2 && given < 13 ? 13 : given;
    std::vector<uint8_t> file
        = kind == 0 ? std::vector<uint8_t>(data, data + inputSize) : wrap(kind, version, body, bodySize);
    if (file.empty())
        return 0;

    ScriptPlayer::setBufferAllocator(cappedAllocation);
    {
        ScriptPlayer movie(nullptr);
        size_t at = 0;
        while (at < file.size()) {
            seed = seed * 1103515245u + 12345u;
            const size_t n = std::min(file.size() - at, size_t(1 + (seed >> 16) % 300));
            movie.streamReceived(file.data() + at, int32_t(n), false);
            at += n;
            check(movie.loadedLength() <= std::max(movie.declaredLength(), 0));
        }
        movie.streamSecurityReady();
        movie.streamComplete(true, 10);
        check(movie.closed());
        const int32_t frames = movie.framesLoaded();
        check(frames >= -1 && (frames <= 0xFFFF || frames == ScriptPlayer::kAllFramesLoaded));
        const int16_t status = movie.status();
        check(status == 0 || status == -1 || status == -2 || status == -4 || status == -5);
        if (kind != 0 && status == 0 && movie.declaredLength() > 8
            && movie.loadedLength() == movie.declaredLength()) {
            const uint8_t* loaded = movie.reader().buffer()->data();
            check(loaded[0] == 'V');
            check(std::memcmp(loaded + 8, body, bodySize) == 0);
        }
        movie.reset();
        check(movie.declaredLength() == -1 && movie.loadedLength() == 0);
    }
    ScriptPlayer::setBufferAllocator(nullptr);
    return 0;
}
