// media/video/vp6/Vp6Frame.cpp: the decoder's buffers, resizing, and the
// sequence of one frame's decode.
#include "media/video/vp6/Vp6State.h"

#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cstring>

namespace vp6 {

namespace {

// Motion vectors may reach 94 luma pixels beside the frame, past the
// 48-pixel border into the neighbouring rows; guard strides before and
// after the planes keep those reads inside the allocation.
constexpr int32_t kGuardStridesBefore = 1;
constexpr int32_t kGuardStridesAfter = 3;

// Gives the next multiple of 16 and keeps exact ones: 33 becomes 48, and 48 stays 48.
int32_t roundUp16(int32_t v)
{
    return (v + 15) & ~15;
}

// Puts a whole frame in one block: a guard stride, the bordered luma plane, the U and V planes
// unless lumaOnly, then the guard strides behind. On failure the record is left untouched and so
// still counts as free.
bool allocateFrame(VP6FrameBuffer* f, int32_t width, int32_t height, bool lumaOnly)
{
    const int32_t lumaStride = roundUp16(width + 2 * kBorder);
    const int32_t chromaStride = roundUp16(width / 2 + 2 * kChromaBorder);
    const size_t lumaBytes = size_t(lumaStride) * size_t(height + 2 * kBorder);
    const size_t chromaBytes = lumaOnly ? 0 : size_t(chromaStride) * size_t(height / 2 + 2 * kChromaBorder);
    const size_t guard = size_t(lumaStride);
    uint8_t* memory = static_cast<uint8_t*>(
        vp6AlignedAlloc(guard * (kGuardStridesBefore + kGuardStridesAfter) + lumaBytes + 2 * chromaBytes));
    if (!memory)
        return false;
    f->memory = memory;
    f->width = width;
    f->height = height;
    f->lumaStride = lumaStride;
    f->chromaStride = chromaStride;
    uint8_t* luma = memory + guard * kGuardStridesBefore;
    // The plane pointers address the first visible pixel, so border pixels lie at negative offsets
    // from them.
    f->y = luma + size_t(kBorder) * size_t(lumaStride) + kBorder;
    if (lumaOnly) {
        f->u = f->v = nullptr;
    } else {
        uint8_t* u = luma + lumaBytes;
        f->u = u + size_t(kChromaBorder) * size_t(chromaStride) + kChromaBorder;
        // U and V planes have equal size and borders, so one plane's bytes lead from a pixel in U
        // to the same pixel in V.
        f->v = f->u + chromaBytes;
    }
    return true;
}

// Resetting the record clears its memory pointer, which is how freeRecord recognises a free one.
// Only the pointer passed in is nulled; other pointers to the same record are the caller's
// concern.
void freeFrame(VP6FrameBuffer*& f)
{
    if (!f)
        return;
    vp6AlignedFree(f->memory);
    *f = VP6FrameBuffer {};
    f = nullptr;
}

VP6FrameBuffer* freeRecord(VP6DecoderState* s)
{
    for (VP6FrameBuffer& f : s->buffers)
        if (!f.memory)
            return &f;
    return nullptr;
}

bool allocateContexts(VP6DecoderState* s)
{
    vp6AlignedFree(s->contextMemory);
    // Cleared before the new allocation, so that a failure can't leave a freed pointer for
    // destroyState to free again.
    s->contextMemory = nullptr;
    const size_t lumaRecords = size_t(s->blockColumns + 8);
    const size_t chromaRecords = size_t(s->blockColumns / 2 + 8);
    const size_t cells = size_t(s->gridStride) * size_t(s->blockRows / 2 + 6);
    const size_t records = (lumaRecords + 2 * chromaRecords) * sizeof(VP6BlockContext);
    // Rounded up to 32 bytes, for example 100 to 128, so the vector map behind the records starts
    // aligned.
    const size_t recordBytes = (records + 31) & ~size_t(31);
    auto* memory = static_cast<uint8_t*>(vp6AlignedAlloc(recordBytes + cells * sizeof(uint32_t) + cells));
    if (!memory)
        return false;
    s->contextMemory = memory;
    auto* contexts = reinterpret_cast<VP6BlockContext*>(memory);
    s->above[0] = contexts;
    s->above[1] = contexts + lumaRecords;
    s->above[2] = contexts + lumaRecords + chromaRecords;
    s->vectorMap = reinterpret_cast<uint32_t*>(memory + recordBytes);
    s->modeMap = memory + recordBytes + cells * sizeof(uint32_t);
    // The allocation arrives zeroed, but the mode map has to start at 1 in every cell, the extra
    // ones around the picture included.
    std::memset(s->modeMap, 1, cells);
    return true;
}

void setUpSlots(VP6DecoderState* s)
{
    for (int32_t b = 0; b < 6; ++b) {
        VP6BlockSlot& slot = s->slots[b];
        slot = VP6BlockSlot {};
        const bool luma = b < 4;
        slot.dequant = luma ? s->dequantizer.luma : s->dequantizer.chroma;
        // Luma vectors count quarter pixels and chroma, at half the size, eighths. A component of
        // 13 splits into 3 whole and 1 quarter for luma, and 1 whole and 5 eighths for chroma.
        slot.vectorShift = luma ? 2 : 3;
        slot.fractionMask = luma ? 3 : 7;
        slot.stride = luma ? s->lumaStride : s->chromaStride;
        slot.plane = luma ? 0 : b - 3;
    }
}

void forgetSize(VP6DecoderState* s)
{
    s->width = s->height = 0;
    s->blockColumns = s->blockRows = 0;
}

} // namespace

// Returns zeroed memory on a 32-byte boundary, with the original pointer kept just in front of it.
// With 8-byte pointers, a block at 0x1008 gives 0x1020 and stores the original at 0x1018.
void* vp6AlignedAlloc(size_t size)
{
    auto* raw = static_cast<uint8_t*>(
        VHgc::systemAlloc(size + 32 + sizeof(void*), VHgc::kSystemAllocZero | VHgc::kSystemAllocCanFail));
    if (!raw)
        return nullptr;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + 31) & ~uintptr_t(31);
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return reinterpret_cast<void*>(aligned);
}

