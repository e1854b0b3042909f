// media/video/h263/H263EncoderMacroblock.cpp
#include "media/video/h263/H263EncoderMacroblock.h"

#include "media/video/h263/H263CodeTables.h"
#include "media/video/h263/H263DecoderState.h"
#include "media/video/h263/H263Errors.h"
#include "media/video/h263/H263QuantTables.h"
#include "media/video/h263/H263Transform.h"

#include <algorithm>
#include <cstring>

namespace {

// Written in 22 bits: a 17-bit start code of value 1 followed by the five-bit version 1, so 1 * 32
// + 1 = 33.
constexpr int32_t kPictureStartAndVersion = 33;

// A nonzero level and the number of zero levels passed over before it in scan order. The run is at
// most 63.
struct Event {
    uint8_t run;
    int16_t level;
};

// The levels of one block in zigzag order and its events.
struct CodedBlock {
    // Indexed by transform position; collectEvents reads them through kH263Zigzag to get scan
    // order.
    int32_t levels[64] = {};
    // Set for intra blocks only, whose DC is sent as a byte of its own and not as an event.
    int dc = 0;
    Event events[64];
    int eventCount = 0;
};

// Starts at 1 for intra blocks, to leave out the DC, and at 0 for inter blocks. Scanned levels 5,
// 0, 0, -2 and then zeros give the events (0, 5) and (2, -2); trailing zeros give none, as the
// last event ends the block.
void collectEvents(CodedBlock& block, int first)
{
    int run = 0;
    block.eventCount = 0;
    for (int p = first; p < 64; ++p) {
        const int32_t level = block.levels[kH263Zigzag[p]];
        if (level == 0) {
            ++run;
            continue;
        }
        block.events[block.eventCount++] = { uint8_t(run), int16_t(level) };
        run = 0;
    }
}

void writeEvent(H263BitStream* writer, const Event& event, bool last)
{
    const int magnitude = event.level < 0 ? -event.level : event.level;
    // The lookup answers the table index plus one, leaving 0 to mean that the combination has no
    // code of its own. The tables hold magnitudes, so the sign follows as one bit.
    if (const int32_t index = h263TcoefIndexOf(last, event.run, magnitude); index != 0) {
        h263WriteCode(index - 1, h263EncoderCode(H263Table::Tcoef), writer);
        h263WriteBits(writer, event.level < 0, 1);
        return;
    }
    // Escaped events carry a form bit, the last flag, a six-bit run and the level itself, in 7
    // bits from -64 to 63 and otherwise in 11.
    h263WriteCode(kH263TcoefEscape, h263EncoderCode(H263Table::Tcoef), writer);
    const bool shortForm = event.level >= -64 && event.level <= 63;
    h263WriteBits(writer, shortForm ? 0 : 1, 1);
    h263WriteBits(writer, last, 1);
    h263WriteBits(writer, event.run, 6);
    const int bits = shortForm ? 7 : 11;
    // Masking keeps the two's complement bits: -3 in the short form is 125.
    h263WriteBits(writer, uint32_t(event.level) & ((1u << bits) - 1), bits);
}

void writeEvents(H263BitStream* writer, const CodedBlock& block)
{
    // Only the final event has the last flag, which is how the decoder knows where the block ends.
    for (int e = 0; e < block.eventCount; ++e)
        writeEvent(writer, block.events[e], e == block.eventCount - 1);
}

// Works from the quantised levels, not the original coefficients, so the encoder predicts from the
// same samples the decoder has. Zero levels stay zero without going through h263Dequantise.
void reconstruct(const int32_t* levels, int quantiser, int32_t dcCoefficient, bool intra, int16_t* residual)
{
    const int16_t* dequant = h263DequantTable();
    int32_t coefficients[64];
    for (int i = 0; i < 64; ++i)
        coefficients[i] = levels[i] ? h263Dequantise(dequant, quantiser, levels[i]) : 0;
    // The intra DC is not among the levels, so it replaces whatever the loop put in position 0.
    if (intra)
        coefficients[0] = dcCoefficient;
    h263InverseTransform(coefficients, residual, 8);
}

// An intra block of the input at source (stride), reconstructed at
// destination. Answers whether any AC level is nonzero.
bool encodeIntraBlock(const uint8_t* source, int sourceStride, int quantiser, uint8_t* destination,
    int stride, CodedBlock& block)
{
    int32_t samples[64], coefficients[64];
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            samples[r * 8 + c] = source[r * sourceStride + c];
    h263ForwardTransform(samples, coefficients);
    // Rounds to the nearest multiple of 8: 1030 gives 1034 >> 3 = 129, rebuilt later as 1032. The
    // clamp keeps 0 and 255 out; 255 is needed as the code for 128.
    block.dc = std::clamp((coefficients[0] + 4) >> 3, 1, 254);
    const int16_t* quant = h263QuantTable();
    bool coded = false;
    // Position 0 stays empty, because the DC travels separately.
    block.levels[0] = 0;
    for (int i = 1; i < 64; ++i) {
        block.levels[i] = h263Quantise(
            quant, quantiser, std::clamp(coefficients[i], kH263MinCoefficient, kH263MaxCoefficient));
        coded |= block.levels[i] != 0;
    }
    // With the DC alone every sample equals dc, so the block is filled without an inverse
    // transform. No events are collected and the block's pattern bit stays clear.
    if (!coded) {
        for (int r = 0; r < 8; ++r)
            std::memset(destination + r * stride, block.dc, 8);
        return false;
    }
    int16_t out[64];
    reconstruct(block.levels, quantiser, block.dc * 8, true, out);
    // Intra output is the samples themselves, so nothing is added before clipping.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            destination[r * stride + c] = h263Clip(out[r * 8 + c]);
    collectEvents(block, 1);
    return true;
}

// An inter block: the prediction already at destination is replaced by its
// reconstruction. Answers whether any level is nonzero.
bool encodeInterBlock(const uint8_t* source, int sourceStride, int quantiser, uint8_t* destination,
    int stride, CodedBlock& block)
{
    int32_t samples[64], coefficients[64];
    // Destination holds the prediction at this point, so predictInter must have run; the
    // difference has to be taken before the block is overwritten.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            samples[r * 8 + c] = int32_t(source[r * sourceStride + c]) - destination[r * stride + c];
    h263ForwardTransform(samples, coefficients);
    const int16_t* quant = h263QuantTable();
    bool coded = false;
    for (int i = 0; i < 64; ++i) {
        block.levels[i] = h263Quantise(
            quant, quantiser, std::clamp(coefficients[i], kH263MinCoefficient, kH263MaxCoefficient));
        coded |= block.levels[i] != 0;
    }
    // With no levels the prediction is already the right reconstruction and stays in place.
    if (!coded)
        return false;
    int16_t residual[64];
    reconstruct(block.levels, quantiser, 0, false, residual);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            destination[r * stride + c] = h263Clip(destination[r * stride + c] + residual[r * 8 + c]);
    // The DC of an inter block is an ordinary level, so the scan starts at 0.
    collectEvents(block, 0);
    return true;
}

// Source and destination need separate strides: input planes have no border, reconstruction planes
// do.
struct BlockPlace {
    const uint8_t* source;
    int sourceStride;
    uint8_t* destination;
    int stride;
};

// The six blocks of macroblock (x, y): four luma, Cb, Cr.
void placesOf(const H263MacroblockContext& context, int x, int y, BlockPlace places[6])
{
    const H263Geometry& g = context.state->geometry;
    for (int b = 0; b < 4; ++b) {
        // Bit 0 of b picks the column and bit 1 the row, so block 3 lies at (x + 8, y + 8).
        const int bx = x + (b & 1) * 8, by = y + (b >> 1) * 8;
        places[b] = { context.inputY + by * g.paddedWidth + bx, g.paddedWidth,
            context.current->luma[0] + by * g.lumaStride + bx, g.lumaStride };
    }
    // Chroma has half the resolution both ways, so a 16x16 macroblock covers one 8x8 block in each
    // chroma plane.
    const int cx = x / 2, cy = y / 2, cw = g.paddedWidth / 2;
    places[4] = { context.inputU + cy * cw + cx, cw, context.current->u + cy * g.chromaStride + cx,
        g.chromaStride };
    places[5] = { context.inputV + cy * cw + cx, cw, context.current->v + cy * g.chromaStride + cx,
        g.chromaStride };
}

// The pattern has one bit per block, from 32 for the first luma block down to 1 for Cr. Blocks 0
// and 4 coded give 34, which splits into luma 8 and cbpc 2.
int32_t writeHeader(H263MacroblockContext& context, int mode, int pattern)
{
    H263BitStream* writer = context.state->writer;
    const int cbpc = pattern & 3, luma = pattern >> 2;
    if (context.predicted) {
        // A 0 bit announces a coded macroblock; h263EncodeMacroblock writes 1 for a skipped one.
        // Pictures that are not predicted have no such bit.
        h263WriteBits(writer, 0, 1);
        h263WriteCode(4 * mode + cbpc, h263EncoderCode(H263Table::McbpcInter), writer);
    } else {
        h263WriteCode(cbpc + (mode == 4 ? 4 : 0), h263EncoderCode(H263Table::McbpcIntra), writer);
    }
    // Inter macroblocks use the luma pattern inverted: 8 is coded as 7.
    h263WriteCode(mode <= 2 ? 15 - luma : luma, h263EncoderCode(H263Table::Cbpy), writer);
    if (mode == 1 || mode == 4) {
        // Changes -2, -1, 1 and 2 become codes 1, 0, 2 and 3. The middle entry is never written,
        // because a change of 0 is refused first.
        static constexpr int kCodes[5] = { 1, 0, -1, 2, 3 };
        const int change = context.quantiserChange;
        if (change < -2 || change > 2 || change == 0)
            return kH263BadQuantChange;
        h263WriteBits(writer, uint32_t(kCodes[change + 2]), 2);
    }
    return kH263Ok;
}

// Brings a half-sample difference into -32 to 31 by one step of 64: 40 becomes -24 and -40 becomes
// 24. The result stands for the same vector, as the decoder wraps the sum likewise.
int32_t wrapDifference(int32_t d)
{
    if (d < -32)
        d += 64;
    else if (d >= 32)
        d -= 64;
    return d;
}

// All four vectors of this macroblock must already be in blockVectors: with four vectors, later
// blocks are predicted from earlier ones of the same macroblock.
int32_t writeVectors(H263MacroblockContext& context, int index, int count)
{
    H263EncoderState* state = context.state;
    const int columns = state->picture.macroblockColumns;
    const H263Vector* vectors = state->blockVectors + index * 4;
    for (int block = 0; block < count; ++block) {
        const H263Vector prediction
            = h263PredictMotionVector(state->blockVectors, columns, index % columns, index / columns, block);
        for (const int32_t d : { vectors[block].x - prediction.x, vectors[block].y - prediction.y }) {
            const int32_t wrapped = wrapDifference(d);
            // One step cannot bring in a difference below -96 or above 95, so such a vector is
            // refused.
            if (wrapped < -32 || wrapped > 31)
                return kH263BadVector;
            h263WriteCode(wrapped, h263EncoderCode(H263Table::Mvd), state->writer);
        }
    }
    return kH263Ok;
}

// All six blocks are coded before any bit is written, because the header needs the whole pattern.
int32_t encodeIntra(H263MacroblockContext& context, int x, int y, int mode)
{
    BlockPlace places[6];
    placesOf(context, x, y, places);
    CodedBlock blocks[6];
    int pattern = 0;
    for (int b = 0; b < 6; ++b)
        if (encodeIntraBlock(places[b].source, places[b].sourceStride, context.quantiser,
                places[b].destination, places[b].stride, blocks[b]))
            pattern |= 32 >> b;
    if (const int32_t result = writeHeader(context, mode, pattern); result != kH263Ok)
        return result;
    for (int b = 0; b < 6; ++b) {
        // The DC byte is written for each block, coded or not. The value 128 goes out as 255,
        // which the clamp in encodeIntraBlock keeps free.
        h263WriteBits(context.state->writer, blocks[b].dc == 128 ? 255u : uint32_t(blocks[b].dc), 8);
        if (pattern & (32 >> b))
            writeEvents(context.state->writer, blocks[b]);
    }
    return kH263Ok;
}

// Writes the prediction straight into the current reconstruction, where encodeInterBlock subtracts
// it and then adds the residual.
void predictInter(H263MacroblockContext& context, int x, int y, const H263Vector* vectors, bool four)
{
    const H263Geometry& g = context.state->geometry;
    const H263Reconstruction& reference = *context.reference;
    for (int b = 0; b < 4; ++b) {
        const int bx = x + (b & 1) * 8, by = y + (b >> 1) * 8;
        const H263Vector v = four ? vectors[b] : vectors[0];
        // Vectors count half samples. Odd bits pick the interpolated plane and the shift rounds
        // down: (5, -3) reads plane 3 at offset (2, -2), since -1.5 is -2 plus a half.
        const int plane = ((v.y & 1) ? 2 : 0) + ((v.x & 1) ? 1 : 0);
        const uint8_t* from = reference.luma[plane] + (by + (v.y >> 1)) * g.lumaStride + bx + (v.x >> 1);
        uint8_t* to = context.current->luma[0] + by * g.lumaStride + bx;
        for (int r = 0; r < 8; ++r)
            std::memcpy(to + r * g.lumaStride, from + r * g.lumaStride, 8);
    }
    // Four vectors are summed and then reduced to one chroma vector, as each chroma block spans
    // all four luma blocks.
    const H263Vector chroma = four
        ? H263Vector { h263ChromaFromFour(vectors[0].x + vectors[1].x + vectors[2].x + vectors[3].x),
              h263ChromaFromFour(vectors[0].y + vectors[1].y + vectors[2].y + vectors[3].y) }
        : H263Vector { h263ChromaFromOne(vectors[0].x), h263ChromaFromOne(vectors[0].y) };
    const int cx = x / 2, cy = y / 2;
    // Chroma has no prebuilt half-sample planes, so h263PredictBlock works from the vector
    // directly.
    h263PredictBlock(
        reference.u, g.chromaStride, cx, cy, chroma, context.current->u + cy * g.chromaStride + cx);
    h263PredictBlock(
        reference.v, g.chromaStride, cx, cy, chroma, context.current->v + cy * g.chromaStride + cx);
}

} // namespace

