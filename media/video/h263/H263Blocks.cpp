// media/video/h263/H263Blocks.cpp
#include "media/video/h263/H263Blocks.h"

#include "media/video/h263/H263CodeTables.h"
#include "media/video/h263/H263Errors.h"
#include "media/video/h263/H263QuantTables.h"
#include "media/video/h263/H263Transform.h"

#include <cstring>

namespace {

// Turns coded blocks into pixels or residuals and builds motion-compensated macroblocks from a
// reference picture. Coefficient events are looked up in a code tree, dequantised into their
// zigzag places and inverse transformed; intra blocks then go straight to the picture, while inter
// blocks leave a residual that h263PredictMacroblock adds to its prediction. Read failures are
// left in the stream's error field, which the block decoders do not return, so callers must look
// there. Prediction does not check that a vector stays inside the picture; it relies on the
// borders that h263ExtendBorders fills around a reference plane.
int32_t signExtend(uint32_t bits, int n)
{
    return int32_t(bits << (32 - n)) >> (32 - n);
}

// One TCOEF event through the given tree (see h263ReadCoefficient).
inline bool readCoefficient(
    const VlcEntry* tree, H263BitStream* stream, int version, int* last, int* run, int* level)
{
    // One peek serves the code and its sign bit.
    const uint32_t bits = h263PeekBits32(stream);
    // The top 8 bits pick an entry, and a longer code continues in a second table picked by the
    // next 8. A code thus has at most 16 bits, and its sign still lies inside the 32 bits peeked.
    const VlcEntry* entry = &tree[bits >> 24];
    if (entry->next)
        entry = &entry->next[(bits >> 16) & 0xFFu];
    // Length 0 marks a bit pattern that is no code.
    if (entry->length == 0) {
        stream->error = kH263Invalid;
        return false;
    }
    // The peek fills up with zeros past the end, so a match may rest on bits that do not exist;
    // the code's length is therefore checked against what is left.
    const uint32_t left = h263BitsLeft(stream);
    if (uint32_t(entry->length) > left) {
        stream->error = kH263Truncated;
        return false;
    }
    const int32_t index = entry->value;
    if (index != kH263TcoefEscape) {
        if (uint32_t(entry->length) + 1 > left) {
            stream->position += uint32_t(entry->length);
            stream->error = kH263Truncated;
            return false;
        }
        const H263RunLevel& event = h263RunLevel(index);
        // The sign bit follows the code directly: after a 3-bit code it is bit 28 of the peeked
        // word.
        const bool negative = (bits >> (31 - entry->length)) & 1u;
        stream->position += uint32_t(entry->length) + 1;
        *last = event.last;
        *run = event.run;
        *level = negative ? -int(event.level) : int(event.level);
        return true;
    }
    stream->position += uint32_t(entry->length);
    // An escape spells the event out: 1 bit of last, 6 of run, then a signed level of 8 bits. In
    // version 1 a leading bit chooses 11 or 7 bits for the level instead.
    int levelBits = 8;
    if (version == 1)
        levelBits = h263ReadBitsShort(stream, 1) ? 11 : 7;
    *last = int(h263ReadBitsShort(stream, 1));
    *run = int(h263ReadBitsShort(stream, 6));
    *level = signExtend(h263ReadBits(stream, levelBits), levelBits);
    // Short reads answer 0 and set the error, so one test at the end covers all of them. An error
    // already pending also makes this false.
    return stream->error == 0;
}

// Reads events into the zigzag positions from `position` on; a run past the
// block's end leaves the block unwritten (false).
bool readEvents(H263BitStream* stream, int version, int quantiser, int position, int32_t* coefficients)
{
    const int16_t* dequant = h263DequantTable();
    const VlcEntry* tree = h263DecoderTree(H263Table::Tcoef);
    for (;;) {
        int last = 1, run = 0, level = 0;
        const bool read = readCoefficient(tree, stream, version, &last, &run, &level);
        // A bad or cut-off event ends the block but still answers true, so the coefficients read
        // so far are transformed and used; the error stays in the stream.
        if (!read)
            return true;
        // The run counts the zero coefficients skipped before this one: from position 1 a run of 2
        // stores at 3, and the next event starts from 4.
        position += run;
        if (position > 63)
            return false;
        // A level outside the range becomes zero but still takes up its position, so later
        // coefficients keep their places.
        if (level < kH263MinLevel || level > kH263MaxLevel)
            level = 0;
        coefficients[kH263Zigzag[position]] = h263Dequantise(dequant, quantiser, level);
        ++position;
        if (last)
            return true;
    }
}

// Rounds a remainder in sixteenths of a chroma pixel to half pixels: 0 to 2 give none, 3 to 13
// give one half, 14 and 15 give a whole pixel.
const uint8_t kChromaFourRounding[16] = { 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2 };

// One 8 x 8 prediction, the residual (or none) added, clipped.
// One 8 x 8 prediction by a fixed interpolation, the residual (or none)
// added and clipped.
template <bool kResidual, bool kHalfX, bool kHalfY>
void predictAs(const uint8_t* a, int stride, const int16_t* residual, int residualRow, uint8_t* destination)
{
    // The template flags fix the interpolation at compile time, so the inner loop does not test
    // the vector. Half steps read a ninth column, a ninth row or both, which must exist in the
    // reference.
    for (int r = 0; r < 8; ++r, a += stride, destination += stride) {
        for (int c = 0; c < 8; ++c) {
            int p;
            if constexpr (kHalfX && kHalfY)
                p = (a[c] + a[c + 1] + a[c + stride] + a[c + stride + 1] + 2) >> 2;
            else if constexpr (kHalfX)
                p = (a[c] + a[c + 1] + 1) >> 1;
            else if constexpr (kHalfY)
                p = (a[c] + a[c + stride] + 1) >> 1;
            else
                p = a[c];
            if constexpr (kResidual)
                destination[c] = h263Clip(p + residual[r * residualRow + c]);
            else
                destination[c] = uint8_t(p);
        }
    }
}

template <bool kResidual>
void predict(const uint8_t* reference, int stride, int x, int y, H263Vector v, const int16_t* residual,
    int residualRow, uint8_t* destination)
{
    // Vectors are in half pixels. The shift rounds down and the low bit adds the half back, which
    // also holds for negative values: -3 gives -2 whole pixels plus one half, that is -1.5.
    const uint8_t* a = reference + (y + (v.y >> 1)) * stride + x + (v.x >> 1);
    // Bit 0 of the selector is the horizontal half, bit 1 the vertical one; the default case is 3,
    // both.
    switch ((v.x & 1) | (v.y & 1) << 1) {
    case 0:
        return predictAs<kResidual, false, false>(a, stride, residual, residualRow, destination);
    case 1:
        return predictAs<kResidual, true, false>(a, stride, residual, residualRow, destination);
    case 2:
        return predictAs<kResidual, false, true>(a, stride, residual, residualRow, destination);
    default:
        return predictAs<kResidual, true, true>(a, stride, residual, residualRow, destination);
    }
}

} // namespace

