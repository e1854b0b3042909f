// bench/movie/MovieIntakeBench.cpp: taking in a compressed movie of 20 MB
// in 64 KB deliveries, beside the decoder library doing the same decoding
// alone: zlib inflating into one preallocated buffer ("CMQ"), liblzma's raw
// LZMA1 decoder ("ZMQ"). The ratio is intake time / library time: what the
// header work, frame counting and delivery handling add to decoding.
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "player/movie/ScriptPlayer.h"
#include "tools/movie/Container.h"
#include "tools/movie/Tags.h"

#include <benchmark/benchmark.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Each benchmark has movieFile build one compressed movie, reads its declared length to size an
// output buffer, and passes two lambdas to compareWithPeer: takeIn, which feeds a fresh
// ScriptPlayer in slices of this size, and the library's own decoding of the same bytes. Both
// sides abort the process when decoding reports failure, so a broken run can't pass as a fast one.
// Throughput is given in uncompressed bytes.
constexpr size_t kDelivery = 64 * 1024;

// Frames of binary data that compresses about as well as real content:
// runs of text-like bytes with some noise.
const std::vector<uint8_t>& movieFile(qmvwriter::Compression kind)
{
    // One cached file per compression kind, indexed by the enum's value, which must stay below 3.
    // The returned reference stays valid because the array is static and a filled entry is not
    // built again.
    static std::vector<uint8_t> files[3];
    std::vector<uint8_t>& file = files[int(kind)];
    if (!file.empty())
        return file;
    const long total = vhbench::smokeOr(20L << 20, 256L << 10);
    qmvwriter::TagStream tags;
    qmvwriter::appendFileAttributes(tags, 0x08);
    uint32_t noise = 12345;
    std::vector<uint8_t> chunk(64 * 1024);
    for (long made = 0, id = 1; made < total; made += long(chunk.size()), ++id) {
        for (size_t i = 0; i < chunk.size(); ++i) {
            noise = noise * 1103515245u + 12345u;
            // About one byte in 16 is noise, when the top four bits are zero. The others cycle
            // through the 17 letters, and adding id shifts the cycle by one from tag to tag.
            chunk[i]
                = (noise >> 28) == 0 ? uint8_t(noise >> 16) : uint8_t("abcdefgh ijklmnop"[(i + id) % 17]);
        }
        qmvwriter::appendDefineBinaryData(tags, uint16_t(id), chunk);
        tags.showFrame();
    }
    tags.end();
    qmvwriter::MovieHeader header;
    header.compression = kind;
    header.version = 13;
    header.frame = { 0, 11000, 0, 8000 };
    header.frameCount = tags.frameCount();
    file = qmvwriter::writeMovie(header, tags.bytes());
    return file;
}

// Reads bytes 4 to 7, lowest first: 00 00 40 01 gives 0x01400000, or 20971520. The length counts
// the 8 header bytes too, so decoders fill length - 8. The file must hold at least 8 bytes.
int32_t declaredLength(const std::vector<uint8_t>& file)
{
    return int32_t(
        uint32_t(file[4]) | uint32_t(file[5]) << 8 | uint32_t(file[6]) << 16 | uint32_t(file[7]) << 24);
}

void takeIn(const std::vector<uint8_t>& file)
{
    ScriptPlayer movie(nullptr);
    // The last slice is shorter: 150000 bytes go in as 65536, 65536 and 18928.
    for (size_t at = 0; at < file.size(); at += kDelivery)
        movie.streamData(file.data() + at, int32_t(std::min(kDelivery, file.size() - at)));
    if (movie.status() != 0 || movie.loadedLength() != movie.declaredLength())
        std::abort();
    benchmark::DoNotOptimize(movie.framesLoaded());
}

void BM_IntakeZlibBesideInflate(benchmark::State& state)
{
    const std::vector<uint8_t>& file = movieFile(qmvwriter::Compression::Zlib);
    const int32_t length = declaredLength(file);
    std::vector<uint8_t> out(static_cast<size_t>(length));
    vhbench::compareWithPeer(
        state, 1, [&] { takeIn(file); },
        [&] {
            z_stream z {};
            inflateInit2(&z, 15);
            z.next_out = out.data() + 8;
            z.avail_out = uInt(length - 8);
            int status = Z_OK;
            // The zlib data begins after the 8 plain header bytes. The loop also stops at the
            // stream's end or at an error.
            for (size_t at = 8; at < file.size() && status == Z_OK; at += kDelivery) {
                z.next_in = const_cast<Bytef*>(file.data() + at);
                z.avail_in = uInt(std::min(kDelivery, file.size() - at));
                status = inflate(&z, Z_NO_FLUSH);
            }
            inflateEnd(&z);
            // Input that runs out early leaves Z_OK here, so it aborts as well.
            if (status != Z_STREAM_END)
                std::abort();
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}
BENCHMARK(BM_IntakeZlibBesideInflate)->Unit(benchmark::kMillisecond);

void BM_IntakeLzmaBesideRawDecoder(benchmark::State& state)
{
    const std::vector<uint8_t>& file = movieFile(qmvwriter::Compression::Lzma);
    const int32_t length = declaredLength(file);
    std::vector<uint8_t> out(static_cast<size_t>(length));
    vhbench::compareWithPeer(
        state, 1, [&] { takeIn(file); },
        [&] {
            lzma_filter filter { LZMA_FILTER_LZMA1, nullptr };
            // The 5 property bytes sit at offset 12 and the raw data follows at 17. This call
            // allocates filter.options with malloc, which is why it is released with std::free
            // below.
            if (lzma_properties_decode(&filter, nullptr, file.data() + 12, 5) != LZMA_OK)
                std::abort();
            const lzma_filter filters[] = { filter, { LZMA_VLI_UNKNOWN, nullptr } };
            size_t inAt = 0;
            size_t outAt = 8;
            const lzma_ret status = lzma_raw_buffer_decode(
                filters, nullptr, file.data() + 17, &inAt, file.size() - 17, out.data(), &outAt, out.size());
            std::free(filter.options);
            if (status != LZMA_OK && status != LZMA_STREAM_END)
                std::abort();
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}
BENCHMARK(BM_IntakeLzmaBesideRawDecoder)->Unit(benchmark::kMillisecond);

} // namespace
