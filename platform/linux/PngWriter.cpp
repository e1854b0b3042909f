// platform/linux/PngWriter.cpp
//
// Screenshots are written by an encoder of our own made for one case, a
// frame a step: every row takes the Sub filter (a flat area's bytes become
// zeros), and the filtered bytes go into one deflate block of the fixed
// code whose only matches are runs of one byte (distance 1). That writes a
// game's 1136 x 640 frame in a fraction of what a general deflate takes at
// its fastest level (bench/host), for a file somewhat larger. The Adler-32
// of a run is added in one step, so its cost is in the literals alone.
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
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "the bit writer stores words little-endian");

namespace {

constexpr uint32_t kAdlerBase = 65521;
// Filtered bytes are taken in pieces of at most this many, so the Adler
// sums held in 64 bits cannot overflow before they are reduced.
constexpr size_t kPieceBytes = size_t(1) << 20;
// Compressed bytes gathered before they go out as one IDAT chunk.
constexpr size_t kChunkBytes = size_t(1) << 18;
// Room past the chunk's limit for what one step may write before the
// limit is checked again: a block's header (under 600 bytes), or a token
// and a 32-bit store.
constexpr size_t kChunkSlack = 1024;
// Tokens a block holds before its code is built: a byte (below 256) or a
// run's length plus 256.
constexpr size_t kBlockTokens = size_t(1) << 15;

struct Code {
    uint32_t bits = 0; // least significant bit first, as deflate reads them
    uint32_t count = 0;
};

uint32_t reversed(uint32_t code, uint32_t count)
{
    uint32_t out = 0;
    for (uint32_t i = 0; i < count; ++i)
        out |= ((code >> i) & 1) << (count - 1 - i);
    return out;
}

constexpr uint32_t kLiteralSymbols = 286; // bytes, the end of a block, 29 lengths
constexpr uint32_t kEndOfBlock = 256;
constexpr uint32_t kLengthCodeSymbols = 19;

// Each match length's symbol (257 to 285) and its extra bits.
struct LengthCodes {
    std::array<uint16_t, 259> symbol {};
    std::array<uint8_t, 259> extraBits {};
    std::array<uint8_t, 259> extra {};

