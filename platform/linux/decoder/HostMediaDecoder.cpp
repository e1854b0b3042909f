// platform/linux/decoder/HostMediaDecoder.cpp
#include "platform/linux/decoder/HostMediaDecoder.h"

#include "platform/linux/decoder/LibavCodecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Turns queued AVC and AAC samples into planar pictures and 16-bit PCM on one worker thread. push
// appends under m_lock and wakes run, which takes a sample, decodes it with the lock released and
// retakes the lock to store the result in m_pictures or m_pcm, from which getFrame and readAudio
// serve. seek empties those queues and raises m_generation, so output of a sample still in the
// thread's hand is dropped and the decoders are flushed before the next one. configure has to
// succeed first, since it starts the thread, and a codec's bodies are ignored until its sequence
// header has opened a decoder.
constexpr int32_t kVideoKind = 1;
constexpr int32_t kAudioKind = 0;

} // namespace

// The caller owns the returned context and frees it with avcodec_free_context. Null means no such
// decoder, no memory or a refused configuration. A length of zero or less opens the decoder
// without extradata.
AVCodecContext* openLibavDecoder(AVCodecID id, const uint8_t* config, int32_t length)
{
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec)
        return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    if (length > 0) {
        // The buffer must come from libavutil's allocator, because avcodec_free_context frees it
        // with the context. The zeroed padding is there because libavcodec's bit readers may read
        // past the last real byte.
        context->extradata = static_cast<uint8_t*>(av_mallocz(size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!context->extradata) {
            avcodec_free_context(&context);
            return nullptr;
        }
        std::memcpy(context->extradata, config, size_t(length));
        context->extradata_size = length;
    }
    // One thread of its own is the point; libavcodec adds none.
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// The whole value is compared, so "00" or "false" leaves the decoder on; just the single character
// 0 turns it off.
bool hostMediaDecoderEnabled()
{
    const char* setting = std::getenv("VH_HOST_MEDIA_DECODER");
    return !setting || std::strcmp(setting, "0") != 0;
}

// The thread is joined before anything is freed, so no decoding can still be using the contexts.
// Samples left in m_input are released here because a successful push made the queue responsible
// for them. The libav free calls accept null, which covers a decoder that was never configured.
HostMediaDecoder::~HostMediaDecoder()
{
    stop(false);
    for (MediaSample* sample : m_input)
        sample->release();
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    swr_free(&m_resampler);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

// The codecs listed here are those configure accepts, so the two have to change together. kNoCodec
// on both sides lets a stream have just pictures or just sound.
bool HostMediaDecoder::getCapabilities(VideoOutputHost*, DecoderCapabilities& caps)
{
    caps.addVideo(kCodecAvc);
    caps.addVideo(kNoCodec);
    caps.addAudio(kFormatAac);
    caps.addAudio(kNoCodec);
    caps.flags |= DecoderCapabilities::kTakesMediaDirectly;
    return true;
}

// Both codecs are checked before any member changes, so a refused call leaves an earlier
// configuration working. A repeated call updates the settings under the lock and keeps the running
// thread.
bool HostMediaDecoder::configure(CodecRecord& codecs, AudioFormatRecord& output)
{
    const bool videoOk = codecs.videoCodec == kCodecAvc || codecs.videoCodec == kNoCodec;
    const bool audioOk = codecs.audioCodec == kFormatAac || codecs.audioCodec == kNoCodec;
    if (!videoOk || !audioOk)
        return false;
    // A libavcodec build can lack either decoder. Asking now turns that into a refused
    // configuration instead of an error at the first sequence header.
    if ((codecs.videoCodec == kCodecAvc && !avcodec_find_decoder(AV_CODEC_ID_H264))
        || (codecs.audioCodec == kFormatAac && !avcodec_find_decoder(AV_CODEC_ID_AAC)))
        return false;
    // Kept across repeated calls, because a thread that is already running may be using both.
    m_frame = m_frame ? m_frame : av_frame_alloc();
    m_packet = m_packet ? m_packet : av_packet_alloc();
    if (!m_frame || !m_packet)
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    m_client = codecs.client;
    // It times its own pictures (getFrame hands out the one due): the
    // threaded decoder asks it directly rather than pooling them in
    // decode order.
    if (codecs.videoCodec == kCodecAvc)
        output.outputFlags |= 1;
    // The sound goes out in the channels and at the rate its reader was
    // set up for (the sound byte of AAC always says 44.1 kHz stereo,
    // whatever the stream holds).
    if (codecs.audioCodec == kFormatAac) {
        // Zero means "as decoded". A request for 6 channels becomes 2 and one for -1 becomes 0; a
        // negative rate becomes 0 as well.
        m_outputChannels = std::clamp<int>(output.channels, 0, 2);
        m_outputRate = std::max<int>(output.rate, 0);
    }
    m_videoCodec = codecs.videoCodec;
    m_audioCodec = codecs.audioCodec;
    // The thread is joinable from its start until stop joins it, so configuring twice starts one
    // thread and configuring after a stop starts a new one. m_running is set first because run
    // leaves its loop as soon as it finds it false.
    if (!m_thread.joinable()) {
        m_running = true;
        m_thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "HostMediaDecoder");
            run();
        });
    }
    return true;
}

