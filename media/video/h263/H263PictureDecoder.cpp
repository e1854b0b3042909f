// media/video/h263/H263PictureDecoder.cpp
//
// One picture: header, then every macroblock in raster order (no groups of
// blocks), then the optional deblocking copy and the buffer swap.
#include "media/video/h263/H263CodeTables.h"
#include "media/video/h263/H263DecoderState.h"
#include "media/video/h263/H263Errors.h"
#include "media/video/h263/H263QuantTables.h"

#include <algorithm>
#include <cstring>

namespace {

// Indexed by the two-bit quantiser change code, so a step is at most 2 either way.
constexpr int kDquant[4] = { -1, -2, 1, 2 };

// Lives for one picture and refers to the caller's header, which must outlive it. The quantiser is
// the running one: a change in one macroblock carries over to those after it.
struct PictureContext {
    H263DecoderState* state;
    H263BitStream* stream;
    const H263PictureHeader& header;
    H263Planes current;
    H263Planes reference;
    int quantiser;
    int columns;
};

// Failures are not returned but recorded in the stream, so callers must test stream->error before
// they rely on the value.
int32_t readCode(H263Table table, H263BitStream* stream)
{
    int32_t value = 0;
    h263ReadCode(h263DecoderTree(table), stream, &value);
    return value;
}

// Clamps rather than fails: 30 with a change of +2 becomes 31.
void applyDquant(PictureContext& picture)
{
    picture.quantiser = std::clamp(picture.quantiser + kDquant[h263ReadBitsShort(picture.stream, 2)], 1, 31);
}

// Pattern bit 8 belongs to the top-left luma block and bit 1 to the bottom-right, so a pattern of
// 10 flags the two left blocks. In cbpc, 2 stands for u and 1 for v. Unflagged blocks are passed
// on as well, because their samples must still be written.
void decodeIntraBlocks(PictureContext& picture, int x, int y, int lumaPattern, int cbpc)
{
    H263DecoderState* state = picture.state;
    const int version = picture.header.version;
    for (int block = 0; block < 4; ++block) {
        uint8_t* destination
            = picture.current.y + (y + (block >> 1) * 8) * state->lumaStride + x + (block & 1) * 8;
        h263DecodeIntraBlock(lumaPattern & (8 >> block), picture.stream, version, picture.quantiser,
            destination, state->lumaStride);
    }
    const int chroma = (y / 2) * state->chromaStride + x / 2;
    h263DecodeIntraBlock(cbpc & 2, picture.stream, version, picture.quantiser, picture.current.u + chroma,
        state->chromaStride);
    h263DecodeIntraBlock(cbpc & 1, picture.stream, version, picture.quantiser, picture.current.v + chroma,
        state->chromaStride);
}

void decodeIntraMacroblock(PictureContext& picture, int index)
{
    H263BitStream* stream = picture.stream;
    int32_t mcbpc = kH263McbpcIntraStuffing;
    // Discards stuffing codes; the error test ends the loop when the stream fails.
    while (mcbpc == kH263McbpcIntraStuffing && stream->error == 0)
        mcbpc = readCode(H263Table::McbpcIntra, stream);
    const int32_t cbpy = readCode(H263Table::Cbpy, stream);
    if (mcbpc & 4)
        applyDquant(picture);
    // An out-of-range header quantiser is pulled into 1..31 here, whereas the inter path rejects
    // it with kH263BadMacroblock.
    picture.quantiser = std::clamp(picture.quantiser, 1, 31);
    // One check covers the reads above, before any sample or per-macroblock record is written.
    if (stream->error)
        return;
    picture.state->macroblockTypes[index] = (mcbpc & 4) ? kH263IntraQuant : kH263Intra;
    const int x = (index % picture.columns) * 16, y = (index / picture.columns) * 16;
    decodeIntraBlocks(picture, x, y, cbpy, mcbpc & 3);
    picture.state->macroblockQuantisers[index] = picture.quantiser;
}

// Vector components are in half samples and kept in -32..31 by wrapping modulo 64: a prediction of
// 30 plus a difference of 5 is 35 and becomes -29. A single fold is enough for sums in -96..95.
int32_t wrapVector(int32_t v)
{
    if (v >= 32)
        return v - 64;
    if (v < -32)
        return v + 64;
    return v;
}

void decodeMotionVectors(PictureContext& picture, int index, int type)
{
    H263Vector* vectors = picture.state->vectors + index * 4;
    const int column = index % picture.columns, row = index / picture.columns;
    const int count = type == kH263Inter4V ? 4 : 1;
    // Each vector is stored before the next is predicted, since later blocks of the macroblock
    // take earlier ones as candidates.
    for (int block = 0; block < count; ++block) {
        const H263Vector prediction
            = h263PredictMotionVector(picture.state->vectors, picture.columns, column, row, block);
        const int32_t dx = readCode(H263Table::Mvd, picture.stream);
        const int32_t dy = readCode(H263Table::Mvd, picture.stream);
        vectors[block] = { wrapVector(prediction.x + dx), wrapVector(prediction.y + dy) };
    }
    // Neighbouring macroblocks predict from blocks 1, 2 and 3 of this one, so a single vector has
    // to fill all four places.
    for (int block = count; block < 4; ++block)
        vectors[block] = vectors[0];
}

// 0, or 44 for a running quantiser that never became valid.
int32_t decodeInterMacroblock(PictureContext& picture, int index)
{
    H263DecoderState* state = picture.state;
    H263BitStream* stream = picture.stream;
    const int x = (index % picture.columns) * 16, y = (index / picture.columns) * 16;
    int32_t mcbpc = kH263McbpcInterStuffing;
    // The not-coded bit is read again after each stuffing code, so both reads belong inside the
    // loop.
    while (mcbpc == kH263McbpcInterStuffing) {
        const bool notCoded = h263ReadBitsShort(stream, 1);
        if (stream->error)
            return 0;
        // A skipped macroblock copies the reference at the same position. Its vectors stay at the
        // zeros set at the start of the picture, which its neighbours then use for prediction.
        if (notCoded) {
            h263CopyMacroblock(
                picture.reference, x, y, picture.current, state->lumaStride, state->chromaStride);
            state->macroblockTypes[index] = kH263Inter;
            return 0;
        }
        mcbpc = readCode(H263Table::McbpcInter, stream);
        if (stream->error)
            return 0;
    }
    // One code carries both values: 13 means type 3 with cbpc 1.
    const int type = mcbpc / 4, cbpc = mcbpc % 4;
    const int32_t cbpy = readCode(H263Table::Cbpy, stream);
    // The luma pattern is stored inverted for the inter types: a cbpy of 12 means pattern 3, the
    // two lower blocks.
    const int lumaPattern = type <= kH263Inter4V ? 15 - cbpy : cbpy;
    if (type == kH263InterQuant || type == kH263IntraQuant)
        applyDquant(picture);
    if (stream->error)
        return 0;
    // A quantiser change has already clamped the value, so this catches a bad header quantiser
    // that no macroblock has changed so far.
    if (picture.quantiser < 1 || picture.quantiser > 31)
        return kH263BadMacroblock;
    state->macroblockTypes[index] = int16_t(type);
    if (type >= kH263Intra) {
        decodeIntraBlocks(picture, x, y, lumaPattern, cbpc);
    } else {
        decodeMotionVectors(picture, index, type);
        const int version = picture.header.version;
        // The luma residual is 16 samples wide, which puts the four blocks at offsets 0, 8, 128
        // and 136.
        for (int block = 0; block < 4; ++block)
            h263DecodeInterBlock(lumaPattern & (8 >> block), stream, version, picture.quantiser,
                state->residual + (block >> 1) * 128 + (block & 1) * 8, 16);
        h263DecodeInterBlock(
            cbpc & 2, stream, version, picture.quantiser, state->residual + kH263ResidualCb, 8);
        h263DecodeInterBlock(
            cbpc & 1, stream, version, picture.quantiser, state->residual + kH263ResidualCr, 8);
        // Stops before prediction, so a residual cut short by a read error does not reach the
        // picture.
        if (stream->error)
            return 0;
        // The last argument packs both patterns, chroma above luma: cbpc 2 with luma pattern 5
        // gives 37.
        h263PredictMacroblock(type, x, y, state->vectors + index * 4, picture.reference, picture.current,
            state->residual, state->lumaStride, state->chromaStride, (cbpc << 4) | lumaPattern);
    }
    state->macroblockQuantisers[index] = picture.quantiser;
    return 0;
}

// Vectors may point outside the picture, so the reference needs its borders before the first inter
// macroblock is predicted.
void extendReference(const H263DecoderState* state, const H263Planes& reference)
{
    h263ExtendBorders(reference.y, state->paddedWidth, state->paddedHeight, state->lumaStride);
    h263ExtendBorders(reference.u, state->paddedWidth / 2, state->paddedHeight / 2, state->chromaStride);
    h263ExtendBorders(reference.v, state->paddedWidth / 2, state->paddedHeight / 2, state->chromaStride);
}

} // namespace

