// render/bitmap/codecs/JpegDecoder.h
//
// The front end around the system libjpeg: it feeds the library from a
// movie StreamReader, keeps it silent, decodes at 1/1, 1/2, 1/4 or 1/8
// straight into a premultiplied 32-bit core (format 5), converts grey,
// RGB, YCbCr and CMYK output to ARGB, and applies the deblocking filter
// (JpegDeblock.h) whose strength comes from the bitmap record and from an
// optional APP14 deblocking segment in the stream.
//
// libjpeg's error exit longjmps back to the front end's entry of the call
// in progress: every libjpeg call is made from a small function that sets
// the jump point and holds no object with a destructor, and none of the
// callbacks can throw. Any libjpeg failure is a false result; the message
// code tells a bad Huffman table apart.
//
// The decoder is a plain record: zero-filled by JpegDecoder::clear before
// use, opened by jpegOpen, closed by jpegClose.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

class SBitmapCore;
class StreamReader;

// The deblocking segment: APP14 whose data begins with this identifier and
// two zero bytes, then a 16-bit big-endian strength.
inline constexpr uint8_t kDeblockingProductId[5] = { 'V', 'e', 'x', 'a', 'B' };

struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// Makes manager silent (nothing printed, no message text) with an exit
// that longjmps to manager->jump; the codec's err pointer. Shared by the
// decoder and the encoder.
jpeg_error_mgr* silentJumpingErrors(JpegErrorManager* manager);

struct JpegDecoder {
    jpeg_decompress_struct decompress;
    JpegErrorManager error;
    jpeg_source_mgr source;
    StreamReader* reader;
    uint8_t buffer[512];
    uint16_t deblockStrength;
    bool hasDeblockSegment;
    bool created;
    // jpegOpen read an image's header already: the next decode starts from
    // it, keeping the deblocking segment it saw.
    bool headerRead;
    // The buffer holds the end-of-image marker the source made up when the
    // reader ran dry: none of it is the reader's to give back.
    bool suppliedEnd;

    static void clear(JpegDecoder* decoder);
};

// Creates the decompressor on reader and reads the header, tables-only
// streams allowed. False on failure; badHuffman set when libjpeg found a
// bad Huffman table.
bool jpegOpen(JpegDecoder* decoder, StreamReader* reader, bool* badHuffman);
// Points an open decoder at another reader (a record decoded with the
// movie's shared tables).
void jpegSetSource(JpegDecoder* decoder, StreamReader* reader);
// Reads the next image's header (an image required) and sizes core from
// it: format 5, the image's width and height, no pixels. The decode that
// follows starts from this header.
bool jpegReadHeaderInto(JpegDecoder* decoder, SBitmapCore* core);
uint32_t jpegImageWidth(const JpegDecoder* decoder);
uint32_t jpegImageHeight(const JpegDecoder* decoder);
// Decodes the next image at 1 / scaleDivisor (1, 2, 4 or 8) into core;
// recordDeblocking is the bitmap record's deblocking value (0 none, 256
// the segment's strength as it is).
bool jpegDecodeInto(JpegDecoder* decoder, SBitmapCore* core, bool* badHuffman, uint32_t recordDeblocking,
    uint32_t scaleDivisor);
void jpegClose(JpegDecoder* decoder);

// Output sides above this fail the decode.
inline constexpr uint32_t kJpegMaxSide = 65500;
