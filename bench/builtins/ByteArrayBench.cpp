// bench/builtins/ByteArrayBench.cpp
//
// Byte arrays beside plain C++: 10^7 typed writes and reads (int and
// double, both byte orders) through ByteArray's natives, beside a
// std::vector written and read with memcpy (and a byte swap for big
// endian); compress and uncompress of 1 and 16 MiB through the natives,
// beside zlib's compress2/uncompress and liblzma's raw LZMA1 coder called
// directly. The counter "ratio" is native time / peer time.
#include <benchmark/benchmark.h>

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "gen/builtin/ByteArray.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ByteArrayCompressor.h"
#include "runtime/builtins/tests/LibraryHost.h"

namespace tvmplus {
namespace {

// Times each ByteArray operation beside a plain C++ or library peer by handing two lambdas to
// vhbench::compareWithPeer, the native one first and the peer second. Inputs are built before that
// call, so only the lambdas' own work is compared. The ByteArray, and most of the peers' buffers,
// live outside the lambdas and carry over from round to round, so each native round first rewinds
// or refills its array. The two compression benchmarks draw their input from one generator, and
// the raw LZMA peer takes the same options for coding and decoding.
ByteArrayObject* newByteArray(library_host::LibraryHost& host)
{
    Atom none[1] = { kNullObjectAtom };
    return static_cast<ByteArrayObject*>(
        atomPointer<ScriptObject>(builtinlib::ByteArray_new(host.toplevel(), 0, none)));
}

// --- Typed reads and writes ------------------------------------------------------------

template <class T> T inOrder(T value, bool little)
{
    if (little)
        return value;
    // Any size other than 4 takes the 8-byte swap, so T must be a 4- or 8-byte unsigned integer. A
    // uint32_t of 1 becomes 0x01000000.
    if constexpr (sizeof(T) == 4)
        return T(__builtin_bswap32(uint32_t(value)));
    else
        return T(__builtin_bswap64(uint64_t(value)));
}

// state.range(0): 0 big endian, 1 little endian.
void BM_TypedWriteRead(benchmark::State& state)
{
    library_host::LibraryHost host;
    const bool little = state.range(0) == 1;
    // Counts ints and doubles together: 10000000 gives 5000000 loop passes, each writing one of
    // each. The reads double that, hence count * 2 operations.
    const long count = vhbench::smokeOr(10000000, 1000);
    ByteArrayObject* ba = newByteArray(host);
    ba->setEndian(host.core()->internStringLatin1(little ? "littleEndian" : "bigEndian"));
    // Kept across rounds, so the vector grows during the first round and later rounds overwrite
    // memory it already holds.
    std::vector<uint8_t> peer;
    vhbench::compareWithPeer(
        state, count * 2,
        [&] {
            ba->setPosition(0);
            for (long i = 0; i < count / 2; ++i) {
                ba->writeInt(int32_t(i));
                ba->writeDouble(double(i));
            }
            ba->setPosition(0);
            double sum = 0;
            for (long i = 0; i < count / 2; ++i)
                sum += ba->readInt() + ba->readDouble();
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            size_t at = 0;
            auto put = [&](auto value) {
                // Grows by doubling, or to the exact need when doubling is too little. From empty,
                // the first int makes the size 4, the first double makes it max(8, 12) = 12, and
                // the next int makes it max(24, 16) = 24.
                if (peer.size() < at + sizeof value)
                    peer.resize(std::max(peer.size() * 2, at + sizeof value));
                std::memcpy(peer.data() + at, &value, sizeof value);
                at += sizeof value;
            };
            for (long i = 0; i < count / 2; ++i) {
                put(inOrder(uint32_t(i), little));
                // The double is swapped as integer bits, since a byte-swapped pattern held in a
                // double could be a NaN and might not survive copying.
                put(inOrder(std::bit_cast<uint64_t>(double(i)), little));
            }
            at = 0;
            double sum = 0;
            for (long i = 0; i < count / 2; ++i) {
                uint32_t n;
                uint64_t d;
                // Each record is 12 bytes, the int at offset 0 and the double at 4. Most doubles
                // or ints therefore fall on unaligned addresses, which memcpy may read and a
                // pointer cast may not.
                std::memcpy(&n, peer.data() + at, 4);
                std::memcpy(&d, peer.data() + at + 4, 8);
                at += 12;
                sum += int32_t(inOrder(n, little)) + std::bit_cast<double>(inOrder(d, little));
            }
            // Using the sum keeps the optimiser from dropping the reads.
            benchmark::DoNotOptimize(sum);
        });
    state.SetLabel(little ? "little endian" : "big endian");
}
BENCHMARK(BM_TypedWriteRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// --- Compression ------------------------------------------------------------------------

// Compressible but not trivial: text-like runs with a counter.
std::vector<uint8_t> sampleBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // A fixed seed makes the bytes the same in every run, so the native and peer sides, and
    // separate runs, compress equal input.
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245 + 12345;
        // Bits 16 to 18 of x pick a letter from 'a' to 'h', and every 64th byte is moved up by 10
        // into 'k' to 'r'. At i = 0, x is 3554416254, x >> 16 is 54236 and 54236 % 8 is 4, so the
        // first byte is 'a' + 14 = 'o'.
        bytes[i] = uint8_t('a' + ((x >> 16) % 8) + (i % 64 == 0 ? 10 : 0));
    }
    return bytes;
}

// The preset fills in every field, so the dictionary size has to be set after it. A raw LZMA
// stream has no header to carry these settings, so the coder and decoder must both start from this
// function.
lzma_options_lzma lzmaOptions()
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 9);
    options.dict_size = 1 << 20;
    return options;
}

