// tools/movie/Container.cpp
#include "tools/movie/Container.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <string>

namespace qmvwriter {

namespace {

// The raw LZMA1 encoder writes the end marker, since the stream states no
// uncompressed size. The dictionary is the body's size rounded up to a power
// of two (4 KiB at least), so that a reader allocates no more than it needs.
std::vector<uint8_t> lzmaBody(std::span<const uint8_t> body)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 9))
        throw EncodeError("liblzma has no preset 9");
    uint64_t dictionary = 4096;
    while (dictionary < body.size() && dictionary < (uint64_t(1) << 30))
        dictionary <<= 1;
    options.dict_size = uint32_t(dictionary);
    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1, &options }, { LZMA_VLI_UNKNOWN, nullptr } };

    uint8_t properties[5];
    if (lzma_properties_encode(&filters[0], properties) != LZMA_OK)
        throw EncodeError("liblzma could not encode its properties");
    std::vector<uint8_t> coded(body.size() + body.size() / 2 + 1024);
    size_t codedSize = 0;
    if (lzma_raw_buffer_encode(
            filters, nullptr, body.data(), body.size(), coded.data(), &codedSize, coded.size())
        != LZMA_OK)
        throw EncodeError("liblzma could not compress the movie");
    if (codedSize > UINT32_MAX)
        throw EncodeError("the compressed movie passes 32 bits");
    BitWriter out;
    out.u32(codedSize);
    out.bytes(std::span<const uint8_t>(properties, 5));
    out.bytes(std::span<const uint8_t>(coded.data(), codedSize));
    return out.take();
}

} // namespace

std::vector<uint8_t> deflateBytes(std::span<const uint8_t> bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), 9) != Z_OK)
        throw EncodeError("zlib could not compress " + std::to_string(bytes.size()) + " bytes");
    out.resize(size);
    return out;
}

std::vector<uint8_t> writeMovie(const MovieHeader& header, std::span<const uint8_t> tags)
{
    if (header.version < 1 || header.version > 255)
        throw EncodeError("the version byte holds 1 to 255, not " + std::to_string(header.version));
    if (header.compression == Compression::Lzma && header.version < kFirstLzmaVersion)
        throw EncodeError("a \"ZMQ\" movie needs version " + std::to_string(kFirstLzmaVersion) + " or more");
    if (header.frameCount > 0xFFFF)
        throw EncodeError("a movie holds at most 65535 frames");
    BitWriter body;
    writeRect(body, header.frame);
    body.u16(header.rate);
    body.u16(header.frameCount);
    body.bytes(tags);
    // The reader takes the length as a signed 32-bit number.
    const uint64_t length = 8 + uint64_t(body.size());
    if (length > uint64_t(INT32_MAX))
        throw EncodeError("the movie passes the 32-bit length");

    static constexpr const char* kSignatures[] = { "VMQ", "CMQ", "ZMQ" };
    BitWriter out;
    out.bytes(kSignatures[int(header.compression)]);
    out.u8(header.version);
    out.u32(length);
    switch (header.compression) {
    case Compression::None:
        out.bytes(body.data());
        break;
    case Compression::Zlib:
        out.bytes(deflateBytes(body.data()));
        break;
    case Compression::Lzma:
        out.bytes(lzmaBody(body.data()));
        break;
    }
    return out.take();
}

} // namespace qmvwriter