// On true the queue has taken over the sample, to be released after decoding, by seek or by the
// destructor. On false, when the decoder is stopped or 64 samples wait, the sample is neither
// stored nor released here.
bool HostMediaDecoder::push(MediaSample* sample, bool)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_running || m_input.size() >= kQueueLimit)
            return false;
        m_input.push_back(sample);
        (sample->type == kSampleVideo ? m_queuedVideoBytes : m_queuedAudioBytes) += sample->size;
        // New data cancels an end announced earlier. Clearing both flags lets the next endOfData
        // drain the decoders again.
        m_endOfData = false;
        m_drainedReported = false;
    }
    m_wake.notify_one();
    return true;
}

// The counts cover samples still waiting. run subtracts a sample's size when it takes it, so the
// one being decoded is no longer included.
void HostMediaDecoder::getStats(DecoderStats& stats)
{
    std::lock_guard<std::mutex> hold(m_lock);
    stats.audioBytesQueued = m_queuedAudioBytes;
    stats.videoBytesQueued = m_queuedVideoBytes;
}

// This just marks the end. run acts on the mark once m_input is empty, so samples pushed earlier
// are decoded before the decoders are drained.
void HostMediaDecoder::endOfData()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_endOfData = true;
    }
    m_wake.notify_one();
}

// A sample the thread has already taken is not in m_input, so run still releases that one itself.
// Pictures lent out through getFrame sit in m_lent and stay valid across the seek.
void HostMediaDecoder::seek(int32_t ms)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (MediaSample* sample : m_input)
        sample->release();
    m_input.clear();
    m_queuedAudioBytes = m_queuedVideoBytes = 0;
    m_pictures.clear();
    m_pcm.clear();
    // Until new sound arrives, readAudio reports the seek target as its media time; receiveSound
    // then replaces it with the stamp of the first block.
    m_pcmTime = ms;
    // The thread flushes its decoders before the next sample.
    ++m_generation;
}

// Waits for the sample in hand to finish, so it must not be called from the decoding thread, for
// instance inside a client callback. Samples still queued stay until seek or the destructor
// releases them, and pictures and sound already decoded can still be read. A second call finds
// nothing to join.
bool HostMediaDecoder::stop(bool)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_running = false;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

// Called from run with m_lock released, so the client may call back into the decoder. The state
// goes out under the video kind even when the stream holds just sound.
void HostMediaDecoder::setState(int32_t state)
{
    if (m_client)
        m_client->stateChanged(kVideoKind, state);
}

void HostMediaDecoder::report(int32_t kind, int32_t code)
{
    if (m_client)
        m_client->error(kind, code);
}

