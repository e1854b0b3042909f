// media/stream/decode/SoundCodecDecoder.cpp
#include "media/stream/decode/SoundCodecDecoder.h"

#include "media/sound/Mp3FrameHeader.h"
#include "media/stream/decode/AudioFormatFlags.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t kDataLimit = 0x100000;
constexpr double kSpeechStretch = 1.378125;
constexpr int32_t kFormatMp3 = 2;

// The length of the first MP3 frame in bytes, in milliseconds; 0 when
// they hold none.
double firstMp3FrameMs(const uint8_t* bytes, int32_t length)
{
    Mp3FrameHeader header;
    for (int32_t at = 0; bytes && at + 4 <= length; ++at)
        if (parseMp3FrameHeader(bytes + at, &header))
            return header.durationMs;
    return 0;
}

SoundCodecDecoder::AacDecoderFactory& aacFactory()
{
    static SoundCodecDecoder::AacDecoderFactory factory = nullptr;
    return factory;
}

} // namespace

void SoundCodecDecoder::setAacDecoderFactory(AacDecoderFactory factory)
{
    aacFactory() = factory;
}

SoundCodecDecoder::~SoundCodecDecoder()
{
    releaseHeld();
    if (m_aac)
        m_aac->release();
}

bool SoundCodecDecoder::getCapabilities(VideoOutputHost*, DecoderCapabilities&)
{
    return true;
}

void SoundCodecDecoder::releaseHeld()
{
    if (m_held)
        m_held->release();
    m_held = nullptr;
    if (m_previous)
        m_previous->release();
    m_previous = nullptr;
    m_leadMs = 0;
    m_inputPending = false;
    m_workAvailable = 0;
    m_readPosition = 0;
}

bool SoundCodecDecoder::frameCodec() const
{
    const int32_t format = soundFormat();
    return (format >= 4 && format <= 8) || format == 11;
}

int32_t SoundCodecDecoder::samplesPerMessage(
    int32_t soundFormat, int32_t payloadBytes, const AudioFormatRecord& format)
{
    switch (soundFormat) {
    case 0:
    case 3: {
        const int32_t frameBytes = std::max<int32_t>(1, format.channels * int32_t(bytesPerSampleOf(format)));
        return payloadBytes / frameBytes;
    }
    case 1:
        return (format.rate / 5512) * 256;
    case 4:
    case 5:
    case 6:
        return payloadBytes * 4;
    case 7:
    case 8:
        return 640;
    case 11:
        return 2560;
    default:
        return -1;
    }
}

int32_t SoundCodecDecoder::stretchSpeech(int16_t* samples, int32_t count)
{
    const int32_t stretched = int32_t(count * kSpeechStretch);
    if (count < 2 || stretched <= count)
        return count;
    // From the end down: each source position lies at or before the one
    // written, so the samples read are not yet overwritten.
    for (int32_t i = stretched - 1; i >= 0; --i) {
        const double x = double(i) * (count - 1) / (stretched - 1);
        const int32_t k = std::min(int32_t(x), count - 2);
        const double t = x - k;
        samples[i] = int16_t(samples[k] + t * (samples[k + 1] - samples[k]) + (t > 0 ? 0.5 : 0));
    }
    return stretched;
}

bool SoundCodecDecoder::configure(CodecRecord& codecs, AudioFormatRecord& audioFormat)
{
    if (codecs.decodingMode != kModeSoftware)
        return false;
    m_codecs = codecs;
    m_format = audioFormat;
    setup();
    if (m_aac) {
        m_aac->release();
        m_aac = nullptr;
    }
    if (soundFormat() == 10 && aacFactory() && (m_aac = aacFactory()())) {
        CodecRecord aacOnly = m_codecs;
        aacOnly.videoCodec = kNoCodec;
        aacOnly.audioCodec = kFormatAac;
        AudioFormatRecord aacFormat = m_format;
        if (!m_aac->configure(aacOnly, aacFormat)) {
            m_aac->release();
            m_aac = nullptr;
        }
    }
    audioFormat = m_format;
    return hasSoundDecoder();
}

