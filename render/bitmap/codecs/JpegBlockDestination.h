// render/bitmap/codecs/JpegBlockDestination.h
//
// JpegBlockDestination: where the JPEG codec writes encoded bytes. The
// codec fills one block of kBlockSize bytes; each full block goes to the
// sink and the block starts over, and the bytes in the last block go to the
// sink when the codec finishes. So a sink (the ByteArray an encode writes
// into) grows in blocks, never byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

class JpegBlockDestination {
public:
    static constexpr size_t kBlockSize = 4096;
    // Runs inside the codec's frames, so it must not throw.
    using Sink = void (*)(void* context, const uint8_t* bytes, size_t length);

    JpegBlockDestination(Sink sink, void* context);
    JpegBlockDestination(const JpegBlockDestination&) = delete;
    JpegBlockDestination& operator=(const JpegBlockDestination&) = delete;

    // Makes this the destination of codec (which must not outlive it).
    void attachTo(jpeg_compress_struct* codec);
    // The manager the codec calls (its three callbacks).
    jpeg_destination_mgr* manager() { return &m_manager.base; }

private:
    struct Manager {
        jpeg_destination_mgr base;
        JpegBlockDestination* owner;
    };
    static void initDestination(j_compress_ptr codec);
    static boolean emptyOutputBuffer(j_compress_ptr codec);
    static void termDestination(j_compress_ptr codec);
    static JpegBlockDestination* ownerOf(j_compress_ptr codec);

    Manager m_manager {};
    Sink m_sink;
    void* m_context;
    JOCTET m_block[kBlockSize];
};
