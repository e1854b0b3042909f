// runtime/builtins/bytes/tests/DataIOTest.cpp: typed reads and writes in both
// byte orders, on the byte array's fast paths and on the generic streams
// (DataInput and DataOutput over a store), which must agree; the text
// readers and writers and their limits; bytes between arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "runtime/builtins/bytes/ByteArrayStream.h"
#include "runtime/builtins/bytes/tests/ByteArrayTestSupport.h"

namespace tvmplus::bytearray_test {
namespace {

// Drives one byte store by two routes, the methods of ByteArrayObject and a ByteArrayStream built
// over its store(), and compares bytes, values and positions. The store's position is shared:
// moving it through the array moves the stream too, so tests rewind between the two reads. Byte
// order is not shared with a stream built by hand, which has to be given its own before use.
// Failing calls run inside outcome(), which turns the raised error into an id and message to
// compare, so a test can go on to check that the position or length did not change.
class DataIOTest : public ByteArrayFixture { };

// One typed value: how each path writes it, and the bytes it gives in big
// endian.
struct TypedCase {
    const char* name;
    std::function<void(ByteArrayObject*)> fast;
    std::function<void(DataOutput&)> generic;
    // Holds a single value, so reversing the whole vector gives the little endian form.
    std::vector<uint8_t> bigEndian;
};

// Two values are wider than their type to show that the high bits are dropped: 0x10102 as a short
// leaves 01 02, and 0x1FF as a byte leaves FF. writeUnsignedInt is paired with the generic
// writeInt because the 32 bits written are the same for both signs.
const TypedCase kTypedCases[] = {
    { "writeShort", [](ByteArrayObject* b) { b->writeShort(0x10102); },
        [](DataOutput& o) { o.writeShort(0x10102); }, { 0x01, 0x02 } },
    { "writeInt", [](ByteArrayObject* b) { b->writeInt(-2); }, [](DataOutput& o) { o.writeInt(-2); },
        { 0xFF, 0xFF, 0xFF, 0xFE } },
    { "writeUnsignedInt", [](ByteArrayObject* b) { b->writeUnsignedInt(0x01020304); },
        [](DataOutput& o) { o.writeInt(0x01020304); }, { 1, 2, 3, 4 } },
    { "writeFloat", [](ByteArrayObject* b) { b->writeFloat(1.5); }, [](DataOutput& o) { o.writeFloat(1.5); },
        { 0x3F, 0xC0, 0, 0 } },
    { "writeDouble", [](ByteArrayObject* b) { b->writeDouble(-2.0); },
        [](DataOutput& o) { o.writeDouble(-2.0); }, { 0xC0, 0, 0, 0, 0, 0, 0, 0 } },
    { "writeByte", [](ByteArrayObject* b) { b->writeByte(0x1FF); }, [](DataOutput& o) { o.writeByte(0x1FF); },
        { 0xFF } },
    { "writeBoolean", [](ByteArrayObject* b) { b->writeBoolean(true); },
        [](DataOutput& o) { o.writeBoolean(true); }, { 1 } },
};

TEST_F(DataIOTest, WritersGiveTheSameBytesOnBothPathsInBothOrders)
{
    for (const TypedCase& c : kTypedCases) {
        for (bool little : { false, true }) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(little ? "little endian" : "big endian");
            std::vector<uint8_t> expected = c.bigEndian;
            if (little)
                std::reverse(expected.begin(), expected.end());

            ByteArrayObject* fast = newByteArray();
            fast->setEndian(string(little ? "littleEndian" : "bigEndian"));
            c.fast(fast);
            EXPECT_EQ(contents(fast), expected);
            // The array started empty at position 0, so the position must equal the number of
            // bytes written.
            EXPECT_EQ(fast->getPosition(), expected.size());

            ByteArrayObject* plain = newByteArray();
            ByteArrayStream stream(plain->store());
            stream.setEndian(little ? DataIOBase::kLittleEndian : DataIOBase::kBigEndian);
            c.generic(stream);
            EXPECT_EQ(contents(plain), expected);
        }
    }
}

TEST_F(DataIOTest, ReadersAgreeOnBothPaths)
{
    // The leading 0x81 has its top bit set, so a signed read differs from an unsigned one: 0x8102
    // is -32510 as a big endian short, while the little endian 0x0281 is 641.
    const std::vector<uint8_t> bytes { 0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08 };
    for (bool little : { false, true }) {
        SCOPED_TRACE(little ? "little endian" : "big endian");
        ByteArrayObject* ba = bytesOf(bytes);
        ba->setEndian(string(little ? "littleEndian" : "bigEndian"));
        ByteArrayStream stream(ba->store());
        stream.setEndian(ba->stream().endian());
        // Runs both reads from position 0 and requires them to stop at the same place. Results
        // travel as double, which holds every 8, 16 and 32-bit integer exactly, so the conversion
        // hides no difference.
        auto both = [&](auto fast, auto generic) {
            ba->setPosition(0);
            const double f = double(fast());
            const uint32_t after = ba->getPosition();
            ba->setPosition(0);
            const double g = double(generic());
            EXPECT_EQ(ba->getPosition(), after);
            return std::pair(f, g);
        };
        // The generic side reads unsigned, and the cast to int16_t supplies the sign that
        // readShort gives itself.
        auto [s, us]
            = both([&] { return ba->readShort(); }, [&] { return int16_t(stream.readUnsignedShort()); });
        EXPECT_EQ(s, us);
        EXPECT_EQ(s, little ? double(0x0281) : double(int16_t(0x8102)));
        auto [i, ui] = both([&] { return ba->readUnsignedInt(); }, [&] { return stream.readUnsignedInt(); });
        EXPECT_EQ(i, ui);
        EXPECT_EQ(i, little ? double(0x04030281u) : double(0x81020304u));
        auto [d, ud] = both([&] { return ba->readDouble(); }, [&] { return stream.readDouble(); });
        // Compared as bits, since == would treat 0.0 and -0.0 as equal and a NaN as unequal to
        // itself.
        EXPECT_EQ(std::bit_cast<uint64_t>(d), std::bit_cast<uint64_t>(ud));
        auto [b, ub]
            = both([&] { return ba->readByte(); }, [&] { return int8_t(stream.readUnsignedByte()); });
        EXPECT_EQ(b, -127);
        EXPECT_EQ(ub, -127);
    }
    // readUnsignedInt over 01 00 00 00 in little endian.
    ByteArrayObject* one = bytesOf({ 1, 0, 0, 0 });
    one->setEndian(string("littleEndian"));
    EXPECT_EQ(one->readUnsignedInt(), 1u);
}

TEST_F(DataIOTest, FloatsAreSinglePrecision)
{
    ByteArrayObject* ba = newByteArray();
    ba->writeFloat(0.1);
    ba->setPosition(0);
    // 0.1 is rounded to the nearest 32-bit float on writing and widened on reading, so the double
    // that comes back is not 0.1.
    EXPECT_EQ(ba->readFloat(), 0.10000000149011612);
    ByteArrayStream stream(ba->store());
    ba->setPosition(0);
    EXPECT_EQ(stream.readFloat(), 0.10000000149011612);
}

TEST_F(DataIOTest, ShortInputRaisesEOFBeforeAnythingMoves)
{
    ByteArrayObject* ba = bytesOf({ 1, 2, 3 });
    // Two bytes remain, fewer than any read below needs. readUTF does find its two length bytes,
    // 02 03 (515 in big endian), but no text after them, so it must also put the position back.
    ba->setPosition(1);
    ByteArrayStream stream(ba->store());
    const std::pair<const char*, std::function<void()>> reads[] = {
        { "readInt", [&] { ba->readInt(); } },
        { "readDouble", [&] { ba->readDouble(); } },
        { "readUTFBytes", [&] { ba->readUTFBytes(3); } },
        { "readUTF", [&] { ba->readUTF(); } },
        { "generic readUnsignedInt", [&] { stream.readUnsignedInt(); } },
        { "generic readUTFBytes", [&] { stream.readUTFBytes(3); } },
        { "readBytes", [&] { ba->readBytes(newByteArray(), 0, 5); } },
    };
    // The reads share one array: each failure has to leave the position at 1, or the next read
    // would start from another state.
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        const Outcome out = outcome(read);
        expectError(out, "EOFError", 2030);
        EXPECT_EQ(out.message, "Error #2030: End of file was encountered.");
        EXPECT_EQ(ba->getPosition(), 1u);
    }
    // A position past the end is allowed; the read must then fail, though 3 - 10 in unsigned
    // arithmetic would look like plenty of bytes.
    ba->setPosition(10);
    EXPECT_EQ(outcome([&] { ba->readByte(); }).errorId, 2030);
}

