// player/movie/fuzz/ContentSniffingFuzz.cpp: content that is no movie
// through the movie object and through the MP3 stream converter, delivered
// in random pieces. The last byte picks the load: 0 a movie load, 1 an
// event-sound load, 2 a streamed-sound load, 3 the converter alone; the
// byte before it seeds the delivery sizes and the loading version. Images
// are sized by a reader of PNG and GIF headers standing in for the codecs.
//
// Every run must end without a fault or hang. The converter's output is
// one well-formed movie: a head, then whole tags, one ShowFrame per
// frame it counted, and an End tag last.
#include "player/movie/ContentMovieBuilder.h"
#include "player/movie/ContentSniffing.h"
#include "player/movie/Mp3StreamConverter.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstdint>
#include <cstdlib>
#include <string>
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

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool headerSize(CorePlayer*, int32_t type, const uint8_t* data, uint32_t length, int32_t* width,
    int32_t* height, std::string*)
{
    if (type == 2 && length >= 24) {
        *width = int32_t(be32(data + 16) & 0x7FFFFFFF);
        *height = int32_t(be32(data + 20) & 0x7FFFFFFF);
        return true;
    }
    if (type == 3 && length >= 10) {
        *width = data[6] | data[7] << 8;
        *height = data[8] | data[9] << 8;
        return true;
    }
    return false;
}

// Walks the converted movie: the 8-byte header, a 9-byte rectangle and
// 4 bytes, then tags that each fit; the count of ShowFrames.
int64_t checkStreamMovie(const std::vector<uint8_t>& movie)
{
    if (movie.size() == 2)
        return 0; // no frame was found: only the End tag
    check(movie.size() >= 21 + 2);
    check(movie[0] == 'V' && movie[1] == 'M' && movie[2] == 'Q');
    size_t at = 21;
    int64_t frames = 0;
    bool ended = false;
    while (at < movie.size()) {
        check(!ended);
        check(at + 2 <= movie.size());
        const uint16_t word = uint16_t(movie[at] | movie[at + 1] << 8);
        at += 2;
        uint64_t length = word & 63;
        if (length == 63) {
            check(at + 4 <= movie.size());
            length = uint32_t(movie[at]) | uint32_t(movie[at + 1]) << 8 | uint32_t(movie[at + 2]) << 16
                | uint32_t(movie[at + 3]) << 24;
            at += 4;
        }
        check(at + length <= movie.size());
        at += size_t(length);
        frames += (word >> 6) == 1;
        ended = (word >> 6) == 0;
    }
    check(ended);
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > (1 << 20))
        return 0;
    const uint8_t mode = data[size - 1] % 4;
    uint32_t seed = data[size - 2] | 1u;
    const size_t inputSize = size - 2;
    const int version = 6 + data[size - 2] % 8;
    auto nextPiece = [&](size_t left) {
        seed = seed * 1103515245u + 12345u;
        return std::min(left, size_t(1 + (seed >> 16) % 7000));
    };

    // The pure tests agree with themselves on the whole input.
    const int64_t start = content::findMp3Start(data, int64_t(inputSize));
    check(start < int64_t(inputSize));
    content::classifyBuffer(data, int64_t(inputSize), version, mode == 1 || mode == 2, mode == 2);

    if (mode == 3) {
        Mp3StreamConverter converter;
        ContentMovieWriter out;
        std::vector<uint8_t> movie;
        for (size_t at = 0; at < inputSize;) {
            const size_t n = nextPiece(inputSize - at);
            converter.convert(data + at, int64_t(n), out, version, 0);
            movie.insert(movie.end(), out.data(), out.data() + out.length());
            at += n;
            check(converter.buffered() < Mp3StreamConverter::kRingSize);
        }
        Mp3StreamConverter::writeEnd(out);
        movie.insert(movie.end(), out.data(), out.data() + out.length());
        check(checkStreamMovie(movie) == converter.frameCount());
        return 0;
    }

    ScriptPlayer::setBufferAllocator(cappedAllocation);
    content::setImageSizeReader(headerSize);
    {
        ScriptPlayer movie(nullptr);
        movie.setVersion(version);
        movie.setLoadFlags(mode == 1 ? ScriptPlayer::kLoadSound & ~ScriptPlayer::kLoadStreamedSound
                : mode == 2          ? ScriptPlayer::kLoadStreamedSound
                                     : 0);
        for (size_t at = 0; at < inputSize;) {
            const size_t n = nextPiece(inputSize - at);
            movie.streamReceived(data + at, int32_t(n), false);
            at += n;
        }
        movie.streamSecurityReady();
        movie.streamComplete(true, version);
        check(movie.closed());
        movie.reset();
        check(movie.declaredLength() == -1 && movie.loadedLength() == 0);
    }
    content::setImageSizeReader(nullptr);
    ScriptPlayer::setBufferAllocator(nullptr);
    return 0;
}