    LengthCodes()
    {
        static constexpr uint16_t kBase[29] = { 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35,
            43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258 };
        static constexpr uint8_t kExtra[29]
            = { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
        for (uint32_t length = 3; length <= 258; ++length) {
            uint32_t k = 28;
            while (kBase[k] > length)
                --k;
            symbol[length] = uint16_t(257 + k);
            extraBits[length] = kExtra[k];
            extra[length] = uint8_t(length - kBase[k]);
        }
    }
};

const LengthCodes& lengthCodes()
{
    static const LengthCodes codes;
    return codes;
}

// Code lengths of a Huffman code for counts (count symbols, at most
// kLiteralSymbols), none longer than limit; a symbol never seen gets none.
// When the best code is too deep the counts are halved and it is built
// again: flatter counts give a shallower tree, at a small cost in size.
void huffmanLengths(const uint32_t* counts, uint32_t count, uint32_t limit, uint8_t* lengths)
{
    std::array<uint32_t, kLiteralSymbols> weightOf {};
    std::copy(counts, counts + count, weightOf.begin());
    std::array<uint32_t, kLiteralSymbols> order {};
    std::array<uint64_t, 2 * kLiteralSymbols> weight {};
    std::array<uint32_t, 2 * kLiteralSymbols> parent {};
    std::array<uint32_t, 2 * kLiteralSymbols> depth {};
    for (;;) {
        std::fill(lengths, lengths + count, uint8_t(0));
        uint32_t leaves = 0;
        for (uint32_t s = 0; s < count; ++s)
            if (weightOf[s])
                order[leaves++] = s;
        if (leaves < 2) {
            if (leaves == 1)
                lengths[order[0]] = 1;
            return;
        }
        std::sort(order.begin(), order.begin() + leaves, [&](uint32_t a, uint32_t b) {
            return weightOf[a] < weightOf[b] || (weightOf[a] == weightOf[b] && a < b);
        });
        // Two queues: the leaves by weight, then the inner nodes in the
        // order they are made, whose weights never fall.
        for (uint32_t i = 0; i < leaves; ++i)
            weight[i] = weightOf[order[i]];
        uint32_t nextLeaf = 0, nextInner = leaves, made = leaves;
        auto lightest = [&] {
            if (nextLeaf < leaves && (nextInner == made || weight[nextLeaf] <= weight[nextInner]))
                return nextLeaf++;
            return nextInner++;
        };
        while (made < 2 * leaves - 1) {
            const uint32_t a = lightest(), b = lightest();
            weight[made] = weight[a] + weight[b];
            parent[a] = parent[b] = made;
            ++made;
        }
        // A parent is made after its children: depths from the root down.
        depth[made - 1] = 0;
        uint32_t deepest = 0;
        for (uint32_t n = made - 1; n-- > 0;) {
            depth[n] = depth[parent[n]] + 1;
            if (n < leaves)
                deepest = std::max(deepest, depth[n]);
        }
        if (deepest <= limit) {
            for (uint32_t i = 0; i < leaves; ++i)
                lengths[order[i]] = uint8_t(depth[i]);
            return;
        }
        for (uint32_t s = 0; s < count; ++s)
            weightOf[s] = (weightOf[s] + 1) / 2;
    }
}

// The canonical codes of lengths (numerically increasing within a length,
// shorter lengths first).
void canonicalCodes(const uint8_t* lengths, uint32_t count, Code* codes)
{
    uint32_t perLength[16] = {};
    for (uint32_t s = 0; s < count; ++s)
        ++perLength[lengths[s]];
    perLength[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (uint32_t bits = 1; bits < 16; ++bits) {
        code = (code + perLength[bits - 1]) << 1;
        next[bits] = code;
    }
    for (uint32_t s = 0; s < count; ++s)
        codes[s] = lengths[s] ? Code { reversed(next[lengths[s]]++, lengths[s]), lengths[s] } : Code {};
}

// A code of one symbol is incomplete, which a decoder may refuse for the
// code lengths' code: every code is given two symbols at least.
void giveTwoSymbols(uint32_t* counts, uint32_t count)
{
    uint32_t used = 0;
    for (uint32_t s = 0; s < count; ++s)
        used += counts[s] != 0;
    for (uint32_t s = 0; s < count && used < 2; ++s)
        if (counts[s] == 0) {
            counts[s] = 1;
            ++used;
        }
}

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

// The length bytes of b that follow from, before end.
size_t runOf(const uint8_t* from, const uint8_t* end, uint8_t b)
{
    const uint8_t* p = from;
    const uint64_t pattern = uint64_t(b) * 0x0101010101010101ull;
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (const uint64_t differ = word ^ pattern)
            return size_t(p - from) + size_t(std::countr_zero(differ) >> 3);
        p += 8;
    }
    while (p < end && *p == b)
        ++p;
    return size_t(p - from);
}

// Writes one PNG to a file descriptor: the caller gives the header, the
// filtered rows in order and then finishes; false from the first failed
// write on (nothing more is written). Tokens are gathered a block at a
// time and written with a code built from that block's counts.
class FrameEncoder {
public:
    FrameEncoder(int fd, uint16_t* tokens, uint8_t* chunk)
        : m_fd(fd)
        , m_tokens(tokens)
        , m_chunk(chunk)
        , m_out(chunk + 8)
        , m_limit(chunk + 8 + kChunkBytes)
        , m_lengths(lengthCodes())
    {
    }

    bool begin(uint32_t width, uint32_t height, bool alpha)
    {
        static constexpr uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
        uint8_t head[8 + 25];
        std::memcpy(head, kSignature, 8);
        uint8_t* ihdr = head + 8;
        putBE32(ihdr, 13);
        std::memcpy(ihdr + 4, "IHDR", 4);
        putBE32(ihdr + 8, width);
        putBE32(ihdr + 12, height);
        ihdr[16] = 8;
        ihdr[17] = alpha ? 6 : 2;
        ihdr[18] = ihdr[19] = ihdr[20] = 0;
        putBE32(ihdr + 21, uint32_t(crc32(0, ihdr + 4, 17)));
        if (!writeAll(head, sizeof head))
            return false;
        // The zlib header: deflate, a 32K window, no dictionary.
        *m_out++ = 0x78;
        *m_out++ = 0x01;
        return true;
    }

    void row(const uint8_t* line, size_t length)
    {
        while (length > 0) {
            const size_t piece = std::min(length, kPieceBytes);
            tokenizePiece(line, line + piece);
            line += piece;
            length -= piece;
        }
    }

