// media/stream/decode/ThreadedDecoder.cpp
#include "media/stream/decode/ThreadedDecoder.h"

bool ThreadedDecoder::getCapabilities(VideoOutputHost*, DecoderCapabilities& caps)
{
    for (int32_t codec : { 2, 3, 4, 5, 6, kNoCodec })
        caps.addVideo(codec);
    for (int32_t format : { 0, kNoCodec })
        caps.addAudio(format);
    caps.flags |= DecoderCapabilities::kThreadedWrapper;
    return true;
}

bool ThreadedDecoder::configure(CodecRecord& codecs, AudioFormatRecord&)
{
    m_client = codecs.client;
    return true;
}

bool ThreadedDecoder::push(MediaSample* sample, bool)
{
    sample->release();
    return true;
}

void ThreadedDecoder::endOfData()
{
    // Nothing is held, so the wrapper has drained at once.
    if (m_client)
        m_client->drained(0);
}
