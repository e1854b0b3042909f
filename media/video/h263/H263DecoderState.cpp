// media/video/h263/H263DecoderState.cpp
//
// Creation of a decoder's state and the picture header.
#include "media/video/h263/H263DecoderState.h"

#include "media/video/h263/H263CodeTables.h"
#include "media/video/h263/H263Errors.h"

#include <cstdlib>
#include <cstring>

namespace {

// Read as 17 bits, so it is sixteen zero bits followed by a one.
constexpr int32_t kPictureStartCode = 1;

struct SourceFormat {
    int32_t width, height;
};
// Source formats 2..6; 0 and 1 carry the size, 7 is invalid.
constexpr SourceFormat kSourceFormats[]
    = { { 352, 288 }, { 176, 144 }, { 128, 96 }, { 320, 240 }, { 160, 120 } };

// A plane with its border, 32-byte aligned, every byte 127.
uint8_t* allocatePlane(int32_t stride, int32_t rows, uint8_t** allocation)
{
    // The stride already includes the side borders, so only the rows above and below are added.
    // The size is rounded up to a multiple of 32 because aligned_alloc expects a multiple of the
    // alignment.
    const size_t bytes = (size_t(stride) * size_t(rows + 2 * kH263DecoderBorder) + 31) & ~size_t(31);
    *allocation = static_cast<uint8_t*>(std::aligned_alloc(32, bytes));
    if (!*allocation)
        return nullptr;
    std::memset(*allocation, 127, bytes);
    // Points at sample (0, 0), so negative offsets within the border are valid. This pointer must
    // not be freed; the start of the memory is kept in *allocation for that.
    return *allocation + kH263DecoderBorder * stride + kH263DecoderBorder;
}

} // namespace

// Makes a complete state or none: *out stays null on any failure, which is always answered as
// kH263NoMemory, even for a refused size.
int32_t h263InitDecoderState(H263DecoderState** out, int32_t width, int32_t height)
{
    *out = nullptr;
    // Must come first, since the 32-bit sizes and strides computed below rely on this limit.
    if (!h263SizeFits(width, height, kH263DecoderBorder))
        return kH263NoMemory;
    // Zeroed so that h263FreeDecoderState can be called on a partly filled state and finds null
    // for what was not allocated.
    auto* state = static_cast<H263DecoderState*>(std::calloc(1, sizeof(H263DecoderState)));
    if (!state)
        return kH263NoMemory;
    if (h263AcquireDecoderTrees() != kH263Ok) {
        // No tree reference is held yet, so the state is freed directly here instead of through
        // h263FreeDecoderState.
        std::free(state);
        return kH263NoMemory;
    }
    // Taken right after the acquisition, so that the free function can tell whether the trees in
    // force are still the ones this state holds.
    state->treeGeneration = h263DecoderTreeGeneration();
    state->width = width;
    state->height = height;
    state->paddedWidth = h263PaddedTo16(width);
    state->paddedHeight = h263PaddedTo16(height);
    // A 130 x 100 picture is padded to 144 x 112, which makes 9 x 7 = 63 macroblocks.
    state->macroblockCount = (state->paddedWidth / 16) * (state->paddedHeight / 16);
    state->lumaStride = state->paddedWidth + 2 * kH263DecoderBorder;
    state->chromaStride = state->paddedWidth / 2 + 2 * kH263DecoderBorder;
    state->stream = h263CreateBitStream();
    const size_t count = size_t(state->macroblockCount);
    state->macroblockTypes = static_cast<int16_t*>(std::calloc(count, sizeof(int16_t)));
    state->macroblockQuantisers = static_cast<int32_t*>(std::calloc(count, sizeof(int32_t)));
    state->vectors = static_cast<H263Vector*>(std::calloc(count * 4, sizeof(H263Vector)));
    state->residual = static_cast<int16_t*>(std::calloc(kH263ResidualSize, sizeof(int16_t)));
    bool ok = state->stream && state->macroblockTypes && state->macroblockQuantisers && state->vectors
        && state->residual;
    // Each of the two picture buffers gets its own three planes. The loop ends at the first
    // failure, and the planes not reached stay null.
    for (int b = 0; b < 2 && ok; ++b) {
        H263Planes& planes = state->buffers[b];
        planes.y = allocatePlane(state->lumaStride, state->paddedHeight, &state->allocations[b][0]);
        planes.u = allocatePlane(state->chromaStride, state->paddedHeight / 2, &state->allocations[b][1]);
        planes.v = allocatePlane(state->chromaStride, state->paddedHeight / 2, &state->allocations[b][2]);
        ok = planes.y && planes.u && planes.v;
    }
    if (!ok) {
        h263FreeDecoderState(state);
        return kH263NoMemory;
    }
    *out = state;
    return kH263Ok;
}

void h263FreeDecoderState(H263DecoderState* state)
{
    if (!state)
        return;
    // A reference already dropped by a forced release (and maybe rebuilt
    // for newer decoders since) is not this decoder's to drop again.
    if (h263DecoderTree(H263Table::Tcoef) && state->treeGeneration == h263DecoderTreeGeneration())
        h263ReleaseTables();
    h263DestroyBitStream(state->stream);
    std::free(state->macroblockTypes);
    std::free(state->macroblockQuantisers);
    std::free(state->vectors);
    std::free(state->residual);
    for (auto& buffer : state->allocations)
        for (uint8_t* allocation : buffer)
            std::free(allocation);
    std::free(state);
}

// Fields are read strictly in stream order, each read moving the position for the next. The header
// may be partly filled on failure, so use it only after kH263Ok.
int32_t h263ReadPictureHeader(H263BitStream* stream, H263PictureHeader* header)
{
    // The length is tested first, so data too short for the start code is refused without a read.
    if (h263BitsLeft(stream) <= 16 || h263ReadBits(stream, 17) != kPictureStartCode)
        return kH263Invalid;
    header->version = int32_t(h263ReadBitsShort(stream, 5));
    if (header->version > 1)
        return kH263Invalid;
    header->temporalReference = int32_t(h263ReadBitsShort(stream, 8));
    const uint32_t format = h263ReadBitsShort(stream, 3);
    if (format == 0) {
        header->width = int32_t(h263ReadBitsShort(stream, 8));
        header->height = int32_t(h263ReadBitsShort(stream, 8));
    } else if (format == 1) {
        header->width = int32_t(h263ReadBits(stream, 16));
        header->height = int32_t(h263ReadBits(stream, 16));
    } else if (format == 7) {
        return kH263Invalid;
    } else {
        // Formats 2..6 map to rows 0..4; format 3, for example, takes row 1 and gives 176 x 144.
        header->width = kSourceFormats[format - 2].width;
        header->height = kSourceFormats[format - 2].height;
    }
    header->pictureType = int32_t(h263ReadBitsShort(stream, 2));
    header->deblocking = int32_t(h263ReadBitsShort(stream, 1));
    header->quantiser = int32_t(h263ReadBitsShort(stream, 5));
    // Each 1 bit announces eight more bits, which are skipped, and a 0 bit ends the list. Testing
    // the error as well stops the loop when a read fails.
    while (stream->error == 0 && h263ReadBitsShort(stream, 1))
        h263ReadBitsShort(stream, 8);
    // One test covers all the reads above, so no field is trusted before this point.
    if (stream->error)
        return h263TakeError(stream);
    // Only formats 0 and 1 can lead here, as the listed sizes are all above zero.
    if (header->width == 0 || header->height == 0)
        return kH263Invalid;
    header->paddedWidth = h263PaddedTo16(header->width);
    header->paddedHeight = h263PaddedTo16(header->height);
    return kH263Ok;
}
