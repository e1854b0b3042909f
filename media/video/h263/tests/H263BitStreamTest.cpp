// media/video/h263/tests/H263BitStreamTest.cpp
//
// The bit reader and writer and the code tables: reads past the end, codes
// at the very end of a picture, codes that match nothing, a full writer,
// and the shared trees' lifetime across decoders.
#include "media/video/h263/H263BitStream.h"
#include "media/video/h263/H263CodeTables.h"
#include "media/video/h263/H263Decoder.h"
#include "media/video/h263/H263Errors.h"
#include "media/video/h263/tests/H263TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using h263test::Bytes;

// Bits given as text ("0101..."), packed most significant first.
Bytes packBits(const std::string& text)
{
    // The size rounds up to whole bytes: 13 bits of text take 2 bytes, and the 3 bits left over
    // stay zero.
    Bytes bytes((text.size() + 7) / 8, 0);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '1')
            bytes[i / 8] |= uint8_t(0x80u >> (i % 8));
    return bytes;
}

// A picture given as bit text, with a stream over it. The stream is attached through a pointer
// into bytes, so the Reader must outlive its reads and should not be copied.
struct Reader {
    Bytes bytes;
    H263BitStream stream {};
    explicit Reader(const std::string& text, uint32_t bitCount = 0)
        : bytes(packBits(text))
    {
        // A bitCount of 0 stands for the whole text. Padding in the last byte is thus outside the
        // picture, and a smaller count cuts a code short.
        h263AttachBitStream(
            &stream, bytes.data(), int32_t(bytes.size()), bitCount ? bitCount : uint32_t(text.size()), 0);
    }
};

TEST(H263BitStream, ReadPastTheEndFailsWithoutMoving)
{
    Reader reader("1010101111001101");
    // One bit more than the 16 present: the read gives 0 and records the error instead of
    // returning a partial value.
    EXPECT_EQ(h263ReadBits(&reader.stream, 17), 0u);
    EXPECT_EQ(h263TakeError(&reader.stream), kH263Truncated);
    EXPECT_EQ(reader.stream.position, 0u);
    // The failed read consumed nothing, so all 16 bits are still there: 1010 1011 1100 1101 is
    // 0xABCD.
    EXPECT_EQ(h263ReadBits(&reader.stream, 16), 0xABCDu);
    EXPECT_EQ(h263TakeError(&reader.stream), kH263Ok);
}

TEST(H263BitStream, ShortReadsMatchLongReads)
{
    Reader a("110100111010110001011101"), b("110100111010110001011101");
    // The lengths add up to 24, the whole text, so the last read ends exactly at the picture's end
    // and the single bit asked for afterwards must fail.
    for (int n : { 3, 9, 1, 7, 4 }) {
        EXPECT_EQ(h263ReadBitsShort(&a.stream, n), h263ReadBits(&b.stream, n)) << n;
        EXPECT_EQ(a.stream.position, b.stream.position);
    }
    EXPECT_EQ(h263ReadBitsShort(&a.stream, 1), 0u);
    EXPECT_EQ(h263TakeError(&a.stream), kH263Truncated);
}

TEST(H263BitStream, CodesDecodeToTheirValues)
{
    // The trees must be held while codes are read: with no holder h263DecoderTree gives null, as
    // TreesFollowTheDecoders checks.
    h263test::HeldTrees trees;
    struct Case {
        H263Table table;
        const char* bits;
        int32_t value;
    };
    const Case cases[] = {
        { H263Table::Mvd, "1", 0 },
        { H263Table::Mvd, "0000000000101", -32 },
        { H263Table::Mvd, "0000000000110", 31 },
        { H263Table::Mvd, "011", -1 },
        { H263Table::McbpcIntra, "0001", 4 },
        { H263Table::McbpcIntra, "000000001", 8 },
        { H263Table::McbpcInter, "010", 8 },
        { H263Table::McbpcInter, "00011", 12 },
        { H263Table::McbpcInter, "000000001", 20 },
        { H263Table::Cbpy, "000010", 6 },
        { H263Table::Cbpy, "11", 15 },
        { H263Table::Tcoef, "110", 12 },
        { H263Table::Tcoef, "0111", 58 },
        { H263Table::Tcoef, "000001011111", 101 },
        { H263Table::Tcoef, "0000011", kH263TcoefEscape },
    };
    for (const Case& c : cases) {
        // Trailing bits must not change which code matches.
        Reader reader(std::string(c.bits) + "1011");
        // No case expects -1000, so a reader that leaves the value unset is noticed.
        int32_t value = -1000;
        EXPECT_EQ(h263ReadCode(h263DecoderTree(c.table), &reader.stream, &value), kH263Ok) << c.bits;
        EXPECT_EQ(value, c.value) << c.bits;
        // Just the code's own bits are consumed; the four trailing ones remain for the next read.
        EXPECT_EQ(reader.stream.position, std::string(c.bits).size());
    }
}

