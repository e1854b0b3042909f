// media/video/h263/H263Encoder.cpp
//
// The encoder's handle functions and its picture loop: picture type, the
// rate control's start, header, every macroblock in raster order, the
// final alignment and the swap of the reconstruction buffers.
#include "media/video/h263/H263Encoder.h"

#include "media/video/BgrToYuv420.h"
#include "media/video/YuvToRgbConverter.h"
#include "media/video/h263/H263EncoderMacroblock.h"
#include "media/video/h263/H263EncoderState.h"
#include "media/video/h263/H263Errors.h"

#include <algorithm>
#include <cstdlib>

namespace {

// More intra macroblocks than this share of a P picture renews the
// refresh phases.
constexpr int32_t kIntraShareForNewPhases = 30;

// Null for a null handle as well as for one without a state, so callers need a single test.
H263EncoderState* encoderStateOf(VideoCodecContext* handle)
{
    return handle ? static_cast<H263EncoderState*>(handle->codecState) : nullptr;
}

// Maps quality to the coarsest quantiser allowed, with integer division: quality 0 gives 3050 /
// 100 + 1 = 31, quality 50 gives 16 and quality 100 gives 50 / 100 + 1 = 1.
int32_t maximumQuantiserFor(int32_t quality)
{
    return (3050 - 30 * quality) / 100 + 1;
}

// Expects the input planes already filled by h263EncodeFrame. Motion estimation leaves a mode per
// macroblock, the rate control may alter it, and h263EncodeMacroblock writes the bits and the
// reconstruction that later pictures predict from.
int32_t encodePicture(VideoCodecContext* handle, H263EncoderState* state, bool key, uint32_t targetBytes,
    int32_t quality, uint8_t* output, uint32_t* size, uint32_t* stillness, float frameRate,
    int32_t* pictureType)
{
    H263RateControl& rc = state->rateControl;
    H263BitStream* writer = state->writer;
    // The stream takes a signed length, so larger capacities are capped at 0x7FFFFFFF.
    h263AttachBitStream(writer, output, int32_t(std::min<uint32_t>(*size, 0x7FFFFFFF)), 0, 0);
    writer->error = 0;
    H263PictureInfo& picture = state->picture;
    rcSetFrame(&rc, 8 * targetBytes, picture.macroblockCount, quality, state->keyQuantiserFlag);
    // The drop test precedes every change to the temporal reference, picture type and buffers, so
    // a dropped frame leaves them as they were.
    if (state->frameDropping && rcShouldDrop(&rc)) {
        *size = 0;
        return kH263Ok;
    }
    // Wraps from 255 to 0 because the header gives it eight bits.
    picture.temporalReference = (picture.temporalReference + 1) % 256;
    if (key) {
        picture.pictureType = 0;
        state->disposableCount = 0;
    } else if (state->disposableCount < state->disposableRun) {
        picture.pictureType = 2;
        ++state->disposableCount;
    } else {
        picture.pictureType = 1;
        state->disposableCount = 0;
    }
    const bool predicted = picture.pictureType != 0;
    // The two buffers trade roles by index: the picture is built in one and predicted from the
    // other.
    H263Reconstruction& current = state->reconstructions[state->currentReconstruction];
    H263Reconstruction& reference = state->reconstructions[state->currentReconstruction ^ 1];
    if (!predicted) {
        // Receives the current buffer before the macroblock loop overwrites it, so it has to run
        // first.
        h263MeasureStillness(state, handle->inputY, current, stillness, frameRate);
    } else {
        // predictInter takes odd vector components from the half-sample planes, so these must
        // exist before motion estimation and coding.
        if (!state->noMotionSearch)
            h263BuildHalfPelPlanes(state->geometry, reference);
        h263EstimateMotion(state, handle->inputY, reference, frameRate, stillness);
    }
    // Comes before the header and the context, both of which read rc.quantiser.
    rcStartPicture(&rc, writer, predicted);
    h263WritePictureHeader(writer, picture, rc.quantiser);
    H263MacroblockContext context { state, handle->inputY, handle->inputU, handle->inputV, &reference,
        &current, predicted, rc.quantiser, 0 };
    int32_t intraCount = 0;
    int32_t failure = kH263Ok;
    // Raster order matters: each vector is predicted from vectors that earlier macroblocks stored.
    // The first failure ends the loop.
    for (int index = 0; index < picture.macroblockCount && failure == kH263Ok; ++index) {
        // Modes are estimated for predicted pictures only; a key picture codes each macroblock as
        // intra.
        const int chosen = predicted ? state->modes[index] : 3;
        // The returned mode, not the estimated one, is what gets coded, and the quantiser is read
        // only after this call.
        const int mode = rcMacroblockQuant(&rc, chosen);
        context.quantiser = rc.quantiser;
        context.quantiserChange = rc.change;
        bool skipped = false;
        failure = h263EncodeMacroblock(context, index, mode, &skipped);
        // A skipped macroblock is one bit with no room for a quantiser change. Without the undo,
        // the next difference would start from a quantiser the decoder never received.
        if (skipped)
            rcUndoQuantChange(&rc);
        if (mode >= 3)
            ++intraCount;
        rcMacroblockDone(&rc);
        if ((index + 1) % picture.macroblockColumns == 0)
            rcRowDone(&rc);
    }
    h263AlignWriter(writer);
    rcEndPicture(&rc);
    // With 99 macroblocks, 30 intra ones are enough (3000 > 2970) and 29 are not (2900).
    if (!predicted || intraCount * 100 > kIntraShareForNewPhases * picture.macroblockCount)
        h263RefreshPhases(state);
    // Both error exits come before the swap, so the reference stays in place for the next picture
    // and *size is not written.
    if (failure != kH263Ok) {
        h263TakeError(writer);
        return failure;
    }
    if (const int32_t error = h263TakeError(writer); error != kH263Ok)
        return error;
    if (pictureType)
        *pictureType = picture.pictureType;
    ++state->encodedPictures;
    // Recorded before the swap, so h263EncoderReconstruction finds this picture even when it is
    // disposable.
    state->lastReconstruction = state->currentReconstruction;
    // A disposable picture is never a reference: its buffer is simply overwritten by the next
    // picture, which predicts from the same reference as before.
    if (picture.pictureType != 2)
        state->currentReconstruction ^= 1;
    *size = h263WrittenBytes(writer);
    return kH263Ok;
}

} // namespace