// m_lock is held at the top of each pass and released for decoding and for state calls, so
// m_running and the queue are looked at afresh after each of these. lastState keeps a state from
// being reported twice in a row.
void HostMediaDecoder::run()
{
    uint32_t flushedGeneration = 0;
    int32_t lastState = -1;
    std::unique_lock<std::mutex> hold(m_lock);
    while (m_running) {
        if (m_input.empty()) {
            // m_drainedReported limits the drain to one per announced end; without it an empty
            // queue would drain again on each pass.
            if (m_endOfData && !m_drainedReported) {
                // Keeps caughtUp false until the held-back output has been stored.
                // m_decodingGeneration stays that of the last sample, so if a seek came since,
                // this output counts as stale and is dropped.
                m_decoding = true;
                hold.unlock();
                flushDecoders();
                hold.lock();
                m_decoding = false;
                m_drainedReported = true;
                if (m_client)
                    m_client->drained(kVideoKind);
                continue;
            }
            // State 2 is told before sleeping. The lock was open during the call, so the loop
            // looks at the queue again: a push in that gap has already sent its notify, and
            // waiting straight away would miss it.
            if (lastState != 2) {
                lastState = 2;
                hold.unlock();
                setState(2);
                hold.lock();
                continue;
            }
            m_wake.wait(hold);
            continue;
        }
        MediaSample* sample = m_input.front();
        m_input.pop_front();
        (sample->type == kSampleVideo ? m_queuedVideoBytes : m_queuedAudioBytes) -= sample->size;
        // Read under the same lock as the sample. If a seek raises m_generation from 3 to 4 while
        // this sample decodes, its output finds 3 against 4 and is thrown away.
        const uint32_t generation = m_generation;
        m_decodingGeneration = generation;
        m_decoding = true;
        hold.unlock();
        if (lastState != 1) {
            lastState = 1;
            setState(1);
        }
        // After a seek the decoders still hold reference pictures and sound from the old position,
        // which would leak into the new one. Comparing numbers means several seeks between two
        // samples cost a single flush.
        if (generation != flushedGeneration) {
            flushedGeneration = generation;
            if (m_video)
                avcodec_flush_buffers(m_video);
            if (m_audio)
                avcodec_flush_buffers(m_audio);
            // What the resampler holds belongs before the seek.
            swr_free(&m_resampler);
        }
        decodeSample(sample);
        sample->release();
        hold.lock();
        // Cleared after the sample's output is in the queues, which is what caughtUp relies on.
        m_decoding = false;
    }
    hold.unlock();
    setState(0);
}

void HostMediaDecoder::decodeSample(MediaSample* sample)
{
    if (sample->type == kSampleVideo)
        decodeVideo(sample);
    else if (sample->type == kSampleAudio)
        decodeAudio(sample);
    // Empty markers and change markers carry nothing to decode.
}

// Each sequence header replaces the decoder. If opening fails m_video stays null, and decodeVideo
// then skips bodies until a later header succeeds. openAudio works the same way for sound.
bool HostMediaDecoder::openVideo(const uint8_t* config, int32_t length)
{
    avcodec_free_context(&m_video);
    m_video = openLibavDecoder(AV_CODEC_ID_H264, config, length);
    return m_video != nullptr;
}

bool HostMediaDecoder::openAudio(const uint8_t* config, int32_t length)
{
    avcodec_free_context(&m_audio);
    m_audio = openLibavDecoder(AV_CODEC_ID_AAC, config, length);
    return m_audio != nullptr;
}

void HostMediaDecoder::decodeVideo(MediaSample* sample)
{
    // Codec byte, packet type, 24-bit composition offset, then the body.
    if (sample->size < 5 || (sample->data[0] & 0x0F) != kCodecAvc || (sample->data[0] >> 4) == 5)
        return;
    const uint8_t packetType = sample->data[1];
    const uint8_t* body = sample->data + 5;
    const int32_t length = sample->size - 5;
    if (packetType == 0) {
        if (!openVideo(body, length))
            report(kVideoKind, AVERROR_INVALIDDATA);
        return;
    }
    if (packetType != 1 || !m_video || length <= 0)
        return;
    // The packet gets its own padded copy, since libavcodec needs padding after the data and may
    // keep the packet after run has released the sample.
    if (av_new_packet(m_packet, length) < 0)
        return;
    std::memcpy(m_packet->data, body, size_t(length));
    // The pts comes back on the decoded picture and becomes the time getFrame compares with, while
    // the dts carries the sample's own time in decoding order.
    m_packet->pts = sample->timestamp();
    m_packet->dts = sample->time;
    const int result = avcodec_send_packet(m_video, m_packet);
    av_packet_unref(m_packet);
    if (result < 0 && result != AVERROR(EAGAIN)) {
        report(kVideoKind, result);
        return;
    }
    // One packet can give no picture, one or several. Receiving until nothing is left also makes
    // room for the next send.
    receivePictures();
}

