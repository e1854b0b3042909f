// runtime/builtins/bytes/ByteArrayCompressor.cpp
#include "runtime/builtins/bytes/ByteArrayCompressor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <lzma.h>
#include <zlib.h>

#include "gen/errors/ErrorIds.h"
#include "runtime/vm/core/ByteArray.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

namespace {

constexpr uint32_t kLzmaHeaderSize = 13;
constexpr uint32_t kLzmaDictionarySize = 0x100000; // 1 MiB
constexpr uint32_t kLzmaMinDictionary = 4096;
constexpr uint8_t kLzmaPropertiesByte = (2 * 5 + 0) * 9 + 3; // pb 2, lp 0, lc 3: 0x5D
constexpr uInt kInflateChunk = 8192;

// The prior storage of a store while new storage is coded into it: put
// back when the swap goes out of scope unless the new storage was kept.
class StorageSwap {
public:
    explicit StorageSwap(ByteArray& store)
        : m_store(store)
        , m_prior(store.detachStorage())
    {
    }
    ~StorageSwap()
    {
        if (!m_done)
            m_store.restoreStorage(m_prior);
    }
    StorageSwap(const StorageSwap&) = delete;
    StorageSwap& operator=(const StorageSwap&) = delete;

    const uint8_t* bytes() const { return m_prior.array; }
    uint32_t length() const { return m_prior.length; }
    uint32_t capacity() const { return m_prior.capacity; }

    void keepNew()
    {
        m_done = true;
        m_store.dropDetachedStorage(m_prior);
    }
    void putBack()
    {
        m_done = true;
        m_store.restoreStorage(m_prior);
    }

private:
    ByteArray& m_store;
    ByteArray::Storage m_prior;
    bool m_done = false;
};

// A deflate or inflate stream that is ended however its scope is left.
class ZlibStream {
public:
    explicit ZlibStream(bool inflating)
        : m_inflating(inflating)
    {
    }
    ~ZlibStream()
    {
        if (m_live)
            m_inflating ? inflateEnd(&m_stream) : deflateEnd(&m_stream);
    }
    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;

    z_stream& stream() { return m_stream; }
    void setLive() { m_live = true; }

private:
    z_stream m_stream {};
    bool m_inflating;
    bool m_live = false;
};

int windowBits(CompressionAlgorithm algorithm)
{
    return algorithm == CompressionAlgorithm::Zlib ? 15 : -15;
}

[[noreturn]] void throwDecompressError(ByteArray& store)
{
    store.toplevel()->throwIOError(errors::kError2058);
}

[[noreturn]] void throwMemoryError(ByteArray& store)
{
    store.toplevel()->throwMemoryError(errors::kError1000);
}

// Room for a coder to write into the store's buffer directly: capacity at
// least n by the growth rule, and the length over the whole capacity, so
// that setting the final length afterwards only shortens it, and the
// shortening zeroes whatever a coder (or an attempt that ran out of room)
// left past its output: bytes past a byte array's length are always zero.
uint8_t* roomFor(ByteArray& store, uint32_t n)
{
    store.ensureCapacity(n);
    store.setLength(store.getCapacity());
    return store.getBuffer();
}

// --- zlib and deflate ------------------------------------------------------------------

void compressZlib(ByteArray& store, CompressionAlgorithm algorithm)
{
    StorageSwap swap(store);
    ZlibStream coder(false);
    z_stream& z = coder.stream();
    if (deflateInit2(&z, 9, Z_DEFLATED, windowBits(algorithm), 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throwMemoryError(store);
    coder.setLive();
    const uLong bound = deflateBound(&z, swap.length());
    if (bound >= ByteArray::kLengthLimit)
        throwMemoryError(store);
    z.next_out = roomFor(store, uint32_t(bound));
    z.next_in = const_cast<Bytef*>(swap.bytes());
    z.avail_in = swap.length();
    z.avail_out = store.getCapacity();
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throwMemoryError(store);
    const auto produced = uint32_t(z.total_out);
    store.setLength(produced);
    store.setPosition(produced);
    swap.keepNew();
}

void uncompressZlib(ByteArray& store, CompressionAlgorithm algorithm)
{
    StorageSwap swap(store);
    store.ensureCapacity(swap.capacity());
    int status;
    {
        ZlibStream coder(true);
        z_stream& z = coder.stream();
        if (inflateInit2(&z, windowBits(algorithm)) != Z_OK)
            throwMemoryError(store);
        coder.setLive();
        z.next_in = const_cast<Bytef*>(swap.bytes());
        z.avail_in = swap.length();
        uint8_t chunk[kInflateChunk];
        do {
            z.next_out = chunk;
            z.avail_out = kInflateChunk;
            status = inflate(&z, Z_NO_FLUSH);
            // The store grows only here, between the decoder's calls.
            if (const uInt produced = kInflateChunk - z.avail_out)
                store.write(chunk, produced);
        } while (status == Z_OK);
    }
    if (status != Z_STREAM_END) {
        swap.putBack();
        throwDecompressError(store);
    }
    store.setPosition(0);
    swap.keepNew();
}

// --- LZMA ------------------------------------------------------------------------------

void compressLzma(ByteArray& store)
{
    StorageSwap swap(store);
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 9))
        throwMemoryError(store);
    options.dict_size = kLzmaDictionarySize;
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    // The length is in the header: the coded data carries no end marker.
    options.ext_flags = 0;
    options.ext_size_low = swap.length();
    options.ext_size_high = 0;
    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1EXT, &options }, { LZMA_VLI_UNKNOWN, nullptr } };

    const uint32_t step = swap.capacity();
    uint64_t size = step < 14 ? kLzmaHeaderSize : step;
    for (;;) {
        if (size >= ByteArray::kLengthLimit)
            throwMemoryError(store);
        uint8_t* out = roomFor(store, uint32_t(size));
        size_t coded = 0;
        const lzma_ret status = lzma_raw_buffer_encode(filters, nullptr, swap.bytes(), swap.length(),
            out + kLzmaHeaderSize, &coded, store.getCapacity() - kLzmaHeaderSize);
        if (status == LZMA_BUF_ERROR) {
            size += step;
            continue;
        }
        if (status != LZMA_OK)
            throwMemoryError(store); // the swap puts the prior content back whole
        out[0] = kLzmaPropertiesByte;
        const uint32_t dictionary = kLzmaDictionarySize;
        const uint32_t length = swap.length();
        for (int i = 0; i < 4; ++i) {
            out[1 + i] = uint8_t(dictionary >> (8 * i));
            out[5 + i] = uint8_t(length >> (8 * i));
            out[9 + i] = 0;
        }
        const auto total = uint32_t(coded + kLzmaHeaderSize);
        store.setLength(total);
        store.setPosition(total);
        swap.keepNew();
        return;
    }
}

