// media/video/vp6/Vp6Decoder.cpp: the decoder's entry points on the codec
// handle.
#include "media/video/vp6/Vp6Decoder.h"

#include "media/video/YuvToRgbConverter.h"
#include "media/video/vp6/Vp6State.h"
#include "runtime/gc/SystemAlloc.h"

#include <new>

using namespace vp6;

namespace {

// Implements the decoder's entry points, which work on a shared codec handle whose codecState
// points to the VP6 state. vp6Decode runs a frame and records whether it failed; vp6GetFrame then
// publishes the output buffer by putting its plane pointers, strides and size into the handle.
// Published planes are borrowed from the decoder's buffers and not copied. For alpha, a second
// decoder must have published its picture before vp6AttachAlpha takes the pointer and size from
// it.
VP6DecoderState* stateOf(VideoCodecContext* handle)
{
    return static_cast<VP6DecoderState*>(handle->codecState);
}

// Takes the state apart from the inside out: the buffer records and the context pointer live in
// the state, so their memory has to go first. The state was built by placement new, hence the
// explicit destructor call before the raw memory is freed.
void destroyState(VP6DecoderState* s)
{
    if (!s)
        return;
    vp6FreeBuffers(s);
    vp6FreeRetired(s);
    vp6AlignedFree(s->contextMemory);
    s->~VP6DecoderState();
    vp6AlignedFree(s);
}

// Leaves the alpha plane, its stride and its size alone, so an attached alpha picture outlasts a
// new fetch.
void clearPicture(VideoCodecContext* handle)
{
    handle->planes->y = handle->planes->u = handle->planes->v = nullptr;
    handle->width = handle->height = 0;
    handle->lumaStride = handle->chromaStride = 0;
}

} // namespace

VideoCodecContext* vp6CreateDecoder()
{
    vp6InitSharedTables();
    void* memory
        = VHgc::systemAlloc(sizeof(VideoCodecContext), VHgc::kSystemAllocZero | VHgc::kSystemAllocCanFail);
    if (!memory)
        return nullptr;
    auto* handle = new (memory) VideoCodecContext();
    void* planes
        = VHgc::systemAlloc(sizeof(PicturePlanes), VHgc::kSystemAllocZero | VHgc::kSystemAllocCanFail);
    void* state = vp6AlignedAlloc(sizeof(VP6DecoderState));
    handle->converter = YuvToRgbConverter::create(0, false);
    // The three results are checked together, and whatever was obtained is given back. The planes
    // and the state are constructed only after this check, so this path has no destructors of
    // theirs to run.
    if (!planes || !state || !handle->converter) {
        VHgc::systemFree(planes);
        vp6AlignedFree(state);
        YuvToRgbConverter::destroy(handle->converter);
        VHgc::systemFree(handle);
        return nullptr;
    }
    handle->planes = new (planes) PicturePlanes();
    handle->codecState = new (state) VP6DecoderState();
    return handle;
}

int32_t vp6DestroyDecoder(VideoCodecContext* handle)
{
    if (!handle)
        return 0;
    YuvToRgbConverter::destroy(handle->converter);
    destroyState(stateOf(handle));
    VHgc::systemFree(handle->planes);
    VHgc::systemFree(handle);
    return 0;
}

int32_t vp6AttachAlpha(VideoCodecContext* handle, VideoCodecContext* alpha)
{
    if (!handle)
        return 0;
    if (!alpha) {
        handle->planes->alpha = nullptr;
        handle->alphaStride = 0;
        return 0;
    }
    // Without a published colour picture there is no size to compare yet; vp6GetFrame then checks
    // the requested size against the alpha size stored below.
    if (handle->width && handle->height
        && (handle->width != alpha->width || handle->height != alpha->height)) {
        handle->planes->alpha = nullptr;
        handle->alphaStride = 0;
        return kVp6AlphaSizeMismatch;
    }
    // From its next resize on, the alpha decoder allocates frames without chroma planes.
    stateOf(alpha)->lumaOnly = 1;
    handle->alphaWidth = alpha->width;
    handle->alphaHeight = alpha->height;
    handle->alphaStride = alpha->lumaStride;
    handle->planes->alpha = alpha->planes->y;
    return 0;
}