bool h263ReadCoefficient(H263BitStream* stream, int version, int* last, int* run, int* level)
{
    return readCoefficient(h263DecoderTree(H263Table::Tcoef), stream, version, last, run, level);
}

void h263DecodeIntraBlock(
    bool coded, H263BitStream* stream, int version, int quantiser, uint8_t* destination, int stride)
{
    // The DC byte is in the stream even when the block has no other coefficients, so it is read
    // before `coded` is tested. The value 255 stands for 128.
    int dc = int(h263ReadBitsShort(stream, 8));
    if (dc == 255)
        dc = 128;
    if (!coded) {
        for (int r = 0; r < 8; ++r)
            std::memset(destination + r * stride, dc, 8);
        return;
    }
    int32_t coefficients[64] = {};
    // The DC is stored at eight times the pixel level, and events start at position 1 because
    // position 0 is already taken.
    coefficients[0] = dc * 8;
    // When a run leaves the block, the destination keeps the pixels it had.
    if (!readEvents(stream, version, quantiser, 1, coefficients))
        return;
    int16_t samples[64];
    h263InverseTransform(coefficients, samples, 8);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            destination[r * stride + c] = h263Clip(samples[r * 8 + c]);
}

// The residual is written only for a coded block whose runs stay inside it; otherwise the old
// contents remain. For an uncoded block that does no harm if its flag is also clear, since
// h263PredictMacroblock then skips the residual.
void h263DecodeInterBlock(
    bool coded, H263BitStream* stream, int version, int quantiser, int16_t* residual, int rowLength)
{
    if (!coded)
        return;
    int32_t coefficients[64] = {};
    if (readEvents(stream, version, quantiser, 0, coefficients))
        h263InverseTransform(coefficients, residual, rowLength);
}

// Chroma has half the resolution, so a luma vector in half pixels is halved, and any quarter
// position goes to the half pixel: 1, 2 and 3 give 1, 4 gives 2, 5 gives 3. Working on the
// magnitude keeps both signs symmetric.
int32_t h263ChromaFromOne(int32_t v)
{
    if (v == 0)
        return 0;
    const int32_t magnitude = v < 0 ? -v : v;
    const int32_t half = (magnitude / 2) | (magnitude % 4 != 0 ? 1 : 0);
    return v < 0 ? -half : half;
}

// The sum of four half-pixel luma vectors counts sixteenths of a chroma pixel. A sum of 21 is one
// whole pixel and 5 sixteenths: 2 x 1 + 1 = 3 half pixels.
int32_t h263ChromaFromFour(int32_t sum)
{
    const int32_t magnitude = sum < 0 ? -sum : sum;
    const int32_t value = 2 * (magnitude / 16) + kChromaFourRounding[magnitude % 16];
    return sum < 0 ? -value : value;
}

