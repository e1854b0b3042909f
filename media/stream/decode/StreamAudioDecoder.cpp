// media/stream/decode/StreamAudioDecoder.cpp
#include "media/stream/decode/StreamAudioDecoder.h"

int32_t StreamAudioDecoder::decode(uint8_t* destination, int32_t count)
{
    // A negative request asks for nothing rather than wrapping around.
    if (count < 0)
        count = 0;
    return m_stream ? m_stream->readAudioForChannel(destination, count) : 0;
}