void h263WritePictureHeader(H263BitStream* writer, const H263PictureInfo& picture, int32_t quantiser)
{
    h263WriteBits(writer, kPictureStartAndVersion, 22);
    h263WriteBits(writer, uint32_t(picture.temporalReference), 8);
    static constexpr struct {
        int32_t width, height, format;
    } kFormats[] = { { 352, 288, 2 }, { 176, 144, 3 }, { 128, 96, 4 }, { 320, 240, 5 }, { 160, 120, 6 } };
    // Sizes in the table have their own format, which overrides this first choice: 320x240 starts
    // as 1 and ends as 5. Otherwise 200x100 takes format 0 with 8-bit sizes and 640x480 format 1
    // with 16-bit ones.
    int32_t format = picture.width >= 256 || picture.height >= 256 ? 1 : 0;
    for (const auto& fixed : kFormats)
        if (fixed.width == picture.width && fixed.height == picture.height)
            format = fixed.format;
    h263WriteBits(writer, uint32_t(format), 3);
    if (format <= 1) {
        const int bits = format == 1 ? 16 : 8;
        // The real size is sent, not the padded one; the decoder works out the padding itself.
        h263WriteBits(writer, uint32_t(picture.width), bits);
        h263WriteBits(writer, uint32_t(picture.height), bits);
    }
    h263WriteBits(writer, uint32_t(picture.pictureType), 2);
    h263WriteBits(writer, uint32_t(picture.deblocking), 1);
    h263WriteBits(writer, uint32_t(quantiser), 5);
    // A closing 0 says that no extra information follows.
    h263WriteBits(writer, 0, 1);
}