TEST(H263BitStream, EveryCodeOfEveryTableReadsBack)
{
    h263test::HeldTrees trees;
    for (int t = 0; t < int(H263Table::Count); ++t) {
        const H263CodeTable& table = h263CodeTable(H263Table(t));
        for (int32_t k = 0; k < table.count; ++k) {
            // No bits follow the code here, so the reader must accept one that ends on the
            // picture's last bit without needing any lookahead.
            Reader reader(table.codes[k]);
            int32_t value = 0;
            ASSERT_EQ(h263ReadCode(h263DecoderTree(H263Table(t)), &reader.stream, &value), kH263Ok);
            // Codes are stored in order of value, so entry k stands for firstValue + k.
            EXPECT_EQ(value, table.firstValue + k);
        }
    }
}

TEST(H263BitStream, UnmatchedAndCutCodesLeaveThePosition)
{
    h263test::HeldTrees trees;
    int32_t value = 77;
    // No Tcoef code begins this way, which is a different failure from running out of bits:
    // kH263Invalid, not kH263Truncated.
    Reader nothing("000000000111");
    EXPECT_EQ(h263ReadCode(h263DecoderTree(H263Table::Tcoef), &nothing.stream, &value), kH263Invalid);
    EXPECT_EQ(h263TakeError(&nothing.stream), kH263Invalid);
    // The 13-bit code of -32 with only 12 bits in the picture.
    Reader cut("0000000000101", 12);
    EXPECT_EQ(h263ReadCode(h263DecoderTree(H263Table::Mvd), &cut.stream, &value), kH263Truncated);
    EXPECT_EQ(h263TakeError(&cut.stream), kH263Truncated);
    EXPECT_EQ(cut.stream.position, 0u);
    // Neither failure wrote to the output, so a caller must check the result code before using the
    // value.
    EXPECT_EQ(value, 77);
}

TEST(H263BitStream, WriterRoomAndFullWrites)
{
    Bytes buffer(100, 0xFF);
    H263BitStream stream {};
    h263AttachBitStream(&stream, buffer.data(), 100, 0, 0);
    // 100 bytes are 800 bits; the writer holds back 24 of them, which leaves 776.
    EXPECT_EQ(stream.room, 776u);
    // 767 is 59 x 13, so the loop ends with 9 bits of room, one fewer than the next write needs.
    for (int written = 0; written < 767; written += 13)
        h263WriteBits(&stream, 0, written + 13 <= 767 ? 13 : 767 - written);
    EXPECT_EQ(stream.room, 9u);
    // A write that does not fit is refused whole: neither bitCount nor room changes, and a shorter
    // write can still follow.
    h263WriteBits(&stream, 0x3FF, 10);
    EXPECT_EQ(h263TakeError(&stream), kH263OutputFull);
    EXPECT_EQ(stream.bitCount, 767u);
    EXPECT_EQ(stream.room, 9u);
    h263WriteBits(&stream, 0x1FF, 9);
    EXPECT_EQ(h263TakeError(&stream), kH263Ok);
    h263WriteBits(&stream, 1, 1);
    EXPECT_EQ(h263TakeError(&stream), kH263OutputFull);
    // 767 + 9 = 776 bits, exactly 97 bytes.
    EXPECT_EQ(h263WrittenBytes(&stream), 97u);
    // Earlier content does not leak into the written bits.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[96], 0xFF);

    // A buffer smaller than the reserve takes nothing instead of wrapping.
    Bytes tiny(2, 0);
    h263AttachBitStream(&stream, tiny.data(), 2, 0, 0);
    // 16 bits less the reserve of 24 would be negative, and room is unsigned, so it must stop at
    // 0.
    EXPECT_EQ(stream.room, 0u);
    h263WriteBits(&stream, 1, 1);
    EXPECT_EQ(h263TakeError(&stream), kH263OutputFull);
}

