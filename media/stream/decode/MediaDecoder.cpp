// media/stream/decode/MediaDecoder.cpp
#include "media/stream/decode/MediaDecoder.h"

#include "net/mediaserver/protocol/MediaMessageBuffer.h"

MediaSample* MediaSample::overMessage(std::shared_ptr<MediaMessageBuffer> message)
{
    auto* sample = new MediaSample;
    sample->type = message->type();
    sample->time = int32_t(message->timestamp());
    sample->size = int32_t(message->dataSize());
    sample->data = message->payload();
    sample->m_source = std::move(message);
    return sample;
}

MediaSample* MediaSample::make(
    int32_t type, int32_t time, std::unique_ptr<uint8_t[]> ownedBytes, int32_t size)
{
    auto* sample = new MediaSample;
    sample->type = type;
    sample->time = time;
    sample->size = size;
    sample->data = ownedBytes.get();
    sample->m_owned = std::move(ownedBytes);
    return sample;
}

void MediaSample::release()
{
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The message goes first (or the owned PCM), then the sample; a
    // sample never frees a payload that is not its own.
    m_source.reset();
    m_owned.reset();
    delete this;
}

int32_t MediaSample::timestamp() const
{
    if (!m_source)
        return time;
    const MediaMessageBuffer& message = *m_source;
    int32_t result = int32_t(message.timestamp());
    const uint8_t* payload = message.payload();
    if (message.mediaClass() == MediaMessageBuffer::kVideo && message.dataSize() > 1
        && (payload[0] & 0x0F) == kCodecAvc) {
        // A 24-bit signed offset; the payload's zero pad keeps the read in
        // bounds for a short message.
        int32_t offset = int32_t(uint32_t(payload[2]) << 16 | uint32_t(payload[3]) << 8 | payload[4]);
        if (offset & 0x800000)
            offset -= 0x1000000;
        result += offset;
    }
    return result;
}

int32_t MediaSample::headerLengthFor(int32_t type, uint8_t firstByte)
{
    if (type == kSampleEmpty)
        return 0;
    if (type == kSampleAudio) {
        const int format = firstByte >> 4;
        return format == 10 || format == 13 ? 2 : 1;
    }
    return (firstByte & 0x0F) == kCodecAvc ? 5 : 1;
}

bool DecoderCapabilities::addVideo(int32_t codec)
{
    if (!videoCodecs || videoCount >= videoCapacity)
        return false;
    videoCodecs[videoCount++] = codec;
    return true;
}

bool DecoderCapabilities::addAudio(int32_t format)
{
    if (!audioFormats || audioCount >= audioCapacity)
        return false;
    audioFormats[audioCount++] = format;
    return true;
}

bool DecoderCapabilities::listsVideo(int32_t codec) const
{
    for (int32_t i = 0; i < videoCount; ++i)
        if (videoCodecs[i] == codec)
            return true;
    return false;
}

bool DecoderCapabilities::listsAudio(int32_t format) const
{
    for (int32_t i = 0; i < audioCount; ++i)
        if (audioFormats[i] == format)
            return true;
    return false;
}

MediaDecoder* MediaDecoder::createNull()
{
    return new MediaDecoder;
}

bool MediaDecoder::getCapabilities(VideoOutputHost*, DecoderCapabilities&)
{
    return true;
}
bool MediaDecoder::configure(CodecRecord&, AudioFormatRecord&)
{
    return false;
}
bool MediaDecoder::push(MediaSample*, bool)
{
    return false;
}
void MediaDecoder::getStats(DecoderStats&)
{
}
void MediaDecoder::endOfData()
{
}
void MediaDecoder::setQueueLimit(int32_t)
{
}
bool MediaDecoder::reconfigure(CodecRecord&, AudioFormatRecord&)
{
    return false;
}
bool MediaDecoder::setRenderFlags(uint8_t)
{
    return false;
}
void MediaDecoder::seek(int32_t)
{
}
bool MediaDecoder::stop(bool)
{
    return false;
}
bool MediaDecoder::resume()
{
    return true;
}
bool MediaDecoder::getFrame(int32_t, DecodedFrame&, bool)
{
    return false;
}
void MediaDecoder::releaseFrame(DecodedFrame&)
{
}
bool MediaDecoder::readAudio(AudioReadRequest&)
{
    return false;
}
int32_t MediaDecoder::getPlayheadTime(int32_t, int32_t)
{
    return 0;
}
void MediaDecoder::pause(int32_t, int32_t)
{
}
void MediaDecoder::setVolume(int32_t)
{
}
void MediaDecoder::setDisplayRect(const int32_t*, const int32_t*)
{
}
void MediaDecoder::getVideoSize(int32_t&, int32_t&)
{
}
bool MediaDecoder::getCodecName(std::string&)
{
    return false;
}
