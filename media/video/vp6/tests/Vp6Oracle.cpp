// media/video/vp6/tests/Vp6Oracle.cpp: the libavcodec reference decode.
#include "media/video/vp6/tests/Vp6Oracle.h"

#include "media/video/vp6/Vp6Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstring>

// Decodes VP6 frames with libavcodec and copies the pictures out as tightly packed planes, and
// packs the planes a decoder handle has published in the same way, so that both can be compared
// byte by byte. One codec context lives as long as the oracle, and inter frames predict from the
// pictures it holds, so a stream has to be passed frame by frame in order. The frame and the
// packet are reused by each decode call and are emptied again before the next one.
struct Vp6Oracle::Impl {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool withAlpha = false;
};

Vp6Oracle::Vp6Oracle(bool withAlpha)
    : m_impl(new Impl)
{
    m_impl->withAlpha = withAlpha;
    const AVCodec* codec = avcodec_find_decoder(withAlpha ? AV_CODEC_ID_VP6A : AV_CODEC_ID_VP6F);
    m_impl->context = avcodec_alloc_context3(codec);
    // With frame threading libavcodec returns pictures some packets late; one thread lets decode()
    // collect the picture of the packet it has just sent.
    m_impl->context->thread_count = 1;
    avcodec_open2(m_impl->context, codec, nullptr);
    m_impl->frame = av_frame_alloc();
    m_impl->packet = av_packet_alloc();
}

Vp6Oracle::~Vp6Oracle()
{
    av_packet_free(&m_impl->packet);
    av_frame_free(&m_impl->frame);
    avcodec_free_context(&m_impl->context);
    delete m_impl;
}

namespace {

// The row offset is computed in intptr_t, so a negative stride, which libavcodec uses for pictures
// stored bottom-up, steps backwards from p.
std::vector<uint8_t> packPlane(const uint8_t* p, int32_t stride, int32_t width, int32_t height)
{
    std::vector<uint8_t> out(size_t(width) * size_t(height));
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(out.data() + size_t(r) * size_t(width), p + intptr_t(r) * stride, size_t(width));
    return out;
}

} // namespace

bool Vp6Oracle::decode(
    const std::vector<uint8_t>& colour, const std::vector<uint8_t>* alpha, Vp6OraclePicture* out)
{
    std::vector<uint8_t> bytes;
    if (m_impl->withAlpha) {
        const size_t n = colour.size();
        // The length is written high byte first: 70000 bytes give 01 11 70.
        bytes = { uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n) };
    }
    bytes.insert(bytes.end(), colour.begin(), colour.end());
    if (alpha)
        bytes.insert(bytes.end(), alpha->begin(), alpha->end());
    AVPacket* packet = m_impl->packet;
    if (av_new_packet(packet, int(bytes.size())) < 0)
        return false;
    std::memcpy(packet->data, bytes.data(), bytes.size());
    const int sent = avcodec_send_packet(m_impl->context, packet);
    // The codec context keeps its own reference or copy of the data, so the packet is released
    // before the result is looked at, on failure as well.
    av_packet_unref(packet);
    if (sent < 0)
        return false;
    AVFrame* f = m_impl->frame;
    if (avcodec_receive_frame(m_impl->context, f) < 0)
        return false;
    out->width = f->width;
    out->height = f->height;
    out->y = packPlane(f->data[0], f->linesize[0], f->width, f->height);
    out->u = packPlane(f->data[1], f->linesize[1], f->width / 2, f->height / 2);
    out->v = packPlane(f->data[2], f->linesize[2], f->width / 2, f->height / 2);
    if (m_impl->withAlpha && f->data[3])
        out->alpha = packPlane(f->data[3], f->linesize[3], f->width, f->height);
    av_frame_unref(f);
    return true;
}

Vp6OraclePicture vp6Packed(VideoCodecContext* handle, int32_t width, int32_t height)
{
    Vp6OraclePicture p;
    PicturePlanes planes;
    int32_t luma = 0, chroma = 0, alphaStride = 0;
    vp6GetPlanes(handle, &planes, &luma, &chroma, &alphaStride);
    p.width = width;
    p.height = height;
    // With nothing published the result has its size set and its planes empty.
    if (!planes.y)
        return p;
    p.y = packPlane(planes.y, luma, width, height);
    if (planes.u) {
        p.u = packPlane(planes.u, chroma, width / 2, height / 2);
        p.v = packPlane(planes.v, chroma, width / 2, height / 2);
    }
    if (planes.alpha)
        p.alpha = packPlane(planes.alpha, alphaStride, width, height);
    return p;
}

void Vp6HandleDeleter::operator()(VideoCodecContext* handle) const
{
    vp6DestroyDecoder(handle);
}