// Accepts null or a pointer from vp6AlignedAlloc; any other pointer has no stored original in
// front of it.
void vp6AlignedFree(void* memory)
{
    if (memory)
        VHgc::systemFree(static_cast<void**>(memory)[-1]);
}

bool vp6Resize(VP6DecoderState* s, int32_t width, int32_t height)
{
    s->width = width;
    s->height = height;
    s->blockColumns = width / 8;
    s->blockRows = height / 8;
    s->lumaStride = roundUp16(width + 2 * kBorder);
    // The block slots step by these strides while allocateFrame works out its own, so both
    // calculations must agree.
    s->chromaStride = roundUp16(s->lumaStride / 2);
    s->gridStride = s->blockColumns / 2 + 6;
    vp6SetCandidateOffsets(s);
    // The retired buffers hold what the handle may still publish. When they
    // are still waiting for a fetch, the working ones were never published
    // and go at once.
    VP6FrameBuffer* working[3] = { s->target, s->previous, s->golden };
    const bool retiredWaiting = s->retired[0] || s->retired[1] || s->retired[2];
    for (int32_t i = 0; i < 3; ++i) {
        if (retiredWaiting)
            freeFrame(working[i]);
        else
            s->retired[i] = working[i];
    }
    // The old buffers now belong to the retired list or are gone. Roles still pointing at them
    // would make vp6FreeBuffers, on the failure path below, free what the handle may still
    // publish.
    s->target = s->previous = s->golden = s->output = nullptr;
    if (!allocateContexts(s)) {
        forgetSize(s);
        return false;
    }
    VP6FrameBuffer** roles[3] = { &s->target, &s->previous, &s->golden };
    for (VP6FrameBuffer** role : roles) {
        VP6FrameBuffer* f = freeRecord(s);
        if (!f || !allocateFrame(f, width, height, s->lumaOnly)) {
            // Frees the roles filled so far; those still null are skipped.
            vp6FreeBuffers(s);
            forgetSize(s);
            return false;
        }
        *role = f;
    }
    // Runs last because it copies the new strides into the slots.
    setUpSlots(s);
    return true;
}

void vp6FreeRetired(VP6DecoderState* s)
{
    for (VP6FrameBuffer*& f : s->retired)
        freeFrame(f);
}

void vp6FreeBuffers(VP6DecoderState* s)
{
    freeFrame(s->target);
    freeFrame(s->previous);
    freeFrame(s->golden);
    s->output = nullptr;
}

int32_t vp6DecodeFrame(VP6DecoderState* s, const uint8_t* bytes, size_t length)
{
    s->frame = bytes;
    s->frameLength = length;
    vp6BitReaderInit(&s->raw, bytes, length);
    if (!vp6ParseFrameHeader(s))
        return -1;
    const uint8_t* end = bytes + length;
    s->huffmanReader = VP6HuffmanReader { 0, 0, bytes, end };
    // By default the coefficients continue in the first decoder's data; a second partition
    // replaces it below.
    s->coefficientDecoder = &s->boolDecoders[0];
    if (s->separated || s->profile == 0) {
        // An offset beyond the data is cut to the length: 5000 in a 1200-byte frame gives an empty
        // partition at the end.
        const uint8_t* second = bytes + std::min<size_t>(s->secondOffset, length);
        if (s->huffman) {
            s->huffmanReader.next = second;
        } else {
            vp6BoolInit(&s->boolDecoders[1], second, end);
            s->coefficientDecoder = &s->boolDecoders[1];
        }
    }
    vp6ReadModels(s);
    vp6BeginCoefficients(s);
    vp6DecodeMacroblocks(s);
    // The finished frame becomes the reference for the next one, and the old reference becomes the
    // buffer to decode into.
    std::swap(s->target, s->previous);
    // Motion vectors of the next frame may point outside the picture, so the border must be filled
    // before that decode.
    vp6ExtendBorders(s->previous, s->lumaOnly);
    if (s->frameType == 0 || s->goldenRefresh)
        vp6CopyFrame(s->previous, s->golden, s->lumaOnly);
    // The output is the reference buffer itself. Without a resize, its pixels last through the
    // next decode, which only reads them, and are overwritten by the one after.
    s->output = s->previous;
    return 0;
}

} // namespace vp6