VideoCodecContext* h263CreateEncoder(int32_t width, int32_t height)
{
    // Zeroed memory keeps unset pointers null, which lets h263DestroyEncoder take a half-built
    // handle.
    auto* handle = static_cast<VideoCodecContext*>(std::calloc(1, sizeof(VideoCodecContext)));
    if (!handle)
        return nullptr;
    handle->width = width;
    handle->height = height;
    handle->planes = static_cast<PicturePlanes*>(std::calloc(1, sizeof(PicturePlanes)));
    H263EncoderState* state = nullptr;
    h263InitEncoderState(&state, width, height);
    handle->codecState = state;
    handle->converter = YuvToRgbConverter::create(0, false);
    if (state) {
        // Planes have the padded size with no border; each chroma plane is a quarter of luma.
        const size_t luma = size_t(state->picture.paddedWidth) * size_t(state->picture.paddedHeight);
        handle->inputY = static_cast<uint8_t*>(std::calloc(luma, 1));
        handle->inputU = static_cast<uint8_t*>(std::calloc(luma / 4, 1));
        handle->inputV = static_cast<uint8_t*>(std::calloc(luma / 4, 1));
    }
    // A missing state alone is not a failure here: the handle is returned and its calls answer
    // kH263NoState.
    if (!handle->planes || (state && (!handle->inputY || !handle->inputU || !handle->inputV))) {
        h263DestroyEncoder(handle);
        return nullptr;
    }
    return handle;
}

