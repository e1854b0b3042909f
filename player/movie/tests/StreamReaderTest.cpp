// player/movie/tests/StreamReaderTest.cpp: the shared data block, the tag
// walker and the byte and bit readers, over bytes the tests write.
#include "player/display/DisplayGeometry.h"
#include "player/movie/BitReader.h"
#include "player/movie/SharedDataBuffer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes bit fields most significant bit first, the way movies pack them.
class BitWriter {
public:
    void bits(uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    void sbits(int32_t value, int n) { bits(uint32_t(value) & (n == 32 ? ~0u : (1u << n) - 1), n); }
    void bit(uint32_t b)
    {
        if (m_used == 0)
            out.push_back(0);
        out.back() |= uint8_t(b << (7 - m_used));
        m_used = (m_used + 1) % 8;
    }
    void sync() { m_used = 0; }
    // Bits needed for a signed value.
    static int signedBits(int32_t v)
    {
        int n = 1;
        while (n < 32 && (v < -(int64_t(1) << (n - 1)) || v >= (int64_t(1) << (n - 1))))
            ++n;
        return n;
    }

    void rect(const SRECT& r)
    {
        const int n
            = std::max({ signedBits(r.xmin), signedBits(r.xmax), signedBits(r.ymin), signedBits(r.ymax) });
        bits(n, 5);
        for (int32_t v : { r.xmin, r.xmax, r.ymin, r.ymax })
            sbits(v, n);
        sync();
    }
    void matrix(const MATRIX& m)
    {
        const bool scale = m.a != MATRIX::kOne || m.d != MATRIX::kOne;
        bit(scale);
        if (scale) {
            const int n = std::max(signedBits(m.a), signedBits(m.d));
            bits(n, 5);
            sbits(m.a, n);
            sbits(m.d, n);
        }
        const bool rotate = m.b != 0 || m.c != 0;
        bit(rotate);
        if (rotate) {
            const int n = std::max(signedBits(m.b), signedBits(m.c));
            bits(n, 5);
            sbits(m.b, n);
            sbits(m.c, n);
        }
        const int n = std::max(signedBits(m.tx), signedBits(m.ty));
        bits(n, 5);
        sbits(m.tx, n);
        sbits(m.ty, n);
        sync();
    }
    void colorTransform(const ColorTransform& ct, bool withAlpha)
    {
        bits(uint32_t(ct.flags), 2);
        int n = 1;
        for (int16_t v : { ct.redMultiplier, ct.greenMultiplier, ct.blueMultiplier, ct.alphaMultiplier,
                 ct.redOffset, ct.greenOffset, ct.blueOffset, ct.alphaOffset })
            n = std::max(n, signedBits(v));
        bits(n, 4);
        if (ct.flags & 1) {
            for (int16_t v : { ct.redMultiplier, ct.greenMultiplier, ct.blueMultiplier })
                sbits(v, n);
            if (withAlpha)
                sbits(ct.alphaMultiplier, n);
        }
        if (ct.flags & 2) {
            for (int16_t v : { ct.redOffset, ct.greenOffset, ct.blueOffset })
                sbits(v, n);
            if (withAlpha)
                sbits(ct.alphaOffset, n);
        }
        sync();
    }

    Bytes out;

private:
    int m_used = 0;
};

void appendTag(Bytes& out, int code, const Bytes& body, bool longForm = false)
{
    const bool isLong = longForm || body.size() >= 63;
    const uint32_t word = uint32_t(code) << 6 | (isLong ? 63 : uint32_t(body.size()));
    out.push_back(uint8_t(word));
    out.push_back(uint8_t(word >> 8));
    if (isLong)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(body.size() >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
}

int32_t size32(const Bytes& b)
{
    return int32_t(b.size());
}

TEST(StreamReaderTest, TagHeaders)
{
    BitReader r;
    // 0x0040 and nothing after it: code 1 of length 0, end at the position.
    const Bytes shortTag { 0x40, 0x00 };
    r.init(shortTag.data(), 0, size32(shortTag));
    int32_t length = -1;
    EXPECT_EQ(r.readTagHeader(2, &length), 1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(r.position(), 2);
    EXPECT_EQ(r.end(), 2);
    EXPECT_EQ(r.tagCode(), 1);

    // A long length with bit 31 set is corrupt, without the error flag.
    const Bytes negative { 0x7F, 0x00, 0x00, 0x00, 0x00, 0x80 };
    r.init(negative.data(), 0, size32(negative));
    EXPECT_EQ(r.readTagHeader(6), StreamReader::kTagCorrupt);
    EXPECT_FALSE(r.error());

    // A limit one byte short of the tag's end: incomplete, position back at
    // the header; the full limit gives the code. Both header forms.
    for (bool longForm : { false, true }) {
        SCOPED_TRACE(longForm ? "long form" : "short form");
        Bytes movie { 0xAA };
        appendTag(movie, 700, Bytes(10, 7), longForm);
        r.init(movie.data(), 1, size32(movie));
        const int32_t full = size32(movie);
        EXPECT_EQ(r.readTagHeader(full - 1), StreamReader::kTagIncomplete);
        EXPECT_EQ(r.position(), 1);
        EXPECT_EQ(r.readTagHeader(longForm ? 4 : 2), StreamReader::kTagIncomplete)
            << "the header itself is short";
        EXPECT_EQ(r.position(), 1);
        EXPECT_EQ(r.readTagHeader(full, &length), 700);
        EXPECT_EQ(length, 10);
        EXPECT_EQ(r.tagStart(), 1);
        EXPECT_EQ(r.end(), full);
        EXPECT_FALSE(r.error());
    }

    // Arrived by the limit but outside the block: a corrupt tag of code 0.
    r.init(shortTag.data(), 1, size32(shortTag));
    EXPECT_EQ(r.readTagHeader(100), 0);
    EXPECT_TRUE(r.error());
    // A reader in error, or outside its block, reads no header.
    EXPECT_EQ(r.readTagHeader(100), StreamReader::kTagCorrupt);
    r.init(shortTag.data(), 5, size32(shortTag));
    r.clearError();
    EXPECT_EQ(r.readTagHeader(100), StreamReader::kTagCorrupt);
    EXPECT_TRUE(r.error());
}

TEST(StreamReaderTest, WalkingTagsVisitsEachOnce)
{
    Bytes movie;
    appendTag(movie, 9, { 1, 2, 3 });
    appendTag(movie, 26, Bytes(100, 5));
    appendTag(movie, 1, {});
    appendTag(movie, 0, {});
    StreamReader r;
    r.init(movie.data(), 0, size32(movie));
    std::vector<int> codes;
    for (;;) {
        const int32_t code = r.readTagHeader(size32(movie));
        ASSERT_GE(code, 0);
        codes.push_back(code);
        if (code == 0)
            break;
        r.setPosition(r.end());
    }
    EXPECT_EQ(codes, (std::vector<int> { 9, 26, 1, 0 }));
    EXPECT_EQ(r.position(), size32(movie));
}

TEST(StreamReaderTest, ByteReadsFailStickily)
{
    const Bytes bytes { 0x01, 0x02, 0x03, 0x04, 'h', 'i', 0, 'x', 'y' };
    StreamReader r;
    r.init(bytes.data(), 0, size32(bytes));
    EXPECT_EQ(r.readU16(), 0x0201);
    EXPECT_EQ(r.readU8(), 0x03);
    r.setPosition(0);
    EXPECT_EQ(r.readU32(), 0x04030201u);
    EXPECT_STREQ(r.readString(), "hi");
    EXPECT_EQ(r.position(), 7);
    // No NUL before the block's end: null and the error flag.
    EXPECT_EQ(r.readString(), nullptr);
    EXPECT_TRUE(r.error());
    EXPECT_EQ(r.position(), 7);
    EXPECT_EQ(r.readU8(), 0) << "the flag is sticky";

    r.init(bytes.data(), 4, size32(bytes));
    r.clearError(); // the flag outlives a new block until the owner clears it
    char* copy = r.readStringCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "hi");
    VHgc::systemFree(copy);
    r.skip(-7);
    EXPECT_EQ(r.position(), 0);
    r.skip(-1);
    EXPECT_TRUE(r.error()) << "a skip out of the block fails";

    // readBytes never passes end, and a short block fails the read whole.
    r.init(bytes.data(), 0, size32(bytes));
    r.clearError();
    r.setEnd(3);
    uint8_t out[8] = {};
    EXPECT_EQ(r.readBytes(out, 8), 3);
    EXPECT_EQ(out[2], 0x03);
    EXPECT_EQ(r.readBytes(out, 8), 0) << "at end nothing is read";
    EXPECT_FALSE(r.error());
    r.setPosition(5);
    EXPECT_EQ(r.readBytes(out, 8), 0) << "past end reads nothing and does not move back";
    EXPECT_EQ(r.position(), 5);
    r.setEnd(100);
    r.setPosition(7);
    EXPECT_EQ(r.readBytes(out, 8), 0);
    EXPECT_TRUE(r.error());
    EXPECT_EQ(r.position(), 7);

    // Colours: RGB gets alpha 255; a missing byte reads 0 and so does alpha.
    const Bytes colors { 0x11, 0x22, 0x33, 0x44, 0x55 };
    r.init(colors.data(), 0, size32(colors));
    r.clearError();
    EXPECT_EQ(r.readColorARGB(false), 0xFF112233u);
    EXPECT_EQ(r.readColorARGB(true), 0x00445500u);
    EXPECT_TRUE(r.error());
    r.init(colors.data(), 0, size32(colors));
    r.clearError();
    ColorChannels channels;
    r.readColorChannels(&channels, true);
    EXPECT_EQ(channels.red, 0x11);
    EXPECT_EQ(channels.blue, 0x33);
    EXPECT_EQ(channels.alpha, 0x44);
    r.readColorChannels(&channels, true);
    EXPECT_EQ(channels.red, 0x55);
    EXPECT_EQ(channels.green, 0);
    EXPECT_EQ(channels.alpha, 0) << "an alpha to be read but missing is 0";
    r.readColorChannels(&channels, false);
    EXPECT_EQ(channels.alpha, 255) << "an alpha not read is 255";

    // A negative length gives an empty block, never unbounded reads.
    r.init(bytes.data(), 0, -1);
    r.clearError();
    EXPECT_EQ(r.blockLength(), 0);
    EXPECT_EQ(r.end(), StreamReader::kNoEnd);
    EXPECT_EQ(r.readU8(), 0);
    EXPECT_TRUE(r.error());
}

TEST(StreamReaderTest, SharedBlocksAreCountedAndAccounted)
{
    VHgc::CollectorHost host;
    VHgc::GC* gc = host.gc();
    const uint64_t before = gc->externalBytes(1);
    {
        auto* bytes = static_cast<uint8_t*>(VHgc::systemAlloc(64, VHgc::kSystemAllocZero));
        SharedDataBuffer* shared = SharedDataBuffer::create(bytes, 64, true, gc);
        EXPECT_EQ(gc->externalBytes(1), before + 64);
        StreamReader a;
        a.attach(shared, 0, -1);
        EXPECT_EQ(shared->refCount(), 2);
        EXPECT_EQ(a.end(), 64) << "the end is lowered to the block's length";
        // A buffer with two references survives one release.
        SharedDataBuffer::release(shared);
        EXPECT_EQ(a.buffer(), shared);
        EXPECT_EQ(shared->refCount(), 1);
        EXPECT_EQ(a.readU32(), 0u);
        EXPECT_EQ(gc->externalBytes(1), before + 64);

        // A new owning block keeps the collector link; the old one goes.
        auto* more = static_cast<uint8_t*>(VHgc::systemAlloc(16));
        a.setBuffer(more, 16);
        EXPECT_EQ(gc->externalBytes(1), before + 16);
        EXPECT_EQ(a.buffer()->collector(), gc);
        EXPECT_EQ(a.position(), 4) << "setBuffer leaves the position";
        a.setBuffer(nullptr, -1);
        EXPECT_EQ(a.buffer()->length(), 16) << "a negative length changes nothing";
    }
    EXPECT_EQ(gc->externalBytes(1), before);
}

TEST(StreamReaderTest, BitFields)
{
    BitReader r;
    // A count of 0: four zeros, one byte consumed.
    const Bytes zeroRect { 0x00, 0xFF, 0xFF, 0xFF, 0xFF };
    r.init(zeroRect.data(), 0, size32(zeroRect));
    SRECT rect { 1, 2, 3, 4 };
    r.readRect(&rect);
    EXPECT_EQ(rect, (SRECT { 0, 0, 0, 0 }));
    EXPECT_EQ(r.position(), 1);

    // A 1-bit signed read of a set bit is -1; a 32-bit read takes the word.
    const Bytes word { 0x80, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE };
    r.init(word.data(), 0, size32(word));
    r.reset(); // a new block leaves the bit buffer to the caller
    EXPECT_EQ(r.getSBits(1), -1);
    r.reset();
    r.setPosition(4);
    EXPECT_EQ(r.getBits(32), 0x789ABCDEu);
    EXPECT_EQ(r.bitCount(), 0);
    EXPECT_EQ(r.bitBuffer(), 0u);
    // A read across a refill joins the old bits to the new word's.
    r.init(word.data(), 0, size32(word));
    r.reset();
    EXPECT_EQ(r.getBits(28), 0x8012345u);
    EXPECT_EQ(r.getBits(8), 0x67u);
    EXPECT_EQ(r.getBits(0), 0u);
    // A refill near the end reads zeros for the missing bytes and moves on 4.
    r.reset();
    r.setPosition(6);
    EXPECT_EQ(r.getBits(32), 0xBCDE0000u);
    EXPECT_EQ(r.position(), 10);
    EXPECT_FALSE(r.error());
    // From beyond the block: zeros, the flag, the position unchanged.
    EXPECT_EQ(r.getBits(8), 0u);
    EXPECT_TRUE(r.error());
    EXPECT_EQ(r.position(), 10);

    // A matrix without scale or rotate parts is 1.0 on the diagonal.
    BitWriter w;
    w.bits(0, 2);
    w.bits(4, 5);
    w.sbits(-3, 4);
    w.sbits(5, 4);
    w.sync();
    r.init(w.out.data(), 0, size32(w.out));
    r.clearError();
    MATRIX m = MATRIX { 1, 2, 3, 4, 5, 6, MATRIX::kFloat };
    r.readMatrix(&m);
    EXPECT_EQ(m, (MATRIX { 0x10000, 0, 0, 0x10000, -3, 5, MATRIX::kFixed }));
    EXPECT_FALSE(r.error());
    // The matrix read in a tag runs past the tag's end: the flag.
    r.init(w.out.data(), 0, size32(w.out));
    r.setEnd(1);
    r.readMatrixInTag(&m);
    EXPECT_TRUE(r.error());

    // Without multipliers every multiplier stays 256, alpha's too.
    for (bool withAlpha : { false, true }) {
        BitWriter ct;
        ct.bits(2, 2); // offsets only
        ct.bits(9, 4);
        for (int v : { 10, -20, 30, 40 })
            if (v != 40 || withAlpha)
                ct.sbits(v, 9);
        ct.sync();
        r.init(ct.out.data(), 0, size32(ct.out));
        ColorTransform out;
        out.redMultiplier = 7;
        r.readColorTransform(&out, withAlpha);
        EXPECT_EQ(out.redMultiplier, 256);
        EXPECT_EQ(out.greenMultiplier, 256);
        EXPECT_EQ(out.blueMultiplier, 256);
        EXPECT_EQ(out.alphaMultiplier, 256);
        EXPECT_EQ(out.redOffset, 10);
        EXPECT_EQ(out.greenOffset, -20);
        EXPECT_EQ(out.blueOffset, 30);
        EXPECT_EQ(out.alphaOffset, withAlpha ? 40 : 0);
        EXPECT_EQ(out.flags, 2);
        EXPECT_EQ(r.position(), size32(ct.out));
    }
}

// Random records written by the test's writer read back identically.
TEST(StreamReaderTest, WrittenRecordsReadBack)
{
    std::mt19937 random(64);
    auto value = [&](int maxBits) {
        const int bits = 1 + int(random() % uint32_t(maxBits));
        const auto magnitude = int32_t(random() >> (33 - bits));
        return random() % 2 ? magnitude : -magnitude;
    };
    for (int i = 0; i < 2000; ++i) {
        SCOPED_TRACE(i);
        const SRECT rect { value(31), value(31), value(31), value(31) };
        MATRIX m;
        if (random() % 2) {
            m.a = value(31);
            m.d = value(31);
        }
        if (random() % 2) {
            m.b = value(31);
            m.c = value(31);
        }
        m.tx = value(31);
        m.ty = value(31);
        const bool withAlpha = random() % 2;
        ColorTransform ct;
        ct.flags = int32_t(random() % 4);
        if (ct.flags & 1) {
            ct.redMultiplier = int16_t(value(15));
            ct.greenMultiplier = int16_t(value(15));
            ct.blueMultiplier = int16_t(value(15));
            if (withAlpha)
                ct.alphaMultiplier = int16_t(value(15));
        }
        if (ct.flags & 2) {
            ct.redOffset = int16_t(value(15));
            ct.greenOffset = int16_t(value(15));
            ct.blueOffset = int16_t(value(15));
            if (withAlpha)
                ct.alphaOffset = int16_t(value(15));
        }
        BitWriter w;
        w.rect(rect);
        w.matrix(m);
        w.colorTransform(ct, withAlpha);
        w.out.push_back(0xC5); // a byte field after the records

        BitReader r;
        r.init(w.out.data(), 0, size32(w.out));
        SRECT rectBack;
        MATRIX mBack;
        ColorTransform ctBack;
        r.readRect(&rectBack);
        r.readMatrix(&mBack);
        r.readColorTransform(&ctBack, withAlpha);
        ASSERT_EQ(rectBack, rect);
        ASSERT_EQ(mBack, m);
        ASSERT_EQ(ctBack, ct);
        ASSERT_EQ(r.readU8(), 0xC5);
        ASSERT_FALSE(r.error());
    }
}

// A reader of one bit at a time, straight from the bytes, with the fast
// reader's refill rule: bits past the block read as 0.
class ReferenceBits {
public:
    explicit ReferenceBits(const Bytes& bytes)
        : m_bytes(bytes)
    {
    }
    uint32_t get(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const size_t byte = m_bit / 8;
            const uint32_t b = byte < m_bytes.size() ? (m_bytes[byte] >> (7 - m_bit % 8)) & 1 : 0;
            v = v << 1 | b;
            ++m_bit;
        }
        return v;
    }
    void sync() { m_bit = (m_bit + 7) / 8 * 8; }
    size_t bytePosition() const { return m_bit / 8; }

private:
    const Bytes& m_bytes;
    size_t m_bit = 0;
};

TEST(StreamReaderTest, FastReaderAgreesWithABitAtATime)
{
    std::mt19937 random(8120);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        Bytes bytes(1 + random() % 64);
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        BitReader fast;
        fast.init(bytes.data(), 0, size32(bytes));
        ReferenceBits slow(bytes);
        for (int step = 0; step < 60 && slow.bytePosition() + 4 < bytes.size(); ++step) {
            const uint32_t kind = random() % 8;
            if (kind == 0) {
                fast.syncToByte();
                slow.sync();
                ASSERT_EQ(size_t(fast.position()), slow.bytePosition());
                ASSERT_EQ(fast.readU8(), slow.get(8));
                fast.reset();
                continue;
            }
            const int n = int(random() % 33);
            if (kind == 1) {
                const uint32_t raw = slow.get(n);
                const int32_t expected
                    = n == 0 ? 0 : (n == 32 ? int32_t(raw) : int32_t(raw << (32 - n)) >> (32 - n));
                ASSERT_EQ(fast.getSBits(n), expected) << n;
            } else {
                ASSERT_EQ(fast.getBits(n), slow.get(n)) << n;
            }
        }
        EXPECT_FALSE(fast.error());
    }
}

} // namespace