// Serves both decodeVideo and the drain in flushDecoders. Each picture is copied out of m_frame,
// because the unref hands its buffers back to libavcodec, and m_lock is taken just to store the
// copy.
void HostMediaDecoder::receivePictures()
{
    while (avcodec_receive_frame(m_video, m_frame) == 0) {
        const AVFrame& f = *m_frame;
        // The copy below assumes three 8-bit planes with chroma halved both ways. A picture in
        // another format is reported and skipped, and the loop goes on to the next.
        if (f.format != AV_PIX_FMT_YUV420P && f.format != AV_PIX_FMT_YUVJ420P) {
            report(kVideoKind, AVERROR_PATCHWELCOME);
            av_frame_unref(m_frame);
            continue;
        }
        auto picture = std::make_unique<Picture>();
        const int32_t width = f.width, height = f.height;
        // Chroma sizes round up so an odd edge keeps its colour: 5 by 3 gives chroma of 3 by 2,
        // and 15 + 2 * 6 = 27 bytes in all.
        const int32_t chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
        picture->bytes.resize(size_t(width) * height + 2 * size_t(chromaWidth) * chromaHeight);
        uint8_t* out = picture->bytes.data();
        const int32_t widths[3] = { width, chromaWidth, chromaWidth };
        const int32_t heights[3] = { height, chromaHeight, chromaHeight };
        // Rows are copied singly because linesize may exceed the visible width; the copy is
        // packed, so its pitch equals the width. The planes point into picture->bytes, which must
        // therefore not be resized afterwards.
        for (int p = 0; p < 3; ++p) {
            picture->image.planes[p] = out;
            picture->image.pitches[p] = widths[p];
            for (int32_t y = 0; y < heights[p]; ++y, out += widths[p])
                std::memcpy(out, f.data[p] + ptrdiff_t(y) * f.linesize[p], size_t(widths[p]));
        }
        picture->image.width = width;
        picture->image.height = height;
        picture->time = int32_t(f.best_effort_timestamp != AV_NOPTS_VALUE ? f.best_effort_timestamp : f.pts);
        // The YUVJ format means full range by itself, whatever color_range says. It has to be read
        // before the unref clears the frame.
        const bool fullRange = f.color_range == AVCOL_RANGE_JPEG || f.format == AV_PIX_FMT_YUVJ420P;
        av_frame_unref(m_frame);
        bool sizeChanged = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            sizeChanged = width != m_width || height != m_height;
            m_width = width;
            m_height = height;
            m_fullRange = fullRange;
            ++m_decoded;
            // A seek while this picture was decoded makes it stale.
            if (m_decodingGeneration == m_generation)
                m_pictures.push_back(std::move(picture));
        }
        // Told after the lock is released, so the client can call getVideoSize from inside the
        // callback.
        if (sizeChanged && m_client)
            m_client->videoSizeChanged(width, height);
        if (m_decoded == 1 && m_client)
            m_client->firstFrameReady();
    }
}

// The high four bits of the first byte must be 10: 0xAF passes, while 0x2F gives 2 and is ignored.
void HostMediaDecoder::decodeAudio(MediaSample* sample)
{
    // Sound byte, packet type, then the AAC body.
    if (sample->size < 2 || (sample->data[0] >> 4) != 10)
        return;
    const uint8_t* body = sample->data + 2;
    const int32_t length = sample->size - 2;
    if (sample->data[1] == 0) {
        if (!openAudio(body, length))
            report(kAudioKind, AVERROR_INVALIDDATA);
        return;
    }
    // The packet is allocated last in this test, so an early return for a missing decoder or an
    // empty body leaves nothing to free.
    if (!m_audio || length <= 0 || av_new_packet(m_packet, length) < 0)
        return;
    std::memcpy(m_packet->data, body, size_t(length));
    m_packet->pts = sample->time;
    const int result = avcodec_send_packet(m_audio, m_packet);
    av_packet_unref(m_packet);
    if (result < 0 && result != AVERROR(EAGAIN)) {
        report(kAudioKind, result);
        return;
    }
    receiveSound();
}