// Also stores the macroblock's vectors for the prediction of later ones, so it has to be called in
// raster order for each macroblock.
int32_t h263EncodeMacroblock(H263MacroblockContext& context, int index, int mode, bool* skipped)
{
    H263EncoderState* state = context.state;
    const int columns = state->picture.macroblockColumns;
    const int x = (index % columns) * 16, y = (index / columns) * 16;
    *skipped = false;
    H263Vector* vectors = state->blockVectors + index * 4;
    if (mode == 3 || mode == 4) {
        // Intra macroblocks count as zero vectors in their neighbours' prediction; without this,
        // values from the previous picture would remain.
        for (int b = 0; b < 4; ++b)
            vectors[b] = { 0, 0 };
        return encodeIntra(context, x, y, mode);
    }
    if (mode < 0 || mode > 2)
        return kH263BadMacroblock;
    const H263MotionRecord& record = state->motion[index];
    // A single vector is repeated in all four places, so prediction can read any block without
    // knowing the mode.
    for (int b = 0; b < 4; ++b)
        vectors[b] = mode == 2 ? record.blocks[b] : record.whole;
    predictInter(context, x, y, vectors, mode == 2);
    BlockPlace places[6];
    placesOf(context, x, y, places);
    CodedBlock blocks[6];
    int pattern = 0;
    for (int b = 0; b < 6; ++b)
        if (encodeInterBlock(places[b].source, places[b].sourceStride, context.quantiser,
                places[b].destination, places[b].stride, blocks[b]))
            pattern |= 32 >> b;
    // Skipping needs no levels and a zero vector, so that the prediction left in the
    // reconstruction is the plain copy the decoder makes. Mode 1 may be skipped too; its quantiser
    // change is then lost and the caller undoes it.
    if (mode != 2 && pattern == 0 && vectors[0].x == 0 && vectors[0].y == 0) {
        h263WriteBits(state->writer, 1, 1);
        *skipped = true;
        return kH263Ok;
    }
    if (const int32_t result = writeHeader(context, mode, pattern); result != kH263Ok)
        return result;
    // The decoder reads header, vectors and events in this order.
    if (const int32_t result = writeVectors(context, index, mode == 2 ? 4 : 1); result != kH263Ok)
        return result;
    for (int b = 0; b < 6; ++b)
        if (pattern & (32 >> b))
            writeEvents(state->writer, blocks[b]);
    return kH263Ok;
}
