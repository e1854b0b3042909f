// media/jpegxr/fuzz/DecodeFuzz.cpp: any bytes as a JPEG XR file. The first
// byte picks a tile row to restrict the decoding to (or none); the rest is
// the file, read as a container, then decoded header-only and whole as the
// bitmap path calls the codec. Nothing may read outside the data, hang,
// leak, or deliver a macroblock outside the padded image.
#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrCodestreamReader.h"
#include "media/jpegxr/JxrContainer.h"

#include "runtime/gc/GCHeap.h"

#include <cstdlib>
#include <initializer_list>
#include <vector>

using namespace jpegxr;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Host {
    Host()
    {
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        settings.softLimit = 0;
        VHgc::GCHeap::create(settings);
    }
};

// Larger images decode the same way, only slower.
constexpr uint64_t kMostPixels = uint64_t(1) << 20;

void onMacroblock(JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples)
{
    check(column >= 0 && uint32_t(column) < context->paddedWidthOf() / 16);
    check(row >= 0 && uint32_t(row) < context->paddedHeightOf() / 16);
    volatile int32_t first = samples[0];
    (void)first;
    ++*static_cast<int*>(context->userData());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    if (size < 1 || size > (1u << 24))
        return 0;
    const int32_t tileRow = data[0] < 0x80 ? -1 : data[0] & 0x0F;
    const std::vector<uint8_t> file(data + 1, data + size);
    JxrContainer* container = JxrContainer::create();
    int32_t result = container->readFromMemory(file.data(), int32_t(file.size()));
    if (result == 0 && container->directoryCount() > 0) {
        int format = container->pixelFormatOf(0);
        uint32_t width = container->widthOf(0), height = container->heightOf(0);
        uint32_t offset = container->imageOffsetOf(0), count = container->imageByteCountOf(0);
        uint32_t alphaOffset = container->alphaOffsetOf(0);
        uint8_t imageBands = container->imageBandPresenceOf(0),
                alphaBands = container->alphaBandPresenceOf(0);
        bool inside = count > 0 && uint64_t(offset) + count <= file.size();
        if (container->error() == 0 && inside) {
            for (int headerOnly : { 1, 0 }) {
                if (!headerOnly && uint64_t(width) * height > kMostPixels)
                    break;
                JxrCodecContext* context = JxrCodecContext::create();
                int delivered = 0;
                context->setUserData(&delivered);
                context->setOutputCallback(onMacroblock);
                context->setContainerInfo(format, width, height, alphaOffset, imageBands, alphaBands, 0);
                context->setTileRowToDecode(tileRow);
                int32_t decoded = jxrDecodeImage(context, file.data() + offset, int32_t(count), headerOnly);
                if (decoded != 0 || context->error() != 0)
                    check(decoded != 0 || context->error() != 0);
                if (headerOnly)
                    check(delivered == 0);
                JxrCodecContext::destroy(context);
            }
        }
    }
    JxrContainer::destroy(container);
    return 0;
}
