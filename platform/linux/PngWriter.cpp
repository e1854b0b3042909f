// platform/linux/PngWriter.cpp
//
// Screenshots are written for speed, a frame a step: every row takes the
// Sub filter (a flat area's bytes become zeros), and zlib deflates them at
// its fastest level. One thread alone takes some 5 ms for a game's 1136 x
// 640 frame, so the rows are cut into horizontal strips that a few threads
// deflate at once, each strip a raw stream of its own; the streams joined
// after one zlib header decode as one (bench/host).
//
// Reading goes through the C library, which reports errors by a long jump
// to the setjmp of the function that called it: the frames between hold no
// C++ objects, and every buffer those functions use lives in the caller, so
// nothing is skipped by the jump (no exception ever crosses the library).
#include "platform/linux/PngWriter.h"

#include "render/bitmap/core/PixelSurface.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "filtered rows are stored as little-endian words");

namespace {

// straight[a][c]: premultiplied colour c of alpha a as written, rounded to
// nearest and clamped.
const uint8_t* straightTable()
{
    static const std::array<uint8_t, 256 * 256> table = [] {
        std::array<uint8_t, 256 * 256> t {};
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c)
                t[a * 256 + c] = a == 0 || a == 255 ? uint8_t(c)
                                                    : uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
        return t;
    }();
    return table.data();
}

// Each byte of a less each byte of b, modulo 256, for 32 and 64 bits.
template <typename Word> Word subtractBytes(Word a, Word b)
{
    constexpr Word kHigh = Word(0x8080808080808080ull);
    return ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
}

// 0xAARRGGBB words to the bytes R, G, B, A in memory order.
template <typename Word> Word pngOrder(Word p)
{
    return (p & Word(0xFF00FF00FF00FF00ull)) | ((p >> 16) & Word(0x000000FF000000FFull))
        | ((p << 16) & Word(0x00FF000000FF0000ull));
}

// Spare bytes a filtered row needs past its end: pixels are stored as
// whole words.
constexpr size_t kLineSpare = 8;

// One row as filter type 1 (Sub) and its filtered bytes.
void subRow(const uint32_t* in, uint32_t width, bool alpha, uint8_t* line)
{
    line[0] = 1;
    uint8_t* out = line + 1;
    uint32_t left = 0;
    if (!alpha) {
        uint32_t x = 0;
#if defined(__SSE2__)
        // Four pixels a step: their Sub, red and blue swapped, and each
        // half's six bytes stored as one word.
        const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u));
        const __m128i low = _mm_set1_epi32(0xFF);
        const __m128i high = _mm_set1_epi32(0xFF0000);
        const __m128i first = _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF);
        const __m128i second = _mm_set_epi32(0xFFFF, int(0xFF000000u), 0xFFFF, int(0xFF000000u));
        __m128i carried = _mm_setzero_si128();
        for (; x + 4 <= width; x += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i d = _mm_sub_epi8(pixels, _mm_or_si128(_mm_slli_si128(pixels, 4), carried));
            carried = _mm_srli_si128(pixels, 12);
            const __m128i ordered = _mm_or_si128(_mm_and_si128(d, greenAlpha),
                _mm_or_si128(
                    _mm_and_si128(_mm_srli_epi32(d, 16), low), _mm_and_si128(_mm_slli_epi32(d, 16), high)));
            const __m128i packed = _mm_or_si128(
                _mm_and_si128(ordered, first), _mm_and_si128(_mm_srli_epi64(ordered, 8), second));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * size_t(x)), packed);
            _mm_storel_epi64(
                reinterpret_cast<__m128i*>(out + 3 * size_t(x) + 6), _mm_unpackhi_epi64(packed, packed));
        }
        left = uint32_t(_mm_cvtsi128_si32(carried));