std::vector<uint8_t> peerLzmaCompress(const std::vector<uint8_t>& input)
{
    lzma_options_lzma options = lzmaOptions();
    options.ext_flags = 0;
    // The 64-bit uncompressed size is passed as two halves. The high half can stay 0 because the
    // largest input is 16 MiB, or 2^24 bytes.
    options.ext_size_low = uint32_t(input.size());
    options.ext_size_high = 0;
    // The filter chain has no length argument; the LZMA_VLI_UNKNOWN entry ends it.
    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1EXT, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    // Leaves room for input that grows when coded: 4096 bytes get 4096 + 2048 + 4096 = 10240. The
    // encoder advances pos by what it writes, and the resize below trims the rest.
    std::vector<uint8_t> out(input.size() + input.size() / 2 + 4096);
    size_t pos = 0;
    lzma_raw_buffer_encode(filters, nullptr, input.data(), input.size(), out.data(), &pos, out.size());
    out.resize(pos);
    return out;
}

// The caller must size out to the exact uncompressed length beforehand, because that size is given
// to the decoder as the expected length as well as the room available.
void peerLzmaUncompress(const std::vector<uint8_t>& coded, std::vector<uint8_t>& out)
{
    lzma_options_lzma options = lzmaOptions();
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options.ext_size_low = uint32_t(out.size());
    options.ext_size_high = 0;
    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1EXT, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    size_t inPos = 0;
    size_t outPos = 0;
    lzma_raw_buffer_decode(
        filters, nullptr, coded.data(), &inPos, coded.size(), out.data(), &outPos, out.size());
}

// state.range(0): MiB; state.range(1): 0 zlib, 2 lzma.
void BM_Compress(benchmark::State& state)
{
    library_host::LibraryHost host;
    const auto size = size_t(vhbench::smokeOr(state.range(0) << 20, 4096));
    const auto algorithm = CompressionAlgorithm(state.range(1));
    const std::vector<uint8_t> input = sampleBytes(size);
    ByteArrayObject* ba = newByteArray(host);
    // compressBound gives zlib's worst-case output size, so one allocation serves every round.
    std::vector<uint8_t> peerOut(compressBound(uLong(size)));
    vhbench::compareWithPeer(
        state, int64_t(size),
        [&] {
            // Compression replaces the store's contents, so each round must put the plain input
            // back. That copy is part of the native time.
            ba->store().clear();
            ba->setPosition(0);
            ba->store().write(input.data(), uint32_t(size));
            compressByteArray(ba->store(), algorithm);
        },
        [&] {
            if (algorithm == CompressionAlgorithm::Lzma) {
                benchmark::DoNotOptimize(peerLzmaCompress(input).size());
            } else {
                // An in-out value: capacity going in, compressed size coming out. It has to be
                // reset each round, or the next call would see the last result as its capacity.
                uLongf length = uLongf(peerOut.size());
                compress2(peerOut.data(), &length, input.data(), uLong(size), 9);
                benchmark::DoNotOptimize(length);
            }
        });
    state.SetLabel(algorithm == CompressionAlgorithm::Lzma ? "lzma" : "zlib");
}
BENCHMARK(BM_Compress)
    ->Args({ 1, 0 })
    ->Args({ 16, 0 })
    ->Args({ 1, 2 })
    ->Args({ 16, 2 })
    ->Unit(benchmark::kMillisecond);

void BM_Uncompress(benchmark::State& state)
{
    library_host::LibraryHost host;
    const auto size = size_t(vhbench::smokeOr(state.range(0) << 20, 4096));
    const auto algorithm = CompressionAlgorithm(state.range(1));
    const std::vector<uint8_t> input = sampleBytes(size);
    ByteArrayObject* ba = newByteArray(host);
    ba->store().write(input.data(), uint32_t(size));
    compressByteArray(ba->store(), algorithm);
    // Copied out because the timed rounds clear and overwrite the store these bytes come from.
    const std::vector<uint8_t> coded(
        ba->store().readableBuffer(), ba->store().readableBuffer() + ba->getLength());
    // Each side decodes what its own coder produced, so the two need not agree on framing.
    std::vector<uint8_t> peerCoded;
    if (algorithm == CompressionAlgorithm::Lzma) {
        peerCoded = peerLzmaCompress(input);
    } else {
        peerCoded.resize(compressBound(uLong(size)));
        uLongf length = uLongf(peerCoded.size());
        compress2(peerCoded.data(), &length, input.data(), uLong(size), 9);
        // Cuts the worst-case buffer to the bytes written, as its size is later passed to
        // uncompress as the input length.
        peerCoded.resize(length);
    }
    std::vector<uint8_t> peerOut(size);
    vhbench::compareWithPeer(
        state, int64_t(size),
        [&] {
            ba->store().clear();
            ba->setPosition(0);
            ba->store().write(coded.data(), uint32_t(coded.size()));
            uncompressByteArray(ba->store(), algorithm);
        },
        [&] {
            if (algorithm == CompressionAlgorithm::Lzma) {
                peerLzmaUncompress(peerCoded, peerOut);
            } else {
                uLongf length = uLongf(peerOut.size());
                uncompress(peerOut.data(), &length, peerCoded.data(), uLong(peerCoded.size()));
                benchmark::DoNotOptimize(length);
            }
        });
    // The array still holds the last native round's output, so its length must be back at the
    // input size.
    if (ba->getLength() != size)
        state.SkipWithError("the round trip lost bytes");
    state.SetLabel(algorithm == CompressionAlgorithm::Lzma ? "lzma" : "zlib");
}
BENCHMARK(BM_Uncompress)
    ->Args({ 1, 0 })
    ->Args({ 16, 0 })
    ->Args({ 1, 2 })
    ->Args({ 16, 2 })
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tvmplus