    bool finish()
    {
        writeBlock(true);
        while (m_count > 0) {
            *m_out++ = uint8_t(m_bits);
            m_bits >>= 8;
            m_count = m_count > 8 ? m_count - 8 : 0;
        }
        putBE32(m_out, uint32_t(m_s2 << 16 | m_s1));
        m_out += 4;
        flushChunk();
        static constexpr uint8_t kEnd[12] = { 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82 };
        return m_ok && writeAll(kEnd, sizeof kEnd);
    }

private:
    void put(uint32_t bits, uint32_t count)
    {
        m_bits |= uint64_t(bits) << m_count;
        m_count += count;
        if (m_count >= 32) {
            const uint32_t word = uint32_t(m_bits);
            std::memcpy(m_out, &word, 4);
            m_out += 4;
            m_bits >>= 32;
            m_count -= 32;
        }
    }

    void token(uint16_t value, uint32_t symbol)
    {
        m_tokens[m_tokenCount++] = value;
        ++m_counts[symbol];
        if (m_tokenCount == kBlockTokens)
            writeBlock(false);
    }

    void tokenizePiece(const uint8_t* p, const uint8_t* end)
    {
        uint64_t s1 = m_s1, s2 = m_s2;
        while (p < end) {
            const uint8_t b = *p++;
            token(b, b);
            s1 += b;
            s2 += s1;
            size_t run = runOf(p, end, b);
            if (run < 3)
                continue; // one or two repeats go as literals
            p += run;
            // The run's Adler-32 in one step: s1 grows by b each byte.
            s2 += run * s1 + uint64_t(b) * (run * (run + 1) / 2);
            s1 += run * b;
            s1 %= kAdlerBase;
            s2 %= kAdlerBase;
            while (run >= 3) {
                // Never leave one or two bytes, which no match can take.
                const size_t length = run <= 258 ? run : run - 258 < 3 ? run - 3 : 258;
                token(uint16_t(256 + length), m_lengths.symbol[length]);
                run -= length;
            }
        }
        m_s1 = s1 % kAdlerBase;
        m_s2 = s2 % kAdlerBase;
    }

    // The gathered tokens as one block with a code of their own. Its
    // distance code has two one-bit codes of which only distance 1 (code
    // 0, a 0 bit) is used.
    void writeBlock(bool last)
    {
        if (m_out >= m_limit)
            flushChunk();
        m_counts[kEndOfBlock] = 1;
        giveTwoSymbols(m_counts.data(), kLiteralSymbols);
        uint8_t lengths[kLiteralSymbols + 2];
        huffmanLengths(m_counts.data(), kLiteralSymbols, 15, lengths);
        Code literal[kLiteralSymbols];
        canonicalCodes(lengths, kLiteralSymbols, literal);
        uint32_t literalCount = kLiteralSymbols;
        while (literalCount > 257 && lengths[literalCount - 1] == 0)
            --literalCount;
        lengths[literalCount] = lengths[literalCount + 1] = 1;
        const uint32_t all = literalCount + 2;

        // The code lengths, runs of them as symbols 16 (the last length 3
        // to 6 times more), 17 (3 to 10 zeros) and 18 (11 to 138 zeros).
        uint8_t symbols[kLiteralSymbols + 2], extras[kLiteralSymbols + 2];
        uint32_t items = 0;
        uint32_t lengthCounts[kLengthCodeSymbols] = {};
        auto item = [&](uint8_t symbol, uint8_t extra) {
            symbols[items] = symbol;
            extras[items++] = extra;
            ++lengthCounts[symbol];
        };
        for (uint32_t i = 0; i < all;) {
            const uint8_t length = lengths[i];
            uint32_t run = 1;
            while (i + run < all && lengths[i + run] == length)
                ++run;
            i += run;
            if (length == 0) {
                for (; run >= 11; run -= std::min<uint32_t>(run, 138))
                    item(18, uint8_t(std::min<uint32_t>(run, 138) - 11));
                if (run >= 3) {
                    item(17, uint8_t(run - 3));
                    run = 0;
                }
            } else {
                item(length, 0);
                --run;
                for (; run >= 3; run -= std::min<uint32_t>(run, 6))
                    item(16, uint8_t(std::min<uint32_t>(run, 6) - 3));
            }
            for (; run > 0; --run)
                item(length, 0);
        }
        giveTwoSymbols(lengthCounts, kLengthCodeSymbols);
        uint8_t codeLengths[kLengthCodeSymbols];
        huffmanLengths(lengthCounts, kLengthCodeSymbols, 7, codeLengths);
        Code lengthCode[kLengthCodeSymbols];
        canonicalCodes(codeLengths, kLengthCodeSymbols, lengthCode);
        static constexpr uint8_t kOrder[kLengthCodeSymbols]
            = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15 };
        uint32_t orderCount = kLengthCodeSymbols;
        while (orderCount > 4 && codeLengths[kOrder[orderCount - 1]] == 0)
            --orderCount;

