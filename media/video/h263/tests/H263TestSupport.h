// media/video/h263/tests/H263TestSupport.h
//
// What the codec's tests share: the fixtures' pictures unwrapped from their
// FLV container, libavcodec decoding the same bytes as the oracle, a
// per-plane PSNR, the shared tables held for a test's length, and a writer
// of small hand-made pictures.
#pragma once

#include "media/video/h263/H263BitStream.h"
#include "media/video/h263/H263CodeTables.h"
#include "media/video/h263/H263Decoder.h"
#include "media/video/h263/H263QuantTables.h"
#include "media/video/tests/VideoTagFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace h263test {

using Bytes = std::vector<uint8_t>;

inline std::vector<Bytes> readFixture(const std::string& name)
{
    // The pictures follow each tag's video byte.
    std::vector<Bytes> pictures;
    for (Bytes& tag : videotest::videoTagPayloads(std::string(VH_H263_FIXTURES) + "/" + name, 2))
        pictures.emplace_back(tag.begin() + 1, tag.end());
    return pictures;
}

struct Plane {
    int width = 0, height = 0;
    std::vector<uint8_t> samples;
};
struct Picture {
    Plane planes[3];
    // Which input picture this is.
    int64_t index = -1;
};

inline Picture copyPicture(const uint8_t* const planes[3], const int strides[3], int width, int height)
{
    Picture picture;
    for (int p = 0; p < 3; ++p) {
        Plane& plane = picture.planes[p];
        plane.width = p ? (width + 1) / 2 : width;
        plane.height = p ? (height + 1) / 2 : height;
        for (int r = 0; r < plane.height; ++r)
            plane.samples.insert(
                plane.samples.end(), planes[p] + r * strides[p], planes[p] + r * strides[p] + plane.width);
    }
    return picture;
}

// libavcodec's pictures of the same bytes, one per input picture.
inline std::vector<Picture> oracleDecode(const std::vector<Bytes>& pictures)
{
    std::vector<Picture> decoded;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLV1);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) < 0)
        return decoded;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t index = 0;
    auto take = [&] {
        const uint8_t* planes[3] = { frame->data[0], frame->data[1], frame->data[2] };
        const int strides[3] = { frame->linesize[0], frame->linesize[1], frame->linesize[2] };
        decoded.push_back(copyPicture(planes, strides, frame->width, frame->height));
        decoded.back().index = frame->pts;
    };
    for (const Bytes& bytes : pictures) {
        Bytes padded(bytes);
        padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet->data = padded.data();
        packet->size = int(bytes.size());
        packet->pts = index++;
        avcodec_send_packet(context, packet);
        while (avcodec_receive_frame(context, frame) == 0)
            take();
    }
    avcodec_send_packet(context, nullptr);
    while (avcodec_receive_frame(context, frame) == 0)
        take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return decoded;
}

struct Comparison {
    double psnr = INFINITY;
    int largestDifference = 0;
};

inline Comparison compare(const Plane& a, const Plane& b)
{
    Comparison result;
    if (a.samples.size() != b.samples.size() || a.samples.empty()) {
        result.psnr = 0;
        return result;
    }
    double squares = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        const int difference = std::abs(int(a.samples[i]) - int(b.samples[i]));
        squares += double(difference) * difference;
        result.largestDifference = std::max(result.largestDifference, difference);
    }
    if (squares > 0)
        result.psnr = 10 * std::log10(255.0 * 255.0 * double(a.samples.size()) / squares);
    return result;
}

// The process-wide tables a codec owner holds, for one test.
struct HeldTables {
    HeldTables()
    {
        h263AcquireDequantTable();
        h263AcquireQuantTable();
        h263AcquireEncoderCodes();
        h263BuildTcoefIndexMaps();
    }
    ~HeldTables()
    {
        h263ReleaseEncoderCodes();
        h263ReleaseQuantTable();
        h263ReleaseDequantTable();
    }
};

// The decoders' trees held for a test, as a decoder would.
struct HeldTrees {
    HeldTrees() { h263AcquireDecoderTrees(); }
    ~HeldTrees() { h263ReleaseTables(); }
};

// A decoder destroyed with the test, even when an assertion ends it early.
struct Decoder {
    VideoCodecContext* handle;
    Decoder(int32_t width, int32_t height)
        : handle(h263CreateDecoder(width, height))
    {
    }
    ~Decoder() { h263DestroyDecoder(handle); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    int32_t decode(const std::vector<uint8_t>& bytes, const PixelTarget* target = nullptr)
    {
        return h263Decode(handle, bytes.data(), int32_t(bytes.size()), target);
    }
};

// Hand-made pictures, bit by bit, through the codec's own writer.
struct PictureWriter {
    Bytes buffer = Bytes(65536, 0);
    H263BitStream stream {};

    PictureWriter() { h263AttachBitStream(&stream, buffer.data(), int32_t(buffer.size()), 0, 0); }
    void bits(uint32_t value, int n) { h263WriteBits(&stream, value, n); }
    void code(H263Table table, int32_t value) { h263WriteCode(value, h263EncoderCode(table), &stream); }
    // format: a source format; 0 and 1 take the size that follows.
    void header(
        int version, int format, int type, int deblocking, int quantiser, int width = 0, int height = 0)
    {
        bits(1, 17);
        bits(uint32_t(version), 5);
        bits(0, 8);
        bits(uint32_t(format), 3);
        if (format == 0 || format == 1) {
            bits(uint32_t(width), format ? 16 : 8);
            bits(uint32_t(height), format ? 16 : 8);
        }
        bits(uint32_t(type), 2);
        bits(uint32_t(deblocking), 1);
        bits(uint32_t(quantiser), 5);
        bits(0, 1);
    }
    // An I-picture macroblock whose six blocks carry only their DC.
    void flatIntra(int dc)
    {
        code(H263Table::McbpcIntra, 0);
        code(H263Table::Cbpy, 0);
        for (int b = 0; b < 6; ++b)
            bits(uint32_t(dc), 8);
    }
    // DQUANT code 0..3 for -1, -2, +1, +2.
    void flatIntraQuant(int dc, int dquant)
    {
        code(H263Table::McbpcIntra, 4);
        code(H263Table::Cbpy, 0);
        bits(uint32_t(dquant), 2);
        for (int b = 0; b < 6; ++b)
            bits(uint32_t(dc), 8);
    }
    // A P-picture macroblock with one vector difference and no coefficients.
    void vectorOnly(int dx, int dy)
    {
        bits(0, 1);
        code(H263Table::McbpcInter, 0);
        code(H263Table::Cbpy, 15);
        code(H263Table::Mvd, dx);
        code(H263Table::Mvd, dy);
    }
    void flatIntraInP(int dc)
    {
        bits(0, 1);
        code(H263Table::McbpcInter, 12);
        code(H263Table::Cbpy, 0);
        for (int b = 0; b < 6; ++b)
            bits(uint32_t(dc), 8);
    }
    void skipped() { bits(1, 1); }
    Bytes finish()
    {
        h263AlignWriter(&stream);
        return Bytes(buffer.begin(), buffer.begin() + h263WrittenBytes(&stream));
    }
};

} // namespace h263test