// Each frame is brought to the output channel count, turned into 16-bit bytes, resampled if its
// rate differs, and appended to m_pcm. The lock is taken just for the append.
void HostMediaDecoder::receiveSound()
{
    while (avcodec_receive_frame(m_audio, m_frame) == 0) {
        const AVFrame& f = *m_frame;
        const int channels = f.ch_layout.nb_channels;
        const int outputs = m_outputChannels ? m_outputChannels : channels;
        std::vector<uint8_t> pcm(size_t(f.nb_samples) * size_t(outputs) * 2);
        // Planar formats keep one array per channel. Packed ones interleave them in a single
        // array, so in stereo sample 3 of channel 1 is at 3 * 2 + 1 = 7. A format not listed reads
        // as silence.
        auto sampleAt = [&](int channel, int i) -> float {
            switch (f.format) {
            case AV_SAMPLE_FMT_FLTP:
                return reinterpret_cast<const float*>(f.extended_data[channel])[i];
            case AV_SAMPLE_FMT_FLT:
                return reinterpret_cast<const float*>(f.extended_data[0])[i * channels + channel];
            case AV_SAMPLE_FMT_S16P:
                return reinterpret_cast<const int16_t*>(f.extended_data[channel])[i] / 32768.0f;
            case AV_SAMPLE_FMT_S16:
                return reinterpret_cast<const int16_t*>(f.extended_data[0])[i * channels + channel]
                    / 32768.0f;
            default:
                return 0;
            }
        };
        size_t at = 0;
        // One channel out of several is their mean; one in feeds every out.
        auto outputAt = [&](int channel, int i) -> float {
            if (outputs == channels)
                return sampleAt(channel, i);
            // Two outputs from more than two channels take the first two and leave the others out.
            if (outputs > 1)
                return sampleAt(std::min(channel, channels - 1), i);
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += sampleAt(c, i);
            return channels ? sum / float(channels) : 0;
        };
        for (int i = 0; i < f.nb_samples; ++i)
            for (int c = 0; c < outputs; ++c) {
                // Full scale 1.0 would become 32768, one more than int16_t holds, so it is clamped
                // to 32767, while -1.0 fits as -32768. The low byte is stored first: 0.5 becomes
                // 16384, or 0x4000, stored as 00 40.
                const float v = std::clamp(outputAt(c, i) * 32768.0f, -32768.0f, 32767.0f);
                const int16_t s = int16_t(std::lrintf(v));
                pcm[at++] = uint8_t(s & 0xFF);
                pcm[at++] = uint8_t(uint16_t(s) >> 8);
            }
        // Stamp and rate are copied out because the unref resets the frame.
        const int64_t time = f.pts;
        int rate = f.sample_rate;
        av_frame_unref(m_frame);
        if (m_outputRate > 0 && rate > 0 && rate != m_outputRate) {
            resample(pcm, outputs, rate);
            rate = m_outputRate;
        }
        std::lock_guard<std::mutex> hold(m_lock);
        // Sound from before a seek is dropped, but the loop goes on so the decoder is still
        // emptied.
        if (m_decodingGeneration != m_generation)
            continue;
        // The stamp counts just when the queue is empty. Otherwise m_pcmTime belongs to the oldest
        // queued byte, and readAudio moves it on by what it hands out.
        if (m_pcm.empty())
            m_pcmTime = int32_t(time);
        m_rate = rate;
        m_channels = outputs;
        m_pcm.insert(m_pcm.end(), pcm.begin(), pcm.end());
    }
}

// The resampler is kept between blocks because it holds the last samples of one to join them to
// the next; a new input rate or channel count rebuilds it. If that fails, pcm is emptied so sound
// at the wrong rate is never appended.
void HostMediaDecoder::resample(std::vector<uint8_t>& pcm, int channels, int rate)
{
    if (!m_resampler || m_resampleRate != rate || m_resampleChannels != channels) {
        swr_free(&m_resampler);
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        if (swr_alloc_set_opts2(&m_resampler, &layout, AV_SAMPLE_FMT_S16, m_outputRate, &layout,
                AV_SAMPLE_FMT_S16, rate, 0, nullptr)
                < 0
            || swr_init(m_resampler) < 0) {
            swr_free(&m_resampler);
            pcm.clear();
            report(kAudioKind, AVERROR(EINVAL));
            return;
        }
        m_resampleRate = rate;
        m_resampleChannels = channels;
    }
    // Counts are per channel: 4096 bytes of stereo are 1024 samples. swr_get_out_samples gives an
    // upper bound that includes what is buffered, so the output is cut to what was really made, or
    // to nothing on an error.
    const int in = int(pcm.size() / (size_t(channels) * 2));
    const int most = swr_get_out_samples(m_resampler, in);
    std::vector<uint8_t> out(size_t(std::max(most, 0)) * size_t(channels) * 2);
    uint8_t* to = out.data();
    const uint8_t* from = pcm.data();
    const int made = most > 0 ? swr_convert(m_resampler, &to, most, &from, in) : 0;
    out.resize(size_t(std::max(made, 0)) * size_t(channels) * 2);
    pcm.swap(out);
}

