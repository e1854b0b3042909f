// runtime/builtins/bytes/tests/ByteArrayCompressionTest.cpp: compress and
// uncompress of the three algorithms: the streams they write, round trips,
// and refusals and failures that leave the array exactly as it was.
#include <gtest/gtest.h>

#include <zlib.h>

#include "runtime/builtins/bytes/tests/ByteArrayTestSupport.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/DomainEnv.h"

namespace tvmplus::bytearray_test {
namespace {

// Runs compression through the script method table, so a raised script error comes back as an
// Outcome to compare and not as a C++ exception. A test fills an array with bytesOf, calls
// compress or uncompress on it in place, then reads back content and position. A successful
// compress leaves the position at the end of the output, and a successful uncompress leaves it at
// 0. Refused calls are checked with expectUnchanged, which needs the bytes and position the array
// had before the call.
class ByteArrayCompressionTest : public ByteArrayFixture {
protected:
    Outcome compress(ByteArrayObject* ba, const char* algorithm)
    {
        return invoke(ba, builtinlib::ByteArrayDispatch::compress, { str(algorithm) });
    }
    Outcome uncompress(ByteArrayObject* ba, const char* algorithm)
    {
        return invoke(ba, builtinlib::ByteArrayDispatch::uncompress, { str(algorithm) });
    }
    static std::vector<uint8_t> sample(uint32_t n)
    {
        // The pattern repeats every 13 bytes, so it compresses, and shifts by one every 100 bytes,
        // so a misplaced block shows. For i = 150 the value is 1050 % 13 + 1 = 11. In long samples
        // the sum passes 255 and the cast keeps the low byte.
        std::vector<uint8_t> bytes(n);
        for (uint32_t i = 0; i < n; ++i)
            bytes[i] = uint8_t((i * 7) % 13 + (i / 100));
        return bytes;
    }
    // The array as it was: content, position, length.
    void expectUnchanged(ByteArrayObject* ba, const std::vector<uint8_t>& bytes, uint32_t position)
    {
        // Comparing content covers the length too, because contents copies exactly getLength()
        // bytes.
        EXPECT_EQ(contents(ba), bytes);
        EXPECT_EQ(ba->getPosition(), position);
    }
};

const char* const kAlgorithms[] = { "zlib", "deflate", "lzma" };

TEST_F(ByteArrayCompressionTest, ZlibAndDeflateStreams)
{
    const std::vector<uint8_t> hello { 'h', 'e', 'l', 'l', 'o' };
    ByteArrayObject* z = bytesOf(hello);
    ASSERT_EQ(invoke(z, builtinlib::ByteArrayDispatch::compress).errorId, 0) << "zlib by default";
    const std::vector<uint8_t> zs = contents(z);
    // The slices below cut 2 bytes from the front and 4 from the back, so a shorter stream would
    // make their iterators invalid.
    ASSERT_GT(zs.size(), 6u);
    EXPECT_EQ(zs[0], 0x78);
    EXPECT_EQ(zs[1], 0xDA);
    // A zlib stream ends with the Adler-32 of the plain data, high byte first. For "hello" the
    // byte sum plus 1 is 533 = 0x0215 and the running total of those sums is 1580 = 0x062C, which
    // gives 06 2C 02 15.
    EXPECT_EQ(
        std::vector<uint8_t>(zs.end() - 4, zs.end()), (std::vector<uint8_t> { 0x06, 0x2C, 0x02, 0x15 }));
    EXPECT_EQ(z->getPosition(), z->getLength());

    ByteArrayObject* d = bytesOf(hello);
    ASSERT_EQ(invoke(d, builtinlib::ByteArrayDispatch::deflate).errorId, 0);
    EXPECT_EQ(contents(d), std::vector<uint8_t>(zs.begin() + 2, zs.end() - 4)) << "the same data, no header";
    EXPECT_EQ(d->getPosition(), d->getLength());
}

TEST_F(ByteArrayCompressionTest, LzmaHeader)
{
    ByteArrayObject* ba = bytesOf(sample(100));
    ASSERT_EQ(compress(ba, "lzma").errorId, 0);
    const std::vector<uint8_t> out = contents(ba);
    ASSERT_GT(out.size(), 13u);
    // The last eight of these 13 bytes are the uncompressed length, low byte first: 100 is 0x64
    // followed by zeros.
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 13),
        (std::vector<uint8_t> { 0x5D, 0x00, 0x00, 0x10, 0x00, 0x64, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(ba->getPosition(), ba->getLength());
}

TEST_F(ByteArrayCompressionTest, EachAlgorithmRoundTrips)
{
    for (uint32_t n : { 1u, 5000u, 70000u }) {
        for (const char* algorithm : kAlgorithms) {
            SCOPED_TRACE(algorithm);
            SCOPED_TRACE(n);
            const std::vector<uint8_t> bytes = sample(n);
            ByteArrayObject* ba = bytesOf(bytes);
            // A position in the middle shows that compress takes the whole array and not just the
            // bytes from the position on: the full sample must come back.
            ba->setPosition(n / 2);
            ASSERT_EQ(compress(ba, algorithm).errorId, 0);
            EXPECT_NE(contents(ba), bytes);
            ASSERT_EQ(uncompress(ba, algorithm).errorId, 0);
            EXPECT_EQ(contents(ba), bytes);
            EXPECT_EQ(ba->getPosition(), 0u);
        }
    }
    // The deflate and inflate methods take no algorithm argument, so the pair is checked
    // separately from the loop.
    ByteArrayObject* d = bytesOf(sample(300));
    invoke(d, builtinlib::ByteArrayDispatch::deflate);
    ASSERT_EQ(invoke(d, builtinlib::ByteArrayDispatch::inflate).errorId, 0);
    EXPECT_EQ(contents(d), sample(300));
}

TEST_F(ByteArrayCompressionTest, EmptyArraysStayEmpty)
{
    // Empty input is a success both ways: compress writes no header or checksum, and uncompress
    // does not treat the missing stream as bad data.
    for (const char* algorithm : kAlgorithms) {
        SCOPED_TRACE(algorithm);
        ByteArrayObject* ba = newByteArray();
        EXPECT_EQ(compress(ba, algorithm).errorId, 0);
        EXPECT_EQ(ba->getLength(), 0u);
        EXPECT_EQ(uncompress(ba, algorithm).errorId, 0);
        EXPECT_EQ(ba->getLength(), 0u);
    }
}

// Data the decoder refuses: IOError 2058 with content and position as
// before.
TEST_F(ByteArrayCompressionTest, BadDataLeavesTheArrayAsItWas)
{
    std::vector<uint8_t> gzip(64);
    {
        // Zeroed allocator fields make zlib use its own default allocation functions.
        z_stream z {};
        // Window bits 31 are 15 plus 16, which asks zlib for a gzip wrapper in place of the zlib
        // one.
        ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
        uint8_t text[] = "hello hello";
        z.next_in = text;
        z.avail_in = sizeof text;
        z.next_out = gzip.data();
        z.avail_out = uInt(gzip.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        // total_out is read before deflateEnd releases the stream, and cuts the buffer to the
        // bytes really written.
        gzip.resize(z.total_out);
        deflateEnd(&z);
    }
    ByteArrayObject* deflated = bytesOf(sample(200));
    compress(deflated, "deflate");
    ByteArrayObject* lzma = bytesOf(sample(200));
    compress(lzma, "lzma");
    std::vector<uint8_t> lzmaCorrupt = contents(lzma);
    // The cut is past the 13-byte header, so the header still reads well and the failure has to
    // come from the data behind it.
    lzmaCorrupt.resize(30);
    std::vector<uint8_t> lzmaLonger = contents(lzma);
    lzmaLonger[5] = 0x2C; // claims 300 bytes

    struct Case {
        const char* name;
        const char* algorithm;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        { "a gzip stream", "zlib", gzip },
        { "raw deflate data as zlib", "zlib", contents(deflated) },
        { "garbage", "deflate", { 0xFF, 0xFF, 0xFF, 0xFF, 0x00 } },
        { "truncated zlib", "zlib", { 0x78, 0xDA, 0xCB, 0x48 } },
        { "truncated lzma", "lzma", lzmaCorrupt },
        { "lzma shorter than its header claims", "lzma", lzmaLonger },
        { "lzma properties out of range", "lzma", { 0xFF, 0, 0, 0x10, 0, 5, 0, 0, 0, 0, 0, 0, 0, 1, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteArrayObject* ba = bytesOf(c.bytes);
        // Every case has at least 4 bytes, so 3 lies inside the array, and a position reset to 0
        // by a failed call would be noticed.
        ba->setPosition(3);
        // An equal capacity afterwards shows that a failed decode did not leave the array with a
        // larger or smaller store.
        const uint32_t capacity = ba->store().getCapacity();
        const Outcome out = uncompress(ba, c.algorithm);
        expectError(out, "IOError", 2058);
        EXPECT_EQ(out.message, "Error #2058: There was an error decompressing the data.");
        expectUnchanged(ba, c.bytes, 3);
        EXPECT_EQ(ba->store().getCapacity(), capacity);
    }

    // Bytes after the end of a zlib stream are dropped.
    ByteArrayObject* trailing = bytesOf({ 'a', 'b', 'c' });
    compress(trailing, "zlib");
    trailing->setPosition(trailing->getLength());
    trailing->writeUTFBytes(string("garbage"));
    ASSERT_EQ(uncompress(trailing, "zlib").errorId, 0);
    EXPECT_EQ(contents(trailing), (std::vector<uint8_t> { 'a', 'b', 'c' }));
}

TEST_F(ByteArrayCompressionTest, LzmaHeaderEdges)
{
    // One byte less than the 13-byte header. Such input succeeds without effect, unlike a complete
    // header with bad data, which raises 2058.
    const std::vector<uint8_t> twelve(12, 0x5D);
    ByteArrayObject* small = bytesOf(twelve);
    EXPECT_EQ(uncompress(small, "lzma").errorId, 0) << "shorter than a header: nothing happens";
    expectUnchanged(small, twelve, 0);

    // The length field is 01 00 00 00 01 00 00 00, that is 2^32 + 1. Reading just its low 32 bits
    // would give 1, so the expected MemoryError depends on the high half being looked at.
    const std::vector<uint8_t> huge { 0x5D, 0, 0, 0x10, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0 };
    ByteArrayObject* ba = bytesOf(huge);
    const Outcome out = uncompress(ba, "lzma");
    expectError(out, "MemoryError", 1000);
    expectUnchanged(ba, huge, 0);

    // Here the length fits 32 bits: 00 E0 FF FF is 0xFFFFE000. It is still refused with 1000 and
    // not 2058, so the claimed size decides before the bad data does.
    const std::vector<uint8_t> tooLong { 0x5D, 0, 0, 0x10, 0, 0x00, 0xE0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0 };
    ByteArrayObject* limit = bytesOf(tooLong);
    EXPECT_EQ(uncompress(limit, "lzma").errorId, 1000) << "0xFFFFE000 bytes are beyond any array";
    expectUnchanged(limit, tooLong, 0);
}

TEST_F(ByteArrayCompressionTest, AlgorithmNames)
{
    ByteArrayObject* ba = bytesOf({ 1, 2, 3 });
    // Names are matched by exact case, and an empty name is an unknown algorithm; the zlib default
    // applies when the argument is left out. An unknown name raises the same 2058 as undecodable
    // data.
    for (const char* name : { "ZLIB", "gzip", "" }) {
        SCOPED_TRACE(name);
        for (uint32_t id :
            { builtinlib::ByteArrayDispatch::compress, builtinlib::ByteArrayDispatch::uncompress }) {
            const Outcome out = invoke(ba, id, { str(name) });
            expectError(out, "IOError", 2058);
        }
    }
    const Outcome null = invoke(ba, builtinlib::ByteArrayDispatch::compress, { kNullObjectAtom });
    expectError(null, "TypeError", 2007);
    EXPECT_TRUE(namesOrBare(null, "algorithm")) << null.message;
    expectUnchanged(ba, { 1, 2, 3 }, 0);
}

TEST_F(ByteArrayCompressionTest, SharedAndDomainMemoryArraysAreRefused)
{
    const std::vector<uint8_t> bytes = sample(2048);
    ByteArrayObject* shared = bytesOf(bytes);
    shared->setShareable(true);
    // A second ByteArray over the same store, kept in scope until the test ends so that the store
    // stays shared during the calls.
    ByteArray other(toplevel(), shared->store());
    ByteArrayObject* domain = bytesOf(bytes);
    DomainEnv* env = DomainEnv::create(core(), Domain::create(core(), nullptr), nullptr);
    ASSERT_TRUE(env->setDomainMemory(&domain->store()));
    for (ByteArrayObject* ba : { shared, domain }) {
        for (const char* algorithm : kAlgorithms) {
            SCOPED_TRACE(algorithm);
            const Outcome out = compress(ba, algorithm);
            expectError(out, "ArgumentError", 3735);
            // The sample is not a valid stream for zlib or deflate, so 3735 in place of 2058 shows
            // that the refusal comes before decoding.
            EXPECT_EQ(uncompress(ba, algorithm).errorId, 3735);
            expectUnchanged(ba, bytes, 0);
        }
    }
    // Detaching the store lifts the refusal: the same array compresses right after, so the check
    // follows the current state and leaves no lasting mark.
    env->setDomainMemory(nullptr);
    EXPECT_EQ(compress(domain, "zlib").errorId, 0);
}

} // namespace
} // namespace tvmplus::bytearray_test
