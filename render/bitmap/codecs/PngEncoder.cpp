// render/bitmap/codecs/PngEncoder.cpp
#include "render/bitmap/codecs/PngEncoder.h"

#include "render/bitmap/codecs/PngCrc.h"
#include "render/bitmap/codecs/PngFormat.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr uint8_t kIdatName[4] = { 'I', 'D', 'A', 'T' };

// The process's CRC table, built on first use.
const uint32_t* crcTable()
{
    static uint32_t table[kCrcTableEntries];
    static std::once_flag built;
    std::call_once(built, [] { buildCrcTable(table); });
    return table;
}

void putBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t loadPixel(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A filtered byte's cost: its magnitude read as a signed 8-bit value.
uint32_t cost(uint8_t b)
{
    return b < 128 ? b : 256u - b;
}

// Un-premultiplies one colour: alpha 0 and 255 leave it as it is.
uint8_t straight(uint32_t c, uint32_t alpha)
{
    if (alpha == 0 || alpha == 255)
        return uint8_t(c);
    const uint32_t v = c * 256 / alpha;
    return uint8_t(v > 255 ? 255 : v);
}

// The pixel bytes of one row in PNG order.
void rowBytesOf(const uint8_t* pixels, uint32_t width, bool alpha, uint8_t* out)
{
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t p = loadPixel(pixels + 4 * size_t(x));
        const uint32_t a = p >> 24;
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (alpha) {
            *out++ = straight(r, a);
            *out++ = straight(g, a);
            *out++ = straight(b, a);
            *out++ = uint8_t(a);
        } else {
            *out++ = uint8_t(r);
            *out++ = uint8_t(g);
            *out++ = uint8_t(b);
        }
    }
}

// The deflate stream of one encode, the running IDAT CRC and its output
// buffer; every output block goes to the sink and into the CRC.
struct IdatStream {
    z_stream stream {};
    bool started = false;
    uint32_t crc = 0;
    uint32_t total = 0;
    std::vector<uint8_t> out;
    PngSink* sink;

    explicit IdatStream(PngSink* s)
        : sink(s)
    {
    }
    ~IdatStream()
    {
        if (started)
            deflateEnd(&stream);
    }
    void flushOutput()
    {
        const uint32_t produced = uint32_t(out.size() - stream.avail_out);
        if (produced) {
            // Write results are ignored: the sink reports through finish.
            sink->write(out.data(), produced);
            crc = crcUpdate(crcTable(), crc, out.data(), produced);
            total += produced;
        }
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
    }
    // Feeds bytes with flush; the last deflate result.
    int feed(const uint8_t* bytes, uint32_t length, int flush)
    {
        stream.next_in = const_cast<Bytef*>(bytes);
        stream.avail_in = length;
        int result;
        do {
            result = deflate(&stream, flush);
            if (stream.avail_out == 0)
                flushOutput();
        } while (result == Z_OK && (stream.avail_in > 0 || (flush == Z_FINISH)));
        return result;
    }
};

} // namespace

bool writeChunk(uint32_t type, const uint8_t* data, uint32_t length, PngSink* sink)
{
    const uint32_t* table = crcTable();
    uint8_t head[12];
    putBE32(head, length);
    putBE32(head + 4, type);
    uint32_t crc = crcUpdate(table, 0xFFFFFFFFu, head + 4, 4);
    if (length == 0 || !data) {
        putBE32(head + 8, crc ^ 0xFFFFFFFFu);
        return sink->write(head, 12);
    }
    crc = crcUpdate(table, crc, data, length) ^ 0xFFFFFFFFu;
    uint8_t tail[4];
    putBE32(tail, crc);
    return sink->write(head, 8) && sink->write(data, length) && sink->write(tail, 4);
}

uint8_t choosePngFilter(const uint8_t* row, const uint8_t* previous, uint32_t length, uint32_t bytesPerPixel,
    uint8_t* const out[5])
{
    uint32_t costs[5] = {};
    for (uint32_t i = 0; i < length; ++i) {
        const int left = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
        const int above = previous ? previous[i] : 0;
        const int upperLeft = previous && i >= bytesPerPixel ? previous[i - bytesPerPixel] : 0;
        const uint8_t b = row[i];
        out[0][i] = b;
        out[1][i] = uint8_t(b - left);
        out[2][i] = uint8_t(b - above);
        out[3][i] = uint8_t(b - ((left + above) >> 1));
        out[4][i] = uint8_t(b - pngPaeth(left, above, upperLeft));
        for (int f = 0; f < 5; ++f)
            costs[f] += cost(out[f][i]);
    }
    // Ties go to the lower filter type.
    uint8_t best = 0;
    for (uint8_t f = 1; f < 5; ++f)
        if (costs[f] < costs[best])
            best = f;
    return best;
}

