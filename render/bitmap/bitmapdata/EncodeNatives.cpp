// render/bitmap/bitmapdata/EncodeNatives.cpp: encode, which compresses a
// rectangle of the bitmap as PNG, JPEG or JPEG XR into a byte array at its
// position, the kind chosen by the class of the options object.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/BitmapData.h"
#include "gen/platform/JPEGEncoderOptions.h"
#include "gen/platform/JPEGXREncoderOptions.h"
#include "gen/platform/PNGEncoderOptions.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/RectangleConversion.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataErrors.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/bitmapdata/BitmapEncoders.h"
#include "render/bitmap/bitmapdata/NativeArguments.h"
#include "render/bitmap/codecs/PngEncoder.h"
#include "runtime/builtins/bytes/ByteArrayNativeLock.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <exception>

namespace tvmplus {

namespace {

// The byte array as the encoders' output: writes at its position. The
// encoders run C library code (libjpeg, the JPEG XR codec) that a C++
// exception must not cross, so a throwing write is held here, reported as
// a failed write, and rethrown once the encoder has returned.
class ByteArrayOutput final : public PngSink, public EncodedByteSink {
public:
    explicit ByteArrayOutput(ByteArrayObject* bytes)
        : m_bytes(bytes)
    {
    }

    bool begin(PixelSurface*) override { return true; }
    bool write(const uint8_t* bytes, uint32_t length) override
    {
        if (m_pending)
            return false;
        try {
            m_bytes->store().write(bytes, length);
        } catch (...) { // held and rethrown after the encoder returns
            m_pending = std::current_exception();
            return false;
        }
        return true;
    }
    uint32_t tell() override { return m_bytes->getPosition(); }
    void seek(uint32_t position) override { m_bytes->setPosition(position); }
    bool finish() override { return true; }

    void rethrowPending()
    {
        if (m_pending)
            std::rethrow_exception(m_pending);
    }

private:
    ByteArrayObject* m_bytes;
    std::exception_ptr m_pending;
};

} // namespace

ByteArrayObject* BitmapDataObject::encode(ScriptObject* rect, Atom compressor, ByteArrayObject* byteArray)
{
    // 1. Check the arguments.
    BitmapDataCore* receiver = requireCore(true);
    PlayerToplevel* toplevel = playerToplevel();
    toplevel->checkNull(rect, "rectangle");
    if (atomIsNullOrUndefined(compressor))
        toplevel->throwNullParameterError("compressor");
    // 2. Clip the rectangle to the bitmap; an empty one is out of range.
    const SRECT given = rectangleToIntegerRect(rect);
    const SurfaceRect r { std::max(given.xmin, 0), std::min(given.xmax, receiver->getWidth()),
        std::max(given.ymin, 0), std::min(given.ymax, receiver->getHeight()) };
    if (given.isEmpty() || r.isEmpty())
        toplevel->throwRangeError(kIndexOutOfBoundsError);
    // 3. Make the output array if none was given, and hold it while writing.
    if (!byteArray) {
        ClassClosure* type = toplevel->getBuiltinClass(builtinlib::classes::ByteArray);
        Atom argv[1] = { type->toAtom() };
        byteArray = static_cast<ByteArrayObject*>(atomPointer<ScriptObject>(type->construct(0, argv)));
    }
    // Held while the encoders write: a shareable array is refused, and the
    // array cannot become shareable under the write.
    const ByteArrayNativeLock held = lockByteArrayForNative(byteArray, toplevel);
    ByteArrayOutput output(byteArray);
    PixelSurface* surface = receiver->surface();
    ScriptObject* options = atomIsObject(compressor) ? atomPointer<ScriptObject>(compressor) : nullptr;
    bool encoded = false;
    if (isPlatformInstance(toplevel, options, platformlib::classes::PNGEncoderOptions)) {
        // 4. Lossless options: encode with the chosen compression speed.
        const bool fast = platformlib::PNGEncoderOptionsSlotsAccess<>(options).fastCompression();
        encoded = surface && encodePng(surface, r, &output, fast);
    } else if (isPlatformInstance(toplevel, options, platformlib::classes::JPEGEncoderOptions)) {
        // 5. Lossy options: check the quality, then encode.
        const uint32_t quality = platformlib::JPEGEncoderOptionsSlotsAccess<>(options).quality();
        if (quality > 100)
            toplevel->throwRangeError(kIndexOutOfBoundsError);
        encoded = encodeJpeg(&output, surface, r, int32_t(quality));
    } else if (isPlatformInstance(toplevel, options, platformlib::classes::JPEGXREncoderOptions)) {
        // 6. Extended lossy options: check quantization and colour space, then encode.
        platformlib::JPEGXREncoderOptionsSlotsAccess<> fields(options);
        if (fields.quantization() > 100)
            toplevel->throwRangeError(kIndexOutOfBoundsError);
        toplevel->checkNull(fields.colorSpace(), "colorspace");
        static const struct {
            const char* name;
            uint32_t format;
        } kColourSpaces[] = { { "4:4:4", 3 }, { "4:2:2", 2 }, { "4:2:0", 1 }, { "auto", 3 } };
        String* space = core()->internString(fields.colorSpace());
        uint32_t colourFormat = 0;
        for (const auto& entry : kColourSpaces)
            if (space == core()->internStringLatin1(entry.name))
                colourFormat = entry.format;
        if (colourFormat == 0)
            toplevel->throwArgumentError(kInvalidParameterError);
        if (fields.trimFlexBits() > 255)
            toplevel->throwRangeError(kIndexOutOfBoundsError);
        encoded = encodeJpegXR(&output, surface, r, receiver->transparent(), fields.quantization(),
            colourFormat, fields.trimFlexBits());
    } else {
        // 7. Any other options object is refused; errors from the writes surface here.
        toplevel->throwArgumentError(kInvalidParameterError);
    }
    output.rethrowPending();
    // 8. A failed encode throws; otherwise return the array.
    if (!encoded)
        toplevel->throwError(kOperationFailedError);
    return byteArray;
}

} // namespace tvmplus
