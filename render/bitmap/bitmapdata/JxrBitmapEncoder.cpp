// render/bitmap/bitmapdata/JxrBitmapEncoder.cpp
#include "render/bitmap/bitmapdata/JxrBitmapEncoder.h"

#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrContainer.h"
#include "media/jpegxr/JxrEncoder.h"

#include <memory>

using namespace jpegxr;

namespace {

// Runs one image through the codec per call: encodeBitmapJpegXr fills in a container, configures a
// context from the request, writes the directory, then lets the codec pull its input block by
// block. The pull arrives at one of two callbacks, which differ only in the alpha flag they pass
// to the shared routine here. The request travels as a borrowed pointer in the context's user
// data, so it has to stay alive until the encode returns. The finished bytes are copied out of the
// container last.
void sourceMacroblock(JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples, bool alpha)
{
    const auto* request = static_cast<const JpegXrEncodeRequest*>(context->userData());
    if (!request)
        return;
    // The block is large; one per encoding thread keeps it off the stack.
    static thread_local JpegXrInputBlock block;
    readJpegXrBlock(*request, column, row, &block);
    // The stride has to match the callback chosen: pixel 5 fills samples[20] to samples[23] with
    // alpha, and samples[15] to samples[17] without.
    const int perPixel = alpha ? 4 : 3;
    for (int p = 0; p < JpegXrInputBlock::kPixels; ++p) {
        int32_t* out = samples + p * perPixel;
        out[0] = block.colour[p * 3];
        out[1] = block.colour[p * 3 + 1];
        out[2] = block.colour[p * 3 + 2];
        if (alpha)
            out[3] = block.alpha[p];
    }
}

// Lets unique_ptr release the container through destroy on each early return below.
struct ContainerDeleter {
    void operator()(JxrContainer* c) const { JxrContainer::destroy(c); }
};

} // namespace

void jxrSourceMacroblockAlpha(JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples)
{
    sourceMacroblock(context, column, row, samples, true);
}

void jxrSourceMacroblockOpaque(JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples)
{
    sourceMacroblock(context, column, row, samples, false);
}

bool encodeBitmapJpegXr(const JpegXrEncodeRequest& request, std::vector<uint8_t>* out)
{
    // Cleared before the first check, so no failing return leaves earlier contents behind.
    out->clear();
    // Sizes are cast to unsigned below, where a width of -1 would become 4294967295.
    if (request.width <= 0 || request.height <= 0 || !request.pixels)
        return false;
    // 1. The container of one image.
    std::unique_ptr<JxrContainer, ContainerDeleter> container(JxrContainer::create());
    if (!container)
        return false;
    container->beginWrite();
    container->addDirectory();
    container->setPixelFormat(int(request.pixelFormat));
    container->setImageSize(uint32_t(request.width), uint32_t(request.height));
    container->setSeparateAlpha(false);
    if (container->error())
        return false;
    // 2-4. The context with the fixed settings and the request's own.
    JxrWindow window = {};
    // A raw pointer: there is no return between the null check and destroy, and a new one in
    // between would leak the context.
    JxrCodecContext* context
        = JxrCodecContext::createForEncoding(uint32_t(request.width), uint32_t(request.height), &window);
    if (!context)
        return false;
    uint32_t tileSizes[2] = { 0, 0 };
    context->setInternalColorFormat(int(request.colourFormat), 4);
    context->setOutputColorFormat(7);
    context->setOutputBitDepth(1);
    context->setBandsPresent(0);
    // With alpha the request's trim value is ignored and 0 is used.
    context->setTrimFlexbits(request.hasAlpha ? 0 : int(request.trimFlexBits));
    context->setOverlapMode(0);
    context->setHardTiling(1);
    context->setFrequencyMode(0);
    context->setProfile(111);
    context->setLevel(255);
    context->setLongWordFlag(1);
    context->setAlphaPlane(request.hasAlpha ? 1 : 0);
    context->setTileColumnCount(1);
    context->setTileRowCount(1);
    context->setTileColumnWidths(tileSizes);
    context->setTileRowHeights(tileSizes);
    context->setPixelFormatIndex(container->pixelFormat());
    if (request.qualityFromStream)
        context->setLosslessQuantiser();
    else
        context->setUniformQuantiser(int(request.quality));
    // 5-6. Encode behind the directory.
    container->writeDirectory();
    // The callback and setAlphaPlane both follow hasAlpha; if they disagreed, the sample stride
    // would not fit the planes being encoded.
    context->setInputCallback(request.hasAlpha ? &jxrSourceMacroblockAlpha : &jxrSourceMacroblockOpaque);
    context->setUserData(const_cast<JpegXrEncodeRequest*>(&request));
    // An error from writing the directory becomes the result, and the encode is skipped.
    int32_t result = container->error() ? container->error() : jxrEncodeImage(context, container.get());
    JxrCodecContext::destroy(context);
    // 7. The file is the container's bytes.
    if (result != 0 || container->finishImagePlane() != 0)
        return false;
    // Read only after finishImagePlane succeeds, and copied because the container is destroyed on
    // return.
    JxrByteStream& bytes = container->output();
    out->assign(bytes.bytes(), bytes.bytes() + bytes.size());
    return true;
}

void installJxrBitmapEncoder()
{
    registerJpegXrEncoder(&encodeBitmapJpegXr);
}