int32_t vp6SetPostProcessing(VideoCodecContext* handle, int32_t choice, bool highQuality)
{
    if (!handle || choice == handle->lastPostProcessing)
        return 0;
    handle->lastPostProcessing = choice == -1 ? 0 : choice;
    VP6DecoderState* s = stateOf(handle);
    // Choices 1 to 5 become modes 0 to 4; other values set only the level.
    if (choice >= 1 && choice <= 5)
        s->postProcessingMode = choice - 1;
    else
        s->postProcessingLevel = highQuality ? 140 : 70;
    return 0;
}

int32_t vp6Decode(VideoCodecContext* handle, const uint8_t* bytes, int32_t length)
{
    if (!handle)
        return kVp6NoFrame;
    VP6DecoderState* s = stateOf(handle);
    // The length is tested before the cast, since a negative one would turn into a huge size_t.
    const int32_t result
        = bytes && length > 0 && vp6DecodeFrame(s, bytes, size_t(length)) == 0 ? 0 : kVp6NoFrame;
    // A failure blocks vp6GetFrame until a later decode succeeds, even though an older output
    // frame may still exist.
    s->failed = result == kVp6NoFrame;
    return result;
}

int32_t vp6GetFrame(VideoCodecContext* handle, const PixelTarget* target, int32_t width, int32_t height,
    void* callbackContext, Vp6FrameCallback callback)
{
    if (!handle)
        return kVp6NoFrame;
    // This check comes before clearPicture, so a size mismatch leaves the previously published
    // picture in place.
    if (handle->alphaWidth && handle->alphaHeight
        && (width != handle->alphaWidth || height != handle->alphaHeight))
        return kVp6AlphaSizeMismatch;
    clearPicture(handle);
    VP6DecoderState* s = stateOf(handle);
    if (s->failed || !s->output)
        return kVp6NoFrame;
    // The handle may have pointed into a retired buffer until clearPicture dropped its planes, so
    // freeing them must come after that call.
    vp6FreeRetired(s);
    s->postProcessingMode = 0;
    const VP6FrameBuffer* frame = s->output;
    // The callback gets the full coded height and runs before the size check, so it is called even
    // when the requested size is then refused.
    if (callback)
        callback(callbackContext, 0, frame->height, frame->y, frame->u, frame->v, handle->planes->alpha,
            frame->lumaStride, frame->chromaStride);
    if (width < 0 || height < 0 || frame->width < width || frame->height < height)
        return kVp6NoFrame;
    handle->planes->y = frame->y;
    handle->planes->u = frame->u;
    handle->planes->v = frame->v;
    handle->lumaStride = frame->lumaStride;
    handle->chromaStride = frame->chromaStride;
    handle->width = width;
    handle->height = height;
    // A luma-only (alpha) decoder's frames have no chroma to convert.
    if (target && (!frame->u || codecConvertPicture(handle, target) != 0))
        return kVp6ConversionFailed;
    return 0;
}

int32_t vp6ProbeHeader(
    VideoCodecContext* handle, const uint8_t* bytes, int32_t length, int32_t* width, int32_t* height)
{
    if (!handle)
        return kVp6HeaderRejected;
    clearPicture(handle);
    handle->alphaStride = 0;
    VP6DecoderState* s = stateOf(handle);
    if (!bytes || length <= 0)
        return kVp6HeaderRejected;
    s->frame = bytes;
    s->frameLength = size_t(length);
    vp6BitReaderInit(&s->raw, bytes, size_t(length));
    if (!vp6ParseFrameHeader(s))
        return kVp6HeaderRejected;
    // The size is reported in whole 8-pixel blocks: 40 columns give 320.
    if (width)
        *width = s->blockColumns * 8;
    if (height)
        *height = s->blockRows * 8;
    return 0;
}

int32_t vp6GetPlanes(VideoCodecContext* handle, PicturePlanes* planes, int32_t* lumaStride,
    int32_t* chromaStride, int32_t* alphaStride)
{
    if (!handle)
        return 0;
    if (planes)
        *planes = *handle->planes;
    if (lumaStride)
        *lumaStride = handle->lumaStride;
    if (chromaStride)
        *chromaStride = handle->chromaStride;
    if (alphaStride)
        *alphaStride = handle->alphaStride;
    return 0;
}