TEST_F(DataIOTest, UTFBytesSkipTheMarkAndEndAtZero)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    const Case cases[] = {
        { "ends at the first zero", { 0x41, 0x00, 0x42, 0x43, 0x44 }, "A" },
        { "mark skipped", { 0xEF, 0xBB, 0xBF }, "" },
        { "mark skipped before text", { 0xEF, 0xBB, 0xBF, 0x41 }, "A" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteArrayObject* ba = bytesOf(c.bytes);
        const auto n = uint32_t(c.bytes.size());
        EXPECT_EQ(text(ba->readUTFBytes(n)->toAtom()), c.expected);
        // The position moves by the count asked for, not by the text's length: "A" from the first
        // case still consumes 5 bytes.
        EXPECT_EQ(ba->getPosition(), n);
        ba->setPosition(0);
        ByteArrayStream stream(ba->store());
        EXPECT_EQ(text(stream.readUTFBytes(n)->toAtom()), c.expected);
        EXPECT_EQ(ba->getPosition(), n);
    }
    // Two bytes of a mark are no mark: both stay in the text.
    ByteArrayObject* partial = bytesOf({ 0xEF, 0xBB });
    EXPECT_NE(partial->readUTFBytes(2)->length(), 0);
}

TEST_F(DataIOTest, WriteUTFTakesAtMost65535Bytes)
{
    // A named local, because a string made by newStringLatin1 may borrow its text instead of
    // copying it. 65535 is the largest length the two-byte prefix can hold, hence 65537 bytes in
    // total.
    const std::string longest(65535, 'x');
    ByteArrayObject* ba = newByteArray();
    ba->writeUTF(core()->newStringLatin1(longest.c_str()));
    EXPECT_EQ(ba->getLength(), 65537u);
    ba->setPosition(0);
    EXPECT_EQ(ba->readUTF()->length(), 65535);

    const std::string tooLong(65536, 'x');
    ByteArrayObject* other = newByteArray();
    const Outcome out = outcome([&] { other->writeUTF(core()->newStringLatin1(tooLong.c_str())); });
    expectError(out, "RangeError", 2006);
    // The length has to be checked before the prefix goes out, or two stray bytes would remain.
    EXPECT_EQ(other->getLength(), 0u) << "nothing written";

    // Two-byte characters count as their UTF-8 bytes.
    ByteArrayObject* wide = newByteArray();
    const char16_t e[] = u"\u00E9\u00E9";
    wide->writeUTFBytes(core()->newStringUTF16(e, 2));
    EXPECT_EQ(contents(wide), (std::vector<uint8_t> { 0xC3, 0xA9, 0xC3, 0xA9 }));

    EXPECT_EQ(outcome([&] { wide->writeUTF(nullptr); }).errorId, 2007);
}

