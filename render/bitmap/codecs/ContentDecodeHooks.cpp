// render/bitmap/codecs/ContentDecodeHooks.cpp
#include "render/bitmap/codecs/ContentDecodeHooks.h"

#include "player/core/CorePlayer.h"
#include "player/display/ImageDecodeJob.h"
#include "player/movie/ContentMovieBuilder.h"
#include "render/bitmap/codecs/AsyncBitmapDecode.h"
#include "render/bitmap/codecs/BitmapDecode.h"
#include "render/bitmap/codecs/GifDecoder.h"
#include "render/bitmap/codecs/PngDecoder.h"
#include "render/bitmap/core/SBitmapCore.h"

namespace {

// The frame header of a JPEG stream: the first start-of-frame marker's
// height and width. Markers are walked by their lengths; fill bytes and
// standalone markers are passed over.
bool readJpegSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height)
{
    if (length < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    uint64_t at = 2;
    while (at + 4 <= length) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9)
            return false;
        const uint32_t segment = uint32_t(data[at + 2]) << 8 | data[at + 3];
        if (segment < 2)
            return false;
        const bool frame
            = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > length)
                return false;
            *height = int32_t(uint32_t(data[at + 5]) << 8 | data[at + 6]);
            *width = int32_t(uint32_t(data[at + 7]) << 8 | data[at + 8]);
            return *width > 0 && *height > 0;
        }
        at += 2 + uint64_t(segment);
    }
    return false;
}

// The AsyncBitmapDecode of a Loader's image as the decode job's work.
class AsyncBitmapDecodeWork final : public ImageDecodeWork {
public:
    explicit AsyncBitmapDecodeWork(AsyncBitmapDecode* decode)
        : m_decode(decode)
    {
    }
    void run() override { m_decode->run(); }
    void complete() override { m_decode->complete(); }
    void cancel() override { m_decode->cancel(); }
    void abandon() override { m_decode->abandon(); }

private:
    std::unique_ptr<AsyncBitmapDecode> m_decode;
};

// 18960 as "18,960".
std::string withThousands(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return value < 0 ? "-" + digits : digits;
}

// The one line of a refused image: its width and height, what they are of.
std::string tooLarge(int64_t width, int64_t height, const char* what)
{
    return "the image's " + withThousands(width) + "\u00d7" + withThousands(height) + " " + what
        + " is larger than the player draws";
}

void say(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
}

std::unique_ptr<ImageDecodeWork> newDecodeWork(SBitmapCore* core, CorePlayer* player, ScriptPlayer* movie)
{
    // Only cores decoded from a record.
    if (!core || !core->definition())
        return nullptr;
    AsyncBitmapDecode* decode = AsyncBitmapDecode::start(core, player, movie);
    if (!decode)
        return nullptr;
    return std::make_unique<AsyncBitmapDecodeWork>(decode);
}

} // namespace

bool readContentImageSize(CorePlayer* player, int32_t type, const uint8_t* data, uint32_t length,
    int32_t* width, int32_t* height, std::string* why)
{
    if (!data)
        return false;
    SBitmapCore sized;
    switch (type) {
    case 1:
        if (readJpegSize(data, length, width, height))
            return true;
        say(why, "the image's JPEG frame header cannot be read");
        return false;
    case 2: {
        if (!player)
            return false;
        PngDecoder png(data, length, &sized, player);
        if (!png.readHeader()) {
            say(why,
                png.refusedWidth() ? tooLarge(png.refusedWidth(), png.refusedHeight(), "size")
                                   : "the image's PNG header cannot be read");
            return false;
        }
        *width = png.width();
        *height = png.height();
        return true;
    }
    case 3: {
        GifDecoder gif(data, length, &sized);
        if (!gif.readHeader()) {
            say(why, "the image's GIF header cannot be read");
            return false;
        }
        // A logical screen beyond the bitmap limits is no header, as for
        // a PNG: no movie is built around a bitmap that cannot be made.
        if (player
            && !CorePlayer::isBitmapSizeAllowed(
                gif.screenWidth(), gif.screenHeight(), player->currentQMVVersion())) {
            say(why, tooLarge(gif.screenWidth(), gif.screenHeight(), "screen"));
            return false;
        }
        *width = gif.screenWidth();
        *height = gif.screenHeight();
        return true;
    }
    default:
        // JPEG XR and the texture container: their registered decoders size
        // a core from the header.
        if (!externalImageHeaderSize(BitmapDecoderKind(type), data, length, &sized)) {
            say(why, "the image's header cannot be read");
            return false;
        }
        *width = sized.getWidth();
        *height = sized.getHeight();
        return true;
    }
}

void installContentDecodeHooks()
{
    content::setImageSizeReader(&readContentImageSize);
    setImageDecodeWorkFactory(&newDecodeWork);
}