bool encodePng(PixelSurface* surface, const SurfaceRect& rect, PngSink* sink, bool fast)
{
    // A rectangle outside the surface would read past its pixels.
    if (rect.xmin < 0 || rect.ymin < 0 || rect.xmax > surface->width() || rect.ymax > surface->height()
        || rect.xmax < rect.xmin || rect.ymax < rect.ymin)
        return false;
    // 1. Make the checksum table and lock the surface.
    crcTable();
    if (!surface->lock(nullptr))
        return false;
    // 2. Find the area's first pixel and row stride.
    int32_t stride = 0;
    const uint8_t* first = surface->pixelAddress(rect, &stride);
    if (!first) {
        surface->unlock();
        return false;
    }
    // 3. The image size.
    const uint32_t width = uint32_t(rect.xmax - rect.xmin);
    const uint32_t height = uint32_t(rect.ymax - rect.ymin);
    // 4. Keep alpha only if some pixel is not opaque (always, for a fast encode).
    bool alpha;
    if (surface->format() == kSurface32Premultiplied) {
        alpha = fast;
        for (uint32_t y = 0; y < height && !alpha; ++y) {
            const uint8_t* row = first + int64_t(y) * stride;
            for (uint32_t x = 0; x < width; ++x) {
                if ((loadPixel(row + 4 * size_t(x)) >> 24) != 0xFF) {
                    alpha = true;
                    break;
                }
            }
        }
    } else if (surface->format() == kSurface32Opaque) {
        alpha = false;
    } else {
        surface->unlock();
        return false;
    }
    // 5. Write the signature and the header chunk.
    uint8_t header[13];
    putBE32(header, width);
    putBE32(header + 4, height);
    header[8] = 8;
    header[9] = alpha ? 6 : 2;
    header[10] = header[11] = header[12] = 0;
    if (!sink->begin(surface) || !sink->write(kPngSignature, sizeof kPngSignature)
        || !writeChunk(kPngIHDR, header, sizeof header, sink)) {
        surface->unlock(1);
        return false;
    }
    // 6. A width of 31 bits times 4 still fits 64 bits; the row must fit
    // one deflate call's 32-bit count.
    const uint64_t rowBytes64 = uint64_t(width) * (alpha ? 4 : 3);
    if (rowBytes64 + 1 > 0x7FFFFFFF) {
        surface->unlock();
        return false;
    }
    const uint32_t rowBytes = uint32_t(rowBytes64);
    IdatStream idat(sink);
    if (deflateInit2_(&idat.stream, fast ? 1 : 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
            int(sizeof(z_stream)))
        != Z_OK) {
        surface->unlock();
        return false;
    }
    idat.started = true;
    const uint32_t placeholder = sink->tell();
    uint8_t idatHead[8] = { 0, 0, 0, 0, 'I', 'D', 'A', 'T' };
    sink->write(idatHead, 8);
    idat.crc = crcUpdate(crcTable(), 0xFFFFFFFFu, kIdatName, 4);
    // 7. Six row buffers: the pixel bytes (which are also the None
    // candidate), the previous row's, and the Sub, Up, Average and Paeth
    // candidates; each leaves room for its filter type byte in front.
    const size_t rowSize = size_t(rowBytes) + 1;
    std::vector<uint8_t> buffers(6 * rowSize, 0);
    uint8_t* current = buffers.data();
    uint8_t* previous = current + rowSize;
    uint8_t* candidates[5];
    for (int f = 1; f < 5; ++f)
        candidates[f] = buffers.data() + rowSize * size_t(1 + f);
    idat.out.assign(2 * rowSize, 0);
    idat.stream.next_out = idat.out.data();
    idat.stream.avail_out = uInt(idat.out.size());
    // 8. Filter each row (or not, for a fast encode) and compress it.
    int result = Z_OK;
    for (uint32_t y = 0; y < height && result == Z_OK; ++y) {
        rowBytesOf(first + int64_t(y) * stride, width, alpha, current + 1);
        const uint8_t* line;
        if (fast) {
            current[0] = 0;
            line = current;
        } else {
            candidates[0] = current;
            uint8_t* filtered[5];
            for (int f = 0; f < 5; ++f)
                filtered[f] = candidates[f] + 1;
            const uint8_t best = choosePngFilter(
                current + 1, y > 0 ? previous + 1 : nullptr, rowBytes, alpha ? 4 : 3, filtered);
            candidates[best][0] = best;
            line = candidates[best];
            std::swap(current, previous);
        }
        result = idat.feed(line, uint32_t(rowSize), Z_NO_FLUSH);
    }
    // 9. Unlock and finish the compressed stream.
    surface->unlock();
    if (result == Z_OK) {
        idat.feed(nullptr, 0, Z_FINISH);
    }
    idat.flushOutput();
    deflateEnd(&idat.stream);
    idat.started = false;
    // 10. Go back and fill in the data chunk's length, then write its checksum.
    const uint32_t end = sink->tell();
    sink->seek(placeholder);
    putBE32(idatHead, idat.total);
    sink->write(idatHead, 8);
    sink->seek(end);
    uint8_t crc[4];
    putBE32(crc, idat.crc ^ 0xFFFFFFFFu);
    sink->write(crc, 4);
    // 11. Write the end chunk.
    return writeChunk(kPngIEND, nullptr, 0, sink) && sink->finish();
}
