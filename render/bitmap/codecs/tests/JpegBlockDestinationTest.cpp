// render/bitmap/codecs/tests/JpegBlockDestinationTest.cpp: encoded JPEG
// bytes reach the sink in whole blocks, the rest at the end.
#include "render/bitmap/codecs/JpegBlockDestination.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Plays the codec's part towards a JpegBlockDestination and records what its sink is given: the
// length of each piece and the bytes joined together. One test calls the manager's callbacks by
// hand with chosen byte counts, the other lets libjpeg encode a real image. Both expect pieces of
// 4096 bytes with a possibly shorter last one.
struct Received {
    std::vector<size_t> pieces;
    std::vector<uint8_t> bytes;
};

// The context is the Received passed to the destination's constructor. The bytes are copied during
// the call, so nothing here depends on the block staying unchanged afterwards.
void collect(void* context, const uint8_t* bytes, size_t length)
{
    auto* received = static_cast<Received*>(context);
    received->pieces.push_back(length);
    received->bytes.insert(received->bytes.end(), bytes, bytes + length);
}

// The codec's side of the contract, byte by byte: write into the block,
// hand it over when full, finish.
std::vector<size_t> writeThrough(size_t count)
{
    Received received;
    JpegBlockDestination destination(collect, &received);
    jpeg_compress_struct codec {};
    destination.attachTo(&codec);
    codec.dest->init_destination(&codec);
    for (size_t i = 0; i < count; ++i) {
        // A full block is handed over when the next byte needs room, not as soon as it fills. With
        // exactly 4096 bytes the block therefore arrives from term_destination.
        if (codec.dest->free_in_buffer == 0)
            codec.dest->empty_output_buffer(&codec);
        *codec.dest->next_output_byte++ = JOCTET(i);
        --codec.dest->free_in_buffer;
    }
    codec.dest->term_destination(&codec);
    for (size_t i = 0; i < received.bytes.size(); ++i)
        if (received.bytes[i] != uint8_t(i))
            ADD_FAILURE() << "byte " << i << " changed";
    return received.pieces;
}

TEST(JpegBlockDestination, OutputArrivesInWholeBlocks)
{
    EXPECT_EQ(writeThrough(10000), (std::vector<size_t> { 4096, 4096, 1808 }));
    EXPECT_EQ(writeThrough(4096), (std::vector<size_t> { 4096 }));
    // Finishing with nothing written must not send an empty piece.
    EXPECT_EQ(writeThrough(0), (std::vector<size_t> {}));
}

// A real encode through the codec: a JPEG stream in blocks of 4096 but the
// last.
TEST(JpegBlockDestination, TheCodecWritesAWholeStream)
{
    Received received;
    JpegBlockDestination destination(collect, &received);
    jpeg_compress_struct codec {};
    jpeg_error_mgr errors {};
    // The error manager has to be in place before the compressor is created, because creation can
    // already report through it.
    codec.err = jpeg_std_error(&errors);
    jpeg_create_compress(&codec);
    destination.attachTo(&codec);
    codec.image_width = 256;
    codec.image_height = 256;
    codec.input_components = 1;
    codec.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&codec);
    // Top quality and a busy pattern keep the output well above one block, so the check on whole
    // blocks has something to test.
    jpeg_set_quality(&codec, 100, TRUE);
    jpeg_start_compress(&codec, TRUE);
    std::vector<JSAMPLE> row(256);
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x)
            row[x] = JSAMPLE((x * 7 + y * 13) ^ (x * y));
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&codec, rows, 1);
    }
    jpeg_finish_compress(&codec);
    jpeg_destroy_compress(&codec);
    ASSERT_GE(received.pieces.size(), 2u);
    for (size_t i = 0; i + 1 < received.pieces.size(); ++i)
        EXPECT_EQ(received.pieces[i], 4096u);
    ASSERT_GE(received.bytes.size(), 4u);
    // A whole stream opens with the start marker 0xFF 0xD8 and closes with the end marker 0xFF
    // 0xD9; a lost final piece would show here.
    EXPECT_EQ(received.bytes[0], 0xFF);
    EXPECT_EQ(received.bytes[1], 0xD8);
    EXPECT_EQ(received.bytes[received.bytes.size() - 2], 0xFF);
    EXPECT_EQ(received.bytes.back(), 0xD9);
}

} // namespace
