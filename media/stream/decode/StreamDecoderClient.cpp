// media/stream/decode/StreamDecoderClient.cpp
#include "media/stream/decode/StreamDecoderClient.h"

#include "platform/ios/ThreadEvent.h"

// Each notice stores what it carries in the client's fields and, where there is one, raises the
// flag that announces it, so the stream's threads can collect it without a lock. Only decoder
// states 1 and 2 also signal the wake event. reset lowers the flags but leaves the reported sizes,
// the audio format, the error code and presentationAllowed as they last were.
void StreamDecoderClient::reset()
{
    firstFrameReadyFlag = false;
    audioFormatChangedFlag = false;
    drainedFlag = false;
    errorFlag = false;
    replayNeededFlag = false;
    discardShownFrameFlag = false;
    reportedRenderMode = 0;
    decoderState = 2;
}

void StreamDecoderClient::wake()
{
    if (m_wake)
        m_wake->signal();
}

void StreamDecoderClient::renderModeChanged(int32_t, int32_t mode)
{
    reportedRenderMode = mode;
}
void StreamDecoderClient::drained(int32_t)
{
    drainedFlag = true;
}

void StreamDecoderClient::videoSizeChanged(int32_t width, int32_t height)
{
    reportedHeight = height;
    reportedWidth = width;
}

void StreamDecoderClient::audioFormatChanged(int64_t value, const AudioFormatRecord& record)
{
    newAudioFormat = record;
    audioFormatValue = value;
    // newAudioFormat is a plain record, so it must be complete before this release store publishes
    // it; raised earlier, the flag could lead a reader to a half-written format.
    audioFormatChangedFlag.store(true, std::memory_order_release);
}

void StreamDecoderClient::error(int32_t, int32_t code)
{
    errorCode = code;
    errorFlag.store(true, std::memory_order_release);
}

void StreamDecoderClient::stateChanged(int32_t, int32_t state)
{
    decoderState = state;
    // Only a decoder that runs again (1) or wants data (2) has use for
    // the feeder.
    if (state == 1 || state == 2)
        wake();
}

void StreamDecoderClient::setAuxiliaryValue(int64_t value)
{
    auxiliaryValue = value;
}
void StreamDecoderClient::discardShownFrame()
{
    discardShownFrameFlag = true;
}

void StreamDecoderClient::exclusivePlaybackStarted()
{
    if (m_exclusive && m_stream)
        m_exclusive(m_stream);
}

void StreamDecoderClient::replayNeeded()
{
    replayNeededFlag = true;
}
void StreamDecoderClient::firstFrameReady()
{
    firstFrameReadyFlag = true;
}
void StreamDecoderClient::setPresentationAllowed(uint8_t value)
{
    presentationAllowed = value;
}
