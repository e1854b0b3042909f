// media/video/vp6/Vp6State.h
//
// VP6DecoderState and the records it holds: readers, models, contexts,
// block slots, frame buffers and the dequantiser, with the stage functions
// that work on them. Only the decoder's own files include this; callers
// use Vp6Decoder.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vp6 {

// Raw reader of the fixed-width fields at the start of a frame.
struct VP6BitReader {
    const uint8_t* start = nullptr;
    size_t length = 0;
    uint32_t window = 0;
    int32_t bitsLeft = 32;
    size_t next = 4;
};

struct VP6BoolDecoder {
    uint32_t range = 255;
    uint32_t value = 0;
    int32_t countdown = 8;
    size_t next = 4;
    const uint8_t* start = nullptr;
    size_t length = 0;
};

// Huffman bit reader over the coefficient partition: word holds bitsLeft
// bits from its top down, the rest zero.
struct VP6HuffmanReader {
    uint64_t word = 0;
    int32_t bitsLeft = 0;
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;
};

// Child pairs of one Huffman tree; pair 0 is the root. An odd entry is a
// leaf (2 · leaf + 1), an even one the index of a child pair.
// fast[] answers the next eight bits at once: kHuffmanLeaf | length << 4 |
// leaf for a code of at most eight bits, else the pair the walk goes on
// from after those eight.
constexpr uint16_t kHuffmanLeaf = 0x8000;
struct VP6HuffmanTree {
    uint16_t pairs[12][2] = {};
    uint16_t fast[256] = {};
};

struct VP6BlockContext {
    uint8_t nonZero = 0;
    uint16_t reference = 4;
    int16_t dc = 0;
};

struct VP6Vector {
    int16_t x = 0;
    int16_t y = 0;
};

struct VP6BlockSlot {
    const int16_t* dequant = nullptr;
    int16_t coefficients[64] = {};
    int16_t residual[64] = {};
    uint8_t prediction[64] = {};
    uint8_t scratch[12 * 16] = {};
    int32_t stride = 0;
    int32_t plane = 0; // 0 luma, 1 U, 2 V
    int32_t vectorShift = 2;
    int32_t fractionMask = 3;
    int32_t limit = 0;
    int32_t subMode = 0;
    VP6Vector vector;
};

struct VP6FrameBuffer {
    int32_t width = 0;
    int32_t height = 0;
    int32_t lumaStride = 0;
    int32_t chromaStride = 0;
    uint8_t* memory = nullptr; // as allocated
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
};

struct VP6Dequantizer {
    int32_t index = 0;
    int32_t builtFor = -1;
    int16_t luma[64] = {};
    int16_t chroma[64] = {};
};

struct VP6Candidates {
    VP6Vector nearest;
    VP6Vector near;
    int32_t index = 12;
};

constexpr int32_t kBorder = 48;
constexpr int32_t kChromaBorder = 24;

struct VP6DecoderState {
    // Header fields.
    uint8_t frameType = 0;
    int32_t quantizer = 0;
    uint8_t separated = 0;
    uint8_t version = 0;
    uint8_t profile = 0;
    uint32_t secondOffset = 0;
    uint8_t goldenRefresh = 0;
    uint8_t edgeFilter = 0;
    uint8_t filterMode = 0;
    uint32_t varianceThreshold = 0;
    uint8_t maxVectorLength = 0;
    uint8_t filterSet = 16;
    uint8_t huffman = 0;
    // Picture size.
    int32_t width = 0;
    int32_t height = 0;
    int32_t blockColumns = 0;
    int32_t blockRows = 0;
    int32_t lumaStride = 0;
    int32_t chromaStride = 0;
    int32_t gridStride = 0; // macroblock columns + 6
    int32_t candidateOffsets[12] = {};
    // Readers.
    VP6BitReader raw;
    VP6BoolDecoder boolDecoders[2];
    VP6BoolDecoder* coefficientDecoder = nullptr;
    VP6HuffmanReader huffmanReader;
    const uint8_t* frame = nullptr;
    size_t frameLength = 0;
    // Coefficient models.
    uint8_t dcProb[2][11] = {};
    uint8_t acProb[2][3][6][11] = {};
    uint8_t dcContextProb[2][3][5] = {};
    uint8_t runProb[2][14] = {};
    uint8_t band[64] = {};
    uint8_t scan[64] = {};
    uint8_t limit[64] = {};
    const uint8_t* bandTable = nullptr;
    // Vector models, [component 0 horizontal, 1 vertical].
    uint8_t vectorShortLong[2] = {};
    uint8_t vectorSign[2] = {};
    uint8_t vectorShort[2][7] = {};
    uint8_t vectorLong[2][8] = {};
    // Mode models [context][mode].
    uint8_t modeSame[3][10] = {};
    uint8_t modeChange[3][10] = {};
    uint8_t sameProb[3][10] = {};
    uint8_t treeProb[3][10][9] = {};
    int32_t previousMode = 0;
    // Huffman state.
    VP6HuffmanTree dcTree[2];
    VP6HuffmanTree runTree[2];
    VP6HuffmanTree acTree[3][2][4];
    int32_t dcZeroRun[3] = {};
    int32_t endOfBlockRun[3] = {};
    // Contexts.
    VP6BlockSlot slots[6];
    VP6BlockContext* above[3] = {}; // per plane, one record per block column
    VP6BlockContext left[4];
    int16_t lastDc[3][3] = {};
    uint8_t* modeMap = nullptr;
    uint32_t* vectorMap = nullptr;
    int32_t macroblockMode = 1;
    VP6Candidates candidates[3]; // by reference frame: 1 previous, 2 golden
    int32_t vectorLeft = 0, vectorRight = 0, vectorTop = 0, vectorBottom = 0;
    // Frame buffers.
    VP6FrameBuffer* target = nullptr;
    VP6FrameBuffer* previous = nullptr;
    VP6FrameBuffer* golden = nullptr;
    VP6FrameBuffer* output = nullptr;
    VP6FrameBuffer* retired[3] = {};
    VP6FrameBuffer buffers[6]; // the working three and the retired three
    VP6Dequantizer dequantizer;
    uint8_t lumaOnly = 0;
    uint8_t failed = 0;
    int32_t postProcessingMode = 0;
    int32_t postProcessingLevel = 70;
    // Context arrays as allocated.
    void* contextMemory = nullptr;
};