// Accepts null. The handle goes last because the other pointers are read from it.
void h263DestroyEncoder(VideoCodecContext* handle)
{
    if (!handle)
        return;
    YuvToRgbConverter::destroy(handle->converter);
    h263FreeEncoderState(encoderStateOf(handle));
    std::free(handle->inputY);
    std::free(handle->inputU);
    std::free(handle->inputV);
    std::free(handle->planes);
    std::free(handle);
}

int32_t h263SetEncoderParams(VideoCodecContext* handle, const H263EncoderParams* params)
{
    H263EncoderState* state = encoderStateOf(handle);
    // Every other call on a handle without a state answers 49; so does this.
    if (!state)
        return kH263NoState;
    // The size field must match exactly, which ties the caller's record layout to this one.
    if (!params || params->recordSize != int32_t(sizeof(H263EncoderParams)))
        return kH263UnknownOption;
    state->disposableRun = params->disposableRun;
    state->frameDropping = params->frameDropping != 0;
    // Kept for h263GetEncoderParams; the rate control gets the quality argument of each
    // h263EncodeFrame call instead.
    state->quality = params->quality;
    state->noMotionSearch = params->noMotionSearch != 0;
    // Reduced to 0 or 1, since the picture header gives it one bit.
    state->picture.deblocking = params->deblocking != 0;
    state->keyQuantiserFlag = params->keyQuantiser != 0;
    // With frameDropping zero, the rate control's bound is left as it is.
    if (params->frameDropping)
        rcSetMaxQuant(&state->rateControl, maximumQuantiserFor(params->quality));
    return kH263Ok;
}

// The caller must set recordSize before the call, although the record is otherwise output.
int32_t h263GetEncoderParams(VideoCodecContext* handle, H263EncoderParams* params)
{
    H263EncoderState* state = encoderStateOf(handle);
    if (!state)
        return kH263NoState;
    if (!params || params->recordSize != int32_t(sizeof(H263EncoderParams)))
        return kH263UnknownOption;
    params->disposableRun = state->disposableRun;
    params->frameDropping = uintptr_t(state->frameDropping);
    params->quality = state->quality;
    params->noMotionSearch = uintptr_t(state->noMotionSearch);
    params->deblocking = uintptr_t(state->picture.deblocking);
    params->keyQuantiser = uintptr_t(state->keyQuantiserFlag);
    return kH263Ok;
}

// Arguments are checked before conversion, so a rejected call leaves the input planes and the
// encoder's state alone.
int32_t h263EncodeFrame(VideoCodecContext* handle, const PixelTarget* source, bool key, uint32_t targetBytes,
    int32_t quality, uint8_t* output, uint32_t* size, uint32_t* stillness, float frameRate,
    int32_t* pictureType)
{
    H263EncoderState* state = encoderStateOf(handle);
    if (!state)
        return kH263NoState;
    if (!source || (source->format != PixelTarget::kFormat32 && source->format != PixelTarget::kFormat24))
        return kH263BadSourceFormat;
    if (!output || !size)
        return kH263OutputFull;
    // Converts to the padded size, so that macroblocks on the right and bottom edges have full
    // input.
    if (!convertBgrToYuv420(*source, state->picture.paddedWidth, state->picture.paddedHeight, handle->inputY,
            handle->inputU, handle->inputV))
        return kH263BadSourceFormat;
    return encodePicture(
        handle, state, key, targetBytes, quality, output, size, stillness, frameRate, pictureType);
}

// Lends pointers into the encoder's own buffer; the caller must not free them. After a disposable
// picture the next encode writes into the same buffer. Before the first picture the samples are
// all 128.
int32_t h263EncoderReconstruction(
    VideoCodecContext* handle, PicturePlanes* planes, int32_t* lumaStride, int32_t* chromaStride)
{
    H263EncoderState* state = encoderStateOf(handle);
    if (!state)
        return kH263NoState;
    const H263Reconstruction& last = state->reconstructions[state->lastReconstruction];
    planes->y = last.luma[0];
    planes->u = last.u;
    planes->v = last.v;
    planes->alpha = nullptr;
    *lumaStride = state->geometry.lumaStride;
    *chromaStride = state->geometry.chromaStride;
    return kH263Ok;
}