TEST_F(DataIOTest, BytesBetweenArrays)
{
    // readBytes with count 0 takes everything available and extends the
    // target; the target's position stays.
    ByteArrayObject* source = bytesOf({ 1, 2, 3, 4, 5, 6, 7 });
    ByteArrayObject* target = bytesOf({ 9 });
    target->setPosition(1);
    // The seven bytes land at indexes 2 to 8, and index 1, which the one-byte target did not have,
    // is filled with zero.
    source->readBytes(target, 2, 0);
    EXPECT_EQ(contents(target), (std::vector<uint8_t> { 9, 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ(target->getPosition(), 1u);
    EXPECT_EQ(source->getPosition(), 7u);

    ByteArrayObject* four = bytesOf({ 1, 2, 3, 4 });
    ByteArrayObject* out = newByteArray();
    out->writeBytes(four, 1, 2);
    EXPECT_EQ(contents(out), (std::vector<uint8_t> { 2, 3 }));
    out->writeBytes(four, 4, 0);
    EXPECT_EQ(out->getLength(), 2u) << "offset at the end, no count: nothing";
    ByteArrayStream stream(out->store());
    // Offset 6 is pulled back to the length 4, leaving zero bytes to copy; with a count of 1, as
    // below, the range is still refused.
    stream.writeBytes(four->store(), 6, 0);
    EXPECT_EQ(out->getLength(), 2u) << "the generic writer clamps the offset";
    EXPECT_EQ(outcome([&] { stream.writeBytes(four->store(), 6, 1); }).errorId, 2006);
    // Count 0 means the rest of the source, here 4 - 10, which wraps to 0xFFFFFFFA.
    EXPECT_EQ(outcome([&] { out->writeBytes(four, 10, 0); }).errorId, 2006)
        << "the script count wraps for an offset past the end";
    EXPECT_EQ(outcome([&] { out->writeBytes(four, 0, 5); }).errorId, 2006);
    EXPECT_EQ(outcome([&] { out->writeBytes(nullptr, 0, 0); }).errorId, 2007);
    EXPECT_EQ(outcome([&] { source->readBytes(target, 0xFFFFFFFF, 0); }).errorId, 1000)
        << "nothing left, but the target would grow to 2^32 bytes";
    // Rewound so that two bytes are available and the error comes from the target range:
    // 0xFFFFFFFF + 2 does not fit in 32 bits.
    source->setPosition(0);
    EXPECT_EQ(outcome([&] { source->readBytes(target, 0xFFFFFFFF, 2); }).errorId, 2006);
    EXPECT_EQ(source->getPosition(), 0u);

    // An array written into itself past its capacity.
    ByteArrayObject* self = newByteArray();
    for (int i = 0; i < 4096; ++i)
        self->writeByte(i);
    // The position is 4096, so the copy is appended. Growing may move the buffer that is also the
    // source, so a pointer taken before the growth must not be used after it.
    self->writeBytes(self, 0, 0);
    ASSERT_EQ(self->getLength(), 8192u);
    // Element 300 of the copy, whose value is the low byte of 300, 44.
    EXPECT_EQ(self->getUintProperty(4096 + 300), intToAtom(300 & 0xFF));
}

TEST_F(DataIOTest, ObjectsGoThroughTheToplevelsEncoder)
{
    // Encoding 3 at the position; encoding 0 is the host's.
    ByteArrayObject* ba = bytesOf({ 1 });
    // Starts as undefined, so the null found afterwards must come from the read.
    Atom read = kUndefinedAtom;
    EXPECT_EQ(outcome([&] { read = ba->readObject(); }).errorId, 0);
    EXPECT_EQ(read, kNullObjectAtom);
    EXPECT_EQ(outcome([&] { ba->writeObject(intToAtom(1)); }).errorId, 0);
    // Reading the null marker 1 left the position at 1, so the integer's marker 4 and its value 1
    // follow it.
    EXPECT_EQ(contents(ba), (std::vector<uint8_t> { 1, 4, 1 }));
    ba->setObjectEncoding(0);
    // The position is now at the end, yet the error is 1508 and not end of file: the encoding is
    // refused before any input is needed.
    const Outcome legacy = outcome([&] { ba->readObject(); });
    expectError(legacy, "ArgumentError", 1508);
}

} // namespace
} // namespace tvmplus::bytearray_test