#endif
        // Two pixels a step: the Sub of both in one word, then their six
        // bytes stored as one.
        for (; x + 2 <= width; x += 2) {
            uint64_t pair;
            std::memcpy(&pair, in + x, 8);
            const uint64_t before = pair << 32 | left;
            left = uint32_t(pair >> 32);
            const uint64_t d = pngOrder(subtractBytes(pair, before));
            const uint64_t packed = (d & 0xFFFFFFu) | ((d >> 8) & 0xFFFFFF000000u);
            std::memcpy(out + 3 * size_t(x), &packed, 8);
        }
        if (x < width) {
            const uint32_t d = pngOrder(subtractBytes(in[x], left));
            std::memcpy(out + 3 * size_t(x), &d, 4);
        }
        return;
    }
    const uint8_t* straight = straightTable();
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t p = in[x];
        const uint32_t a = p >> 24;
        if (a != 0 && a != 255) {
            const uint8_t* column = straight + a * 256;
            p = a << 24 | uint32_t(column[(p >> 16) & 0xFF]) << 16 | uint32_t(column[(p >> 8) & 0xFF]) << 8
                | column[p & 0xFF];
        }
        const uint32_t d = pngOrder(subtractBytes(p, left));
        std::memcpy(out + 4 * size_t(x), &d, 4);
        left = p;
    }
}

void putBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Rows of 32-bit pixels, row y at first + y x step bytes.
struct PixelRows {
    const uint8_t* first;
    ptrdiff_t step;
    uint32_t width;
    uint32_t height;
    bool alpha;
};

// Filtered bytes a strip holds, or one row where a row is longer: a
// strip's deflate stream ends with a flush and the next starts afresh, a
// few bytes and a little context lost each time, so strips are not small;
// but enough of them that a thread done early takes another and the
// threads end close together.
constexpr size_t kStripBytes = size_t(96) << 10;
// Threads, the calling one among them, that deflate a frame's strips.
constexpr unsigned kMaxThreads = 4;
// Compressed bytes an IDAT chunk holds at most.
constexpr size_t kChunkBytes = size_t(1) << 18;
// What deflate and the checksums take in one call (their lengths are
// 32-bit).
constexpr size_t kCallBytes = size_t(1) << 30;
// Room in a strip's output for the zlib header before it, the sync
// flush's empty block past deflate's bound, and the Adler-32 after it.
constexpr size_t kStripHead = 2;
constexpr size_t kFlushBytes = 16;
constexpr size_t kStripTail = 4;

// A horizontal band of rows, deflated as a raw stream of its own. The
// streams of all strips, in order, make one zlib stream: each but the last
// ends on a sync flush (byte-aligned, not final), the last finishes it.
struct Strip {
    uint32_t firstRow = 0;
    uint32_t rows = 0;
    uint8_t* out = nullptr; // then kStripHead bytes, room for bound bytes, kStripTail
    size_t bound = 0;
    size_t written = 0;
    size_t filteredBytes = 0;
    uLong adler = 1;
};

// The frame's strips and the work that threads share: each takes the
// next strip not yet taken until none is left.
struct StripWork {
    const PixelRows* rows = nullptr;
    size_t lineBytes = 0;
    Strip* strips = nullptr;
    size_t count = 0;
    std::atomic<size_t> next { 0 };
    std::atomic<bool> failed { false };
};

// Deflates strips until none is left, filtering each row into line (a
// row's bytes and kLineSpare); on any failure it marks the work failed.
void deflateStrips(StripWork& work, uint8_t* line)
{
    z_stream stream {};
    // Level 1 with its matches of any distance: as fast on Sub rows as
    // runs of one byte alone (Z_RLE) for a file a sixth smaller, and some
    // five times faster than Huffman codes alone (bench/host).
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        work.failed = true;
        return;
    }
    const PixelRows& rows = *work.rows;
    for (size_t k; !work.failed && (k = work.next++) < work.count;) {
        Strip& strip = work.strips[k];
        const bool last = k + 1 == work.count;
        deflateReset(&stream);
        stream.next_out = strip.out + kStripHead;
        const uint8_t* outEnd = stream.next_out + strip.bound;
        uLong adler = adler32_z(0, nullptr, 0);
        bool ok = true;
        for (uint32_t r = 0; r < strip.rows && ok; ++r) {
            const uint32_t y = strip.firstRow + r;
            subRow(reinterpret_cast<const uint32_t*>(rows.first + ptrdiff_t(y) * rows.step), rows.width,
                rows.alpha, line);
            adler = adler32_z(adler, line, work.lineBytes);
            for (size_t done = 0; done < work.lineBytes && ok;) {
                const size_t piece = std::min(work.lineBytes - done, kCallBytes);
                stream.next_in = line + done;
                stream.avail_in = uInt(piece);
                done += piece;
                const int flush = done < work.lineBytes || r + 1 < strip.rows ? Z_NO_FLUSH
                    : last                                                    ? Z_FINISH
                                                                              : Z_SYNC_FLUSH;
                int status;
                do {
                    stream.avail_out = uInt(std::min(size_t(outEnd - stream.next_out), kCallBytes));
                    status = deflate(&stream, flush);
                } while (status == Z_OK && stream.avail_out == 0 && stream.next_out < outEnd);
                // Stopped for want of room: never a stream cut short
                // written as if whole.
                ok = (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR)
                    && stream.avail_in == 0 && stream.avail_out > 0
                    && (flush != Z_FINISH || status == Z_STREAM_END);
            }
        }
        if (!ok) {
            work.failed = true;
            break;
        }
        strip.written = size_t(stream.next_out - (strip.out + kStripHead));
        strip.adler = adler;
    }
    deflateEnd(&stream);
}

