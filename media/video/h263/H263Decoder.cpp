// media/video/h263/H263Decoder.cpp
#include "media/video/h263/H263Decoder.h"

#include "media/video/YuvToRgbConverter.h"
#include "media/video/h263/H263DecoderState.h"
#include "media/video/h263/H263Errors.h"

#include <cstdlib>

namespace {

// Null covers both a null handle and one whose state could not be created, so callers need a
// single test.
H263DecoderState* decoderStateOf(VideoCodecContext* handle)
{
    return handle ? static_cast<H263DecoderState*>(handle->codecState) : nullptr;
}

} // namespace

VideoCodecContext* h263CreateDecoder(int32_t width, int32_t height)
{
    auto* handle = static_cast<VideoCodecContext*>(std::calloc(1, sizeof(VideoCodecContext)));
    if (!handle)
        return nullptr;
    handle->width = width;
    handle->height = height;
    handle->planes = static_cast<PicturePlanes*>(std::calloc(1, sizeof(PicturePlanes)));
    if (!handle->planes) {
        std::free(handle);
        return nullptr;
    }
    H263DecoderState* state = nullptr;
    // The result is not needed: on failure the state is null, the handle is still returned, and
    // the decode, probe and option calls then answer kH263NoState.
    h263InitDecoderState(&state, width, height);
    handle->codecState = state;
    handle->converter = YuvToRgbConverter::create(0, false);
    return handle;
}

// Accepts null and a handle without a state. Freeing the planes record releases only the three
// pointers in it, not the samples they point to.
void h263DestroyDecoder(VideoCodecContext* handle)
{
    if (!handle)
        return;
    YuvToRgbConverter::destroy(handle->converter);
    h263FreeDecoderState(decoderStateOf(handle));
    std::free(handle->planes);
    std::free(handle);
}

int32_t h263Decode(VideoCodecContext* handle, const uint8_t* data, int32_t length, const PixelTarget* target)
{
    H263DecoderState* state = decoderStateOf(handle);
    if (!state)
        return kH263NoState;
    H263Planes output {};
    if (const int32_t result = h263DecodePicture(state, data, length, &output); result != kH263Ok)
        return result;
    // Planes and strides are stored before the conversion, because codecConvertCurrent is given
    // the handle and the target but not the output planes.
    handle->planes->y = output.y;
    handle->planes->u = output.u;
    handle->planes->v = output.v;
    handle->lumaStride = state->lumaStride;
    handle->chromaStride = state->chromaStride;
    if (target && target->format == PixelTarget::kFormat32)
        codecConvertCurrent(handle, target);
    return kH263Ok;
}

// Borrows the decoder's own bit stream, which is left attached to this data afterwards; no picture
// or other decoder state is changed.
int32_t h263ProbeHeader(VideoCodecContext* handle, const uint8_t* data, int32_t length, int32_t* pictureType,
    int32_t* width, int32_t* height)
{
    H263DecoderState* state = decoderStateOf(handle);
    if (!state)
        return kH263NoState;
    if (!data || length <= 0)
        return kH263Invalid;
    H263BitStream* stream = state->stream;
    h263AttachBitStream(stream, const_cast<uint8_t*>(data), length, uint32_t(length) * 8, 0);
    // An error left from earlier use would make h263ReadPictureHeader reject a good header, as it
    // tests this field after its reads.
    stream->error = 0;
    H263PictureHeader header;
    const int32_t result = h263ReadPictureHeader(stream, &header);
    // The header reader can return early without collecting a recorded error, so it is collected
    // here. Its value is dropped, since any failure is answered as kH263Invalid, running out of
    // data included.
    h263TakeError(stream);
    if (result != kH263Ok)
        return kH263Invalid;
    if (pictureType)
        *pictureType = header.pictureType;
    if (width)
        *width = header.width;
    if (height)
        *height = header.height;
    return kH263Ok;
}

int32_t h263SetDecoderOption(VideoCodecContext* handle, const H263DecoderOption* option)
{
    H263DecoderState* state = decoderStateOf(handle);
    if (!state)
        return kH263NoState;
    // A null option gets the same answer as an unknown id, and the current mode then stays in
    // force.
    if (!option || option->id != kH263OptionDeblocking)
        return kH263UnknownOption;
    state->deblockingMode = option->value;
    return kH263Ok;
}