// Readers.
void vp6BitReaderInit(VP6BitReader* reader, const uint8_t* frame, size_t length);
uint32_t vp6ReadBits(VP6BitReader* reader, int32_t n);
void vp6BoolInit(VP6BoolDecoder* decoder, const uint8_t* start, const uint8_t* end);
// Inline: the token loops call it for nearly every bit of a frame.
inline int32_t vp6ReadBool(VP6BoolDecoder* d, int32_t probability)
{
    const uint32_t split = 1 + (((d->range - 1) * uint32_t(probability)) >> 8);
    const uint32_t bigSplit = split << 24;
    int32_t bit;
    if (d->value < bigSplit) {
        d->range = split;
        bit = 0;
    } else {
        d->range -= split;
        d->value -= bigSplit;
        bit = 1;
    }
    // Renormalise in one step, without a branch on whether any is needed:
    // at most 7 doublings, so at most one byte enters, when the countdown
    // runs out on the way.
    const int32_t shift = __builtin_clz(d->range) - 24;
    d->range <<= shift;
    if (shift < d->countdown) {
        d->value <<= shift;
        d->countdown -= shift;
        return bit;
    }
    const int32_t first = d->countdown;
    d->value <<= first;
    if (d->next < d->length)
        d->value |= d->start[d->next++];
    d->value <<= shift - first;
    d->countdown = 8 - (shift - first);
    return bit;
}
int32_t vp6ReadBool128(VP6BoolDecoder* decoder);
uint32_t vp6ReadBoolBits(VP6BoolDecoder* decoder, int32_t n);

// 32-byte aligned, zero-filled memory from the general allocator; null when
// it runs out.
void* vp6AlignedAlloc(size_t size);
void vp6AlignedFree(void* memory);

// Header, 1 accepted or 0 rejected.
int32_t vp6ParseFrameHeader(VP6DecoderState* state);
// Resize for new picture dimensions; false when memory runs out.
bool vp6Resize(VP6DecoderState* state, int32_t width, int32_t height);
void vp6FreeBuffers(VP6DecoderState* state);
void vp6FreeRetired(VP6DecoderState* state);

// Models.
void vp6ReadModels(VP6DecoderState* state);
void vp6RebuildScan(VP6DecoderState* state);
void vp6DeriveModeProbabilities(VP6DecoderState* state);
void vp6DeriveDcContext(VP6DecoderState* state);
void vp6SetDefaultModels(VP6DecoderState* state);

// Modes and vectors.
void vp6SetVectorLimits(VP6DecoderState* state);
int32_t vp6FindVectorCandidates(VP6DecoderState* state, int32_t row, int32_t column, int32_t reference);
int32_t vp6ReadMacroblockModes(VP6DecoderState* state, int32_t row, int32_t column);
void vp6SetCandidateOffsets(VP6DecoderState* state);
// A quarter of a sum of four components, halves away from zero.
int16_t vp6AverageQuarter(int32_t sum);

// Coefficients.
void vp6SetQuantizer(VP6Dequantizer* dequantizer, int32_t index);
void vp6BeginCoefficients(VP6DecoderState* state);
void vp6ResetLeftContexts(VP6DecoderState* state);
void vp6ReadTokensBool(VP6DecoderState* state, int32_t column);
void vp6ReadTokensHuffman(VP6DecoderState* state, int32_t column);
void vp6BuildHuffmanTables(VP6DecoderState* state);
void vp6BuildHuffmanTree(const uint8_t* probabilities, int32_t leaves, VP6HuffmanTree* tree);
// leaves: 2..12; the merge rule on given leaf weights.
void vp6BuildHuffmanFromWeights(const uint32_t* weights, int32_t leaves, VP6HuffmanTree* tree);
void vp6PredictDc(VP6DecoderState* state, int32_t column);

// Reconstruction.
void vp6InitSharedTables();
extern const uint8_t* vp6Clamp; // indexable from -256 to 511
void vp6InverseTransform(VP6BlockSlot* slot);
void vp6DecodeMacroblocks(VP6DecoderState* state);
// reference: the co-located block in the reference plane.
void vp6PredictBlock(
    VP6DecoderState* state, VP6BlockSlot* slot, const uint8_t* reference, int32_t stride, bool luma);
void vp6ExtendBorders(VP6FrameBuffer* buffer, bool lumaOnly);
void vp6CopyFrame(const VP6FrameBuffer* source, VP6FrameBuffer* destination, bool lumaOnly);
int32_t vp6DecodeFrame(VP6DecoderState* state, const uint8_t* bytes, size_t length);

} // namespace vp6
