// media/video/h263/H263EncoderState.cpp
#include "media/video/h263/H263EncoderState.h"

#include "media/video/h263/H263CodeTables.h"
#include "media/video/h263/H263Errors.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// One allocation holds four luma planes, then Cb and Cr, each with its border. Only
// buffer.allocation may be freed, since the other pointers lie inside it.
bool allocateReconstruction(const H263Geometry& g, H263Reconstruction& buffer)
{
    const size_t total = 4 * g.lumaPlaneBytes + 2 * g.chromaPlaneBytes;
    // aligned_alloc wants a multiple of the alignment, so a total of 100 would become 128.
    buffer.allocation = static_cast<uint8_t*>(std::aligned_alloc(32, (total + 31) & ~size_t(31)));
    if (!buffer.allocation)
        return false;
    std::memset(buffer.allocation, 128, total);
    // Skips the top border rows and the left border, so that small negative offsets from a plane
    // pointer still land in the plane.
    const size_t lumaOrigin = size_t(kH263EncoderLumaBorder) * size_t(g.lumaStride) + kH263EncoderLumaBorder;
    const size_t chromaOrigin
        = size_t(kH263EncoderChromaBorder) * size_t(g.chromaStride) + kH263EncoderChromaBorder;
    for (int p = 0; p < 4; ++p)
        buffer.luma[p] = buffer.allocation + p * g.lumaPlaneBytes + lumaOrigin;
    buffer.u = buffer.allocation + 4 * g.lumaPlaneBytes + chromaOrigin;
    buffer.v = buffer.allocation + 4 * g.lumaPlaneBytes + g.chromaPlaneBytes + chromaOrigin;
    return true;
}

} // namespace

int32_t h263InitEncoderState(H263EncoderState** out, int32_t width, int32_t height)
{
    *out = nullptr;
    // Checked before any padded size or plane size is computed from the dimensions.
    if (!h263SizeFits(width, height, kH263EncoderLumaBorder))
        return kH263NoMemory;
    auto* state = new (std::nothrow) H263EncoderState();
    if (!state)
        return kH263NoMemory;
    state->randomState = 0;
    // On failure the state is deleted directly: h263FreeEncoderState would release a reference
    // that was never acquired.
    if (h263AcquireEncoderCodes() != kH263Ok) {
        delete state;
        return kH263NoMemory;
    }
    h263BuildTcoefIndexMaps();
    H263SadOperations& sad = h263SadOperations();
    // The operations are shared between encoders and filled in only while empty, so functions
    // installed earlier are kept.
    if (!sad.sad16x16) {
        sad.sad16x16 = sad16x16;
        sad.sad8x8 = sad8x8;
    }
    H263PictureInfo& picture = state->picture;
    picture.width = width;
    picture.height = height;
    picture.paddedWidth = h263PaddedTo16(width);
    picture.paddedHeight = h263PaddedTo16(height);
    picture.macroblockColumns = picture.paddedWidth / 16;
    picture.macroblockRows = picture.paddedHeight / 16;
    picture.macroblockCount = picture.macroblockColumns * picture.macroblockRows;
    H263Geometry& g = state->geometry;
    g.paddedWidth = picture.paddedWidth;
    g.paddedHeight = picture.paddedHeight;
    g.lumaStride = g.paddedWidth + 2 * kH263EncoderLumaBorder;
    g.chromaStride = g.paddedWidth / 2 + 2 * kH263EncoderChromaBorder;
    g.lumaPlaneBytes = size_t(g.lumaStride) * size_t(g.paddedHeight + 2 * kH263EncoderLumaBorder);
    g.chromaPlaneBytes = size_t(g.chromaStride) * size_t(g.paddedHeight / 2 + 2 * kH263EncoderChromaBorder);
    // Lets a 16-sample macroblock hang over each edge by 8: a width of 176 gives -8 to 168, where
    // it ends at 184.
    g.minX = -8;
    g.maxX = g.paddedWidth - 8;
    g.minY = -8;
    g.maxY = g.paddedHeight - 8;
    const size_t count = size_t(picture.macroblockCount);
    state->writer = h263CreateBitStream();
    state->refreshCounters = static_cast<int32_t*>(std::calloc(count, sizeof(int32_t)));
    state->motion = static_cast<H263MotionRecord*>(std::calloc(count, sizeof(H263MotionRecord)));
    state->blockVectors = static_cast<H263Vector*>(std::calloc(count * 4, sizeof(H263Vector)));
    state->modes = static_cast<int16_t*>(std::calloc(count, sizeof(int16_t)));
    bool ok = state->writer && state->refreshCounters && state->motion && state->blockVectors && state->modes;
    // Stops at the first buffer that fails; the check below then frees whatever was obtained.
    for (int b = 0; b < 2 && ok; ++b)
        ok = allocateReconstruction(g, state->reconstructions[b]);
    if (!ok) {
        h263FreeEncoderState(state);
        return kH263NoMemory;
    }
    *out = state;
    return kH263Ok;
}

// Accepts null and partly allocated states. Each state passed here must hold its reference to the
// shared codes, which is given back exactly once.
void h263FreeEncoderState(H263EncoderState* state)
{
    if (!state)
        return;
    h263ReleaseEncoderCodes();
    h263DestroyBitStream(state->writer);
    std::free(state->refreshCounters);
    std::free(state->motion);
    std::free(state->blockVectors);
    std::free(state->modes);
    for (H263Reconstruction& buffer : state->reconstructions)
        std::free(buffer.allocation);
    delete state;
}