void SoundCodecDecoder::setup()
{
    releaseHeld();
    m_inputFormat = uint8_t(m_codecs.audioCodec
        | audioFlagsFor(m_format.rate, int32_t(bytesPerSampleOf(m_format)), m_format.channels));
    const int32_t format = soundFormat();
    m_decoder = m_codecs.audioCodec == kNoCodec ? nullptr : m_cache.get(uint32_t(format), true);
    m_speechStretch = false;
    size_t workUnits = 0;
    switch (format) {
    case 4:
        m_format.rate = 22050;
        m_speechStretch = true;
        workUnits = 8192;
        break;
    case 5:
        m_format.rate = 11025;
        m_speechStretch = true;
        workUnits = 8192;
        break;
    case 6:
        workUnits = 8192;
        break;
    case 7:
    case 8:
        m_format.rate = 11025;
        m_speechStretch = true;
        workUnits = 8192;
        break;
    case 10:
        m_format.rate = 44100;
        m_format.channels = 2;
        break;
    case 11:
        m_format.rate = 22050;
        m_speechStretch = true;
        workUnits = 8192;
        break;
    default:
        break;
    }
    if (workUnits)
        m_format.channels = 1;
    if (!m_format.channels)
        m_format.channels = 1;
    // The input's own sample size, for the raw decoder's bytes per frame.
    m_input = SoundDefinition {};
    m_input.format = m_inputFormat;
    // MP3 frames borrow bits from the frames before them, and a frame is
    // known whole only once the next one's header is there: as a stream
    // sound, the decoder holds each message's last frame back until the
    // next message comes, and keeps what was borrowed across messages.
    // (As a whole sound every message would end in silence, and each next
    // frame would find the bits it borrows gone.)
    m_input.samplesPerFrame = format == kFormatMp3 ? 1152 : 0;
    m_format.sampleBits = 16;
    m_bytesPerFrame = m_format.channels * 2;
    m_firstPacket = true;
    if (m_work.size() < workUnits)
        m_work.assign(workUnits, 0);
}

bool SoundCodecDecoder::push(MediaSample* sample, bool)
{
    if (m_inputPending || !hasSoundDecoder())
        return false;
    if (sample->type == kSampleAudioFormatChange) {
        // The sound decoders take no configuration data of their own.
        sample->release();
        return true;
    }
    if (soundFormat() == 10) {
        const bool header = sample->size > 1 && sample->data && sample->data[1] == 0;
        if (!header && !m_aacConfigSeen) {
            sample->release();
            return true;
        }
        if (!m_aac)
            return false;
        // The platform's decoder takes the frames itself (a refusal
        // leaves the sample with the caller).
        if (!m_aac->push(sample, false))
            return false;
        if (header)
            m_aacConfigSeen = true;
        else
            m_firstPacket = false;
        return true;
    }
    m_held = sample;
    const int32_t header = sample->headerLength > 0 ? sample->headerLength : 1;
    const int32_t length = std::clamp(sample->size - header, 0, kDataLimit);
    m_input.format = m_inputFormat;
    m_input.setData(sample->data && length ? sample->data + header : nullptr, length);
    m_input.sampleCount = std::max(samplesPerMessage(soundFormat(), length, m_format), 0);
    m_input.complete = true;
    if (soundFormat() == kFormatMp3) {
        // What comes out first is the frame held back of the message
        // before, which ends where this one begins.
        m_leadMs = m_firstPacket ? 0 : m_heldBackMs;
        m_heldBackMs = firstMp3FrameMs(m_input.data, length);
    }
    m_decoder->start(&m_input, m_firstPacket, false);
    // The decoder has copied what it held back of the message before.
    if (m_previous)
        m_previous->release();
    m_previous = nullptr;
    m_firstPacket = false;
    m_inputPending = true;
    m_workAvailable = 0;
    m_readPosition = 0;
    return true;
}

void SoundCodecDecoder::endOfData()
{
    if (m_aac) {
        m_aac->endOfData();
        return;
    }
    if (m_codecs.client)
        m_codecs.client->drained(kSampleAudio);
}

bool SoundCodecDecoder::reconfigure(CodecRecord& codecs, AudioFormatRecord& audioFormat)
{
    // The sound decoders keep no configuration data, so a new record is
    // always set up afresh.
    releaseHeld();
    return configure(codecs, audioFormat);
}