// The output and the buffer roles change only on success. After an error the reference is still in
// place, and the next picture overwrites the half-written buffer.
int32_t h263DecodePicture(H263DecoderState* state, const uint8_t* data, int32_t length, H263Planes* output)
{
    if (!state)
        return kH263NoState;
    if (!h263DequantTable() || !h263DecoderTree(H263Table::Tcoef))
        return kH263Invalid;
    if (!data || length <= 0)
        return kH263Invalid;
    H263BitStream* stream = state->stream;
    // The reader never writes through the buffer it is given.
    h263AttachBitStream(stream, const_cast<uint8_t*>(data), length, uint32_t(length) * 8, 0);
    // An error left from an earlier picture would otherwise end this one at its first check.
    stream->error = 0;
    H263PictureHeader header;
    if (const int32_t result = h263ReadPictureHeader(stream, &header); result != kH263Ok)
        return result;
    if (header.width != state->width || header.height != state->height)
        return kH263SizeMismatch;
    // Not defined by the format: nothing is read and nothing changes.
    if (header.pictureType == 3)
        return kH263Invalid;

    const int other = state->currentBuffer ^ 1;
    PictureContext picture { state, stream, header, state->buffers[state->currentBuffer],
        state->buffers[other], header.quantiser, state->paddedWidth / 16 };
    const bool predicted = header.pictureType != 0;
    if (predicted) {
        extendReference(state, picture.reference);
        // Skipped and intra macroblocks write no vectors, so the prediction of their neighbours
        // relies on these zeros.
        std::memset(state->vectors, 0, sizeof(H263Vector) * 4 * size_t(state->macroblockCount));
    }
    // Intra macroblocks report failure through the stream alone, which is why the loop condition
    // tests it.
    for (int index = 0; index < state->macroblockCount && stream->error == 0; ++index) {
        if (!predicted) {
            decodeIntraMacroblock(picture, index);
        } else if (const int32_t result = decodeInterMacroblock(picture, index); result != kH263Ok) {
            // Clears whatever the stream recorded, as the macroblock's own result is the one
            // returned.
            h263TakeError(stream);
            return result;
        }
    }
    if (const int32_t error = h263TakeError(stream); error != kH263Ok)
        return error;

    // Mode 2 forces deblocking, mode 0 follows the header and other values turn it off.
    const bool deblock = state->deblockingMode == 2 || (state->deblockingMode == 0 && header.deblocking);
    H263Planes shown = picture.current;
    if (deblock) {
        // The filtered copy goes into the old reference, which is no longer needed, so the
        // unfiltered picture remains the next reference. A picture of type 2 is not a reference
        // itself and must leave the old one intact, so it is filtered in place.
        shown = header.pictureType == 2 ? picture.current : picture.reference;
        h263DeblockPicture(state, picture.current, shown);
    }
    // After the swap the next picture is written over the old reference and predicts from this
    // one. Type 2 skips the swap, so the following picture overwrites it.
    if (header.pictureType != 2)
        state->currentBuffer = other;
    *output = shown;
    return kH263Ok;
}