// Writes every byte of the buffers, resuming after a short write; false
// from the first failed one.
bool writeAll(int fd, iovec* parts, size_t count)
{
    while (count > 0) {
        const ssize_t written = ::writev(fd, parts, int(std::min<size_t>(count, IOV_MAX)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        for (size_t left = size_t(written); left > 0;) {
            const size_t step = std::min(left, parts->iov_len);
            parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + step;
            parts->iov_len -= step;
            left -= step;
            if (parts->iov_len == 0) {
                ++parts;
                --count;
            }
        }
        while (count > 0 && parts->iov_len == 0) {
            ++parts;
            --count;
        }
    }
    return true;
}

bool encodeTo(int fd, const PixelRows& rows)
{
    const size_t lineBytes = size_t(rows.width) * (rows.alpha ? 4 : 3) + 1;
    const uint32_t rowsPerStrip = uint32_t(std::clamp<size_t>(kStripBytes / lineBytes, 1, rows.height));
    const size_t stripCount = (size_t(rows.height) + rowsPerStrip - 1) / rowsPerStrip;
    const unsigned threads = unsigned(
        std::min<size_t>(stripCount, std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads)));

    // The one large buffer of a frame: each thread's filtered row, each
    // strip's output. It is not cleared, so only the pages written are
    // touched.
    size_t total = threads * (lineBytes + kLineSpare);
    std::vector<Strip> strips(stripCount);
    for (size_t k = 0; k < stripCount; ++k) {
        Strip& strip = strips[k];
        strip.firstRow = uint32_t(k * rowsPerStrip);
        strip.rows = std::min(rowsPerStrip, rows.height - strip.firstRow);
        strip.filteredBytes = strip.rows * lineBytes;
        strip.bound = deflateBound(nullptr, strip.filteredBytes) + kFlushBytes;
        total += kStripHead + strip.bound + kStripTail;
    }
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[total]);
    uint8_t* next = buffer.get() + threads * (lineBytes + kLineSpare);
    for (Strip& strip : strips) {
        strip.out = next;
        next += kStripHead + strip.bound + kStripTail;
    }

    StripWork work;
    work.rows = &rows;
    work.lineBytes = lineBytes;
    work.strips = strips.data();
    work.count = stripCount;
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(deflateStrips, std::ref(work), buffer.get() + t * (lineBytes + kLineSpare));
        } catch (const std::exception&) {
            break; // fewer threads: those started and this one take every strip
        }
    }
    deflateStrips(work, buffer.get());
    for (std::thread& helper : helpers)
        helper.join();
    if (work.failed)
        return false;

    // The zlib header (deflate, a 32K window, no dictionary) before the
    // first strip, the Adler-32 of all filtered bytes after the last.
    Strip& first = strips.front();
    first.out[0] = 0x78;
    first.out[1] = 0x01;
    uLong adler = first.adler;
    for (size_t k = 1; k < stripCount; ++k)
        adler = adler32_combine(adler, strips[k].adler, z_off_t(strips[k].filteredBytes));
    Strip& lastStrip = strips.back();
    putBE32(lastStrip.out + kStripHead + lastStrip.written, uint32_t(adler));

    // The header, then every strip's bytes as IDAT chunks, then the end.
    static constexpr uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    uint8_t head[8 + 25];
    std::memcpy(head, kSignature, 8);
    uint8_t* ihdr = head + 8;
    putBE32(ihdr, 13);
    std::memcpy(ihdr + 4, "IHDR", 4);
    putBE32(ihdr + 8, rows.width);
    putBE32(ihdr + 12, rows.height);
    ihdr[16] = 8;
    ihdr[17] = rows.alpha ? 6 : 2;
    ihdr[18] = ihdr[19] = ihdr[20] = 0;
    putBE32(ihdr + 21, uint32_t(crc32(0, ihdr + 4, 17)));
    static constexpr uint8_t kEnd[12] = { 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82 };

    size_t chunkCount = 0;
    for (const Strip& strip : strips)
        chunkCount += (kStripHead + strip.written + 4 + kChunkBytes - 1) / kChunkBytes;
    // Each chunk's length and type, then its CRC.
    std::vector<std::array<uint8_t, 12>> framing(chunkCount);
    std::vector<iovec> parts;
    parts.reserve(2 + 3 * chunkCount);
    parts.push_back({ head, sizeof head });
    size_t chunk = 0;
    for (size_t k = 0; k < stripCount; ++k) {
        // The header's two bytes lead the first strip; the Adler-32 ends
        // the last.
        uint8_t* from = strips[k].out + (k == 0 ? 0 : kStripHead);
        const uint8_t* end = strips[k].out + kStripHead + strips[k].written + (k + 1 == stripCount ? 4 : 0);
        for (; from < end; from += kChunkBytes, ++chunk) {
            const size_t length = std::min(size_t(end - from), kChunkBytes);
            uint8_t* frame = framing[chunk].data();
            putBE32(frame, uint32_t(length));
            std::memcpy(frame + 4, "IDAT", 4);
            putBE32(frame + 8, uint32_t(crc32_z(crc32(0, frame + 4, 4), from, length)));
            parts.push_back({ frame, 8 });
            parts.push_back({ from, length });
            parts.push_back({ frame + 8, 4 });
        }
    }
    parts.push_back({ const_cast<uint8_t*>(kEnd), sizeof kEnd });
    return writeAll(fd, parts.data(), parts.size());
}