void SoundCodecDecoder::seek(int32_t ms)
{
    if (m_aac && !m_firstPacket)
        m_aac->seek(ms);
    if (!hasSoundDecoder() || m_firstPacket)
        return;
    releaseHeld();
    if (soundFormat() != 10)
        m_firstPacket = true;
}

bool SoundCodecDecoder::readAudio(AudioReadRequest& request)
{
    request.bytesDelivered = 0;
    if (m_aac)
        return !m_firstPacket && m_aac->readAudio(request);
    if (m_firstPacket || !m_inputPending || !m_decoder || !request.destination || request.bytesWanted <= 0)
        return false;
    const int32_t time = m_held ? m_held->time : 0;
    if (frameCodec()) {
        if (m_workAvailable == 0) {
            const int32_t want = samplesPerMessage(soundFormat(), m_input.dataLength, m_format);
            const int32_t most = m_speechStretch ? int32_t(want * kSpeechStretch) + 1 : want;
            if (int64_t(most) * m_bytesPerFrame > int64_t(m_work.size()) * 4) {
                releaseHeld();
                return false;
            }
            auto* out = reinterpret_cast<uint8_t*>(m_work.data());
            int32_t got = 0;
            if (m_input.dataLength == 0) {
                // A lost message: the codec's concealment stands in.
                got = std::clamp(m_decoder->decodeConcealing(out, want), 0, want);
            } else {
                while (got < want) {
                    const int32_t step = std::min(want - got, m_decoder->mostPerCall());
                    const int32_t n = m_decoder->decode(out + got * m_bytesPerFrame, step);
                    if (n <= 0)
                        break;
                    got += std::min(n, step);
                }
            }
            if (got <= 0) {
                releaseHeld();
                return true;
            }
            // The room asked for above holds the stretched run.
            if (m_speechStretch)
                got = stretchSpeech(reinterpret_cast<int16_t*>(out), got);
            m_workAvailable = got * m_bytesPerFrame;
        }
        const int32_t count = std::min(m_workAvailable - m_readPosition, request.bytesWanted);
        std::memcpy(
            request.destination, reinterpret_cast<uint8_t*>(m_work.data()) + m_readPosition, size_t(count));
        m_readPosition += count;
        request.bytesDelivered = count;
        request.mediaTime = time;
        if (m_readPosition >= m_workAvailable)
            releaseHeld();
        return true;
    }
    const int32_t perMessage = m_held ? samplesPerMessage(soundFormat(), m_input.dataLength, m_format) : -1;
    const int32_t total = perMessage > 0 ? perMessage : 88200;
    const int32_t left = total - m_readPosition / m_bytesPerFrame;
    int32_t frames = std::min(request.bytesWanted / m_bytesPerFrame, left);
    int32_t produced = 0;
    const bool narrow = (soundFormat() == 0 || soundFormat() == 3) && !(m_inputFormat & 2);
    if (frames > 0) {
        if (narrow) {
            // 8-bit unsigned input widened to 16-bit signed.
            m_narrow.resize(size_t(frames) * m_format.channels);
            produced = std::max(m_decoder->decode(m_narrow.data(), frames), 0);
            auto* out = reinterpret_cast<int16_t*>(request.destination);
            for (int32_t i = 0; i < produced * m_format.channels; ++i)
                out[i] = int16_t((int32_t(m_narrow[size_t(i)]) - 128) << 8);
        } else {
            produced = std::max(m_decoder->decode(request.destination, frames), 0);
        }
        produced = std::min(produced, frames);
    }
    if (produced == 0) {
        // The decoder still reads the end of an MP3 message at the next
        // message's start.
        MediaSample* last = soundFormat() == kFormatMp3 ? std::exchange(m_held, nullptr) : nullptr;
        releaseHeld();
        m_previous = last;
        return false;
    }
    request.mediaTime = time
        + int32_t((int64_t(m_readPosition) * 1000 / m_bytesPerFrame) / std::max(m_format.rate, 1))
        - int32_t(std::lround(m_leadMs));
    m_readPosition += produced * m_bytesPerFrame;
    request.bytesDelivered = produced * m_bytesPerFrame;
    return true;
}