TEST(H263BitStream, WrittenCodesAndAlignment)
{
    h263test::HeldTables tables;
    Bytes buffer(16, 0);
    H263BitStream stream {};
    h263AttachBitStream(&stream, buffer.data(), 16, 0, 0);
    h263WriteCode(-32, h263EncoderCode(H263Table::Mvd), &stream);
    EXPECT_EQ(stream.bitCount, 13u);
    // Mvd codes cover -32 to 31. A value outside them records an error and writes no bits, so the
    // count stays at 13.
    h263WriteCode(32, h263EncoderCode(H263Table::Mvd), &stream);
    EXPECT_EQ(h263TakeError(&stream), kH263OutsideTable);
    EXPECT_EQ(stream.bitCount, 13u);
    // The result is the number of padding bits: 3 take 13 to 16, and an aligned stream needs none.
    EXPECT_EQ(h263AlignWriter(&stream), 3);
    EXPECT_EQ(h263AlignWriter(&stream), 0);
    EXPECT_EQ(buffer[0], 0x00);
    // The code's last five bits, 00101, followed by three zero bits of padding give 0x28.
    EXPECT_EQ(buffer[1], 0x28);
}

TEST(H263BitStream, TcoefInverseMapsCoverTheTable)
{
    h263BuildTcoefIndexMaps();
    for (int32_t index = 0; index < kH263TcoefEscape; ++index) {
        const H263RunLevel& event = h263RunLevel(index);
        // The map holds index + 1 so that 0 can mean "no code"; otherwise the first event would
        // look like a miss.
        EXPECT_EQ(h263TcoefIndexOf(event.last, event.run, event.level), index + 1);
    }
    // These three events have no code of their own, so the lookup gives 0.
    EXPECT_EQ(h263TcoefIndexOf(false, 27, 1), 0);
    EXPECT_EQ(h263TcoefIndexOf(true, 1, 3), 0);
    EXPECT_EQ(h263TcoefIndexOf(false, 0, 13), 0);
}

TEST(H263BitStream, TreesFollowTheDecoders)
{
    // This holds if the earlier tests gave back all they held; a leaked reference there shows up
    // here.
    ASSERT_EQ(h263DecoderTree(H263Table::Tcoef), nullptr);
    VideoCodecContext* first = h263CreateDecoder(16, 16);
    const VlcEntry* built = h263DecoderTree(H263Table::Tcoef);
    ASSERT_NE(built, nullptr);
    VideoCodecContext* second = h263CreateDecoder(32, 32);
    // The second decoder shares the trees already built instead of building its own, so the
    // pointer is the same.
    EXPECT_EQ(h263DecoderTree(H263Table::Tcoef), built);
    h263DestroyDecoder(first);
    EXPECT_NE(h263DecoderTree(H263Table::Tcoef), nullptr);
    // The last decoder takes the trees with it; the third one below must be able to build them
    // again.
    h263DestroyDecoder(second);
    EXPECT_EQ(h263DecoderTree(H263Table::Tcoef), nullptr);
    VideoCodecContext* third = h263CreateDecoder(16, 16);
    EXPECT_NE(h263DecoderTree(H263Table::Tcoef), nullptr);
    h263DestroyDecoder(third);
    // A further release with no decoder left reports 0 rather than a negative count.
    EXPECT_EQ(h263ReleaseTables(), 0);
}

TEST(H263BitStream, ForcedReleaseIsNotDroppedTwice)
{
    h263test::HeldTables tables;
    VideoCodecContext* old = h263CreateDecoder(16, 16);
    // The heap's aborting state: every reference dropped at once.
    while (h263ReleaseTables() != 0) { }
    const Bytes picture = [] {
        h263test::PictureWriter writer;
        writer.header(1, 0, 0, 0, 5, 16, 16);
        writer.flatIntra(100);
        return writer.finish();
    }();
    // The decoder outlived its trees, so decoding has to report an error instead of following a
    // null tree.
    EXPECT_EQ(h263Decode(old, picture.data(), int32_t(picture.size()), nullptr), kH263Invalid);
    // Creating a decoder rebuilds the shared trees, which lets the old decoder work again although
    // it holds no reference to them.
    VideoCodecContext* fresh = h263CreateDecoder(16, 16);
    // The old decoder's reference went with the release; destroying it
    // must not take the new decoder's trees away.
    EXPECT_EQ(h263Decode(old, picture.data(), int32_t(picture.size()), nullptr), kH263Ok);
    h263DestroyDecoder(old);
    EXPECT_EQ(h263Decode(fresh, picture.data(), int32_t(picture.size()), nullptr), kH263Ok);
    h263DestroyDecoder(fresh);
    // The new decoder held the last reference, so the trees go with it.
    EXPECT_EQ(h263DecoderTree(H263Table::Tcoef), nullptr);
}

} // namespace