// Puts the written file at path, so a reader finds the earlier file or
// the new one, whole. An earlier file is exchanged with the new one and
// then removed: renaming over it would have the file system write the new
// file's blocks out first (its guard for files replaced that way), some
// milliseconds a frame on a busy disk, which a screenshot does not need.
bool moveIntoPlace(const std::string& partial, const std::string& path)
{
    if (renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        std::remove(partial.c_str());
        return true;
    }
    // No earlier file, or a file system that cannot exchange.
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

// Written beside the target and moved into place, so no reader sees half
// a file, and a failed write (a full disk, a file size limit) leaves
// nothing of it.
bool writeRows(const PixelRows& rows, const std::string& path)
{
    const std::string partial = path + ".part";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool written;
    try {
        written = encodeTo(fd, rows);
    } catch (const std::bad_alloc&) {
        written = false;
    }
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || !moveIntoPlace(partial, path)) {
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

bool decode(FILE* file, PngImage& out, std::vector<png_bytep>& rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 0;
    // Only what writeSurfacePng makes, and sizes checked before allocation.
    if (channels == 0 || depth != 8 || width == 0 || height == 0
        || uint64_t(width) * height * uint64_t(channels) > (uint64_t(1) << 31)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    out.width = int32_t(width);
    out.height = int32_t(height);
    out.channels = channels;
    out.pixels.assign(size_t(width) * height * size_t(channels), 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.pixels.data() + size_t(y) * width * size_t(channels);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool writeSurfacePng(PixelSurface& surface, const std::string& path)
{
    if (!surface.hasPixels() || surface.format() == kSurface16Opaque)
        return false;
    if (!surface.lock(nullptr))
        return false;
    const ptrdiff_t rowBytes = surface.getRowBytes();
    const int32_t height = surface.height();
    PixelRows rows { surface.getPixels(), rowBytes, uint32_t(surface.width()), uint32_t(height),
        surface.format() == kSurface32Premultiplied };
    if (surface.isBottomUp()) {
        rows.first += ptrdiff_t(height - 1) * rowBytes;
        rows.step = -rowBytes;
    }
    const bool written = writeRows(rows, path);
    surface.unlock();
    return written;
}

bool writeImagePng(const std::vector<uint32_t>& image, int32_t width, int32_t height, const std::string& path)
{
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > image.size())
        return false;
    const PixelRows rows { reinterpret_cast<const uint8_t*>(image.data()), ptrdiff_t(width) * 4,
        uint32_t(width), uint32_t(height), false };
    return writeRows(rows, path);
}

bool readPng(const std::string& path, PngImage& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<png_bytep> rows;
    const bool ok = decode(file, out, rows);
    std::fclose(file);
    return ok;
}
