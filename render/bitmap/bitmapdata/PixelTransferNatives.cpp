// render/bitmap/bitmapdata/PixelTransferNatives.cpp: bulk exchange of
// pixels with byte arrays and vectors, and the channel histogram. Outside
// the bitmap every pixel is straight-alpha 0xAARRGGBB.
#include "gen/builtin/BuiltinBlock.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/RectangleConversion.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataErrors.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/software/raster/PixelOps.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/bytes/ByteOrder.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"

#include <algorithm>
#include <cstring>

namespace tvmplus {

namespace {

// The rectangle intersected with the bitmap; empty stays empty.
SRECT clipToBitmap(const SRECT& rect, const BitmapDataCore* core)
{
    if (rect.isEmpty())
        return rect;
    SRECT out { std::max(rect.xmin, 0), std::min(rect.xmax, core->getWidth()), std::max(rect.ymin, 0),
        std::min(rect.ymax, core->getHeight()) };
    // A rectangle wholly outside comes out with crossed edges: x 150 to 200 on a bitmap 100 wide
    // gives 150 to 100. One that only touches the edge, 100 to 120, passes as 100 to 100 and has
    // area 0.
    if (out.xmax < out.xmin || out.ymax < out.ymin)
        return SRECT {};
    return out;
}

int64_t areaOf(const SRECT& r)
{
    // Widened before multiplying, since 60000 by 60000 is 3,600,000,000 and overflows a signed
    // 32-bit product.
    return r.isEmpty() ? 0 : int64_t(r.xmax - r.xmin) * int64_t(r.ymax - r.ymin);
}

uint32_t toScript(uint32_t word, bool transparent)
{
    // Transparent bitmaps store premultiplied colour, so it is divided back out; an opaque word is
    // handed over as stored.
    return transparent ? unpremultiplyPixel(word) : word;
}

uint32_t fromScript(uint32_t value, bool transparent)
{
    // Alpha is set to 255 before scaling so that the scale by the original alpha yields both the
    // premultiplied colour and the final alpha. 0x80FF0000 becomes about half-strength red at
    // about half alpha. An opaque bitmap discards the given alpha: 0x00123456 is stored as
    // 0xFF123456.
    return transparent ? scalePixelByAlpha(value | 0xFF000000u, value >> 24) : value | 0xFF000000u;
}

// f(word) for every stored word of r (inside the bitmap), row by row.
template <class F> void forEachPixel(BitmapDataCore* core, const SRECT& r, F&& f)
{
    // The row address is fetched anew for each y, so rows need not be contiguous. f gets a
    // reference and may write in place. The vector methods count elements alongside this walk and
    // depend on its left-to-right, top-to-bottom order.
    for (int32_t y = r.ymin; y < r.ymax; ++y) {
        uint32_t* row = core->pixelAt(r.xmin, y);
        for (int32_t x = 0; x < r.xmax - r.xmin; ++x)
            f(row[x]);
    }
}

ScriptObject* newVectorOf(PlayerToplevel* toplevel, uint32_t elementClass, uint32_t length)
{
    auto* vectors = static_cast<VectorClass*>(toplevel->getBuiltinClass(builtinlib::classes::Vector));
    // Callers cast the result to the vector type that matches elementClass, so the two must be
    // changed together.
    return vectors->newTypedVector(toplevel->getBuiltinClass(elementClass), length);
}

} // namespace

void BitmapDataObject::copyPixelsToByteArray(ScriptObject* rect, ByteArrayObject* data)
{
    BitmapDataCore* core = requireCore(true);
    PlayerToplevel* toplevel = playerToplevel();
    toplevel->checkNull(rect, "rect");
    toplevel->checkNull(data, "data");
    // 1. Clip the rectangle to the bitmap and count its bytes.
    const SRECT r = clipToBitmap(rectangleToIntegerRect(rect), core);
    const uint64_t bytes = uint64_t(areaOf(r)) * 4;
    // 2. The write must end within 32-bit positions.
    const uint64_t position = data->getPosition();
    // The sum is 64-bit so it cannot wrap: position 0xFFFFFFF0 plus a 2 by 2 area, 16 bytes, gives
    // 0x100000000 and is refused before the array is touched.
    if (position + bytes > 0xFFFFFFFFull)
        toplevel->throwMemoryError(kOutOfMemoryError);
    // 3. The bitmap must have pixels; an empty area writes nothing.
    if (!core->pixelsValid())
        raiseInvalidBitmapData(toplevel);
    // Neither the length nor the position changes in this case.
    if (bytes == 0)
        return;
    // 4. Grow the array to hold the pixels.
    if (data->getLength() < position + bytes)
        data->setLength(uint32_t(position + bytes));
    // 5. Copy the rows out in the array's byte order.
    const bool transparent = core->transparent();
    const bool little = data->stream().isLittleEndian();
    // Taken after setLength, because growing the array may move its buffer.
    uint8_t* out = data->store().getBuffer() + position;
    const int32_t width = r.xmax - r.xmin;
    for (int32_t y = r.ymin; y < r.ymax; ++y) {
        const uint32_t* row = core->pixelAt(r.xmin, y);
        // Opaque words need neither unpremultiplying nor swapping here, so the row goes out in one
        // copy.
        if (!transparent && little) {
            std::memcpy(out, row, size_t(width) * 4);
            out += size_t(width) * 4;
            continue;
        }
        // A value 0xAARRGGBB lands as bytes AA RR GG BB in a big-endian array and BB GG RR AA in a
        // little-endian one.
        for (int32_t x = 0; x < width; ++x) {
            uint32_t word = toScript(row[x], transparent);
            if (!little)
                word = byteorder::swapped(word);
            // Copied bytewise because the position need not be a multiple of 4.
            std::memcpy(out, &word, 4);
            out += 4;
        }
    }
    // 6. Leave the position after the written pixels.
    data->setPosition(uint32_t(position + bytes));
}

ByteArrayObject* BitmapDataObject::getPixels(ScriptObject* rect)
{
    // The result is dropped; the call puts the bitmap's check ahead of the rect check and of
    // building the array.
    requireCore(true);
    playerToplevel()->checkNull(rect, "rect");
    ClassClosure* type = playerToplevel()->getBuiltinClass(builtinlib::classes::ByteArray);
    // Slot 0 is the receiver, which the argument count of 0 leaves out.
    Atom argv[1] = { type->toAtom() };
    auto* bytes = static_cast<ByteArrayObject*>(atomPointer<ScriptObject>(type->construct(0, argv)));
    // The position is not rewound afterwards, so a caller reading the pixels back has to reset it.
    copyPixelsToByteArray(rect, bytes);
    return bytes;
}

void BitmapDataObject::setPixels(ScriptObject* rect, ByteArrayObject* inputByteArray)
{
    BitmapDataCore* core = requireCore(true);
    PlayerToplevel* toplevel = playerToplevel();
    toplevel->checkNull(rect, "rect");
    toplevel->checkNull(inputByteArray, "inputByteArray");
    const SRECT r = clipToBitmap(rectangleToIntegerRect(rect), core);
    // Returns quietly without moving the position, even for a bitmap without pixels, where
    // copyPixelsToByteArray raises.
    if (areaOf(r) == 0 || !core->pixelsValid())
        return;
    const bool transparent = core->transparent();
    const bool little = inputByteArray->stream().isLittleEndian();
    const int32_t width = r.xmax - r.xmin;
    const uint32_t rowBytes = uint32_t(width) * 4;
    // A read past the data raises before the rows are marked.
    core->widenInk(r.xmin, r.xmax, r.ymin, r.ymax);
    for (int32_t y = r.ymin; y < r.ymax; ++y) {
        uint32_t* row = core->pixelAt(r.xmin, y);
        // Tested per row, so the slow path starts only where data runs short. At width 10 a row
        // takes 40 bytes; with 100 available, two rows are copied whole, the third stores five
        // values and the sixth read raises.
        if (inputByteArray->getBytesAvailable() < rowBytes) {
            // Value by value: the read raises EOFError 2030 where the data
            // ends, and the rows done so far stay written but unmarked.
            for (int32_t x = 0; x < width; ++x)
                row[x] = fromScript(inputByteArray->readUnsignedInt(), transparent);
            continue;
        }
        const uint32_t position = inputByteArray->getPosition();
        // The raw input lands in the bitmap row first and is converted there in place. The copy
        // bypasses the array's read methods, so the position is advanced by hand.
        std::memcpy(row, inputByteArray->store().readableBuffer() + position, rowBytes);
        inputByteArray->setPosition(position + rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = little ? row[x] : byteorder::swapped(row[x]);
            row[x] = fromScript(v, transparent);
        }
    }
    core->markChanged(r, true);
}

ScriptObject* BitmapDataObject::getVector(ScriptObject* rect)
{
    BitmapDataCore* core = requireCore(true);
    playerToplevel()->checkNull(rect, "rect");
    const SRECT r = clipToBitmap(rectangleToIntegerRect(rect), core);
    const int64_t count = areaOf(r);
    // Made before the validity test, so a bitmap without pixels still answers a vector of the
    // clipped area's length.
    ScriptObject* made = newVectorOf(playerToplevel(), builtinlib::classes::uint, uint32_t(count));
    auto* vector = static_cast<UIntVectorObject*>(made);
    if (count == 0 || !core->pixelsValid())
        return made;
    const bool transparent = core->transparent();
    uint32_t k = 0;
    forEachPixel(core, r, [&](uint32_t& word) { vector->store(k++, toScript(word, transparent)); });
    return made;
}

void BitmapDataObject::setVector(ScriptObject* rect, ScriptObject* imputVector)
{
    BitmapDataCore* core = requireCore(true);
    PlayerToplevel* toplevel = playerToplevel();
    toplevel->checkNull(rect, "rect");
    toplevel->checkNull(imputVector, "imputVector");
    const SRECT r = clipToBitmap(rectangleToIntegerRect(rect), core);
    auto* vector = dynamic_cast<UIntVectorObject*>(imputVector);
    const int64_t count = areaOf(r);
    // A vector of another element type fails the cast and raises the same error as a short one,
    // even for an empty rectangle. Checking the count up front keeps element(k++) in range and
    // means a short vector writes nothing. The count is of the clipped area: a rectangle 10 wide
    // hanging half off the right edge consumes 5 elements per row. Surplus elements are ignored.
    if (!vector || int64_t(vector->elementCount()) < count)
        toplevel->throwRangeError(kIndexOutOfBoundsError);
    if (count == 0 || !core->pixelsValid())
        return;
    const bool transparent = core->transparent();
    uint32_t k = 0;
    forEachPixel(core, r, [&](uint32_t& word) { word = fromScript(vector->element(k++), transparent); });
    core->markChanged(r, true);
}

ScriptObject* BitmapDataObject::histogram(ScriptObject* hRect)
{
    BitmapDataCore* core = requireCore(true);
    // Unlike the other methods here, null is accepted and means the whole bitmap.
    const SRECT r = hRect ? clipToBitmap(rectangleToIntegerRect(hRect), core)
                          : SRECT { 0, core->getWidth(), 0, core->getHeight() };
    // With an empty area or no valid pixels these stay zero, and four full vectors of zeros are
    // returned.
    double counts[4][256] = {};
    if (areaOf(r) > 0 && core->pixelsValid()) {
        const bool transparent = core->transparent();
        forEachPixel(core, r, [&](uint32_t& word) {
            // Counted on unpremultiplied values, in the order red, green, blue, alpha. An opaque
            // 0xFF102030 adds one to counts[0][16], counts[1][32], counts[2][48] and
            // counts[3][255].
            const uint32_t p = toScript(word, transparent);
            counts[0][(p >> 16) & 0xFF] += 1;
            counts[1][(p >> 8) & 0xFF] += 1;
            counts[2][p & 0xFF] += 1;
            counts[3][p >> 24] += 1;
        });
    }
    PlayerToplevel* toplevel = playerToplevel();
    auto* vectors = static_cast<VectorClass*>(toplevel->getBuiltinClass(builtinlib::classes::Vector));
    // The outer vector's element type is itself a vector of Number, so that class has to be
    // instantiated before the outer vector can be made.
    ClassClosure* numbers = vectors->instantiate(toplevel->getBuiltinClass(builtinlib::classes::Number));
    auto* result = static_cast<ObjectVectorObject*>(vectors->newTypedVector(numbers, 4));
    for (uint32_t channel = 0; channel < 4; ++channel) {
        auto* bins
            = static_cast<DoubleVectorObject*>(newVectorOf(toplevel, builtinlib::classes::Number, 256));
        for (uint32_t i = 0; i < 256; ++i)
            bins->store(i, counts[channel][i]);
        result->setUintProperty(channel, bins->toAtom());
    }
    return result;
}

} // namespace tvmplus