// A null packet tells libavcodec the stream has ended, and it gives out the frames it held back.
// After that it refuses packets until its buffers are flushed, so the flush is what lets a later
// push decode.
void HostMediaDecoder::flushDecoders()
{
    if (m_video && avcodec_send_packet(m_video, nullptr) == 0) {
        receivePictures();
        avcodec_flush_buffers(m_video);
    }
    if (m_audio && avcodec_send_packet(m_audio, nullptr) == 0) {
        receiveSound();
        avcodec_flush_buffers(m_audio);
    }
}

// A stopped decoder counts as caught up, so a caller that polls this does not wait for a thread
// that is gone.
bool HostMediaDecoder::caughtUp()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return !m_running || (m_input.empty() && !m_decoding && (!m_endOfData || m_drainedReported));
}

// With pictures at 0, 40 and 80 and ms at 50, the one at 0 is discarded, 40 is handed out and 80
// stays. When none is due, force hands out the oldest waiting picture instead.
bool HostMediaDecoder::getFrame(int32_t ms, DecodedFrame& frame, bool force)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_pictures.empty())
        return false;
    // The newest picture due; older ones are never shown.
    size_t due = 0;
    bool any = false;
    for (size_t i = 0; i < m_pictures.size(); ++i)
        if (m_pictures[i]->time <= ms) {
            due = i;
            any = true;
        }
    if (!any && !force)
        return false;
    m_pictures.erase(m_pictures.begin(), m_pictures.begin() + ptrdiff_t(due));
    std::unique_ptr<Picture> picture = std::move(m_pictures.front());
    m_pictures.pop_front();
    frame.time = picture->time;
    frame.planarImage = &picture->image;
    frame.width = picture->image.width;
    frame.height = picture->image.height;
    frame.fullRange = m_fullRange ? 1 : 0;
    frame.owner = this;
    // frame.planarImage points into this picture, so it is kept in m_lent until releaseFrame gets
    // the same address back.
    m_lent.push_back(std::move(picture));
    return true;
}

void HostMediaDecoder::releaseFrame(DecodedFrame& frame)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto it = m_lent.begin(); it != m_lent.end(); ++it)
        if (&(*it)->image == frame.planarImage) {
            m_lent.erase(it);
            return;
        }
}

// A stereo reader asking for 10 bytes gets 8, as a sample frame takes 4; a negative request counts
// as 0. mediaTime is the time of the first byte delivered.
bool HostMediaDecoder::readAudio(AudioReadRequest& request)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const size_t bytes = std::min(m_pcm.size(), size_t(std::max(request.bytesWanted, 0)));
    // Whole sample frames only.
    const size_t frameBytes = size_t(std::max(m_channels, 1)) * 2;
    const size_t count = bytes - bytes % frameBytes;
    std::copy(m_pcm.begin(), m_pcm.begin() + ptrdiff_t(count), request.destination);
    m_pcm.erase(m_pcm.begin(), m_pcm.begin() + ptrdiff_t(count));
    request.bytesDelivered = int32_t(count);
    request.mediaTime = m_pcmTime;
    // m_rate is 0 until the first sound is stored, so this also guards the division. 4800 sample
    // frames at 48000 move the time on by 100 ms.
    if (m_rate > 0)
        m_pcmTime += int32_t(int64_t(count / frameBytes) * 1000 / m_rate);
    return count > 0;
}

void HostMediaDecoder::getVideoSize(int32_t& width, int32_t& height)
{
    std::lock_guard<std::mutex> hold(m_lock);
    width = m_width;
    height = m_height;
}

bool HostMediaDecoder::getCodecName(std::string& text)
{
    std::lock_guard<std::mutex> hold(m_lock);
    text = std::string(kVendor) + (m_videoCodec == kCodecAvc ? " AVC" : "")
        + (m_audioCodec == kFormatAac ? " AAC" : "");
    return true;
}

// Pictures dropped as stale after a seek are counted too.
uint32_t HostMediaDecoder::decodedPictures() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_decoded;
}