void h263PredictBlock(const uint8_t* reference, int stride, int x, int y, H263Vector v, uint8_t* destination)
{
    predict<false>(reference, stride, x, y, v, nullptr, 0, destination);
}

void h263PredictAddBlock(const uint8_t* reference, int stride, int x, int y, H263Vector v,
    const int16_t* residual, int residualRow, uint8_t* destination)
{
    predict<true>(reference, stride, x, y, v, residual, residualRow, destination);
}

// The position is in luma pixels. Types 0 and 1 use vectors[0] for all blocks; type 2 needs four
// vectors, one for each luma block. Another type answers 44 before anything is written.
int32_t h263PredictMacroblock(int type, int x, int y, const H263Vector* vectors, const H263Planes& reference,
    const H263Planes& current, const int16_t* residual, int lumaStride, int chromaStride, int codedFlags)
{
    if (type < 0 || type > 2)
        return 44;
    H263Vector chroma;
    if (type == 2) {
        chroma = { h263ChromaFromFour(vectors[0].x + vectors[1].x + vectors[2].x + vectors[3].x),
            h263ChromaFromFour(vectors[0].y + vectors[1].y + vectors[2].y + vectors[3].y) };
    } else {
        chroma = { h263ChromaFromOne(vectors[0].x), h263ChromaFromOne(vectors[0].y) };
    }
    for (int block = 0; block < 4; ++block) {
        const int bx = x + (block & 1) * 8, by = y + (block >> 1) * 8;
        const H263Vector v = type == 2 ? vectors[block] : vectors[0];
        uint8_t* destination = current.y + by * lumaStride + bx;
        // Luma blocks 0 to 3 are tested with the flags 8, 4, 2 and 1.
        if (codedFlags & (8 >> block)) {
            // The four luma residuals share one area 16 values wide, so block 3 starts at 128 + 8
            // = 136. Each chroma residual has its own area with rows of 8.
            const int16_t* part = residual + (block >> 1) * 128 + (block & 1) * 8;
            h263PredictAddBlock(reference.y, lumaStride, bx, by, v, part, 16, destination);
        } else {
            h263PredictBlock(reference.y, lumaStride, bx, by, v, destination);
        }
    }
    const int cx = x / 2, cy = y / 2;
    const struct {
        const uint8_t* reference;
        uint8_t* current;
        int flag;
        int residual;
    } chromaBlocks[] = { { reference.u, current.u, 0x20, kH263ResidualCb },
        { reference.v, current.v, 0x10, kH263ResidualCr } };
    for (const auto& block : chromaBlocks) {
        uint8_t* destination = block.current + cy * chromaStride + cx;
        if (codedFlags & block.flag)
            h263PredictAddBlock(
                block.reference, chromaStride, cx, cy, chroma, residual + block.residual, 8, destination);
        else
            h263PredictBlock(block.reference, chromaStride, cx, cy, chroma, destination);
    }
    return 0;
}

// Takes the macroblock from the same place in the reference, with no vector or residual. The
// position is in luma pixels and is halved for chroma.
void h263CopyMacroblock(
    const H263Planes& reference, int x, int y, const H263Planes& current, int lumaStride, int chromaStride)
{
    for (int r = 0; r < 16; ++r)
        std::memcpy(current.y + (y + r) * lumaStride + x, reference.y + (y + r) * lumaStride + x, 16);
    const int cx = x / 2, cy = y / 2;
    for (int r = 0; r < 8; ++r) {
        std::memcpy(current.u + (cy + r) * chromaStride + cx, reference.u + (cy + r) * chromaStride + cx, 8);
        std::memcpy(current.v + (cy + r) * chromaStride + cx, reference.v + (cy + r) * chromaStride + cx, 8);
    }
}

// The plane pointer is the first picture pixel, so the memory must hold `border` more bytes on
// both sides of each row and `border` more rows above and below.
void h263ExtendBorders(uint8_t* plane, int width, int height, int stride, int border)
{
    for (int r = 0; r < height; ++r) {
        uint8_t* row = plane + r * stride;
        std::memset(row - border, row[0], size_t(border));
        std::memset(row + width, row[width - 1], size_t(border));
    }
    // The rows copied up and down include the side borders just filled, which is how the corners
    // get their values; the sides must therefore be done first.
    const size_t span = size_t(width + 2 * border);
    const uint8_t* first = plane - border;
    const uint8_t* last = plane + (height - 1) * stride - border;
    for (int r = 1; r <= border; ++r) {
        std::memcpy(plane - r * stride - border, first, span);
        std::memcpy(plane + (height - 1 + r) * stride - border, last, span);
    }
}