        put(last ? 1 : 0, 1);
        put(2, 2); // a block of its own code
        put(literalCount - 257, 5);
        put(2 - 1, 5);
        put(orderCount - 4, 4);
        for (uint32_t i = 0; i < orderCount; ++i)
            put(codeLengths[kOrder[i]], 3);
        static constexpr uint8_t kExtraBits[3] = { 2, 3, 7 };
        for (uint32_t i = 0; i < items; ++i) {
            const Code& code = lengthCode[symbols[i]];
            put(code.bits, code.count);
            if (symbols[i] >= 16)
                put(extras[i], kExtraBits[symbols[i] - 16]);
        }

        // Every token's code in one table: a byte's, and each run length's
        // symbol, extra bits and distance as one code.
        Code byToken[256 + 259];
        std::copy(literal, literal + 256, byToken);
        for (uint32_t length = 3; length <= 258; ++length) {
            const Code& head = literal[m_lengths.symbol[length]];
            byToken[256 + length] = { head.bits | uint32_t(m_lengths.extra[length]) << head.count,
                head.count + m_lengths.extraBits[length] + 1 };
        }
        for (size_t i = 0; i < m_tokenCount; ++i) {
            if (m_out >= m_limit)
                flushChunk();
            const Code& code = byToken[m_tokens[i]];
            put(code.bits, code.count);
        }
        put(literal[kEndOfBlock].bits, literal[kEndOfBlock].count);
        m_tokenCount = 0;
        m_counts.fill(0);
    }

    // The whole bytes gathered so far as one IDAT chunk (bits not yet a
    // whole byte stay for the next).
    void flushChunk()
    {
        uint8_t* data = m_chunk + 8;
        const size_t length = size_t(m_out - data);
        m_out = data;
        if (length == 0 || !m_ok)
            return;
        putBE32(m_chunk, uint32_t(length));
        std::memcpy(m_chunk + 4, "IDAT", 4);
        putBE32(data + length, uint32_t(crc32(0, m_chunk + 4, uInt(length + 4))));
        m_ok = writeAll(m_chunk, length + 12);
    }

    bool writeAll(const uint8_t* bytes, size_t length)
    {
        while (length > 0) {
            const ssize_t written = ::write(m_fd, bytes, length);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes += written;
            length -= size_t(written);
        }
        return true;
    }

    int m_fd;
    uint16_t* m_tokens;
    size_t m_tokenCount = 0;
    std::array<uint32_t, kLiteralSymbols> m_counts {};
    uint8_t* m_chunk;
    uint8_t* m_out;
    uint8_t* m_limit;
    const LengthCodes& m_lengths;
    uint64_t m_bits = 0;
    uint32_t m_count = 0;
    uint64_t m_s1 = 1;
    uint64_t m_s2 = 0;
    bool m_ok = true;
};

// Rows of 32-bit pixels, row y at first + y x step bytes.
struct PixelRows {
    const uint8_t* first;
    ptrdiff_t step;
    uint32_t width;
    uint32_t height;
    bool alpha;
};

bool encodeTo(int fd, const PixelRows& rows)
{
    const size_t lineBytes = size_t(rows.width) * (rows.alpha ? 4 : 3) + 1;
    // The one allocation of a frame: a block's tokens, a filtered row and
    // the chunk with its length, type and CRC.
    std::vector<uint8_t> buffer(
        2 * kBlockTokens + lineBytes + kLineSpare + 8 + kChunkBytes + kChunkSlack + 4);
    auto* tokens = reinterpret_cast<uint16_t*>(buffer.data());
    uint8_t* line = buffer.data() + 2 * kBlockTokens;
    FrameEncoder encoder(fd, tokens, line + lineBytes + kLineSpare);
    if (!encoder.begin(rows.width, rows.height, rows.alpha))
        return false;
    for (uint32_t y = 0; y < rows.height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(rows.first + ptrdiff_t(y) * rows.step);
        subRow(in, rows.width, rows.alpha, line);
        encoder.row(line, lineBytes);
    }
    return encoder.finish();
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