// Decodes exactly expected bytes of coded (after the header) into out;
// false for any decoder error or a different length.
bool decodeLzma(
    const uint8_t* header, const uint8_t* coded, size_t codedSize, uint8_t* out, uint32_t expected)
{
    lzma_filter filter { LZMA_FILTER_LZMA1, nullptr };
    if (lzma_properties_decode(&filter, nullptr, header, 5) != LZMA_OK)
        return false;
    auto* options = static_cast<lzma_options_lzma*>(filter.options);
    // A dictionary larger than the output is never reached: decoding with
    // one of the output's size gives the same bytes without allocating what
    // the header claims.
    options->dict_size = std::min(options->dict_size, std::max(expected, kLzmaMinDictionary));
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options->ext_size_low = expected;
    options->ext_size_high = 0;
    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1EXT, options }, { LZMA_VLI_UNKNOWN, nullptr } };
    uint8_t none = 0;
    size_t inPos = 0;
    size_t outPos = 0;
    const lzma_ret status = lzma_raw_buffer_decode(
        filters, nullptr, coded, &inPos, codedSize, expected ? out : &none, &outPos, expected);
    free(options); // lzma_properties_decode allocated it with malloc
    return status == LZMA_OK && outPos == expected;
}

void uncompressLzma(ByteArray& store)
{
    const uint32_t length = store.getLength();
    if (length < kLzmaHeaderSize)
        return;
    const uint8_t* header = store.readableBuffer();
    if (header[9] | header[10] | header[11] | header[12])
        throwMemoryError(store);
    const uint32_t expected = uint32_t(header[5]) | uint32_t(header[6]) << 8 | uint32_t(header[7]) << 16
        | uint32_t(header[8]) << 24;
    StorageSwap swap(store);
    uint8_t* out = expected ? roomFor(store, expected) : nullptr;
    if (!decodeLzma(swap.bytes(), swap.bytes() + kLzmaHeaderSize, length - kLzmaHeaderSize, out, expected)) {
        swap.putBack();
        throwDecompressError(store);
    }
    store.setLength(expected);
    store.setPosition(0);
    swap.keepNew();
}

} // namespace

CompressionAlgorithm compressionAlgorithm(Toplevel* toplevel, String* name)
{
    if (!name)
        toplevel->throwNullParameterError("algorithm");
    if (name->equalsLatin1("zlib"))
        return CompressionAlgorithm::Zlib;
    if (name->equalsLatin1("deflate"))
        return CompressionAlgorithm::Deflate;
    if (name->equalsLatin1("lzma"))
        return CompressionAlgorithm::Lzma;
    toplevel->throwIOError(errors::kError2058);
}

void compressByteArray(ByteArray& store, CompressionAlgorithm algorithm)
{
    if (store.getLength() == 0)
        return;
    if (algorithm == CompressionAlgorithm::Lzma)
        compressLzma(store);
    else
        compressZlib(store, algorithm);
}

void uncompressByteArray(ByteArray& store, CompressionAlgorithm algorithm)
{
    if (store.getLength() == 0)
        return;
    if (algorithm == CompressionAlgorithm::Lzma)
        uncompressLzma(store);
    else
        uncompressZlib(store, algorithm);
}

} // namespace tvmplus
